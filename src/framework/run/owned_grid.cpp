/*
 * Produces a grid by filling or reading it, enters it in the grid table, and later takes it out
 * again and frees it. create and read both drop the grid held so far, choose a free index, prepare
 * the values and register; the members are set only after registration succeeded, so a failure on
 * the way leaves the object without a grid. owner_ doubles as the sign that a grid is held, and
 * release works through it, so the owning part must outlive the grid.
 */
#include "framework/run/owned_grid.h"

#include <algorithm>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/grids/grid_memory.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/run/part_services.h"
#include "framework/text/value_range.h"

OwnedGrid::StateRange OwnedGrid::stateRange(StateKind kind) {
    switch (kind) {
        case StateKind::Amount:
            return {0.0, kLargestUsableValue, "an amount from 0 to 1e+18"};
        case StateKind::Share:
            return {0.0, 1.0, "a share from 0 to 1 [-]"};
        case StateKind::ShareOrDeficit:
            return {-kLargestUsableValue, 1.0, "a share from -1e+18 to 1 [-]"};
        case StateKind::Number:
            break;
    }
    return {-kLargestUsableValue, kLargestUsableValue, "a finite number from -1e+18 to 1e+18"};
}

// Only looks the index up and reserves nothing: no other grid may be registered between this call
// and registerGrid. Needs run.gridRegistry to be set.
int OwnedGrid::freeIndex(PartServices& owner) const {
    const int index = owner.run.gridRegistry->firstFree();
    if (index >= kGridTableLimit)
        failWithEntry(owner.diagnostics(), exit_code::kGridTableFull, "FATAL: no free grid left in memory at position ",
                      kGridTableLimit);
    return index;
}

void OwnedGrid::create(PartServices& owner, const std::string& gridName, const std::string& fileName, int writeCode,
                       double value, Extent extent) {
    // Comes before the search for a free index, so that the entry held so far is out of the table
    // by then.
    release();
    const int index = freeIndex(owner);
    ScopedGrid grid(owner.memory, allocate(owner, extent), 1, owner.run.nrows, owner.run.ncols);
    for (int r = 1; r <= owner.run.nrows; ++r) {
        // A catchment grid stores only part of each row, so the fill keeps to the stored columns:
        // with 4..7 held of 10, four cells are written.
        const RowRange held = GridMemory::storedColumns(grid.get(), r, owner.run.ncols);
        for (int c = held.first; c <= held.last; ++c) grid.get()[r][c] = value;
    }
    owner.registerGrid(index, fileName, grid.get(), nullptr, 0, gridName, writeCode, 1, owner.run.nrows);
    owner_ = &owner;
    rows_ = owner.run.nrows;
    columns_ = owner.run.ncols;
    index_ = index;
    grid_ = grid.release();
}

Grid OwnedGrid::allocate(PartServices& owner, Extent extent) {
    if (extent == Extent::Catchment) return owner.catchmentMatrix();
    return owner.memory.matrix(1, owner.run.nrows, 1, owner.run.ncols, owner.run.nrows);
}

void OwnedGrid::checkStateValues(const PartServices& owner, const std::string& gridName, const std::string& fileName,
                                 Grid grid, StateKind kind) {
    // A state of 1e308 runs to inf after the first step, a storage below 0
    // to water that was never there, a relative moisture above 1 to an
    // overflow of that many root zones.
    const StateRange range = stateRange(kind);
    for (int r = 1; r <= owner.run.nrows; ++r) {
        const int first = owner.run.zoneTables.rowRange ? owner.run.zoneTables.rowRange[r].first : 1;
        const int last = owner.run.zoneTables.rowRange ? owner.run.zoneTables.rowRange[r].last : owner.run.ncols;
        // Clamps the row's range to the grid: 0..12 with 10 columns checks 1..10, and a range
        // whose first lies after its last checks nothing.
        for (int c = std::max(first, 1); c <= std::min(last, owner.run.ncols); ++c) {
            const double v = grid[r][c];
            // Has to precede the range test, because a nodata value such as -9999 would fail as an
            // Amount.
            if (v == owner.run.nodata) continue;
            // Written as a negation so that NaN is refused too: both comparisons are false for it,
            // while "v < lowest || v > highest" would let it pass.
            if (!(v >= range.lowest && v <= range.highest))
                failWithEntry(owner.diagnostics(), exit_code::kGridRead, "FATAL: ", fileName, ": the state grid ",
                              gridName, " holds ", v, " at row ", r, " and col ", c, " (", range.accepted,
                              ", or the nodata value ", owner.run.nodata, ")");
        }
    }
}

void OwnedGrid::read(PartServices& owner, const std::string& gridName, const std::string& fileName, int writeCode,
                     bool fillHoles, StateKind kind, Extent extent) {
    release();
    const int index = freeIndex(owner);
    Grid read = nullptr;
    GridReadOptions options;
    options.fill = fillHoles ? HoleFill::Nearest : HoleFill::None;
    options.reportFill = fillHoles;
    options.gridName = gridName;
    // Without row ranges a catchment grid is the full rectangle anyway, so that case takes the
    // other branch, where the reader allocates the grid.
    if (extent == Extent::Catchment && owner.run.zoneTables.rowRange) {
        // Read into the grid of the catchment's columns: the reader takes
        // the cells it holds.
        ScopedGrid grid(owner.memory, owner.catchmentMatrix(), 1, owner.run.nrows, owner.run.ncols);
        read = grid.get();
        owner.readGrid(fileName, read, options);
        read = grid.release();
    } else {
        options.allocate = true;
        owner.readGrid(fileName, read, options);
    }
    // From here the grid hangs on a plain local pointer that no member holds yet, so a refused
    // value or a failed registration must free it before the exception goes on.
    try {
        checkStateValues(owner, gridName, fileName, read, kind);
        owner.registerGrid(index, fileName, read, nullptr, 0, gridName, writeCode, 1, owner.run.nrows);
    } catch (...) {
        owner.memory.freeMatrix(read, 1, owner.run.nrows, 1, owner.run.ncols);
        throw;
    }
    owner_ = &owner;
    rows_ = owner.run.nrows;
    columns_ = owner.run.ncols;
    index_ = index;
    grid_ = read;
}

// Unregisters before freeing, so that the table does not keep a pointer to freed memory; the grid
// is freed even if unregistering throws.
void OwnedGrid::release() noexcept {
    if (!owner_) return;
    try {
        owner_->unregisterGrid(index_);
    } catch (...) {
        // The index was valid when registered; nothing else can fail here.
    }
    // Uses the bounds remembered at creation, which stay those of the allocation even if the run's
    // geometry has changed since.
    owner_->memory.freeMatrix(grid_, 1, rows_, 1, columns_);
    owner_ = nullptr;
    grid_ = nullptr;
    index_ = 0;
}
