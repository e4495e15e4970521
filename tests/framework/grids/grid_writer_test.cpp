/*
 * Writes small grids and level stacks through the fixture's output part, reads the files back and
 * compares them with expected text or bytes, mostly for a grid of two rows and four columns. Text
 * results are compared as strings, binary ones against doubles converted by the two byte helpers.
 * Tests steer the writer by changing the nodata value, row ranges, cell areas or column count held
 * by the part, so the order of statements within a test matters. Separate tests cover the choice
 * of format from the run settings, the exit codes and messages of failed writes, and the interrupt
 * handler after a write.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>
#include <vector>

#include "framework/grid_output_fixture.h"
#include "framework/run/ctrl_c_handler.h"
#include "support/test_files.h"

namespace {

// Bytes of values as the host stores them (the tests run on little-endian hosts).
template <typename T>
std::string bytesOf(const std::vector<double>& values) {
    std::string bytes;
    for (double value : values) {
        // Narrowing to T comes first, so expected float bytes carry the same rounding as a cell
        // stored as float.
        const T v = static_cast<T>(value);
        bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    return bytes;
}

// The reverse of bytesOf, widening each value to double. Bytes at the end that do not fill a whole
// T are dropped by the integer division.
template <typename T>
std::vector<double> valuesOf(const std::string& bytes) {
    std::vector<double> values(bytes.size() / sizeof(T));
    for (std::size_t i = 0; i < values.size(); ++i) {
        T v;
        // Copied rather than read through a cast pointer, because the bytes of a string need not
        // be aligned for T.
        std::memcpy(&v, bytes.data() + i * sizeof v, sizeof v);
        values[i] = v;
    }
    return values;
}

// Fits only while the run's nodata value is -9999; tests that change it spell out their own
// header.
const char kTextHeader[] =
    "ncols\t4\nnrows\t2\nxllcorner\t500.000000\nyllcorner\t1000.000000\ncellsize\t100.000000\n"
    "nodata_value\t-9999.000000\n";

// GoogleTest builds a new fixture for each test, so changes to part.run or part.ranges do not
// reach the next test.
class GridWriterTest : public ::testing::Test {
protected:
    GridWriterTest() : part(diag.stream()) {}
    std::string read(const std::string& name) { return korvo_test::readFile(part.path(name)); }
    // Must stay declared before part: members are initialised in this order, and part is built
    // from the stream of diag.
    CapturedDiagnostics diag;
    OutputPart part;
};

}  // namespace

TEST_F(GridWriterTest, TextGridLayout) {
    // Values fill the grid row by row from the north. They are chosen to show six significant
    // digits: 123456789 becomes 1.23457e+08 and 0.000123456789 becomes 0.000123457, while 1e7
    // switches to exponent form.
    Grid grid = part.newGrid({1.5, 2, N, 0.000123456789, -3, 1e7, 123456789, 250});
    part.writeGrid("plain.asc", grid, GridWriteFormat::text());
    EXPECT_EQ(read("plain.asc"), std::string(kTextHeader) +
                                     "1.5\t2\t-9999\t0.000123457\n"
                                     "-3\t1e+07\t1.23457e+08\t250\n");

    // A missing row is written with the grid's nodata value.
    Grid oneRow = part.matrix(1, 1, 1, 4, 2);
    for (int c = 1; c <= 4; ++c) oneRow[1][c] = c;
    // Set after the grid is made and before the write: both the header line and the filled row 2
    // take the value current at writing, -99.
    part.run.nodata = -99;
    part.writeGrid("missing_row.asc", oneRow, GridWriteFormat::text());
    EXPECT_EQ(read("missing_row.asc"),
              "ncols\t4\nnrows\t2\nxllcorner\t500.000000\nyllcorner\t1000.000000\ncellsize\t100.000000\n"
              "nodata_value\t-99.000000\n1\t2\t3\t4\n-99\t-99\t-99\t-99\n");
    // Freed with the same bounds it was allocated with, so just row 1.
    part.freeMatrix(oneRow, 1, 1, 1, 4);

    // Cells holding the nodata value are written as its text; a cell of -0
    // beside a nodata value of 0 keeps its sign, neighbours of nodata are
    // written as they are.
    part.run.nodata = 0;
    // In floating point -0.0 == 0 holds, so equality with nodata alone cannot tell the two apart;
    // the expected text still has -0. The 1e-300 cells check that tiny values are not taken for
    // the nodata value 0.
    Grid signs = part.newGrid({0, -0.0, 1e-300, -1e-300, 0, 5, -0.0, 0});
    part.writeGrid("signs.asc", signs, GridWriteFormat::text());
    EXPECT_EQ(read("signs.asc"),
              "ncols\t4\nnrows\t2\nxllcorner\t500.000000\nyllcorner\t1000.000000\ncellsize\t"
              "100.000000\nnodata_value\t0.000000\n0\t-0\t1e-300\t-1e-300\n0\t5\t-0\t0\n");
    // A grid written again under the same name replaces the whole file,
    // also when its text is shorter than before.
    part.run.nodata = -9999;
    // The first cell takes eight characters here and one in the shorter grid, so a file that was
    // not cut to its new length would end in seven stale bytes.
    Grid longer = part.newGrid({-1234.56, 2, 3, 4, 5, 6, 7, 8});
    part.writeGrid("again.asc", longer, GridWriteFormat::text());
    Grid shorter = part.newGrid({1, 2, 3, 4, 5, 6, 7, 8});
    part.writeGrid("again.asc", shorter, GridWriteFormat::text());
    EXPECT_EQ(read("again.asc"), std::string(kTextHeader) + "1\t2\t3\t4\n5\t6\t7\t8\n");
    part.writeGrid("again.asc", longer, GridWriteFormat::text());
    EXPECT_EQ(read("again.asc"), std::string(kTextHeader) + "-1234.56\t2\t3\t4\n5\t6\t7\t8\n");
    // With six significant digits -9999.0000001 and -9998.9999999 both print as -9999, the same
    // text as nodata. -9999.5 needs five digits and must survive, and 9999 checks that the sign
    // counts.
    Grid nearNodata = part.newGrid({-9999, -9999.0000001, -9998.9999999, -9999, -9999.5, 9999, -9999, -9999});
    part.writeGrid("near_nodata.asc", nearNodata, GridWriteFormat::text());
    EXPECT_EQ(read("near_nodata.asc"), std::string(kTextHeader) +
                                           "-9999\t-9999\t-9999\t-9999\n"
                                           "-9999.5\t9999\t-9999\t-9999\n");
}

TEST_F(GridWriterTest, MaskedGridSetsCellsOutsideTheRowRangesToNodata) {
    Grid grid = part.newGrid({1, 2, 3, 4, 5, 6, 7, 8});
    // A range whose end lies before its start is empty, so the whole of row 1 becomes nodata. Row
    // 2 keeps the fixture's range, which starts at column 2, so it loses just its first cell.
    part.ranges[1] = {0, -1};  // a row without catchment cells
    part.writeGridMasked("masked.asc", grid, GridWriteFormat::text());
    EXPECT_EQ(read("masked.asc"), std::string(kTextHeader) + "-9999\t-9999\t-9999\t-9999\n-9999\t6\t7\t8\n");
    // A caller that still needs the cells outside the ranges has to copy them before a masked
    // write.
    EXPECT_EQ(grid[1][1], N);  // the grid itself is masked
    EXPECT_EQ(grid[2][2], 6);

    // Without row ranges every cell is kept.
    Grid whole = part.newGrid({1, 2, 3, 4, 5, 6, 7, 8});
    part.run.zoneTables.rowRange = nullptr;
    part.writeGridMasked("whole.asc", whole, GridWriteFormat::text());
    EXPECT_EQ(textGridValues(part.path("whole.asc")), "1 2 3 4|5 6 7 8");
}

// A binary file is twelve header numbers, six of geometry and six of statistics, followed by the
// cells. The cells are written unmasked: the 100 and 50 outside the catchment stay in the file
// although the statistics leave them out.
TEST_F(GridWriterTest, BinaryLayoutsWithHeaderStatistics) {
    // Catchment cells: (1,1)=2 (1,3)=4 (1,4)=nodata (2,2)=6 (2,3)=8 (2,4)=-10000 (below nodata).
    // Outside: (1,2) zone hole 100, (2,1) left of the row range 50.
    const std::vector<double> cells = {2, 100, 4, N, 50, 6, 8, -10000};
    struct Case {
        const char* what;
        std::vector<double> values;
        std::vector<double> relCellArea;  // empty: weight 1
        std::vector<double> statistics;   // count, min, max, sum, mean, standard deviation
    };
    // First case: 2, 4, 6, 8 have mean 5 and squared deviations 9 + 1 + 1 + 9 = 20, divided by 4 -
    // 1. With weights 0.5, 1, 1, 0.5 the sum is 1 + 4 + 6 + 4 = 15 and the weight 3, so the mean
    // is 5; the weighted squares 11 are divided by 3 - 1, giving 5.5. The count remains the number
    // of cells, not the weight. In the last case the two values of 1 lie outside the catchment, so
    // nothing is counted.
    const Case cases[] = {
        {"catchment cells with data", cells, {}, {4, 2, 8, 20, 5, std::sqrt(20.0 / 3)}},
        {"weighted by the relative cell area", cells, {0.5, 1, 1, 1, 1, 1, 0.5, 1}, {4, 2, 8, 15, 5, std::sqrt(5.5)}},
        {"a cell without area does not count",
         cells,
         {1, 1, 0, 1, 1, 1, 1, 1},
         {3, 2, 8, 16, 16.0 / 3, std::sqrt(28.0 / 3)}},
        {"no data at all", {N, 1, N, N, 1, N, N, N}, {}, {0, N, N, 0, -9999, -9999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grid grid = part.newGrid(c.values);
        // Set anew for each case, as the weights of the case before would otherwise carry over.
        part.run.zoneTables.relCellArea = c.relCellArea.empty() ? nullptr : part.newGrid(c.relCellArea);
        for (bool doublePrecision : {true, false}) {
            const std::string name = doublePrecision ? "grid.dbl" : "grid.flt";
            part.writeGrid(name, grid, GridWriteFormat::binary(doublePrecision));
            const std::vector<double> header = {4, 2, 500, 1000, 100, N};
            std::vector<double> expectedHeader = header;
            expectedHeader.insert(expectedHeader.end(), c.statistics.begin(), c.statistics.end());
            const std::string bytes = read(name);
            if (doublePrecision) {
                ASSERT_EQ(bytes.size(), 12u * 8 + 8 * 8);
                // Geometry and cells must match byte for byte; the statistics between them, bytes
                // 48 to 95, are computed and get a tolerance.
                EXPECT_EQ(bytes.substr(0, 48), bytesOf<double>(header));
                EXPECT_EQ(bytes.substr(96), bytesOf<double>(c.values));
                const std::vector<double> stats = valuesOf<double>(bytes.substr(48, 48));
                for (int k = 0; k < 6; ++k) EXPECT_NEAR(stats[k], c.statistics[k], 1e-12) << k;
            } else {
                ASSERT_EQ(bytes.size(), 12u * 4 + 8 * 4);
                EXPECT_EQ(bytes.substr(0, 24), bytesOf<float>(header));
                EXPECT_EQ(bytes.substr(48), bytesOf<float>(c.values));
                const std::vector<double> stats = valuesOf<float>(bytes.substr(24, 24));
                // The tolerance is relative because a float holds about seven digits. For an
                // expected 0 it is zero, so an empty count or sum has to be exact.
                for (int k = 0; k < 6; ++k)
                    EXPECT_NEAR(stats[k], c.statistics[k], 1e-6 * std::abs(c.statistics[k])) << k;
            }
            // The header kept in memory has double precision after a float write too, hence the
            // tight tolerance in both rounds.
            for (int k = 0; k < 12; ++k) EXPECT_NEAR(part.fileHeader[k], expectedHeader[k], 1e-12) << k;
        }
    }
}

TEST_F(GridWriterTest, StackLayouts) {
    // The last level index is 2, so each cell holds three values, levels 0 to 2. Every value
    // encodes its place: row 2, column 3, level 1 is 231.5, which makes a swapped loop order
    // visible.
    Stack stack = part.matrix3d(1, 2, 1, 4, 2, 2);
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 4; ++c)
            for (int k = 0; k <= 2; ++k) stack[r][c][k] = r * 100 + c * 10 + k + 0.5;
    part.writeStack("snow.stk", stack, 2, GridWriteFormat::text());
    // Stacks get no statistics: those header entries stay 0. The numlevels entry is the highest
    // level index, 2, not the number of values per cell.
    std::string expected =
        "stack_ncols\t4.000000\nnrows\t2.000000\nxll\t500.000000\nyll\t1000.000000\ncs\t100.000000\n"
        "nodata\t-9999.000000\ncnt\t0.000000\nmin\t0.000000\nmax\t0.000000\nsum\t0.000000\naverage\t0.000000\n"
        "numlevels\t2.000000\n";
    std::vector<double> values;
    // Levels vary fastest, then columns, then rows. The text layout puts one value on a line, and
    // the binary layouts below use the same order.
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 4; ++c)
            for (int k = 0; k <= 2; ++k) {
                values.push_back(stack[r][c][k]);
                expected += std::to_string(r * 100 + c * 10 + k) + ".5\n";
            }
    EXPECT_EQ(read("snow.stk"), expected);

    const std::vector<double> header = {4, 2, 500, 1000, 100, N, 0, 0, 0, 0, 0, 2};
    part.writeStack("snow.dbl.stk", stack, 2, GridWriteFormat::binary(true));
    EXPECT_EQ(read("snow.dbl.stk"), bytesOf<double>(header) + bytesOf<double>(values));
    part.writeStack("snow.flt.stk", stack, 2, GridWriteFormat::binary(false));
    EXPECT_EQ(read("snow.flt.stk"), bytesOf<float>(header) + bytesOf<float>(values));
    // This slot holds the standard deviation after a plain grid is written, and the highest level
    // after a stack.
    EXPECT_EQ(part.fileHeader[11], 2);

    part.freeMatrix3d(stack, 1, 2);

    // A stack of level 0 only whose row 2 is missing.
    Stack top = part.matrix3d(1, 1, 1, 4, 0, 2);
    // Row 2 has no storage, yet the file must still hold its four cells as nodata, or later rows
    // would shift for a reader.
    for (int c = 1; c <= 4; ++c) top[1][c][0] = c;
    part.writeStack("top.stk", top, 0, GridWriteFormat::text());
    EXPECT_NE(read("top.stk").find("numlevels\t0.000000\n1\n2\n3\n4\n-9999\n-9999\n-9999\n-9999\n"), std::string::npos);
    part.freeMatrix3d(top, 1, 1);
}

TEST(GridWriteFormat, RunOutputSettings) {
    // netCDF before text before binary double before binary float; netCDF
    // values are doubles with WriteDoubleGrids.
    struct Case {
        bool text, binaryDouble, netcdf;
        GridFileFormat file;
        bool doublePrecision;
    };
    // All eight combinations of the three flags. With text chosen, doublePrecision stays false
    // even if WriteDoubleGrids is set.
    const Case cases[] = {
        {false, false, false, GridFileFormat::BinaryFloat, false},
        {false, true, false, GridFileFormat::BinaryDouble, true},
        {true, false, false, GridFileFormat::Text, false},
        {true, true, false, GridFileFormat::Text, false},
        {false, false, true, GridFileFormat::Netcdf, false},
        {false, true, true, GridFileFormat::Netcdf, true},
        {true, false, true, GridFileFormat::Netcdf, false},
        {true, true, true, GridFileFormat::Netcdf, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.text) + std::to_string(c.binaryDouble) + std::to_string(c.netcdf));
        OutputSettings settings;
        settings.WriteAsciiGrids = c.text;
        settings.WriteDoubleGrids = c.binaryDouble;
        settings.WriteNetcdfGrids = c.netcdf;
        const GridWriteFormat format = GridWriteFormat::of(settings);
        EXPECT_EQ(format.file, c.file);
        EXPECT_EQ(format.doublePrecision, c.doublePrecision);
    }
}

TEST_F(GridWriterTest, FormatChoice) {
    Grid grid = part.newGrid({1, 2, 3, 4, 5, 6, 7, 8});
    struct Case {
        bool text, binaryDouble;
        std::size_t size;
    };
    // Sizes are the twelve header numbers plus eight cells: 12 * 8 + 8 * 8 bytes as double, 12 * 4
    // + 8 * 4 as float.
    const Case cases[] = {
        {true, true, 0},  // text wins over double; its size is not checked
        {true, false, 0},
        {false, true, 96 + 64},
        {false, false, 48 + 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.text) + std::to_string(c.binaryDouble));
        OutputSettings settings;
        settings.WriteAsciiGrids = c.text;
        settings.WriteDoubleGrids = c.binaryDouble;
        // Every case writes to the same name, so the binary sizes also depend on the earlier file
        // being replaced.
        part.writeGrid("choice", grid, GridWriteFormat::of(settings));
        const std::string bytes = read("choice");
        if (c.text)
            EXPECT_EQ(bytes.compare(0, 6, "ncols\t"), 0);
        else
            EXPECT_EQ(bytes.size(), c.size);
    }
}

TEST_F(GridWriterTest, OutputDirectoryAndAbsoluteNames) {
    Grid grid = part.newGrid({1, 2, 3, 4, 5, 6, 7, 8});
    // The directory has to exist first: a write into a missing one ends with code 26, as the
    // failure test shows.
    std::filesystem::create_directory(part.path("sub"));
    part.writeGrid("sub/rel.asc", grid, GridWriteFormat::text());
    EXPECT_EQ(textGridValues(part.path("sub/rel.asc")), "1 2 3 4|5 6 7 8");

    korvo_test::TempDir other;
    // An absolute name is used as it stands, not placed below the part's output directory.
    part.writeGrid(other.path() + "/abs.asc", grid, GridWriteFormat::text());
    EXPECT_EQ(textGridValues(other.path() + "/abs.asc"), "1 2 3 4|5 6 7 8");
}

// Code 26 means the file could not be opened, 18 that a write failed and 27 that closing failed.
// On Linux /dev/full opens normally but refuses data for lack of space, so small text output fails
// when its buffer is flushed at closing.
TEST_F(GridWriterTest, WriteFailuresEndTheRun) {
    Grid grid = part.newGrid({1, 2, 3, 4, 5, 6, 7, 8});
    Stack stack = part.matrix3d(1, 2, 1, 4, 1, 2);
    const std::string missing = part.path("no_such_dir/x");
    // Large enough that writing runs into the full device before closing.
    Grid wide = nullptr;
    // Each cell takes at least two characters, a digit and a separator, so one row is 40000 bytes
    // or more.
    const int wideColumns = 20000;
    struct Case {
        const char* what;
        std::function<void()> call;
        int code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"text grid not created", [&] { part.writeGrid(missing, grid, GridWriteFormat::text()); }, 26,
         "error creating " + missing + " for writing in text mode."},
        {"binary grid not created", [&] { part.writeGridMasked(missing, grid, GridWriteFormat::binary(true)); }, 26,
         "error creating " + missing + " for writing in binary mode."},
        {"stack not created", [&] { part.writeStack(missing, stack, 1, GridWriteFormat::binary(false)); }, 26,
         "error opening " + missing},
        {"text grid buffered until closing", [&] { part.writeGrid("/dev/full", grid, GridWriteFormat::text()); }, 27,
         "error closing /dev/full"},
        {"text stack buffered until closing", [&] { part.writeStack("/dev/full", stack, 1, GridWriteFormat::text()); },
         27, "error closing /dev/full"},
        {"binary header statistics", [&] { part.writeGrid("/dev/full", grid, GridWriteFormat::binary(true)); }, 18,
         "write error /dev/full ! (18)"},
        {"long rows",
         [&] {
             // Done inside the call, and in the last case, because the grids of the other cases
             // have four columns and would be read past their end with this count.
             part.run.ncols = wideColumns;
             part.run.zoneTables.rowRange = nullptr;
             wide = part.matrix(1, 2, 1, wideColumns, 2);
             part.writeGrid("/dev/full", wide, GridWriteFormat::text());
         },
         18, "write error /dev/full ! (18)"},
    };
    // The console text accumulates over the cases. Comparing everything after this position checks
    // that a failure prints its one message and nothing else.
    std::size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(thrownCode(c.call), c.code);
        const std::string console = diag.console();
        EXPECT_EQ(console.substr(seen), c.message + "\n");
        seen = console.size();
    }
    EXPECT_NE(diag.file().find("<line level=\"0\" description= \"error creating"), std::string::npos);
    // The last call assigned wide before its write failed, so the matrix is released here.
    part.freeMatrix(wide, 1, 2, 1, wideColumns);
    part.run.ncols = 4;
    part.freeMatrix3d(stack, 1, 2);
}

TEST_F(GridWriterTest, InterruptHandlerIsBackAfterWriting) {
    Grid grid = part.newGrid({1, 2, 3, 4, 5, 6, 7, 8});
    // Clears any handler left by earlier code, so that the one found below must have been
    // installed by the write.
    restoreDefaultCtrlC();
    part.writeGrid("a.asc", grid, GridWriteFormat::text());
    struct sigaction action {};
    // A null new action makes this a query that leaves the handler unchanged.
    sigaction(SIGINT, nullptr, &action);
    EXPECT_EQ(action.sa_handler, &handleCtrlC);
    // Signal handlers belong to the whole process, so the default is put back for the tests that
    // run later.
    restoreDefaultCtrlC();
}
