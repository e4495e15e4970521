// Snow evaporation and real evapotranspiration on the two cells of the
// evapotranspiration test model, with the potentials set by hand: the
// moisture factor, cells without plant-available water, lakes, glaciers
// and the limit of the potential.
#include <cmath>
#include <gtest/gtest.h>

#include "evaporation/evaporation_test_support.h"

using evaporation_test::EvaporationModel;
using evaporation_test::Section;

namespace {

constexpr double N = -9999.0;
const char kLakeSection[] = "[lake_model]\n1   lakes on\n1   initialization\n0.08  albedo\n0.001   z0\n0\n";

// The model of `method` with soil grids and a snow storage, potentials of
// layer 1 and the soil set in both cells.
struct Actual {
    EvaporationModel m;
    explicit Actual(int method = 1, const std::string& extra = "") {
        m.add("soil_storage", 0.5);
        m.add("available_soil_moisture", 100.0);
        m.add("snowstorage_solid", 0.0);
        EXPECT_EQ(m.create(Section().set(3, std::to_string(method)).text(1, 1440) + extra), 0) << m.diag.console();
        m.model->connectSoilStorage();
        m.model->setSnowStorageGrid(m.add("snowstorage_solid", 0.0));
    }
    void potentials(double layer, double soil) {
        for (int col = 1; col <= 2; ++col) {
            m.model->grids().potTranspiration[1][1][col] = layer;
            m.model->grids().potentialEvaporation[1][col] = soil;
            m.model->grids().snowEvaporation[1][col] = 0.0;
        }
    }
    void snowStep() { m.model->computeSnowEvaporation(StepDate{2020, 7, 1, 24}); }
    void realStep() { m.model->computeRealEvapotranspiration(StepDate{2020, 7, 1, 24}); }
    double grid(const char* name, int col = 1) { return m.value(name, col); }
};

}  // namespace

// One layer with potential 2 mm and soil potential 1 mm on nFK 100 mm.
TEST(RealEvapotranspiration, WithdrawalsFromTheSoil) {
    struct Case {
        const char* what;
        int method;
        double rel, nFK;
        double transpiration, soil, relAfter;
    };
    const Case cases[] = {
        {"moist soil", 1, 0.6, 100.0, 2.0, 1.0, 0.57},
        {"rel 0.3 halves the transpiration", 1, 0.3, 100.0, 1.0, 1.0, 0.28},
        {"the soil runs dry", 1, 0.01, 100.0, 2.0 * 0.01 / 0.6, 1.0 - 2.0 * 0.01 / 0.6, 0.0},
        {"no plant-available water", 1, 0.5, 0.0, 0.0, 0.0, 0.5},
        {"negative plant-available water", 1, 0.5, -5.0, 0.0, 0.0, 0.5},
        // Hamon: the layer's potential is the whole E; the soil evaporates
        // only what transpiration leaves of it.
        {"Hamon, moist", 2, 1.0, 100.0, 2.0, 0.0, 0.98},
        {"Hamon, rel 0.3", 2, 0.3, 100.0, 1.0, 1.0, 0.28},
    };
    for (const Case& c : cases) {
        Actual a(c.method);
        a.m.add("soil_storage", c.rel);
        a.m.add("available_soil_moisture", c.nFK);
        a.potentials(2.0, 1.0);
        a.realStep();
        EXPECT_NEAR(a.grid("real_transpiration1"), c.transpiration, 1e-12) << c.what;
        EXPECT_NEAR(a.grid("real_evaporation"), c.soil, 1e-12) << c.what;
        EXPECT_NEAR(a.m.at("soil_storage", 1), c.relAfter, 1e-12) << c.what;
        EXPECT_NEAR(a.grid("real_transpiration0"), c.transpiration + c.soil, 1e-12) << c.what;
        EXPECT_LE(a.grid("real_transpiration0"), c.method == 1 ? 3.0 : 2.0) << c.what;
    }
}

TEST(RealEvapotranspiration, TotalHoldsInterceptionAndSnowEvaporation) {
    Actual a;
    a.m.add("soil_storage", 0.8);
    a.m.add("interception_evaporation0", 0.4);
    a.m.model->connectInterception();
    a.potentials(1.0, 0.5);
    a.m.model->grids().snowEvaporation[1][1] = 0.25;
    a.realStep();
    EXPECT_DOUBLE_EQ(a.grid("real_transpiration0"), 1.0 + 0.5 + 0.4 + 0.25);
    EXPECT_DOUBLE_EQ(a.grid("real_transpiration0", 2), 1.0 + 0.5 + 0.4);

    // A cell without land use transpires and evaporates nothing from the soil.
    a.m.at("landuse1", 2) = N;
    a.potentials(1.0, 0.5);
    a.realStep();
    EXPECT_EQ(a.grid("real_transpiration1", 2), 0.0);
    EXPECT_EQ(a.grid("real_evaporation", 2), 0.0);
    EXPECT_DOUBLE_EQ(a.grid("real_transpiration0", 2), 0.4);
}

// Ponding of 3 mm and a potential of 5 mm: 3 mm from the pond, 2 mm of
// potential left, soil evaporation from the soil; 10 mm: none from the
// soil; 0.8 mm: everything from the soil.
TEST(RealEvapotranspiration, LakeCellsEvaporateTheirPonding) {
    struct Case {
        double ponding;
        double pondingAfter, potentialAfter, transpiration, soil;
    };
    for (const Case& c :
         {Case{3.0, 0.0, 2.0, 3.0, 1.0}, Case{10.0, 5.0, 0.0, 5.0, 0.0}, Case{0.8, 0.8, 5.0, 5.0 * 0.5 / 0.6, 1.0}}) {
        Actual a(1, kLakeSection);
        a.m.add("lake_codes", N);
        a.m.at("lake_codes", 1) = 4.0;
        a.m.add("ponding_storage", c.ponding);
        a.m.model->initLakeModel("[lake_model]");
        a.potentials(5.0, 1.0);
        a.realStep();
        EXPECT_DOUBLE_EQ(a.m.at("ponding_storage", 1), c.pondingAfter) << c.ponding;
        EXPECT_DOUBLE_EQ(a.grid("pot_transpiration1"), c.potentialAfter) << c.ponding;
        EXPECT_DOUBLE_EQ(a.grid("real_transpiration1"), c.transpiration) << c.ponding;
        EXPECT_DOUBLE_EQ(a.grid("real_evaporation"), c.soil) << c.ponding;
        EXPECT_DOUBLE_EQ(a.m.at("ponding_storage", 2), c.ponding);  // no lake there
    }
}

TEST(SnowEvaporation, FromTheSnowCoverWithinThePotentials) {
    struct Case {
        const char* what;
        int method, snowMethod;
        double snow;
        double evaporated, layerLeft, soilLeft, snowLeft;
    };
    const Case cases[] = {
        {"S 2, layer 1.5, soil 1", 1, 1, 2.0, 2.0, 0.0, 0.5, 0.0},
        {"more snow than potential", 1, 1, 5.0, 2.5, 0.0, 0.0, 2.5},
        {"snow methods 5-7 and 11 stop evapotranspiration", 1, 6, 2.0, 0.0, 0.0, 0.0, 2.0},
        {"no snow", 1, 1, 0.0, 0.0, 1.5, 1.0, 0.0},
        // Hamon: the soil potential is part of the layer's.
        {"Hamon", 2, 1, 5.0, 1.5, 0.0, 1.0, 3.5},
    };
    for (const Case& c : cases) {
        Actual a(c.method);
        a.m.model->setSnowModelMethod(c.snowMethod);
        a.m.at("snowstorage_solid", 1) = c.snow;
        a.potentials(1.5, 1.0);
        a.snowStep();
        EXPECT_DOUBLE_EQ(a.grid("snow_evaporation"), c.evaporated) << c.what;
        EXPECT_DOUBLE_EQ(a.grid("pot_transpiration1"), c.layerLeft) << c.what;
        EXPECT_DOUBLE_EQ(a.grid("potential_evaporation"), c.soilLeft) << c.what;
        EXPECT_DOUBLE_EQ(a.m.at("snowstorage_solid", 1), c.snowLeft) << c.what;
    }
}

// A fully glacierised cell keeps its potentials for the vegetation; its
// glacier snow evaporates within them and is its whole real
// evapotranspiration; the soil loses nothing there.
TEST(SnowEvaporation, GlacierSnowAndTheGlacierisedCell) {
    Actual a;
    a.m.add("GlacierizedCells", 0.0);
    a.m.at("GlacierizedCells", 1) = 1.0;
    a.m.add("SnowEvaporation_onGlacier", 0.0);
    a.m.add("TotalSnowStorage_onGlacier", 10.0);
    a.m.add("SolidSnowStorage_onGlacier", 10.0);
    // The glacier grids are bound when the snow model hands over its storage.
    a.m.model.reset();
    ASSERT_EQ(a.m.create(Section()), 0);
    a.m.model->connectSoilStorage();
    a.m.model->setSnowStorageGrid(a.m.add("snowstorage_solid", 0.0));
    a.m.model->setSnowModelMethod(1);
    a.potentials(1.5, 1.0);
    a.snowStep();
    EXPECT_DOUBLE_EQ(a.m.at("SnowEvaporation_onGlacier", 1), 2.5);
    EXPECT_DOUBLE_EQ(a.m.at("SolidSnowStorage_onGlacier", 1), 7.5);
    EXPECT_DOUBLE_EQ(a.grid("pot_transpiration1"), 1.5);
    a.realStep();
    EXPECT_DOUBLE_EQ(a.grid("real_transpiration0"), 2.5);
    EXPECT_DOUBLE_EQ(a.m.at("soil_storage", 1), 0.5);
    // No glacier: transpiration at rel 0.5 and the soil evaporation.
    EXPECT_DOUBLE_EQ(a.grid("real_transpiration0", 2), 1.5 * 0.5 / 0.6 + 1.0);
}

TEST(SnowEvaporation, GlacierSnowGridMissing) {
    EvaporationModel m;
    m.add("SnowEvaporation_onGlacier", 0.0);
    m.add("TotalSnowStorage_onGlacier", 10.0);
    ASSERT_EQ(m.create(Section()), 0);
    // Found missing at the set-up, when the snow model hands over its
    // storage, not in a step.
    int code = 0;
    try {
        m.model->setSnowStorageGrid(m.add("snowstorage_solid", 0.0));
    } catch (int thrown) {
        code = thrown;
    }
    EXPECT_EQ(code, 33);
    ASSERT_EQ(m.entries(0).size(), 1u);
    EXPECT_NE(m.entries(0)[0].find("SolidSnowStorage_onGlacier"), std::string::npos) << m.entries(0)[0];
}
