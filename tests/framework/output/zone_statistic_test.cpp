/*
 * Runs the zone statistic from single cells to the finished text table. Cells are added to zone
 * records between the reset and the end of a step; at the end of an interval a row goes into a
 * memory buffer, which is written to the file when it is full, on request or on destruction. Most
 * tests therefore destroy the statistic before they read the file or the log. The statistic code
 * holds the mode in its thousands and the interval in steps in the rest: 4002 is mode 4 over two
 * steps.
 */
#include "framework/output/zone_statistic.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "framework/framework_test_support.h"
#include "framework/output/zone_ranking.h"
#include "framework/test_grid.h"
#include "support/test_files.h"

namespace {

constexpr double N = -9999.0;

// Zones 3 (cells (1,1) and (1,2)), 5 ((1,3) and (2,2)) and 7 ((2,1)); the
// relative area of (1,2) is 3, so the zone areas are 4, 2 and 1 of 7.
struct ZoneFixture {
    // The nodata cell belongs to no zone and adds nothing to the total area of 7.
    TestGrid zoneGrid{{3, 3, 5}, {7, 5, N}};
    TestGrid relativeAreas{{1, 3, 1}, {1, 1, N}};
    ZoneRanking ranking;
    std::vector<ZoneRecord> copy;  // the statistic's own records
    // Points into the vector above, so a copied fixture would still refer to the records of the
    // first one.
    ZoneRecord* table = nullptr;

    ZoneFixture() {
        ZoneGridSource source;
        source.cells = zoneGrid.grid();
        source.nrows = 2;
        source.ncols = 3;
        source.relativeCellArea = relativeAreas.grid();
        source.cellSize = 1000.0;
        ranking = rankZoneGrid(nullptr, source, ZoneRankingStyle::ZoneGrid);
        // The statistic changes the records it works on; the ranking keeps its result unchanged.
        copy = ranking.zones;
        table = copy.data();
    }

    // Step t (1..4): zone 3 holds t and 3t, zone 5 holds 10 and 20, zone 7
    // holds 0 in steps 1 and 2 and has no cell in steps 3 and 4.
    void step(ZoneStatistic& statistic, int t) {
        // Clears the sums of the step before; a zone that gets no cell afterwards is then
        // recognised as missing.
        statistic.resetStep();
        // The third argument is the zone number, not the code: zone 1 has code 3. Its mean is (1 *
        // t + 3 * 3t) / 4 = 2.5t.
        statistic.addCell(1, 1, 1, t, 1.0);
        statistic.addCell(1, 2, 1, 3.0 * t, 1.0);
        statistic.addCell(1, 3, 2, 10.0, 1.0);
        statistic.addCell(2, 2, 2, 20.0, 1.0);
        // A true 0 in the first steps and no cell later keep the value 0 and a missing value apart
        // in the expected files.
        if (t <= 2) statistic.addCell(2, 1, 3, 0.0, 1.0);
        statistic.endStep(StepDate{2020, 1, t, 0});
    }
};

const char kAllZonesHeader[] =
    "YY\tMM\tDD\tHH\t\"3\"\t\"5\"\t\"7\"\ttot_average\n"
    "temperature_submodel:meteo\n"
    "--\t--\t--\t--\t0.5714286\t0.2857143\t0.1428571\t1.0000\n";
const char kCatchmentHeader[] =
    "YY\tMM\tDD\tHH\ttot_average\n"
    "temperature_submodel:meteo\n"
    "--\t--\t--\t--\t1.0000\n";

}  // namespace

// Zone means per step: zone 3 2.5t, zone 5 15, zone 7 0 (missing without a
// cell in steps 3 and 4); catchment
// (10t + 30) / 7 in steps 1 and 2, (10t + 30) / 6 in steps 3 and 4.
TEST(ZoneStatistic, FilesOverStatisticCodes) {
    struct Case {
        const char* what;
        int statcode;
        int precision;
        std::vector<int> listed;
        const char* expected;  // nullptr: no file
    };
    const std::string allZones = kAllZonesHeader;
    const std::string catchment = kCatchmentHeader;
    const std::string everyStep = allZones +
                                  "2020\t 1\t 1\t 0\t2.500\t15.000\t0.000\t5.714\n"
                                  "2020\t 1\t 2\t 0\t5.000\t15.000\t0.000\t7.143\n"
                                  "2020\t 1\t 3\t 0\t7.500\t15.000\t-9999.000\t10.000\n"
                                  "2020\t 1\t 4\t 0\t10.000\t15.000\t-9999.000\t11.667\n";
    // Above 98 the precision no longer counts decimals: values appear with up to six significant
    // digits and without trailing zeros.
    const std::string sixDigits = allZones +
                                  "2020\t 1\t 1\t 0\t2.5\t15\t0\t5.71429\n"
                                  "2020\t 1\t 2\t 0\t5\t15\t0\t7.14286\n"
                                  "2020\t 1\t 3\t 0\t7.5\t15\t-9999\t10\n"
                                  "2020\t 1\t 4\t 0\t10\t15\t-9999\t11.6667\n";
    // The mean divides the sums of both steps by the areas of both: (40 + 50) / (7 + 7), then (60
    // + 70) / (6 + 6), as zone 7 drops out.
    const std::string meanOfTwo = catchment +
                                  "2020\t 1\t 2\t 0\t6.429\n"    // 90 / 14
                                  "2020\t 1\t 4\t 0\t10.833\n";  // 130 / 12
    // Sums divide by the area of the last step: zone 7 has none in step 4
    // and is missing there.
    const std::string sumOfTwo = allZones +
                                 "2020\t 1\t 2\t 0\t7.500\t30.000\t0.000\t12.857\n"
                                 "2020\t 1\t 4\t 0\t17.500\t30.000\t-9999.000\t21.667\n";
    const std::string catchmentSum = catchment +
                                     "2020\t 1\t 2\t 0\t12.857\n"
                                     "2020\t 1\t 4\t 0\t21.667\n";
    // The catchment column still covers all zones, including zone 5, which is not listed and has
    // no column.
    const std::string listed = std::string("YY\tMM\tDD\tHH\t\"3\"\t\"7\"\ttot_average\n") +
                               "temperature_submodel:meteo\n" + "--\t--\t--\t--\t0.5714286\t0.1428571\t1.0000\n" +
                               "2020\t 1\t 1\t 0\t2.50\t0.00\t5.71\n"
                               "2020\t 1\t 2\t 0\t5.00\t0.00\t7.14\n"
                               "2020\t 1\t 3\t 0\t7.50\t-9999.00\t10.00\n"
                               "2020\t 1\t 4\t 0\t10.00\t-9999.00\t11.67\n";
    const std::string listedSum = std::string("YY\tMM\tDD\tHH\t\"3\"\t\"7\"\ttot_average\n") +
                                  "temperature_submodel:meteo\n" + "--\t--\t--\t--\t0.5714286\t0.1428571\t1.0000\n" +
                                  "2020\t 1\t 2\t 0\t7.500\t0.000\t12.857\n"
                                  "2020\t 1\t 4\t 0\t17.500\t-9999.000\t21.667\n";
    // Modes 1 and 3 write the catchment alone, 2 and 4 every zone, 5 and 6 the listed zones; of
    // each pair the first gives means and the second sums. Code 1000 is off, while 2000 is active
    // but has no interval that could end, so its file keeps just the header.
    const Case cases[] = {
        {"off", 1000, 3, {}, nullptr},
        {"every zone, every step", 2001, 3, {}, everyStep.c_str()},
        {"precision above 98", 2001, 99, {}, sixDigits.c_str()},
        {"catchment mean over two steps", 1002, 3, {}, meanOfTwo.c_str()},
        {"every zone, sum over two steps", 4002, 3, {}, sumOfTwo.c_str()},
        {"catchment sum over two steps", 3002, 3, {}, catchmentSum.c_str()},
        {"interval 0: header only", 2000, 3, {}, kAllZonesHeader},
        {"listed zones", 5001, 2, {0, 3, 7}, listed.c_str()},
        {"listed zones, sum over two steps", 6002, 3, {0, 3, 7}, listedSum.c_str()},
        {"any other mode: catchment sum", 7002, 3, {0, 3, 7}, catchmentSum.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        korvo_test::TempDir dir;
        ZoneFixture zones;
        std::string name = "stat.txt";
        std::vector<StatisticFileRecord> records(kStatisticFileRecordTableSize);
        // The list starts with an unused element, so its count is one less than its size.
        auto statistic = std::make_unique<ZoneStatistic>(
            nullptr, zones.relativeAreas.grid(), 2, 3, zones.table, 3, c.statcode, c.precision, name, dir.path() + "/",
            static_cast<int>(c.listed.empty() ? 0 : c.listed.size() - 1), c.listed.empty() ? nullptr : c.listed.data());
        const int index = statistic->writeHeader("temperature", "meteo", records.data(), kStatisticFileRecordNumber);
        for (int t = 1; t <= 4; ++t) zones.step(*statistic, t);
        // With interval 0 no row is formed, so there is no latest row to compare.
        if (c.expected && c.statcode % 1000 > 0) {
            // The registered record shows the latest row.
            ASSERT_EQ(index, 0);
            EXPECT_EQ(records[0].date.day, 4);
            EXPECT_EQ(records[0].columnCount, statistic->valueColumns());
            // The last column is the catchment.
            EXPECT_EQ(records[0].latestValues[statistic->valueColumns() - 1], statistic->latestValues().back());
            EXPECT_EQ(*records[0].title, "temperature_submodel:meteo");
        }
        // The record points to values inside the statistic, so the destructor has to release it as
        // well.
        statistic.reset();  // writes the buffered rows
        EXPECT_TRUE(records[0].isFree());
        // The constructor changes the caller's string to the joined path, but only if the
        // statistic is active.
        EXPECT_EQ(name, c.statcode > 1000 ? dir.path() + "/stat.txt" : "stat.txt");
        if (!c.expected) {
            EXPECT_EQ(index, -1);
            EXPECT_FALSE(std::filesystem::exists(dir.file("stat.txt")));
        } else {
            EXPECT_EQ(korvo_test::readFile(dir.file("stat.txt")), c.expected);
        }
    }
}

TEST(ZoneStatistic, FlushAtTheBufferLimitAndAtTheEnd) {
    // 131069 zones: a row of 131070 values and its date take 1048576 bytes,
    // so two rows fill the two-megabyte buffer.
    const int n = 131069;
    std::vector<ZoneRecord> zones(static_cast<std::size_t>(n) + 1);
    for (int k = 1; k <= n; ++k) zones[static_cast<std::size_t>(k)].code = k;
    ZoneRecord* table = zones.data();
    korvo_test::TempDir dir;
    std::string name = dir.file("big.txt");
    CapturedDiagnostics diag;
    auto statistic =
        std::make_unique<ZoneStatistic>(diag.stream(), nullptr, 0, 0, table, n, 2001, 0, name, "", 0, nullptr);
    // The date takes 16 bytes: 131070 * 8 + 16 = 1048576, exactly half of 2097152.
    EXPECT_EQ(statistic->rowCapacity(), 2);
    statistic->writeHeader("x", "y", nullptr, 0);
    // Reads the file again on each call, so it counts what has reached the disk and not what is
    // still buffered.
    auto lines = [&] { return korvo_test::splitLines(korvo_test::readFile(name)).size(); };
    // The second row fills the buffer and is written within the same step, which leaves 0 rows;
    // the third waits for the destructor.
    const int expectedBuffered[] = {1, 0, 1};
    for (int t = 1; t <= 3; ++t) {
        statistic->resetStep();
        statistic->addCell(1, 1, 1, 1.0, 1.0);
        statistic->endStep(StepDate{2021, 6, t, 12});
        EXPECT_EQ(statistic->bufferedRows(), expectedBuffered[t - 1]) << "step " << t;
        EXPECT_EQ(lines(), t < 2 ? 3u : 5u) << "step " << t;
    }
    EXPECT_NE(diag.console().find("write " + name + "(2097152 of 2097152 buffer-bytes)\n"), std::string::npos);
    statistic.reset();
    const auto text = korvo_test::splitLines(korvo_test::readFile(name));
    ASSERT_EQ(text.size(), 6u);
    // Zone 2 has no cell: missing.
    EXPECT_EQ(text[5].substr(0, 21), "2021\t 6\t 3\t12\t1\t-9999");
}

// The flush entry counts the bytes of the buffered rows as they are laid out:
// a catchment-only row of modes 1 and 3 takes two values and its date, like
// the row capacity of 65536 rows; other modes lay out every listed zone and
// the catchment even where only the catchment is written.
TEST(ZoneStatistic, FlushEntryCountsTheRowLayout) {
    struct Case {
        const char* what;
        int statcode;
        int capacity;
        int bytesOfOneRow;
    };
    // Each value takes 8 bytes and the date 16. Three zones and the catchment need 4 * 8 + 16 =
    // 48, two listed zones and the catchment 3 * 8 + 16 = 40. The capacity is cut to whole rows,
    // so 2097152 / 48 gives 43690.
    const Case cases[] = {
        {"catchment mean", 1001, 65536, 32},
        {"catchment sum", 3001, 65536, 32},
        {"every zone", 2001, 2097152 / 48, 48},
        {"two listed zones", 5001, 2097152 / 40, 40},
        {"any other mode with two listed zones", 7001, 2097152 / 40, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        korvo_test::TempDir dir;
        ZoneFixture zones;
        CapturedDiagnostics diag;
        std::string name = dir.file("s.txt");
        const int listed[] = {0, 3, 7};
        {
            // The same list goes to each mode, and modes 1 to 3 ignore it. No header is written;
            // the destructor at the end of the block writes the one row and its log entry.
            ZoneStatistic statistic(diag.stream(), nullptr, 0, 0, zones.table, 3, c.statcode, 3, name, "", 2, listed);
            EXPECT_EQ(statistic.rowCapacity(), c.capacity);
            zones.step(statistic, 1);
        }
        EXPECT_EQ(diag.console(),
                  "write " + name + "(" + std::to_string(c.bytesOfOneRow) + " of 2097152 buffer-bytes)\n");
    }
}

TEST(ZoneStatistic, AddCellWeights) {
    // Relative areas: 2 at (1, 1), nodata at (1, 2); the grid has one row of two columns.
    TestGrid areas{{2, N}};
    std::vector<ZoneRecord> zones(3);
    ZoneRecord* table = zones.data();
    struct Case {
        const char* what;
        int row, column, zone;
        double weight;
        // The field names mislead during a step: `area` sums the weights, `cellCount` the values
        // times area and weight, and `zoneArea` the areas times weight.
        double weights, values, zoneAreas;  // zone 1's sums afterwards
    };
    // The value 10 with relative area 2 and weight 0.5 adds 10 to the values and 1 to the zone
    // area. Where the area grid has no usable cell the area factor is 1, which gives 5 and 0.5. A
    // zone number outside the table has to be dropped, as it would address memory beyond the
    // records.
    const Case cases[] = {
        {"relative area 2", 1, 1, 1, 0.5, 0.5, 10 * 2 * 0.5, 2 * 0.5},
        {"nodata area: the weight alone", 1, 2, 1, 0.5, 0.5, 10 * 0.5, 0.5},
        {"outside the weight grid", 2, 1, 1, 0.5, 0.5, 10 * 0.5, 0.5},
        {"column 0 is outside", 1, 0, 1, 0.5, 0.5, 10 * 0.5, 0.5},
        {"zone beyond the table: not counted", 1, 1, 3, 0.5, 0, 0, 0},
        {"negative zone: not counted", 1, 1, -1, 0.5, 0, 0, 0},
    };
    std::string name = "unused";
    ZoneStatistic statistic(nullptr, areas.grid(), 1, 2, table, 2, 2001, 3, name, "", 0, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One statistic serves all cases, so the sums of the previous case have to go first.
        statistic.resetStep();
        statistic.addCell(c.row, c.column, c.zone, 10.0, c.weight);
        EXPECT_DOUBLE_EQ(zones[1].area, c.weights);
        EXPECT_DOUBLE_EQ(zones[1].cellCount, c.values);
        EXPECT_DOUBLE_EQ(zones[1].zoneArea, c.zoneAreas);
    }
}

// A zone whose cells carry no area (relative cell area 0) or that has no
// cell in the step is missing (-9999), never 0 / 0 nor a plausible 0; so is
// a catchment without area.
TEST(ZoneStatistic, ZoneWithoutAreaIsMissing) {
    TestGrid areas{{0, 1}};
    struct Case {
        const char* what;
        bool zeroAreaCell, secondZoneCell;
        std::vector<double> values;  // zone 1, zone 2, catchment
    };
    // In the first case the cell of zone 1 has a value but no area, so the catchment is 4 / 1 = 4
    // from zone 2 alone.
    const Case cases[] = {
        {"relative area 0", true, true, {-9999, 4, 4}},
        {"relative area 0 only", true, false, {-9999, -9999, -9999}},
        {"no cell at all", false, false, {-9999, -9999, -9999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        korvo_test::TempDir dir;
        std::vector<ZoneRecord> zones(3);
        ZoneRecord* table = zones.data();
        std::string name = dir.file("z.txt");
        ZoneStatistic statistic(nullptr, areas.grid(), 1, 2, table, 2, 2001, 3, name, "", 0, nullptr);
        statistic.resetStep();
        if (c.zeroAreaCell) statistic.addCell(1, 1, 1, 5.0, 1.0);
        if (c.secondZoneCell) statistic.addCell(1, 2, 2, 4.0, 1.0);
        statistic.endStep(StepDate{2020, 1, 1, 0});
        EXPECT_EQ(statistic.latestValues(), c.values);
    }
}

TEST(ZoneStatistic, OutputList) {
    struct Case {
        const char* what;
        std::vector<int> listed;  // element 0 unused
        int error;
        const char* entry;
    };
    // Codes are looked for in the order of the zones, so a list has to ascend: after 7 there is no
    // 3 left to find. In the long list 9 has no zone either, but it lies behind the cut at three
    // zones and raises no error.
    const Case cases[] = {
        {"ascending codes", {0, 5, 7}, 0, ""},
        {"a list longer than the zones is cut", {0, 3, 5, 7, 9}, 0, ""},
        {"code without zone", {0, 3, 4}, 1, "there is a code in the output list which no zone exists for (4)\n"},
        {"descending codes", {0, 7, 3}, 1, "there is a code in the output list which no zone exists for (3)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        korvo_test::TempDir dir;
        ZoneFixture zones;
        CapturedDiagnostics diag;
        std::string name = dir.file("list.txt");
        int columns = 0;
        // A failed construction throws its code and writes nothing.
        const int thrown = thrownCode([&] {
            ZoneStatistic statistic(diag.stream(), nullptr, 0, 0, zones.table, 3, 5001, 3, name, "",
                                    static_cast<int>(c.listed.size() - 1), c.listed.data());
            EXPECT_TRUE(statistic.isActive());
            columns = statistic.valueColumns();
            // The unused element 0 makes up for the catchment column, so the size of the list
            // equals the number of columns, up to three zones and the catchment.
            EXPECT_EQ(columns, static_cast<int>(std::min<std::size_t>(c.listed.size(), 4)));
            statistic.resetStep();
            statistic.endStep(StepDate{2020, 1, 1, 0});
        });
        EXPECT_EQ(thrown, c.error == 0 ? -1 : c.error);
        // The two extra units of 8 bytes are the date.
        const std::string bytes = std::to_string((columns + 2) * 8);
        EXPECT_EQ(diag.console(), c.error ? c.entry : "write " + name + "(" + bytes + " of 2097152 buffer-bytes)\n");
        if (c.error) {
            EXPECT_NE(diag.file().find("<line level=\"0\""), std::string::npos);
            EXPECT_FALSE(std::filesystem::exists(name));
        }
    }
}

TEST(ZoneStatistic, RelativeNamesGetTheDirectory) {
    struct Case {
        const char* name;
        const char* directory;
        const char* expected;
    };
    // A leading slash or backslash or a drive letter marks a name as absolute and keeps it as it
    // is. A backslash further inside does not, and an empty directory adds nothing.
    const Case cases[] = {
        {"q.txt", "out/", "out/q.txt"},
        {"q.txt", "", "q.txt"},
        {"/data/q.txt", "out/", "/data/q.txt"},
        {"C:\\data\\q.txt", "out/", "C:\\data\\q.txt"},
        {"d:/data/q.txt", "out/", "d:/data/q.txt"},
        {"\\\\server\\q.txt", "out/", "\\\\server\\q.txt"},
        {"sub\\q.txt", "out\\", "out\\sub\\q.txt"},
    };
    // Directory and name far beyond any line buffer are joined whole.
    const std::string longDirectory = std::string(3000, 'd') + "/";
    const std::string longName = std::string(2500, 'n');
    const std::string longJoined = longDirectory + longName;
    // The case holds bare pointers, so the three long strings have to stay alive until the loop is
    // done.
    const Case longCase{longName.c_str(), longDirectory.c_str(), longJoined.c_str()};
    ZoneFixture zones;
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back(longCase);
    for (const Case& c : all) {
        // The constructor writes the joined path into this string, so each case needs a string of
        // its own.
        std::string name = c.name;
        ZoneStatistic statistic(nullptr, nullptr, 0, 0, zones.table, 3, 2001, 3, name, c.directory, 0, nullptr);
        EXPECT_EQ(name, c.expected);
        EXPECT_EQ(statistic.fileName(), c.expected);
    }
}

TEST(ZoneStatistic, FileFailures) {
    ZoneFixture zones;
    korvo_test::TempDir dir;
    struct Case {
        const char* what;
        std::string name;
        bool header;  // fail in writeHeader, else in flushRows
        int thrown;
        std::string entry;
    };
    // Code 15 stands for a file that cannot be opened and 18 for one that cannot be written. The
    // Linux device /dev/full opens normally but refuses the data, which reaches the second kind of
    // failure. The entry on the rows comes before the attempt, so it appears even though the
    // attempt fails.
    const Case cases[] = {
        {"header: no such directory", dir.file("none/s.txt"), true, 15,
         "error opening \n" + dir.file("none/s.txt") + "\n"},
        {"header: device full", "/dev/full", true, 18, "error writing /dev/full\n"},
        {"rows: device full", "/dev/full", false, 18,
         "write /dev/full(48 of 2097152 buffer-bytes)\nerror writing /dev/full\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CapturedDiagnostics diag;
        std::string name = c.name;
        {
            ZoneStatistic statistic(diag.stream(), nullptr, 0, 0, zones.table, 3, 2001, 3, name, "", 0, nullptr);
            std::vector<StatisticFileRecord> records(2);
            if (c.header) {
                EXPECT_EQ(thrownCode([&] { statistic.writeHeader("v", "m", records.data(), 1); }), c.thrown);
                // A record is taken only after the header has been written, so a failure leaves
                // nothing registered.
                EXPECT_TRUE(records[0].isFree());
            }
            statistic.resetStep();
            // Puts one row into the buffer, so that the destructor would have something to write
            // if it did not remember the failure.
            statistic.endStep(StepDate{2020, 1, 1, 0});
            if (!c.header) {
                EXPECT_EQ(thrownCode([&] { statistic.flushRows(); }), c.thrown);
            }
        }
        // One entry: the destructor does not try the failed file again.
        EXPECT_EQ(diag.console(), c.entry);
    }
}

TEST(StatisticFileRecords, RegisterInTheFirstFreeRecord) {
    ZoneFixture zones;
    korvo_test::TempDir dir;
    std::vector<StatisticFileRecord> records(3);
    const double taken = 0.0;
    records[0].latestValues = &taken;
    std::vector<std::unique_ptr<ZoneStatistic>> statistics;
    std::vector<int> indices;
    for (int i = 0; i < 3; ++i) {
        std::string name = dir.file("s" + std::to_string(i));
        statistics.push_back(
            std::make_unique<ZoneStatistic>(nullptr, nullptr, 0, 0, zones.table, 3, 2001, 3, name, "", 0, nullptr));
        indices.push_back(statistics.back()->writeHeader("v", "m", records.data(), 2));
    }
    // With record 0 taken and only two records offered, the first statistic gets record 1 and the
    // others go without one.
    EXPECT_EQ(indices, (std::vector<int>{1, -1, -1}));  // record 2 lies beyond the number given
    EXPECT_EQ(records[1].columnCount, 4);
    // Zone arrays of a record count from 0, so element 2 is the third zone; the element behind the
    // last zone is the catchment, with a fraction of 1.
    EXPECT_EQ(records[1].zoneCodes[2], 7);
    EXPECT_DOUBLE_EQ(records[1].areaFractions[0], 4.0 / 7.0);
    EXPECT_EQ(records[1].areaFractions[3], 1.0);
    EXPECT_EQ(records[1].secondValues[0], 0.0);
    EXPECT_TRUE(records[2].isFree());
    // Frees the record of this statistic alone; record 0 belongs to the test and stays taken.
    statistics[0].reset();
    EXPECT_TRUE(records[1].isFree());
    EXPECT_FALSE(records[0].isFree());
    EXPECT_EQ(firstFreeStatisticFileRecord(records.data(), 3), 1);
}

// A run that ends inside an interval leaves its last steps in no row; the
// log says so, as for the sums of a grid over an unfinished period: 72
// hourly steps with an interval of 7 leave 2 steps, with 8 none.
TEST(ZoneStatistic, RunEndingInsideAnIntervalIsNamed) {
    struct Case {
        const char* what;
        int statcode;
        int steps;
        const char* warning;  // nullptr: none
    };
    // The steps left over are the remainder of the division: 72 = 10 * 7 + 2 and 3 = 1 * 2 + 1. If
    // the division leaves nothing, no warning may appear.
    const Case cases[] = {
        {"interval 7, 72 steps", 2007, 72,
         "the run ends before the end of its interval of 7 steps: the last row of "
         "the statistics table <file> is not written, 2 steps of it were summed"},
        {"interval 8, 72 steps", 2008, 72, nullptr},
        {"interval 1", 1001, 5, nullptr},
        {"catchment sum, interval 2, 3 steps", 3002, 3,
         "the run ends before the end of its interval of 2 steps: the last row of the statistics table <file> is "
         "not written, 1 steps of it were summed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        korvo_test::TempDir dir;
        ZoneFixture zones;
        CapturedDiagnostics diag;
        std::string name = dir.file("s.txt");
        int rows = 0;
        {
            ZoneStatistic statistic(diag.stream(), nullptr, 0, 0, zones.table, 3, c.statcode, 3, name, "", 0, nullptr);
            statistic.writeHeader("temperature", "meteo", nullptr, 0);
            for (int t = 1; t <= c.steps; ++t) {
                statistic.resetStep();
                statistic.addCell(1, 1, 1, 1.0, 1.0);
                // Hours run from 1 to 24: step 24 is hour 24 of day 1 and step 25 is hour 1 of day
                // 2.
                statistic.endStep(StepDate{2020, 1, 1 + (t - 1) / 24, (t - 1) % 24 + 1});
            }
            // Whole intervals only, as the unfinished one gives no row: 72 / 7 = 10.
            rows = c.steps / (c.statcode % 1000);
        }
        EXPECT_EQ(korvo_test::splitLines(korvo_test::readFile(name)).size(), 3u + static_cast<std::size_t>(rows));
        // Filled after the block above, because the warning is made when the statistic is
        // destroyed.
        std::vector<std::string> warnings;
        for (const std::string& entry : diag.entries(2))
            if (entry.find("the run ends before") != std::string::npos) warnings.push_back(entry);
        if (!c.warning) {
            // GoogleTest evaluates the streamed text only on failure, so `front` is not called on
            // an empty list.
            EXPECT_TRUE(warnings.empty()) << warnings.front();
            continue;
        }
        std::string expected = c.warning;
        expected.replace(expected.find("<file>"), 6, name);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(expected), std::string::npos) << warnings[0];
    }
}
