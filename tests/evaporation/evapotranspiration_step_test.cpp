// The potential-evapotranspiration step of the submodel on the two cells of
// the test model: the four methods with hand-computed values, the radiation
// model, the daily temperature cycle, lakes and the daily sunshine mean.
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "evaporation/evaporation_test_support.h"
#include "evaporation/penman_monteith.h"
#include "evaporation/potential_evaporation_formulas.h"
#include "framework/grids/grid_registry.h"
#include "framework/grids/model_cells.h"
#include "landuse/multilayer_landuse_entry.h"

using evaporation_test::EvaporationModel;
using evaporation_test::Section;

namespace {

const char kLakeSection[] = "[lake_model]\n1   lakes on\n1   initialization\n0.08  albedo\n0.001   z0\n0\n";

// Transmissivity of the test section's a = 0.75, b = 0.05 on a day.
double transmissivity(int day, int month) {
    return 0.75 + 0.05 * std::cos(2.0 * 3.141592653 * (30.5 * (month - 1) + 10 + day) / 365.0);
}

}  // namespace

// One layer on an hourly step in full daylight, with a measured net
// radiation whose day share after the soil heat flux is 500 Wh/m2.
TEST(EvaporationStep, PenmanMonteithOnAnHourlyStep) {
    EvaporationModel m;
    m.add("net_radiation", 500.0 / 0.9);
    ASSERT_EQ(m.create(Section(), 60), 0) << m.diag.console();
    m.step(13, 1, 7);
    ASSERT_DOUBLE_EQ(m.model->sun.daylightShare, 1.0);
    for (int col = 1; col <= 2; ++col) {
        EXPECT_NEAR(m.value("pot_transpiration1", col), 0.305778, 1e-6);
        EXPECT_NEAR(m.value("potential_InterceptionEvap1", col), 0.401835, 1e-6);
        EXPECT_NEAR(m.value("potential_evaporation", col), 0.219268, 1e-6);
        EXPECT_NEAR(m.value("pot_transpiration0", col), 0.525046, 1e-6);
        EXPECT_NEAR(m.value("potential_InterceptionEvap0", col), 0.401835, 1e-6);
        EXPECT_EQ(m.value("real_transpiration1", col), 0.0);
        EXPECT_NEAR(m.value("AspectCorrectedGlobalRadiation", col), 500.0 / 0.9, 1e-9);
    }
}

// The daily step: the temperature of the day rises and that of the night
// falls by the amplitude of the day (6 K, scaled by the radiation ratio
// 0.2 + 0.8 x 0.5 = 0.6 at sea level) in the shares 0.6 and 0.4; each part
// evaporates with its own temperature and share of the day.
TEST(EvaporationStep, DailyPenmanMonteithWithDayAndNightParts) {
    EvaporationModel m;
    m.add("sunshine_duration", 0.5);
    ASSERT_EQ(m.create(Section()), 0) << m.diag.console();
    m.step(24, 16, 7);
    const double dy = 0.6 * 6.0;
    EXPECT_NEAR(m.at("temperature", 1), 20.0 + 0.6 * dy, 1e-12);
    EXPECT_NEAR(m.at("temperature_night", 1), 20.0 - 0.4 * dy, 1e-12);
    EXPECT_NEAR(m.value("cloudiness", 1), cloudinessOfRatio(0.6), 1e-12);

    const double d = m.model->sun.daylightShare;
    ASSERT_GT(d, 0.5);
    ASSERT_LT(d, 0.8);
    using namespace penman_monteith;
    penman_monteith::Layer layer;
    layer.lai = 3.0, layer.cover = 1.0, layer.rsc = 60.0, layer.ri = 10.0, layer.rse = 100.0, layer.z0 = 0.1;
    const double sigmaStep = kStefanBoltzmann * 24.0;
    double transpiration = 0.0, soil = 0.0;
    for (const bool day : {false, true}) {
        Air air;
        air.temperature = day ? 20.0 + 0.6 * dy : 20.0 - 0.4 * dy;
        air.pressure = 1013.0, air.vapourPressure = 14.0, air.windSpeed = 2.0, air.stepMinutes = 1440.0;
        air.fraction = day ? d : 1.0 - d;
        air.isDay = day;
        const double rsn = 0.8 * 5000.0;  // albedo 0.2 of the global radiation
        LayerCarry carry;
        const LayerEvaporation out =
            evaporateLayer(air, layer, netRadiationOfPart(false, 0.0, air, 0.5, 0.2, rsn, sigmaStep), carry);
        transpiration += out.transpiration;
        soil += out.soil;
    }
    EXPECT_NEAR(m.value("pot_transpiration1", 1), transpiration, 1e-12);
    EXPECT_NEAR(m.value("pot_transpiration0", 1), transpiration + soil, 1e-12);
}

// The daily cycle shifts each step's temperatures once, for that step. Cell
// 1 holds the same grid values all along (a standard grid, or an
// interpolator that keeps its grid): before every step it holds them
// unshifted, and every day it shows the one shift of the first day. Cell 2
// gets fresh values on some days and none on others: the shift starts from
// the fresh values, a kept day shows what the day before showed, and fresh
// values that equal what the cycle made of the last ones are shifted too.
TEST(EvaporationStep, DailyCycleShiftsEachStepsTemperatureOnce) {
    EvaporationModel m;
    m.add("sunshine_duration", 0.5);
    ASSERT_EQ(m.create(Section()), 0) << m.diag.console();
    const double dy = 0.6 * 6.0;  // the same radiation ratio every day
    struct Day {
        int day;
        double freshDay, freshNight;   // cell 2's new values, or NAN (kept)
        double before2, beforeNight2;  // what cell 2 holds before the cycle
        double day2, night2;           // and after it
    };
    const Day days[] = {
        {16, NAN, NAN, 20.0, 20.0, 20.0 + 0.6 * dy, 20.0 - 0.4 * dy},
        {17, 25.0, 11.0, 25.0, 11.0, 25.0 + 0.6 * dy, 11.0 - 0.4 * dy},
        {18, NAN, NAN, 25.0, 11.0, 25.0 + 0.6 * dy, 11.0 - 0.4 * dy},
        {19, 20.0 + 0.6 * dy, 20.0 - 0.4 * dy, 20.0 + 0.6 * dy, 20.0 - 0.4 * dy, 20.0 + 1.2 * dy, 20.0 - 0.8 * dy},
        {20, 20.0 + 1.2 * dy, 20.0 - 0.8 * dy, 20.0 + 1.2 * dy, 20.0 - 0.8 * dy, 20.0 + 1.8 * dy, 20.0 - 1.2 * dy},
        {21, NAN, NAN, 20.0 + 1.2 * dy, 20.0 - 0.8 * dy, 20.0 + 1.8 * dy, 20.0 - 1.2 * dy},
    };
    for (const Day& d : days) {
        SCOPED_TRACE(d.day);
        m.beginStep();
        if (!std::isnan(d.freshDay)) {
            m.at("temperature", 2) = d.freshDay;
            m.at("temperature_night", 2) = d.freshNight;
        }
        EXPECT_EQ(m.at("temperature", 1), 20.0);
        EXPECT_EQ(m.at("temperature_night", 1), 20.0);
        EXPECT_EQ(m.at("temperature", 2), d.before2);
        EXPECT_EQ(m.at("temperature_night", 2), d.beforeNight2);
        m.step(24, d.day, 7);
        EXPECT_EQ(m.at("temperature", 1), 20.0 + 0.6 * dy);
        EXPECT_EQ(m.at("temperature_night", 1), 20.0 - 0.4 * dy);
        EXPECT_NEAR(m.at("temperature", 2), d.day2, 1e-12);
        EXPECT_NEAR(m.at("temperature_night", 2), d.night2, 1e-12);
    }
}

// A constant night temperature of 5 degC as a standard grid (cell 1, never
// written again) over two weeks of daily steps: every step starts from 5
// degC and shifts it once, exactly as where a writer gives 5 degC afresh
// every day (cell 2), and the potential evapotranspiration of the two
// cells stays the same.
TEST(EvaporationStep, ConstantNightTemperatureStaysConstantOverTheDays) {
    EvaporationModel m;
    m.add("sunshine_duration", 0.5);
    m.add("temperature_night", 5.0);
    ASSERT_EQ(m.create(Section()), 0) << m.diag.console();
    for (int day = 1; day <= 14; ++day) {
        SCOPED_TRACE(day);
        m.beginStep();
        m.at("temperature", 2) = 20.0;
        m.at("temperature_night", 2) = 5.0;
        EXPECT_EQ(m.at("temperature", 1), 20.0);
        EXPECT_EQ(m.at("temperature_night", 1), 5.0);
        m.step(24, day, 7);
        EXPECT_EQ(m.at("temperature", 1), m.at("temperature", 2));
        EXPECT_EQ(m.at("temperature_night", 1), m.at("temperature_night", 2));
        EXPECT_LT(m.at("temperature_night", 1), 5.0);
        EXPECT_GT(m.at("temperature_night", 1), 5.0 - 6.0);
        EXPECT_EQ(m.value("pot_transpiration0", 1), m.value("pot_transpiration0", 2));
    }
}

// Hamon's monthly factor (here the month's number) from mid-month to
// mid-month, across the ends of the year.
TEST(EvaporationStep, HamonMonthInterpolation) {
    struct Case {
        int day, month;
        double factor;
    };
    const Case cases[] = {
        {1, 7, 14.0 / 30 * 6 + 16.0 / 30 * 7},
        {15, 7, 7.0},
        {16, 7, 7.0},
        {30, 6, 16.0 / 30 * 6 + 14.0 / 30 * 7},  // the last day of a 30-day month
        {1, 1, 14.0 / 30 * 12 + 16.0 / 30 * 1},
        {31, 12, 12.0 + 15.0 / 31 * (1.0 - 12.0)},
    };
    for (const Case& c : cases) {
        EvaporationModel m;
        ASSERT_EQ(m.create(Section().set(3, "2").set(4, "1 2 3 4 5 6 7 8 9 10 11 12")), 0);
        m.step(24, c.day, c.month);
        const double perFactor = hamonEvaporation(20.0, m.model->sun.daylightShare, 1.0, 1440.0);
        EXPECT_NEAR(m.value("pot_transpiration0", 1) / perFactor, c.factor, 1e-12) << c.day << "." << c.month;
    }
}

TEST(EvaporationStep, SingleLayerMethods) {
    struct Case {
        const char* method;
        double expected;  // [mm/day]
    };
    // Wendling: Rg 5000 Wh/m2, albedo 0.2, fk 1, T 15 degC. Haude: 14 h
    // values T 25 degC, relative humidity 0.5, fh 0.3.
    const Case cases[] = {{"3", 3.061884}, {"4", 4.738534}};
    for (const Case& c : cases) {
        EvaporationModel m;
        m.at("temperature", 1) = m.at("temperature", 2) = 15.0;
        m.add("temperature_14", 25.0);
        m.add("air_humidity_14", 0.5);
        m.at("vegetation_coverage_degree1", 2) = 0.25;
        ASSERT_EQ(m.create(Section().set(3, c.method)), 0) << m.diag.console();
        m.step(24, 1, 7);
        for (int col = 1; col <= 2; ++col) {
            // The same value in the cell total and layer 1, for transpiration and interception.
            for (const char* name : {"pot_transpiration0", "pot_transpiration1", "potential_InterceptionEvap0",
                                     "potential_InterceptionEvap1"})
                EXPECT_NEAR(m.value(name, col), c.expected, 1e-6) << c.method << " " << name;
        }
        // The soil evaporates below the part not covered by vegetation.
        EXPECT_NEAR(m.value("potential_evaporation", 1), 0.0, 1e-12);
        EXPECT_NEAR(m.value("potential_evaporation", 2), 0.75 * c.expected, 1e-6);
    }
}

// Hamon's land-use factor, and the open-water factor of a lake cell whose
// ponding exceeds 5.
TEST(EvaporationStep, HamonFactorsOfLandUseAndLakes) {
    EvaporationModel m;
    m.at("landuse1", 1) = 2.0;  // factor 1.5
    m.add("lake_codes", 1.0);
    m.add("ponding_storage", 5.0);
    m.at("ponding_storage", 2) = 5.1;
    ASSERT_EQ(m.create(Section().set(3, "2").text(1, 1440) + kLakeSection), 0) << m.diag.console();
    m.model->initLakeModel("[lake_model]");
    m.step(24, 15, 7);
    const double plain = hamonEvaporation(20.0, m.model->sun.daylightShare, 1.0, 1440.0);
    EXPECT_NEAR(m.value("pot_transpiration0", 1), 1.5 * plain, 1e-12);
    EXPECT_NEAR(m.value("pot_transpiration0", 2), 1.2 * plain, 1e-12);
    m.at("ponding_storage", 2) = 5.0;
    m.step(24, 15, 7);
    EXPECT_NEAR(m.value("pot_transpiration0", 2), plain, 1e-12);
}

// Clear-sky radiation at a known sun position: the hourly step 12 to 13 h
// of 1 July has one sub-step at 12.5 h; with sunshine 0.5 (and no radiation
// grid) the global radiation is 0.6 of the clear-sky radiation.
TEST(EvaporationStep, ClearSkyRadiationAtAKnownSunPosition) {
    EvaporationModel m;
    m.remove("global_radiation");
    m.add("sunshine_duration", 0.5);
    ASSERT_EQ(m.create(Section().set(3, "3"), 60), 0) << m.diag.console();
    m.step(13, 1, 7);
    const double cosZ = std::sin(m.model->sunElevation(1, 7, 47.0, 9.5, 12.5) * 3.141592653 / 180.0);
    const double clear = std::pow(transmissivity(1, 7), 1.0 / cosZ) * 1367.0 * cosZ;
    EXPECT_NEAR(m.value("AspectCorrectedGlobalRadiation", 1), 0.6 * clear, 1e-6 * clear);
    EXPECT_NEAR(m.value("cloudiness", 1), cloudinessOfRatio(0.6), 1e-12);
}

// Steps of several days count the daylight of every day, not just of one.
TEST(EvaporationStep, ClearSkyRadiationOfStepsLongerThanADay) {
    double radiation[2] = {};
    for (int i = 0; i < 2; ++i) {
        EvaporationModel m;
        m.remove("global_radiation");
        m.add("sunshine_duration", 0.5);
        ASSERT_EQ(m.create(Section().set(3, "3"), 1440 * (i + 1)), 0) << m.diag.console();
        m.step(24, 1, 7);
        radiation[i] = m.value("AspectCorrectedGlobalRadiation", 1);
        EXPECT_TRUE(std::isfinite(radiation[i]));
    }
    EXPECT_GT(radiation[0], 1000.0);
    EXPECT_NEAR(radiation[1], 2.0 * radiation[0], 0.01 * radiation[0]);
}

TEST(EvaporationStep, DarkStepAndCorrectedRadiation) {
    {
        EvaporationModel m;
        ASSERT_EQ(m.create(Section(), 60), 0);
        m.step(2, 1, 7);
        EXPECT_EQ(m.model->sun.isNight, 1);
        EXPECT_EQ(m.value("cloudiness", 1), 0.5);
        EXPECT_EQ(m.value("AspectCorrectedGlobalRadiation", 1), 0.0);
    }
    {
        // With radiation and sunshine the correction for exposure scales the
        // radiation grid itself.
        EvaporationModel m;
        m.add("sunshine_duration", 0.5);
        ASSERT_EQ(m.create(Section().set(3, "3")), 0);
        Grid correction = m.add("radiation_correction", 1.2);
        m.model->setRadiationCorrectionGrid(correction);
        m.step(24, 1, 7);
        EXPECT_NEAR(m.value("AspectCorrectedGlobalRadiation", 1), (0.8 * 0.5 * 0.2 + 1.0) * 5000.0, 1e-9);
        EXPECT_NEAR(m.at("global_radiation", 1), 5400.0, 1e-9);
    }
}

// The exposure correction scales each step's measured radiation once, for
// that step. Cell 1 holds the same radiation all along (a standard grid, or
// an interpolator that keeps its grid): before every step it holds it
// unscaled and every day it shows the one correction. Cell 2 gets fresh
// values on some days and none on others: the correction starts from the
// fresh values, and a kept day shows what the day before showed.
TEST(EvaporationStep, ExposureCorrectionScalesEachStepsRadiationOnce) {
    EvaporationModel m;
    m.add("sunshine_duration", 0.5);
    ASSERT_EQ(m.create(Section().set(3, "3")), 0) << m.diag.console();
    m.model->setRadiationCorrectionGrid(m.add("radiation_correction", 1.2));
    const double factor = 0.8 * 0.5 * 0.2 + 1.0;  // (1 - c0) s (correction - 1) + 1
    struct Day {
        int day;
        double fresh2;   // cell 2's new radiation [Wh/m2], or NAN (kept)
        double before2;  // what cell 2 holds before the step
    };
    const Day days[] = {{1, NAN, 5000.0}, {2, 6000.0, 6000.0}, {3, NAN, 6000.0},
                        {4, NAN, 6000.0}, {5, 4000.0, 4000.0}, {6, NAN, 4000.0}};
    for (const Day& d : days) {
        SCOPED_TRACE(d.day);
        m.beginStep();
        if (!std::isnan(d.fresh2)) m.at("global_radiation", 2) = d.fresh2;
        EXPECT_EQ(m.at("global_radiation", 1), 5000.0);
        EXPECT_EQ(m.at("global_radiation", 2), d.before2);
        m.step(24, d.day, 7);
        EXPECT_NEAR(m.at("global_radiation", 1), factor * 5000.0, 1e-9);
        EXPECT_NEAR(m.value("AspectCorrectedGlobalRadiation", 1), factor * 5000.0, 1e-9);
        EXPECT_NEAR(m.at("global_radiation", 2), factor * d.before2, 1e-9);
        EXPECT_NEAR(m.value("AspectCorrectedGlobalRadiation", 2), factor * d.before2, 1e-9);
    }
}

// An adjuster of the temperature or of the measured radiation earlier in the
// step (here one that adds 1 to every cell) switches neither the daily cycle
// nor the exposure correction off: they adjust what it left, and the run
// puts back the values before both.
TEST(EvaporationStep, AnEarlierAdjusterSwitchesNoAdjustmentOff) {
    const double dy = 0.6 * 6.0;                  // the daily cycle's shift of the radiation ratio 0.6
    const double factor = 0.8 * 0.5 * 0.2 + 1.0;  // the exposure correction: (1 - c0) s (correction - 1) + 1
    const struct {
        const char* what;
        const char* method;
        const char* grid;
        double before, after;
    } cases[] = {
        {"daily cycle", "1", "temperature", 20.0, 21.0 + 0.6 * dy},
        {"exposure correction", "3", "global_radiation", 5000.0, 5001.0 * factor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EvaporationModel m;
        m.add("sunshine_duration", 0.5);
        ASSERT_EQ(m.create(Section().set(3, c.method)), 0) << m.diag.console();
        m.model->setRadiationCorrectionGrid(m.add("radiation_correction", 1.2));
        ModelGridGeometry geometry;
        geometry.ncols = evaporation_test::kColumns;
        geometry.nrows = 1;
        geometry.nodata = -9999.0;
        ModelCells cells;
        cells.build(geometry, m.settings.gridRegistry, nullptr);
        InPlaceAdjustments& adjustments = m.settings.gridRegistry->inPlaceAdjustments;
        for (int day = 1; day <= 2; ++day) {
            m.beginStep();
            EXPECT_EQ(m.at(c.grid, 1), c.before);
            adjustments.keep(m.add(c.grid, c.before), cells, InPlaceAdjustments::Adjuster::precipitationCorrection);
            for (int col = 1; col <= evaporation_test::kColumns; ++col) m.at(c.grid, col) += 1.0;
            m.model->computePotentialEvapotranspiration(StepDate{2020, 7, day, 24});
            EXPECT_NEAR(m.at(c.grid, 1), c.after, 1e-9);
        }
    }
}

// The lowest layer of a lake cell is open water: all its evaporation is
// "transpiration", without interception or soil evaporation.
TEST(EvaporationStep, OpenWaterOnALakeCell) {
    EvaporationModel m;
    m.add("net_radiation", 500.0 / 0.9);
    m.add("lake_codes", 0.0);
    m.at("lake_codes", 2) = 3.0;
    m.add("ponding_storage", 1.0);
    ASSERT_EQ(m.create(Section().text(1, 60) + kLakeSection), 0) << m.diag.console();
    m.model->initLakeModel("[lake_model]");
    EXPECT_EQ(m.model->lakeModel().albedoOpenWater, 0.08);
    m.step(13, 1, 7);
    EXPECT_NEAR(m.value("pot_transpiration1", 1), 0.305778, 1e-6);
    EXPECT_NEAR(m.value("pot_transpiration1", 2), 0.537502, 1e-6);
    EXPECT_EQ(m.value("potential_InterceptionEvap1", 2), 0.0);
    EXPECT_EQ(m.value("potential_evaporation", 2), 0.0);
    EXPECT_NEAR(m.value("pot_transpiration0", 2), 0.537502, 1e-6);
}

TEST(EvaporationStep, LakeSectionFailures) {
    struct Case {
        std::string lakeSection;
        bool withPonding;
        int code;
    };
    const Case cases[] = {
        {kLakeSection, false, 28},
        {"[lake_model]\n1\n3\n0.08\n0.001\n", true, 211},
        {"", true, 17},
        {"[lake_model]\n1\n1\nwater\n", true, 17},
    };
    for (const Case& c : cases) {
        EvaporationModel m;
        m.add("lake_codes", 1.0);
        if (c.withPonding) m.add("ponding_storage_top", 1.0);
        ASSERT_EQ(m.create(Section().text(1, 1440) + c.lakeSection), 0);
        EXPECT_EQ(thrownCode([&] { m.model->initLakeModel("[lake_model]"); }), c.code) << c.lakeSection;
        EXPECT_EQ(m.entries(0).size(), 1u) << c.lakeSection;
    }
    // Without lakes an entry says so and nothing is read.
    EvaporationModel m;
    ASSERT_EQ(m.create(Section()), 0);
    m.model->initLakeModel("[lake_model]");
    EXPECT_NE(m.diag.console().find("no LAKE-grid was found in evapotranspiration\nLake modelling is switched off"),
              std::string::npos);
}

// A catchment cell without land use: Hamon's factor cannot be looked up
// (the run ends at start-up naming the cell); Penman-Monteith gives the
// layer nothing.
TEST(EvaporationStep, CellsWithoutLandUse) {
    {
        EvaporationModel m;
        m.at("landuse1", 2) = -9999.0;
        EXPECT_EQ(m.create(Section().set(3, "2")), 31);
        EXPECT_NE(m.entries(0).at(0).find("the catchment cell (row 1, column 2) has no land use in"),
                  std::string::npos);
    }
    {
        EvaporationModel m;
        m.at("landuse1", 2) = -9999.0;
        m.add("net_radiation", 500.0);
        ASSERT_EQ(m.create(Section(), 60), 0);
        m.step(13, 1, 7);
        EXPECT_GT(m.value("pot_transpiration1", 1), 0.0);
        EXPECT_EQ(m.value("pot_transpiration1", 2), 0.0);
        EXPECT_EQ(m.value("potential_InterceptionEvap1", 2), 0.0);
        EXPECT_EQ(m.value("pot_transpiration0", 2), 0.0);
    }
}

// On hourly steps "SSDTemp" sums the relative sunshine of the day's
// daylight steps and holds their mean from the first dark step on.
TEST(EvaporationStep, DailySunshineMean) {
    EvaporationModel m;
    m.add("sunshine_duration", 0.0);
    ASSERT_EQ(m.create(Section(), 60), 0);
    double sum = 0.0;
    int counted = 0;
    for (int hour = 1; hour <= 23; ++hour) {
        const double s = 0.1 + 0.03 * hour;
        m.at("sunshine_duration", 1) = s;
        m.step(hour, 1, 7);
        if (m.model->sun.daylightShare > 0.05) {
            sum += s;
            ++counted;
        }
    }
    ASSERT_GT(counted, 10);
    EXPECT_NEAR(m.value("SSDTemp", 1), sum / counted, 1e-12);
}

TEST(EvaporationStep, StatisticsAndGridsAreWritten) {
    EvaporationModel m;
    Section s;
    s.set(7, "etp.asc").set(8, "1").set(9, "etp_stat.txt 2001");
    ASSERT_EQ(m.create(s), 0) << m.diag.console();
    m.step(24, 1, 7);
    m.step(24, 2, 7);
    m.model->flushStatistics();
    std::ifstream in(m.directory.path() + "/etp_stat.txt");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("pot_transpiration0(Penman/Monteith)_"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("2020\t 7\t 2\t24"), std::string::npos) << text.str();
    EXPECT_NE(m.diag.console().find("pot. evaptranspir."), std::string::npos);
}

// Two layers: the lower one receives the radiation the upper one lets
// through and a resistance grown by the leaf area above, with the extinction
// and scale of the cell's multilayer type; a lower layer without land use
// leaves the soil evaporation to the upper one.
TEST(EvaporationStep, TwoLayersOnAnHourlyStep) {
    EvaporationModel m;
    std::vector<MultilayerLanduseEntry> multilayer(2);
    multilayer[0].code = 1;
    multilayer[1].layerCount = 2;
    multilayer[1].k_extinct = 0.4;
    multilayer[1].LAI_scale = 8.0;
    m.tables.multilayerLanduse = multilayer.data();
    m.add("landuse", 1.0);
    m.add("landuse2", 1.0);
    m.at("landuse2", 2) = -9999.0;
    m.add("leaf_area_index2", 2.0);
    m.at("leaf_area_index2", 2) = -9999.0;
    m.add("root_depth2", 0.3);
    m.add("vegetation_coverage_degree2", 0.8);
    m.add("SurfaceCanopyResistance2", 100.0);
    m.add("SurfaceIntercepResistance2", 20.0);
    m.add("RoughnessLength2", 0.05);
    m.add("net_radiation", 500.0 / 0.9);
    ASSERT_EQ(m.create(Section(), 60), 0) << m.diag.console();
    m.step(13, 1, 7);

    using namespace penman_monteith;
    Air air;
    air.temperature = 20.0, air.pressure = 1013.0, air.vapourPressure = 14.0, air.windSpeed = 2.0;
    air.fraction = 1.0, air.stepMinutes = 60.0, air.isDay = true;
    penman_monteith::Layer upper;
    upper.lai = 3.0, upper.cover = 1.0, upper.rsc = 60.0, upper.ri = 10.0, upper.rse = 100.0, upper.z0 = 0.1;
    upper.kExtinct = 0.4, upper.laiScale = 8.0, upper.lowest = false;
    penman_monteith::Layer lower = upper;
    lower.number = 2, lower.lowest = true, lower.lai = 2.0, lower.cover = 0.8, lower.rsc = 100.0, lower.ri = 20.0;
    lower.laiAbove = 3.0;
    const double netRadiation = 500.0 / latentEnergyPerMm(20.0);
    LayerCarry carry;
    const LayerEvaporation one = evaporateLayer(air, upper, netRadiation, carry);
    const LayerEvaporation two = evaporateLayer(air, lower, 0.0, carry);
    EXPECT_NEAR(m.value("pot_transpiration1", 1), one.transpiration, 1e-12);
    EXPECT_NEAR(m.value("pot_transpiration2", 1), two.transpiration, 1e-12);
    EXPECT_NEAR(m.value("potential_InterceptionEvap2", 1), two.interception, 1e-12);
    EXPECT_NEAR(m.value("potential_evaporation", 1), two.soil, 1e-12);
    EXPECT_NEAR(m.value("pot_transpiration0", 1), one.transpiration + two.transpiration + two.soil, 1e-12);
    EXPECT_NEAR(m.value("potential_InterceptionEvap0", 1), one.interception + two.interception, 1e-12);

    // Cell 2: layer 1 alone, the lowest.
    upper.lowest = true;
    LayerCarry alone;
    const LayerEvaporation only = evaporateLayer(air, upper, netRadiation, alone);
    EXPECT_EQ(m.value("pot_transpiration2", 2), 0.0);
    EXPECT_NEAR(m.value("potential_evaporation", 2), only.soil, 1e-12);
    EXPECT_NEAR(m.value("pot_transpiration0", 2), only.transpiration + only.soil, 1e-12);
}
