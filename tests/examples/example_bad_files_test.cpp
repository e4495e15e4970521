// Runs of the korvo program on a copy of the example catchment with one value
// that cannot be valid: in a rule table, the observed-discharge file and its
// column, the ice_firn grid, a snow survey, the warm-start file and a state
// grid. Each ends with its exit code and one entry naming the file or
// section, the place and the value, or (a survey value) goes on with a
// WARNING and the cell unobserved.
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

#include "../support/korvo_process.h"
#include "../support/test_files.h"
#include "example_copy.h"

using korvo_test::readFile;
using korvo_test::replaceOnce;
using korvo_test::writeFile;

namespace {

using korvo_test::applyChanges;

struct Case {
    const char* what;
    std::vector<korvo_test::FileChange> changes;
    int status;
    std::string entry;  // as the console shows it (without the level word)
};

}  // namespace

TEST(ExampleCatchment, ValuesThatCannotBeValidInInputFiles) {
    const Case cases[] = {
        {"negative release in a rule table",
         {{"catchment.ctl", "180000  1.5", "180000  -1.5"}},
         226,
         "section [abstraction_rule_reservoir_1]: row 3, rule 1: the rate -1.5 is below 0 (the rule columns hold "
         "the rates in m3/s, 0 or more)"},
        {"observed column beyond the file",
         {{"catchment.ctl", "4 1    subbasin 4", "4 2    subbasin 4"}},
         203,
         "[routing_model]: the column descriptor of subbasin 4 names column 2 of observed_discharge.txt, which has 1 "
         "value columns behind its date (columns from 1; 0: no comparison)"},
        {"nan in the observed file",
         {{"observed_discharge.txt", "2020 1 3 24 0.420", "2020 1 3 24 nan"}},
         203,
         "line 5: \"nan\" is no finite number (a row holds year, month, day, hour and 1 value)"},
        {"a date of the observed file that is no calendar date",
         {{"observed_discharge.txt", "2020 1 3 24 0.420", "2020 1 32 24 0.420"}},
         52,
         "observed_discharge.txt, line 5: 32.1.2020 24 h is no calendar date (year 1..9999, month 1..12, a day of "
         "the month, hour 0..24)"},
        {"a station row that lost a value",
         {{"precipitation.txt", "2020 1 2 24 2.6 3.5 3.6 4.0 4.1", "2020 1 2 24 3.5 3.6 4.0 4.1"}},
         52,
         "precipitation.txt, line 7: the row holds 4 values, the header has 5 stations (lines 2 to 4); a missing "
         "value is written as -9999"},
        // 1050, beyond the 8 bits of a process status.
        {"a first station row without any value",
         {{"precipitation.txt", "2020 1 1 24 0.0 0.0 0.6 0.8 0.0", "2020 1 1 24 -9999 -9999 -9999 -9999 -9999"}},
         255,
         "precipitation.txt: there is no grid of a previous step to keep, and the model reads precipitation"},
        {"unknown code in the ice_firn grid",
         {{"ice_firn.asc", " 1 2 ", " 3 2 "}},
         80,
         "the ice_firn grid ice_firn.asc holds the code 3 at row 25 and col 55 (1 ice, 2 firn, -9999 no glacier)"},
        {"negative snow survey value",
         {{"snow_survey_list.txt", "2020 2 15 24", "2020 1 2 24"}, {"snow_survey.asc", " 16.2 ", " -16.2 "}},
         0,
         "snow_survey.asc: 1 cell(s) hold no usable value of snow_storage_total (an amount from 0 to 1e18), first "
         "row "},
    };
    for (const Case& c : cases) {
        korvo_test::TempDir dir;
        korvo_test::copyExampleForThreeDays(dir);
        applyChanges(dir, c.changes);
        const korvo_test::Outcome run = korvo_test::runKorvo(dir.path(), "catchment.ctl");
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.console;
        EXPECT_NE(run.console.find(c.entry), std::string::npos) << c.what << "\n" << run.console;
    }
}

// A warm start from the file a run of three days wrote, with one value
// changed.
TEST(ExampleCatchment, ValuesThatCannotBeValidInTheWarmStartFile) {
    korvo_test::TempDir cold;
    korvo_test::copyExampleForThreeDays(cold);
    const korvo_test::Outcome first = korvo_test::runKorvo(cold.path(), "catchment.ctl");
    ASSERT_EQ(first.status, 0) << first.console;
    const std::string written = readFile(cold.file("output/storage.ftz"));
    std::smatch match;
    ASSERT_TRUE(std::regex_search(written, match, std::regex("\n[0-9.e+]+  \\(reservoir 1\\)"))) << written;
    const std::string volume = match.str(0);
    // The first cell of a cell-value row, with the row's label line.
    const auto firstCell = [&](const std::string& label) {
        std::smatch cell;
        EXPECT_TRUE(std::regex_search(written, cell, std::regex("of " + label + "\\)\n[^\t]+\t"))) << label;
        return cell.str(0);
    };
    const std::string rootDepth = firstCell("root_depth1");
    const std::string fieldCapacity = firstCell("available_soil_moisture");
    const Case cases[] = {
        // A subnormal divisor ran the soil step to nan.
        {"subnormal root depth",
         {{"storage.ftz", rootDepth.c_str(), "of root_depth1)\n1e-320\t"}},
         71,
         "the list root_depth1 holds 9.99989e-321 as value 1; accepted: root depth of 0 or from 1e-06 to 100 [m]"},
        {"subnormal field capacity",
         {{"storage.ftz", fieldCapacity.c_str(), "of available_soil_moisture)\n1e-320\t"}},
         71,
         "; accepted: field capacity of 0 or from 1e-06 to 1e+05 [mm]"},
        {"negative reservoir volume",
         {{"storage.ftz", volume.c_str(), "\n-5  (reservoir 1)"}},
         71,
         "the volume of reservoir 1 [m3] = -5 is below 0; it holds an amount (0 to 1e+18)"},
        {"1e308 as a soil outflow",
         {{"storage.ftz", "\n0 (QD[1])", "\n1e308 (QD[1])"}},
         71,
         ": the line \"(QD[1])\" = 1e+308 is no usable number (finite, from -1e+18 to 1e+18)"},
    };
    for (const Case& c : cases) {
        korvo_test::TempDir dir;
        korvo_test::copyExampleForThreeDays(dir);
        writeFile(dir.file("storage.ftz"), written);
        applyChanges(dir, c.changes);
        applyChanges(dir, {{"catchment.ctl", "0      read code of the warm start: cold start",
                            "3      read code of the warm start"}});
        const korvo_test::Outcome run = korvo_test::runKorvo(dir.path(), "catchment.ctl");
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.console;
        EXPECT_NE(run.console.find(c.entry), std::string::npos) << c.what << "\n" << run.console;
    }
}

namespace {

// The grid text with its first data value that is not nodata replaced by `to`.
std::string withFirstValue(const std::string& grid, const std::string& to) {
    std::size_t at = 0;
    for (int line = 0; line < 6; ++line) at = grid.find('\n', at) + 1;  // the header
    for (;;) {
        at = grid.find_first_not_of(" \t\r\n", at);
        const std::size_t end = grid.find_first_of(" \t\r\n", at);
        if (at == std::string::npos) return grid;
        if (grid.compare(at, end - at, "-9999") != 0) return grid.substr(0, at) + to + grid.substr(end);
        at = end;
    }
}

}  // namespace

// A warm start from the state grids (as text) a run of three days wrote, one
// value changed: a state beyond 1e18, a storage below 0.
TEST(ExampleCatchment, ValuesThatCannotBeValidInAStateGrid) {
    std::string control = readFile(kExample + "/catchment.ctl");
    korvo_test::writeDoubleStateGrids(control);
    replaceOnce(control, "WriteDoubleGrids = 1", "WriteAsciiGrids = 1");
    replaceOnce(control, "31     end day\n12     end month", "3      end day\n1      end month");
    korvo_test::TempDir cold;
    korvo_test::copyExample(cold);
    writeFile(cold.file("catchment.ctl"), control);
    const korvo_test::Outcome first = korvo_test::runKorvo(cold.path(), "catchment.ctl");
    ASSERT_EQ(first.status, 0) << first.console;
    korvo_test::startWarm(control);
    struct GridCase {
        const char* grid;
        const char* value;
        std::string entry;
    };
    const GridCase cases[] = {
        {"sd.asc", "1e308",
         "sd.asc: the state grid saturation_deficite holds 1e+308 at row 6 and col 29 (a finite number from -1e+18 "
         "to 1e+18, or the nodata value -9999)"},
        {"suz.asc", "-5",
         "suz.asc: the state grid unsaturated_zone_storage holds -5 at row 6 and col 29 (an amount from 0 to 1e+18, "
         "or the nodata value -9999)"},
    };
    for (const GridCase& c : cases) {
        korvo_test::TempDir dir;
        korvo_test::copyExample(dir);
        writeFile(dir.file("catchment.ctl"), control);
        for (const std::string& name : korvo_test::stateGridFiles())
            writeFile(dir.file(name), readFile(cold.file("output/" + name)));
        writeFile(dir.file("storage.ftz"), readFile(cold.file("output/storage.ftz")));
        writeFile(dir.file(c.grid), withFirstValue(readFile(dir.file(c.grid)), c.value));
        const korvo_test::Outcome run = korvo_test::runKorvo(dir.path(), "catchment.ctl");
        EXPECT_EQ(run.status, 22) << c.grid << "\n" << run.console;
        EXPECT_NE(run.console.find(c.entry), std::string::npos) << c.grid << "\n" << run.console;
    }
}
