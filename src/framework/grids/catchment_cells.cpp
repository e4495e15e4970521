#include "framework/grids/catchment_cells.h"

#include <algorithm>

#include "framework/run/model_object.h"

ColumnRange catchmentColumns(const ModelObject& part, int row) {
    if (row < 1 || row > part.nrows) return {};
    if (!part.zoneTables.rowRange) return {1, part.ncols};
    const RowRange& range = part.zoneTables.rowRange[row];
    return {std::max(range.first, 1), std::min(range.last, part.ncols)};
}

ZoneGridRow zoneGridRow(const ModelObject& part, int row) {
    ZoneGridRow result;
    const Grid zone = part.gridRegistry ? part.gridRegistry->entry(1).grid : nullptr;
    if (!zone) return result;
    result.all = false;
    result.values = zone[row];
    result.nodata = part.nodata;
    return result;
}

bool insideZoneGrid(const ModelObject& part, int row, int column) { return zoneGridRow(part, row).inside(column); }
