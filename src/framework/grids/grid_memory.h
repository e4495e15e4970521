// Base of every model part, of Application and of the spline class:
// the active flag, the diagnostics stream, the module name, and the
// allocation of the two- and three-dimensional arrays in which grids live.
#ifndef KORVO_FRAMEWORK_GRID_MEMORY_H
#define KORVO_FRAMEWORK_GRID_MEMORY_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "framework/grids/grid.h"
#include "framework/output/zone_tables.h"

class DiagnosticsStream;

class GridMemory {
public:
    explicit GridMemory(DiagnosticsStream* diagnostics = nullptr) : diagnostics(diagnostics) {}
    virtual ~GridMemory() = default;

    GridMemory(const GridMemory&) = delete;
    GridMemory& operator=(const GridMemory&) = delete;

    // Top array of (pointerCount if positive, else lastIndex) + 1 entries; for
    // each first index i in firstIndex..lastIndex an array of lastSecond + 1
    // row pointers into one zeroed block of (lastSecond + 1) x (lastThird + 1)
    // doubles. Row pointers are set for firstSecond..lastSecond; element 0 of
    // each row-pointer array holds the block itself. A stack is
    // matrix3d(1, nrows, 1, ncols, levels, nrows).
    // Failures: "FATAL: memory allocation error (1|2|3) in 3_d_matrix()", exit 1.
    Stack matrix3d(int firstIndex, int lastIndex, int firstSecond, int lastSecond, int lastThird, int pointerCount);
    // Frees what matrix3d allocated for firstIndex..lastIndex, then the top
    // array; a null matrix is ignored.
    void freeMatrix3d(Stack matrix, int firstIndex, int lastIndex);
    // Row-pointer array of (pointerCount if positive, else lastRow) + 1 null
    // entries (never fewer than lastRow + 1); rows firstRow..lastRow point to
    // lastColumn + 1 zeroed doubles (columns 0..lastColumn; firstColumn is not
    // used), carved from a few chunks (see the .cpp). A grid of the model is
    // matrix(1, nrows, 1, ncols, nrows). Rows with lastRow < firstRow give
    // the pointer array only.
    // Failures: "FATAL: too long matrix rows", "FATAL: memory allocation error
    // 1 in matrix()" / "... 2 in matrix()", exit 1.
    Grid matrix(int firstRow, int lastRow, int firstColumn, int lastColumn, int pointerCount);
    // Frees what matrix allocated with the same row and column bounds, or a
    // grid of spanMatrix whatever the bounds; a null matrix is ignored.
    virtual void freeMatrix(Grid matrix, int firstRow, int lastRow, int firstColumn, int lastColumn);
    // A zeroed grid of rows 1..rows that holds of each row r only the columns
    // ranges[r].first..last (limited to 1..lastColumn): grid[r][c] is valid
    // there and nowhere else, a row without columns is null. Most of the
    // rectangle of a catchment lies outside it, and a grid that only the cells
    // of the catchment use needs no memory there. The rows lie in one block
    // (offered for huge pages when large); in a build with AddressSanitizer
    // every row is a block of its own, so that a cell outside the row's
    // columns is reported. `ranges` must outlive the grid and stay unchanged.
    // Freed by freeMatrix. Failures as matrix.
    Grid spanMatrix(const RowRange* ranges, int rows, int lastColumn);
    // A zeroed grid of the rows firstRow..lastRow that holds the columns
    // `grid` holds: spanMatrix over its ranges, else matrix(firstRow,
    // lastRow, 1, lastColumn, pointerCount). Freed by freeMatrix.
    Grid matrixLike(const double* const* grid, int firstRow, int lastRow, int lastColumn, int pointerCount);
    // Copies the cells of rows firstRow..lastRow (columns up to lastColumn)
    // that both grids hold; rows missing in either are skipped.
    static void copyHeldCells(const double* const* from, Grid to, int firstRow, int lastRow, int lastColumn);
    // The columns `grid` stores of each row: the ranges of a grid of
    // spanMatrix, null for a grid held over whole rows (or none).
    static const RowRange* storedRanges(const double* const* grid);
    // The columns of row `row` that `grid` holds, limited to 1..lastColumn:
    // the row's range of a grid of spanMatrix, otherwise 1..lastColumn;
    // first > last for a null row.
    static RowRange storedColumns(const double* const* grid, int row, int lastColumn);
    // A zeroed block of at least one byte, to be released with std::free;
    // when none can be had: allocationError(code).
    void* allocZeroed(std::size_t bytes, int code);
    // "FATAL: memory allocation error in <moduleName> (<code>", throws 81.
    [[noreturn]] void allocationError(int code);
    // How often x can be halved while it is above 1: the smallest n with
    // 2^n >= x for x > 1, else 0.
    double log2Ceil(double x);

    // Chunks of a matrix(firstRow, lastRow, *, lastColumn) as (first row,
    // row count) pairs, in order. matrix and freeMatrix both use it.
    std::vector<std::pair<int, int>> matrixChunks(int firstRow, int lastRow, int lastColumn);

    int active = 0;
    DiagnosticsStream* diagnostics = nullptr;  // not owned
    std::string moduleName;                    // "evapotranspiration", "snow_model", ...

private:
    void checkMatrixBounds(int firstRow, int lastRow, int lastColumn);
};

// f(row, column) for every cell of rows firstRow..lastRow that `grid` holds
// (columns up to lastColumn), row by row.
template <class F>
void forEachHeldCell(const double* const* grid, int firstRow, int lastRow, int lastColumn, F&& f) {
    for (int r = firstRow; r <= lastRow; ++r) {
        const RowRange held = GridMemory::storedColumns(grid, r, lastColumn);
        for (int c = held.first; c <= held.last; ++c) f(r, c);
    }
}

// One row of a grid that a loop reads across the whole rectangle: a cell the
// grid does not hold (beside the catchment's columns of a catchment grid, or
// of a row it lacks) reads as `missing`, as the grid's files show it.
class HeldRow {
public:
    HeldRow(const double* const* grid, int row, int lastColumn, double missing)
        : held_(GridMemory::storedColumns(grid, row, lastColumn)),
          row_(held_.first <= held_.last ? grid[row] : nullptr),
          missing_(missing) {}
    double operator[](int column) const {
        return column >= held_.first && column <= held_.last ? row_[column] : missing_;
    }

private:
    RowRange held_;
    const double* row_;
    double missing_;
};

// A grid from owner.matrix(firstRow, lastRow, 1, lastColumn, pointerCount),
// freed again when the scope ends unless released to the caller.
class ScopedGrid {
public:
    ScopedGrid(GridMemory& owner, int firstRow, int lastRow, int lastColumn, int pointerCount)
        : owner_(owner),
          firstRow_(firstRow),
          lastRow_(lastRow),
          lastColumn_(lastColumn),
          grid_(owner.matrix(firstRow, lastRow, 1, lastColumn, pointerCount)) {}
    // Takes over `grid` (of matrix with these bounds, or of spanMatrix).
    ScopedGrid(GridMemory& owner, Grid grid, int firstRow, int lastRow, int lastColumn)
        : owner_(owner), firstRow_(firstRow), lastRow_(lastRow), lastColumn_(lastColumn), grid_(grid) {}
    ~ScopedGrid() {
        if (grid_) owner_.freeMatrix(grid_, firstRow_, lastRow_, 1, lastColumn_);
    }
    ScopedGrid(const ScopedGrid&) = delete;
    ScopedGrid& operator=(const ScopedGrid&) = delete;
    Grid get() const { return grid_; }
    Grid release() { return std::exchange(grid_, nullptr); }

private:
    GridMemory& owner_;
    int firstRow_, lastRow_, lastColumn_;
    Grid grid_;
};

#endif
