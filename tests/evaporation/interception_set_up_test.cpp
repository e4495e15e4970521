// Set-up of the interception submodel: bad sections end the run with one
// FATAL entry and their exit code; the water input by method; the grids and
// the start values it creates; a switched-off module.
#include <gtest/gtest.h>
#include <string>

#include "evaporation/interception_test_support.h"

using interception_test::InterceptionModel;
using interception_test::InterceptionSection;

namespace {

// Nodata marker: a cell whose zone holds it must carry the same value in the grids the model
// creates.
constexpr double N = -9999.0;

std::string firstLines(const InterceptionSection& section, int lastLine) {
    std::string t = "[interception_model]\n1\n1440\n";
    for (int n = 3; n <= lastLine; ++n) t += section.lines.at(static_cast<std::size_t>(n - 3)) + "\n";
    return t;
}

}  // namespace

// Breaks one thing per case in a set-up that would otherwise succeed and compares the exit code,
// the number of FATAL entries and part of the entry's wording. The wording is matched as a
// substring, so a changed message text in the model fails here too.
TEST(InterceptionSetUp, BadSectionsEndTheRun) {
    // Tail shared by the three messages about grids that the canopy energy balance of method 31
    // cannot do without.
    const std::string energyGrids = " in advanced snow interception model with canopy energy balance ";
    struct Case {
        const char* what;
        std::string text;
        const char* removedGrid;  // nullptr: none
        // Expected return of createInterception: 1161 for a refused method, 17 for a section that
        // is absent, cut short or holds a bad value, 1160 for a grid the canopy energy balance
        // lacks, 33 for a missing meteorological input.
        int code;
        std::string entry;  // part of the FATAL entry
    };
    // Methods 13 and 0 come with a section that ends right after the method line. The method
    // therefore has to be refused before the following lines are read; reading on first would end
    // in code 17 instead of 1161.
    const Case cases[] = {
        {"method 3", InterceptionSection(1).set(3, "3").text(), nullptr, 1161,
         "method 3 is not supported in interception model (use one of 1, 2, 11, 12, 21, 22, 31, 32)"},
        {"method 13", firstLines(InterceptionSection(1).set(3, "13"), 3), nullptr, 1161,
         "method 13 is not supported in interception model"},
        {"method 0", firstLines(InterceptionSection(1).set(3, "0"), 3), nullptr, 1161,
         "method 0 is not supported in interception model"},
        {"section ends early", firstLines(InterceptionSection(1), 10), nullptr, 17,
         "error in control file, write code interception storage grid for ; interception_modelnot found!"},
        {"capacity no number", InterceptionSection(1).set(13, "much").text(), nullptr, 17,
         "parameter interception storage maximum water layer thickness for"},
        {"no section", "[evapotranspiration]\n1\n1440\n", nullptr, 17, "[interception_model]"},
        {"LAI scale 0", InterceptionSection(21).set(47, "0").text(), nullptr, 17,
         "[interception_model] line 47 (LAI scaling factor): 0 is outside the accepted range above 0, at most 1e+18"},
        {"minimum LAI below 0", InterceptionSection(21).set(45, "-1").text(), nullptr, 17,
         "[interception_model] line 45 (minimum LAI): -1 is outside the accepted range 0..1e+18"},
        {"capacity below 0", InterceptionSection(1).set(13, "-0.2").text(), nullptr, 17,
         "[interception_model] line 13 (capacity per LAI): -0.2 is outside the accepted range 0..1e+18 [mm]"},
        {"snow canopy lines missing", firstLines(InterceptionSection(21), 40), nullptr, 17,
         "name snow canopy unload (snow) statistics file for ; interception_modelnot found!"},
        {"no albedo", InterceptionSection(31).text(), "albedo", 1160, "Albedo not available" + energyGrids},
        {"no total snow storage", InterceptionSection(31).text(), "snow_storage_total", 1160,
         "total snow storage not available" + energyGrids},
        {"no surface temperature", InterceptionSection(31).text(), "surftemp", 1160,
         "snow surface temperatur not available" + energyGrids},
        {"no precipitation", InterceptionSection(11).text(), "precipitation", 33, "precipitation"},
        {"no wind", InterceptionSection(21).text(), "wind_speed", 33, "wind_speed"},
    };
    for (const Case& c : cases) {
        InterceptionModel m;
        // Both grids are added in every case so that the method 31 cases lack nothing but the grid
        // under test; where one of these two is itself the missing grid, removedGrid takes it out
        // again below.
        m.add("snow_storage_total", 0.0);
        m.add("surftemp", 0.0);
        if (c.removedGrid) m.remove(c.removedGrid);
        EXPECT_EQ(m.createInterception(c.text), c.code) << c.what << m.diag.console();
        const auto fatal = m.entries(0);
        // Must be an ASSERT because `fatal[0]` is read next. It leaves the whole test, so the
        // cases after a failing one are not run.
        ASSERT_EQ(fatal.size(), 1u) << c.what << m.diag.console();
        EXPECT_NE(fatal[0].find(InterceptionModel::inFile(c.entry)), std::string::npos) << c.what << fatal[0];
        // Nothing of the failed model stays registered.
        EXPECT_FALSE(m.registered("throughfall0")) << c.what;
    }
}

// Methods 1 and 2 take the snow cover's outflow where a snow model gives
// one; from 11 on the interception comes first and takes the precipitation.
TEST(InterceptionSetUp, WaterInputByMethod) {
    struct Case {
        int method;
        bool snowModel;
        double throughfall;
    };
    // The third case is the fallback: method 1 without a snow model has no outflow grid and uses
    // the precipitation, hence 5 and not 9.
    for (const Case& c :
         {Case{1, true, 9.0}, Case{2, true, 9.0}, Case{1, false, 5.0}, Case{11, true, 5.0}, Case{12, true, 5.0}}) {
        InterceptionModel m;
        m.add("precipitation", 5.0);
        // Has to be registered before createInterception, since set-up is where the model looks
        // for its input grids.
        if (c.snowModel) m.add("snowcover_outflow", 9.0);
        // With cover 0 a layer holds nothing back, so the throughfall equals the water input: 9
        // shows that the outflow grid was used, 5 the precipitation.
        m.add("vegetation_coverage_degree1", 0.0);  // everything falls through
        ASSERT_EQ(m.createInterception(InterceptionSection(c.method)), 0) << m.diag.console();
        m.interceptionStep(24, 1, 7);
        EXPECT_DOUBLE_EQ(m.value("throughfall0", 1), c.throughfall) << c.method;
    }
}

TEST(InterceptionSetUp, StartValuesAndGrids) {
    InterceptionModel m;
    // Set before the model is created, because the start values are written during set-up; no step
    // runs in this test.
    m.at("zones", 2) = N;
    m.add("snow_storage_total", 0.0);
    m.add("surftemp", 0.0);
    ASSERT_EQ(m.createInterception(InterceptionSection(31)), 0) << m.diag.console();
    EXPECT_EQ(m.interception->getInterceptionMethod(), 31);
    // Method 31 turns on both the snow canopy and its energy balance, which is why the two snow
    // grids above have to exist.
    EXPECT_TRUE(m.interception->parameters().snowCanopy);
    EXPECT_TRUE(m.interception->parameters().canopyEnergyBalance);
    for (const char* grid : {"interception_storage0", "interception_storage1", "throughfall1",
                             "interception_evaporation0", "Snow_canopy_load", "Snow_canopy_age"}) {
        EXPECT_EQ(m.value(grid, 1), 0.0) << grid;
        EXPECT_EQ(m.value(grid, 2), N) << grid;
    }
    // The albedo is the canopy state that does not start from 0.
    EXPECT_EQ(m.value("Snow_canopy_albedo", 1), 0.2);
    // For these grids just the registration is checked; their start values are left open.
    for (const char* grid : {"Snow_canopy_IR_radiation", "Canopy_Energy_balance", "CEB_Canopy_Temperature",
                             "CEB_Canopy_Temperature_Old", "CEB_DUMMY", "Snow_canopy_unload_solid"})
        EXPECT_TRUE(m.registered(grid)) << grid;
}

// The parameters hold what the section says, and every grid of the grid
// list and the state is the grid registered under its name (the step works
// on these; a wrong binding would write or read another part's grid).
TEST(InterceptionSetUp, ParametersGridListAndStateMatchTheSectionAndGridTable) {
    using namespace interception_canopy;
    // Created with an hourly step, unlike the tests around it, so that the size of the store of
    // the day's temperatures can be checked as well.
    InterceptionModel m;
    m.add("snow_storage_total", 0.0);
    m.add("surftemp", 0.0);
    m.add("albedo", 0.5);
    m.add("temperature", 1.0);
    ASSERT_EQ(m.createInterception(InterceptionSection(31), 60), 0) << m.diag.console();
    const InterceptionParameters& p = m.interception->parameters();
    EXPECT_EQ(p.method, 31);
    // The highest layer index rather than the number of entries: with layerCount 1 the per-layer
    // vectors below have size 2, for layers 0 and 1.
    EXPECT_EQ(p.layerCount, 1);
    EXPECT_DOUBLE_EQ(p.capacityPerLai, 0.2);
    EXPECT_DOUBLE_EQ(p.minLai, 0.5);
    EXPECT_DOUBLE_EQ(p.minZ0, 0.01);
    EXPECT_DOUBLE_EQ(p.laiScale, 1.0);
    EXPECT_TRUE(p.limitedByTranspiration());  // unit digit 1
    EXPECT_EQ(p.throughfallOut.gridFile, "tf.asc");
    EXPECT_EQ(p.storageOut.statisticFile, "si_stat.txt");
    // canopyOut and the canopy grids share the index constants of interception_canopy, so
    // reordering those constants affects the output settings and the grid bindings together.
    EXPECT_EQ(p.canopyOut[kLoad].gridFile, "scload.asc");
    EXPECT_EQ(p.canopyOut[kCanopyTemperatureOld].gridFile, "cebto.asc");
    EXPECT_EQ(p.canopyOut[kLongwave].gridFile, "SCN_IR");

    const InterceptionGrids& g = m.interception->grids();
    const InterceptionState& state = m.interception->state();
    // Looks a grid up by name in the registry. An index of 0 or less means not found and gives
    // nullptr without touching the entry. EXPECT is used since an ASSERT cannot stand in a
    // function that returns a value.
    const auto tableGrid = [&](const char* name) {
        const int index = m.settings.gridRegistry->find(name, false);
        EXPECT_GT(index, 0) << name;
        return index > 0 ? m.settings.gridRegistry->entry(index).grid : nullptr;
    };
    // The sizes are asserted first because the table below already indexes these vectors at 1
    // while it is being built.
    ASSERT_EQ(state.storage.size(), 2u);
    ASSERT_EQ(g.throughfall.size(), 2u);
    const struct {
        const char* name;
        Grid bound;
    } cases[] = {
        {"interception_storage0", state.storage[0]},
        {"interception_storage1", state.storage[1]},
        {"throughfall0", g.throughfall[0]},
        {"throughfall1", g.throughfall[1]},
        {"interception_evaporation1", g.evaporation[1]},
        {"precipitation", g.input},
        {"landuse1", g.landuse[1]},
        {"leaf_area_index1", g.lai[1]},
        {"vegetation_coverage_degree1", g.cover[1]},
        {"RoughnessLength1", g.z0[1]},
        {"pot_transpiration0", g.potTranspiration[0]},
        {"potential_InterceptionEvap1", g.potInterception[1]},
        {"temperature", g.temperature},
        {"albedo", g.albedo},
        {"snow_storage_total", g.snowStorageTotal},
        {"surftemp", g.surfaceTemperature},
        {"Snow_canopy_load", g.canopy[kLoad]},
        {"Snow_canopy_IR_radiation", g.canopy[kLongwave]},
        {"CEB_Canopy_Temperature_Old", g.canopy[kCanopyTemperatureOld]},
        {"CEB_DUMMY", g.canopy[kSpare]},
    };
    // A name absent from the registry gives nullptr, which would equal an unbound grid; the
    // EXPECT_GT inside tableGrid still reports that case.
    for (const auto& c : cases) EXPECT_EQ(c.bound, tableGrid(c.name)) << c.name;
    // The glacier grid is optional: set-up succeeds without it and leaves the pointer null.
    EXPECT_EQ(g.glacier, nullptr);
    EXPECT_FALSE(g.snowModelTakesSnow);
    // Asserted because the pointer is dereferenced in the next checks.
    ASSERT_NE(state.dayTemperatures, nullptr);
    EXPECT_EQ(state.dayTemperatures->count(), 0);
    // One place per step of the day: 1440 min / 60 min = 24. The count is still 0 before the first
    // step.
    EXPECT_EQ(state.dayTemperatures->capacity(), 24);
    // The arguments are hour, day and month. The step stores its temperature grid and remembers
    // its date, and that date is what lets the repeated call below be recognised.
    m.interceptionStep(1, 1, 1);
    EXPECT_EQ(state.dayTemperatures->count(), 1);
    EXPECT_EQ(state.lastDate, (StepDate{2020, 1, 1, 1}));
    // A step of the same date again keeps the day's temperatures; the next
    // hour adds its grid.
    m.interceptionStep(1, 1, 1);
    EXPECT_EQ(state.dayTemperatures->count(), 1);
    m.interceptionStep(2, 1, 1);
    EXPECT_EQ(state.dayTemperatures->count(), 2);
}

// The switch line of the section is 0 while its method line still says 21. The reported method
// must be 0, no grids may be created, and both flushStatistics and a step must be callable without
// them.
TEST(InterceptionSetUp, SwitchedOffModuleDoesNothing) {
    InterceptionModel m;
    ASSERT_EQ(m.createInterception(InterceptionSection(21).text(0)), 0) << m.diag.console();
    EXPECT_EQ(m.interception->getInterceptionMethod(), 0);
    m.interception->flushStatistics();
    m.interceptionStep(24, 1, 7);
    EXPECT_FALSE(m.registered("throughfall0"));
}

// The snow canopy's meteorological inputs: corrected temperature first.
TEST(InterceptionSetUp, SnowCanopyTakesTheFirstTemperatureThereIs) {
    // The corrected temperature of -5 has to reach the snow canopy: it makes the precipitation
    // fall as snow and pulls the canopy temperature below 0.
    InterceptionModel m;
    m.add("corr_temperature", -5.0);
    m.add("precipitation", 2.0);
    m.add("leaf_area_index1", 5.0);
    ASSERT_EQ(m.createInterception(InterceptionSection(21)), 0) << m.diag.console();
    m.interceptionStep(24, 1, 1);
    // Below T0R (0 before the snow model's thresholds come) it snows and the
    // canopy holds some of it.
    EXPECT_GT(m.value("Snow_canopy_load", 1), 0.0);
    EXPECT_LT(m.value("Snow_canopy_temperature", 1), 0.0);
}

// readgrid 1: the storages (and the canopy snow states) start from the
// grids of a previous run, read from the initial-state directory.
TEST(InterceptionSetUp, StatesReadFromGrids) {
    // Runs one step, saves the resulting states as grids, then creates a second model that reads
    // them. No step follows the second set-up, so the values compared at the end come from reading
    // alone.
    InterceptionModel m;
    m.add("leaf_area_index1", 10.0);
    m.add("precipitation", 1.5);
    m.add("temperature", -5.0);
    ASSERT_EQ(m.createInterception(InterceptionSection(21)), 0) << m.diag.console();
    m.interceptionStep(24, 1, 1);
    const double load = m.value("Snow_canopy_load", 1);
    // A load of 0 would equal the start value, and the comparison after reading would then prove
    // nothing.
    ASSERT_GT(load, 0.0);
    // Writes through the services of the running model, so it can be called only while
    // `m.interception` exists.
    const auto save = [&](const char* grid, const char* file) {
        const int index = m.settings.gridRegistry->find(grid, false);
        m.interception->services.writeGrid(m.directory.path() + "/" + file, m.settings.gridRegistry->entry(index).grid,
                                           GridWriteFormat::text());
    };
    // The file names must be the ones the section gives for these grids. Layer 0 uses the name as
    // it stands; layer 1 has `_Layer_1` in front of the extension.
    save("interception_storage0", "si.asc");
    save("interception_storage1", "si_Layer_1.asc");
    save("Snow_canopy_load", "scload.asc");
    save("Snow_canopy_albedo", "scalb.asc");
    save("Snow_canopy_age", "scage.asc");
    const double stored = m.value("interception_storage1", 1);
    // Destroys the first model. The files had to be written and the values to compare copied
    // before this point.
    m.interception.reset();

    ASSERT_EQ(m.createInterception(InterceptionSection(21).set(14, "1")), 0) << m.diag.console();
    // Text grids keep six decimals.
    EXPECT_NEAR(m.value("interception_storage1", 1), stored, 1e-6);
    // Layer 1, cell 1 read through the state and through the registry must agree exactly, since
    // both lead to the same grid.
    EXPECT_EQ(m.interception->state().storage[1][1][1], m.value("interception_storage1", 1));
    // Rounding to six decimals moves a value by at most 0.0000005, which lies within the tolerance
    // of 1e-6.
    EXPECT_NEAR(m.value("Snow_canopy_load", 1), load, 1e-6);
    // The age is 1 after the single step above, a number that the text format keeps without loss;
    // a state that was not read would still be 0.
    EXPECT_DOUBLE_EQ(m.value("Snow_canopy_age", 1), 1.0);
}
