// Bad input as a new user produces it, run through the korvo executable on
// the toy catchment: every case ends either with a sound result or with one
// clear FATAL entry and its exit code, never with plausible-looking wrong
// numbers and exit 0. One row per kind of bad input, each with the smallest
// change of the toy run that shows it.
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "framework/toy_run.h"
#include "support/korvo_process.h"
#include "support/test_files.h"

namespace {

using korvo_test::readFile;
using korvo_test::replaced;
using korvo_test::splitLines;

// The toy run in a fresh directory: control file "run.ctl" (edited by the
// case), input grids and station files in input/, results in output/.
struct BadRun {
    korvo_test::TempDir dir;
    // The text lives in memory until run() writes it to run.ctl, so edits made after run() have no
    // effect on that run.
    std::string control = korvo_test::toyRunControlText();
    // Filled in by run(): the console text and the exit status of the program, which the tests
    // compare with the row of the table.
    korvo_test::Outcome outcome;
    // A case may replace this to pass another control file name; it then has to repeat the
    // -diagfile part, because diagnostics() reads diag.xml by that fixed name.
    std::string arguments = "run.ctl -diagfile:diag.xml";  // already quoted for the shell
    // Send SIGTERM, as a batch system at its time limit does, once the first
    // day has shown its progress line (at most 10 s later).
    bool terminateAfterFirstDay = false;

    // Copies the toy input into the temporary directory, so a case can spoil its files without
    // touching the originals. The output directory is made here because korvo does not create it:
    // a run whose grid directory is missing ends with code 26, as one of the cases shows.
    BadRun() {
        korvo_test::copyToyRunInput(dir.path());
        std::filesystem::create_directory(dir.file("output"));
    }
    // Edits build on each other: a second call searches the text as the first one left it. The
    // spacing in `from` has to match the toy control text exactly.
    void edit(const std::string& from, const std::string& to) { control = replaced(control, from, to); }
    // The path includes the temporary directory, so it is meant for the test's own file access;
    // the control file names the same file relative to the run directory.
    std::string input(const std::string& name) const { return dir.file("input/" + name); }
    std::string output(const std::string& name) const { return dir.file("output/" + name); }
    void write(const std::string& name, const std::string& text) const { korvo_test::writeFile(input(name), text); }
    // Rewrites the copy in the run directory at once, unlike edit(), which changes text in memory.
    // It starts from the present content of the file, so several edits of one file add up.
    void editInput(const std::string& name, const std::string& from, const std::string& to) const {
        write(name, replaced(readFile(input(name)), from, to));
    }
    // Station file `name` with `rows` (lines "2001 1 1 0 v1 v2 v3") of the toy stations.
    void stationRows(const std::string& name, const std::string& rows) const {
        write(name,
              "station data\nYYYY MM DD HH 1100 1300 1500\nYYYY MM DD HH 2100 2300 2400\n"
              "YYYY MM DD HH 690 620 600\nYYYY MM DD HH West Middle East\n" +
                  rows);
    }
    // Shorthand for the most frequent change: new rows for the temperature file, while the
    // precipitation file keeps what the toy run holds.
    void temperatureRows(const std::string& rows) const { stationRows("temperature.txt", rows); }
    // Station file `name` (header lines: elevation, x, y, names): stations
    // 600 m high at (x, y) [m] with value v, the same in each of the three
    // hours of the run.
    void stationsAt(const std::string& name, const std::vector<std::array<double, 3>>& xyv) const {
        // Four header lines grow side by side, one column per station, so that station i stands in
        // the same column of the header and of the data rows.
        std::string lines[4] = {"YYYY MM DD HH", "YYYY MM DD HH", "YYYY MM DD HH", "YYYY MM DD HH"};
        std::string values;
        for (std::size_t i = 0; i < xyv.size(); ++i) {
            lines[0] += " 600";
            // std::to_string prints six decimals. That is fine enough for the 1e-4 tolerance of
            // the spline checks, and it keeps the gradient -0.0065 exact, as -0.006500; a gradient
            // cut in the seventh decimal would be off by up to 5e-7 per metre, or 3e-4 at 600 m.
            lines[1] += " " + std::to_string(xyv[i][0]);
            lines[2] += " " + std::to_string(xyv[i][1]);
            lines[3] += " s" + std::to_string(i + 1);
            values += " " + std::to_string(xyv[i][2]);
        }
        std::string rows;
        // The same values go into the rows of hours 0, 1 and 2, so the mean over the run equals
        // the value of a single hour. For the toy plane the first row is "2001 1 1 0 0.350000
        // 0.550000 0.750000 0.950000 1.150000 1.350000".
        for (int hour = 0; hour < 3; ++hour) rows += "2001 1 1 " + std::to_string(hour) + values + "\n";
        write(name, "stations\n" + lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3] + "\n" + rows);
    }
    // Temperature by splines through the stations of "mesh.txt": method 7,
    // or 8 with the gradients [per m] of "gradients.txt".
    void splineTemperature(int method) {
        // Switches the temperature outputs on as well, so a spline case does not call
        // writeTemperatureOutputs() itself. The mesh files are not written here; the case adds
        // them with stationsAt().
        writeTemperatureOutputs();
        // Method 8 needs one more file name between the mesh and the closing "none". The result
        // then reads "8      method: splines", "mesh.txt", "gradients.txt", "none"; for method 7
        // the third line is left out.
        edit("1      method: inverse distance weighting\ntemperature.txt\nnone",
             std::to_string(method) + "      method: splines\nmesh.txt\n" + (method == 8 ? "gradients.txt\n" : "") +
                 "none");
    }
    // Temperature written as a grid (instantaneous, write code 1, plus the
    // mean over the run, 50) and as zone statistics every step (2001).
    void writeTemperatureOutputs() {
        // The write code is a sum, 1 + 50 = 51. The instantaneous grid stays in
        // temperature_result.asc and the mean over the run goes to temperature_result.mit, the two
        // files that the checks read.
        edit("temperature_result.asc\n0      write code", "temperature_result.asc\n51     write code");
        // The thousands of the code select the mode and the rest is the interval in steps: 2001 is
        // mode 2 with an interval of 1. The cases with 9001 and 2000 break one part each.
        edit("temperature_stat.txt 0", "temperature_stat.txt 2001");
    }
    // Replaces only the number in front of "maximum distance"; the lines after it belong to the
    // search pattern and are put back unchanged.
    void temperatureMaxDistance(const std::string& metres) {
        edit("50000  maximum distance [m]\n0      anisotropy slope\n1      anisotropy b/a\n-100",
             metres + "  maximum distance [m]\n0      anisotropy slope\n1      anisotropy b/a\n-100");
    }
    // Rows of the zone statistic below its three header lines.
    std::vector<std::string> statisticRows(const std::string& name) const {
        std::vector<std::string> lines = splitLines(readFile(output(name)));
        // The minimum keeps the end of the erased range inside the vector when the file has fewer
        // than three lines. The result is then empty, and the row count in the check fails instead
        // of the test program.
        lines.erase(lines.begin(), lines.begin() + std::min<std::size_t>(3, lines.size()));
        return lines;
    }
    // Values of an output text grid below its six header lines.
    std::vector<double> gridValues(const std::string& name) const { return textGridValues(output(name)); }
    // Static and given a full path, so that it reads input grids too: expectSplineGrid takes the
    // cell elevations from elevation.asc with it. The values come back row by row from the north,
    // in the same order as kToyZones.
    static std::vector<double> textGridValues(const std::string& path) {
        std::vector<double> values;
        const std::vector<std::string> lines = splitLines(readFile(path));
        // A file of six lines or fewer gives an empty vector and no error, which is why the checks
        // also look at the number of values, 30 for the 6 x 5 cells of the toy.
        for (std::size_t i = 6; i < lines.size(); ++i) {
            std::istringstream row(lines[i]);
            // Reading a row stops at the first word that is no number and drops the rest of that
            // row, so such a grid comes out short and fails the size check.
            for (double v; row >> v;) values.push_back(v);
        }
        return values;
    }
    // Writes the control text as it stands now, runs korvo and fills `outcome`. Everything a case
    // prepares must therefore be done before this call, and output(), statisticRows(),
    // gridValues() and diagnostics() give results of the run only after it.
    void run() {
        korvo_test::writeFile(dir.file("run.ctl"), control);
        if (!terminateAfterFirstDay) {
            outcome = korvo_test::runKorvo(dir.path(), arguments);
            return;
        }
        // The program runs in the background so that the shell can watch its console file for the
        // line of hour 23 of the first day, looking up to 1000 times with 0.01 s in between.
        // SIGTERM is sent after that in either case. "wait" then collects the exit status and
        // makes sure that the console file is complete before it is read.
        const std::string script =
            "cd '" + dir.path() + "' && { '" KORVO_BINARY "' " + arguments +
            " > console.txt 2>&1 & pid=$!; i=0; "
            "while ! grep -q '1.1.2001 23. h' console.txt && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done; "
            "kill -TERM $pid; wait $pid; echo $? > status.txt; }";
        outcome = korvo_test::Outcome{};
        // The shell's own status is that of its last command, the echo into status.txt, so it is 0
        // even though korvo ends with 99. A value other than 0 means that the script itself
        // failed, for example at "cd"; the outcome then stays at its default.
        if (std::system(script.c_str()) != 0) return;
        outcome.console = readFile(dir.file("console.txt"));
        // The exit code of korvo, passed on through the file because the shell's status does not
        // carry it.
        outcome.status = std::stoi(readFile(dir.file("status.txt")));
    }
    std::string diagnostics() const { return readFile(dir.file("diag.xml")); }
};

// " M D" of day `day` (from 0) of the common year 2001.
std::string monthAndDay(int day) {
    // February has 28 days here, so the function fits common years only, and `day` must lie
    // between 0 and 364: a larger value would run past the end of this table.
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    while (day >= lengths[month]) day -= lengths[month++];
    // Turns the counts from 0 into calendar numbers. Day 59 loses 31 and then 28, which leaves
    // month 2 and day 0, so the result is "3 1"; day 364 gives "12 31". There is no blank in
    // front; the caller's "2001 " supplies it.
    return std::to_string(month + 1) + " " + std::to_string(day + 1);
}

// One row of the table that the first test works through: prepare changes a fresh BadRun, the run
// follows, then status, console texts and the optional check are compared in this order.
struct BadInputCase {
    const char* what;
    // Gets the run before it starts and may change its control text, input files, arguments or the
    // SIGTERM switch.
    std::function<void(BadRun&)> prepare;
    // Expected exit code: 0 for a sound result, 99 for a run stopped on request, another value for
    // a refusal. With such another value the test also demands a level 0 entry in the diagnostics
    // file.
    int status;
    std::vector<std::string> console;          // texts that the console shows
    std::function<void(const BadRun&)> check;  // further checks of the outputs, or none
};

// The toy's zone grid, row by row from the north: cells outside the catchment
// are -9999 (row 5 has none at all, the others only some columns).
const std::vector<double> kToyZones = {-9999, 12,    12,    12,    -9999, -9999, 12,    12,    12,    7,
                                       7,     -9999, -9999, 12,    7,     7,     7,     7,     -9999, -9999,
                                       7,     7,     7,     -9999, -9999, -9999, -9999, -9999, -9999, -9999};

// A plane over the toy catchment, and a spline mesh of 3 x 2 stations on it
// (x 1050 to 1450 m, y 2150 to 2450 m): the cell centres of columns 1 to 5 and
// rows 1 to 4 lie on the mesh, column 6 east of it.
double toyPlane(double x, double y) { return 0.001 * (x - 1000.0) + 0.002 * (y - 2000.0); }
// Evaluates `value` at the six stations and returns {x, y, value} triples for stationsAt(). A
// plain function pointer is enough, since toyPlane and lambdas without captures both convert to
// it.
std::vector<std::array<double, 3>> toyMesh(double (*value)(double, double)) {
    std::vector<std::array<double, 3>> stations;
    // The southern row comes first, then the northern one, each from west to east. Nothing else
    // relies on this order, because every station carries its own coordinates.
    for (double y : {2150.0, 2450.0})
        for (double x : {1050.0, 1250.0, 1450.0}) stations.push_back({x, y, value(x, y)});
    return stations;
}

// The cells of the written grid: nodata outside the catchment, `expected`
// (of the cell centre and elevation) on the mesh, a finite value beside it.
void expectSplineGrid(const BadRun& r, const char* grid, double (*expected)(double x, double y, double z)) {
    const std::vector<double> values = r.gridValues(grid);
    // A failed ASSERT leaves this function but not the caller. It has to come before the loop,
    // which uses the same index for the grid, the elevations and the 30 zones.
    ASSERT_EQ(values.size(), 30u) << grid;
    const std::vector<double> elevation = BadRun::textGridValues(r.input("elevation.asc"));
    ASSERT_EQ(elevation.size(), 30u);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Turns the running index into row and column, both from 1, with six cells to a row: index
        // 9 is row 2, column 4.
        const int row = static_cast<int>(i / 6) + 1, column = static_cast<int>(i % 6) + 1;
        SCOPED_TRACE(std::string(grid) + " row " + std::to_string(row) + ", column " + std::to_string(column));
        // Nodata is compared exactly, since -9999 is written as a marker and is not the result of
        // a calculation.
        if (kToyZones[i] == -9999.0) {
            EXPECT_EQ(values[i], -9999.0);
        } else if (column <= 5) {
            // Centre of the cell, with rows counted from the north but y growing to the north. Row
            // 2, column 4 lies at x = 1000 + 3.5 * 100 = 1350 and y = 2000 + 3.5 * 100 = 2350,
            // where toyPlane gives 0.35 + 0.70 = 1.05.
            const double x = 1000.0 + (column - 0.5) * 100.0, y = 2000.0 + (5 - row + 0.5) * 100.0;
            EXPECT_NEAR(values[i], expected(x, y, elevation[i]), 1e-4);
        } else {
            // Reached for one cell, row 3, column 6, the only catchment cell of the last column.
            // It lies 100 m east of the mesh, so no particular value is demanded there, just a
            // real number that is not nodata.
            EXPECT_TRUE(std::isfinite(values[i]) && values[i] != -9999.0) << values[i];
        }
    }
}

// True when no value lies below `lowest`, with nodata cells passed over; a value equal to `lowest`
// counts as above. A grid of nodata alone also passes.
bool allMissingOrAbove(const std::vector<double>& values, double lowest) {
    for (double v : values)
        if (v != -9999.0 && v < lowest) return false;
    // An empty vector gives false, so an output that is missing or has no rows cannot pass as a
    // good one.
    return !values.empty();
}

// The table is built on the first call and kept for the whole program, so the returned reference
// stays valid. The lambdas capture nothing; what they need reaches them through the BadRun
// argument.
const std::vector<BadInputCase>& cases() {
    static const std::vector<BadInputCase> table = {
        {"missing cells of an interpolation are nodata in the grids, the run mean and the statistic",
         [](BadRun& r) {
             // The toy run has write code 0 and statistic code 0 for temperature; without this
             // call the case would have no grid and no statistic to look at.
             r.writeTemperatureOutputs();
             r.temperatureMaxDistance("10");  // no station within 10 m of a cell centre
         },
         0,
         {},
         [](const BadRun& r) {
             for (const char* grid : {"temperature_result.asc", "temperature_result.mit"}) {
                 const std::vector<double> values = r.gridValues(grid);
                 // The expected vector takes its length from the grid that was read, so an empty
                 // grid would compare equal. The size check after it closes that gap.
                 EXPECT_EQ(values, std::vector<double>(values.size(), -9999.0)) << grid;
                 EXPECT_EQ(values.size(), 30u) << grid;
             }
         }},
        {"a nodata hole of a grid read by method 9 is nodata in the grids, not a marker",
         [](BadRun& r) {
             r.writeTemperatureOutputs();
             // Method 9 reads a list of grids instead of a station file, so the file name changes
             // together with the method number.
             r.edit("1      method: inverse distance weighting\ntemperature.txt\nnone",
                    "9      method: grids\ngrids.txt\n8.9e-5 0.077 120 6e-6 0.098");
             // The same grid is named for the three hours, so the mean over the run must be 5 as
             // well and the hole must stay a hole in it.
             r.write("grids.txt",
                     "grids\nYYYY MM DD HH 1000\nYYYY MM DD HH 0\nYYYY MM DD HH 0\nnames\n"
                     "2001 1 1 0 hole.asc\n2001 1 1 1 hole.asc\n2001 1 1 2 hole.asc\n");
             // The hole is at row 2, column 2, which is index 6 + 1 = 7 of the values. That cell
             // lies in zone 12, so nodata there can only stem from the hole and not from the edge
             // of the catchment.
             r.write("hole.asc",
                     "ncols 6\nnrows 5\nxllcorner 1000\nyllcorner 2000\ncellsize 100\n"
                     "NODATA_value -9999\n5 5 5 5 5 5\n5 -9999 5 5 5 5\n5 5 5 5 5 5\n"
                     "5 5 5 5 5 5\n5 5 5 5 5 5\n");
         },
         0,
         {},
         [](const BadRun& r) {
             for (const char* grid : {"temperature_result.asc", "temperature_result.mit"}) {
                 const std::vector<double> values = r.gridValues(grid);
                 ASSERT_EQ(values.size(), 30u) << grid;
                 EXPECT_EQ(values[7], -9999.0) << grid;  // row 2, column 2
                 // No third value is allowed: an internal marker for missing data, or a mean that
                 // mixed it with 5, would show up here.
                 for (double v : values) EXPECT_TRUE(v == -9999.0 || v == 5.0) << grid << " " << v;
             }
         }},
        {"equal station values still respect the maximum distance",
         [](BadRun& r) {
             r.writeTemperatureOutputs();
             r.temperatureMaxDistance("10");
             // With three equal values any weighted mean is 5, whatever the weights. A 5 in the
             // grid would therefore show that the distance limit had been passed over, since no
             // station lies within 10 m of a cell centre.
             r.temperatureRows("2001 1 1 0 5 5 5\n2001 1 1 1 5 5 5\n");
         },
         0,
         {},
         [](const BadRun& r) {
             const std::vector<double> values = r.gridValues("temperature_result.asc");
             EXPECT_EQ(values, std::vector<double>(30, -9999.0));
         }},
        {"a zone without a valid cell is written as missing in the zone statistic",
         [](BadRun& r) {
             r.writeTemperatureOutputs();
             r.temperatureMaxDistance("10");
         },
         0,
         {},
         [](const BadRun& r) {
             const std::vector<std::string> rows = r.statisticRows("temperature_stat.txt");
             // One row for each of the three hours. The ASSERT protects the access to rows[0]
             // below.
             ASSERT_EQ(rows.size(), 3u);
             EXPECT_EQ(rows[0], "2001\t 1\t 1\t 0\t-9999.000\t-9999.000\t-9999.000");
         }},
        {"a step without valid data keeps its grid for the model, and its outputs show the kept values",
         [](BadRun& r) {
             r.writeTemperatureOutputs();
             // Only the middle hour is without data, so there is a step before it to keep values
             // from and a step after it to return to valid data.
             r.temperatureRows("2001 1 1 0 2 2 2\n2001 1 1 1 -9999 -9999 -9999\n2001 1 1 2 4 4 4\n");
         },
         0,
         {"no valid input data for temperature at 1.1.2001 1. h: the grid keeps the values of the previous step"},
         [](const BadRun& r) {
             const std::vector<std::string> rows = r.statisticRows("temperature_stat.txt");
             ASSERT_EQ(rows.size(), 3u);
             // The row of hour 1 shows the 2 of hour 0 and not -9999, which is what "kept" means
             // for the outputs.
             EXPECT_EQ(rows[1], "2001\t 1\t 1\t 1\t2.000\t2.000\t2.000");
             // The run mean of the catchment cells is (2 + 2 + 4) / 3: the
             // model used the kept 2 in the step without data.
             const std::vector<double> mean = r.gridValues("temperature_result.mit");
             for (double v : mean) {
                 if (v != -9999.0) {
                     EXPECT_NEAR(v, 8.0 / 3.0, 1e-5);  // as printed
                 }
             }
             // The loop above would pass without a single comparison if the grid were empty; this
             // call fails in that case.
             EXPECT_TRUE(allMissingOrAbove(mean, 2.6666));
         }},
        {"a nodata bound of 2^53 or more cannot keep its missing marker apart",
         [](BadRun& r) { r.edit("999    nodata bound", "9007199254740992    nodata bound"); },
         17,
         {"nodata value in temperature: 9.0072e+15 is no positive bound N below 2^53"},
         nullptr},
        {"a gap in the data dates",
         [](BadRun& r) { r.temperatureRows("2001 1 1 0 1 2 3\n2001 1 1 1 1 2 3\n2001 1 1 3 1 2 3\n"); },
         52,
         {"temperature.txt, line 8: the date 1.1.2001 3 h does not follow the date 1.1.2001 1 h of the row before "
          "by the time step of the data (1 h; a gap of 2 h)"},
         nullptr},
        {"a repeated data date",
         [](BadRun& r) { r.temperatureRows("2001 1 1 0 1 2 3\n2001 1 1 1 1 2 3\n2001 1 1 1 1 2 3\n"); },
         52,
         {"temperature.txt, line 8: the date 1.1.2001 1 h does not follow the date 1.1.2001 1 h of the row before "
          "(not later)"},
         nullptr},
        {"an hour outside 0..24",
         [](BadRun& r) { r.temperatureRows("2001 1 1 0 1 2 3\n2001 1 1 25 1 2 3\n"); },
         52,
         {"temperature.txt, line 7: 1.1.2001 25 h is no calendar date"},
         nullptr},
        {"29 February of a common year",
         [](BadRun& r) {
             // The start moves to 28 February so that the data can begin one day before the date
             // under test. Day and month stand on neighbouring lines and are changed by one edit.
             r.edit("1      start day\n1      start month", "28     start day\n2      start month");
             r.temperatureRows("2001 2 28 0 1 2 3\n2001 2 29 0 1 2 3\n");
             // The precipitation rows go from 28 February to 1 March, both real dates, so the
             // refusal can come only from the temperature file.
             r.stationRows("precipitation.txt", "2001 2 28 0 1 2 3\n2001 3 1 0 1 2 3\n");
         },
         52,
         {"temperature.txt, line 7: 29.2.2001 0 h is no calendar date"},
         nullptr},
        {"an end date before the start date",
         [](BadRun& r) { r.edit("2001   end year", "2000   end year"); },
         17,
         {"[model_time]: the end 31.12.2000 23 h lies before the start 1.1.2001 0 h"},
         nullptr},
        {"a year beyond four digits",
         [](BadRun& r) { r.edit("2001   end year", "202020   end year"); },
         17,
         {"[model_time]: the end year is 202020; it must lie between 1 and 9999"},
         nullptr},
        {"\"nan\" as a control-file value",
         [](BadRun& r) { r.edit("2      idw weight", "nan    idw weight"); },
         17,
         {"idw-weight in ; temperaturenot found!"},
         nullptr},
        {"\"inf\" in a text grid",
         [](BadRun& r) { r.editInput("elevation.asc", "\n690 ", "\ninf "); },
         22,
         {"input/elevation.asc in ASCII-Format in row 1, col 1"},
         nullptr},
        // A missing value is written as a number outside the nodata bound;
        // a word is refused as in every other table, never taken as data.
        {"\"nan\" in a station file is refused, never a number",
         [](BadRun& r) {
             r.writeTemperatureOutputs();
             r.temperatureRows("2001 1 1 0 nan 2 3\n2001 1 1 1 inf 2 3\n");
         },
         52,
         {"line 6: the value of station 1 is \"nan\", no number"},
         nullptr},
        {"a text grid row with a value too many",
         [](BadRun& r) { r.editInput("elevation.asc", "640 630 620 610 600 590\n", "640 630 620 610 600 590 580\n"); },
         22,
         {"input/elevation.asc in ASCII-Format: row 2 holds more than 6 values"},
         nullptr},
        {"a text grid row with a value too few",
         [](BadRun& r) { r.editInput("elevation.asc", "640 630 620 610 600 590\n", "640 630 620 610 600\n"); },
         22,
         {"input/elevation.asc in ASCII-Format in row 2, col 6"},
         nullptr},
        {"a byte order mark in front of the control file",
         [](BadRun& r) { r.control = "\xEF\xBB\xBF" + r.control; },
         0,
         {"exitcode 0"},
         nullptr},
        {"a name twice in [meteo_names]",
         [](BadRun& r) {
             r.edit("[meteo_names]\ntemperature\nprecipitation", "[meteo_names]\ntemperature\ntemperature");
         },
         17,
         {"[meteo_names]: the name temperature stands there twice (1 and 2)"},
         nullptr},
        {"a statistic code of a mode that does not exist",
         [](BadRun& r) { r.edit("temperature_stat.txt 0", "temperature_stat.txt 9001"); },
         17,
         {"statistic code 9001 of temperature: it must be 1000 or less (off) or mode 1..6"},
         nullptr},
        {"a statistic code with an interval of 0 steps",
         [](BadRun& r) { r.edit("temperature_stat.txt 0", "temperature_stat.txt 2000"); },
         17,
         {"statistic code 2000 of temperature"},
         nullptr},
        {"a grid output directory that does not exist",
         [](BadRun& r) {
             // The write code has to change from 0 to 1 along with the path, so that the grid is
             // really meant to be written. The path in the message starts with output/, the
             // default output directory, although the control file says just "nowhere/".
             r.edit("temperature_result.asc\n0      write code", "nowhere/temperature.asc\n1      write code");
         },
         26,
         {"the output directory output/nowhere of the grid temperature (output/nowhere/temperature.asc) does not "
          "exist"},
         nullptr},
        {"a run terminated by SIGTERM keeps what it computed and closes the diagnostics file",
         [](BadRun& r) {
             r.writeTemperatureOutputs();
             // A year of hourly rows: far more than the run gets to.
             std::string rows;
             // Gives 365 * 24 = 8760 rows, the number that the check below uses as its upper
             // limit.
             for (int day = 0; day < 365; ++day)
                 for (int hour = 0; hour < 24; ++hour)
                     rows += "2001 " + monthAndDay(day) + " " + std::to_string(hour) + " 1 2 3\n";
             r.temperatureRows(rows);
             // Precipitation gets the same rows, so that both station files cover the whole year
             // and the run does not end early for lack of data.
             r.stationRows("precipitation.txt", rows);
             r.terminateAfterFirstDay = true;
         },
         99,
         {"terminated (SIGTERM): the run stops after this step with all grids and buffers written"},
         [](const BadRun& r) {
             const std::vector<std::string> rows = r.statisticRows("temperature_stat.txt");
             EXPECT_GE(rows.size(), 1u);
             // At least one row shows that results were kept; fewer than 8760 shows that the
             // signal really cut the run short.
             EXPECT_LT(rows.size(), 8760u);
             const std::string diag = r.diagnostics();
             EXPECT_NE(diag.find("terminated (SIGTERM)"), std::string::npos) << diag;
             // "</Diag>" and the line end make 8 characters. They must be the very last ones,
             // which shows that the file was closed properly and not just broken off.
             EXPECT_EQ(diag.substr(diag.size() - 8), "</Diag>\n");
         }},
        {"a file name with a byte that is no UTF-8 and a control character",
         [](BadRun& r) { r.arguments = "\"$(printf 'caf\\351\\033.ctl')\" -diagfile:diag.xml"; },
         28,
         {},
         [](const BadRun& r) {
             // The shell's printf turns the octal \351 and \033 into the bytes 0xE9 and 0x1B. In
             // the diagnostics they must appear as the readable text \xE9 and \x1B.
             const std::string diag = r.diagnostics();
             EXPECT_NE(diag.find("caf\\xE9\\x1B.ctl"), std::string::npos) << diag;
             for (char c : diag) {
                 // Where char is signed, 0xE9 would be a negative number and would pass the test
                 // for less than 0x80; the cast prevents that.
                 const unsigned char byte = static_cast<unsigned char>(c);
                 // Allows printable ASCII plus line end and tab. The cast to int makes a failure
                 // print the number of the byte instead of the raw character.
                 EXPECT_TRUE(byte < 0x80 && (byte >= 0x20 || c == '\n' || c == '\t')) << int(byte);
             }
         }},
        {"1,998 symbols of one value (and the toy's own symbol: as many as a control file may hold)",
         [](BadRun& r) {
             std::string symbols;
             for (int i = 1; i <= 1998; ++i) symbols += "$set $s" + std::to_string(i) + " = same\n";
             // The new symbols stand in front of the toy's text, so its own $set line comes last
             // and brings the count to 1999.
             r.control = symbols + r.control;
         },
         0,
         {"exitcode 0"},
         [](const BadRun& r) {
             // One notice per later symbol: the output grows with the symbols, not with their pairs.
             EXPECT_EQ(korvo_test::countOf(r.outcome.console, "possible error in control file!"), 1997);
         }},
        {"a land-use count of 2^31 - 1",
         [](BadRun& r) { r.edit("4      number of land uses", "2147483647 number of land uses"); },
         29,
         {"landuse table: 2147483647 entries announced, but only"},
         nullptr},
        {"a scenario point count of 2^31 - 1",
         [](BadRun& r) {
             // The announced points are not supplied: the count is the last line put in, and the
             // toy's own next lines follow it. The limits in front of it belong to the search
             // pattern and stay as they are.
             r.edit("-100   lower replacement\n100    upper limit\n100    upper replacement\n0      no scenarios",
                    "-100   lower replacement\n100    upper limit\n100    upper replacement\n1      scenarios\n"
                    "1      added\n2147483647  points");
         },
         48,
         {"2147483647 scenario-data rows announced in temperature, but only"},
         nullptr},
        {"splines through a station mesh on a catchment that fills only part of its rectangle",
         [](BadRun& r) {
             r.splineTemperature(7);
             // The stations lie on a plane, which the splines are expected to reproduce between
             // them, so the check can calculate each value on the mesh directly.
             r.stationsAt("mesh.txt", toyMesh(toyPlane));
         },
         0,
         {},
         [](const BadRun& r) {
             // The three hours have equal values, so the grid of one hour and the mean over the
             // run must both show the same plane. The elevation plays no part with method 7.
             for (const char* grid : {"temperature_result.asc", "temperature_result.mit"})
                 expectSplineGrid(r, grid, [](double x, double y, double) { return toyPlane(x, y); });
         }},
        {"splines of values and of their gradients with elevation on that catchment",
         [](BadRun& r) {
             r.splineTemperature(8);
             r.stationsAt("mesh.txt", toyMesh(toyPlane));
             // The gradient is the same at the six stations, so its own spline must give -0.0065
             // per metre everywhere on the mesh.
             r.stationsAt("gradients.txt", toyMesh([](double, double) { return -0.0065; }));
         },
         0,
         {},
         [](const BadRun& r) {
             // The mesh value counts as the value at height 0, and the gradient is applied over
             // the full elevation of the cell, not over its difference from the 600 m of the
             // stations. At row 2, column 4 with 610 m this gives 1.05 - 3.965 = -2.915.
             expectSplineGrid(r, "temperature_result.asc",
                              [](double x, double y, double z) { return toyPlane(x, y) - 0.0065 * z; });
         }},
        {"a day of the year beyond any year in JulDays",
         [](BadRun& r) { r.edit("JulDays = 1, 110, 170, 280, 366;", "JulDays = -2147483648, 110, 170, 280, 366;"); },
         29,
         {"parameter \"JulDays\" of land use 10 holds the day -2147483648, which lies outside -366..366"},
         nullptr},
        {"an altitude gradient of 1e308 days per metre",
         [](BadRun& r) { r.edit("AltDep = 0.025 0.025 -0.025 -0.025 0;", "AltDep = 1e308 0.025 -0.025 -0.025 0;"); },
         // Beyond the shared bound of every declared value: refused at start-up.
         29,
         {"[landuse_table] land use 10 key AltDep: 1e+308 is outside the accepted range -1e+18..1e+18 [d/m]"},
         nullptr},
        {"a zone grid whose nodata value could be a temperature",
         [](BadRun& r) { r.editInput("zones.asc", "NODATA_value -9999", "NODATA_value 0"); },
         22,
         {"the nodata value 0 of input/zones.asc could be taken by valid data; it must be -9000 or below"},
         nullptr},
        {"a nodata cell of the elevation model inside the catchment",
         [](BadRun& r) { r.editInput("elevation.asc", "\n640 630", "\n-9999 630"); },
         25,
         {"the elevation model elevation.asc holds no value at row 2, column 1 inside the catchment (zone 12)"},
         nullptr},
        {"an elevation model moved 89 km away from the catchment",
         [](BadRun& r) { r.editInput("elevation.asc", "xllcorner 1000", "xllcorner 90000"); },
         22,
         {"the grid input/elevation.asc does not cover the catchment: the centre of row 1, column 2 lies outside "
          "its extent"},
         nullptr},
    };
    return table;
}

}  // namespace

TEST(BadInput, EndsWithASoundResultOrAFatalEntry) {
    // Each case gets its own BadRun and thus its own directory, so no case sees the changes of
    // another. EXPECT is used throughout the loop, so a mismatch in one case does not keep the
    // later ones from running.
    for (const BadInputCase& c : cases()) {
        SCOPED_TRACE(c.what);
        BadRun run;
        // Must come before run(), which writes the control file and starts the program.
        c.prepare(run);
        run.run();
        EXPECT_EQ(run.outcome.status, c.status) << run.outcome.console;
        for (const std::string& text : c.console)
            EXPECT_NE(run.outcome.console.find(text), std::string::npos) << text << "\n" << run.outcome.console;
        // 99: stopped on request with every result written, no failure.
        if (c.status != 0 && c.status != 99) {
            // Level 0 is how the diagnostics file marks a fatal entry. The text is compared as
            // written, including the blanks around the quotation marks.
            EXPECT_NE(run.diagnostics().find("level=\"0\" description= \""), std::string::npos) << run.diagnostics();
        }
        // Rows with nullptr have an empty function here; calling it would throw, hence the test.
        if (c.check) c.check(run);
    }
}

// A section, a symbol or a key given twice: the reader would take one copy
// and drop the other without a word. Each is refused naming both places, as
// a name twice in [meteo_names] is. One row per reader: the control-file edit
// and the entry it gets.
TEST(BadInput, RefusesWhatIsGivenTwice) {
    // Simpler rows than BadInputCase: a single edit of the control text and a single entry. The
    // local name hides the function cases() inside this test.
    const struct {
        const char* what;
        std::string from, to;
        int status;
        // Part of the console text. The line numbers in it depend on the toy control text with the
        // edit applied, so adding or removing lines there means adapting the numbers here.
        std::string entry;
    } cases[] = {
        {"a second [snow_model] with another degree-day factor", "[interception_model]",
         "[snow_model]\n1      module switch\n60     time step [min]\n\n[interception_model]", 17,
         "FATAL: error in control file, the section [snow_model] is given twice (lines 161 and 165): only one copy of "
         "a section is read"},
        {"a second [model_time] at the end of the file", "[ExternalCoupling]",
         "[model_time]\n0\n1\n1\n2002\n23\n31\n12\n2002\n\n[ExternalCoupling]", 17,
         "the section [model_time] is given twice (lines 31 and 86)"},
        {"a symbol defined again", "$set $soilgrid = soil.asc", "$set $soilgrid = soil.asc\n$set $soilgrid = loam.asc",
         17, "symbol $soilgrid is defined twice (first at line 2) at line 3:\n $set $soilgrid = loam.asc"},
        {"a key twice in a land-use block", "IntercepCap = 0.35;", "IntercepCap = 0.35;\n  IntercepCap = 0.5;", 29,
         "FATAL: error in control file, [landuse_table] land use 10 (forest): the key IntercepCap is given twice, in "
         "the lines \"RootDist = 1.0; TReduWet = 0.95; HReduDry = 3.45; IntercepCap = 0.35;\" and \"IntercepCap = "
         "0.5;\""},
        {"a grid of [standard_grids] on two lines", "none   albedo   readcode = 0   defaultValue = 0.2",
         "none   infiltration_factor   readcode = 0   defaultValue = 2", 17,
         "FATAL: error in control file, [standard_grids]: the grid infiltration_factor stands there twice (lines 3 and "
         "5)"},
        {"a key twice on a line of [standard_grids]", "defaultValue = 1.5   fillcode = 0",
         "defaultValue = 1.5   defaultValue = 3   fillcode = 0", 17,
         "FATAL: error in control file, [standard_grids] grid 2 (infiltration_factor): the key defaultValue is given "
         "twice"},
        {"WriteAsciiGrids twice", "WriteAsciiGrids = 1\n", "WriteAsciiGrids = 1\nWriteAsciiGrids = 0\n", 17,
         "FATAL: error in control file, [output_interval]: WriteAsciiGrids is given twice (lines 5 and 6)"},
        {"DefaultOutputDirectory twice", "DefaultOutputDirectory = output/\n",
         "DefaultOutputDirectory = output/\nDefaultOutputDirectory = input/\n", 17,
         "FATAL: error in control file, [output_interval]: DefaultOutputDirectory is given twice (lines 8 and 9)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BadRun run;
        // These edits repeat something that the toy text already holds, or turn one name into
        // another that stands there, so that exactly one thing occurs twice.
        run.edit(c.from, c.to);
        run.run();
        EXPECT_EQ(run.outcome.status, c.status) << run.outcome.console;
        EXPECT_NE(run.outcome.console.find(c.entry), std::string::npos) << run.outcome.console;
        // The refusal must reach the diagnostics file too, not just the console, as for the fatal
        // cases of the first test.
        EXPECT_NE(run.diagnostics().find("level=\"0\" description= \""), std::string::npos) << run.diagnostics();
    }
}
