// The terrain shading as the plain march of its rays, one ray after the
// other, written straight from the method and kept apart from Korvo's own
// code: the tests compare the shading of the model with it cell for cell.
#ifndef KORVO_TESTS_METEO_SHADING_REFERENCE_H
#define KORVO_TESTS_METEO_SHADING_REFERENCE_H

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "meteo/terrain_shading.h"

namespace meteo_test {

// Every cell whose zone value is above nodata becomes 0 (lit), as at night.
inline void resetShadow(const ShadingGrids& g) {
    for (int r = g.firstRow; r <= g.lastRow; ++r)
        for (int c = 1; c <= g.ncols; ++c)
            if (g.zone[r][c] > g.nodata) g.shadow[r][c] = 0.0;
}

// The shadow grid reset, then the rays of the sun at azimuth A (clockwise
// from north) and elevation beta [rad] mark the cells of the zones they reach.
inline void resetAndMarchRays(const ShadingGrids& g, double A, double beta) {
    resetShadow(g);

    // Quadrant: a ray moves by -cs columns and +rs rows.
    int cs = 1, rs = 1;
    if (A <= 1.570796326795) {
        cs = 1;
        rs = 1;
    } else if (A <= 3.14159265359) {
        cs = 1;
        rs = -1;
    } else if (A <= 4.7123889803850005) {
        cs = -1;
        rs = -1;
    } else {
        cs = -1;
        rs = 1;
    }
    const bool columnsMajor = std::fabs(std::cos(A)) <= 0.707106781;
    int M = 0, k = 0;
    double d = 0.0;
    if (columnsMajor) {
        M = g.ncols;
        k = static_cast<int>(M * std::fabs(std::cos(A) / std::sin(A)));
        d = std::fabs(g.cellsize / std::sin(A)) * std::tan(beta);
    } else {
        M = g.lastRow - g.firstRow + 1;
        k = static_cast<int>(M * std::fabs(std::sin(A) / std::cos(A)));
        d = std::fabs(g.cellsize / std::cos(A)) * std::tan(beta);
    }

    // Start cells: the rows from the last to the first (rs = +1) or the
    // first to the last; the last row of that order starts a ray at every
    // column, every other row at its edge column.
    std::vector<int> rows;
    for (int r = g.firstRow; r <= g.lastRow; ++r) rows.push_back(r);
    if (rs == 1) std::reverse(rows.begin(), rows.end());
    std::vector<std::pair<int, int>> starts;
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) starts.push_back({rows[i], cs == 1 ? g.ncols : 1});
    for (int i = 1; i <= g.ncols; ++i) starts.push_back({rows.back(), cs == 1 ? i : g.ncols + 1 - i});

    for (const auto& start : starts) {
        int row = start.first, col = start.second;
        double V = g.elevation[row][col];
        int e = -(M / 2);
        for (;;) {
            V -= d;
            if (columnsMajor)
                col -= cs;
            else
                row += rs;
            e += k;
            if (e >= 0) {
                e -= M;
                if (columnsMajor)
                    row += rs;
                else
                    col -= cs;
            }
            if (row < g.firstRow || row > g.lastRow || col < 1 || col > g.ncols) break;
            if (g.zone[row][col] == g.nodata) continue;
            if (V > g.elevation[row][col]) {
                g.shadow[row][col] = 1.0;
            } else {
                g.shadow[row][col] = 0.0;
                V = g.elevation[row][col];
            }
        }
    }
}

}  // namespace meteo_test

#endif
