/*
 * Checks which grids are handed to the output in a time step and what the zone statistics write to
 * their files. The fixture registers grids in a table by entry index, and ControlFileGrids works
 * on these entries; its recording reader notes each index handed on instead of writing a grid.
 * Statistics are created once, then every step resets, accumulates and evaluates them, and
 * finishStatistics writes what is left and releases them. All statistics run on the fixture's
 * zones 5 and 9.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "controlfile/control_file_grids.h"
#include "controlfile/control_file_grids_fixture.h"
#include "framework/framework_test_support.h"
#include "framework/output/statistic_file_record.h"

using korvo_test::ControlFileGridsFixture;
using korvo_test::readFile;

namespace {

constexpr double kNodata = ControlFileGridsFixture::kNodata;

}  // namespace

// Entries: 2 elevation, 3 and 4 standard grids, then the variable grids, then
// grids the reader registers later (cell sizes and the like).
TEST(ControlFileGridOutput, EveryGridIsHandedToTheOutputOncePerStep) {
    struct Case {
        const char* name;
        const char* section;
        // Entries expected from writeStandardGrids; together with the list below they name each of
        // the entries 2 to 7 once.
        std::vector<int> standardOutputs;
        std::vector<int> variableOutputs;
    };
    const Case cases[] = {
        {"with variable grids",
         "[variable_grids]\n2\na.asc grid_a 0 1\n1\n0\nb.asc grid_b 0 2\n5\n0\n",
         {2, 3, 4, 7},
         {5, 6}},
        {"without variable grids", "[variable_grids]\n0\n", {2, 3, 4, 5, 6, 7}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlFileGridsFixture f;
        f.addGrid(2, "[elevation_model]", "dem.asc", {{1, 1, 1}, {1, 1, 1}}, 1);
        f.addGrid(3, "soil_types", "soil.asc", {{1, 1, 1}, {1, 1, 1}}, 1);
        f.addGrid(4, "landuse", "landuse.asc", {{1, 1, 1}, {1, 1, 1}}, 1);
        // Two standard grids at entries 3 and 4: a count of n means that the last one stands at
        // entry n + 2.
        int standardGridCount = 2;
        f.writeInternFile(c.section);
        // Reads the file written just above and adds the variable grids to the count. With two of
        // them it becomes 4, so the loop below adds only entry 7; without any it stays 2 and the
        // loop adds entries 5 to 7.
        f.grids.readVariableGrids(standardGridCount);
        while (standardGridCount < 5) {
            ++standardGridCount;
            f.addGrid(standardGridCount + 2, "derived" + std::to_string(standardGridCount), "d.asc",
                      {{1, 1, 1}, {1, 1, 1}}, 1);
        }
        f.grids.writeStandardGrids(standardGridCount, StepDate{2020, 1, 15, 23});
        EXPECT_EQ(f.reader.gridsWritten, c.standardOutputs);
        EXPECT_EQ(f.reader.currentDate.hour, 23);
        EXPECT_EQ(f.reader.currentDate.day, 15);
        EXPECT_EQ(f.reader.currentDate.month, 1);
        EXPECT_EQ(f.reader.currentDate.year, 2020);
        // Emptied so that the second comparison sees only what writeVariableGrids hands on.
        f.reader.gridsWritten.clear();
        f.grids.writeVariableGrids(StepDate{2020, 1, 16, 0});
        EXPECT_EQ(f.reader.gridsWritten, c.variableOutputs);
        // The date must be set anew by this call, as the one before left day 15 behind.
        EXPECT_EQ(f.reader.currentDate.day, 16);
    }
}

namespace {

// Statistics of entries 2 ("statcode" 4002: zones and catchment, sums over
// two steps), 3 (2001: zones and catchment, means every step) and 4 (5001:
// the zones of the output list, means every step); entry 5 has none. The
// zones: code 5 with three cells, code 9 with two.
class GridStatisticsTest : public ::testing::Test {
protected:
    GridStatisticsTest() {
        // The grids are registered without values; step() fills them before they are used.
        statGrids = {f.addGrid(2, "[elevation_model]", "dem.asc", {}), f.addGrid(3, "soil_moisture", "sm.asc", {}),
                     f.addGrid(4, "snow", "snow.asc", {}), f.addGrid(5, "ice", "ice.asc", {})};
        setStatistic(2, "elevation.stat", 4002);
        setStatistic(3, "sm.stat", 2001);
        setStatistic(4, "snow.stat", 5001);
        f.reader.run.output.listCount = 1;
        f.reader.run.output.list = outputList.data();
    }
    void setStatistic(int index, const std::string& file, int code) {
        f.table.entry(index).zoneStatistic.file = file;
        f.table.entry(index).zoneStatistic.code = code;
    }
    // Plays one time step with the same values in all four grids. The order counts: reset comes
    // before the new values are added, evaluation after it. A reset at each step must still keep a
    // sum that runs over two steps.
    void step(korvo_test::GridRows values, int hour) {
        for (Grid grid : statGrids) ControlFileGridsFixture::setCells(grid, values);
        f.grids.resetStatistics();
        f.grids.accumulateStatistics();
        f.grids.evaluateStatistics(StepDate{2020, 1, 1, hour});
    }
    std::string output(const std::string& name) const { return readFile(f.dir.file(name)); }

    ControlFileGridsFixture f;
    // Codes are taken from index 1 on, so with a listCount of 1 only zone 9 is listed.
    std::vector<int> outputList{1, 9};
    std::vector<Grid> statGrids;
    StatisticFileRecord records[kStatisticFileRecordTableSize];
};

}  // namespace

TEST_F(GridStatisticsTest, ZoneMeansAndSumsOverAFewSteps) {
    ASSERT_EQ(f.grids.createStatistics(3, records, kStatisticFileRecordNumber), 5);
    // Three of the four entries carry a statistic and take records 0 to 2; entry 5 has none and
    // gets no writer.
    EXPECT_FALSE(records[2].isFree());
    EXPECT_TRUE(records[3].isFree());
    EXPECT_EQ(*records[1].title, "soil_moisture_submodel:(default)");
    EXPECT_EQ(f.table.entry(5).zoneStatistic.writer, nullptr);

    step({{1, 2, 10}, {3, kNodata, 20}}, 0);
    step({{2, 3, 11}, {4, kNodata, 21}}, 1);
    f.grids.writeStatistics();
    // One entry names the file before the rows are written, one tells the
    // buffer used (3 values and the date of 2 rows, 8 bytes each) after it.
    EXPECT_TRUE(f.consoleHas("write " + f.dir.file("sm.stat") + "\n(80 of 2097152 buffer-bytes)\n")) << f.console.str();
    // The step of hour 2 has not been played yet, so the file may hold only hours 0 and 1.
    EXPECT_EQ(output("sm.stat").find("\t 2\t"), std::string::npos);
    // A cell without a value inside the catchment is left out of the means.
    step({{1, 2, 10}, {kNodata, kNodata, 20}}, 2);
    // Adds the third row behind the two already written, so the files are compared only after this
    // call.
    f.grids.finishStatistics();

    // Hour 0: zone 5 has (1 + 2 + 3) / 3 = 2, zone 9 has (10 + 20) / 2 = 15, and the catchment 36
    // / 5 = 7.2. At hour 2 one cell of zone 5 is nodata, leaving (1 + 2) / 2 = 1.5 and 33 / 4 =
    // 8.25. The line of shares still counts all cells: 3 / 5 and 2 / 5.
    EXPECT_EQ(output("sm.stat"),
              "YY\tMM\tDD\tHH\t\"5\"\t\"9\"\ttot_average\n"
              "soil_moisture_submodel:(default)\n"
              "--\t--\t--\t--\t0.6000000\t0.4000000\t1.0000\n"
              "2020\t 1\t 1\t 0\t2.00000\t15.00000\t7.20000\n"
              "2020\t 1\t 1\t 1\t3.00000\t16.00000\t8.20000\n"
              "2020\t 1\t 1\t 2\t1.50000\t15.00000\t8.25000\n");
    // The step means are summed: 2 + 3 = 5, 15 + 16 = 31 and 7.2 + 8.2 = 15.4, dated with the
    // second step. The third step opens a new interval that never fills, so it gets no row.
    EXPECT_EQ(output("elevation.stat"),
              "YY\tMM\tDD\tHH\t\"5\"\t\"9\"\ttot_average\n"
              "[elevation_model]_submodel:(default)\n"
              "--\t--\t--\t--\t0.6000000\t0.4000000\t1.0000\n"
              "2020\t 1\t 1\t 1\t5.00000\t31.00000\t15.40000\n");
    // Only the listed zone has a column, but the average still covers the whole catchment.
    EXPECT_EQ(output("snow.stat"),
              "YY\tMM\tDD\tHH\t\"9\"\ttot_average\n"
              "snow_submodel:(default)\n"
              "--\t--\t--\t--\t0.4000000\t1.0000\n"
              "2020\t 1\t 1\t 0\t15.00000\t7.20000\n"
              "2020\t 1\t 1\t 1\t16.00000\t8.20000\n"
              "2020\t 1\t 1\t 2\t15.00000\t8.25000\n");

    for (int index = 2; index <= 4; ++index) {
        // finishStatistics must leave no pointers behind, because the fixture's destructor calls
        // it a second time.
        EXPECT_EQ(f.table.entry(index).zoneStatistic.writer, nullptr);
        EXPECT_EQ(f.table.entry(index).zoneStatistic.zones, nullptr);
    }
    EXPECT_TRUE(records[0].isFree());
}

TEST_F(GridStatisticsTest, OutputListCodeWithoutZoneEndsTheRun) {
    outputList = {1, 7};
    // The run holds a bare pointer into the vector, so it is taken again after the assignment.
    f.reader.run.output.list = outputList.data();
    EXPECT_EQ(thrownCode([&] { f.grids.createStatistics(3, records, kStatisticFileRecordNumber); }), 1);
    EXPECT_TRUE(f.consoleHas("there is a code in the output list which no zone exists for (7)")) << f.console.str();
}
