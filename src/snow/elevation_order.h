// The order in which snow slides visit the catchment cells: from the highest
// to the lowest, computed once at set-up and kept in two grids, so that no
// step sorts.
#ifndef KORVO_SNOW_ELEVATION_ORDER_H
#define KORVO_SNOW_ELEVATION_ORDER_H

#include "framework/grids/grid.h"

// One catchment cell with its elevation [m].
struct ElevationOrderEntry {
    int row = 0;
    int column = 0;
    double elevation = 0.0;
    bool isLowerThan(const ElevationOrderEntry& other) const { return elevation < other.elevation; }
};

// The k-th catchment cell in row order (zones holds data) receives in
// orderRow and orderColumn the row and column of the k-th highest cell; of
// cells of equal elevation the one later in row order comes first. Cells
// outside the catchment get nodata in both grids.
void fillElevationOrder(Grid zones, Grid elevation, int nrows, int ncols, double nodata, Grid orderRow,
                        Grid orderColumn);

#endif
