// Grids and stacks written by the model read back unchanged, and written
// again byte for byte.
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "grid_output_fixture.h"
#include "support/test_files.h"

namespace {

// The part is built on the stream of diag, so diag has to be declared before it and is destroyed
// after it. The initial state directory is set to the part's output directory, so that a test can
// read what it has written. Grids from readBack are freed by this fixture, those from newGrid by
// the part.
class GridRoundTripTest : public ::testing::Test {
protected:
    GridRoundTripTest() : part(diag.stream()) { part.run.output.InitialStateDirectory = part.directory.path() + "/"; }
    std::string read(const std::string& name) { return korvo_test::readFile(part.path(name)); }
    Grid readBack(const std::string& name) {
        Grid grid = nullptr;
        part.readGrid(name, grid, GridReadOptions::newGrid());
        readGrids.push_back(grid);
        return grid;
    }
    ~GridRoundTripTest() override {
        for (Grid grid : readGrids) part.freeMatrix(grid, 1, 2, 1, 4);
    }
    CapturedDiagnostics diag;
    OutputPart part;
    std::vector<Grid> readGrids;
};

}  // namespace

TEST_F(GridRoundTripTest, TextGrid) {
    // The input already has the form the writer produces, with tabs, six decimals in the header
    // and cells such as 3e+06; another spelling of the same number would fail the byte comparison.
    const std::string text =
        "ncols\t4\nnrows\t2\nxllcorner\t500.000000\nyllcorner\t1000.000000\ncellsize\t100.000000\n"
        "nodata_value\t-9999.000000\n1.5\t-2\t-9999\t0.001\n3e+06\t7\t8.25\t-0.125\n";
    korvo_test::writeFile(part.path("in.asc"), text);
    part.writeGrid("out.asc", readBack("in.asc"), GridWriteFormat::text());
    EXPECT_EQ(read("out.asc"), text);
}

TEST_F(GridRoundTripTest, BinaryGridsBitExact) {
    // Values that reveal lost precision: 0.1 and 1/3 have no exact binary form, 8.000000000000002
    // differs from 8 in the last bit of a double, and 1e-300 becomes 0 as a float.
    const std::vector<double> values = {0.1, 1.0 / 3, N, 1e-300, -2.5e10, std::acos(-1.0), 7, 8.000000000000002};
    for (bool doublePrecision : {true, false}) {
        SCOPED_TRACE(doublePrecision ? "double" : "float");
        part.writeGrid("first.bin", part.newGrid(values), GridWriteFormat::binary(doublePrecision));
        Grid grid = readBack("first.bin");
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 4; ++c) {
                const double expected = values[static_cast<std::size_t>((r - 1) * 4 + c - 1)];
                // The float file holds rounded values, so both sides are cast to float; the double
                // file must give back the same bits.
                if (doublePrecision)
                    EXPECT_EQ(std::memcmp(&grid[r][c], &expected, sizeof expected), 0) << r << " " << c;
                else
                    EXPECT_EQ(static_cast<float>(grid[r][c]), static_cast<float>(expected)) << r << " " << c;
            }
        part.writeGrid("second.bin", grid, GridWriteFormat::binary(doublePrecision));
        EXPECT_EQ(read("second.bin"), read("first.bin"));
    }
}

TEST_F(GridRoundTripTest, Stacks) {
    Stack stack = part.matrix3d(1, 2, 1, 4, 2, 2);
    // Layers run from 0 to 2, so the 2 handed to writeStack is the highest layer, not their
    // number. Eighths are exact in float and double and short in decimal, for example (100 + 30 +
    // 1) / 8 = 16.375, so one set of values serves all three formats.
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 4; ++c)
            for (int k = 0; k <= 2; ++k) stack[r][c][k] = (r * 100 + c * 10 + k) / 8.0;
    stack[2][4][2] = N;
    struct Case {
        const char* what;
        GridWriteFormat format;
    };
    for (const Case& c : {Case{"text", GridWriteFormat::text()}, Case{"double", GridWriteFormat::binary(true)},
                          Case{"float", GridWriteFormat::binary(false)}}) {
        SCOPED_TRACE(c.what);
        part.writeStack("first.stk", stack, 2, c.format);
        // Starts as null for each format; readStack allocates the stack and the case frees it.
        Stack back = nullptr;
        EXPECT_EQ(part.readStack("first.stk", back), 2);
        EXPECT_EQ(back[1][3][1], stack[1][3][1]);
        part.writeStack("second.stk", back, 2, c.format);
        EXPECT_EQ(read("second.stk"), read("first.stk"));
        part.freeMatrix3d(back, 1, 2);
    }
    part.freeMatrix3d(stack, 1, 2);
}
