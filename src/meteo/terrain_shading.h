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

// Marks the shadow of the terrain for the sun at `azimuth` (clockwise from
// north) and `elevation` [rad]. Cells no ray reaches keep their value; the
// caller resets the grid before.
void shadeTerrain(const ShadingGrids& grids, double azimuth, double elevation);

#endif
