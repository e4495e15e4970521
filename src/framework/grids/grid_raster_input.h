// Grid files that carry no georeference of their own, put onto the model
// grid by GridFiles::readGrid: one record of a netCDF variable and a GIF
// radar image. Both use the files' raster georeference (setRasterGeoreference).
#ifndef KORVO_FRAMEWORK_GRID_RASTER_INPUT_H
#define KORVO_FRAMEWORK_GRID_RASTER_INPUT_H

#include <string>

#include "framework/grids/grid.h"

class GridFiles;
struct GridGeometry;

// Georeference of rasters that carry none (radar images, netCDF grids of
// interpolators) and the mask of every resampling: mask cells of -9999 or
// less keep the mask's value. GIF radar images give value = f exp(x pixel
// index), f1 and x1 up to the threshold index, f2 and x2 above it.
struct RasterInput {
    double x = 0.0;         // [m]
    double y = 0.0;         // [m]
    double cellsize = 0.0;  // [m]
    Grid mask = nullptr;    // not owned
    double gifX1 = 0.0767528404;
    double gifF1 = 8.916787e-05;
    double gifX2 = 0.0767528404;
    double gifF2 = 8.916787e-05;
    int gifThreshold = 127;
};

// A grid resampled from a file must cover the centre of every catchment cell
// (a cell of the zone grid with data): a file moved away from the catchment
// would otherwise be read without a word. Otherwise "FATAL: the grid <name>
// does not cover the catchment: ...", 22.
void requireCatchmentCovered(const GridFiles& files, const std::string& fileName, const GridGeometry& source,
                             const GridGeometry& model);

// Reads "filename<varname>timestep" into target (rows 1..nrows of the model).
// With the georeference 9999, 9999, 9999, or none set (cell size 0), the
// record must have the model's columns and rows (otherwise FATAL, 22) and is
// copied, cells where the raster mask holds nodata becoming nodata; otherwise
// the georeference is the centre of the record's south-western cell and its
// cell size, and the record is resampled bilinearly (with `codes`, each
// model cell takes the code under its centre).
void readNetcdfIntoGrid(GridFiles& files, const std::string& fullName, Grid target, bool codes = false);

// Decodes the GIF `fileName`, resamples its pixel indices bilinearly onto
// the model grid (the georeference is the raster's lower-left corner; a value
// of exactly 0 takes the default 255000, -160000 and 1000 [m], kept for later
// reads) and converts them with the files' GIF mapping. Only the pixels that
// the resampling reads are kept, one byte each (at most two rows and two
// columns per model row and column). The logical screen is checked first:
// it must cover the catchment (see requireCatchmentCovered) and its pixels
// must not outnumber what the file's image data can fill. A file that cannot be decoded, holds no image
// or a screen larger than its data: "FATAL: error reading GIF <name>
// (<reason>)", 22.
void readGifIntoGrid(GridFiles& files, const std::string& fileName, Grid target);

#endif
