/*
 * Holds one grid that is registered in a model object's grid table, either filled with a constant
 * or read from a file. Both ways drop the previous grid first and set the members only once
 * registration has succeeded, so a non-null owner_ means there is something to release. The owner
 * must outlive the grid, because releasing calls back into it.
 */
#include "framework/owned_grid.h"

#include "framework/diagnostics_entry.h"
#include "framework/grid_table_entry.h"
#include "framework/memory_handling.h"
#include "framework/modelobject.h"

int OwnedGrid::freeIndex(modelobject& owner) const {
    const int index = firstFreeGridIndex(owner.gridTable);
    if (index >= kGridTableLimit)
        failWithEntry(owner.diagnostics, 12, "FATAL: no free grid left in memory at position ", kGridTableLimit);
    return index;
}

void OwnedGrid::create(modelobject& owner, const std::string& gridName, const std::string& fileName, int writeCode,
                       double value) {
    // A failure further down therefore leaves this object empty, not holding the old grid.
    release();
    const int index = freeIndex(owner);
    ScopedGrid grid(owner, 1, owner.nrows, owner.ncols, owner.nrows);
    for (int r = 1; r <= owner.nrows; ++r)
        for (int c = 1; c <= owner.ncols; ++c) grid.get()[r][c] = value;
    owner.registerGrid(index, fileName, grid.get(), nullptr, 0, gridName, writeCode, 1, owner.nrows);
    owner_ = &owner;
    rows_ = owner.nrows;
    columns_ = owner.ncols;
    index_ = index;
    grid_ = grid.release();
}

void OwnedGrid::read(modelobject& owner, const std::string& gridName, const std::string& fileName, int writeCode,
                     bool fillHoles) {
    release();
    const int index = freeIndex(owner);
    Grid read = nullptr;
    owner.readGrid(fileName, read, fillHoles ? 1 : 0, true, false, 0.0, fillHoles, true, false, false);
    // Until registration succeeds only the local pointer knows this memory, so it is freed here
    // before the failure travels on.
    try {
        owner.registerGrid(index, fileName, read, nullptr, 0, gridName, writeCode, 1, owner.nrows);
    } catch (...) {
        owner.freeMatrix(read, 1, owner.nrows, 1, owner.ncols);
        throw;
    }
    owner_ = &owner;
    rows_ = owner.nrows;
    columns_ = owner.ncols;
    index_ = index;
    grid_ = read;
}

void OwnedGrid::release() noexcept {
    // Makes a repeated call, or one before any grid was made, do nothing.
    if (!owner_) return;
    try {
        owner_->unregisterGrid(index_);
    } catch (...) {
        // The index was valid when registered; nothing else can fail here.
    }
    // Runs even if unregistering threw, with the dimensions saved at creation, not the owner's
    // current ones.
    owner_->freeMatrix(grid_, 1, rows_, 1, columns_);
    owner_ = nullptr;
    grid_ = nullptr;
    index_ = 0;
}
