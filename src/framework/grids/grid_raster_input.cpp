/*
 * Puts one netCDF record or one GIF image onto the model's cells, writing into a target whose rows
 * 1..nrows the caller has already allocated. Both readers take the raster's position, cell size
 * and mask from the shared files.rasterInput, so that has to be set before the call. A netCDF
 * record is copied cell by cell or resampled, depending on that georeference. A GIF is always
 * resampled, first as pixel indices, which are converted to values in place afterwards.
 */
#include "framework/grids/grid_raster_input.h"

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/grids/gif_raster_reader.h"
#include "framework/grids/grid_files.h"
#include "framework/grids/grid_memory.h"
#include "framework/grids/grid_resample.h"
#include "framework/grids/netcdf_grid_reader.h"

namespace {

constexpr double kModelGeometryMark = 9999.0;  // georeference meaning "the model's own geometry"

GridGeometry modelGeometry(const GridFiles& files) { return cellGeometry(files.geometry()); }

}  // namespace

void readNetcdfIntoGrid(GridFiles& files, const std::string& fullName, Grid target, bool codes) {
    const ModelGridGeometry& model = files.geometry();
    std::string name = fullName;
    const NetcdfGrid grid = files.netcdfReader().readTimeStep(name, model.nodata);
    const std::size_t rows = static_cast<std::size_t>(grid.nrows);
    // All three numbers must be 9999 to count as the mark: 9999, 9999 with cell size 1000 is an
    // ordinary position and leads to resampling. The negated comparison also sends a negative or
    // NaN cell size to the plain copy.
    const bool sameGeometry = (files.rasterInput.x == kModelGeometryMark && files.rasterInput.y == kModelGeometryMark &&
                               files.rasterInput.cellsize == kModelGeometryMark) ||
                              !(files.rasterInput.cellsize > 0);
    if (sameGeometry) {
        // The copy below indexes the record with the model's rows and columns, so both counts must
        // agree first. Whether the dimensions are named x and y only selects the message.
        if (grid.ncols != model.ncols || grid.nrows != model.nrows) {
            if (!grid.namedXY)
                failWithEntry(files.diagnostics(), exit_code::kGridRead,
                              "FATAL: error assigning cell values from a netCDF file to Korvo grids from file ",
                              fullName, ". Its grid dimensions (", grid.dimensions, ") are not named x and y and hold ",
                              grid.ncols, " columns and ", grid.nrows, " rows, not those of Korvo (", model.ncols,
                              " and ", model.nrows, " resp.).");
            failWithEntry(files.diagnostics(), exit_code::kGridRead,
                          "FATAL: error assigning cell values from a netCDF file to Korvo grids from file ", fullName,
                          ". number of columns (", grid.ncols, ") and/or rows (", grid.nrows,
                          ") in nc-file not matching those in Korvo (", model.ncols, " and ", model.nrows, " resp.).\n",
                          " If the error occurs in interpolation method 9, please define xllcorner, yllcorner and "
                          "cellsize in the x-, y- and z header rows of the input file for interpolation");
        }
        for (int r = 1; r <= model.nrows; ++r)
            for (int c = 1; c <= model.ncols; ++c) {
                // Without a mask every cell is copied.
                const bool masked = files.rasterInput.mask && files.rasterInput.mask[r][c] == model.nodata;
                // The record is stored column after column, each from row 1: with 3 rows, row 2 of
                // column 3 is at index 2 * 3 + 1 = 7.
                target[r][c] =
                    masked ? model.nodata
                           : grid.values[static_cast<std::size_t>(c - 1) * rows + static_cast<std::size_t>(r - 1)];
            }
        return;
    }
    ScopedGrid source(files.memory(), 1, grid.nrows, grid.ncols, grid.nrows);
    for (int r = 1; r <= grid.nrows; ++r)
        for (int c = 1; c <= grid.ncols; ++c)
            source.get()[r][c] = grid.values[static_cast<std::size_t>(c - 1) * rows + static_cast<std::size_t>(r - 1)];
    const double cs = files.rasterInput.cellsize;
    // Moves the reference from the centre of the corner cell to its outer corner: x = 500 with
    // cell size 1000 gives 0.
    const GridGeometry file{grid.ncols, grid.nrows,  files.rasterInput.x - cs / 2, files.rasterInput.y - cs / 2,
                            cs,         model.nodata};
    // Codes must not be averaged: between codes 2 and 4 a weighted mean could give 3, a different
    // code.
    if (codes)
        resampleCodes(source.get(), file, target, modelGeometry(files), files.rasterInput.mask);
    else
        resampleBilinear(source.get(), file, target, modelGeometry(files), files.rasterInput.mask);
}

void readGifIntoGrid(GridFiles& files, const std::string& fileName, Grid target) {
    // These defaults stay in the shared rasterInput: unless it is set again, a later netCDF read
    // finds cell size 1000 and resamples instead of copying.
    if (files.rasterInput.x == 0) files.rasterInput.x = 255000;
    if (files.rasterInput.y == 0) files.rasterInput.y = -160000;
    if (files.rasterInput.cellsize == 0) files.rasterInput.cellsize = 1000;
    try {
        GifRasterReader reader(fileName);
        int width = 0;
        int height = 0;
        // The size is needed before any pixel is decoded, both for the coverage check and to work
        // out which rows and columns to keep.
        reader.readHeader(width, height);
        const GridGeometry image{width,  height, files.rasterInput.x, files.rasterInput.y, files.rasterInput.cellsize,
                                 -9999.0};
        requireCatchmentCovered(files, fileName, image, modelGeometry(files));
        // Only the pixels around the model cells are kept, as bytes.
        const SourceCellsRead read = sourceCellsRead(image, modelGeometry(files));
        GifRaster raster(read.rows, read.columns);
        reader.readImage(raster);
        resampleBilinear([&raster](int row, int column) { return raster.value(row, column); }, image, target,
                         modelGeometry(files), files.rasterInput.mask);
    } catch (const GifFormatError& error) {
        failWithEntry(files.diagnostics(), exit_code::kGridRead, "FATAL: error reading GIF ", fileName, " (",
                      error.what(), ")");
    }
    // Conversion follows the interpolation, so a cell midway between indices 100 and 110 gets the
    // value of index 105, not the mean of their two values.
    convertPixelValues(target, files.geometry().ncols, files.geometry().nrows, files.rasterInput.gifF1,
                       files.rasterInput.gifX1, files.rasterInput.gifThreshold, files.rasterInput.gifF2,
                       files.rasterInput.gifX2);
}
