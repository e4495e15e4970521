// What a model part works with besides its own parameters and state. The
// part of it every part of the run shares is `run` (run_services.h: the
// model grid and zone tables, the grid registry, the output settings and
// the instances), which the application builds once; the rest is the
// part's own: its run clock (the period, its hour shift and the date of its
// step), its grid and stack files and its grid output. A part is handed one
// record and passes it on to the helpers it calls; a helper takes the
// record (or the one service it needs), never the part.
//
// The record's grid files and grid output belong to the part that holds it
// and last as long as it: the netCDF files its writer has created and its
// reader holds open, the resampled grids and the header of the last file.
// Allocation, the owner's name and the diagnostics stream come from the
// GridMemory it is made over (the part itself, or a bare one in a test).
#ifndef KORVO_FRAMEWORK_PART_SERVICES_H
#define KORVO_FRAMEWORK_PART_SERVICES_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/grids/catchment_cells.h"
#include "framework/grids/grid.h"
#include "framework/grids/grid_file_options.h"
#include "framework/grids/grid_files.h"
#include "framework/grids/grid_memory.h"
#include "framework/grids/grid_registry.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/grids/model_grid_geometry.h"
#include "framework/output/output_accumulation.h"
#include "framework/output/zone_tables.h"
#include "framework/run/calendar.h"
#include "framework/run/hand_over_settings.h"
#include "framework/run/part_settings.h"
#include "framework/run/run_services.h"

class PartServices {
public:
    // Everything zero, empty or absent; allocation, name and diagnostics
    // through `memory`, which must outlive the record.
    explicit PartServices(GridMemory& memory);
    // The same over the shared record `run` (the application's), which must
    // outlive the record; null: a record of its own.
    PartServices(GridMemory& memory, RunServices* run);
    virtual ~PartServices() = default;
    PartServices(const PartServices&) = delete;
    PartServices& operator=(const PartServices&) = delete;

    // RunServices::takeConstructionSettings into a record of its own; the
    // application's shared record is not written.
    void takeConstructionSettings(const HandOverSettings& settings);
    // Stores what the part takes from the hand-over: the log interval and the
    // run period (minToIntEnd, hourShift, end date, start date); into a
    // record of its own also RunServices::takeHandOver.
    void takeHandOver(const HandOverSettings& settings);

    // The owner: allocation of grids, its name and its diagnostics stream.
    GridMemory& memory;
    DiagnosticsStream* diagnostics() const { return memory.diagnostics; }
    const std::string& ownerName() const { return memory.moduleName; }

    // Appends "<ctime text>: <message>\n" to "modell_<rank>.log" in the working
    // directory (rank 0 only).
    void writeModelLog(const std::string& message);
    void setLogInterval(int steps) { logInterval_ = steps; }
    int getLogInterval() const { return logInterval_; }
    // Whether the step stamped hour/day.month.year gets its progress lines:
    // the first step of the run and every logInterval-th step after it (none
    // for an interval below 1). Steps are told apart by their dates, so a
    // part that writes several lines in a step writes all or none of them.
    bool progressLineDue(StepDate date);

    // The grid registry. Index 1..999 of the entry named `name` (exact,
    // case-sensitive), or 0. Every entry is searched, so a gap left by
    // unregisterGrid hides nothing; with includeWithoutGrid false an entry
    // without a grid (a stack only) does not match.
    int findGrid(const std::string& name, bool includeWithoutGrid);
    // Index of the entry named `name`; missing: FATAL entry naming the grid and
    // the owner, throws 33.
    int requireGrid(const std::string& name);
    // Index of the first of the names that is registered, tried in order; an
    // empty name is never found. None: FATAL entry, throws 33.
    int requireGridOf3(const std::string& name1, const std::string& name2, const std::string& name3);
    int requireGridOf4(const std::string& name1, const std::string& name2, const std::string& name3,
                       const std::string& name4);
    // The grid of the registered entry `name` (an entry without a grid does
    // not count), or null: for grids a part uses only when another part or
    // the control file provides them.
    Grid optionalGrid(const std::string& name);
    // Marks the table entries of these grids (null ones skipped) as used in
    // the steps.
    void noteGridsUsedInSteps(const std::vector<Grid>& grids);
    // Fills entry `index` (1..999; others: FATAL, throws 12) and allocates the
    // accumulation grids the write code asks for.
    void registerGrid(int index, const std::string& fileName, Grid grid, Stack stack, int levels,
                      const std::string& gridName, int writeCode, int firstRow, int lastRow);
    // Frees what registerGrid allocated and makes the entry free (1..1000;
    // others: FATAL, throws 12). The grid and stack themselves stay. A
    // destructor passes only indices its owner has registered.
    void unregisterGrid(int index);
    // Copies the grid of entry sourceIndex into `target` at the catchment
    // cells of every row (its range of valid columns) where the grid of
    // entry maskIndex holds data; rows missing in any of the three are
    // skipped. An index outside 1..1000: throws 12; an entry without a
    // grid: throws 33.
    void copyCellsWhereData(int sourceIndex, int maskIndex, Grid target);

    // A zeroed grid of rows 1..nrows that holds only the catchment's columns
    // of each row (spanMatrix over rowRange), or every column while there
    // are no row ranges. Freed by freeMatrix(grid, 1, nrows, 1, ncols).
    Grid catchmentMatrix();
    // A zeroed grid of the rows first..last: catchmentMatrix when they are
    // all rows, else matrix(first, last, 1, ncols, nrows). Freed by
    // freeMatrix(grid, first, last, 1, ncols).
    Grid catchmentMatrix(int first, int last);

    // Grid and stack files: the GridFiles (grid_files.h) on the geometry,
    // grid registry and output settings as they stand.
    GridFiles& gridFiles();
    // Each as GridFiles does it.
    int readStack(const std::string& name, Stack& stack);
    virtual void readGrid(const std::string& name, Grid& grid, const GridReadOptions& options);
    std::string gridFileOf(const std::string& name) const;
    void writeStack(const std::string& name, Stack stack, int highestLevel, GridWriteFormat format);
    void writeGrid(const std::string& name, Grid grid, GridWriteFormat format);
    void writeGridUnlessUnchanged(const std::string& name, Grid grid, GridWriteFormat format);
    void writeGridMasked(const std::string& name, Grid grid, GridWriteFormat format);
    // Sets the georeference of rasters that carry none (rasterInput).
    void setRasterGeoreference(double x, double y, double cellsize, Grid mask);
    // "FATAL: write error <fileName> ! (<code>)", throws 18.
    [[noreturn]] void writeError(const std::string& fileName, int code);
    // "FATAL: read error <fileName> ! (<code>)", throws 19.
    [[noreturn]] void readError(const std::string& fileName, int code);

    // The grid output (output_accumulation.h) at the current step.
    OutputAccumulation& outputAccumulation();
    // OutputAccumulation::writeCurrentStack at the current step.
    void writeCurrentStack(int index);
    // OutputAccumulation::accumulate at the current step; while registerGrid
    // registers an entry of write code 8, its one output.
    virtual void accumulateOutputGrids(int index, int ownRegion, bool skipEndOutputs);
    // OutputAccumulation::connect: binds "MPIRegions", which
    // accumulateOutputGrids reads, once every part exists.
    void connectOutputGrids();

    // What every part of the run shares (run_services.h): the model grid,
    // the zone tables, the grid registry, the output settings and the
    // instances. The application's record, or the record's own while none
    // is given.
    RunServices& run;
    // The run clock of the part: its period and the date of its step.
    StepDate currentDate;
    RunPeriod period;

private:
    RunServices ownRun_;  // the record while no shared one is given
    // Declared before the names below that stand for their state.
    GridFiles files_;
    OutputAccumulation outputs_;

public:
    // The state of the grid files (GridFiles): the header of the file last
    // read or written, the raster georeference and the grids resampled.
    double (&fileHeader)[12] = files_.fileHeader;
    RasterInput& rasterInput = files_.rasterInput;
    std::map<std::string, double>& resampledGrids = files_.resampledGrids;
    std::set<std::string>& resampledGeometries = files_.resampledGeometries;

private:
    int logInterval_ = 0;             // steps between progress lines
    long long progressStepKey_ = -1;  // date of the step counted last
    long long progressSteps_ = 0;     // steps counted so far
    // Set while registerGrid writes the grid of write code 8 once.
    bool registering_ = false;

    GridRequester requester() const { return GridRequester{memory.diagnostics, memory.moduleName}; }
    // Entry `index`, checked against 1..limit; outside: FATAL entry, throws 12.
    GridTableEntry& checkedEntry(int index, int limit);
    void releaseAccumulationGrids(GridTableEntry& entry);
    // Index of the first of names[0..count-1] that is registered; none: FATAL
    // entry naming the one or listing them all, throws 33.
    int requireFirstGrid(const std::string* names, int count);
};

#endif
