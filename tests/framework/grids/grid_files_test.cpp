// Grid files on their own, made from a geometry, output settings and a
// diagnostics stream, with no model part around them: what they write reads
// back onto the same model grid in every format, relative names take the
// directories of the settings, and a failure names the owner in its entry.
#include "framework/grids/grid_files.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "framework/framework_test_support.h"
#include "framework/grids/grid_memory.h"
#include "support/grid_open_retry_pause.h"
#include "support/test_files.h"

namespace {

constexpr double kNodata = -9999.0;

// A 4 x 2 grid of 100 m cells from (500, 1000) whose catchment leaves out
// the first column of row 2.
class GridFilesTest : public ::testing::Test {
protected:
    GridFilesTest() : memory(diag.stream()), files(memory, geometry(), settings()) {
        memory.moduleName = "grid_files_owner";
    }
    ~GridFilesTest() override {
        for (Grid grid : grids) memory.freeMatrix(grid, 1, 2, 1, 4);
    }
    ModelGridGeometry geometry() {
        ranges[1] = {1, 4};
        ranges[2] = {2, 4};
        ModelGridGeometry model;
        model.ncols = 4;
        model.nrows = 2;
        model.firstRow = 1;
        model.lastRow = 2;
        model.xll = 500;
        model.yll = 1000;
        model.cellsize = 100;
        model.nodata = kNodata;
        model.rowRange = ranges;
        return model;
    }
    const OutputSettings& settings() {
        output.DefaultOutputDirectory = directory.path() + "/out/";
        output.InitialStateDirectory = directory.path() + "/out/";
        std::filesystem::create_directory(directory.path() + "/out");
        return output;
    }
    Grid newGrid(const std::vector<double>& values) {
        Grid grid = memory.matrix(1, 2, 1, 4, 2);
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 4; ++c) grid[r][c] = values.at(static_cast<std::size_t>((r - 1) * 4 + c - 1));
        grids.push_back(grid);
        return grid;
    }

    korvo_test::GridOpenRetryPause noPause{0};
    korvo_test::TempDir directory;
    CapturedDiagnostics diag;
    RowRange ranges[3];
    OutputSettings output;
    GridMemory memory;
    GridFiles files;
    std::vector<Grid> grids;
};

}  // namespace

TEST_F(GridFilesTest, WrittenGridsReadBackInEveryFormat) {
    struct Case {
        const char* what;
        GridWriteFormat format;
        const char* written;  // file name in the output directory
        const char* read;     // name handed to readGrid
        bool single;          // values as 4-byte floats
    };
    const Case cases[] = {
        {"text", GridWriteFormat::text(), "cells.asc", "cells.asc", false},
        {"binary double", GridWriteFormat::binary(true), "cells.dbl", "cells.dbl", false},
        {"binary float", GridWriteFormat::binary(false), "cells.bin", "cells.bin", true},
        {"netCDF double", GridWriteFormat::netcdf(true), "cells.grd.nc", "cells.grd.nc<cells>0", false},
        {"netCDF float", GridWriteFormat::netcdf(false), "single.grd.nc", "single.grd.nc<single>0", true},
    };
    // The text format keeps what its general number format gives; the
    // binary and netCDF files keep every bit.
    const std::vector<double> values = {1.5, -2, kNodata, 0.125, kNodata, 7, 8.25, -0.5};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = c.format.file == GridFileFormat::Netcdf
                                     ? std::string(c.written).substr(0, std::strlen(c.written) - 3)
                                     : std::string(c.written);
        files.writeGrid(name, newGrid(values), c.format);
        EXPECT_TRUE(std::filesystem::exists(directory.path() + "/out/" + c.written));
        Grid back = nullptr;
        files.readGrid(c.read, back, GridReadOptions::newGrid());
        grids.push_back(back);
        for (int r = 1; r <= 2; ++r)
            for (int k = 1; k <= 4; ++k) {
                const double value = values[static_cast<std::size_t>((r - 1) * 4 + k - 1)];
                EXPECT_EQ(back[r][k], c.single ? static_cast<float>(value) : value) << r << " " << k;
            }
        // The header of the file last read is the model grid's.
        const double header[6] = {4, 2, 500, 1000, 100, kNodata};
        for (int k = 0; k < 6; ++k) EXPECT_EQ(files.fileHeader[k], header[k]) << k;
    }
    EXPECT_EQ(diag.entries(0), std::vector<std::string>{}) << diag.console();
}

// A stack goes out and comes back through the same files; the header of a
// binary grid counts the catchment cells of the geometry's row ranges.
TEST_F(GridFilesTest, StacksAndCatchmentHeader) {
    Stack stack = memory.matrix3d(1, 2, 1, 4, 1, 2);
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 4; ++c)
            for (int k = 0; k <= 1; ++k) stack[r][c][k] = r * 10 + c + k / 4.0;
    for (GridWriteFormat format : {GridWriteFormat::text(), GridWriteFormat::binary(true)}) {
        files.writeStack("state.stk", stack, 1, format);
        Stack back = nullptr;
        EXPECT_EQ(files.readStack("state.stk", back), 1);
        EXPECT_EQ(back[2][3][1], 23.25);
        memory.freeMatrix3d(back, 1, 2);
    }
    memory.freeMatrix3d(stack, 1, 2);

    // Row 2, column 1 lies outside the catchment: 7 cells counted, not 8.
    files.writeGrid("sum.dbl", newGrid({1, 1, 1, 1, 100, 1, 1, 1}), GridWriteFormat::binary(true));
    EXPECT_EQ(files.fileHeader[6], 7);
    EXPECT_EQ(files.fileHeader[8], 1);
}

// Each failure is one FATAL entry that names the owner where the message
// names a module, with its exit code.
TEST_F(GridFilesTest, FailuresNameTheOwner) {
    korvo_test::writeFile(directory.path() + "/out/coarse.stk",
                          "stack_ncols\t2\nnrows\t1\nxll\t500\nyll\t1000\ncs\t200\nnodata\t-9999\n"
                          "cnt\t0\nmin\t0\nmax\t0\nsum\t0\naverage\t0\nnumlevels\t0\n1\n2\n");
    struct Case {
        const char* what;
        int code;
        const char* message;
        std::function<void()> call;
    };
    Grid read = nullptr;
    Stack stack = nullptr;
    const Case cases[] = {
        {"missing grid file", exit_code::kGridOpen, "still error opening",
         [&] { files.readGrid("missing.asc", read, GridReadOptions::newGrid()); }},
        {"stack of another grid", exit_code::kStackGeometry,
         "has not the specified grid measures (in grid_files_owner)", [&] { files.readStack("coarse.stk", stack); }},
        {"model grid without size", exit_code::kGridRead, "the model grid of grid_files_owner has no size",
         [&] {
             files.setGeometry(ModelGridGeometry());
             files.readGrid("coarse.stk", read, GridReadOptions::newGrid());
         }},
        {"output directory missing", exit_code::kOutputRefused, "error creating",
         [&] { files.writeGrid("absent/cells.asc", newGrid(std::vector<double>(8, 1)), GridWriteFormat::text()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CapturedDiagnostics failure;
        memory.diagnostics = failure.stream();
        files.setGeometry(geometry());
        EXPECT_EQ(thrownCode(c.call), c.code);
        const std::vector<std::string> fatal = failure.entries(0);
        ASSERT_EQ(fatal.size(), 1u) << failure.console();
        EXPECT_NE(fatal[0].find(c.message), std::string::npos) << fatal[0];
        EXPECT_EQ(read, nullptr);
        EXPECT_EQ(stack, nullptr);
    }
    memory.diagnostics = diag.stream();
}
