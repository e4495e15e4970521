/*
 * Collects the catchment cells, sorts them by elevation and deals them out again over the same
 * cells, highest first.
 */
#include "snow/elevation_order.h"

#include <algorithm>
#include <vector>

void fillElevationOrder(Grid zones, Grid elevation, int nrows, int ncols, double nodata, Grid orderRow,
                        Grid orderColumn) {
    std::vector<ElevationOrderEntry> entries;
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c)
            if (zones[r][c] > nodata) entries.push_back({r, c, elevation[r][c]});
    // Read from its end, the stable ascending order puts the later of two equal cells first:
    // elevations 500, 700, 700 come out as cells 3, 2, 1.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ElevationOrderEntry& a, const ElevationOrderEntry& b) { return a.isLowerThan(b); });
    auto highest = entries.rbegin();
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c) {
            if (zones[r][c] > nodata) {
                orderRow[r][c] = highest->row;
                orderColumn[r][c] = highest->column;
                ++highest;
            } else {
                orderRow[r][c] = orderColumn[r][c] = nodata;
            }
        }
}
