// Terrain shading of direct sunlight: rays start at the grid edges that face
// the sun and run across the grid away from it, each carrying a shadow line
// that sinks by the tangent of the sun's elevation per metre travelled. A
// cell below the line lies in the shadow of terrain nearer to the sun; a cell
// above it lifts the line to its own elevation.
//
// The rays advance by integer stepping (one cell along the major axis, the
// minor axis by an error term), so the march needs no trigonometry.
#ifndef KORVO_METEO_TERRAIN_SHADING_H
#define KORVO_METEO_TERRAIN_SHADING_H

#include "framework/grid.h"

struct ShadingGrids {
    Grid elevation = nullptr;  // [m], rows firstRow..lastRow
    Grid zone = nullptr;       // cells holding `nodata` are neither marked nor lift the line
    Grid shadow = nullptr;     // receives 1 (shaded) or 0 (lit) at reached catchment cells
    int firstRow = 1;          // rows the rays run over
    int lastRow = 0;
    int ncols = 0;
    double cellsize = 0.0;  // [m]
    double nodata = -9999.0;
};

// Direction of the rays and the integer stepping of one sun position.
struct RayStepping {
    int columnSign = 1;  // rays move by -columnSign columns per column step
    int rowSign = 1;     // and by +rowSign rows per row step
    bool columnsMajor = true;
    int majorCount = 0;  // cells along the major axis
    int minorIncrement = 0;
    double drop = 0.0;  // fall of the shadow line per major step [m]
};

RayStepping rayStepping(const ShadingGrids& grids, double azimuth, double elevation);

// Calls start(row, column) for the start cell of every ray, in the order the
// rays run: every other row's sunward edge column, then the whole sunward row.
template <typename Start>
void forEachRay(const ShadingGrids& g, const RayStepping& s, Start start) {
    if (g.lastRow < g.firstRow || g.ncols < 1) return;
    const int firstStart = s.rowSign == 1 ? g.lastRow : g.firstRow;
    const int lastStart = s.rowSign == 1 ? g.firstRow : g.lastRow;
    const int rowStep = s.rowSign == 1 ? -1 : 1;
    const int edgeColumn = s.columnSign == 1 ? g.ncols : 1;
    for (int row = firstStart; row != lastStart; row += rowStep) start(row, edgeColumn);
    if (s.columnSign == 1)
        for (int col = 1; col <= g.ncols; ++col) start(lastStart, col);
    else
        for (int col = g.ncols; col >= 1; --col) start(lastStart, col);
}

// Walks the ray from its start cell (not visited) away from the sun, one
// major step at a time, and calls visit(row, column, steps) for every cell
// it reaches inside the rows and columns whose zone value is not nodata
// (`steps`: major steps from the start).
template <typename Visit>
void marchRay(const ShadingGrids& g, const RayStepping& s, int row, int col, Visit visit) {
    int error = -(s.majorCount / 2);
    for (int steps = 1;; ++steps) {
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
        visit(row, col, steps);
    }
}

// Marks the shadow of the terrain for the sun at `azimuth` (clockwise from
// north) and `elevation` [rad]. Cells no ray reaches keep their value; the
// caller resets the grid before.
void shadeTerrain(const ShadingGrids& grids, double azimuth, double elevation);

#endif
