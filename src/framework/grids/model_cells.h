// The model cells of a part: the cells of the catchment (the zone grid holds
// data there) that this instance computes ("MPIRegions" holds its number, or
// the grid is absent). Built once at set-up as runs of neighbouring columns
// per row, so a submodel's per-cell step walks plain column ranges instead of
// testing the zone grid and the region grid at every cell. Rebuild it when the
// zone grid, the row ranges or "MPIRegions" are read again.
#ifndef KORVO_FRAMEWORK_MODEL_CELLS_H
#define KORVO_FRAMEWORK_MODEL_CELLS_H

#include <vector>

#include "framework/grids/grid.h"
#include "framework/grids/model_grid_geometry.h"
#include "framework/output/zone_tables.h"

class GridRegistry;
struct ModelGridGeometry;

// Columns first..last of one row, all of them model cells.
struct CellRun {
    int row = 0;
    int first = 1;
    int last = 0;
};

class ModelCells {
public:
    ModelCells() = default;
    // The model cells of `owner` (the run's shared record: anything with
    // gridGeometry() and gridRegistry): its rows firstRow..lastRow (all rows
    // while none are set), the row's column range, a zone-grid value with
    // data, and mpiRegions (may be null) equal to the owner's rank.
    template <class Owner>
    ModelCells(const Owner& owner, Grid mpiRegions) {
        build(owner, mpiRegions);
    }
    template <class Owner>
    void build(const Owner& owner, Grid mpiRegions) {
        build(owner.gridGeometry(), owner.gridRegistry, mpiRegions);
    }
    // The same for rows firstRow..lastRow (limited to 1..nrows) instead of
    // the owner's rows.
    template <class Owner>
    void build(const Owner& owner, Grid mpiRegions, int firstRow, int lastRow) {
        build(owner.gridGeometry(), owner.gridRegistry, mpiRegions, firstRow, lastRow);
    }
    // The same for the model grid and the grid registry (entry 1 the zone
    // grid) of the instance model.rank, over the model's own rows.
    void build(const ModelGridGeometry& model, const GridRegistry* registry, Grid mpiRegions);
    // The same for the model grid and the grid registry (entry 1 the zone
    // grid) of the instance model.rank.
    void build(const ModelGridGeometry& model, const GridRegistry* registry, Grid mpiRegions, int firstRow,
               int lastRow);

    const std::vector<CellRun>& runs() const { return runs_; }
    // The zone index of every model cell in the order of forEach: the index
    // that the part's code-to-zone map gives the cell's code in `zoneGrid`,
    // `unknown` for a code outside the map.
    template <class Owner>
    std::vector<int> zoneIndices(const Owner& owner, Grid zoneGrid, int unknown) const {
        return zoneIndices(owner.zoneTables, zoneGrid, unknown);
    }
    std::vector<int> zoneIndices(const ZoneTables& tables, Grid zoneGrid, int unknown) const;
    long count() const { return count_; }

    // f(row, column) for every model cell, row by row from the north, columns
    // from the west.
    template <class F>
    void forEach(F&& f) const {
        for (const CellRun& run : runs_)
            for (int c = run.first; c <= run.last; ++c) f(run.row, c);
    }

private:
    std::vector<CellRun> runs_;
    long count_ = 0;
};

#endif
