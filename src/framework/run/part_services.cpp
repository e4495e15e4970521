/*
 * Gives a model part its access to the grid table, the grid files, the output accumulation and the
 * clock, on a run record that is either handed in or its own. Reading, writing and accumulating
 * pass through gridFiles(), which first brings files_ up to date with the run's geometry, its
 * registry and the part's dates. Look-ups go to the registry and give 0 or null without one, while
 * the "require" forms end in a failure. Registering a grid also sets up its accumulation, whose
 * memory comes from this part and is given back when the entry is unregistered or registered
 * again.
 */
#include "framework/run/part_services.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <initializer_list>
#include <istream>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/grids/catchment_cells.h"
#include "framework/run/run_files.h"

PartServices::PartServices(GridMemory& memory) : PartServices(memory, nullptr) {}

// run is a reference, bound here for good to the shared record or to ownRun_. files_ is built from
// run.output and outputs_ from files_, so the members must be declared in that order. The lambda
// captures this, which ties the object to its address.
PartServices::PartServices(GridMemory& memory, RunServices* shared)
    : memory(memory),
      run(shared ? *shared : ownRun_),
      files_(memory, ModelGridGeometry(), run.output),
      outputs_(files_, [this](const std::string& name) { return requireGrid(name); }) {}

// Refreshes on every call, because currentDate moves on with the steps and the run record may be
// filled only after construction.
GridFiles& PartServices::gridFiles() {
    files_.setGeometry(run.gridGeometry());
    files_.setGridRegistry(run.gridRegistry);
    files_.setRecordTimes(period.start, currentDate);
    return files_;
}

int PartServices::readStack(const std::string& name, Stack& stack) { return gridFiles().readStack(name, stack); }

void PartServices::readGrid(const std::string& name, Grid& grid, const GridReadOptions& options) {
    gridFiles().readGrid(name, grid, options);
}

// Being const, it cannot refresh files_ and answers from the state of the last gridFiles() call.
std::string PartServices::gridFileOf(const std::string& name) const { return files_.gridFileOf(name); }

void PartServices::writeStack(const std::string& name, Stack stack, int highestLevel, GridWriteFormat format) {
    gridFiles().writeStack(name, stack, highestLevel, format);
}

void PartServices::writeGrid(const std::string& name, Grid grid, GridWriteFormat format) {
    gridFiles().writeGrid(name, grid, format);
}

void PartServices::writeGridUnlessUnchanged(const std::string& name, Grid grid, GridWriteFormat format) {
    gridFiles().writeGridUnlessUnchanged(name, grid, format);
}

void PartServices::writeGridMasked(const std::string& name, Grid grid, GridWriteFormat format) {
    gridFiles().writeGridMasked(name, grid, format);
}

void PartServices::setRasterGeoreference(double x, double y, double cellsize, Grid mask) {
    files_.setRasterGeoreference(x, y, cellsize, mask);
}

// gridFiles() is called for its side effect alone: outputs_ works on files_, which must be current
// before any output.
OutputAccumulation& PartServices::outputAccumulation() {
    gridFiles();
    return outputs_;
}

void PartServices::connectOutputGrids() { outputAccumulation().connect(); }

void PartServices::accumulateOutputGrids(int index, int ownRegion, bool skipEndOutputs) {
    OutputAccumulation& outputs = outputAccumulation();
    // registering_ is set only while registerGrid writes a grid with write code 8; the region, the
    // end-output flag and the date are then ignored.
    if (registering_)
        outputs.writeRegistered(index);
    else
        outputs.accumulate(index, ownRegion, skipEndOutputs, OutputAccumulation::stepAt(currentDate, period));
}

void PartServices::writeCurrentStack(int index) {
    outputAccumulation().writeCurrentStack(index, OutputAccumulation::stepAt(currentDate, period));
}

void PartServices::takeConstructionSettings(const HandOverSettings& settings) {
    // The address tells whether the part works on its own record. A shared one is left alone, or
    // each part would overwrite what the others use.
    if (&run == &ownRun_) ownRun_.takeConstructionSettings(settings);
}

void PartServices::takeHandOver(const HandOverSettings& settings) {
    logInterval_ = settings.outputControl;
    period.minToIntEnd = settings.intervalMinutes;
    // Minutes to hours: 30 minutes give a shift of 0.5. The clock is taken by each part, even when
    // the run record is shared.
    period.hourShift = period.minToIntEnd / 60.0;
    period.end = settings.end;
    period.start = settings.start;
    if (&run == &ownRun_) ownRun_.takeHandOver(settings);
}

void PartServices::writeModelLog(const std::string& message) {
    if (run.instances.rank != 0) return;
    const std::string name = "modell_" + std::to_string(run.instances.rank) + ".log";
    std::ofstream log(outputTarget(name, "model log", RunFileKind::Other, true), std::ios::out | std::ios::app);
    if (log) {
        const std::time_t now = std::time(nullptr);
        char stamp[64] = {};
        if (!ctime_r(&now, stamp)) stamp[0] = '\n';  // ctime text ends with a line end
        log << stamp << ": " << message << "\n";
        log.close();
    }
    // Tested after close(), since buffered text may fail only when it is flushed; this also covers
    // a file that did not open. A lost log line is a warning and does not stop the run.
    if (!log && memory.diagnostics) writeEntry(memory.diagnostics, "WARNING: cannot write the model log ", name);
}

bool PartServices::progressLineDue(StepDate date) {
    // Packs the date into one number. The factors 13, 32 and 25 exceed the largest month, day and
    // hour, so different hours give different keys: 2020-03-15 hour 6 becomes 21010781. Repeated
    // calls for the same hour count as one step.
    const long long key = ((static_cast<long long>(date.year) * 13 + date.month) * 32 + date.day) * 25 + date.hour;
    if (key != progressStepKey_) {
        progressStepKey_ = key;
        ++progressSteps_;
    }
    // The first step is due, then every logInterval_-th after it: with 24, steps 1, 25 and 49. An
    // interval below 1 gives no lines, and testing it first avoids a division by zero.
    return logInterval_ >= 1 && (progressSteps_ - 1) % logInterval_ == 0;
}

int PartServices::findGrid(const std::string& name, bool includeWithoutGrid) {
    return run.gridRegistry ? run.gridRegistry->find(name, includeWithoutGrid) : 0;
}

void PartServices::noteGridsUsedInSteps(const std::vector<Grid>& grids) {
    if (run.gridRegistry) run.gridRegistry->noteUsedInSteps(grids);
}

Grid PartServices::optionalGrid(const std::string& name) {
    return run.gridRegistry ? run.gridRegistry->optional(name) : nullptr;
}

int PartServices::requireGrid(const std::string& name) { return requireFirstGrid(&name, 1); }

int PartServices::requireGridOf3(const std::string& name1, const std::string& name2, const std::string& name3) {
    const std::string names[] = {name1, name2, name3};
    return requireFirstGrid(names, 3);
}

int PartServices::requireGridOf4(const std::string& name1, const std::string& name2, const std::string& name3,
                                 const std::string& name4) {
    const std::string names[] = {name1, name2, name3, name4};
    return requireFirstGrid(names, 4);
}

// The order of the names is their priority. Entries without a grid count as found, so a caller
// must not take the grid for granted. failMissing must not return, as there is no index to give
// after it.
int PartServices::requireFirstGrid(const std::string* names, int count) {
    for (int i = 0; i < count; ++i)
        if (const int index = findGrid(names[i], true)) return index;
    GridRegistry::failMissing(names, count, requester());
}

void PartServices::writeError(const std::string& fileName, int code) { files_.writeError(fileName, code); }

void PartServices::readError(const std::string& fileName, int code) {
    failWithEntry(memory.diagnostics, exit_code::kReadError, "FATAL: read error ", fileName, " ! (", code, ")");
}

void PartServices::registerGrid(int index, const std::string& fileName, Grid grid, Stack stack, int levels,
                                const std::string& gridName, int writeCode, int firstRow, int lastRow) {
    // Without a table both calls serve only to fail: the index is checked first, then checkedEntry
    // ends with "no grid table". Below this block the registry is therefore set.
    if (!run.gridRegistry) {
        GridRegistry::refuseLimitIndex(index, requester());
        checkedEntry(index, kLastSearchedGridIndex);
    }
    // The old accumulation grid must go before firstRow and lastRow are set below, because it is
    // freed with the bounds in the entry.
    GridTableEntry& entry =
        run.gridRegistry->registerEntry(index, fileName, grid, stack, levels, gridName, requester());
    // A second registration of the same entry replaces its accumulation grids.
    releaseAccumulationGrids(entry);

    // The write code is read digit by digit from the right: 1325 gives output mode 5, aggregation
    // 2, extremes 3 (minimum and maximum) and vegetation period mode 1.
    entry.outputMode = writeCode % 10;
    entry.aggregation = writeCode % 100 / 10;
    const int extremes = writeCode % 1000 / 100;
    entry.vegetationPeriodMode = writeCode % 10000 / 1000;
    entry.firstRow = firstRow;
    entry.lastRow = lastRow;
    entry.writeMinimum = extremes == 1 || extremes == 3 ? 1 : 0;
    entry.writeMaximum = extremes == 2 || extremes == 3 ? 1 : 0;
    // The extra matrix is allocated only for a vegetation period mode other than 0;
    // releaseAccumulationGrids later frees it with the same bounds.
    entry.accumulation.start(
        entry.fileName, entry.aggregation, entry.writeMinimum == 1, entry.writeMaximum == 1,
        entry.vegetationPeriodMode != 0 ? memory.matrix(firstRow, lastRow, 1, run.ncols, run.nrows) : nullptr);

    // Write code 8: the grid as registered goes out once at once, as
    // "<outName>.filled". A registration is no time step: this call adds
    // nothing to sums, means or extremes and ends no period.
    if (entry.outputMode == 8) {
        // Reset on both ways out; if it stayed set, later steps would write the grid as registered
        // instead of accumulating it.
        registering_ = true;
        try {
            accumulateOutputGrids(index, 1, false);
        } catch (...) {
            registering_ = false;
            throw;
        }
        registering_ = false;
    }
}

void PartServices::copyCellsWhereData(int sourceIndex, int maskIndex, Grid target) {
    auto gridOf = [&](int index) {
        const GridTableEntry& entry = checkedEntry(index, kGridTableLimit);
        if (!entry.grid)
            failWithEntry(memory.diagnostics, exit_code::kGridMissing, "FATAL: grid table entry ", index,
                          " holds no grid to copy cells in ", memory.moduleName);
        return entry.grid;
    };
    // Both entries are checked before the target, so a bad index ends the run even when there is
    // no target to fill.
    const Grid source = gridOf(sourceIndex);
    const Grid mask = gridOf(maskIndex);
    if (!target) return;
    for (int r = 1; r <= run.nrows; ++r) {
        if (!source[r] || !mask[r] || !target[r]) continue;
        // Only the columns all three grids hold (grids may keep the
        // catchment's columns alone).
        const ColumnRange columns = catchmentColumns(run, r);
        // Narrows to the columns common to all: catchment 3..12, mask 5..12 and target 3..10 leave
        // 5..10. Without overlap, first ends up above last and nothing is copied.
        int first = columns.first, last = columns.last;
        for (const Grid grid : {source, mask, target}) {
            const RowRange held = GridMemory::storedColumns(grid, r, run.ncols);
            first = std::max(first, held.first);
            last = std::min(last, held.last);
        }
        for (int c = first; c <= last; ++c)
            if (hasData(mask[r][c], run.nodata)) target[r][c] = source[r][c];
    }
}

Grid PartServices::catchmentMatrix() {
    return run.zoneTables.rowRange ? memory.spanMatrix(run.zoneTables.rowRange, run.nrows, run.ncols)
                                   : memory.matrix(1, run.nrows, 1, run.ncols, run.nrows);
}

Grid PartServices::catchmentMatrix(int first, int last) {
    // Only a request for all rows can use the catchment's spans; a part of the rows gets the full
    // width.
    if (first == 1 && last == run.nrows) return catchmentMatrix();
    return memory.matrix(first, last, 1, run.ncols, run.nrows);
}

// The check comes first because it also refuses a missing table, which the next line dereferences.
void PartServices::unregisterGrid(int index) {
    checkedEntry(index, kGridTableLimit);
    releaseAccumulationGrids(run.gridRegistry->unregisterEntry(index, requester()));
}

GridTableEntry& PartServices::checkedEntry(int index, int limit) {
    if (!run.gridRegistry)
        failWithEntry(memory.diagnostics, exit_code::kGridTableFull, "FATAL: no grid table in ", memory.moduleName);
    return run.gridRegistry->checkedEntry(index, limit, requester());
}

void PartServices::releaseAccumulationGrids(GridTableEntry& entry) {
    // Rows and columns must match the allocation in registerGrid, so run.ncols may not change
    // while an entry holds an accumulation grid.
    memory.freeMatrix(entry.accumulation.release(), entry.firstRow, entry.lastRow, 1, run.ncols);
}
