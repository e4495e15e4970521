// Bilinear resampling of a grid of one geometry onto a grid of another, used
// for grid files whose corner, cell size, size or nodata value differ from the
// model grid (and for radar rasters).
#ifndef KORVO_FRAMEWORK_GRID_RESAMPLE_H
#define KORVO_FRAMEWORK_GRID_RESAMPLE_H

#include <functional>
#include <vector>

#include "framework/grids/grid.h"
#include "framework/grids/model_grid_geometry.h"

// Geometry of a grid: rows from the north (row 1), columns from the west
// (column 1), the lower-left corner of the south-western cell.
struct GridGeometry {
    int ncols = 0;
    int nrows = 0;
    double xll = 0.0;  // [m] or the unit of the coordinates
    double yll = 0.0;
    double cellsize = 0.0;  // > 0
    double nodata = -9999.0;
};

// The cells of the model grid.
inline GridGeometry cellGeometry(const ModelGridGeometry& model) {
    return {model.ncols, model.nrows, model.xll, model.yll, model.cellsize, model.nodata};
}

// Samples the source at the centre of every target cell, rows 1..nrows and
// columns 1..ncols of the target geometry (all these rows must exist):
// - a mask value of -9999 or less at the cell is copied into the target;
// - a cell whose centre lies outside the source extent is the target nodata;
// - otherwise the four source cell centres around the sample point are
//   weighted bilinearly; beyond the outer source centres the edge cells are
//   held (no extrapolation);
// - a source value equal to the source nodata, at or below -9999, or NaN is
//   missing; a missing value with a weight above rounding noise makes the
//   target cell the target nodata.
// Target cells of the same geometry as the source take the source values.
void resampleBilinear(const double* const* source, const GridGeometry& sourceGeometry, Grid target,
                      const GridGeometry& targetGeometry, const double* const* mask);

// The resampling of a grid of codes (land use, soil, subbasins, ...), which
// are never averaged: every target cell takes the code of the source cell
// under its centre (a centre on the edge between two cells takes the
// eastern or northern one). The mask, the cells beyond the source and the
// missing values as resampleBilinear has them; a missing code under the
// centre makes the target cell the target nodata.
void resampleCodes(const double* const* source, const GridGeometry& sourceGeometry, Grid target,
                   const GridGeometry& targetGeometry, const double* const* mask);

// The value of source cell (row, column), rows from the north, both from 1.
using SourceCell = std::function<double(int row, int column)>;

// The same resampling from a source that is no grid in memory (a raster of
// which only the cells read are kept, see sourceCellsRead).
void resampleBilinear(const SourceCell& source, const GridGeometry& sourceGeometry, Grid target,
                      const GridGeometry& targetGeometry, const double* const* mask);

// The source rows and columns that resampleBilinear reads for a target of
// this geometry (whatever its mask): at most two rows per target row and two
// columns per target column. Flags indexed 1..nrows and 1..ncols of the
// source (index 0 unused).
struct SourceCellsRead {
    std::vector<bool> rows;
    std::vector<bool> columns;
};
SourceCellsRead sourceCellsRead(const GridGeometry& sourceGeometry, const GridGeometry& targetGeometry);

// Whether the centre of target cell (row, column) lies inside the extent of
// the source (its edges included).
bool coversCellCentre(const GridGeometry& sourceGeometry, const GridGeometry& targetGeometry, int row, int column);

#endif
