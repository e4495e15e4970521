// Runs of the korvo program on a copy of the example catchment with one grid
// or grid setting that a run cannot use: a header that miscounts its rows, a
// value cut short, a grid value no part can compute with, a periodic grid
// that would skip the checks and conversions of the set-up, a survey rule on
// a grid of codes, a subbasin code without parameters and a grid file that
// is missing. Each ends with its exit code and one FATAL entry naming the
// file or section, the place and the value.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "../support/korvo_process.h"
#include "../support/test_files.h"
#include "example_copy.h"

using korvo_test::readFile;
using korvo_test::writeFile;

namespace {

struct Case {
    const char* what;
    std::vector<korvo_test::FileChange> changes;
    int status;
    std::vector<std::string> entry;  // parts of the one FATAL entry, as the console shows them
};

// The example's grid text with its n-th value (from 0) that is not nodata replaced by `to`.
std::string withDataValue(const std::string& grid, int n, const std::string& to) {
    std::size_t at = 0;
    for (int line = 0; line < 6; ++line) at = grid.find('\n', at) + 1;  // the header
    for (;;) {
        at = grid.find_first_not_of(" \t\r\n", at);
        if (at == std::string::npos) return grid;
        const std::size_t end = grid.find_first_of(" \t\r\n", at);
        if (grid.compare(at, end - at, "-9999") != 0 && n-- == 0) return grid.substr(0, at) + to + grid.substr(end);
        at = end;
    }
}

void runCase(const Case& c, const std::vector<std::pair<std::string, std::string>>& files = {}) {
    korvo_test::TempDir dir;
    korvo_test::copyExampleForThreeDays(dir);
    korvo_test::applyChanges(dir, c.changes);
    for (const auto& file : files) writeFile(dir.file(file.first), file.second);
    const korvo_test::Outcome run = korvo_test::runKorvo(dir.path(), "catchment.ctl");
    EXPECT_EQ(run.status, c.status > 255 ? 255 : c.status) << c.what << "\n" << run.console;
    EXPECT_NE(run.console.find("Program aborted with exit code " + std::to_string(c.status)), std::string::npos)
        << c.what;
    for (const std::string& part : c.entry)
        EXPECT_NE(run.console.find(part), std::string::npos) << c.what << ": " << part << "\n" << run.console;
    // One entry of the diagnostics file holds it.
    const std::string diagnostics = readFile(dir.file("Korvo_Diag.xml"));
    const std::size_t first = diagnostics.find(c.entry.back());
    ASSERT_NE(first, std::string::npos) << c.what;
    EXPECT_EQ(diagnostics.find(c.entry.back(), first + 1), std::string::npos) << c.what;
}

}  // namespace

TEST(ExampleBadGrids, RefusedAtStartUp) {
    const std::string topographic = readFile(korvo_test::exampleDirectory() + "/topographic_index.asc");
    const std::string cutExponent = withDataValue(topographic, 0, "1.5e");
    const std::string index1e30 = withDataValue(topographic, 3, "1e30");
    const std::string index1e308 = withDataValue(topographic, 3, "1e308");
    const Case cases[] = {
        // Read one row off, the run ended much later at an unrelated check.
        {"header counting a row too few",
         {{"topographic_index.asc", "nrows         50", "nrows         49"}},
         22,
         {"topographic_index.asc: its header gives nrows 49 and ncols 60, the file holds 50 rows of values"}},
        {"a value with an exponent cut off",
         {{"topographic_index.asc", topographic.c_str(), cutExponent.c_str()}},
         22,
         {"error reading ascii grid ", "topographic_index.asc in ASCII-Format in row "}},
        // The index, the subbasin mean and the baseflow ran to nan.
        {"topographic index of 1e30",
         {{"topographic_index.asc", topographic.c_str(), index1e30.c_str()}},
         67,
         {"the grid topographic_faktor holds no topographic index from -100 to 100 [-] at row ", "(value 1e+30)"}},
        {"topographic index of 1e308",
         {{"topographic_index.asc", topographic.c_str(), index1e308.c_str()}},
         67,
         {"the grid topographic_faktor holds no topographic index from -100 to 100 [-]"}},
        // The precipitation times 1e300 ran the routed discharge to -inf and nan.
        {"scaling grid of 1e300",
         {{"catchment.ctl", "13     number of standard grids", "14     number of standard grids"},
          {"catchment.ctl", "landuse.asc     landuse              1\n",
           "landuse.asc     landuse              1\n"
           "none   ScalingGrid_precipitation   readcode = 0   defaultValue = 1e300   fillcode = 0\n"}},
         22,
         {"the grid ScalingGrid_precipitation (ScalingGrid_precipitation) holds 1e+300 at row ",
          "accepted: a scaling factor from 0 to 100 [-], or the nodata value"}},
        {"periodic conductivity",
         {{"catchment.ctl", "conductivity.asc       hydraulic_conductivity  1",
           "conductivity.asc       hydraulic_conductivity  1  periodicity = 1 D 1"}},
         17,
         {"[standard_grids] grid 5 (hydraulic_conductivity): periodicity is not accepted for this grid, because the "
          "soil model converts it from [m/s] to [mm/step] at set-up"}},
        {"periodic topographic index",
         {{"catchment.ctl", "topographic_index.asc  topographic_faktor      1",
           "topographic_index.asc  topographic_faktor      1  periodicity = 1 D 1"}},
         17,
         {"(topographic_faktor): periodicity is not accepted for this grid"}},
        {"periodic flow times",
         {{"catchment.ctl", "flow_times.asc         flow_times              1",
           "flow_times.asc         flow_times              1  periodicity = 1 D 1"}},
         17,
         {"(flow_times): periodicity is not accepted"}},
        {"periodic soil types",
         {{"catchment.ctl", "soil.asc        soil_types           1",
           "soil.asc        soil_types           1  periodicity = 1 D 1"}},
         17,
         {"(soil_types): periodicity is not accepted for this grid, because its soil codes are turned into "
          "soil-table positions at set-up"}},
        // Survey values [mm] in a grid of land-use table positions: use after
        // free in the evapotranspiration, nan in its outputs.
        {"survey rule on the land use",
         {{"catchment.ctl", "grid-ID = snow_storage_total;", "grid-ID = landuse;"}},
         1210,
         {"entity landuse: the grid holds land-use table positions, no values data assimilation can set"}},
        {"survey rule on the soil types",
         {{"catchment.ctl", "grid-ID = snow_storage_total;", "grid-ID = soil_types;"}},
         1210,
         {"entity soil_types: the grid holds soil-table positions"}},
        {"subbasin code without parameters",
         {{"catchment.ctl", "1 2 3 4        subbasin codes", "1 2 3          subbasin codes"}},
         10,
         {"error reading code[3] for soil_model", "the subbasin grid subbasins.asc holds the code 4 (first at row "}},
        {"grid file missing",
         {{"catchment.ctl", "flow_times.asc         flow_times", "missing_times.asc      flow_times"}},
         21,
         {"still error opening ",
          "missing_times.asc - no retry. The file is the grid flow_times of "
          "[standard_grids] line 7. Reason: No such file or directory"}},
    };
    for (const Case& c : cases) runCase(c);
}

// A standard grid read anew from dated files takes the checks the soil model
// makes at set-up.
TEST(ExampleBadGrids, PeriodicGridsPassTheChecksOfTheSetUp) {
    const std::string storage = readFile(korvo_test::exampleDirectory() + "/soil_storage.asc");
    const Case periodic{"periodic soil moisture of -1",
                        {{"catchment.ctl", "soil_storage.asc       soil_storage            1",
                          "soil_storage.asc       soil_storage            1  periodicity = 1 D 1"}},
                        67,
                        {"the periodic grid ", "soil_storage.asc_2020010224 (soil_storage) holds -1 at row ",
                         "accepted: a relative soil moisture from 0 to 1 [-]"}};
    // The first days' files are the start grid; the second day's holds -1 in one cell.
    runCase(periodic, {{"soil_storage.asc_2020010124", storage},
                       {"soil_storage.asc_2020010224", withDataValue(storage, 10, "-1")},
                       {"soil_storage.asc_2020010324", storage}});
}
