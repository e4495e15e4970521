// The model grid as the grid files and the grid output see it: its size, its
// corner and cell size, its nodata value, the rows of this instance, the
// catchment's columns of each row and the cells' shares of the catchment.
#ifndef KORVO_FRAMEWORK_MODEL_GRID_GEOMETRY_H
#define KORVO_FRAMEWORK_MODEL_GRID_GEOMETRY_H

#include "framework/grids/grid.h"
#include "framework/output/zone_tables.h"

struct ModelGridGeometry {
    int ncols = 0;
    int nrows = 0;
    // The rows this instance computes (a regular binary grid may be read for
    // them alone); 0 while none are set.
    int firstRow = 0;
    int lastRow = 0;
    double xll = 0.0;       // lower-left corner of the south-western cell [m]
    double yll = 0.0;       // [m]
    double cellsize = 0.0;  // [m]
    double nodata = 0.0;
    // The catchment's columns of each row (1..nrows), or none: every column.
    const RowRange* rowRange = nullptr;
    // The share of each cell that lies in the catchment, weighting the
    // statistics of binary grid headers, or none: every cell counts whole.
    Grid relCellArea = nullptr;
    int rank = 0;  // the instance of a parallel run
};

#endif
