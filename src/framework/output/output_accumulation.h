// The grid output of one owner (a model part) over the grid table and its
// grid files: at every step, each registered entry's grid or stack goes out
// as its write code says (instantaneous grids, sums and means over run,
// year, month or day, minima, maxima and vegetation-period sums), the
// accumulation of each entry kept in the entry (grid_output_accumulation.h).
// The code is in output_aggregation.cpp.
#ifndef KORVO_FRAMEWORK_OUTPUT_ACCUMULATION_H
#define KORVO_FRAMEWORK_OUTPUT_ACCUMULATION_H

#include <functional>
#include <string>

#include "framework/grids/grid.h"
#include "framework/output/grid_output_accumulation.h"
#include "framework/run/calendar.h"
#include "framework/run/part_settings.h"

class GridFiles;
struct GridTableEntry;

class OutputAccumulation {
public:
    // Index of the registered entry named `name`; none: FATAL entry naming
    // the grid and the owner, throws 33.
    using RequireGrid = std::function<int(const std::string& name)>;

    // files: writes the grids and gives the model grid, the grid registry
    // (entries 1..1000), the owner's name and the diagnostics stream.
    // requireGrid: finds the vegetation-period grids of an entry that was
    // not connected.
    OutputAccumulation(GridFiles& files, RequireGrid requireGrid);

    // Where the step stamped `date` stands in the calendar and in the run.
    static OutputStep stepAt(StepDate date, const RunPeriod& period);

    // The connect stage: binds "MPIRegions" (the instance of each cell) once
    // every part exists. Without it the first accumulation binds it.
    void connect();
    // One step of entry `index` (1..1000; others and entries that write
    // nothing do nothing) by its write code. ownRegion != 0 limits the
    // accumulation to the cells of this instance; skipEndOutputs keeps
    // extremes, sums and means from being written (they are still
    // accumulated).
    void accumulate(int index, int ownRegion, bool skipEndOutputs, const OutputStep& step);
    // Write code 8 at the registration of entry `index`: its grid as
    // registered, once, as "<outName>.filled"; no step is counted.
    void writeRegistered(int index);
    // Instantaneous output of the stack of entry `index` (1..1000; others do
    // nothing) by the units digit of its write code: 1 and 2 every step, 3 at
    // the end of the run, 4 and 5 at the last step of a day; 2 and 5 under a
    // dated name and at the end of the run also under the file name.
    void writeCurrentStack(int index, const OutputStep& step);

    // What the accumulation of an entry uses.
    GridFiles& files() const { return files_; }
    // Writes `values` in the run's output format; `masked` sets the cells
    // outside the catchment columns to nodata first. `statistic` says what an
    // aggregated grid holds ("sum of the month"), for the netCDF description.
    void writeOutputGrid(const GridTableEntry& entry, const std::string& name, Grid values, bool masked,
                         const std::string& statistic = "");
    // The grid "<name><layer>" that the vegetation period of an entry needs;
    // a registered entry without a grid ends the run (33).
    Grid vegetationGrid(const std::string& name, const std::string& layer);

private:
    // The entry `index` of the grid registry, or none (no registry, an index
    // outside 1..1000).
    GridTableEntry* entryAt(int index) const;

    GridFiles& files_;
    RequireGrid requireGrid_;
    // "MPIRegions" (instance of each cell), bound by connect.
    Grid instanceGrid_ = nullptr;
    bool instanceGridLookedUp_ = false;
};

#endif
