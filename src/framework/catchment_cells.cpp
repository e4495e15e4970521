/*
 * Narrows a grid row to the columns worth visiting and tests single cells against the zone grid in
 * entry 1 of the grid table.
 */
#include "framework/catchment_cells.h"

#include <algorithm>

#include "framework/modelobject.h"

ColumnRange catchmentColumns(const modelobject& part, int row) {
    if (row < 1 || row > part.nrows) return {};
    if (!part.rowRange) return {1, part.ncols};
    const RowRange& range = part.rowRange[row];
    return {std::max(range.first, 1), std::min(range.last, part.ncols)};
}

bool insideZoneGrid(const modelobject& part, int row, int column) {
    if (!part.gridTable) return true;
    const Grid zone = part.gridTable[1].grid;
    if (!zone) return true;
    // A null row pointer counts as outside.
    return zone[row] && hasData(zone[row][column], part.nodata);
}
