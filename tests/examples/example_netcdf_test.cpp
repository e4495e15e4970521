// The example catchment with netCDF output: a second control file of the same
// run switches netCDF output on, and the files it writes, read with the
// netCDF command-line tools, hold the layout of a Korvo time series and the
// values of the text grids of the first run.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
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
    for (const char* line : {"\tx = 60 ;", "\ty = 50 ;", "\tt = UNLIMITED ; // (3 currently)", "\tdouble x(x) ;",
                             "\t\tx:units = \"m East of reference point\" ;", "\t\tx:_DeflateLevel = 9 ;",
                             "\tdouble y(y) ;", "\t\ty:units = \"m North of reference point\" ;", "\tdouble t(t) ;",
                             "\tdouble temperature(t, x, y) ;", "\t\ttemperature:missing_value = -9999. ;",
                             "\t\ttemperature:_DeflateLevel = 9 ;", ":_Format = \"netCDF-4\" ;"})
        EXPECT_NE(header.find(line), std::string::npos) << line << "\n" << header;
    EXPECT_EQ(header.find("temperature:_Shuffle"), std::string::npos) << header;
    EXPECT_EQ(dumpedValues(temperature, "t"), (std::vector<std::string>{"0", "1", "2"}));
    const std::vector<std::string> ys = dumpedValues(temperature, "y");
    ASSERT_EQ(ys.size(), static_cast<std::size_t>(kRows));
    EXPECT_EQ(ys.front(), "5204900");  // lower-left corners, the northern row first
    EXPECT_EQ(ys.back(), "5200000");
    EXPECT_EQ(dumpedValues(temperature, "x").front(), "600000");

    // The last record is the grid of the last day, as the text grid has it.
    for (const std::string grid : {"temperature", "precipitation"}) {
        SCOPED_TRACE(grid);
        const std::vector<std::string> records =
            dumpedValues(dir.file("output_netcdf/" + grid + ".asc.nc"), grid);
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
}
