// Per-step output of registered grids and stacks, driven by the write code
// kept in their grid-table entry: instantaneous grids at the chosen times,
// and sums, means, minima, maxima and vegetation-period sums that are written
// when their period ends.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "framework/calendar.h"
#include "framework/catchment_cells.h"
#include "framework/diagnostics_entry.h"
#include "framework/diagnostics_stream.h"
#include "framework/model_object.h"
#include "framework/grid_memory.h"
#include "framework/netcdf_grid_output.h"
#include "framework/output_names.h"

namespace {

// Where the current step stands in the calendar and in the run.
struct StepDate {
    int year = 0, month = 0, day = 0, hour = 0;
    bool endOfRun = false;
    // The last step of a day is the step whose hour plus the shift from the
    // data stamp to the end of the step reaches 24: hour 0 with a shift of
    // 24 h for daily data stamped at the start of the step, hour 24 with no
    // shift for data stamped at its end, hour 23 + 1 h for hourly data.
    bool lastStepOfDay = false;
    bool lastStepOfMonth = false;
    bool lastStepOfYear = false;
};

StepDate currentStep(const ModelObject& part) {
    StepDate step;
    step.year = part.currentYear;
    step.month = part.currentMonth;
    step.day = part.currentDay;
    step.hour = part.currentHour;
    step.endOfRun = timeKey(step.year, step.month, step.day, step.hour) >= part.endKey;
    step.lastStepOfDay = step.hour + part.hourShift >= 24.0;
    step.lastStepOfMonth = step.lastStepOfDay && step.day >= daysInMonth(step.year, step.month);
    step.lastStepOfYear = step.lastStepOfMonth && step.month == 12;
    return step;
}

// Dated name of an instantaneous output; a further output of the same date
// and hour gets the entry's same-hour counter appended.
std::string nextDatedName(GridTableEntry& entry, const std::string& base, const StepDate& step) {
    const bool sameHour = entry.lastWrittenYear == step.year && entry.lastWrittenMonth == step.month &&
                          entry.lastWrittenDay == step.day && entry.lastWrittenHour == step.hour;
    entry.sameHourCount = sameHour ? entry.sameHourCount + 1 : 0;
    entry.lastWrittenYear = step.year;
    entry.lastWrittenMonth = step.month;
    entry.lastWrittenDay = step.day;
    entry.lastWrittenHour = step.hour;
    return datedOutputName(base, step.year, step.month, step.day, step.hour, entry.sameHourCount);
}

// Writes `values` as the part's output flags ask; `masked` sets the cells
// outside the catchment columns to nodata first. `statistic` says what an
// aggregated grid holds ("sum of the month"), for the netCDF description.
void writeOutputGrid(ModelObject& part, const GridTableEntry& entry, const std::string& name, Grid values, bool masked,
                     const std::string& statistic = "") {
    const DescribedNetcdfOutput described(part, entry.gridName, statistic);
    if (masked)
        part.writeGridMasked(name, values, part.WriteAsciiGrids, part.WriteDoubleGrids, part.WriteNetcdfGrids);
    else
        part.writeGrid(name, values, part.WriteAsciiGrids, part.WriteDoubleGrids, part.WriteNetcdfGrids);
}

// f(row, column, i) for every accumulation cell of the entry, i counting
// the cells from 0 in the order of their runs.
template <typename F>
void forEachAccumulationCell(const GridTableEntry& entry, F f) {
    std::size_t i = 0;
    for (const CellRun& run : entry.accumulationCells.runs())
        for (int c = run.first; c <= run.last; ++c) f(run.row, c, i++);
}

std::size_t accumulationCellCount(const GridTableEntry& entry) {
    return static_cast<std::size_t>(entry.accumulationCells.count());
}

// The cells the entry accumulates over, found once per registration (the
// zone grid, the row ranges and the instance grid do not change in a run)
// and again should a call ask for other instances.
void findAccumulationCells(const ModelObject& part, GridTableEntry& entry, Grid instances) {
    if (entry.accumulationCellsBuilt && entry.accumulationInstances == instances) return;
    entry.accumulationCells.build(part, instances, entry.firstRow, entry.lastRow);
    entry.accumulationCellsBuilt = true;
    entry.accumulationInstances = instances;
}

bool keepsSums(const GridTableEntry& entry) { return entry.aggregation >= 1 && entry.aggregation <= 8; }

// A stack stands for its cells with level 1.
void copyStackLevelOne(GridTableEntry& entry) {
    const Grid grid = entry.grid;
    forEachAccumulationCell(entry, [&](int r, int c, std::size_t) {
        if (entry.stack[r]) grid[r][c] = entry.stack[r][c][1];
    });
}

// A new period of sums or means: no cell has data yet.
void startSumPeriod(GridTableEntry& entry, double nodata) {
    entry.sums.assign(accumulationCellCount(entry), nodata);
    entry.stepsWithData.assign(accumulationCellCount(entry), 0);
}

// Adds the step's grid to the sums and the extremes in one pass over the
// accumulation cells. Sums and means count only the steps that had data at a
// cell; the extremes hold nodata where a cell never had any.
void accumulateStep(GridTableEntry& entry, double nodata) {
    double* const sums = entry.sums.empty() ? nullptr : entry.sums.data();
    int* const steps = entry.stepsWithData.data();
    double* const minima = entry.minima.empty() ? nullptr : entry.minima.data();
    double* const maxima = entry.maxima.empty() ? nullptr : entry.maxima.data();
    std::size_t i = 0;
    for (const CellRun& run : entry.accumulationCells.runs()) {
        const double* const row = entry.grid[run.row];
        for (int c = run.first; c <= run.last; ++c, ++i) {
            const double value = row[c];
            if (!hasData(value, nodata)) continue;
            if (sums) {
                sums[i] = steps[i] == 0 ? value : sums[i] + value;
                ++steps[i];
            }
            if (minima) minima[i] = hasData(minima[i], nodata) ? std::min(minima[i], value) : value;
            if (maxima) maxima[i] = hasData(maxima[i], nodata) ? std::max(maxima[i], value) : value;
        }
    }
}

// What the grid of a sum or mean holds: "sum of the month", "mean of the run".
std::string aggregationStatistic(int aggregation) {
    static const char* const periods[] = {"run", "year", "month", "day"};
    if (aggregation < 1 || aggregation > 8) return std::string();
    return std::string(aggregation >= 5 ? "mean of the " : "sum of the ") + periods[(aggregation - 1) % 4];
}

bool sumPeriodEnds(int aggregation, const StepDate& step) {
    switch (aggregation) {
        case 1: case 5: return step.endOfRun;
        case 2: case 6: return step.lastStepOfYear;
        case 3: case 7: return step.lastStepOfMonth;
        case 4: case 8: return step.lastStepOfDay;
        default: return false;
    }
}

// Writes, masked, a grid of the entry's rows that holds value(row, column, i)
// at accumulation cell i and nodata everywhere else.
template <typename Value>
void writeAccumulationCells(ModelObject& part, const GridTableEntry& entry, const std::string& name,
                            const std::string& statistic, Value value) {
    // The accumulation cells lie in the catchment: a grid of its columns
    // serves when the entry's rows are the model's.
    const bool catchmentRows = part.rowRange && entry.firstRow == 1 && entry.lastRow == part.nrows;
    const ScopedGrid written = catchmentRows
        ? ScopedGrid(part, part.catchmentMatrix(), 1, part.nrows, part.ncols)
        : ScopedGrid(part, entry.firstRow, entry.lastRow, part.ncols, std::max(part.nrows, entry.lastRow));
    const Grid grid = written.get();
    for (int r = std::max(entry.firstRow, 1); r <= std::min(entry.lastRow, part.nrows); ++r) {
        const RowRange held = GridMemory::storedColumns(grid, r, part.ncols);
        if (held.first <= held.last) std::fill(grid[r] + held.first, grid[r] + held.last + 1, part.nodata);
    }
    forEachAccumulationCell(entry, [&](int r, int c, std::size_t i) { grid[r][c] = value(r, c, i); });
    writeOutputGrid(part, entry, name, grid, true, statistic);
}

// The sums or means of a period that ends with this step; the next step
// starts a new period.
void writeSumPeriod(ModelObject& part, GridTableEntry& entry, const StepDate& step) {
    const bool mean = entry.aggregation >= 5;
    writeAccumulationCells(
        part, entry, outputName(entry.sumFileName, aggregationEnding(entry.aggregation, step.year, step.month, step.day)),
        aggregationStatistic(entry.aggregation), [&](int, int, std::size_t i) {
            const int steps = entry.stepsWithData[i];
            if (steps == 0) return part.nodata;
            return mean ? entry.sums[i] / steps : entry.sums[i];
        });
    entry.stepsSummed = 0;
}

// The grid "<name><layer>" that the vegetation period of an entry needs.
Grid vegetationGrid(ModelObject& part, const std::string& name, const std::string& layer) {
    const std::string gridName = name + layer;
    const Grid grid = part.gridTable[part.requireGrid(gridName)].grid;
    if (!grid)
        failWithEntry(part.diagnostics, 33, "FATAL: ", gridName, " holds no grid; it is needed within ",
                      part.moduleName, " for vegetation-period output");
    return grid;
}

// The layer of an output name "..._Layer_<layer>.<ending>", else "1".
std::string vegetationLayer(const std::string& outName) {
    const std::string marker = "_Layer_";
    const std::size_t at = outName.find(marker);
    if (at == std::string::npos) return "1";
    const std::size_t start = at + marker.size();
    const std::size_t dot = outName.find('.', start);
    return outName.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
}

// A new vegetation-period sum: 0 at the accumulation cells, nodata at the
// other cells of the entry's rows; no cell has had data yet.
void restartVegetationPeriod(const ModelObject& part, GridTableEntry& entry) {
    const Grid period = entry.vegetationPeriodGrid;
    for (int r = std::max(entry.firstRow, 1); r <= std::min(entry.lastRow, part.nrows); ++r)
        std::fill(period[r] + 1, period[r] + part.ncols + 1, part.nodata);
    forEachAccumulationCell(entry, [&](int r, int c, std::size_t) { period[r][c] = 0.0; });
    entry.vegetationDataSeen.assign(accumulationCellCount(entry), 0);
}

// Vegetation period: sums over the days between its start and its end,
// written when the entry is told to (means per day of the period for mode 2)
// and restarted when it is told to.
void accumulateVegetationPeriod(ModelObject& part, GridTableEntry& entry, const StepDate& step) {
    if (!entry.vegetationStartGrid || !entry.vegetationStopGrid || !entry.vegetationDurationGrid ||
        entry.vegetationDataSeen.size() != accumulationCellCount(entry)) {
        const std::string layer = vegetationLayer(entry.outName);
        entry.vegetationStartGrid = vegetationGrid(part, "VegetationStart", layer);
        entry.vegetationStopGrid = vegetationGrid(part, "VegetationStop", layer);
        entry.vegetationDurationGrid = vegetationGrid(part, "VegetationDuration", layer);
        restartVegetationPeriod(part, entry);
    }
    const Grid grid = entry.grid;
    const Grid period = entry.vegetationPeriodGrid;
    const Grid start = entry.vegetationStartGrid;
    const Grid stop = entry.vegetationStopGrid;
    forEachAccumulationCell(entry, [&](int r, int c, std::size_t i) {
        if (!hasData(grid[r][c], part.nodata)) return;
        entry.vegetationDataSeen[i] = 1;
        if (start[r][c] >= 0 && stop[r][c] <= 0) period[r][c] += grid[r][c];
    });
    if (entry.writeVegetationPeriodNow == 1) {
        entry.writeVegetationPeriodNow = 0;
        // Written from a copy, so that the sum goes on unchanged: nodata
        // where the grid never had data, nodata for a mean without a duration.
        const Grid duration = entry.vegetationDurationGrid;
        writeAccumulationCells(
            part, entry,
            outputName(entry.vegetationPeriodFileName, vegetationPeriodEnding(entry.vegetationPeriodMode, step.year)),
            entry.vegetationPeriodMode == 2 ? "mean per day of the vegetation period" : "sum of the vegetation period",
            [&](int r, int c, std::size_t i) {
                if (!entry.vegetationDataSeen[i]) return part.nodata;
                if (entry.vegetationPeriodMode != 2) return period[r][c];
                return duration[r][c] > 0 ? period[r][c] / duration[r][c] : part.nodata;
            });
    }
    if (entry.resetVegetationPeriod == 1) {
        restartVegetationPeriod(part, entry);
        entry.resetVegetationPeriod = 0;
    }
}

// The grid as it stands, at the times its output mode names.
void writeInstantaneous(ModelObject& part, GridTableEntry& entry, const StepDate& step) {
    const Grid grid = entry.grid;
    switch (entry.outputMode) {
        case 1: writeOutputGrid(part, entry, entry.outName, grid, false); break;
        case 2: writeOutputGrid(part, entry, nextDatedName(entry, entry.outName, step), grid, false); break;
        case 4:
            if (step.lastStepOfDay) writeOutputGrid(part, entry, entry.outName, grid, false);
            break;
        case 5:
            if (step.lastStepOfDay) writeOutputGrid(part, entry, nextDatedName(entry, entry.outName, step), grid, false);
            break;
        case 6:
            if (step.lastStepOfMonth) writeOutputGrid(part, entry, nextDatedName(entry, entry.outName, step), grid, false);
            break;
        case 7:
            if (step.lastStepOfYear) writeOutputGrid(part, entry, nextDatedName(entry, entry.outName, step), grid, false);
            break;
        case 8: writeOutputGrid(part, entry, entry.outName + ".filled", grid, false); break;
        default: break;
    }
    const int mode = entry.outputMode;
    if (step.endOfRun && (mode == 2 || mode == 3 || (mode >= 5 && mode <= 8)))
        writeOutputGrid(part, entry, entry.outName, grid, false);
}

// The extremes at the end of the run and the sums of a period that ends.
void writeEndsOfPeriods(ModelObject& part, GridTableEntry& entry, const StepDate& step) {
    if (step.endOfRun) {
        if (!entry.minima.empty())
            writeAccumulationCells(part, entry, outputName(entry.minFileName, ".min"), "minimum of the run",
                                   [&](int, int, std::size_t i) { return entry.minima[i]; });
        if (!entry.maxima.empty())
            writeAccumulationCells(part, entry, outputName(entry.maxFileName, ".max"), "maximum of the run",
                                   [&](int, int, std::size_t i) { return entry.maxima[i]; });
    }
    if (keepsSums(entry) && sumPeriodEnds(entry.aggregation, step)) writeSumPeriod(part, entry, step);
}

}  // namespace

void ModelObject::accumulateOutputGrids(int index, int ownRegion, bool skipEndOutputs) {
    if (!gridTable || index < 1 || index > kGridTableLimit) return;
    GridTableEntry& e = gridTable[index];
    if (e.outputMode == 0 && e.aggregation == 0 && e.writeMinimum == 0 && e.writeMaximum == 0 &&
        e.vegetationPeriodMode == 0)
        return;
    if (!e.grid) return;
    if (registering_) {
        // The grid as registered, written once; no step is counted.
        if (e.outputMode == 8) writeOutputGrid(*this, e, e.outName + ".filled", e.grid, false);
        return;
    }

    if (!instanceGridLookedUp_) {
        const int instancesIndex = findGrid("MPIRegions", false);
        instanceGrid_ = instancesIndex > 0 ? gridTable[instancesIndex].grid : nullptr;
        instanceGridLookedUp_ = true;
    }
    findAccumulationCells(*this, e, ownRegion != 0 ? instanceGrid_ : nullptr);
    const bool periodStarts = e.stepsSummed == 0;
    e.stepsSummed += 1;
    const StepDate step = currentStep(*this);

    const bool sums = keepsSums(e);
    const bool extremes = e.writeMinimum == 1 || e.writeMaximum == 1;
    if (e.stack && e.levels >= 1 && (sums || extremes)) copyStackLevelOne(e);
    if (sums && (periodStarts || e.stepsWithData.size() != accumulationCellCount(e))) startSumPeriod(e, nodata);
    if (extremes && e.extremesStarted == 0) {
        if (e.writeMinimum == 1) e.minima.assign(accumulationCellCount(e), nodata);
        if (e.writeMaximum == 1) e.maxima.assign(accumulationCellCount(e), nodata);
        e.extremesStarted = 1;
    }
    if (sums || extremes) accumulateStep(e, nodata);
    if (e.vegetationPeriodMode != 0 && e.vegetationPeriodGrid) accumulateVegetationPeriod(*this, e, step);

    writeInstantaneous(*this, e, step);
    if (!skipEndOutputs) writeEndsOfPeriods(*this, e, step);
}

void ModelObject::writeCurrentStack(int index, int, int) {
    if (!gridTable || index < 1 || index > kGridTableLimit) return;
    GridTableEntry& e = gridTable[index];
    if (!e.stack || e.outputMode < 1 || e.outputMode > 5) return;
    const StepDate step = currentStep(*this);
    auto write = [&](const std::string& name) {
        writeStack(name, e.stack, e.levels, WriteAsciiGrids, WriteDoubleGrids, WriteNetcdfGrids);
    };
    switch (e.outputMode) {
        case 1: write(e.fileName); break;
        case 2: write(nextDatedName(e, e.fileName, step)); break;
        case 3:
            if (step.endOfRun) write(e.fileName);
            break;
        case 4:
            if (step.lastStepOfDay) write(e.fileName);
            break;
        case 5:
            if (step.lastStepOfDay) write(nextDatedName(e, e.fileName, step));
            break;
    }
    if (step.endOfRun && (e.outputMode == 2 || e.outputMode == 5)) write(e.fileName);
}

void ModelObject::copyCellsWhereData(int sourceIndex, int maskIndex, Grid target) {
    auto gridOf = [&](int index) {
        const GridTableEntry& entry = checkedEntry(index, kGridTableLimit);
        if (!entry.grid)
            failWithEntry(diagnostics, 33, "FATAL: grid table entry ", index, " holds no grid to copy cells in ",
                          moduleName);
        return entry.grid;
    };
    const Grid source = gridOf(sourceIndex);
    const Grid mask = gridOf(maskIndex);
    if (!target) return;
    for (int r = 1; r <= nrows; ++r) {
        if (!source[r] || !mask[r] || !target[r]) continue;
        // Only the columns all three grids hold (grids may keep the
        // catchment's columns alone).
        const ColumnRange columns = catchmentColumns(*this, r);
        int first = columns.first, last = columns.last;
        for (const Grid grid : {source, mask, target}) {
            const RowRange held = storedColumns(grid, r, ncols);
            first = std::max(first, held.first);
            last = std::min(last, held.last);
        }
        for (int c = first; c <= last; ++c)
            if (hasData(mask[r][c], nodata)) target[r][c] = source[r][c];
    }
}
