// The example catchment with netCDF output: a second control file of the same
// run switches netCDF output on, and the files it writes, read with the
// netCDF command-line tools, hold the layout of a Korvo time series and the
// values of the text grids of the first run.
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "../support/korvo_process.h"
#include "../support/test_files.h"
#include "example_copy.h"

namespace {

using korvo_test::readFile;

constexpr int kRows = 50, kCols = 60;

std::string output(const std::string& command) {
    std::string text;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    pclose(pipe);
    return text;
}

void replaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// The values of `variable` as ncdump shows them with round-trip precision
// ("_" for the missing value).
std::vector<std::string> dumpedValues(const std::string& file, const std::string& variable) {
    const std::string dump = output("ncdump -p 9,17 -v " + variable + " '" + file + "'");
    std::size_t at = dump.find("data:");
    at = dump.find(variable + " =", at);
    const std::size_t end = dump.find(';', at);
    std::string list = dump.substr(at + variable.size() + 2, end - at - variable.size() - 2);
    for (char& c : list)
        if (c == ',') c = ' ';
    std::istringstream in(list);
    std::vector<std::string> values;
    for (std::string v; in >> v;) values.push_back(v);
    return values;
}

// A dumped value written as a text grid writes it ("%g").
std::string asTextGrid(const std::string& dumped) {
    if (dumped == "_") return "-9999";
    char text[64];
    std::snprintf(text, sizeof text, "%g", std::stod(dumped));
    return text;
}

// The cells of a text grid, row by row from the north.
std::vector<std::string> textCells(const std::string& file) {
    std::istringstream in(readFile(file));
    std::string word;
    for (int k = 0; k < 12; ++k) in >> word;
    std::vector<std::string> cells;
    while (in >> word) cells.push_back(word);
    return cells;
}

}  // namespace

TEST(ExampleCatchment, NetcdfOutputHoldsTheTextGrids) {
    korvo_test::TempDir dir;
    korvo_test::copyExampleForThreeDays(dir);
    std::filesystem::create_directory(dir.file("output_netcdf"));
    std::string control = readFile(dir.file("catchment.ctl"));
    replaceOnce(control, "\nWriteAsciiGrids = 1\n", "\nWriteNetcdfGrids = 1\nWriteDoubleGrids = 1\n");
    replaceOnce(control, "$set $output = output/\n", "$set $output = output_netcdf/\n");
    korvo_test::writeFile(dir.file("catchment_netcdf.ctl"), control);

    const korvo_test::Outcome run = korvo_test::runKorvo(dir.path(), "catchment.ctl catchment_netcdf.ctl");
    ASSERT_EQ(run.status, 0) << run.console;

    const std::string temperature = dir.file("output_netcdf/temperature.asc.nc");
    const std::string header = output("ncdump -hs '" + temperature + "'");
    for (const char* line : {"\tx = 60 ;",
                             "\ty = 50 ;",
                             "\tt = UNLIMITED ; // (3 currently)",
                             "\tdouble x(x) ;",
                             "\t\tx:units = \"m\" ;",
                             "\t\tx:axis = \"X\" ;",
                             "\t\tx:_DeflateLevel = 9 ;",
                             "\tdouble y(y) ;",
                             "\t\ty:units = \"m\" ;",
                             "\t\ty:axis = \"Y\" ;",
                             "\tdouble t(t) ;",
                             "\tdouble time(t) ;",
                             "\t\ttime:units = \"minutes since 2020-01-02 00:00:00\" ;",
                             "\t\ttime:calendar = \"standard\" ;",
                             "\tdouble temperature(t, x, y) ;",
                             "\t\ttemperature:missing_value = -9999. ;",
                             "\t\ttemperature:units = \"degC\" ;",
                             "\t\ttemperature:long_name = \"air temperature\" ;",
                             "\t\ttemperature:coordinates = \"time\" ;",
                             "\t\ttemperature:_DeflateLevel = 9 ;",
                             ":Conventions = \"CF-1.8\" ;",
                             ":_Format = \"netCDF-4\" ;"})
        EXPECT_NE(header.find(line), std::string::npos) << line << "\n" << header;
    EXPECT_EQ(header.find("temperature:_Shuffle"), std::string::npos) << header;
    EXPECT_EQ(dumpedValues(temperature, "t"), (std::vector<std::string>{"0", "1", "2"}));
    // The days of the example, stamped at hour 24, from the start 1 January 24 h.
    EXPECT_EQ(dumpedValues(temperature, "time"), (std::vector<std::string>{"0", "1440", "2880"}));
    const std::string dates = output("ncdump -t -v time '" + temperature + "'");
    EXPECT_NE(dates.find("\"2020-01-02\", \"2020-01-03\", \"2020-01-04\""), std::string::npos) << dates;
    const std::vector<std::string> ys = dumpedValues(temperature, "y");
    ASSERT_EQ(ys.size(), static_cast<std::size_t>(kRows));
    EXPECT_EQ(ys.front(), "5204900");  // lower-left corners, the northern row first
    EXPECT_EQ(ys.back(), "5200000");
    EXPECT_EQ(dumpedValues(temperature, "x").front(), "600000");

    // The last record is the grid of the last day, as the text grid has it.
    for (const std::string grid : {"temperature", "precipitation"}) {
        SCOPED_TRACE(grid);
        const std::vector<std::string> records = dumpedValues(dir.file("output_netcdf/" + grid + ".asc.nc"), grid);
        const std::vector<std::string> text = textCells(dir.file("output/" + grid + ".asc"));
        ASSERT_EQ(records.size(), static_cast<std::size_t>(3 * kRows * kCols));
        ASSERT_EQ(text.size(), static_cast<std::size_t>(kRows * kCols));
        int data = 0;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                const std::string& dumped = records[static_cast<std::size_t>(2 * kRows * kCols + c * kRows + r)];
                EXPECT_EQ(asTextGrid(dumped), text[static_cast<std::size_t>(r * kCols + c)]) << r + 1 << " " << c + 1;
                data += asTextGrid(dumped) != "-9999";
            }
        EXPECT_EQ(data, 1283);
    }

    // The netCDF series as gridded forcing: a third run reads its temperature
    // with method 9 from the records of the second run (an input list whose
    // header gives 9999: the model grid) and interpolates nothing; its
    // temperature grids equal those of the first run.
    std::string gridded = readFile(dir.file("catchment.ctl"));
    replaceOnce(gridded,
                "[temperature]\n10     method: elevation regression fitted to the station data\ntemperature.txt\n"
                "-9999 -9999 0.5 0 100",
                "[temperature]\n9      method: read from grids\ntemperature_list.txt\n"
                "8.916787e-5 0.0767528404 127 6.0e-6 0.098   GIF mapping, not used for netCDF");
    replaceOnce(gridded, "$set $output = output/\n", "$set $output = output_gridded/\n");
    korvo_test::writeFile(dir.file("catchment_gridded.ctl"), gridded);
    korvo_test::writeFile(dir.file("temperature_list.txt"),
                          "temperature grids of the example, netCDF records on the model grid\n"
                          "YYYY MM DD HH 9999\nYYYY MM DD HH 9999\nYYYY MM DD HH 9999\nYYYY MM DD HH grid\n"
                          "2020 1 1 24 output_netcdf/temperature.asc.nc<temperature>0\n"
                          "2020 1 2 24 output_netcdf/temperature.asc.nc<temperature>1\n"
                          "2020 1 3 24 output_netcdf/temperature.asc.nc<temperature>2\n");
    std::filesystem::create_directory(dir.file("output_gridded"));
    const korvo_test::Outcome third = korvo_test::runKorvo(dir.path(), "catchment_gridded.ctl -diagfile:gridded.xml");
    ASSERT_EQ(third.status, 0) << third.console;
    EXPECT_EQ(textCells(dir.file("output_gridded/temperature.asc")), textCells(dir.file("output/temperature.asc")));
    // The statistic's rows, behind its title line that names the method.
    const auto rows = [&](const std::string& folder) {
        std::vector<std::string> lines = korvo_test::splitLines(readFile(dir.file(folder + "/temperature_stat.txt")));
        if (lines.size() > 1) lines.erase(lines.begin() + 1);
        return lines;
    };
    EXPECT_EQ(rows("output_gridded").size(), 5u);  // head, weights, three days
    EXPECT_EQ(rows("output_gridded"), rows("output"));
}
