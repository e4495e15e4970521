// The file exchange of the external coupling: names resolved, grids and a
// zone statistic accumulated over steps and written with the inform
// semaphore file, and grids of the other model read back with the wait,
// rename and delete rules.
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "controlfile/reader_fixture.h"
#include "coupling/external_coupling.h"
#include "framework/output/statistic_file_record.h"

using korvo_test::ReaderFixture;
using korvo_test::readFile;
using korvo_test::writeFile;

namespace {

// The tests drive one ExternalCoupling through the calls in a fixed order: readSettings takes a
// control file section, resolveExternalNames binds its names to grids and statistic records,
// accumulateExternalGrids runs once a step, then writeExternalGrids and readExternalGrids exchange
// the files. The fixture holds the grids, the statistic arrays and one test directory; tests
// change the grids and arrays in place between calls and compare the files or grids that result.
// Errors come back as the thrown code, with -1 expected where nothing is thrown.
constexpr double kNodata = -9999.0;

// A text grid of the fixture's geometry (2 rows, 3 columns).
std::string textGrid(const std::vector<double>& values) {
    std::ostringstream text;
    text << "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 100\nNODATA_value -9999\n";
    // The 3 has to match ncols in the header: with six values the line breaks follow indices 2 and
    // 5, so the text ends in "4 5 6" and a newline for the values 1 to 6.
    for (std::size_t i = 0; i < values.size(); ++i) text << values[i] << (i % 3 == 2 ? "\n" : " ");
    return text.str();
}

// The cell values of a text grid file, row by row.
std::vector<double> gridValues(const std::string& fileName) {
    std::istringstream in(readFile(fileName));
    std::string word;
    // The header is six lines of a key and a value, so twelve words are skipped before the cells;
    // a header line more or less would shift the values.
    for (int i = 0; i < 12; ++i) in >> word;
    std::vector<double> values;
    double value = 0.0;
    while (in >> value) values.push_back(value);
    return values;
}

// The size check comes first because the loop indexes both vectors. ASSERT_EQ leaves only this
// helper, so the calling test goes on with its next expectation.
void expectValues(const std::vector<double>& values, const std::vector<double>& expected, const std::string& what) {
    ASSERT_EQ(values.size(), expected.size()) << what;
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], expected[i], 1e-6) << what << " cell " << i;
}

// A 2 x 3 catchment whose cell (2, 3) lies outside, with the grid
// "soil_storage" to write and "GWTableExtern", "rain" and "snow" to read.
class ExchangeTest : public ::testing::Test {
protected:
    ExchangeTest() {
        fixture.useGridTable(2, 3);
        fixture.addGrid(1, "zones", "zones.asc", {{1, 1, 2}, {2, 2, -9999}});
        storage = fixture.addGrid(3, "soil_storage", "", {{0, 0, 0}, {0, 0, kNodata}});
        // These are the indices of the four exchange grids; the range 1 to 2 covers both rows,
        // since rows and columns of a Grid count from 1 here.
        for (int i : {3, 4, 5, 6}) {
            fixture.registry.entry(i).firstRow = 1;
            fixture.registry.entry(i).lastRow = 2;
        }
        groundwater = fixture.addGrid(4, "GWTableExtern", "", {{0, 0, 0}, {0, 0, 0}});
        rain = fixture.addGrid(5, "rain", "", {{0, 0, 0}, {0, 0, 0}});
        snow = fixture.addGrid(6, "snow", "", {{0, 0, 0}, {0, 0, 0}});
        PartServices& reader = fixture.reader;
        reader.run.cellsize = 100.0;
        reader.run.output.WriteAsciiGrids = true;
        // Both directories are the one test directory, so a name such as gw.asc means the same
        // file when written and when read, which the round trip needs.
        reader.run.output.InitialStateDirectory = fixture.dir.path() + "/";
        reader.run.output.DefaultOutputDirectory = fixture.dir.path() + "/";

        // Two zones and the catchment column.
        record.columnCount = 3;
        // The record refers to the fixture's own arrays, so a test that sets latest[0] before an
        // accumulate call changes what the coupling sees, without resolving again.
        record.latestValues = latest;
        record.secondValues = second;
        record.areaFractions = fractions;
        record.zoneCodes = codes;
        record.title = &title;
        record.lastColumnIsTotal = true;
    }

    // Returns the code thrown while the section is parsed. The cursor's stream is closed
    // beforehand, so the coupling's readSettings starts without an open one.
    int readSettings(const std::string& section) {
        fixture.open(section);
        fixture.cursor.stream.close();
        return thrownCode([&] { coupling.readSettings(fixture.reader, fixture.cursor); });
    }
    // Needs readSettings first, since the names to look up come from the section. The 3 is the
    // length of records and has to change with it.
    int resolve() {
        return thrownCode([&] { coupling.resolveExternalNames(fixture.reader, records, 3); });
    }
    std::string file(const std::string& name) const { return fixture.dir.file(name); }
    // Files of the test directory whose names start with `start` (a renamed grid).
    int filesStartingWith(const std::string& start) const {
        int count = 0;
        // rfind with position 0 can match only at the start of the name. A prefix is compared
        // because the renamed file's name goes on after the date and hour with a part the tests
        // leave open.
        for (const auto& item : std::filesystem::directory_iterator(fixture.dir.path()))
            if (item.path().filename().string().rfind(start, 0) == 0) ++count;
        return count;
    }
    std::string lastFatal() const {
        const std::vector<std::string> fatal = fixture.fatalEntries();
        // The empty string lets a comparison fail normally when no fatal entry was made; back() on
        // an empty vector would be undefined.
        return fatal.empty() ? std::string() : fatal.back();
    }

    // Declared before the coupling, so it is destroyed after it, and the registry and test
    // directory outlive the object that works with them.
    ReaderFixture fixture;
    ExternalCoupling coupling;
    Grid storage = nullptr;
    Grid groundwater = nullptr;
    Grid rain = nullptr;
    Grid snow = nullptr;
    // The section asks for "storage_submodel", which is only a part of this title, so the lookup
    // has to match within the title and not the whole of it.
    std::string title = "soil storage_submodel:soil_model";
    double latest[3] = {};
    double second[3] = {};
    double fractions[3] = {0.4, 0.6, 1.0};
    double codes[3] = {1, 2, 0};
    StatisticFileRecord records[3];
    // Only the middle record is filled, so finding it shows that the lookup goes by title and does
    // not just take the first entry.
    StatisticFileRecord& record = records[1];
};

// Each list begins with its count. The three grids to read take four words each, the last being
// the rename code; the four grids to write take file, internal name and write code. The semaphore
// file waited for and the one written, with the text step_done, are both other.sem, so a write
// releases the next read.
const char kExchangeSection[] =
    "[ExternalCoupling]\n1\nother.sem\n5\nH\n60\n"
    "3\ngw.asc GWTableExtern 0 1 rain.asc rain 0 0 snow.asc snow 0 2\n"
    "4\ngw.asc soil_storage Mean rain.asc soil_storage Sum snow.asc soil_storage SumTotal_DMY "
    "now.asc soil_storage Current\n"
    "1\nstat.txt storage_submodel Mean\n"
    "other.sem\nstep_done\n";

}  // namespace

// One round: the grids written for the other model are read back as if it
// had written them (the names of both sides are the same here).
TEST_F(ExchangeTest, AccumulateWriteAndReadBackEveryWriteCode) {
    ASSERT_EQ(readSettings(kExchangeSection), -1) << fixture.console.str();
    ASSERT_EQ(resolve(), -1) << fixture.console.str();
    ASSERT_EQ(coupling.statisticEntries[0].record, &record);
    // Three steps: the storage is k, 2k, 3k at step k [mm]; cell (2, 2) has
    // no data at the second step.
    for (int step = 1; step <= 3; ++step) {
        // Cell (1, 1) gets 1, 2 and 3, giving the sum 6 and the mean 2. Cell (2, 2) gets 5, nodata
        // and 5: the single gap makes its mean and sums nodata, while Current still shows the 5 of
        // the last step.
        setGridRows(storage, {{1.0 * step, 2.0 * step, 3.0 * step}, {4.0 * step, step == 2 ? kNodata : 5.0, kNodata}});
        latest[0] = step;
        latest[1] = 10.0 * step;
        // The total column gets 100, 200 and 300, and the file's average line shows their mean
        // 200. Weighting the zone means 2 and 20 by their fractions would give 12.8, so the stored
        // column is what counts.
        latest[2] = 100.0 * step;
        coupling.accumulateExternalGrids(fixture.reader);
    }
    EXPECT_EQ(coupling.stepCounter, 3);
    // With all three flags true, the SumTotal_DMY entry also leaves dated day, month and year
    // copies beside snow.asc.
    coupling.writeExternalGrids(fixture.reader, StepDate{2020, 12, 31, 23}, true, true, true);

    expectValues(gridValues(file("gw.asc")), {2, 4, 6, 8, kNodata, kNodata}, "Mean");
    expectValues(gridValues(file("rain.asc")), {6, 12, 18, 24, kNodata, kNodata}, "Sum");
    expectValues(gridValues(file("snow.asc")), {6, 12, 18, 24, kNodata, kNodata}, "SumTotal_DMY");
    expectValues(gridValues(file("now.asc")), {3, 6, 9, 12, 5, kNodata}, "Current");
    for (const char* copy : {"SumTotal_EndOf_Day_2020_12_31_snow.asc", "SumTotal_EndOf_Month_2020_12_snow.asc",
                             "SumTotal_EndOf_Year_2020_snow.asc"})
        expectValues(gridValues(file(copy)), {6, 12, 18, 24, kNodata, kNodata}, copy);
    // Three columns make "2 zones" because the last one is the total; it is written as "average"
    // instead of with its zone code.
    EXPECT_EQ(readFile(file("stat.txt")),
              "date: 2020-12-31 hour: 23h\nsoil storage_submodel:soil_model; 2 zones\n1\t2.000000\n2\t20.000000\n"
              "average\t200.000000\n");
    EXPECT_EQ(readFile(file("other.sem")), "step_done\n");

    // Read back: the mean with rename code 1, the sum with 0 (deleted), the
    // total with 2 (kept); the semaphore file goes.
    ASSERT_EQ(thrownCode([&] {
                  coupling.readExternalGrids(fixture.reader, StepDate{2020, 12, 31, 23});
              }),
              -1)
        << fixture.console.str();
    const double mean[2][3] = {{2, 4, 6}, {8, kNodata, kNodata}};
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 3; ++c) {
            EXPECT_EQ(groundwater[r][c], mean[r - 1][c - 1]) << r << "," << c;
            // The nodata case is kept apart because three times -9999 would be -29997. The other
            // cells compare exactly, as they are small whole numbers.
            EXPECT_EQ(rain[r][c], mean[r - 1][c - 1] == kNodata ? kNodata : 3 * mean[r - 1][c - 1]) << r << "," << c;
            EXPECT_EQ(snow[r][c], rain[r][c]) << r << "," << c;
        }
    EXPECT_FALSE(std::filesystem::exists(file("gw.asc")));
    EXPECT_EQ(filesStartingWith("gw.asc_2020_12_31_23_"), 1);
    EXPECT_FALSE(std::filesystem::exists(file("rain.asc")));
    EXPECT_TRUE(std::filesystem::exists(file("snow.asc")));
    EXPECT_FALSE(std::filesystem::exists(file("other.sem")));

    // Mean and Sum start again, the running total goes on.
    setGridRows(storage, {{1, 1, 1}, {1, 1, kNodata}});
    coupling.accumulateExternalGrids(fixture.reader);
    coupling.writeExternalGrids(fixture.reader, StepDate{2021, 1, 1, 0}, false, false, false);
    expectValues(gridValues(file("gw.asc")), {1, 1, 1, 1, 1, kNodata}, "Mean after the write");
    expectValues(gridValues(file("rain.asc")), {1, 1, 1, 1, 1, kNodata}, "Sum after the write");
    // The earlier total plus 1 gives 6 + 1 = 7 and 24 + 1 = 25. Cell (2, 2) stays nodata in the
    // running total although its mean and sum have recovered to 1.
    expectValues(gridValues(file("snow.asc")), {7, 13, 19, 25, kNodata, kNodata}, "SumTotal after the write");
    EXPECT_FALSE(std::filesystem::exists(file("SumTotal_EndOf_Day_2021_01_01_snow.asc")));
    EXPECT_TRUE(fixture.fatalEntries().empty());
}

TEST_F(ExchangeTest, PeriodCopiesFollowTheLettersOfTheWriteCode) {
    ASSERT_EQ(readSettings("[ExternalCoupling]\n1\nother.sem\n5\nH\n60\n0\n2\nd.asc soil_storage SumTotal_D "
                           "my.asc soil_storage SumTotal_MY\n0\nkorvo.sem\nx\n"),
              -1);
    ASSERT_EQ(resolve(), -1);
    coupling.accumulateExternalGrids(fixture.reader);
    // All period flags are true, so a copy that is absent can only be due to the letters: D gives
    // the day copy, MY the month and year copies.
    coupling.writeExternalGrids(fixture.reader, StepDate{2020, 12, 31, 23}, true, true, true);
    EXPECT_TRUE(std::filesystem::exists(file("SumTotal_EndOf_Day_2020_12_31_d.asc")));
    EXPECT_FALSE(std::filesystem::exists(file("SumTotal_EndOf_Month_2020_12_d.asc")));
    EXPECT_FALSE(std::filesystem::exists(file("SumTotal_EndOf_Day_2020_12_31_my.asc")));
    EXPECT_TRUE(std::filesystem::exists(file("SumTotal_EndOf_Month_2020_12_my.asc")));
    EXPECT_TRUE(std::filesystem::exists(file("SumTotal_EndOf_Year_2020_my.asc")));
}

TEST_F(ExchangeTest, ReadTheOtherModelsGridsWithEachRenameCode) {
    ASSERT_EQ(readSettings(kExchangeSection), -1);
    ASSERT_EQ(resolve(), -1);
    writeFile(file("gw.asc"), textGrid({1, 2, 3, 4, 5, 6}));
    writeFile(file("rain.asc"), textGrid({7, 8, 9, 10, 11, 12}));
    writeFile(file("snow.asc"), textGrid({-1, -2, -3, -4, -5, -6}));
    writeFile(file("other.sem"), "go\n");
    ASSERT_EQ(thrownCode([&] {
                  coupling.readExternalGrids(fixture.reader, StepDate{2020, 5, 6, 7});
              }),
              -1)
        << fixture.console.str();
    EXPECT_EQ(groundwater[1][1], 1.0);
    EXPECT_EQ(groundwater[2][3], 6.0);
    // The values fill the grid row by row, so the fourth one, 10, lands in row 2, column 1.
    EXPECT_EQ(rain[2][1], 10.0);
    EXPECT_EQ(snow[1][2], -2.0);
    // Rename code 1: renamed with the date; 0: deleted; 2: kept. The semaphore goes.
    EXPECT_FALSE(std::filesystem::exists(file("gw.asc")));
    EXPECT_EQ(filesStartingWith("gw.asc_2020_05_06_07_"), 1);
    EXPECT_FALSE(std::filesystem::exists(file("rain.asc")));
    EXPECT_TRUE(std::filesystem::exists(file("snow.asc")));
    EXPECT_FALSE(std::filesystem::exists(file("other.sem")));
}

TEST_F(ExchangeTest, WaitsForAHalfWrittenGridAndNeverForEver) {
    // Rename code 2 keeps gw.asc after a read, so the later waits in this test find a complete
    // grid until it is overwritten.
    ASSERT_EQ(readSettings("[ExternalCoupling]\n1\nother.sem\n5\nH\n60\n1\ngw.asc GWTableExtern 0 2\n0\n0\n"
                           "korvo.sem\nx\n"),
              -1);
    ASSERT_EQ(resolve(), -1);
    coupling.waitLimit = 5000;
    // The header announces six values; the other model writes the rest later.
    const std::string whole = textGrid({1, 2, 3, 4, 5, 6});
    // The last six characters are "4 5 6" and the newline, so exactly the second row is missing.
    writeFile(file("gw.asc"), whole.substr(0, whole.size() - 6));
    writeFile(file("other.sem"), "go\n");
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        writeFile(file("gw.asc"), whole);
    });
    const int thrown = thrownCode([&] { coupling.readExternalGrids(fixture.reader, StepDate{2020, 1, 1, 0}); });
    // The join has to come before the assertion: a failed ASSERT_EQ returns from the test, and
    // destroying a thread that is still joinable ends the whole program.
    other.join();
    ASSERT_EQ(thrown, -1) << fixture.console.str();
    EXPECT_EQ(groundwater[2][3], 6.0);

    // Without the semaphore file, or with a grid that stays incomplete, the
    // wait ends with the time limit.
    coupling.waitLimit = 50;
    const std::string semaphore = file("other.sem");
    // The successful read above deleted the semaphore file, so this wait times out although gw.asc
    // is complete. The code is 1010 for both kinds of timeout; only the message tells them apart.
    EXPECT_EQ(thrownCode([&] { coupling.readExternalGrids(fixture.reader, StepDate{2020, 1, 1, 1}); }), 1010);
    EXPECT_EQ(lastFatal(), ReaderFixture::fileForm("FATAL: external coupling: no semaphore file after waiting 50 ms "
                                                   "for the semaphore file " +
                                                   semaphore +
                                                   "\npossible reason: the external model has stopped or writes "
                                                   "elsewhere"));
    writeFile(semaphore, "go\n");
    writeFile(file("gw.asc"), whole.substr(0, whole.size() - 6));
    EXPECT_EQ(thrownCode([&] { coupling.readExternalGrids(fixture.reader, StepDate{2020, 1, 1, 1}); }), 1010);
    EXPECT_NE(lastFatal().find("the external grid " + file("gw.asc") +
                               " is missing or incomplete after waiting 50 ms "
                               "for the semaphore file " +
                               semaphore),
              std::string::npos)
        << lastFatal();
    EXPECT_EQ(groundwater[2][3], 6.0) << "an incomplete grid is not read";
}

TEST_F(ExchangeTest, SemaphoreFileThatCannotBeDeletedEndsWith1001) {
    // With no grids to read, waiting for the semaphore and deleting it is the only work left.
    ASSERT_EQ(readSettings("[ExternalCoupling]\n1\nother.sem\n5\nH\n60\n0\n0\n0\nkorvo.sem\nx\n"), -1);
    ASSERT_EQ(resolve(), -1);
    // A directory that is not empty cannot be deleted as a file.
    std::filesystem::create_directories(file("other.sem/inside"));
    EXPECT_EQ(thrownCode([&] { coupling.readExternalGrids(fixture.reader, StepDate{2020, 1, 1, 0}); }), 1001);
    EXPECT_EQ(lastFatal(), ReaderFixture::fileForm("FATAL: error deleting semaphore file " + file("other.sem")));
}

TEST_F(ExchangeTest, NamesThatAreNotFound) {
    const std::string head = "[ExternalCoupling]\n1\nother.sem\n5\nH\n60\n";
    const std::string reason = "\npossible reason: internal name of the grid is wrong (case sensitive!)";
    struct Case {
        std::string lists;
        int code;
        std::string fatal;
    };
    // Each name misses narrowly: by case, by a hyphen for an underscore, and by snow_model for the
    // soil_model in the title. The code tells which list failed: 1003 read, 1004 write, 1005
    // statistic.
    const Case cases[] = {
        {"1\ngw.asc gwtableextern 0 1\n0\n0\n", 1003,
         "error looking for internal grid to read from gw.asc, with internal name \"gwtableextern\"" + reason},
        {"0\n1\nse.asc soil-storage Mean\n0\n", 1004,
         "error looking for internal grid to write to se.asc with internal name \"soil-storage\"" + reason},
        {"0\n0\n1\nst.txt snow_model Sum\n", 1005,
         "error looking for zonal statistic with internal name \"snow_model\"\npossible reason: name of the "
         "statistic entity is wrong (case sensitive!)"},
    };
    for (const Case& c : cases) {
        // The section itself is accepted; an unknown name shows up only when it is resolved.
        ASSERT_EQ(readSettings(head + c.lists + "korvo.sem\nx\n"), -1) << c.lists;
        EXPECT_EQ(resolve(), c.code) << c.lists;
        EXPECT_EQ(lastFatal(), ReaderFixture::fileForm("FATAL: -----------------error------------\n" + c.fatal));
    }
}

TEST_F(ExchangeTest, OverlongNamesAndWriteCodesAreSettingErrors) {
    const std::string head = "[ExternalCoupling]\n1\nother.sem\n5\nH\n60\n";
    // One character over the limit: internal names may have 50 characters and write codes 49.
    // Dropping the first character with substr(1) gives the longest accepted texts.
    const std::string name(51, 'g');
    const std::string code(50, 'c');
    const std::string lists[] = {"1\ngw.asc " + name + " 0 1\n0\n0\n", "0\n1\nse.asc soil_storage " + code + "\n0\n",
                                 "0\n0\n1\nst.txt " + name + " Mean\n"};
    for (const std::string& list : lists) {
        EXPECT_EQ(readSettings(head + list + "korvo.sem\nx\n"), 10) << list;
        EXPECT_NE(lastFatal().find("characters"), std::string::npos) << lastFatal();
    }
    // At the limits the texts are taken.
    EXPECT_EQ(readSettings(head + "0\n1\nse.asc " + name.substr(1) + " " + code.substr(1) + "\n0\nkorvo.sem\nx\n"), -1);
}
