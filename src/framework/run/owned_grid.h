// A grid that a submodel produces and owns: allocated over the model grid
// (rows 1..nrows, columns 1..ncols), registered in the grid table under its
// name, and at the end unregistered and freed by the same object, which
// remembers its own bounds and table index. Registered at the first free
// entry (searched from 1 to 999), so the grids of a part take consecutive
// entries in the order the part creates them.
//
// Release order: the owner releases its grids in the order it wants (for
// example explicitly in its destructor); otherwise the destructor releases.
// Releasing never throws: a destructor may call it.
#ifndef KORVO_FRAMEWORK_RUN_OWNED_GRID_H
#define KORVO_FRAMEWORK_RUN_OWNED_GRID_H

#include <string>

#include "framework/grids/grid.h"

class PartServices;

class OwnedGrid {
public:
    OwnedGrid() = default;
    ~OwnedGrid() { release(); }
    OwnedGrid(const OwnedGrid&) = delete;
    OwnedGrid& operator=(const OwnedGrid&) = delete;

    // Which cells the grid holds: every cell of the rectangle, or only the
    // catchment's columns of each row (PartServices::catchmentMatrix), for a
    // grid that nothing reads or writes outside the catchment.
    enum class Extent { Rectangle, Catchment };

    // Allocates the grid with every cell `value` and registers it as
    // `gridName` with `fileName` (base of its output files) and `writeCode`.
    // No free entry: "FATAL: no free grid left in memory at position 1000",
    // throws 12; allocation failures as GridMemory::matrix.
    void create(PartServices& owner, const std::string& gridName, const std::string& fileName, int writeCode,
                double value, Extent extent = Extent::Rectangle);
    // As create, with the grid read from the file `fileName` (InitialStateDirectory
    // in front of a relative name; the grid reader's failures, exits 5, 21-25).
    // fillHoles: nodata cells inside the catchment take the nearest value
    // (a hole without data within 10 cells ends the run, exit 25).
    // Every value on the cells of the model's row ranges must be the nodata
    // value or a finite number within +-1e18; of an Amount (a storage, a
    // count of days) 0 or more; of a Share (a relative moisture) 0 to 1; of
    // a ShareOrDeficit (a share that a deficit may drive below 0) at most 1:
    // else "FATAL: <file>: the state grid <name> holds <value> at row <r>
    // and col <c> (...)", throws 22.
    enum class StateKind { Number, Amount, Share, ShareOrDeficit };
    void read(PartServices& owner, const std::string& gridName, const std::string& fileName, int writeCode,
              bool fillHoles = false, StateKind kind = StateKind::Number, Extent extent = Extent::Rectangle);
    // Unregisters and frees the grid; a second call does nothing.
    void release() noexcept;

    Grid get() const { return grid_; }
    double* operator[](int row) const { return grid_[row]; }
    // Grid-table index, 0 before create or read.
    int index() const { return index_; }

private:
    struct StateRange {
        double lowest;
        double highest;
        const char* accepted;  // for messages
    };
    static StateRange stateRange(StateKind kind);
    static void checkStateValues(const PartServices& owner, const std::string& gridName, const std::string& fileName,
                                 Grid grid, StateKind kind);
    static Grid allocate(PartServices& owner, Extent extent);
    // The first free entry; none: FATAL entry, throws 12.
    int freeIndex(PartServices& owner) const;

    PartServices* owner_ = nullptr;
    Grid grid_ = nullptr;
    int index_ = 0;
    int rows_ = 0;
    int columns_ = 0;
};

#endif
