// Grids of the terrain derived from the elevation model (grid-table entry 2):
// its highest value, the slope angle and the slope aspect; and the look-up of
// the glacier grid "ice_firn".
#ifndef KORVO_CONTROLFILE_TERRAIN_GRIDS_H
#define KORVO_CONTROLFILE_TERRAIN_GRIDS_H

#include "framework/grids/grid.h"

class PartServices;
struct ModelGridGeometry;

// The largest value of the grid at `index` over the catchment columns of each
// row (RowRange; every column while the reader has none), starting from the
// nodata value: a grid without any value above nodata gives nodata.
double findGridMaximum(const PartServices& services, int index);

// "slope_angle" [deg, 0 = flat] and "slope_aspect" [deg: 0 north-facing, 90
// east, 180 south, 270 west] from the elevation model, when it exists. When
// both are given nothing is computed; a missing one is created (written once
// as "<elevation model>.intern.sl" or ".ex", counted in the reader's grid
// count) and an existing one left unchanged.
// A cell with all four direct neighbours above nodata gets the central
// differences dx = (E - W) / 2c, dy = (N - S) / 2c; the elevation of the cell
// itself, nodata and cells outside the grid are never used. Cells with a
// valid elevation left without a value (the border of the grid and of the
// data) get the mean of their valid neighbours in two sweeps; a cell still
// without one after that (a strip of the catchment one or two cells wide)
// gets one-sided differences towards its valid direct neighbours.
// Returns the entry of the aspect when it created it, else 0: only the
// exposure correction reads the aspect, and only while it is built.
int makeSlopeAndAspect(PartServices& services, int& readerGridCount);

// Mean of the up to eight neighbours of the cell that are above nodata
// (north-east, east, south-east, south, south-west, west, north-west, north;
// neighbours outside the grid are skipped). Angles in degrees (aspects) are
// averaged as directions, so that 350 and 10 give 0, not 180. With at least
// one valid neighbour the cell gets the mean and the mean is returned;
// otherwise the cell is unchanged and 0 is returned.
double fillFromNeighbours(const ModelGridGeometry& geometry, Grid grid, int row, int column, bool angles);

// The glacier grid "ice_firn", or none after the entry "INFO: ice-grid not
// found in memory (at position <first free entry>)".
Grid findIceFirnGrid(PartServices& services);

#endif
