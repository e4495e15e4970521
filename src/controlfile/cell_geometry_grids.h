// Grids of the cell geometry: the real cell sizes ("CellSizeX", "CellSizeY"
// [m]), the cell area relative to the square of the nominal cell size
// ("RelCellArea" [-]) and the coordinates of the cell centres ("CoordX",
// "CoordY" [m]). Grids the control file provides are used as they are;
// missing ones are created from the zone grid's geometry, written once as
// "<zone grid>.intern.csx", ".csy", ".rca", ".cx" and ".cy", and counted in
// the reader's grid count. Outside the catchment every one of them holds
// nodata.
#ifndef KORVO_CONTROLFILE_CELL_GEOMETRY_GRIDS_H
#define KORVO_CONTROLFILE_CELL_GEOMETRY_GRIDS_H

#include <vector>

class PartServices;

// Makes the three cell-size grids agree, with c the nominal cell size:
// - none given: X = Y = c, A = 1;
// - only A given: X = Y = c * sqrt(A);
// - one of X and Y given: with A the other is c^2 A / (the given one),
//   without A the other is c and A = X Y / c^2;
// - X and Y given: A = X Y / c^2, or a given A must agree with it within 1e-5.
// A given cell size or (where it is used) a given relative area that is not
// above 0 in a catchment cell, and a disagreement of the three, end the run
// (FATAL, exit 66). Writes the created grids in the order A, X, Y and sets
// services.run.zoneTables.relCellArea to "RelCellArea". Returns the entries of the cell sizes
// X and Y it created: no part reads them once the coordinates are made.
std::vector<int> checkCellSizes(PartServices& services, int& readerGridCount);

// "CoordX" and "CoordY" at the cell centres: x = xll + (j - 0.5) c and
// y = yll + (nrows - i + 0.5) c on a regular grid. With variable cell sizes
// x is the sum of the widths of the cells west of the cell plus half its own
// width, and y the sum of the heights of the cells south of it plus half its
// own height (a cell size not above nodata counts as c). A given grid is used
// as it is.
void makeCoordinateGrids(PartServices& services, int& readerGridCount);

#endif
