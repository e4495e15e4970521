// The golden run: the example catchment over January and the first days of
// February 2020 (daily, monthly and catchment outputs all written at least
// once) must give every output file as recorded in
// tests/data/examples/golden_run.txt: the same files with the same layout,
// and per file and variable the same count of values and sums, minima and
// maxima within the relative tolerance of the printed precision
// (tests/examples/output_record.h). A faster form of a computation that
// moves results in their last bits passes; a change of the physics fails
// with the file, the variable and by how much it moved, the largest first.
//
// The record holds every file of the output directory and the derived grids
// that the run writes beside the input grids ("*.intern*", named "run/...").
// When an output changes on purpose, the failing test prints the record of
// the new run; with KORVO_GOLDEN_RUN_RECORD set to a file name it also
// writes it there (from the repository's directory):
//   KORVO_GOLDEN_RUN_RECORD=$PWD/tests/data/examples/golden_run.txt build/korvo_tests --gtest_filter='*GoldenRun*'
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "../support/korvo_process.h"
#include "../support/test_files.h"
#include "example_copy.h"
#include "output_record.h"

namespace {

// Adds every file of the directory whose name holds `part`, named prefix +
// file name.
void addToRecord(korvo_test::OutputRecord& record, const std::string& directory, const std::string& prefix,
                 const std::string& part) {
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = prefix + entry.path().filename().string();
        if (entry.is_regular_file() && name.find(part) != std::string::npos)
            record[name] = korvo_test::recordOfContent(korvo_test::readFile(entry.path().string()));
    }
}

const char kRecordHeader[] =
    "# The golden run of the example catchment (tests/examples/example_golden_run_test.cpp): per file its\n"
    "# layout, per variable: count, nodata count, sum, sum of magnitudes, position-weighted sum, minimum,\n"
    "# maximum, relative tolerance.\n";

}  // namespace

TEST(ExampleCatchment, GoldenRunGivesTheRecordedOutputs) {
    korvo_test::TempDir dir;
    korvo_test::copyExample(dir);
    std::string control = korvo_test::readFile(dir.file("catchment.ctl"));
    const std::string year = "31     end day\n12     end month";
    ASSERT_NE(control.find(year), std::string::npos);
    control.replace(control.find(year), year.size(), "3      end day\n2      end month");
    korvo_test::writeFile(dir.file("catchment.ctl"), control);

    const korvo_test::Outcome run = korvo_test::runKorvo(dir.path(), "catchment.ctl");
    ASSERT_EQ(run.status, 0) << run.console;

    const korvo_test::OutputRecord expected =
        korvo_test::parseRecord(korvo_test::readFile(std::string(KORVO_TEST_DATA_DIR) + "/examples/golden_run.txt"));
    korvo_test::OutputRecord actual;
    addToRecord(actual, dir.file("output"), "", "");
    addToRecord(actual, dir.path(), "run/", ".intern");
    ASSERT_FALSE(expected.empty());
    const std::string newRecord = kRecordHeader + korvo_test::recordText(actual);
    if (const char* path = std::getenv("KORVO_GOLDEN_RUN_RECORD")) std::ofstream(path) << newRecord;
    const std::string report = korvo_test::differenceReport(expected, actual, newRecord);
    EXPECT_TRUE(report.empty()) << report;
}

TEST(ExampleCatchment, GoldenRunRecordShowsWhatMovedAndHowMuch) {
    // A grid and a table as the run writes them.
    const std::string grid =
        "ncols\t3\nnrows\t1\nxllcorner\t0.000000\nyllcorner\t0.000000\ncellsize\t1.000000\n"
        "nodata_value\t-9999.000000\n1.5\t-9999\t2.25\n";
    const std::string table = "year\tmonth\tvalue\n2020\t1\t0.123456\n2020\t2\t123456\n";
    const std::string state = "0.10000000000000001 2.5000000000000004\n";
    // A lake table: its balance error is round-off of the volume's terms.
    const std::string lake =
        "V[m3]\tErr[m3]\n100000.00000000001\t1.4551915228366852e-11\n"
        "100001.50000000001\t-2.9103830456733704e-11\n";
    korvo_test::OutputRecord recorded;
    recorded["g.asc"] = korvo_test::recordOfContent(grid);
    recorded["t.txt"] = korvo_test::recordOfContent(table);
    recorded["s.ftz"] = korvo_test::recordOfContent(state);
    recorded["lake.txt"] = korvo_test::recordOfContent(lake);
    EXPECT_EQ(recorded["g.asc"].variables["cells"].count, 2);
    EXPECT_EQ(recorded["g.asc"].variables["cells"].nodata, 1);
    EXPECT_EQ(recorded["g.asc"].variables["cells"].sum, 3.75);
    EXPECT_EQ(recorded["t.txt"].variables["column 3"].maximum, 123456);
    EXPECT_EQ(recorded["s.ftz"].variables["column 2"].tolerance, 1e-12);
    // The text form reads back as it was.
    EXPECT_TRUE(
        korvo_test::recordDifferences(recorded, korvo_test::parseRecord(korvo_test::recordText(recorded))).empty());

    struct Case {
        const char* what;
        std::string file, content;
        std::string expectedStart;  // of the first (largest) difference; empty: matches
    };
    const Case cases[] = {
        {"the same output", "g.asc", grid, ""},
        {"a cell in the last printed digit", "t.txt", "year\tmonth\tvalue\n2020\t1\t0.123457\n2020\t2\t123456\n", ""},
        {"a state in its last bits", "s.ftz", "0.10000000000000002 2.5000000000000004\n", ""},
        {"a state beyond 1e-12", "s.ftz", "0.10000000001 2.5000000000000004\n", "s.ftz column 1 sum"},
        {"a cell moved by a tenth", "g.asc",
         "ncols\t3\nnrows\t1\nxllcorner\t0.000000\nyllcorner\t0.000000\ncellsize\t1.000000\n"
         "nodata_value\t-9999.000000\n1.65\t-9999\t2.25\n",
         "g.asc cells minimum 1.65, recorded 1.5: moved by 0.15"},
        {"two cells swapped", "g.asc",
         "ncols\t3\nnrows\t1\nxllcorner\t0.000000\nyllcorner\t0.000000\ncellsize\t1.000000\n"
         "nodata_value\t-9999.000000\n2.25\t-9999\t1.5\n",
         "g.asc cells position-weighted sum"},
        {"a cell without data", "g.asc",
         "ncols\t3\nnrows\t1\nxllcorner\t0.000000\nyllcorner\t0.000000\ncellsize\t1.000000\n"
         "nodata_value\t-9999.000000\n-9999\t-9999\t2.25\n",
         "g.asc cells values 1 (nodata 2), recorded 2 (nodata 1)"},
        {"the balance error in other round-off", "lake.txt",
         "V[m3]\tErr[m3]\n100000.00000000001\t-3.637978807091713e-12\n100001.50000000001\t5.820766091346741e-11\n", ""},
        {"a balance error of a tenth of a m3", "lake.txt",
         "V[m3]\tErr[m3]\n100000.00000000001\t0.1\n100001.50000000001\t-2.9103830456733704e-11\n", "lake.txt column 2"},
        {"the volume beyond 1e-12", "lake.txt",
         "V[m3]\tErr[m3]\n100000.00000100001\t1.4551915228366852e-11\n100001.50000000001\t-2.9103830456733704e-11\n",
         "lake.txt column 1"},
        {"a column more", "t.txt", "year\tmonth\tvalue\n2020\t1\t0.123456\t1\n2020\t2\t123456\t1\n", "t.txt: layout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        korvo_test::OutputRecord actual = recorded;
        actual[c.file] = korvo_test::recordOfContent(c.content);
        const std::vector<std::string> differences = korvo_test::recordDifferences(recorded, actual);
        if (c.expectedStart.empty()) {
            EXPECT_TRUE(differences.empty()) << differences.front();
        } else {
            ASSERT_FALSE(differences.empty());
            EXPECT_EQ(differences.front().substr(0, c.expectedStart.size()), c.expectedStart) << differences.front();
        }
    }
    korvo_test::OutputRecord fewer = recorded;
    fewer.erase("t.txt");
    EXPECT_EQ(korvo_test::recordDifferences(recorded, fewer), std::vector<std::string>{"t.txt: missing"});
}
