/*
 * Tells which cells of a model grid row belong to the catchment, first by the row's column range,
 * then by the zone grid's values.
 */
#include "framework/grids/catchment_cells.h"

#include <algorithm>

#include "framework/grids/grid_registry.h"
#include "framework/grids/model_grid_geometry.h"

ColumnRange catchmentColumns(const ModelGridGeometry& model, int row) {
    if (row < 1 || row > model.nrows) return {};
    if (!model.rowRange) return {1, model.ncols};
    const RowRange& range = model.rowRange[row];
    // A range of 0..12 in a grid of 10 columns becomes 1..10.
    return {std::max(range.first, 1), std::min(range.last, model.ncols)};
}

ZoneGridRow zoneGridRow(const GridRegistry* registry, int row, double nodata) {
    ZoneGridRow result;
    const Grid zone = registry ? registry->entry(1).grid : nullptr;
    if (!zone) return result;
    // From here a null row pointer means no cell, not every cell.
    result.all = false;
    result.values = zone[row];
    result.nodata = nodata;
    return result;
}

bool insideZoneGrid(const GridRegistry* registry, int row, int column, double nodata) {
    return zoneGridRow(registry, row, nodata).inside(column);
}
