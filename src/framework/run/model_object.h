// Base of every model part (control-file reader, interpolators, corrections,
// submodels): grid geometry and the settings handed over from the control
// file, the control file (cursor), grid-table look-up and registration, grid
// and stack files and the model log.
#ifndef KORVO_FRAMEWORK_MODEL_OBJECT_H
#define KORVO_FRAMEWORK_MODEL_OBJECT_H

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/diagnostics/exit_codes.h"
#include "framework/grids/grid.h"
#include "framework/grids/grid_file_options.h"
#include "framework/grids/grid_memory.h"
#include "framework/grids/grid_registry.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/output/zone_tables.h"
#include "framework/run/calendar.h"
#include "framework/run/hand_over_settings.h"
#include "framework/run/part_settings.h"
#include "framework/text/control_file_cursor.h"
#include "framework/text/stream_scan.h"

class NetcdfGridWriter;
class NetcdfGridReader;

class ModelObject : public GridMemory {
public:
    // Everything zero, empty or absent except the defaults listed with the fields.
    ModelObject(DiagnosticsStream* diagnostics, const std::string& controlFileName);
    // As above, and takes the write flags, the two directories and the
    // parallel-region values from the hand-over.
    ModelObject(DiagnosticsStream* diagnostics, const std::string& controlFileName, const HandOverSettings& settings);
    // Writes "DEBUG: deleting module <moduleName>". Neither closes the control file
    // explicitly nor touches the grid table: derived destructors unregister
    // their grids first.
    ~ModelObject() override;

    // Stores what every part takes from the hand-over: the log interval, the
    // run period (minToIntEnd, hourShift, end date and endKey, start date),
    // the output settings (the output list's element 0 receives the count),
    // gridRegistry, the zone and region tables, the geometry, the parameter
    // tables, the parallel-region values and zoneTables.relCellArea (the grid
    // "RelCellArea" when registered).
    void takeHandOver(const HandOverSettings& settings);

    // Appends "<ctime text>: <message>\n" to "modell_<rank>.log" in the working
    // directory (rank 0 only).
    void writeModelLog(const std::string& message);
    void setEndTime(StepDate date);
    void setLogInterval(int steps);
    int getLogInterval();
    double getHourShift();
    // Index 1..999 of the entry named `name` (exact, case-sensitive), or 0.
    // Every entry is searched, so a gap left by unregisterGrid hides nothing;
    // with includeWithoutGrid false an entry without a grid (a stack only)
    // does not match.
    int findGrid(const std::string& name, bool includeWithoutGrid);
    // Index of the entry named `name`; missing: FATAL entry naming the grid and
    // the module, throws 33.
    int requireGrid(const std::string& name);
    // Index of the first of the names that is registered, tried in order; an
    // empty name is never found. None: FATAL entry, throws 33.
    int requireGridOf3(const std::string& name1, const std::string& name2, const std::string& name3);
    int requireGridOf4(const std::string& name1, const std::string& name2, const std::string& name3,
                       const std::string& name4);
    // "FATAL: write error <fileName> ! (<code>)", throws 18.
    [[noreturn]] void writeError(const std::string& fileName, int code);
    // "FATAL: read error <fileName> ! (<code>)", throws 19.
    [[noreturn]] void readError(const std::string& fileName, int code);
    // The connect stage: the grids whose values the part uses in its step,
    // once it is on (a switched-off part, or one that only hands a grid on
    // or writes it out: none). Only such a grid must hold a value on every
    // catchment cell; a look-up by name is no use.
    virtual std::vector<Grid> gridsUsedInSteps() { return {}; }
    // Marks the table entries of these grids (null ones skipped) as used in
    // the steps.
    void noteGridsUsedInSteps(const std::vector<Grid>& grids);
    // Grid and stack files (grid_reader.cpp).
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
    virtual void readGrid(const std::string& name, Grid& grid, const GridReadOptions& options);
    // The file readGrid opens for `name`.
    std::string gridFileOf(const std::string& name) const;
    // Writing grid and stack files (grid_writer.cpp) in the given format
    // (GridWriteFormat::of(output) for the run's). A name that is not
    // absolute gets DefaultOutputDirectory in front.
    // Failures: cannot create 26, value or header not written 18 (writeError),
    // cannot close 27.
    // Writes levels 0..highestLevel of every cell (text: "stack" header of
    // twelve values; binary: twelve-value header, twelfth = highestLevel).
    void writeStack(const std::string& name, Stack stack, int highestLevel, GridWriteFormat format);
    // Writes the grid unchanged; a missing row is written as nodata. Binary
    // files get count, minimum, maximum, sum, mean and standard deviation of
    // the catchment cells with data in their header (weighted by relCellArea
    // when the part has it; the count is a number of cells).
    void writeGrid(const std::string& name, Grid grid, GridWriteFormat format);
    // writeGrid, except that a text grid whose file already holds exactly
    // its text is left as it is (a grid computed again on every run).
    void writeGridUnlessUnchanged(const std::string& name, Grid grid, GridWriteFormat format);
    // Sets the cells of existing rows outside the row's catchment columns to
    // nodata (in `grid` itself; not for netCDF), then writes like writeGrid.
    void writeGridMasked(const std::string& name, Grid grid, GridWriteFormat format);
    // Instantaneous output of the stack of entry `index` (1..1000; others do
    // nothing) by the units digit of its write code: 1 and 2 every step, 3 at
    // the end of the run, 4 and 5 at the last step of a day; 2 and 5 under a
    // dated name and at the end of the run also under the file name.
    void writeCurrentStack(int index);
    // Per-step output of entry `index` (1..1000; others do nothing) by its
    // write code (output_aggregation.cpp): instantaneous grids, sums and means
    // over run, year, month or day, minima, maxima and vegetation-period sums.
    // ownRegion != 0 limits the accumulation to the cells of this instance
    // ("MPIRegions"); skipEndOutputs keeps extremes, sums and means from being
    // written in this call (they are still accumulated).
    virtual void accumulateOutputGrids(int index, int ownRegion, bool skipEndOutputs);
    // The part's connect stage: binds "MPIRegions" (the instance of each
    // cell), which accumulateOutputGrids reads, once every part exists. A
    // part never connected (a unit under test) binds it at its first
    // accumulation.
    void connectOutputGrids();
    // Copies the grid of entry sourceIndex into `target` at the catchment
    // cells of every row (its range of valid columns) where the grid of
    // entry maskIndex holds data; rows missing in any of the three are
    // skipped. An index outside 1..1000: throws 12; an entry without a
    // grid: throws 33.
    void copyCellsWhereData(int sourceIndex, int maskIndex, Grid target);
    // A zeroed grid of rows 1..nrows that holds only the catchment's columns
    // of each row (spanMatrix over rowRange), or every column while the part
    // has no row ranges. Freed by freeMatrix(grid, 1, nrows, 1, ncols).
    Grid catchmentMatrix();
    // A zeroed grid of the rows first..last: catchmentMatrix when they are
    // all rows, else matrix(first, last, 1, ncols, nrows). Freed by
    // freeMatrix(grid, first, last, 1, ncols).
    Grid catchmentMatrix(int first, int last);
    // Fills entry `index` (1..999; others: FATAL, throws 12) and allocates the
    // accumulation grids the write code asks for.
    void registerGrid(int index, const std::string& fileName, Grid grid, Stack stack, int levels,
                      const std::string& gridName, int writeCode, int firstRow, int lastRow);
    // Frees what registerGrid allocated and makes the entry free (1..1000;
    // others: FATAL, throws 12). The grid and stack themselves stay. A
    // destructor passes only indices its part has registered.
    void unregisterGrid(int index);
    // Straight line through (x1, y1) and (x2, y2) at x, extrapolating outside;
    // y1 when x1 == x2.
    double interpolateLinear(double x1, double y1, double x2, double y2, double x);
    void setActive(int flag);

    // Whether the step stamped hour/day.month.year gets its progress lines:
    // the first step of the run and every logInterval-th step after it (none
    // for an interval below 1). Steps are told apart by their dates, so a
    // part that writes several lines in a step writes all or none of them.
    bool progressLineDue(StepDate date);

    // Sets the georeference of rasters that carry none (rasterInput).
    void setRasterGeoreference(double x, double y, double cellsize, Grid mask);

    // The grid of the registered entry `name` (an entry without a grid does
    // not count), or null: for grids a part uses only when another part or
    // the control file provides them.
    Grid optionalGrid(const std::string& name);

    // Days of month 1..12 (February always 28); element 0 is not used.
    static constexpr int monthLength[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

    // Fields. The grid geometry and the current date are read everywhere;
    // the rest is grouped in plain records (part_settings.h, zone_tables.h).
    std::string controlFileName;
    // The part's reading of the control file (findSection, readValue, ...).
    ControlFileCursor cursor;
    int ncols = 0;
    int nrows = 0;
    int firstRow = 0;
    int lastRow = 0;
    double xll = 0.0;
    double yll = 0.0;
    double cellsize = 0.0;
    double nodata = 0.0;
    // ncols, nrows, xll, yll, cellsize, nodata, count, minimum, maximum, sum,
    // mean, standard deviation of the grid file last read or written
    double fileHeader[12] = {};
    ZoneTables zoneTables;
    StepDate currentDate;
    RunPeriod period;
    ParameterTables tables;
    OutputSettings output;
    GridRegistry* gridRegistry = nullptr;  // the application's grid table
    Instances instances;
    RasterInput rasterInput;
    // Grid files of another geometry than the model grid that the set-up
    // read by resampling them onto the model cells: the file name as opened
    // (with the input directory) and its cell size [m]. A grid of codes
    // (land use, soil) resampled so holds means of neighbouring codes.
    std::map<std::string, double> resampledGrids;
    // The geometries of the files resampled so far, each told once.
    std::set<std::string> resampledGeometries;

    // The part's netCDF writer and reader, made on first use: the files a
    // writer has created and the files a reader holds open belong to the
    // part and last as long as it does.
    NetcdfGridWriter& netcdfWriter();
    NetcdfGridReader& netcdfReader();

protected:
    std::string lineBuffer;     // scratch line
    std::string headingBuffer;  // section heading while a submodel reads its section

private:
    int logInterval_ = 0;             // steps between progress lines
    long long progressStepKey_ = -1;  // date of the step counted last
    long long progressSteps_ = 0;     // steps counted so far
    // "MPIRegions" (instance of each cell), bound by connectOutputGrids.
    Grid instanceGrid_ = nullptr;
    bool instanceGridLookedUp_ = false;
    // Set while registerGrid writes the grid of write code 8 once.
    bool registering_ = false;
    std::unique_ptr<NetcdfGridWriter> netcdfWriter_;
    std::unique_ptr<NetcdfGridReader> netcdfReader_;

    void takeConstructionSettings(const HandOverSettings& settings);
    // Entry `index`, checked against 1..limit; outside: FATAL entry, throws 12.
    GridTableEntry& checkedEntry(int index, int limit);
    void releaseAccumulationGrids(GridTableEntry& entry);
    // Index of the first of names[0..count-1] that is registered; none: FATAL
    // entry naming the one or listing them all, throws 33.
    int requireFirstGrid(const std::string* names, int count);
};

#endif
