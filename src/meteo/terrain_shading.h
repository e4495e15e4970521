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

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/grids/grid.h"

struct ShadingGrids {
    Grid elevation = nullptr;  // [m], rows firstRow..lastRow, every column
    Grid zone = nullptr;       // cells holding `nodata` are neither marked nor lift the line
    Grid shadow = nullptr;     // receives 1 (shaded) or 0 (lit) at the cells of the zones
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

// The shading of the terrain of one set of grids, sun position by sun
// position. Every ray runs in integer steps from its start cell until it
// leaves the rows or columns; the start cell is not marked, and its
// elevation (also outside the zones) is where the line begins. At each step
// the line first sinks by the drop; a cell of the zones below the line is
// shaded, any other lifts the line to its elevation and is lit. A cell that
// several rays reach keeps the mark of the last ray.
//
// All rays of a sun position follow one path, shifted to their start cells.
// Rays of the same edge therefore meet a cell that two of them cross in the
// order they run in, the later one at the later step: they are walked side by
// side, a block at a time, and the shadow lines of many rays sink together
// instead of one after the other. Outside the smallest box around the
// zones a ray's line only sinks, step by step as on the cells.
class TerrainShading {
public:
    // Remembers the grids (which must outlive this object). The terrain is
    // taken from the elevation grid at the first shading (the set-up of the
    // other parts, the lakes' bottoms, may still lower it before).
    explicit TerrainShading(const ShadingGrids& grids);

    // Marks the shadow of the terrain for the sun at `azimuth` (clockwise
    // from north) and `elevation` [rad]: 1 or 0 at every cell of the zones a
    // ray reaches, 0 at the other cells whose zone value is above nodata
    // (any other cell keeps its value).
    void shade(double azimuth, double elevation);

private:
    // A run of cells of the zones in one row, columns first..last.
    struct ZoneRun {
        int row, first, last;
    };

    // The terrain in one array of the rows' cells (row-major, column 1 at
    // index 0): the elevation at the cells of the zones, -infinity elsewhere
    // (below every line, so it never lifts one; its mark is never used).
    void pack();
    // The cell's place in the packed arrays.
    std::ptrdiff_t at(int row, int column) const {
        return static_cast<std::ptrdiff_t>(row - grids_.firstRow) * grids_.ncols + (column - 1);
    }
    // The steps enter..leave at which the ray from (row, column) lies in
    // the box of the zones; false when it never does.
    bool rayWindow(const RayStepping& s, int row, int column, int& enter, int& leave) const;
    // Walks the rays buffered so far and empties the buffer.
    void marchBuffered(double drop);
    // Copies the marks of the sun position into the shadow grid.
    void writeShadow() const;

    ShadingGrids grids_;
    int rows_ = 0;
    std::vector<double> heights_;      // [m] per cell, -infinity outside the zones
    std::vector<std::uint8_t> reset_;  // per cell its mark before the rays run
    std::vector<std::uint8_t> marks_;  // per cell: lit, shaded or keep its value
    // The cells the shadow grid receives: runs of the catchment's cells
    // (zone value above nodata), lit where no ray reaches them, and the
    // other cells of the zones, which keep their value then.
    std::vector<ZoneRun> catchmentRuns_;
    // The smallest box of rows and columns around the cells of the zones
    // (first row 0: none): outside it a ray's line only sinks.
    struct Box {
        int firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
    } zoneBox_;
    std::vector<ZoneRun> otherZoneCells_;
    std::vector<std::ptrdiff_t> offset_;  // per step of the sun position's path: the move from the start cell
    std::vector<int> minorStep_;          // per minor move m >= 1: the step at which the path makes it
    // Rays waiting to be walked side by side: start cell, line [m] and the
    // steps at which they enter and leave the box of the zones.
    std::vector<std::ptrdiff_t> rayStart_;
    std::vector<double> rayLine_;
    std::vector<int> rayEnter_, rayLeave_;
};

#endif
