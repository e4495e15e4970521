/*
 * Tests the weighted running statistic and the object that a model part is built on. A part gets
 * its settings in two stages: the constructor takes flags, directories and region values, then
 * takeHandOver brings in the tables, the grid registry, the end date and the time step. The record
 * of the run behind services is either the part's own or one that several parts share by
 * reference. Tables, lists and grids stay in the tests' hands, with the parts keeping pointers to
 * them. Log files and diagnostics entries are checked by their text.
 */
#include "framework/run/model_object.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

#include "framework/framework_test_support.h"
#include "framework/grids/running_statistic.h"
#include "framework/run/run_services.h"

namespace {

// The case table fills these six doubles by position, so a changed field order would still compile
// and compare the wrong figures.
struct StatsResult {
    double weight, minimum, maximum, sum, mean, standardDeviation;
};

StatsResult runStats(double nodata, const std::vector<std::pair<double, double>>& values) {
    RunningStatistic statistic(nodata);
    for (const auto& [value, weight] : values) statistic.add(value, weight);
    StatsResult r{};
    statistic.get(r.weight, r.minimum, r.maximum, r.sum, r.mean, r.standardDeviation);
    return r;
}

}  // namespace

TEST(RunningStatistic, Cases) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> values;
        StatsResult expected;
    };
    // In the weighted row the weights add up to 3 and the sum is 5 + 1 + 10 = 16. The weighted
    // squares add up to 50 + 2 + 50 = 102, and the root of (102 - 16 * 16 / 3) / 2 = 25 / 3 is the
    // deviation. With nodata -9999 a value of -9998 is still skipped, while -9997.9 counts. A
    // result of -9999 means that there is no figure: the mean needs one counted value, the
    // deviation more than two. Extremes and sum of nothing are 0.
    const Case cases[] = {
        {"unit weights", {{1, 1}, {2, 1}, {3, 1}}, {3, 1, 3, 6, 2, 1}},
        {"nodata + 1 and NaN skipped", {{-9998, 1}, {nan, 1}, {2, 1}, {4, 1}, {6, 1}}, {3, 2, 6, 12, 4, 2}},
        {"just above nodata + 1 counts", {{-9997.9, 1}}, {1, -9997.9, -9997.9, -9997.9, -9997.9, -9999}},
        {"weighted: the first value sets both extremes",
         {{10, 0.5}, {2, 0.5}, {5, 2}},
         {3, 2, 10, 16, 16.0 / 3, std::sqrt(25.0 / 3)}},
        {"two values: no deviation", {{1, 1}, {3, 1}}, {2, 1, 3, 4, 2, -9999}},
        {"nothing counted", {{-9999, 1}}, {0, 0, 0, 0, -9999, -9999}},
        {"equal values: deviation 0",
         {{0.1, 1}, {0.1, 1}, {0.1, 1}},
         {3, 0.1, 0.1, 0.1 + 0.1 + 0.1, (0.1 + 0.1 + 0.1) / 3, 0}},
    };
    for (const Case& c : cases) {
        const StatsResult r = runStats(-9999, c.values);
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(r.weight, c.expected.weight);
        EXPECT_DOUBLE_EQ(r.minimum, c.expected.minimum);
        EXPECT_DOUBLE_EQ(r.maximum, c.expected.maximum);
        EXPECT_DOUBLE_EQ(r.sum, c.expected.sum);
        EXPECT_DOUBLE_EQ(r.mean, c.expected.mean);
        // The tolerance scales with the expected figure, so an expected 0 allows no rounding error
        // at all, and a NaN from the root of a slightly negative variance would fail too. The abs
        // keeps the tolerance positive for -9999.
        EXPECT_NEAR(r.standardDeviation, c.expected.standardDeviation, 1e-9 * std::abs(c.expected.standardDeviation));
    }
}

TEST(ModelObject, EndTimeAndIntervals) {
    ModelObject part(nullptr, "");
    part.setEndTime(StepDate{2020, 12, 31, 24});
    EXPECT_EQ(part.services.period.end, (StepDate{2020, 12, 31, 24}));
    // The key counts 250 per day, 31 days per month and 12 months per year, so hour 24 sorts
    // before hour 0 of the next day: 187960774 for this date against 187961000 for hour 0 of
    // 2021-1-1.
    EXPECT_EQ(part.services.period.end.orderKey(), 2020 * 93000 + 12 * 7750 + 31 * 250 + 24);
    EXPECT_LT((StepDate{2020, 12, 31, 24}), (StepDate{2021, 1, 1, 0}));
    EXPECT_LT((StepDate{2020, 1, 31, 23}), (StepDate{2020, 2, 1, 0}));
    part.services.setLogInterval(24);
    EXPECT_EQ(part.services.getLogInterval(), 24);
    part.setActive(1);
    EXPECT_EQ(part.active, 1);
}

TEST(ModelObject, TakeHandOver) {
    GridRegistry table;
    ModelObject reader(nullptr, "");
    reader.services.run.gridRegistry = &table;
    reader.services.run.ncols = 2;
    reader.services.run.nrows = 2;
    // The bounds run from 1 to 2 both ways, and freeMatrix at the end must get the same ones.
    Grid area = reader.matrix(1, 2, 1, 2, 2);
    reader.services.registerGrid(3, "", area, nullptr, 0, "RelCellArea", 0, 1, 2);

    // Element 0 is room for the count: takeHandOver writes outputListCount into it, here 2, so the
    // array needs one element more than it has entries. The part keeps the pointer and no copy, as
    // it does for zones and rows, so all three must outlive its use of them.
    int outputList[] = {0, 11, 12};
    ZoneRecord zones[2];
    RowRange rows[3];
    HandOverSettings settings;
    settings.outputControl = 24;
    settings.intervalMinutes = 90;
    settings.outputListCount = 2;
    settings.outputList = outputList;
    settings.zoneTables.zoneTable = zones;
    settings.zoneTables.rowRange = rows;
    settings.zoneTables.zoneCount = 1;
    settings.ncols = 2;
    settings.nrows = 2;
    settings.firstRow = 1;
    settings.lastRow = 2;
    settings.cellsize = 1000;
    settings.end.year = 2021;
    settings.end.month = 3;
    settings.end.day = 4;
    settings.end.hour = 5;
    settings.WriteDoubleGrids = true;
    settings.DefaultOutputDirectory = "out/";
    settings.gridRegistry = &table;

    ModelObject part(nullptr, "run.ctl.intern", settings);
    EXPECT_TRUE(part.services.run.output.WriteDoubleGrids);
    EXPECT_EQ(part.services.run.output.DefaultOutputDirectory, "out/");
    EXPECT_EQ(part.services.run.gridRegistry,
              nullptr);  // the constructor takes only flags, directories and region values
    part.services.takeHandOver(settings);
    EXPECT_EQ(part.services.getLogInterval(), 24);
    EXPECT_DOUBLE_EQ(part.getHourShift(), 1.5);
    EXPECT_EQ(outputList[0], 2);
    EXPECT_EQ(part.services.run.output.list, outputList);
    EXPECT_EQ(part.services.run.zoneTables.zoneTable, zones);
    EXPECT_EQ(part.services.run.zoneTables.rowRange, rows);
    EXPECT_EQ(part.services.period.end, (StepDate{2021, 3, 4, 5}));
    EXPECT_EQ(part.services.run.cellsize, 1000);
    // The test puts no area grid into settings; the part gets it from the registry, where reader
    // entered it as number 3 under the name RelCellArea.
    EXPECT_EQ(part.services.run.zoneTables.relCellArea, area);
    EXPECT_EQ(part.services.findGrid("RelCellArea", false), 3);

    // The entry goes before the memory does, so that the registry never points to freed cells.
    reader.services.unregisterGrid(3);
    reader.freeMatrix(area, 1, 2, 1, 2);
}

// The application builds the run's record once from the hand-over; every
// part built with it reads that one record, keeps its own clock and never
// writes the record back from the hand-over it is given.
TEST(ModelObject, PartsShareTheApplicationsRecordOfTheRun) {
    int outputList[] = {0, 11};
    HandOverSettings settings;
    settings.outputControl = 1;
    settings.intervalMinutes = 60;
    settings.outputListCount = 1;
    settings.outputList = outputList;
    settings.ncols = 3;
    settings.nrows = 2;
    settings.nodata = -9999;
    RunServices shared;
    shared.takeHandOver(settings);
    // Set after the shared record is filled and before other is copied, so that other carries the
    // same pointer and second joins the shared record despite its differing ncols.
    settings.runServices = &shared;

    ModelObject first(nullptr, "run.ctl.intern", settings);
    ModelObject second(nullptr, "run.ctl.intern", settings);
    HandOverSettings other = settings;
    other.ncols = 7;
    other.intervalMinutes = 30;
    first.services.takeHandOver(settings);
    second.services.takeHandOver(other);
    EXPECT_EQ(&first.services.run, &shared);
    EXPECT_EQ(&second.services.run, &shared);
    EXPECT_EQ(shared.ncols, 3);  // a part's hand-over leaves the shared record alone
    EXPECT_EQ(shared.output.list, outputList);
    EXPECT_DOUBLE_EQ(first.getHourShift(), 1.0);  // each part keeps its own clock
    EXPECT_DOUBLE_EQ(second.getHourShift(), 0.5);

    // Without the application's record a part builds one of its own.
    other.runServices = nullptr;
    ModelObject alone(nullptr, "run.ctl.intern", other);
    alone.services.takeHandOver(other);
    EXPECT_NE(&alone.services.run, &shared);
    EXPECT_EQ(alone.services.run.ncols, 7);
}

TEST(ModelObject, ModelLogAppends) {
    korvo_test::TempDir directory;
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // The log goes to a relative name, so the test moves into the temporary folder to find it
    // there and to keep it out of the caller's folder.
    ASSERT_EQ(chdir(directory.path().c_str()), 0);
    {
        ModelObject part(nullptr, "");
        part.services.writeModelLog("first run");
        part.services.writeModelLog("second run");
    }
    std::ifstream log("modell_0.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    // The move back comes before the checks of the lines, since a failed ASSERT leaves the test at
    // once and would strand later tests in the temporary folder.
    ASSERT_EQ(chdir(previous), 0);
    ASSERT_EQ(lines.size(), 4u);  // each time stamp ends with its own line end
    EXPECT_EQ(lines[1], ": first run");
    EXPECT_EQ(lines[3], ": second run");
    EXPECT_NE(lines[0].find(':'), std::string::npos);  // ctime text such as "Mon Jan  6 10:00:00 2025"
}

TEST(ModelObject, DestructorWritesDebugEntry) {
    CapturedDiagnostics diag;
    {
        // The entry is written when the block ends, with the moduleName set by then; diag is
        // declared outside so that its stream is still there.
        ModelObject part(diag.stream(), "");
        part.moduleName = "routing_model";
    }
    EXPECT_EQ(diag.console(), "deleting module routing_model\n");
}

// The thrown code tells only the kind of failure, 18 for writing and 19 for reading; the second
// argument shows up just in the text, in parentheses.
TEST(ModelObject, FileErrors) {
    CapturedDiagnostics diag;
    ModelObject part(diag.stream(), "");
    EXPECT_EQ(thrownCode([&] { part.services.writeError("out/a.grd", 5); }), 18);
    EXPECT_EQ(thrownCode([&] { part.services.readError("in/b.grd", 6); }), 19);
    EXPECT_EQ(diag.console(), "write error out/a.grd ! (5)\nread error in/b.grd ! (6)\n");
}
