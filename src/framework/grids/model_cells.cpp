/*
 * Scans each row once and joins neighbouring cells that pass the zone and region tests into column
 * runs, then sums their lengths. The zone lookup walks the finished runs through forEach, so its
 * results follow the same cell order and need build first.
 */
#include "framework/grids/model_cells.h"

#include <algorithm>

#include "framework/grids/catchment_cells.h"
#include "framework/grids/model_grid_geometry.h"

void ModelCells::build(const ModelGridGeometry& model, const GridRegistry* registry, Grid mpiRegions) {
    build(model, registry, mpiRegions, model.firstRow > 0 ? model.firstRow : 1,
          model.lastRow > 0 ? model.lastRow : model.nrows);
}

void ModelCells::build(const ModelGridGeometry& model, const GridRegistry* registry, Grid mpiRegions, int firstRow,
                       int lastRow) {
    runs_.clear();
    count_ = 0;
    const int first = std::max(firstRow, 1);
    const int last = std::min(lastRow, model.nrows);
    for (int r = first; r <= last; ++r) {
        const ColumnRange columns = catchmentColumns(model, r);
        const ZoneGridRow zone = zoneGridRow(registry, r, model.nodata);
        // last below first means no run is open. With columns 2..6 and only 4 failing the test,
        // the row yields 2..3 and 5..6, the second pushed after the column loop.
        CellRun run{r, 0, -1};
        for (int c = columns.first; c <= columns.last; ++c) {
            const bool own = zone.inside(c) && (!mpiRegions || !mpiRegions[r] || mpiRegions[r][c] == model.rank);
            if (own) {
                if (run.last < run.first) run.first = c;
                run.last = c;
                continue;
            }
            if (run.last >= run.first) runs_.push_back(run);
            run = CellRun{r, 0, -1};
        }
        if (run.last >= run.first) runs_.push_back(run);
    }
    for (const CellRun& run : runs_) count_ += run.last - run.first + 1;
}

std::vector<int> ModelCells::zoneIndices(const ZoneTables& tables, Grid zoneGrid, int unknown) const {
    std::vector<int> zones;
    zones.reserve(static_cast<std::size_t>(count_));
    forEach([&](int row, int col) {
        const double code = zoneGrid[row][col];
        // The range is tested before the cast indexes the map; a negative code gives `unknown`,
        // and maxZoneCode itself is still looked up.
        const bool known = tables.codeToZone && code >= 0.0 && code <= tables.maxZoneCode;
        zones.push_back(known ? tables.codeToZone[static_cast<int>(code)] : unknown);
    });
    return zones;
}
