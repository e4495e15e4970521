#include "framework/grids/grid_raster_input.h"

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/grids/gif_raster_reader.h"
#include "framework/grids/grid_resample.h"
#include "framework/grids/netcdf_grid_reader.h"
#include "framework/run/model_object.h"

namespace {

constexpr double kModelGeometryMark = 9999.0;  // georeference meaning "the model's own geometry"

GridGeometry modelGeometry(const ModelObject& part) {
    return {part.ncols, part.nrows, part.xll, part.yll, part.cellsize, part.nodata};
}

}  // namespace

void readNetcdfIntoGrid(ModelObject& part, const std::string& fullName, Grid target) {
    std::string name = fullName;
    const NetcdfGrid grid = part.netcdfReader().readTimeStep(name, part.nodata);
    const std::size_t rows = static_cast<std::size_t>(grid.nrows);
    const bool sameGeometry = (part.rasterInput.x == kModelGeometryMark && part.rasterInput.y == kModelGeometryMark &&
                               part.rasterInput.cellsize == kModelGeometryMark) ||
                              !(part.rasterInput.cellsize > 0);
    if (sameGeometry) {
        if (grid.ncols != part.ncols || grid.nrows != part.nrows) {
            if (!grid.namedXY)
                failWithEntry(part.diagnostics, exit_code::kGridRead,
                              "FATAL: error assigning cell values from a netCDF file to Korvo grids from file ",
                              fullName, ". Its grid dimensions (", grid.dimensions, ") are not named x and y and hold ",
                              grid.ncols, " columns and ", grid.nrows, " rows, not those of Korvo (", part.ncols,
                              " and ", part.nrows, " resp.).");
            failWithEntry(part.diagnostics, exit_code::kGridRead,
                          "FATAL: error assigning cell values from a netCDF file to Korvo grids from file ", fullName,
                          ". number of columns (", grid.ncols, ") and/or rows (", grid.nrows,
                          ") in nc-file not matching those in Korvo (", part.ncols, " and ", part.nrows, " resp.).\n",
                          " If the error occurs in interpolation method 9, please define xllcorner, yllcorner and "
                          "cellsize in the x-, y- and z header rows of the input file for interpolation");
        }
        for (int r = 1; r <= part.nrows; ++r)
            for (int c = 1; c <= part.ncols; ++c) {
                const bool masked = part.rasterInput.mask && part.rasterInput.mask[r][c] == part.nodata;
                target[r][c] =
                    masked ? part.nodata
                           : grid.values[static_cast<std::size_t>(c - 1) * rows + static_cast<std::size_t>(r - 1)];
            }
        return;
    }
    ScopedGrid source(part, 1, grid.nrows, grid.ncols, grid.nrows);
    for (int r = 1; r <= grid.nrows; ++r)
        for (int c = 1; c <= grid.ncols; ++c)
            source.get()[r][c] = grid.values[static_cast<std::size_t>(c - 1) * rows + static_cast<std::size_t>(r - 1)];
    const double cs = part.rasterInput.cellsize;
    const GridGeometry file{grid.ncols, grid.nrows, part.rasterInput.x - cs / 2, part.rasterInput.y - cs / 2,
                            cs,         part.nodata};
    resampleBilinear(source.get(), file, target, modelGeometry(part), part.rasterInput.mask);
}

void readGifIntoGrid(ModelObject& part, const std::string& fileName, Grid target) {
    if (part.rasterInput.x == 0) part.rasterInput.x = 255000;
    if (part.rasterInput.y == 0) part.rasterInput.y = -160000;
    if (part.rasterInput.cellsize == 0) part.rasterInput.cellsize = 1000;
    try {
        GifRasterReader reader(fileName);
        int width = 0;
        int height = 0;
        reader.readHeader(width, height);
        const GridGeometry image{width,  height, part.rasterInput.x, part.rasterInput.y, part.rasterInput.cellsize,
                                 -9999.0};
        requireCatchmentCovered(part, fileName, image, modelGeometry(part));
        // Only the pixels around the model cells are kept, as bytes.
        const SourceCellsRead read = sourceCellsRead(image, modelGeometry(part));
        GifRaster raster(read.rows, read.columns);
        reader.readImage(raster);
        resampleBilinear([&raster](int row, int column) { return raster.value(row, column); }, image, target,
                         modelGeometry(part), part.rasterInput.mask);
    } catch (const GifFormatError& error) {
        failWithEntry(part.diagnostics, exit_code::kGridRead, "FATAL: error reading GIF ", fileName, " (", error.what(),
                      ")");
    }
    convertPixelValues(target, part.ncols, part.nrows, part.rasterInput.gifF1, part.rasterInput.gifX1,
                       part.rasterInput.gifThreshold, part.rasterInput.gifF2, part.rasterInput.gifX2);
}
