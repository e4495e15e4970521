// Per-step output of registered grids and stacks, driven by the write code
// kept in their grid-table entry: instantaneous grids at the chosen times,
// and sums, means, minima, maxima and vegetation-period sums that are written
// when their period ends.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/grids/catchment_cells.h"
#include "framework/grids/grid_memory.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/grids/netcdf_grid_output.h"
#include "framework/output/output_names.h"
#include "framework/run/calendar.h"
#include "framework/run/model_object.h"

namespace {

OutputStep currentStep(const ModelObject& part) {
    OutputStep step;
    step.date = part.currentDate;
    step.endOfRun = step.date >= part.period.end;
    step.lastStepOfDay = step.date.hour + part.period.hourShift >= 24.0;
    step.lastStepOfMonth = step.lastStepOfDay && step.date.day >= daysInMonth(step.date.year, step.date.month);
    step.lastStepOfYear = step.lastStepOfMonth && step.date.month == 12;
    return step;
}

// Writes `values` as the part's output flags ask; `masked` sets the cells
// outside the catchment columns to nodata first. `statistic` says what an
// aggregated grid holds ("sum of the month"), for the netCDF description.
void writeOutputGrid(ModelObject& part, const GridTableEntry& entry, const std::string& name, Grid values, bool masked,
                     const std::string& statistic = "") {
    const DescribedNetcdfOutput described(part, entry.gridName, statistic);
    if (masked)
        part.writeGridMasked(name, values, GridWriteFormat::of(part.output));
    else
        part.writeGrid(name, values, GridWriteFormat::of(part.output));
}

bool keepsSums(const GridTableEntry& entry) { return entry.aggregation >= 1 && entry.aggregation <= 8; }

// What the grid of a sum or mean holds: "sum of the month", "mean of the run".
std::string aggregationStatistic(int aggregation) {
    static const char* const periods[] = {"run", "year", "month", "day"};
    if (aggregation < 1 || aggregation > 8) return std::string();
    return std::string(aggregation >= 5 ? "mean of the " : "sum of the ") + periods[(aggregation - 1) % 4];
}

bool sumPeriodEnds(int aggregation, const OutputStep& step) {
    switch (aggregation) {
        case 1:
        case 5:
            return step.endOfRun;
        case 2:
        case 6:
            return step.lastStepOfYear;
        case 3:
        case 7:
            return step.lastStepOfMonth;
        case 4:
        case 8:
            return step.lastStepOfDay;
        default:
            return false;
    }
}

// The grid "<name><layer>" that the vegetation period of an entry needs.
Grid vegetationGrid(ModelObject& part, const std::string& name, const std::string& layer) {
    const std::string gridName = name + layer;
    const Grid grid = part.gridRegistry->entry(part.requireGrid(gridName)).grid;
    if (!grid)
        failWithEntry(part.diagnostics, exit_code::kGridMissing, "FATAL: ", gridName,
                      " holds no grid; it is needed within ", part.moduleName, " for vegetation-period output");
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

// The grid as it stands, at the times its output mode names.
void writeInstantaneous(ModelObject& part, GridTableEntry& entry, const OutputStep& step) {
    const Grid grid = entry.grid;
    const auto datedName = [&] { return entry.accumulation.nextDatedName(entry.outName, step); };
    switch (entry.outputMode) {
        case 1:
            writeOutputGrid(part, entry, entry.outName, grid, false);
            break;
        case 2:
            writeOutputGrid(part, entry, datedName(), grid, false);
            break;
        case 4:
            if (step.lastStepOfDay) writeOutputGrid(part, entry, entry.outName, grid, false);
            break;
        case 5:
            if (step.lastStepOfDay) writeOutputGrid(part, entry, datedName(), grid, false);
            break;
        case 6:
            if (step.lastStepOfMonth) writeOutputGrid(part, entry, datedName(), grid, false);
            break;
        case 7:
            if (step.lastStepOfYear) writeOutputGrid(part, entry, datedName(), grid, false);
            break;
        case 8:
            writeOutputGrid(part, entry, entry.outName + ".filled", grid, false);
            break;
        default:
            break;
    }
    const int mode = entry.outputMode;
    if (step.endOfRun && (mode == 2 || mode == 3 || (mode >= 5 && mode <= 8)))
        writeOutputGrid(part, entry, entry.outName, grid, false);
}

// Adds row[c] to sums[j] for the columns from c to last, j counting on from
// j, while the cells have data; returns the column of the first cell without
// data (last + 1 where every cell had data). FirstStep: the sums start.
template <bool FirstStep>
int addWhileData(const double* row, int c, int last, double nodata, double* sums, std::size_t j) {
    for (; c <= last; ++c, ++j) {
        const double value = row[c];
        if (!hasData(value, nodata)) break;
        sums[j] = FirstStep ? value : sums[j] + value;
    }
    return c;
}

}  // namespace

// ---------------------------------------------------------------------------
// The accumulation of one entry

void GridOutputAccumulation::start(const std::string& fileName, int aggregation, bool minimum, bool maximum,
                                   Grid vegetationPeriodGrid) {
    stepsSummed_ = 0.0;
    extremesStarted_ = false;
    // Sums, minima and maxima live per accumulation cell and are set up at
    // the first accumulation; a sum that is never written (aggregation 9)
    // is not kept at all.
    if (aggregation >= 1 && aggregation <= 8) sumFileName_ = fileName;
    if (minimum) minFileName_ = fileName;
    if (maximum) maxFileName_ = fileName;
    if (vegetationPeriodGrid) {
        vegetationPeriodGrid_ = vegetationPeriodGrid;
        vegetationPeriodFileName_ = fileName;
    }
}

Grid GridOutputAccumulation::release() {
    stepsSummed_ = 0.0;
    const Grid vegetationPeriod = vegetationPeriodGrid_;
    vegetationPeriodGrid_ = nullptr;
    vegetationPeriodFileName_.clear();
    sumFileName_.clear();
    minFileName_.clear();
    maxFileName_.clear();
    cells_ = ModelCells();
    cellsBuilt_ = false;
    cellInstances_ = nullptr;
    sums_ = {};
    stepsWithData_ = {};
    stepsEveryCell_ = 0;
    counted_ = false;
    minima_ = {};
    maxima_ = {};
    vegetationDataSeen_ = {};
    return vegetationPeriod;
}

std::string GridOutputAccumulation::nextDatedName(const std::string& base, const OutputStep& step) {
    sameHourCount_ = lastWritten_ == step.date ? sameHourCount_ + 1 : 0;
    lastWritten_ = step.date;
    return datedOutputName(base, step.date, sameHourCount_);
}

// f(row, column, i) for every accumulation cell, i counting the cells from 0
// in the order of their runs.
template <typename F>
void GridOutputAccumulation::forEachCell(F f) const {
    std::size_t i = 0;
    for (const CellRun& run : cells_.runs())
        for (int c = run.first; c <= run.last; ++c) f(run.row, c, i++);
}

// The cells the entry accumulates over, found once per registration (the
// zone grid, the row ranges and the instance grid do not change in a run)
// and again should a call ask for other instances.
void GridOutputAccumulation::findCells(const ModelObject& part, const GridTableEntry& entry, Grid instances) {
    if (cellsBuilt_ && cellInstances_ == instances) return;
    cells_.build(part, instances, entry.firstRow, entry.lastRow);
    cellsBuilt_ = true;
    cellInstances_ = instances;
}

// Writes, masked, a grid of the entry's rows that holds value(row, column, i)
// at accumulation cell i and nodata everywhere else. Only the rows with
// accumulation cells get memory: the writers write a missing row as nodata.
template <typename Value>
void GridOutputAccumulation::writeCells(ModelObject& part, const GridTableEntry& entry, const std::string& name,
                                        const std::string& statistic, Value value) const {
    const std::size_t columns = static_cast<std::size_t>(part.ncols) + 1;
    std::vector<double*> rows(static_cast<std::size_t>(std::max(part.nrows, entry.lastRow)) + 1, nullptr);
    std::vector<int> rowsWithCells;
    for (const CellRun& run : cells_.runs())
        if (rowsWithCells.empty() || rowsWithCells.back() != run.row) rowsWithCells.push_back(run.row);
    std::vector<double> cells(rowsWithCells.size() * columns, part.nodata);
    for (std::size_t k = 0; k < rowsWithCells.size(); ++k)
        rows[static_cast<std::size_t>(rowsWithCells[k])] = cells.data() + k * columns;
    const Grid grid = rows.data();
    forEachCell([&](int r, int c, std::size_t i) { grid[r][c] = value(r, c, i); });
    writeOutputGrid(part, entry, name, grid, true, statistic);
}

// A stack stands for its cells with level 1.
void GridOutputAccumulation::copyStackLevelOne(const GridTableEntry& entry) const {
    const Grid grid = entry.grid;
    forEachCell([&](int r, int c, std::size_t) {
        if (entry.stack[r]) grid[r][c] = entry.stack[r][c][1];
    });
}

// A new period of sums or means: no cell has data yet, and until one lacks
// data at a step, one count of steps serves every cell.
void GridOutputAccumulation::startSumPeriod(double nodata) {
    sums_.assign(cellCount(), nodata);
    stepsWithData_.clear();
    stepsEveryCell_ = 0;
    counted_ = false;
}

// Adds the step's grid to the sums and the extremes, run by run of the
// accumulation cells (a run's values stay in the cache for the second pass
// of the extremes). Sums and means count only the steps that had data at a
// cell; the extremes hold nodata where a cell never had any.
//
// Usually every cell has data at every step: then the sums need no count per
// cell, which would double the memory the pass reads and writes. The first
// cell without data in a period fills the counts: the steps before this one,
// and this one for the cells already added.
void GridOutputAccumulation::addStep(Grid grid, double nodata) {
    double* const sums = sums_.empty() ? nullptr : sums_.data();
    double* const minima = minima_.empty() ? nullptr : minima_.data();
    double* const maxima = maxima_.empty() ? nullptr : maxima_.data();
    const bool firstStep = stepsEveryCell_ == 0;
    std::size_t runStart = 0;  // accumulation cell of the run's first column
    for (const CellRun& run : cells_.runs()) {
        const double* const row = grid[run.row];
        const auto cell = [&](int c) { return runStart + static_cast<std::size_t>(c - run.first); };
        if (sums) {
            int c = run.first;
            if (!counted_) {
                c = firstStep ? addWhileData<true>(row, c, run.last, nodata, sums, runStart)
                              : addWhileData<false>(row, c, run.last, nodata, sums, runStart);
                if (c <= run.last) {
                    stepsWithData_.assign(cellCount(), stepsEveryCell_);
                    std::fill(stepsWithData_.begin(), stepsWithData_.begin() + static_cast<std::ptrdiff_t>(cell(c)),
                              stepsEveryCell_ + 1);
                    counted_ = true;
                }
            }
            int* const steps = stepsWithData_.data();
            for (; c <= run.last; ++c) {
                const double value = row[c];
                if (!hasData(value, nodata)) continue;
                const std::size_t i = cell(c);
                sums[i] = steps[i] == 0 ? value : sums[i] + value;
                ++steps[i];
            }
        }
        if (minima || maxima) {
            for (int c = run.first; c <= run.last; ++c) {
                const double value = row[c];
                if (!hasData(value, nodata)) continue;
                const std::size_t i = cell(c);
                if (minima) minima[i] = hasData(minima[i], nodata) ? std::min(minima[i], value) : value;
                if (maxima) maxima[i] = hasData(maxima[i], nodata) ? std::max(maxima[i], value) : value;
            }
        }
        runStart += static_cast<std::size_t>(run.last - run.first + 1);
    }
    if (!counted_) ++stepsEveryCell_;
}

// The sums or means of a period that ends with this step; the next step
// starts a new period.
void GridOutputAccumulation::writeSumPeriod(ModelObject& part, const GridTableEntry& entry, const OutputStep& step) {
    const bool mean = entry.aggregation >= 5;
    const std::string ending = aggregationEnding(entry.aggregation, step.date.year, step.date.month, step.date.day);
    writeCells(part, entry, outputName(sumFileName_, ending), aggregationStatistic(entry.aggregation),
               [&](int, int, std::size_t i) {
                   const int steps = counted_ ? stepsWithData_[i] : stepsEveryCell_;
                   if (steps == 0) return part.nodata;
                   return mean ? sums_[i] / steps : sums_[i];
               });
    stepsSummed_ = 0;
}

// A new vegetation-period sum: 0 at the accumulation cells, nodata at the
// other cells of the entry's rows; no cell has had data yet.
void GridOutputAccumulation::restartVegetationPeriod(const ModelObject& part, const GridTableEntry& entry) {
    const Grid period = vegetationPeriodGrid_;
    for (int r = std::max(entry.firstRow, 1); r <= std::min(entry.lastRow, part.nrows); ++r)
        std::fill(period[r] + 1, period[r] + part.ncols + 1, part.nodata);
    forEachCell([&](int r, int c, std::size_t) { period[r][c] = 0.0; });
    vegetationDataSeen_.assign(cellCount(), 0);
}

void GridOutputAccumulation::connectVegetationGrids(const GridRegistry& registry, const GridTableEntry& entry) {
    if (entry.vegetationPeriodMode == 0 || !vegetationPeriodGrid_) return;
    const std::string layer = vegetationLayer(entry.outName);
    const auto bound = [&](const std::string& name) -> Grid {
        const int index = registry.find(name + layer, true);
        return index > 0 ? registry.entry(index).grid : nullptr;
    };
    const Grid start = bound("VegetationStart");
    const Grid stop = bound("VegetationStop");
    const Grid duration = bound("VegetationDuration");
    // All three or none: a missing one is refused at the first step.
    if (!start || !stop || !duration) return;
    vegetationStartGrid_ = start;
    vegetationStopGrid_ = stop;
    vegetationDurationGrid_ = duration;
}

// Vegetation period: sums over the days between its start and its end,
// written when the entry is told to (means per day of the period for mode 2)
// and restarted when it is told to.
void GridOutputAccumulation::accumulateVegetationPeriod(ModelObject& part, const GridTableEntry& entry,
                                                        const OutputStep& step) {
    const bool bound = vegetationStartGrid_ && vegetationStopGrid_ && vegetationDurationGrid_;
    if (!bound || !vegetationPeriodStarted_ || vegetationDataSeen_.size() != cellCount()) {
        if (!bound) {
            const std::string layer = vegetationLayer(entry.outName);
            vegetationStartGrid_ = vegetationGrid(part, "VegetationStart", layer);
            vegetationStopGrid_ = vegetationGrid(part, "VegetationStop", layer);
            vegetationDurationGrid_ = vegetationGrid(part, "VegetationDuration", layer);
        }
        restartVegetationPeriod(part, entry);
        vegetationPeriodStarted_ = true;
    }
    const Grid grid = entry.grid;
    const Grid period = vegetationPeriodGrid_;
    const Grid start = vegetationStartGrid_;
    const Grid stop = vegetationStopGrid_;
    forEachCell([&](int r, int c, std::size_t i) {
        if (!hasData(grid[r][c], part.nodata)) return;
        vegetationDataSeen_[i] = 1;
        if (start[r][c] >= 0 && stop[r][c] <= 0) period[r][c] += grid[r][c];
    });
    if (writeVegetationPeriodNow_) {
        writeVegetationPeriodNow_ = false;
        // Written from a copy, so that the sum goes on unchanged: nodata
        // where the grid never had data, nodata for a mean without a duration.
        const Grid duration = vegetationDurationGrid_;
        const int mode = entry.vegetationPeriodMode;
        writeCells(part, entry, outputName(vegetationPeriodFileName_, vegetationPeriodEnding(mode, step.date.year)),
                   mode == 2 ? "mean per day of the vegetation period" : "sum of the vegetation period",
                   [&](int r, int c, std::size_t i) {
                       if (!vegetationDataSeen_[i]) return part.nodata;
                       if (mode != 2) return period[r][c];
                       return duration[r][c] > 0 ? period[r][c] / duration[r][c] : part.nodata;
                   });
    }
    if (resetVegetationPeriod_) {
        restartVegetationPeriod(part, entry);
        resetVegetationPeriod_ = false;
    }
}

void GridOutputAccumulation::accumulate(ModelObject& part, const GridTableEntry& entry, Grid instances,
                                        const OutputStep& step) {
    findCells(part, entry, instances);
    const bool periodStarts = stepsSummed_ == 0;
    stepsSummed_ += 1;

    const bool sums = keepsSums(entry);
    const bool extremes = entry.writeMinimum == 1 || entry.writeMaximum == 1;
    if (entry.stack && entry.levels >= 1 && (sums || extremes)) copyStackLevelOne(entry);
    if (sums && (periodStarts || sums_.size() != cellCount())) startSumPeriod(part.nodata);
    if (extremes && !extremesStarted_) {
        if (entry.writeMinimum == 1) minima_.assign(cellCount(), part.nodata);
        if (entry.writeMaximum == 1) maxima_.assign(cellCount(), part.nodata);
        extremesStarted_ = true;
    }
    if (sums || extremes) addStep(entry.grid, part.nodata);
    if (entry.vegetationPeriodMode != 0 && vegetationPeriodGrid_) accumulateVegetationPeriod(part, entry, step);
}

void GridOutputAccumulation::writeEndsOfPeriods(ModelObject& part, const GridTableEntry& entry,
                                                const OutputStep& step) {
    if (step.endOfRun) {
        if (!minima_.empty())
            writeCells(part, entry, outputName(minFileName_, ".min"), "minimum of the run",
                       [&](int, int, std::size_t i) { return minima_[i]; });
        if (!maxima_.empty())
            writeCells(part, entry, outputName(maxFileName_, ".max"), "maximum of the run",
                       [&](int, int, std::size_t i) { return maxima_[i]; });
    }
    if (keepsSums(entry) && sumPeriodEnds(entry.aggregation, step)) writeSumPeriod(part, entry, step);
}

// ---------------------------------------------------------------------------
// The part's calls

void ModelObject::connectOutputGrids() {
    instanceGrid_ = optionalGrid("MPIRegions");
    instanceGridLookedUp_ = true;
}

void ModelObject::accumulateOutputGrids(int index, int ownRegion, bool skipEndOutputs) {
    if (!gridRegistry || index < 1 || index > kGridTableLimit) return;
    GridTableEntry& e = gridRegistry->entry(index);
    if (e.outputMode == 0 && e.aggregation == 0 && e.writeMinimum == 0 && e.writeMaximum == 0 &&
        e.vegetationPeriodMode == 0)
        return;
    if (!e.grid) return;
    if (registering_) {
        // The grid as registered, written once; no step is counted.
        if (e.outputMode == 8) writeOutputGrid(*this, e, e.outName + ".filled", e.grid, false);
        return;
    }

    if (!instanceGridLookedUp_) connectOutputGrids();
    const OutputStep step = currentStep(*this);
    e.accumulation.accumulate(*this, e, ownRegion != 0 ? instanceGrid_ : nullptr, step);
    writeInstantaneous(*this, e, step);
    if (!skipEndOutputs) e.accumulation.writeEndsOfPeriods(*this, e, step);
}

void ModelObject::writeCurrentStack(int index) {
    if (!gridRegistry || index < 1 || index > kGridTableLimit) return;
    GridTableEntry& e = gridRegistry->entry(index);
    if (!e.stack || e.outputMode < 1 || e.outputMode > 5) return;
    const OutputStep step = currentStep(*this);
    auto write = [&](const std::string& name) { writeStack(name, e.stack, e.levels, GridWriteFormat::of(output)); };
    switch (e.outputMode) {
        case 1:
            write(e.fileName);
            break;
        case 2:
            write(e.accumulation.nextDatedName(e.fileName, step));
            break;
        case 3:
            if (step.endOfRun) write(e.fileName);
            break;
        case 4:
            if (step.lastStepOfDay) write(e.fileName);
            break;
        case 5:
            if (step.lastStepOfDay) write(e.accumulation.nextDatedName(e.fileName, step));
            break;
    }
    if (step.endOfRun && (e.outputMode == 2 || e.outputMode == 5)) write(e.fileName);
}

void ModelObject::copyCellsWhereData(int sourceIndex, int maskIndex, Grid target) {
    auto gridOf = [&](int index) {
        const GridTableEntry& entry = checkedEntry(index, kGridTableLimit);
        if (!entry.grid)
            failWithEntry(diagnostics, exit_code::kGridMissing, "FATAL: grid table entry ", index,
                          " holds no grid to copy cells in ", moduleName);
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
