// The per-step interpolation on the 2 x 3 test grid of 1000 m cells, whose
// cell centres are x = 500, 1500, 2500 and y = 1500 (row 1), 500 (row 2).
// The three stations of stationFile(): 1 at (500, 500) 400 m, the centre of
// cell (2,1); 2 at (1500, 1500) 800 m, the centre of cell (1,2); 3 at
// (2500, 1000) 1200 m, between cells (1,3) and (2,3). Nodata bound N = 999:
// the missing marker is -1000.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "framework/gif_test_encoder.h"
#include "framework/grids/netcdf_grid_writer.h"
#include "framework/output/zone_statistic.h"
#include "meteo/interpolator.h"
#include "meteo_test_support.h"
#include "support/test_files.h"

using namespace meteo_test;

namespace {

constexpr double kMissing = -1000.0;
constexpr double kNodata = -9999.0;  // a missing cell of the result grid

// "2020 1 <day> 24 <values>\n"
std::string row(int day, const std::string& values) { return "2020 1 " + std::to_string(day) + " 24 " + values + "\n"; }

struct Tail {
    std::string weight = "2";
    std::string distance = "50000";
    std::string scaling = "1.0";
    std::string limits = "-100\n-100\n100\n100";  // lower, its replacement, upper, its replacement
    std::string scenario = "0";                   // SzenUse and what follows it
    std::string statistic = "0";
};

// Section lines from the result grid on.
std::string tail(const Tail& t) {
    return "result.asc\n0\n" + t.scaling + "\nstat.txt " + t.statistic + "\n999\n" + t.weight + "\n0.5\n" + t.distance +
           "\n0\n1\n" + t.limits + "\n" + t.scenario + "\n";
}

// Interpolates the current row at its own date.
void step(Interpolator& m) { m.interpolateStep(m.getDataDate()); }

// Cells (1,1) (1,2) (1,3) (2,1) (2,2) (2,3).
void expectGrid(Interpolator& m, const std::vector<double>& expected, const std::string& what) {
    const Grid grid = m.getResultGrid();
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kColumns; ++c) {
            const double want = expected[static_cast<std::size_t>((r - 1) * kColumns + c - 1)];
            EXPECT_NEAR(grid[r][c], want, 1e-9 * std::max(1.0, std::fabs(want)))
                << what << ": cell (" << r << "," << c << ")";
        }
}

struct Day {
    std::vector<double> grid;  // as expectGrid
    const char* what;
};

// Interpolates one row after the other and compares each grid.
void expectDays(Interpolator& m, const std::vector<Day>& days) {
    for (std::size_t i = 0; i < days.size(); ++i) {
        if (i > 0) m.advanceStep();
        step(m);
        expectGrid(m, days[i].grid, days[i].what);
    }
}

void setElevations(MeteoModel& model, const std::vector<double>& z) {
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kColumns; ++c)
            model.elevation().at(r, c) = z[static_cast<std::size_t>((r - 1) * kColumns + c - 1)];
}

bool hasEntry(const std::vector<std::string>& entries, const std::string& text) {
    return std::find(entries.begin(), entries.end(), MeteoModel::inFile(text)) != entries.end();
}

}  // namespace

// Inverse distance weighting of the values 10, 20, 30 at one cell, by
// weight and maximum distance. At (1500, 500) the squared distances are
// 1e6, 1e6 and 1.25e6 [m2]; at (500, 500) station 1 stands on the centre.
TEST(MeteoStep, InverseDistanceWeighting) {
    struct Case {
        const char* what;
        std::string weight, distance, values;
        int row, col;
        double expected;
    };
    const double r125 = std::sqrt(1.25);
    const Case cases[] = {
        {"weight 2", "2", "50000", "10 20 30", 2, 2, (10 + 20 + 30 / 1.25) / (2 + 1 / 1.25)},
        {"weight 1", "1", "50000", "10 20 30", 2, 2, (10 + 20 + 30 / r125) / (2 + 1 / r125)},
        {"weight 3", "3", "50000", "10 20 30", 2, 2,
         (10 + 20 + 30 * std::pow(1.25, -1.5)) / (2 + std::pow(1.25, -1.5))},
        {"weight 2, station 3 beyond 1050 m", "2", "1050", "10 20 30", 2, 2, 15},
        {"weight 1, the maximum distance itself counts", "1", "1000", "10 20 30", 2, 2, 15},
        {"weight 3, no station within 999 m", "3", "999", "10 20 30", 2, 2, kNodata},
        {"missing station 2 has no weight", "2", "50000", "10 -9999 30", 2, 2, (10 + 30 / 1.25) / (1 + 1 / 1.25)},
        // On the station: distance 1 m, so the others still count a little.
        {"weight 2, station on the centre", "2", "50000", "10 20 30", 2, 1,
         (10 + 20 / 2e6 + 30 / 4.25e6) / (1 + 1 / 2e6 + 1 / 4.25e6)},
        {"weight 1, station on the centre", "1", "50000", "10 20 30", 2, 1,
         (10 + 20 / std::sqrt(2e6) + 30 / std::sqrt(4.25e6)) / (1 + 1 / std::sqrt(2e6) + 1 / std::sqrt(4.25e6))},
        {"weight 3, station on the centre", "3", "50000", "10 20 30", 2, 1,
         (10 + 20 * std::pow(2e6, -1.5) + 30 * std::pow(4.25e6, -1.5)) /
             (1 + std::pow(2e6, -1.5) + std::pow(4.25e6, -1.5))},
    };
    for (const Case& t : cases) {
        MeteoModel model;
        model.write("stations.txt", stationFile(row(1, t.values)));
        Tail settings;
        settings.weight = t.weight;
        settings.distance = t.distance;
        settings.limits = "-2000\n-2000\n2000\n2000";
        ASSERT_EQ(model.create("[temperature]\n1\nstations.txt\nnone\n" + tail(settings)), 0) << t.what;
        step(model.last());
        EXPECT_NEAR(model.last().getResultGrid()[t.row][t.col], t.expected, 1e-9) << t.what;
    }
}

// The warning switch names cells without a station in reach, nothing else:
// missing station values with every cell in reach of another station give
// no WARNING, switched on or off; a step without any valid station value
// says so whatever the switch.
TEST(MeteoStep, MissingStationValuesAloneGiveNoWarning) {
    for (int warningSwitch : {0, 1}) {
        MeteoModel model;
        model.write("stations.txt", stationFile(row(1, "10 -9999 30") + row(2, "-9999 -9999 -9999")));
        ASSERT_EQ(model.create("[temperature]\n1\nstations.txt\nnone\n" + tail(Tail{})), 0);
        Interpolator& m = model.last();
        m.setWarningSwitch(warningSwitch);
        step(m);
        EXPECT_TRUE(model.entries(2).empty()) << warningSwitch << ::testing::PrintToString(model.entries(2));
        m.advanceStep();
        step(m);
        const std::vector<std::string> warnings = model.entries(2);
        ASSERT_EQ(warnings.size(), 1u) << warningSwitch << ::testing::PrintToString(warnings);
        EXPECT_EQ(warnings[0].rfind("no valid input data for temperature at 2.1.2020 24. h", 0), 0u) << warnings[0];
    }
}

// Cells without a station in reach stay missing through the limits (a
// lower limit 0 must not turn them into 0), are named by the optional
// warning and stay out of the zone statistic.
TEST(MeteoStep, NoStationInReachStaysMissing) {
    MeteoModel model;
    model.write("stations.txt", stationFile(row(1, "10 20 -5")));
    Tail settings;
    settings.distance = "600";
    settings.limits = "0\n0\n100\n100";
    settings.statistic = "1001";
    ASSERT_EQ(model.create("[temperature]\n1\nstations.txt\nnone\n" + tail(settings)), 0);
    Interpolator& m = model.last();
    m.setWarningSwitch(1);
    step(m);
    // Station 3 is 500 m from the centres of (1,3) and (2,3); -5 is limited to 0.
    expectGrid(m, {kNodata, 20, 0, 10, kNodata, 0}, "600 m");
    const std::vector<std::string> warnings = model.entries(2);
    EXPECT_TRUE(hasEntry(warnings, " at x=500, y=1500 no station within the specified search radius!"))
        << ::testing::PrintToString(warnings);
    EXPECT_TRUE(hasEntry(warnings, " at x=1500, y=500 no station within the specified search radius!"));
    ASSERT_NE(m.getStatistic(), nullptr);
    EXPECT_DOUBLE_EQ(m.getStatistic()->latestValues().back(), (20 + 0 + 10 + 0) / 4.0);
    // The statistic sums into its own zone records: the run's zone table,
    // which other parts read, keeps its areas.
    const ZoneRecord* zones = model.settings.zoneTables.zoneTable;
    EXPECT_DOUBLE_EQ(zones[1].area, kRows * kColumns);
    EXPECT_DOUBLE_EQ(zones[1].cellCount, kRows * kColumns);
    EXPECT_DOUBLE_EQ(zones[1].zoneArea, kRows * kColumns);
    EXPECT_DOUBLE_EQ(zones[0].zoneArea, 0.0);
}

// Nearest station, then scaling (x 2) and the strict limits (below 25: 0,
// above 60: 99). Of two equally near stations the later one wins.
TEST(MeteoStep, ThiessenWithScalingAndLimits) {
    MeteoModel model;
    model.write("stations.txt", stationFile(row(1, "12.5 20 30") + row(2, "10 -9999 31")));
    Tail settings;
    settings.scaling = "2";
    settings.limits = "25\n0\n60\n99";
    ASSERT_EQ(model.create("[temperature]\n4\nstations.txt\nnone\n" + tail(settings)), 0);
    // (1,1) and (2,2) are 1000 m from stations 1 and 2: station 2's 20.
    expectDays(model.last(), {{{40, 40, 60, 25, 40, 60}, "day 1: the limits themselves stay"},
                              {{0, 99, 99, 0, 0, 99}, "day 2: station 2 missing"}});
}

// Nearest station carried to the cell elevation: -0.006 per m below the
// inversion at 1000 m, +0.002 per m above it. Of two equally near
// stations the earlier one wins. Equal station values do not make the
// field constant: the lapse rates still apply.
TEST(MeteoStep, ThiessenWithLapseRates) {
    MeteoModel model;
    model.write("stations.txt", stationFile(row(1, "10 20 30") + row(2, "5 5 5") + row(3, "0 20 30")));
    setElevations(model, {900, 1400, 1500, 1400, 400, 600});
    ASSERT_EQ(model.create("[temperature]\n12\nstations.txt\n-0.006 1000 0.002\n" + tail(Tail{})), 0);
    expectDays(model.last(),
               {{{10 - 3.0, 20 - 1.2 + 0.8, 30 + 0.6, 10 - 3.6 + 0.8, 10, 30 - 0.4 + 2.4}, "day 1"},
                {{5 - 3.0, 5 - 1.2 + 0.8, 5 + 0.6, 5 - 3.6 + 0.8, 5, 5 - 0.4 + 2.4}, "day 2: equal values"}});
}

// Elevation bands a + b z from a regression file, with and without the
// trend plane c0 + cx x + cy y; a row without regression keeps the grid.
TEST(MeteoStep, RegressionFromFile) {
    MeteoModel model;
    const std::string bands = " -0.001 500 12 -0.005 1500 5 -0.002 ";
    model.write("regress.txt", "jr mo\n" + row(1, "10" + bands + "-9999 0 0") +
                                   row(2, "10" + bands + "20 0.002 0.001") + row(3, "-9999" + bands + "-9999 0 0") +
                                   row(4, "1 1e308 600 2 0 1500 3 0 -9999 0 0"));
    setElevations(model, {300, 500, 1000, 1500, 2000, 700});
    Tail settings;
    settings.limits = "-1e18\n0\n1e18\n0";
    ASSERT_EQ(model.create("[temperature]\n2\nunused line\nregress.txt\n" + tail(settings)), 0);
    // Both band limits belong to the middle band. From day 2 on the plane
    // 20 + 0.002 x + 0.001 y takes the place of a1. Day 3 has no
    // regression; on day 4 a band overflows: missing, not infinity.
    expectDays(model.last(), {{{10 - 0.3, 12 - 2.5, 12 - 5, 12 - 7.5, 5 - 4, 12 - 3.5}, "bands"},
                              {{22.5 - 0.3, 24.5 - 10 + 12 - 2.5, 26.5 - 10 + 12 - 5, 21.5 - 10 + 12 - 7.5,
                                23.5 - 10 + 5 - 4, 25.5 - 10 + 12 - 3.5},
                               "bands and plane"},
                              {{22.2, 24, 23.5, 16, 14.5, 24}, "no regression: the grid of day 2"},
                              {{kNodata, kNodata, 2, 2, 3, 2}, "overflow"}});
    EXPECT_TRUE(hasEntry(model.entries(2),
                         "no valid input data for temperature at 3.1.2020 24. h: the grid keeps "
                         "the values of the previous step"))
        << ::testing::PrintToString(model.entries(2));
}

// Regression and inverse distance mixed half and half. Only stations 1
// and 2 lie within 10 m of a centre; elsewhere the regression stands
// alone, and without regression inverse distance does.
TEST(MeteoStep, RegressionMixedWithInverseDistance) {
    MeteoModel model;
    model.write("stations.txt", stationFile(row(1, "10 20 30") + row(2, "10 20 30")));
    model.write("regress.txt",
                "jr mo\n" + row(1, "4 0 500 4 0 1500 4 0 -9999 0 0") + row(2, "-9999 0 500 4 0 1500 4 0 -9999 0 0"));
    Tail settings;
    settings.distance = "10";
    ASSERT_EQ(model.create("[temperature]\n3\nstations.txt\nregress.txt\n" + tail(settings)), 0);
    expectDays(model.last(), {{{4, 12, 4, 7, 4, 4}, "regression and idw"},
                              {{kNodata, 20, kNodata, 10, kNodata, kNodata}, "idw alone"}});
}

// A row without any valid value keeps the previous grid (nodata before the
// first) and says so; equal values fill the grid without touching the
// station data.
TEST(MeteoStep, RowsWithoutDataAndWithEqualValues) {
    MeteoModel model;
    model.write("stations.txt", stationFile(row(1, "-9999 -9999 -9999") + row(2, "10 10 10") +
                                            row(3, "-9999 -9999 -9999") + row(4, "-9999 7 7")));
    Tail settings;
    settings.distance = "600";  // equal values still reach only the cells in reach
    ASSERT_EQ(model.create("[temperature]\n1\nstations.txt\nnone\n" + tail(settings)), 0);
    Interpolator& m = model.last();
    expectDays(m, {{{-9999, -9999, -9999, -9999, -9999, -9999}, "day 1"},
                   {{-9999, 10, 10, 10, -9999, 10}, "day 2"},
                   {{-9999, 10, 10, 10, -9999, 10}, "day 3"},
                   {{-9999, 7, 7, -9999, -9999, 7}, "day 4"}});
    EXPECT_EQ(m.getStationValues()[1], kMissing);
    const std::vector<std::string> warnings = model.entries(2);
    for (const char* date : {"1.1.2020", "3.1.2020"})
        EXPECT_TRUE(hasEntry(warnings, std::string("no valid input data for temperature at ") + date +
                                           " 24. h: the grid keeps the values of the previous step"))
            << date << ::testing::PrintToString(warnings);
    EXPECT_FALSE(hasEntry(warnings,
                          "no valid input data for temperature at 2.1.2020 24. h: the grid keeps the "
                          "values of the previous step"));
}

// Scenario points with monthly changes: the day's change lies between the
// middle of two months. On 1 January: (16 x January + 15 x December) / 31.
TEST(MeteoStep, ScenarioChanges) {
    struct Case {
        const char* what;
        std::string scenario;
        std::vector<double> day1, day2;
    };
    // Point A at y = 0 (January 1, December 32), point B at y = 2000 (2, 64):
    // row 1 of the grid is nearer to B.
    const std::string points = "2\n0 0 1 0 0 0 0 0 0 0 0 0 0 32\n0 2000 2 0 0 0 0 0 0 0 0 0 0 64";
    const Case cases[] = {
        {"added",
         "1\n1\n" + points,
         {20 + 32, 20 + 32, 30 + 32, 10 + 16, 20 + 16, 30 + 16},
         {20 + 30, 20 + 30, 30 + 30, 10 + 15, 20 + 15, 30 + 15}},
        {"factors",
         "1\n2\n" + points,
         {20 * 32, 20 * 32, 30 * 32, 10 * 16, 20 * 16, 30 * 16},
         {20 * 30, 20 * 30, 30 * 30, 10 * 15, 20 * 15, 30 * 15}},
        {"factors without a point change nothing", "1\n2\n0", {20, 20, 30, 10, 20, 30}, {20, 20, 30, 10, 20, 30}},
    };
    for (const Case& t : cases) {
        MeteoModel model;
        model.write("stations.txt", stationFile(row(1, "10 20 30") + row(2, "10 20 30")));
        Tail settings;
        settings.limits = "-2000\n-2000\n2000\n2000";
        settings.scenario = t.scenario;
        ASSERT_EQ(model.create("[temperature]\n4\nstations.txt\nnone\n" + tail(settings)), 0) << t.what;
        SCOPED_TRACE(t.what);
        expectDays(model.last(), {{t.day1, "1 January"}, {t.day2, "2 January"}});
    }
}

// Method 9: grids named in the input list; "-9999" reads the last grid
// again; a hole of the grid stays missing through the limits.
TEST(MeteoStep, GridInput) {
    const std::string header = "grids\nYYYY MM DD HH 1000\nYYYY MM DD HH 0\nYYYY MM DD HH 0\nnames\n";
    const std::string grid = "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1000\nNODATA_value -9999\n";
    Tail settings;
    settings.scaling = "2";
    settings.limits = "0\n0\n100\n100";
    {
        MeteoModel model;
        model.write("list.txt", header + row(1, "day1.asc") + row(2, "-9999"));
        model.write("day1.asc", grid + "1 2 3\n4 -9999 -6\n");
        ASSERT_EQ(model.create("[temperature]\n9\nlist.txt\n8.9e-5 0.077 120 6e-6 0.098\n" + tail(settings)), 0);
        expectDays(model.last(),
                   {{{2, 4, 6, 8, kNodata, 0}, "day 1"}, {{2, 4, 6, 8, kNodata, 0}, "day 2: the grid of day 1 again"}});
    }
    {
        MeteoModel model;
        model.write("list.txt", header + row(1, "-9999"));
        ASSERT_EQ(model.create("[temperature]\n9\nlist.txt\n8.9e-5 0.077 120 6e-6 0.098\n" + tail(settings)), 0);
        EXPECT_EQ(thrownCode([&] { step(model.last()); }), 1050);
        EXPECT_TRUE(hasEntry(model.entries(0),
                             "interpolation method 9 (read from grid) no valid grid name was found (-9999 as input) "
                             "and no last valid grid name present (i.e., simulation starts, when input list file "
                             "contains -9999 only)"))
            << ::testing::PrintToString(model.entries(0));
    }
}

// Method 9 with netCDF records (georeference 9999 in the header rows: the
// model grid) and GIF radar images (header rows: cell size, x and y of the
// image's lower-left corner), whose indices the GIF mapping turns into values.
TEST(MeteoStep, GridInputFromNetcdfAndRadarImages) {
    Tail settings;
    settings.scaling = "2";
    settings.limits = "0\n0\n100\n100";
    const std::string mapping = "8.9e-5 0.077 120 6e-6 0.098\n";
    {
        MeteoModel model;
        NetcdfGridWriter writer(nullptr);
        // Columns from the west, each from the north.
        const double day1[] = {1, 4, 2, -9999, 3, -6};
        const double day2[] = {10, 40, 20, 50, 30, 60};
        writer.appendGrid(true, day1, nullptr, model.path("rain.nc"), "rain", 2, 3, -9999);
        writer.appendGrid(true, day2, nullptr, model.path("rain.nc"), "rain", 2, 3, -9999);
        model.write("list.txt", "grids\nYYYY MM DD HH 9999\nYYYY MM DD HH 9999\nYYYY MM DD HH 9999\nnames\n" +
                                    row(1, "rain.nc<rain>0") + row(2, "rain.nc<rain>1"));
        ASSERT_EQ(model.create("[temperature]\n9\nlist.txt\n" + mapping + tail(settings)), 0);
        expectDays(model.last(), {{{2, 4, 6, 8, kNodata, 0}, "record 0"}, {{20, 40, 60, 80, 100, 100}, "record 1"}});
    }
    {
        MeteoModel model;
        // 4 x 3 pixels of 1000 m from (-1000, -1000): the model cells lie on
        // the pixels of columns 2 to 4 and rows 1 and 2 from the top.
        const gif_test::Pixels pixels = {9, 0, 10, 130, 9, 255, 200, 251, 9, 9, 9, 9};
        model.write("radar.gif", gif_test::screen(4, 3) + gif_test::image(4, 3, 8, gif_test::lzw(pixels, 8)) + ";");
        model.write("list.txt", "grids\nYYYY MM DD HH 1000\nYYYY MM DD HH -1000\nYYYY MM DD HH -1000\nnames\n" +
                                    row(1, "radar.gif"));
        ASSERT_EQ(model.create("[temperature]\n9\nlist.txt\n" + mapping + tail(settings)), 0);
        expectDays(model.last(),
                   {{{0, 2 * 8.9e-5 * std::exp(0.077 * 10), 2 * 6e-6 * std::exp(0.098 * 130), kNodata, 100, kNodata},
                     "radar image"}});
    }
}

// A step asked for another date than the interpolator's row ends the run
// with 52 and leaves the grid alone.
TEST(MeteoStep, DateOfAnotherRowEndsTheRun) {
    MeteoModel model;
    model.write("stations.txt", stationFile(row(1, "10 20 30")));
    ASSERT_EQ(model.create("[temperature]\n4\nstations.txt\nnone\n" + tail(Tail{})), 0);
    EXPECT_EQ(thrownCode([&] { model.last().interpolateStep(StepDate{2020, 1, 2, 24}); }), 52);
    expectGrid(model.last(), {-9999, -9999, -9999, -9999, -9999, -9999}, "unchanged");
    const std::vector<std::string> fatal = model.entries(0);
    ASSERT_EQ(fatal.size(), 1u);
    EXPECT_NE(fatal[0].find("error in date columns of temperature"), std::string::npos) << fatal[0];
    EXPECT_NE(fatal[0].find("2.1.2020 24. h"), std::string::npos) << fatal[0];
}

// The point value for the precipitation correction: the same methods,
// post-processed like a cell; a missing value stays missing.
TEST(MeteoStep, PointValue) {
    struct Case {
        const char* what;
        std::string head;  // method to method line
        Tail settings;
        double x, y, z, expected;
    };
    Tail scaled;
    scaled.scaling = "2";
    Tail near;
    near.distance = "600";
    near.limits = "0\n0\n100\n100";
    Tail capped;
    capped.limits = "-100\n-100\n25\n25";
    Tail scenario;
    scenario.scenario = "1\n1\n1\n0 0 1 0 0 0 0 0 0 0 0 0 0 32";
    const std::string idw = "1\nstations.txt\nnone\n";
    const std::string regression = "2\nunused line\nregress.txt\n";
    const Case cases[] = {
        {"inverse distance, scaled", idw, scaled, 1500, 500, 0, 2 * (10 + 20 + 30 / 1.25) / (2 + 1 / 1.25)},
        {"inverse distance, no station in reach", idw, near, 1500, 500, 0, kMissing},
        {"nearest station, upper limit", "4\nstations.txt\nnone\n", capped, 2500, 1000, 0, 25},
        {"lapse rates", "12\nstations.txt\n-0.006 1000 0.002\n", Tail{}, 500, 500, 1400, 10 - 3.6 + 0.8},
        {"regression with the plane", regression, Tail{}, 500, 1500, 300, 22.5 - 0.3},
        {"regression without location: no plane", regression, Tail{}, -9999, -9999, 1000, 12 - 5},
        {"scenario added", idw, scenario, 500, 500, 0, (10 + 20 / 2e6 + 30 / 4.25e6) / (1 + 1 / 2e6 + 1 / 4.25e6) + 16},
    };
    for (const Case& t : cases) {
        MeteoModel model;
        model.write("stations.txt", stationFile(row(1, "10 20 30")));
        model.write("regress.txt", "jr mo\n" + row(1, "10 -0.001 500 12 -0.005 1500 5 -0.002 20 0.002 0.001"));
        ASSERT_EQ(model.create("[temperature]\n" + t.head + tail(t.settings)), 0) << t.what;
        std::vector<double> work(4, 0.0);
        EXPECT_NEAR(model.last().interpolateAtPoint(t.x, t.y, t.z, work.data()), t.expected, 1e-9) << t.what;
    }
}

TEST(MeteoStep, HasNonZeroEntry) {
    MeteoModel model;
    model.write("stations.txt", stationFile(row(1, "10 20 30")));
    ASSERT_EQ(model.create("[temperature]\n4\nstations.txt\nnone\n" + tail(Tail{})), 0);
    const int free[] = {7, 0, 0, 0};  // element 0 is not an entry
    const int taken[] = {0, 0, 3, 0};
    EXPECT_FALSE(model.last().hasNonZeroEntry(free, 3));
    EXPECT_TRUE(model.last().hasNonZeroEntry(taken, 3));
    EXPECT_FALSE(model.last().hasNonZeroEntry(taken, 1));
}

// Monthly scenario grids (SzenMeth 6 adds them): the step that enters a
// new month swaps the grid in the same grid-table entry.
TEST(MeteoStep, ScenarioGridOfTheMonth) {
    MeteoModel model;
    korvo_test::WorkingDir inside(model.directory.path());  // the grid reader's model log
    model.settings.start.day = 31;
    model.settings.end.month = 2;
    model.settings.end.day = 2;
    model.write("stations.txt", stationFile("2020 1 31 24 10 20 30\n2020 2 1 24 10 20 30\n"));
    std::string names;
    for (int month = 1; month <= 12; ++month) {
        const std::string name = "scenario" + std::to_string(month) + ".asc";
        const std::string v = std::to_string(month);
        model.write(name, "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1000\nnodata_value -9999\n" + v + " " +
                              v + " " + v + "\n" + v + " " + v + " 100\n");
        names += name + "\n";
    }
    Tail settings;
    settings.scenario = "1\n6\n" + names;
    ASSERT_EQ(model.create("[temperature]\n4\nstations.txt\nnone\n" + tail(settings)), 0);
    Interpolator& m = model.last();
    const int index = m.grids().scenarioGridIndex;
    expectDays(m, {{{21, 21, 31, 11, 21, 130}, "31 January"}, {{22, 22, 32, 12, 22, 130}, "1 February"}});
    EXPECT_EQ(m.grids().scenarioGridIndex, index);
    EXPECT_EQ(m.state().scenarioGridMonth, 2);
    EXPECT_EQ(model.table().entry(index).gridName, "scenariogrid_temperature");
    EXPECT_EQ(model.table().entry(index).grid, m.grids().scenarioGrid);
    EXPECT_EQ(model.table().entry(index).fileName, "scenario2.asc");
}

// The progress line at the step ends: every step with interval 1, else
// when the hour plus the hour shift is a multiple of the interval; an
// interval of 0 writes none (rather than dividing by it).
// The progress line comes with the first step and then every
// logInterval-th step (line 1 of "[output_interval]" counts steps), whatever
// the hour shift; an interval below 1 writes none.
TEST(MeteoStep, ProgressLineEveryLogIntervalSteps) {
    struct Case {
        int interval;
        double shift;
        std::vector<int> days;  // of the five daily steps written
    };
    const Case cases[] = {
        {1, 0, {1, 2, 3, 4, 5}}, {2, 0, {1, 3, 5}}, {2, 24, {1, 3, 5}}, {10, 0, {1}}, {24, 1, {1}}, {0, 0, {}}};
    for (const Case& t : cases) {
        MeteoModel model;
        // The rows are stamped so that their steps end at hour 24 (a shift
        // of 24 h: stamped 0, at the start of the day).
        const int hour = 24 - static_cast<int>(t.shift) % 25;
        model.settings.start.hour = model.settings.end.hour = hour;
        // The shift is known when the first row is read, as in a run.
        model.settings.intervalMinutes = t.shift * 60.0;
        std::string rows;
        for (int day = 1; day <= 5; ++day)
            rows += "2020 1 " + std::to_string(day) + " " + std::to_string(hour) + " 10 20 30\n";
        model.write("stations.txt", stationFile(rows));
        ASSERT_EQ(model.create("[temperature]\n4\nstations.txt\nnone\n" + tail(Tail{})), 0);
        model.last().services.setLogInterval(t.interval);
        model.last().setHourShift(t.shift);
        std::string expected;
        for (int day = 1; day <= 5; ++day) {
            step(model.last());
            model.last().advanceStep();
        }
        for (int day : t.days)
            expected += "         temperature " + std::to_string(day) + ".1.2020 " + std::to_string(hour) + ". h \n";
        std::string written;
        std::istringstream console(model.diag.console());
        for (std::string line; std::getline(console, line);)
            if (line.find(" temperature ") != std::string::npos && line.find(". h ") != std::string::npos)
                written += line + "\n";
        EXPECT_EQ(written, expected) << "interval " << t.interval << ", shift " << t.shift;
    }
}

// Cells outside the zone grid and cells another instance computes get the
// grid nodata value and stay out of the zone statistic.
TEST(MeteoStep, CellsOutsideTheOwnArea) {
    MeteoModel model;
    model.write("stations.txt", stationFile(row(1, "10 20 30")));
    TestGrid instances(kRows, kColumns, 0.0);
    instances.at(2, 3) = 1.0;
    model.table().entry(6).gridName = "MPIRegions";
    model.table().entry(6).grid = instances.grid();
    model.table().entry(1).grid[1][1] = -9999.0;
    Tail settings;
    settings.statistic = "1001";
    ASSERT_EQ(model.create("[temperature]\n4\nstations.txt\nnone\n" + tail(settings)), 0);
    Interpolator& m = model.last();
    expectDays(m, {{{-9999, 20, 30, 10, 20, -9999}, "day 1"}});
    EXPECT_DOUBLE_EQ(m.getStatistic()->latestValues().back(), (20 + 30 + 10 + 20) / 4.0);
}

// "ScalingGrid_<name>" multiplies each cell after the limits: a cell
// without a factor (nodata) keeps its value, a missing value stays missing
// and a product beyond the double range is missing, not infinity.
TEST(MeteoStep, ScalingGrid) {
    MeteoModel model;
    model.write("stations.txt", stationFile(row(1, "10 20 30")));
    TestGrid factors(kRows, kColumns, 2.0);
    factors.at(1, 2) = -9999.0;
    factors.at(2, 3) = 1e308;
    model.table().entry(6).gridName = "ScalingGrid_temperature";
    model.table().entry(6).grid = factors.grid();
    Tail settings;
    settings.limits = "-1e18\n0\n1e18\n0";
    ASSERT_EQ(model.create("[temperature]\n4\nstations.txt\nnone\n" + tail(settings)), 0);
    // Thiessen; cells (1,1) and (2,2), equally near stations 1 and 2, take station 2.
    expectDays(model.last(), {{{40, 20, 60, 20, 40, kNodata}, "day 1"}});
}

// Nodata in a grid that a model part reads would be taken as a temperature
// of -9999 degC or an amount of -9999 mm: the run ends (1050) naming the
// variable, the date and the file or the first cell. A grid that no part
// reads may keep its gaps, and a later step without data keeps the grid of
// the step before.
TEST(MeteoStep, GridReadByTheModelHoldsAValueOnEveryCatchmentCell) {
    struct Case {
        const char* what;
        std::string rows;
        std::string distance;
        bool read;  // a part that is on uses the grid in its step
        int steps;
        int code;           // of the last step
        std::string fatal;  // "<file>" stands for the station file
    };
    const std::string noneFirst = row(1, "-9999 -9999 -9999") + row(2, "1 2 3");
    const std::string outOfReach = row(1, "10 10 10") + row(2, "1 2 3");
    const std::string noGridToKeep =
        "no valid input data for temperature at 1.1.2020 24. h in <file>: there is no grid of a previous step to "
        "keep, and the model reads temperature";
    const std::string cellsOutOfReach =
        "temperature has no value (nodata) at 2 catchment cells at 1.1.2020 24. h, the first in row 1, column 1 "
        "(x=500, y=1500), and the model reads temperature there (no station within the maximum distance, a cell "
        "outside the area the method covers, or a hole in the input grid)";
    const Case cases[] = {
        {"first row without a value, read", noneFirst, "50000", true, 1, 1050, noGridToKeep},
        {"first row without a value, not read", noneFirst, "50000", false, 2, 0, ""},
        {"a later row without a value keeps the grid", row(1, "1 2 3") + row(2, "-9999 -9999 -9999"), "50000", true, 2,
         0, ""},
        {"cells out of reach, read", outOfReach, "600", true, 1, 1050, cellsOutOfReach},
        {"cells out of reach, not read", outOfReach, "600", false, 2, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeteoModel model;
        model.write("stations.txt", stationFile(c.rows));
        Tail settings;
        settings.distance = c.distance;
        ASSERT_EQ(model.create("[temperature]\n1\nstations.txt\nnone\n" + tail(settings)), 0);
        Interpolator& m = model.last();
        // A look-up by name is no use; a part that is on says so in its
        // connect stage.
        ASSERT_GT(m.services.findGrid("temperature", false), 0);
        if (c.read)
            m.services.noteGridsUsedInSteps(
                {m.services.run.gridRegistry->entry(m.services.findGrid("temperature", false)).grid});
        int code = 0;
        for (int i = 0; i < c.steps; ++i) {
            if (i > 0) m.advanceStep();
            try {
                step(m);
            } catch (int thrown) {
                code = thrown;
            }
        }
        EXPECT_EQ(code, c.code);
        std::string fatal = c.fatal;
        const std::size_t file = fatal.find("<file>");
        if (file != std::string::npos) fatal.replace(file, 6, model.path("stations.txt"));
        const std::vector<std::string> failures = model.entries(0);
        if (fatal.empty()) {
            EXPECT_TRUE(failures.empty()) << failures.front();
        } else {
            EXPECT_TRUE(hasEntry(failures, fatal)) << (failures.empty() ? "no FATAL" : failures.front());
        }
    }
}
