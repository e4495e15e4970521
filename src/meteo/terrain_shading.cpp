#include "meteo/terrain_shading.h"

#include <cmath>

RayStepping rayStepping(const ShadingGrids& g, double azimuth, double elevation) {
    RayStepping s;
    // Quadrant of the sun; the shadow falls to the opposite side.
    if (azimuth <= 1.570796326795) {
        s.columnSign = 1;
        s.rowSign = 1;
    } else if (azimuth <= 3.14159265359) {
        s.columnSign = 1;
        s.rowSign = -1;
    } else if (azimuth <= 4.7123889803850005) {
        s.columnSign = -1;
        s.rowSign = -1;
    } else {
        s.columnSign = -1;
        s.rowSign = 1;
    }
    const double sinA = std::sin(azimuth);
    const double cosA = std::cos(azimuth);
    const double rise = std::tan(elevation);
    s.columnsMajor = std::fabs(cosA) <= 0.707106781;
    if (s.columnsMajor) {
        s.majorCount = g.ncols;
        s.minorIncrement = static_cast<int>(s.majorCount * std::fabs(cosA / sinA));
        s.drop = std::fabs(g.cellsize / sinA) * rise;
    } else {
        s.majorCount = g.lastRow - g.firstRow + 1;
        s.minorIncrement = static_cast<int>(s.majorCount * std::fabs(sinA / cosA));
        s.drop = std::fabs(g.cellsize / cosA) * rise;
    }
    return s;
}

namespace {

void castRay(const ShadingGrids& g, const RayStepping& s, int row, int col) {
    double line = g.elevation[row][col];
    int reached = 0;
    marchRay(g, s, row, col, [&](int r, int c, int steps) {
        // The line sinks over every step, also over cells outside the zones.
        for (; reached < steps; ++reached) line -= s.drop;
        const double height = g.elevation[r][c];
        if (line > height) {
            g.shadow[r][c] = 1.0;
        } else {
            g.shadow[r][c] = 0.0;
            line = height;
        }
    });
}

}  // namespace

void shadeTerrain(const ShadingGrids& g, double azimuth, double elevation) {
    if (g.lastRow < g.firstRow || g.ncols < 1) return;
    const RayStepping s = rayStepping(g, azimuth, elevation);
    forEachRay(g, s, [&](int row, int col) { castRay(g, s, row, col); });
}
