// The grid and stack files of one owner (a model part): read onto the model
// grid and written from it, in every format (grid_reader.h lists them). The
// reading is in grid_reader.cpp, the writing in grid_writer.cpp.
//
// What a file operation leaves behind belongs to the owner and lives as long
// as its GridFiles: the header of the file last read or written, the grids
// that were resampled onto the model cells, the raster georeference, and the
// netCDF files its writer has created and its reader holds open.
#ifndef KORVO_FRAMEWORK_GRID_FILES_H
#define KORVO_FRAMEWORK_GRID_FILES_H

#include <map>
#include <memory>
#include <set>
#include <string>

#include "framework/grids/grid.h"
#include "framework/grids/grid_file_options.h"
#include "framework/grids/grid_raster_input.h"
#include "framework/grids/model_grid_geometry.h"
#include "framework/run/calendar.h"
#include "framework/run/part_settings.h"

class DiagnosticsStream;
class GridMemory;
class GridRegistry;
class NetcdfGridReader;
class NetcdfGridWriter;

class GridFiles {
public:
    // memory: allocates the grids read, and carries the owner's name (in the
    // entries) and the diagnostics stream. output: the directories in front
    // of relative names and the output format; it must outlive the files.
    GridFiles(GridMemory& memory, const ModelGridGeometry& geometry, const OutputSettings& output);
    ~GridFiles();
    GridFiles(const GridFiles&) = delete;
    GridFiles& operator=(const GridFiles&) = delete;

    // The model grid as it stands (an owner may set its geometry after the
    // files were made).
    void setGeometry(const ModelGridGeometry& geometry) { geometry_ = geometry; }
    const ModelGridGeometry& geometry() const { return geometry_; }
    // The run's grid registry, or none: its entry 1 holds the zone grid (the
    // catchment cells: header statistics, masking, hole filling, coverage of
    // a resampled file), and it names the latitude and longitude grids of
    // netCDF files.
    void setGridRegistry(GridRegistry* registry) { registry_ = registry; }
    GridRegistry* registry() const { return registry_; }
    // The data time stamps of the run's first step and of the current step:
    // the time of a netCDF grid record.
    void setRecordTimes(StepDate runStart, StepDate current) {
        runStart_ = runStart;
        current_ = current;
    }
    const OutputSettings& output() const { return output_; }
    GridMemory& memory() const { return memory_; }
    DiagnosticsStream* diagnostics() const;
    const std::string& ownerName() const;

    // Reads the stack file `name` (InitialStateDirectory in front of a relative
    // name; text, double or float) of exactly the model geometry into a new
    // stack, rows 1..nrows, levels 0..n; returns n. Exit codes 21 to 24.
    int readStack(const std::string& name, Stack& stack);
    // Reads the grid file `name` (text, double or float; a part from "<" on
    // names a netCDF variable and record; a GIF radar image) into `grid`,
    // resampling a file of another geometry bilinearly onto the model grid;
    // cells holding the file's nodata value get the model's. netCDF records
    // and GIF images take the raster georeference (grid_raster_input.h).
    // The options (grid_file_options.h) say whether a new grid is made, how
    // the holes inside the zone grid are filled and whether a regular binary
    // file is read for the own rows only. Exit codes 5, 21 to 25.
    void readGrid(const std::string& name, Grid& grid, const GridReadOptions& options);
    // The file readGrid opens for `name`.
    std::string gridFileOf(const std::string& name) const;

    // Writing in the given format (GridWriteFormat::of(output) for the
    // run's). A name that is not absolute gets DefaultOutputDirectory in
    // front. Failures: cannot create 26, value or header not written 18,
    // cannot close 27.
    // Writes levels 0..highestLevel of every cell (text: "stack" header of
    // twelve values; binary: twelve-value header, twelfth = highestLevel).
    void writeStack(const std::string& name, Stack stack, int highestLevel, GridWriteFormat format);
    // Writes the grid unchanged; a missing row is written as nodata. Binary
    // files get count, minimum, maximum, sum, mean and standard deviation of
    // the catchment cells with data in their header (weighted by relCellArea
    // when the geometry has it; the count is a number of cells).
    void writeGrid(const std::string& name, Grid grid, GridWriteFormat format);
    // writeGrid, except that a text grid whose file already holds exactly
    // its text is left as it is (a grid computed again on every run).
    void writeGridUnlessUnchanged(const std::string& name, Grid grid, GridWriteFormat format);
    // Sets the cells of existing rows outside the row's catchment columns to
    // nodata (in `grid` itself; not for netCDF), then writes like writeGrid.
    void writeGridMasked(const std::string& name, Grid grid, GridWriteFormat format);

    // "FATAL: write error <fileName> ! (<code>)", throws 18.
    [[noreturn]] void writeError(const std::string& fileName, int code) const;

    // Sets the georeference of rasters that carry none (rasterInput).
    void setRasterGeoreference(double x, double y, double cellsize, Grid mask);

    // The netCDF writer and reader, made on first use.
    NetcdfGridWriter& netcdfWriter();
    NetcdfGridReader& netcdfReader();
    // The data time stamps setRecordTimes gave.
    StepDate runStart() const { return runStart_; }
    StepDate currentDate() const { return current_; }

    // ncols, nrows, xll, yll, cellsize, nodata, count, minimum, maximum, sum,
    // mean, standard deviation of the grid file last read or written
    double fileHeader[12] = {};
    RasterInput rasterInput;
    // Grid files of another geometry than the model grid that the set-up
    // read by resampling them onto the model cells: the file name as opened
    // (with the input directory) and its cell size [m]. A grid of codes
    // (land use, soil) resampled so holds means of neighbouring codes.
    std::map<std::string, double> resampledGrids;
    // The geometries of the files resampled so far, each told once.
    std::set<std::string> resampledGeometries;

private:
    GridMemory& memory_;
    ModelGridGeometry geometry_;
    const OutputSettings& output_;
    GridRegistry* registry_ = nullptr;
    StepDate runStart_;
    StepDate current_;
    std::unique_ptr<NetcdfGridWriter> netcdfWriter_;
    std::unique_ptr<NetcdfGridReader> netcdfReader_;
};

#endif
