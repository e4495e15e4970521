// Grids that hold only the catchment's columns of each row: their layout, and
// the writers, readers and copies that meet them beside grids of the whole
// rectangle. Under AddressSanitizer every stored row is a block of its own,
// so a cell touched outside its row's columns aborts these tests.
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "framework/grids/grid_memory.h"
#include "framework/run/owned_grid.h"
#include "grid_output_fixture.h"
#include "support/test_files.h"

namespace {

// Rows 1..4 of a 5-column grid: a full row, one of a single column, one
// without catchment and one of the middle columns.
const RowRange kRanges[] = {{}, {1, 5}, {4, 4}, {0, -1}, {2, 3}};

}  // namespace

TEST(CatchmentGrid, RowsHoldTheirOwnColumnsZeroedAndNothingElse) {
    GridMemory memory;
    Grid grid = memory.spanMatrix(kRanges, 4, 5);
    EXPECT_EQ(GridMemory::storedRanges(grid), kRanges);
    EXPECT_EQ(grid[3], nullptr);
    for (int r = 1; r <= 4; ++r)
        for (int c = kRanges[r].first; c <= kRanges[r].last; ++c) {
            EXPECT_EQ(grid[r][c], 0.0) << r << " " << c;
            grid[r][c] = r * 10 + c;
        }
    // No row's cells overlap another's.
    for (int r = 1; r <= 4; ++r)
        for (int c = kRanges[r].first; c <= kRanges[r].last; ++c) EXPECT_EQ(grid[r][c], r * 10 + c);

    struct Case {
        int row, first, last;
    };
    for (const Case& c : {Case{1, 1, 5}, Case{2, 4, 4}, Case{3, 1, 0}, Case{4, 2, 3}}) {
        const RowRange held = GridMemory::storedColumns(grid, c.row, 5);
        EXPECT_EQ(held.first > held.last ? 1 : held.first, c.first) << c.row;
        EXPECT_EQ(held.first > held.last ? 0 : held.last, c.last) << c.row;
    }
    // Limited to the columns a part has.
    EXPECT_EQ(GridMemory::storedColumns(grid, 1, 3).last, 3);
    memory.freeMatrix(grid, 1, 4, 1, 5);

    // A grid of the whole rectangle holds every column; no grid holds none.
    Grid full = memory.matrix(1, 4, 1, 5, 4);
    EXPECT_EQ(GridMemory::storedRanges(full), nullptr);
    EXPECT_EQ(GridMemory::storedColumns(full, 3, 5).first, 1);
    EXPECT_EQ(GridMemory::storedColumns(full, 3, 5).last, 5);
    EXPECT_GT(GridMemory::storedColumns(nullptr, 3, 5).first, GridMemory::storedColumns(nullptr, 3, 5).last);
    memory.freeMatrix(full, 1, 4, 1, 5);
}

TEST(CatchmentGrid, ACatchmentOfNoCellsGivesRowsOfNothing) {
    GridMemory memory;
    const RowRange none[] = {{}, {0, -1}, {0, -1}};
    Grid grid = memory.spanMatrix(none, 2, 5);
    EXPECT_EQ(grid[1], nullptr);
    EXPECT_EQ(grid[2], nullptr);
    memory.freeMatrix(grid, 1, 2, 1, 5);
}

namespace {

// The output fixture (rows 1..4 and 2..4 of a 4 x 2 grid) with grids of its
// catchment's columns beside grids of the whole rectangle.
class CatchmentGridOutputTest : public ::testing::Test {
protected:
    CatchmentGridOutputTest() : part(diag.stream()) {
        part.run.output.InitialStateDirectory = part.directory.path() + "/";
    }
    ~CatchmentGridOutputTest() override {
        for (Grid grid : grids) part.freeMatrix(grid, 1, 2, 1, 4);
    }
    // A grid of the catchment's columns holding values (8, row by row) there.
    Grid catchmentGrid(const std::vector<double>& values) {
        Grid grid = part.catchmentMatrix();
        grids.push_back(grid);
        for (int r = 1; r <= 2; ++r)
            for (int c = part.run.zoneTables.rowRange[r].first; c <= part.run.zoneTables.rowRange[r].last; ++c)
                grid[r][c] = values.at(static_cast<std::size_t>((r - 1) * 4 + c - 1));
        return grid;
    }
    std::string read(const std::string& name) { return korvo_test::readFile(part.path(name)); }
    std::vector<double> readBack(const std::string& name) {
        Grid grid = nullptr;
        part.readGrid(name, grid, GridReadOptions::newGrid());
        std::vector<double> values;
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 4; ++c) values.push_back(grid[r][c]);
        part.freeMatrix(grid, 1, 2, 1, 4);
        return values;
    }

    CapturedDiagnostics diag;
    OutputPart part;
    std::vector<Grid> grids;
};

}  // namespace

// Every format writes the cells a grid does not hold as nodata, with the
// same header statistics as a grid of the whole rectangle holding nodata
// there; a row without catchment columns is a row of nodata.
TEST_F(CatchmentGridOutputTest, WritersGiveTheFileOfTheWholeGrid) {
    struct Format {
        const char* name;
        GridWriteFormat format;
    };
    const Format formats[] = {{"text", GridWriteFormat::text()},
                              {"double", GridWriteFormat::binary(true)},
                              {"float", GridWriteFormat::binary(false)},
                              {"netcdf", GridWriteFormat::netcdf(true)}};
    const std::vector<double> values = {1.5, 2, 3, 4, 99, 6, 7, 8};  // 99 lies outside row 2's columns
    for (bool emptyFirstRow : {false, true}) {
        part.ranges[1] = emptyFirstRow ? RowRange{0, -1} : RowRange{1, 4};
        std::vector<double> whole = {1.5, 2, 3, 4, N, 6, 7, 8};
        if (emptyFirstRow) std::fill(whole.begin(), whole.begin() + 4, N);
        for (const Format& f : formats) {
            SCOPED_TRACE(std::string(f.name) + (emptyFirstRow ? ", first row empty" : ""));
            const std::string stem = std::string(f.name) + (emptyFirstRow ? "_empty" : "");
            part.writeGrid(stem + "_whole.grd", part.newGrid(whole), f.format);
            double header[12];
            std::memcpy(header, part.fileHeader, sizeof header);
            part.writeGrid(stem + "_held.grd", catchmentGrid(values), f.format);
            for (int k = 0; k < 12; ++k) EXPECT_EQ(part.fileHeader[k], header[k]) << k;
            if (f.format.file == GridFileFormat::Netcdf) {
                const std::string variable = emptyFirstRow ? "netcdfempty" : "netcdf";
                EXPECT_EQ(readBack(stem + "_held.grd.nc<" + variable + "held>0"),
                          readBack(stem + "_whole.grd.nc<" + variable + "whole>0"));
            } else {
                EXPECT_EQ(read(stem + "_held.grd"), read(stem + "_whole.grd"));
            }
        }
    }
}

// Masking touches only the cells the grid holds; a grid whose columns are
// the catchment's keeps all of them.
TEST_F(CatchmentGridOutputTest, MaskedWritingKeepsTheHeldCells) {
    part.ranges[2] = {3, 4};
    Grid grid = catchmentGrid({1, 2, 3, 4, 5, 6, 7, 8});
    part.writeGridMasked("masked.asc", grid, GridWriteFormat::text());
    EXPECT_EQ(textGridValues(part.path("masked.asc")), "1 2 3 4|-9999 -9999 7 8");
}

// Reading into an existing grid of the catchment's columns takes exactly the
// cells it holds from the file, whatever the format and whether the file
// needs resampling.
TEST_F(CatchmentGridOutputTest, ReadingIntoItTakesTheHeldCells) {
    const std::vector<double> values = {1, 2, 3, 4, 5, 6, 7, 8};
    part.writeGrid("in.asc", part.newGrid(values), GridWriteFormat::text());
    part.writeGrid("in.bin", part.newGrid(values), GridWriteFormat::binary(true));
    // The same cells at half the cell size: resampled onto the model grid.
    korvo_test::writeFile(part.path("fine.asc"),
                          "ncols 8\nnrows 4\nxllcorner 500\nyllcorner 1000\ncellsize 50\nnodata_value -9999\n"
                          "1 1 2 2 3 3 4 4\n1 1 2 2 3 3 4 4\n5 5 6 6 7 7 8 8\n5 5 6 6 7 7 8 8\n");
    for (const char* name : {"in.asc", "in.bin", "fine.asc"}) {
        SCOPED_TRACE(name);
        Grid grid = catchmentGrid({0, 0, 0, 0, 0, 0, 0, 0});
        part.readGrid(name, grid, GridReadOptions());
        EXPECT_EQ(grid[1][1], 1.0);
        EXPECT_EQ(grid[1][4], 4.0);
        EXPECT_EQ(grid[2][2], 6.0);
        EXPECT_EQ(grid[2][4], 8.0);
    }
}

// A grid of the catchment's columns takes cells from grids of the whole
// rectangle where the mask has data, and gives its own to them.
TEST_F(CatchmentGridOutputTest, CellsAreCopiedWithinTheHeldColumns) {
    part.registerGrid(2, "source", part.newGrid({1, 2, 3, 4, 5, 6, 7, 8}), nullptr, 0, "source", 0, 1, 2);
    part.registerGrid(3, "mask", part.newGrid({1, 1, N, 1, 1, 1, 1, 1}), nullptr, 0, "mask", 0, 1, 2);
    Grid held = catchmentGrid({0, 0, 0, 0, 0, 0, 0, 0});
    part.copyCellsWhereData(2, 3, held);
    EXPECT_EQ(held[1][2], 2.0);
    EXPECT_EQ(held[1][3], 0.0);  // the mask has no data there
    EXPECT_EQ(held[2][2], 6.0);

    part.registerGrid(4, "held", held, nullptr, 0, "held", 0, 1, 2);
    Grid whole = part.newGrid({0, 0, 0, 0, -1, 0, 0, 0});
    part.copyCellsWhereData(4, 3, whole);
    EXPECT_EQ(whole[1][4], 4.0);
    EXPECT_EQ(whole[2][1], -1.0);  // outside the catchment: left alone
    EXPECT_EQ(whole[2][3], 7.0);
}

// A submodel's grid of the catchment: set to its value on the held cells,
// or read from a state file, checked there only, and freed by its owner.
TEST_F(CatchmentGridOutputTest, OwnedGridsOfTheCatchment) {
    OwnedGrid created;
    created.create(part, "storage", "storage.asc", 0, 2.5, OwnedGrid::Extent::Catchment);
    EXPECT_NE(GridMemory::storedRanges(created.get()), nullptr);
    EXPECT_EQ(created[1][1], 2.5);
    EXPECT_EQ(created[2][4], 2.5);
    part.writeGrid("storage.asc", created.get(), GridWriteFormat::text());
    EXPECT_EQ(textGridValues(part.path("storage.asc")), "2.5 2.5 2.5 2.5|-9999 2.5 2.5 2.5");

    // A negative storage outside the catchment's columns is never looked at.
    korvo_test::writeFile(part.path("state.asc"),
                          "ncols 4\nnrows 2\nxllcorner 500\nyllcorner 1000\ncellsize 100\nnodata_value -9999\n"
                          "1 2 3 4\n-5 6 7 8\n");
    OwnedGrid state;
    state.read(part, "state", "state.asc", 0, false, OwnedGrid::StateKind::Amount, OwnedGrid::Extent::Catchment);
    EXPECT_EQ(state[1][3], 3.0);
    EXPECT_EQ(state[2][2], 6.0);
    state.release();
    created.release();
}
