// The interception step on the two cells of the test model: single and
// several layers with hand-computed storages, throughfall and evaporation,
// cells without vegetation, the glacierised share of a cell and the
// temperature stack of the last day.
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "evaporation/grid_stack.h"
#include "evaporation/interception_test_support.h"
#include "framework/grids/model_cells.h"
#include "landuse/multilayer_landuse_entry.h"

using interception_test::InterceptionModel;
using interception_test::InterceptionSection;

namespace {

constexpr double N = -9999.0;

// Cell input and the water it leaves: throughfall, evaporation and the
// change of storage add up to the input (per unit of the vegetated share).
// The water on the vegetation of a cell [mm], in the stores the
// interception names (InterceptionStores).
double heldWater(InterceptionModel& m, int col) {
    double held = 0.0;
    for (Grid store : m.interception->stores().water) held += store[1][col];
    return held;
}

void expectBalance(InterceptionModel& m, int col, double input, double storageBefore) {
    const double out =
        m.value("throughfall0", col) + m.value("interception_evaporation0", col) + heldWater(m, col) - storageBefore;
    EXPECT_NEAR(out, input, 1e-12) << "column " << col;
}

// Two vegetation layers (multilayer land use), layer 2 on land use 1 too.
struct TwoLayers {
    std::vector<MultilayerLanduseEntry> table = std::vector<MultilayerLanduseEntry>(2);
    explicit TwoLayers(InterceptionModel& m) {
        table[0].code = 1;
        table[1].layerCount = 2;
        m.tables.multilayerLanduse = table.data();
        for (const char* base : {"landuse", "leaf_area_index", "root_depth", "vegetation_coverage_degree",
                                 "SurfaceCanopyResistance", "SurfaceIntercepResistance", "RoughnessLength"})
            m.add(std::string(base) + "2", m.at(std::string(base) + "1", 1));
        m.add("landuse", 1.0);
        m.addLayerPotentials(2);
    }
};

}  // namespace

// One layer, cover 1, capacity 2 (LAI 10 x 0.2), empty storage, input 5 mm:
// 2 mm are held, 3 fall through; then the storage evaporates by the method.
TEST(InterceptionStep, SingleLayerStorageByMethod) {
    struct Case {
        int method;
        double potential, interceptionPotential;
        double evaporation, storage, potentialLeft;
    };
    const Case cases[] = {
        {1, 1.0, 0.0, 1.0, 1.0, 0.0},
        {11, 1.0, 0.0, 1.0, 1.0, 0.0},
        {2, 1.0, 0.5, 0.5, 1.5, 0.5},
        {12, 1.0, 0.5, 0.5, 1.5, 0.5},
        // The storage equals the potential: it empties, the potential is used up.
        {1, 2.0, 0.0, 2.0, 0.0, 0.0},
        // Method 2: the potential transpiration loses at most what it has.
        {2, 0.3, 3.0, 2.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        InterceptionModel m;
        m.add("leaf_area_index1", 10.0);
        m.add("precipitation", 5.0);
        ASSERT_EQ(m.createInterception(InterceptionSection(c.method)), 0) << m.diag.console();
        m.add("pot_transpiration1", c.potential);
        m.add("potential_InterceptionEvap1", c.interceptionPotential);
        m.interceptionStep(24, 1, 7);
        for (int col = 1; col <= 2; ++col) {
            for (const char* layer : {"0", "1"}) {
                const std::string l = layer;
                EXPECT_DOUBLE_EQ(m.value("throughfall" + l, col), 3.0) << c.method;
                EXPECT_DOUBLE_EQ(m.value("interception_evaporation" + l, col), c.evaporation) << c.method;
                EXPECT_DOUBLE_EQ(m.value("interception_storage" + l, col), c.storage) << c.method;
                EXPECT_DOUBLE_EQ(m.value("pot_transpiration" + l, col), c.potentialLeft) << c.method;
            }
            expectBalance(m, col, 5.0, 0.0);
        }
    }
}

// The capacity is the land use's IntercepCap per unit LAI where it gives
// one, else the section's capacity per LAI; a missing leaf area holds nothing.
TEST(InterceptionStep, CapacityFromLanduseOrSection) {
    InterceptionModel m;
    LanduseValues capacity = m.landuse()[2].values();
    capacity.IntercepCap = 0.3;  // [mm per unit LAI]
    m.landuse()[2] = LanduseEntry(m.landuse()[2].code, capacity);
    m.add("leaf_area_index1", 5.0);
    m.add("precipitation", 5.0);
    m.at("landuse1", 2) = 2.0;
    ASSERT_EQ(m.createInterception(InterceptionSection(1)), 0) << m.diag.console();
    m.interceptionStep(24, 1, 7);
    EXPECT_DOUBLE_EQ(m.value("interception_storage1", 1), 1.0);  // 5 x 0.2
    EXPECT_DOUBLE_EQ(m.value("interception_storage1", 2), 1.5);  // 5 x 0.3
    EXPECT_DOUBLE_EQ(m.value("throughfall0", 2), 3.5);

    // A nodata leaf area index: nothing is held, nothing is created.
    m.at("leaf_area_index1", 1) = N;
    m.interceptionStep(24, 2, 7);
    EXPECT_DOUBLE_EQ(m.value("interception_storage1", 1), 0.0);
    EXPECT_DOUBLE_EQ(m.value("throughfall0", 1), 6.0);  // the input and the 1 mm held before
}

// A catchment cell without land use (or with a position outside the
// table) intercepts nothing: its input and what it held reach the ground.
TEST(InterceptionStep, CellWithoutLanduseKeepsNoWater) {
    for (const double landuse : {N, 7.0}) {
        InterceptionModel m;
        m.add("precipitation", 4.0);
        ASSERT_EQ(m.createInterception(InterceptionSection(1)), 0) << m.diag.console();
        m.at("landuse1", 1) = landuse;
        m.at("pot_transpiration1", 1) = 0.5;
        m.interceptionStep(24, 1, 7);
        EXPECT_DOUBLE_EQ(m.value("throughfall0", 1), 4.0) << landuse;
        EXPECT_DOUBLE_EQ(m.value("interception_evaporation0", 1), 0.0);
        EXPECT_DOUBLE_EQ(m.value("pot_transpiration1", 1), 0.5);
        EXPECT_DOUBLE_EQ(m.value("interception_storage0", 2), 0.6);  // LAI 3 x 0.2
    }
}

// Input 10 mm; layer 1 cover 0.5, capacity 2; layer 2 cover 1, capacity 1:
// T1 = 5 + (5 - 2) = 8, S1 = 2; T2 = 8 - 1 = 7, S2 = 1; the cell holds 3.
TEST(InterceptionStep, TwoLayersFromTheTopDown) {
    InterceptionModel m;
    TwoLayers layers(m);
    m.add("vegetation_coverage_degree1", 0.5);
    m.add("leaf_area_index1", 10.0);
    m.add("leaf_area_index2", 5.0);
    m.add("precipitation", 10.0);
    ASSERT_EQ(m.createInterception(InterceptionSection(1)), 0) << m.diag.console();
    m.add("pot_transpiration1", 0.5);
    m.add("pot_transpiration2", 0.25);
    m.add("pot_transpiration0", 2.0);
    m.interceptionStep(24, 1, 7);
    EXPECT_DOUBLE_EQ(m.value("throughfall1", 1), 8.0);
    EXPECT_DOUBLE_EQ(m.value("interception_storage1", 1), 1.5);
    EXPECT_DOUBLE_EQ(m.value("throughfall2", 1), 7.0);
    EXPECT_DOUBLE_EQ(m.value("interception_storage2", 1), 0.75);
    EXPECT_DOUBLE_EQ(m.value("throughfall0", 1), 7.0);
    EXPECT_DOUBLE_EQ(m.value("interception_evaporation0", 1), 0.75);
    EXPECT_DOUBLE_EQ(m.value("interception_storage0", 1), 2.25);
    // The cell's potential loses what both layers evaporated.
    EXPECT_DOUBLE_EQ(m.value("pot_transpiration0", 1), 1.25);
    expectBalance(m, 1, 10.0, 0.0);

    // Layer 1 without land use passes its input on to layer 2 and drains
    // what it held.
    m.at("landuse1", 1) = N;
    m.interceptionStep(24, 2, 7);
    EXPECT_DOUBLE_EQ(m.value("throughfall1", 1), 10.0 + 1.5);
    EXPECT_DOUBLE_EQ(m.value("interception_storage1", 1), 0.0);
    EXPECT_DOUBLE_EQ(m.value("interception_storage2", 1), 1.0);
    EXPECT_DOUBLE_EQ(m.value("throughfall0", 1), 11.5 - 0.25);
    expectBalance(m, 1, 10.0, 2.25);
}

// H = 0.5: the vegetated half intercepts, the glacier half passes its input;
// H = 1: everything reaches the ground, including what the storage held.
TEST(InterceptionStep, GlacierisedShareOfACell) {
    InterceptionModel m;
    m.add("leaf_area_index1", 10.0);
    m.add("precipitation", 5.0);
    m.add("GlacierizedCells", 0.0);
    m.at("GlacierizedCells", 1) = 0.5;
    ASSERT_EQ(m.createInterception(InterceptionSection(1)), 0) << m.diag.console();
    m.interceptionStep(24, 1, 7);
    EXPECT_DOUBLE_EQ(m.value("interception_storage0", 1), 2.0);
    EXPECT_DOUBLE_EQ(m.value("throughfall0", 1), 0.5 * 5.0 + 0.5 * 3.0);
    EXPECT_DOUBLE_EQ(m.value("throughfall0", 2), 3.0);

    m.at("GlacierizedCells", 1) = 1.0;
    m.interceptionStep(24, 2, 7);
    EXPECT_DOUBLE_EQ(m.value("throughfall0", 1), 5.0 + 2.0);
    for (const char* grid :
         {"interception_storage0", "interception_storage1", "interception_evaporation0", "throughfall1"})
        EXPECT_DOUBLE_EQ(m.value(grid, 1), 0.0) << grid;
}

// A cell that became all glacier has no canopy any more: what its canopy
// sublimated on the step before is no sublimation of this step.
TEST(InterceptionStep, NoCanopySublimationOnACellAllGlacier) {
    InterceptionModel m;
    m.add("leaf_area_index1", 4.0);
    m.add("GlacierizedCells", 0.0);
    m.add("temperature", -8.0);
    m.add("AspectCorrectedGlobalRadiation", 150.0);
    ASSERT_EQ(m.createInterception(InterceptionSection(21)), 0) << m.diag.console();
    m.interception->setSnowThresholds(0.5, 1.0);
    m.add("precipitation", 8.0);
    m.interceptionStep(24, 1, 1);
    m.add("precipitation", 0.0);
    m.interceptionStep(24, 2, 1);
    ASSERT_GT(m.value("Snow_canopy_sublim", 1), 0.0);
    m.at("GlacierizedCells", 1) = 1.0;
    m.interceptionStep(24, 3, 1);
    EXPECT_EQ(m.value("Snow_canopy_sublim", 1), 0.0);
    EXPECT_GT(m.value("Snow_canopy_sublim", 2), 0.0);
}

// Outside the catchment the fluxes are nodata.
TEST(InterceptionStep, CellOutsideTheCatchment) {
    InterceptionModel m;
    m.at("zones", 2) = N;
    m.add("precipitation", 5.0);
    ASSERT_EQ(m.createInterception(InterceptionSection(1)), 0) << m.diag.console();
    m.interceptionStep(24, 1, 7);
    EXPECT_EQ(m.value("throughfall0", 2), N);
    EXPECT_EQ(m.value("interception_evaporation1", 2), N);
    EXPECT_EQ(m.value("interception_storage0", 2), N);
    EXPECT_DOUBLE_EQ(m.value("throughfall0", 1), 5.0 - 0.6);
}

TEST(GridStack, HoldsOneDayOfStepsAtLeastOne) {
    struct Case {
        double minutes;
        int capacity;
    };
    for (const Case& c : {Case{60, 24}, Case{45, 32}, Case{1440, 1}, Case{2880, 1}, Case{0, 1}})
        EXPECT_EQ(GridStack::capacityOfStep(c.minutes), c.capacity) << c.minutes;
}

TEST(GridStack, MeanOverTheLastDay) {
    InterceptionModel m;  // one row of two catchment cells
    ASSERT_EQ(m.createInterception(InterceptionSection(1)), 0);
    ModelCells cells(m.interception->services.run, nullptr);
    GridStack stack(GridStack::capacityOfStep(60), 1, 2);
    EXPECT_EQ(stack.averageCell(1, 1), 0.0);  // empty: no division by zero
    Grid t = m.add("temperature", 0.0);
    for (int step = 1; step <= 30; ++step) {
        t[1][1] = step;
        stack.push(t, cells);
        const int held = std::min(step, 24);
        // The mean of the last `held` steps, the current one included.
        const double first = step - held + 1;
        EXPECT_DOUBLE_EQ(stack.averageCell(1, 1), (first + step) / 2.0) << step;
        EXPECT_EQ(stack.count(), held);
    }
}

// The canopy's leaf area is the sum over the layers that have one: a nodata
// leaf area index of the understorey leaves the canopy above it holding snow.
TEST(InterceptionStep, SnowCanopyOverLayersWithoutLeafArea) {
    InterceptionModel m;
    TwoLayers layers(m);
    m.add("leaf_area_index1", 4.0);
    m.add("leaf_area_index2", -9999.0);
    m.add("RoughnessLength2", -9999.0);
    m.add("temperature", -5.0);
    m.add("precipitation", 15.0);
    ASSERT_EQ(m.createInterception(InterceptionSection(21)), 0) << m.diag.console();
    m.interceptionStep(24, 1, 1);
    EXPECT_GT(m.value("Snow_canopy_load", 1), 0.0);
    // 15 mm in a day is fresh snow: the albedo is renewed.
    EXPECT_DOUBLE_EQ(m.value("Snow_canopy_albedo", 1), 0.8);
}
