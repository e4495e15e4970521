// Set-up of the snow model: the sections "[snow_model]", "[ice_firn]" and
// "[permafrost]", the grids it binds and registers and the refused inputs.
#include <gtest/gtest.h>
#include <sstream>

#include "snow/snow_test_support.h"

using snow_test::GlacierSection;
using snow_test::SnowRun;
using snow_test::SnowSection;

namespace {

// Counts matches that don't overlap, since the search resumes behind the last match. Callers
// compare the count with 1, so a message printed twice fails as well as a missing one. The part
// must not be empty: find would return the same position again and the loop would never end.
int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

}  // namespace

// An ice_firn code other than 1 (ice) and 2 (firn) on a catchment cell
// would make a glacier cell that never melts.
TEST(SnowSection, IceFirnCodesOutsideTheirList) {
    // The list holds both valid codes, a value on each side of them and 1.5, which lies between
    // the two and would pass a plain range check from 1 to 2.
    for (double code : {1.0, 2.0, 0.0, 3.0, 1.5}) {
        SnowRun m;
        m.add("ice_firn", -9999.0);
        // Just column 2 gets the code while the other cells stay nodata, so the message has to
        // name row 1 and col 2.
        m.at("ice_firn", 2) = code;
        const bool known = code == 1.0 || code == 2.0;
        EXPECT_EQ(m.create(SnowSection().text() + GlacierSection().text()), known ? 0 : 80) << code << m.console();
        if (!known) {
            // The stream writes the code in its short form, 0 or 1.5, as the message does;
            // std::to_string would give 0.000000 and the search would find nothing.
            std::ostringstream value;
            value << code;
            EXPECT_EQ(countOf(m.console(), "the ice_firn grid ice_firn.asc holds the code " + value.str() +
                                               " at row 1 and col 2 (1 ice, 2 firn, -9999 no glacier)"),
                      1)
                << m.console();
        }
    }
}

// Each row is one control file text with the return code and the message it must produce. A run of
// its own per row keeps the grids and the console output of one row out of the next.
TEST(SnowSection, BadSectionsEndTheSetUpWithTheirCode) {
    struct Case {
        std::string text;
        bool glacier;  // with the grid "ice_firn"
        // A negative number still means that its absolute value is expected, but it also selects
        // an extra preparation in the loop: -33 removes a grid, -17 adds the permafrost grids.
        int code;
        // Part of the console text that must appear exactly once; an empty string leaves the
        // console unchecked.
        std::string entry;
    };
    const std::string snow = SnowSection().text();
    const std::string methodSeven = SnowSection().method(7).text();
    // Builds the section of one snow method with a single line replaced, so that the refusal can
    // be traced to that line.
    const auto line = [](int method, int n, const std::string& value) {
        return SnowSection().method(method).set(n, value).text();
    };
    // The plain snow text stands here twice without a further section. With the ice_firn grid it
    // must fail for the missing [ice_firn], with the permafrost grids for the missing
    // [permafrost]: the grids in the run make a section compulsory, not the text.
    const Case cases[] = {
        {"[other]\n", false, 17, "error in control file, [snow_model]; (EOF)not found!"},
        {line(1, 9, "many"), false, 17, "error in control file, C0 for ; snow_modelnot found!"},
        {line(0, 3, "0"), false, 409, "snow method 0 in [snow_model]"},
        {line(15, 3, "15"), false, 409, "snow method 15 in [snow_model]"},
        {line(5, 44, ""), false, 404, "cannot read additional parameters for snow model methods 5 to 11 from "},
        {line(5, 44, "a"), false, 404, "cannot read additional parameters"},
        {line(7, 59, "91"), false, 405, "maxDepositionSlope not within parameter bounds of [0...90] Here: 91"},
        {line(7, 59, "-1"), false, 405, "maxDepositionSlope not within"},
        {line(7, 60, "0"), false, 406, "maxDepositionFactor not within parameter bounds of (0...inf). Here: 0"},
        {line(7, 61, "0"), false, 407, "minSlideSlope not within parameter bounds of [0...90]. Here: 0"},
        {line(7, 62, "1.5"), false, 408, "slideMassFrac not within parameter bounds of (0...1.0]. Here: 1.5"},
        {line(7, 63, "0"), false, 408, "incoming long wave radiation correction factor LWINcorr not within"},
        {line(7, 64, "3.5"), false, 408, "outgoing long wave radiation correction factor LWOUTcorr not within"},
        {snow, true, 17, "error in control file, [ice_firn]; (EOF)not found!"},
        {snow + GlacierSection().set(1, "3").text(), true, 80, "Method for glacier melt must be 1"},
        {snow + GlacierSection().set(22, "qglac 0").text(), true, 411,
         "the name of the qglac-statistic-file qglac in [ice_firn]"},
        {snow + GlacierSection().set(10, "slow").text(), true, 17, "error in control file, kice_els for "},
        {snow + GlacierSection().set(1, "2").text(), true, -33, ""},
        {snow + "[permafrost]\n2\n", false, 80, "method for permafrost melt must be 1 (alpha*sqrt(time))"},
        {snow, false, -17, "error in control file, [permafrost]; (EOF)not found!"},
        {methodSeven, false, -33, ""},
    };
    for (const Case& c : cases) {
        SnowRun m;
        // Even a grid of nodata, without one glacier cell, is enough to make the set-up ask for
        // its section.
        if (c.glacier) m.add("ice_firn", -9999.0);
        // The row with -17 has no [permafrost] in its text, because the absent section is what it
        // tests, so its code has to tell the loop to add the grids.
        const bool permafrost = c.text.find("[permafrost]") != std::string::npos || c.code == -17;
        if (permafrost) {
            m.add("ThawCoeffPermaFrost", 0.05);
            m.add("PermafrostThawDepth", 0.0);
            m.add("root_depth1", 1.0);
        }
        // Drops the marker sign: -17 expects 17 and -33 expects 33.
        const int expected = c.code < 0 ? -c.code : c.code;
        if (c.code == -33) {
            // Grids the method needs: method 2 of the glaciers its radiation,
            // method 7 its slide and deposition grids.
            m.remove("global_radiation");
        }
        EXPECT_EQ(m.create(c.text), expected) << c.text << m.console();
        // The rows expecting 33 name no message, and countOf must not be given an empty string.
        if (!c.entry.empty()) {
            EXPECT_EQ(countOf(m.console(), c.entry), 1) << c.text << m.console();
        }
    }
}

// The same kind of table for the glacier methods 11 to 13, which take a glacierized fraction and a
// glacier code per cell instead of one ice_firn grid. Rows differ in the section text, in the two
// grids or in both.
TEST(SnowSection, BadDynamicGlacierSectionsEndTheSetUpWithTheirCode) {
    struct Case {
        std::string section;           // "[ice_firn]", or with its "[snow_model]" in front
        // Three values, one for each column of the single row; codes follows the same layout when
        // it is not empty.
        std::vector<double> fraction;  // "GlacierizedCells"
        std::vector<double> codes;     // "GlacierCodes"; empty: no such grid
        int code;
        std::string entry;
    };
    const auto line = [](int n, const std::string& value) { return GlacierSection().dynamic(11).set(n, value).text(); };
    // An unchanged section for the rows that spoil a grid, so that the refusal can't come from the
    // text.
    const std::string good = GlacierSection().dynamic(12).text();
    // In the row with fractions 0.5, 0, 0.2 only column 1 has a code. Column 2 may lack one since
    // its fraction is 0, so the message names column 3. With the codes -1, 0, 0 the grid is
    // refused as holding nodata only: neither -1 nor 0 counts as a glacier code.
    const Case cases[] = {
        {SnowSection().method(5).text() + GlacierSection().dynamic(13).text(), {0.5, 0, 0}, {1, -9999, -9999}, 0, ""},
        {GlacierSection().dynamic(13).text(), {0.5, 0, 0}, {1, -9999, -9999}, 0, ""},
        // Read code 1 reads the glacier state, starting with the firn stack.
        {line(24, "1"), {0.5, 0, 0}, {1, -9999, -9999}, 21, "error opening "},
        {good,
         {0.5, 0, 0.2},
         {1, -9999, -9999},
         80,
         "GlacierCodes (must be an integer ID for each separate glacier) at row 1 and col 3"},
        {good,
         {0, 0, 0},
         {1, -9999, -9999},
         80,
         "There are no glacierized cells in GlacierizedCells-grid (all nodata or equal to 0)!"},
        {good, {0.5, 0, 0}, {-1, 0, 0}, 80, "The GlacierCodes grid (GlacierCodes.asc)contains nodata values only. "},
        {good,
         {1.5, 0, 0},
         {1, -9999, -9999},
         80,
         "the GlacierizedCells grid holds 1.5 at row 1 and col 1 (a glacierized fraction of the cell: 0..1, or -9999)"},
        {good,
         {0.5, 0, 0},
         {2.5, -9999, -9999},
         80,
         "the GlacierCodes grid (GlacierCodes.asc) holds 2.5 at row 1 and col 1 (a glacier code is a whole number"},
        {good, {0.5, 0, 0}, {}, 33, ""},
        {line(24, "x"),
         {0.5, 0, 0},
         {1, -9999, -9999},
         17,
         "error in control file, read grid parameter for glacier model "},
        {line(25, "x"), {0.5, 0, 0}, {1, -9999, -9999}, 80, "Could not read the three parameters firn_levels (int),"},
        {line(26, "30 x"),
         {0.5, 0, 0},
         {1, -9999, -9999},
         80,
         "Could not read the two parameters GMBEvalDay (int 1...31)"},
        {line(27, "28.5 1.36 x"),
         {0.5, 0, 0},
         {1, -9999, -9999},
         80,
         "Could not read the four parameters VAscaling, VAexponent, numElevBands and extraWeightFactorBand0"},
        // Values of the lines of several values outside their ranges.
        {line(25, "0 2000 50"),
         {0.5, 0, 0},
         {1, -9999, -9999},
         80,
         "[ice_firn] line 25 (firn_levels): 0 is outside the accepted range 1..2147483647"},
        {line(25, "3 2000 -50"),
         {0.5, 0, 0},
         {1, -9999, -9999},
         80,
         "[ice_firn] line 25 (deltafirnper100m): -50 is outside the accepted range 0..1e+18 [mm per 100 m]"},
        {line(26, "32 9"),
         {0.5, 0, 0},
         {1, -9999, -9999},
         80,
         "[ice_firn] line 26 (GMBEvalDay): 32 is outside the accepted range 1..31"},
        {line(26, "30 13"),
         {0.5, 0, 0},
         {1, -9999, -9999},
         80,
         "[ice_firn] line 26 (GMBEvalMonth): 13 is outside the accepted range 1..12"},
        {line(27, "28.5 0 3 1"),
         {0.5, 0, 0},
         {1, -9999, -9999},
         80,
         "[ice_firn] line 27 (VAexponent): 0 is outside the accepted range above 0, at most 1e+18"},
        {line(53, "1000 1.25"),
         {0.5, 0, 0},
         {1, -9999, -9999},
         80,
         "[ice_firn] line 53 (relSizeNewGlacier): 1.25 is outside the accepted range above 0, at most 1 [1/1]"},
        {line(37, "none"), {0.5, 0, 0}, {1, -9999, -9999}, 17, "error in control file, global debris scaling factor"},
        {line(53, ""),
         {0.5, 0, 0},
         {1, -9999, -9999},
         0,
         "Could not read the two optional parameters maxSnowPackToCreateGlacier (double),"},
    };
    for (const Case& c : cases) {
        SnowRun m;
        Grid fraction = m.add("GlacierizedCells", 0.0);
        // Grid columns count from 1 and the vector from 0: column 3 takes c.fraction[2].
        for (int col = 1; col <= 3; ++col) fraction[1][col] = c.fraction[static_cast<std::size_t>(col - 1)];
        // Without codes the grid is not added at all, which is a different case from a grid full
        // of nodata: the first ends with 33, the second with 80.
        if (!c.codes.empty()) {
            Grid codes = m.add("GlacierCodes", 0.0);
            for (int col = 1; col <= 3; ++col) codes[1][col] = c.codes[static_cast<std::size_t>(col - 1)];
        }
        // rfind with position 0 can match only at the start of the text, so this asks whether the
        // row brings its own snow section. Otherwise the default one is put in front, since the
        // glacier section can't be set up alone here.
        const std::string text = c.section.rfind("[snow_model]", 0) == 0 ? c.section : SnowSection().text() + c.section;
        EXPECT_EQ(m.create(text), c.code) << c.section << m.console();
        if (!c.entry.empty()) {
            EXPECT_EQ(countOf(m.console(), c.entry), 1) << c.section << m.console();
        }
    }
}

// A negative switch must act like 0: the set-up succeeds, the method reads 0 and the solid storage
// getter returns null, which its callers have to expect.
TEST(SnowSection, SwitchedOffOrNegativeRegistersNothing) {
    for (int switchValue : {0, -1}) {
        SnowRun m;
        SnowSection section;
        section.switchValue = switchValue;
        ASSERT_EQ(m.start(section.text()), 0) << m.console();
        EXPECT_EQ(m.model->getSnowMethod(), 0);
        EXPECT_EQ(m.model->getSolidSnowStorageGrid(), nullptr);
        EXPECT_FALSE(m.registered("snowcover_outflow"));
        EXPECT_FALSE(m.registered("snowstorage_solid"));
    }
}

TEST(SnowSection, RegistersItsGridsAndChecksTheThresholds) {
    SnowRun m;
    SnowSection section;
    section.set(6, "2   T0");  // above T0R
    ASSERT_EQ(m.start(section.text()), 0) << m.console();
    // Looking up the value also shows that the grid exists. These grids must start at 0, not at
    // nodata.
    for (const char* name : {"snowstorage_solid", "snowstorage_liquid", "snow_storage_total", "days_snow", "snow_age",
                             "snow_fraction", "rain_fraction", "snowcover_outflow", "melt_from_snowcover"})
        EXPECT_EQ(m.value(name, 2), 0.0) << name;
    // The default method keeps no snow temperature; the tests of method 5 further down do find
    // this grid.
    EXPECT_FALSE(m.registered("snowtemp"));
    // The lower T0R of the section has been raised to T0, so the getter gives 2. The correction is
    // announced once and does not stop the set-up.
    EXPECT_EQ(m.model->getRainSnowThreshold(), 2.0);
    EXPECT_EQ(countOf(m.console(), "because these thresholds are contradicting each other, T0R was set to T0!"), 1);
    EXPECT_EQ(m.model->getSolidSnowStorageGrid(), m.model->state().solid.grid);
}

TEST(SnowSection, BoundStateGridsAndTheInputsOfEachMethod) {
    // A standard grid of the control file takes the place of a state grid.
    SnowRun m;
    const Grid solid = m.add("snowstorage_solid", 7.0);
    ASSERT_EQ(m.start(SnowSection().text()), 0) << m.console();
    // The state must use the very grid the control file supplied, not a copy, or the two would
    // drift apart during the run. For such a bound grid owned.index() is 0.
    EXPECT_EQ(m.model->state().solid.grid, solid);
    EXPECT_EQ(m.model->state().solid.owned.index(), 0);

    // Method 4 needs the vapour pressure, method 2 a wind grid, method 1 none.
    SnowRun noVapour;
    noVapour.remove("vapor_pressure");
    EXPECT_EQ(noVapour.create(SnowSection().method(4).text()), 33);
    SnowRun noWind;
    noWind.remove("wind_speed");
    EXPECT_EQ(noWind.start(SnowSection().method(2).text()), 33);
    // The counter-check to the run before: the same grid is missing, but method 1 has no use for
    // it, so the 33 above comes from the method.
    SnowRun calm;
    calm.remove("wind_speed");
    EXPECT_EQ(calm.start(SnowSection().method(1).text()), 0) << calm.console();

    // A step above 720 minutes needs the night temperature.
    SnowRun daily;
    daily.remove("temperature_night");
    SnowSection section;
    section.stepMinutes = 1440;
    EXPECT_EQ(daily.create(section.text()), 33);
    // Exactly 720 minutes still counts as a step without a night part, so the limit itself must be
    // accepted.
    section.stepMinutes = 720;
    SnowRun halfDay;
    halfDay.remove("temperature_night");
    EXPECT_EQ(halfDay.create(section.text()), 0);
}

// The grid list holds the grids of the table: the precipitation that the
// deposition raises is the interception's throughfall when interception runs
// first (the interpolated precipitation without it), and the temperature of
// the canopy wins over the air temperature.
TEST(SnowSection, GridListTakesTheInputsOfTheRunOrder) {
    struct Case {
        bool interceptionFirst;
        bool throughfall;  // "throughfall0" registered
        bool canopy;       // "Snow_canopy_temperature" registered
        const char* precipitation;
        const char* temperature;
    };
    // The first case registers throughfall0 but runs interception later, so the grid must be
    // passed over. The third runs interception first without that grid and has to fall back to the
    // precipitation.
    const Case cases[] = {
        {false, true, false, "precipitation", "temperature"},
        {true, true, true, "throughfall0", "Snow_canopy_temperature"},
        {true, false, false, "precipitation", "temperature"},
    };
    for (const Case& c : cases) {
        SnowRun m;
        if (c.throughfall) m.add("throughfall0", 0.0);
        if (c.canopy) m.add("Snow_canopy_temperature", 0.0);
        // The test makes the first call of bindInputGrids itself after create, because the flag of
        // the first call decides which grids are taken.
        ASSERT_EQ(m.create(SnowSection().text()), 0) << m.console();
        m.model->bindInputGrids(c.interceptionFirst);
        const SnowGrids& g = m.model->grids();
        // Addresses are compared, not values: two different grids may hold equal numbers, and the
        // model has to write its deposition into the right one.
        EXPECT_EQ(&g.precipitation[1][1], &m.value(c.precipitation, 1)) << c.precipitation;
        EXPECT_EQ(&g.temperature[1][1], &m.value(c.temperature, 1)) << c.temperature;
        EXPECT_EQ(&g.albedo[1][1], &m.value("albedo", 1));
        // A second call keeps the grids of the first.
        m.model->bindInputGrids(!c.interceptionFirst);
        // The flag was inverted for the second call. Binding again would turn throughfall0 into
        // precipitation in the second case and the reverse in the first; the third has no
        // throughfall0 and would not show it.
        EXPECT_EQ(&g.precipitation[1][1], &m.value(c.precipitation, 1)) << c.precipitation;
    }
    // Its own grids are those it registered.
    SnowRun m;
    ASSERT_EQ(m.start(SnowSection().text()), 0) << m.console();
    EXPECT_EQ(&m.value("snowcover_outflow", 1), &m.model->grids().outflow[1][1]);
    // The member snowfall is registered as "snow_fraction". Despite that name the grid holds an
    // amount in mm, not a share of the precipitation.
    EXPECT_EQ(&m.value("snow_fraction", 1), &m.model->grids().snowfall[1][1]);
}

TEST(SnowSection, LakeGridWithoutPondGridHasItsOwnCode) {
    SnowRun m;
    m.add("lake_codes", 1.0);
    const std::string lake = "[lake_model]\n1\n1\n0.1\n0.01\n0\n";
    // The set-up accepts the lake section and the lone lake grid; the refusal comes only with
    // initLakeModel.
    ASSERT_EQ(m.create(SnowSection().text() + lake), 0) << m.console();
    // Here the code arrives as an exception instead of a return value, hence thrownCode around the
    // call.
    EXPECT_EQ(thrownCode([&] { m.model->initLakeModel("[lake_model]"); }), 410);
    EXPECT_EQ(countOf(m.console(), "LAKE-grid was found, but no POND-Grid."), 1);
}

TEST(SnowSection, StaticGlacierSubbasinsAndOutflows) {
    // Four cells: cell 4 is ice, cell 1 is moved to the second subbasin, and cells 2 and 3 are the
    // ice-free rest of the first.
    SnowRun m(4);
    m.add("ice_firn", -9999.0);
    m.at("ice_firn", 4) = 1.0;
    m.at("zonegrid_soilmodel", 1) = 2.0;  // a second subbasin without glacier
    ASSERT_EQ(m.start(SnowSection().text() + GlacierSection().text()), 0) << m.console();
    const SnowModel& s = *m.model;
    ASSERT_EQ(s.subbasins().count, 2);
    // Subbasins count from 1, so element 0 is unused in these vectors. Only subbasin 1 contains
    // the ice cell.
    EXPECT_EQ(s.state().glacierSubbasin, (std::vector<int>{0, 1, 0}));
    // The starting outflows go to both subbasins, also to the one without a glacier; the unused
    // element 0 stays 0.
    EXPECT_EQ(s.state().Qice, (std::vector<double>{0.0, 0.5, 0.5}));
    EXPECT_EQ(s.state().Qsnow, (std::vector<double>{0.0, 0.125, 0.125}));
    // One unit of area per cell: cell 4 gives the glacier area 1, cells 2 and 3 the ice-free area
    // 2. Cell 1 belongs to the other subbasin and must not be counted.
    EXPECT_EQ(s.state().glacierArea[1], 1.0);
    EXPECT_EQ(s.state().glacierFreeArea[1], 2.0);
    EXPECT_EQ(m.value("melt_from_ice", 2), 0.0);
    // The firn grid is registered although the ice_firn grid holds no firn cell.
    EXPECT_TRUE(m.registered("melt_from_firn"));
}

TEST(SnowSection, PermafrostDayCountersAreBoundOrCreated) {
    SnowRun m;
    m.add("ThawCoeffPermaFrost", 0.05);
    m.add("PermafrostThawDepth", 0.0);
    m.add("root_depth1", 1.0);
    // Only one of the two day counters is supplied. It must be bound as it is, while the missing
    // SnowCoverDaysGrid is created and starts at 0.
    const Grid snowFree = m.add("SnowFreeDaysGrid", 2.0);
    ASSERT_EQ(m.start(SnowSection().text() + snow_test::permafrostSection()), 0) << m.console();
    EXPECT_EQ(m.model->state().snowFreeDays.grid, snowFree);
    EXPECT_EQ(m.value("SnowCoverDaysGrid", 1), 0.0);
}

// Read code 1: the state grids come from their files; a hole in a storage
// takes its neighbour's value, a hole in a snow temperature stays nodata
// (unknown, as the run that wrote it held it).
TEST(SnowSection, StateGridsReadFromFilesFillTheirHoles) {
    SnowRun m;
    const std::string header = "ncols 3\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1000\nnodata_value -9999\n";
    // The files have to be in place before start, which reads them. The middle cell is the hole in
    // each of them.
    for (const char* name : {"solid.asc", "liquid.asc", "total.asc", "days.asc", "age.asc"})
        m.directory.write(name, header + "5 -9999 7\n");
    for (const char* name : {"snowtemp.asc", "surftemp.asc"}) m.directory.write(name, header + "270 -9999 271\n");
    // Method 5 is used because it keeps the snow temperature grids, so both kinds of hole can be
    // tested in one run.
    SnowSection section = SnowSection().method(5);
    section.set(43, "1   readgrid");
    ASSERT_EQ(m.start(section.text()), 0) << m.console();
    EXPECT_EQ(m.value("snowstorage_solid", 1), 5.0);
    // Either neighbour, 5 or 7, would do; the bound only rules out a hole left at -9999 or filled
    // with 0.
    EXPECT_GT(m.value("snowstorage_solid", 2), 4.9);
    EXPECT_EQ(m.value("snow_age", 3), 7.0);
    EXPECT_EQ(m.value("snowtemp", 2), -9999.0);
    EXPECT_EQ(m.value("surftemp", 3), 271.0);
}

// A warm start continues the run whose state it reads: snow packs whose
// temperatures that run held unknown (nodata: no snow before, or only
// liquid water) start from the air temperature in both, not from the
// melting point in the warm start.
TEST(SnowSection, WarmStartTakesUnknownSnowTemperaturesAsTheRunLeftThem) {
    const std::string header = "ncols 3\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1000\nnodata_value -9999\n";
    // Element 0 is padding so that the index equals the column. The files written below for the
    // warm run must hold the same numbers: 5 and 40 mm of solid snow and 2 mm of liquid water.
    const double solid[] = {0.0, 5.0, 40.0, 0.0};
    const double liquid[] = {0.0, 0.0, 0.0, 2.0};
    SnowRun continued, warm;
    warm.directory.write("solid.asc", header + "5 40 0\n");
    warm.directory.write("liquid.asc", header + "0 0 2\n");
    warm.directory.write("total.asc", header + "5 40 2\n");
    for (const char* name : {"days.asc", "age.asc"}) warm.directory.write(name, header + "1 1 1\n");
    for (const char* name : {"snowtemp.asc", "surftemp.asc"})
        warm.directory.write(name, header + "-9999 -9999 -9999\n");
    SnowSection section = SnowSection().method(5);
    ASSERT_EQ(continued.start(section.text()), 0) << continued.console();
    section.set(43, "1   readgrid");
    ASSERT_EQ(warm.start(section.text()), 0) << warm.console();
    for (int c = 1; c <= 3; ++c) {
        // The state is written after start, once its grids exist. The snow temperatures are left
        // out on purpose: they stay as the set-up made them, to be compared with the nodata the
        // warm run reads.
        const SnowState& s = continued.model->state();
        s.solid[1][c] = solid[c];
        s.liquid[1][c] = liquid[c];
        s.total[1][c] = solid[c] + liquid[c];
        s.snowDays[1][c] = s.snowAge[1][c] = 1.0;
    }
    // Both runs get identical weather, so a difference between them can come only from the way
    // their state was set up.
    for (SnowRun* m : {&continued, &warm})
        for (int c = 1; c <= 3; ++c) {
            m->at("temperature", c) = -12.0;  // dry cold air, fresh snow on the third cell
            m->at("precipitation", c) = c == 3 ? 3.0 : 0.0;
            m->at("air_humidity", c) = 0.6;
            m->at("AspectCorrectedGlobalRadiation", c) = 50.0;
        }
    for (int i = 0; i < 3; ++i) {
        continued.step(i + 1, 2, 1);
        warm.step(i + 1, 2, 1);
        // The comparison is exact, without a tolerance: with equal state and input both runs must
        // compute the same numbers in each of the three steps.
        for (int c = 1; c <= 3; ++c)
            for (const char* grid : {"snowtemp", "surftemp", "snowstorage_solid", "snowstorage_liquid"})
                EXPECT_EQ(warm.value(grid, c), continued.value(grid, c)) << grid << " cell " << c << " step " << i;
    }
    // Equal results alone would also pass if both runs started from the melting point. With air at
    // -12 degC, or 261.16 K, the 40 mm pack has to be more than 1 K below 273.16 K.
    EXPECT_LT(continued.value("snowtemp", 2), 273.16 - 1.0);  // the pack cooled from the air, not from 0 degC
}
