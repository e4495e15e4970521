// Reading a grid cell by cell in tests whatever columns the grid holds: a
// grid of the catchment's columns has no cells outside them, and those read
// as nodata, as its files show them.
#ifndef KORVO_TESTS_SUPPORT_HELD_CELLS_H
#define KORVO_TESTS_SUPPORT_HELD_CELLS_H

#include "framework/grids/grid_memory.h"

namespace korvo_test {

// The cell (row, column) of `grid`, or `nodata` where the grid does not hold it.
inline double heldCell(const double* const* grid, int row, int column, int lastColumn, double nodata) {
    const RowRange held = GridMemory::storedColumns(grid, row, lastColumn);
    return column >= held.first && column <= held.last ? grid[row][column] : nodata;
}

}  // namespace korvo_test

#endif
