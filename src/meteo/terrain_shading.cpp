#include "meteo/terrain_shading.h"

#include <cmath>

namespace {

// Direction of the rays and the integer stepping of one sun position.
struct RayStepping {
    int columnSign = 1;   // rays move by -columnSign columns per column step
    int rowSign = 1;      // and by +rowSign rows per row step
    bool columnsMajor = true;
    int majorCount = 0;   // cells along the major axis
    int minorIncrement = 0;
    double drop = 0.0;    // fall of the shadow line per major step [m]
};

RayStepping stepping(const ShadingGrids& g, double azimuth, double elevation) {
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

void castRay(const ShadingGrids& g, const RayStepping& s, int row, int col) {
    double line = g.elevation[row][col];
    int error = -(s.majorCount / 2);
    for (;;) {
        line -= s.drop;
        if (s.columnsMajor)
            col -= s.columnSign;
        else
            row += s.rowSign;
        error += s.minorIncrement;
        if (error >= 0) {
            error -= s.majorCount;
            if (s.columnsMajor)
                row += s.rowSign;
            else
                col -= s.columnSign;
        }
        if (row < g.firstRow || row > g.lastRow || col < 1 || col > g.ncols) return;
        if (g.zone[row][col] == g.nodata) continue;
        const double height = g.elevation[row][col];
        if (line > height) {
            g.shadow[row][col] = 1.0;
        } else {
            g.shadow[row][col] = 0.0;
            line = height;
        }
    }
}

}  // namespace

void shadeTerrain(const ShadingGrids& g, double azimuth, double elevation) {
    if (g.lastRow < g.firstRow || g.ncols < 1) return;
    const RayStepping s = stepping(g, azimuth, elevation);
    // The sunward rows come last: their whole row starts rays; every other
    // row starts one ray at its sunward edge column.
    const int firstStart = s.rowSign == 1 ? g.lastRow : g.firstRow;
    const int lastStart = s.rowSign == 1 ? g.firstRow : g.lastRow;
    const int rowStep = s.rowSign == 1 ? -1 : 1;
    const int edgeColumn = s.columnSign == 1 ? g.ncols : 1;
    for (int row = firstStart; row != lastStart; row += rowStep) castRay(g, s, row, edgeColumn);
    if (s.columnSign == 1)
        for (int col = 1; col <= g.ncols; ++col) castRay(g, s, lastStart, col);
    else
        for (int col = g.ncols; col >= 1; --col) castRay(g, s, lastStart, col);
}
