// Per-step output of registered grids and stacks, driven by the write code
// kept in their grid-table entry: instantaneous grids at the chosen times,
// and sums, means, minima, maxima and vegetation-period sums that are written
// when their period ends.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/grids/catchment_cells.h"
#include "framework/grids/grid_files.h"
#include "framework/grids/grid_memory.h"
#include "framework/grids/grid_registry.h"
#include "framework/grids/netcdf_grid_output.h"
#include "framework/output/output_accumulation.h"
#include "framework/output/output_names.h"
#include "framework/run/calendar.h"
#include "framework/text/number_text.h"

namespace {

bool keepsSums(const GridTableEntry& entry) { return entry.aggregation >= 1 && entry.aggregation <= 8; }

// The period of a sum or mean (aggregation 1..8): "run", "year", "month", "day".
const char* aggregationPeriod(int aggregation) {
    static const char* const periods[] = {"run", "year", "month", "day"};
    return periods[(aggregation - 1) % 4];
}

// What the grid of a sum or mean holds: "sum of the month", "mean of the run".
std::string aggregationStatistic(int aggregation) {
    if (aggregation < 1 || aggregation > 8) return std::string();
    return std::string(aggregation >= 5 ? "mean of the " : "sum of the ") + aggregationPeriod(aggregation);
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
void writeInstantaneous(OutputAccumulation& outputs, GridTableEntry& entry, const OutputStep& step) {
    const Grid grid = entry.grid;
    const auto datedName = [&] { return entry.accumulation.nextDatedName(entry.outName, step); };
    switch (entry.outputMode) {
        case 1:
            outputs.writeOutputGrid(entry, entry.outName, grid, false);
            break;
        case 2:
            outputs.writeOutputGrid(entry, datedName(), grid, false);
            break;
        case 4:
            if (step.lastStepOfDay) outputs.writeOutputGrid(entry, entry.outName, grid, false);
            break;
        case 5:
            if (step.lastStepOfDay) outputs.writeOutputGrid(entry, datedName(), grid, false);
            break;
        case 6:
            if (step.lastStepOfMonth) outputs.writeOutputGrid(entry, datedName(), grid, false);
            break;
        case 7:
            if (step.lastStepOfYear) outputs.writeOutputGrid(entry, datedName(), grid, false);
            break;
        case 8:
            outputs.writeOutputGrid(entry, entry.outName + ".filled", grid, false);
            break;
        default:
            break;
    }
    const int mode = entry.outputMode;
    if (step.endOfRun && (mode == 2 || mode == 3 || (mode >= 5 && mode <= 8)))
        outputs.writeOutputGrid(entry, entry.outName, grid, false);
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
void GridOutputAccumulation::findCells(const OutputAccumulation& outputs, const GridTableEntry& entry, Grid instances) {
    if (cellsBuilt_ && cellInstances_ == instances) return;
    cells_.build(outputs.files().geometry(), outputs.files().registry(), instances, entry.firstRow, entry.lastRow);
    cellsBuilt_ = true;
    cellInstances_ = instances;
}

// Writes, masked, a grid of the entry's rows that holds value(row, column, i)
// at accumulation cell i and nodata everywhere else. Only the rows with
// accumulation cells get memory: the writers write a missing row as nodata.
template <typename Value>
void GridOutputAccumulation::writeCells(OutputAccumulation& outputs, const GridTableEntry& entry,
                                        const std::string& name, const std::string& statistic, Value value) const {
    const ModelGridGeometry& model = outputs.files().geometry();
    const std::size_t columns = static_cast<std::size_t>(model.ncols) + 1;
    std::vector<double*> rows(static_cast<std::size_t>(std::max(model.nrows, entry.lastRow)) + 1, nullptr);
    std::vector<int> rowsWithCells;
    for (const CellRun& run : cells_.runs())
        if (rowsWithCells.empty() || rowsWithCells.back() != run.row) rowsWithCells.push_back(run.row);
    std::vector<double> cells(rowsWithCells.size() * columns, model.nodata);
    for (std::size_t k = 0; k < rowsWithCells.size(); ++k)
        rows[static_cast<std::size_t>(rowsWithCells[k])] = cells.data() + k * columns;
    const Grid grid = rows.data();
    forEachCell([&](int r, int c, std::size_t i) { grid[r][c] = value(r, c, i); });
    outputs.writeOutputGrid(entry, name, grid, true, statistic);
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
void GridOutputAccumulation::writeSumPeriod(OutputAccumulation& outputs, const GridTableEntry& entry,
                                            const OutputStep& step) {
    const ModelGridGeometry& model = outputs.files().geometry();
    const bool mean = entry.aggregation >= 5;
    const std::string ending = aggregationEnding(entry.aggregation, step.date.year, step.date.month, step.date.day);
    writeCells(outputs, entry, outputName(sumFileName_, ending), aggregationStatistic(entry.aggregation),
               [&](int, int, std::size_t i) {
                   const int steps = counted_ ? stepsWithData_[i] : stepsEveryCell_;
                   if (steps == 0) return model.nodata;
                   return mean ? sums_[i] / steps : sums_[i];
               });
    stepsSummed_ = 0;
}

// A new vegetation-period sum: 0 at the accumulation cells, nodata at the
// other cells of the entry's rows; no cell has had data yet.
void GridOutputAccumulation::restartVegetationPeriod(const OutputAccumulation& outputs, const GridTableEntry& entry) {
    const ModelGridGeometry& model = outputs.files().geometry();
    const Grid period = vegetationPeriodGrid_;
    for (int r = std::max(entry.firstRow, 1); r <= std::min(entry.lastRow, model.nrows); ++r)
        std::fill(period[r] + 1, period[r] + model.ncols + 1, model.nodata);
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
void GridOutputAccumulation::accumulateVegetationPeriod(OutputAccumulation& outputs, const GridTableEntry& entry,
                                                        const OutputStep& step) {
    const ModelGridGeometry& model = outputs.files().geometry();
    const bool bound = vegetationStartGrid_ && vegetationStopGrid_ && vegetationDurationGrid_;
    if (!bound || !vegetationPeriodStarted_ || vegetationDataSeen_.size() != cellCount()) {
        if (!bound) {
            const std::string layer = vegetationLayer(entry.outName);
            vegetationStartGrid_ = outputs.vegetationGrid("VegetationStart", layer);
            vegetationStopGrid_ = outputs.vegetationGrid("VegetationStop", layer);
            vegetationDurationGrid_ = outputs.vegetationGrid("VegetationDuration", layer);
        }
        restartVegetationPeriod(outputs, entry);
        vegetationPeriodStarted_ = true;
    }
    const Grid grid = entry.grid;
    const Grid period = vegetationPeriodGrid_;
    const Grid start = vegetationStartGrid_;
    const Grid stop = vegetationStopGrid_;
    forEachCell([&](int r, int c, std::size_t i) {
        if (!hasData(grid[r][c], model.nodata)) return;
        vegetationDataSeen_[i] = 1;
        if (start[r][c] >= 0 && stop[r][c] <= 0) period[r][c] += grid[r][c];
    });
    if (writeVegetationPeriodNow_) {
        writeVegetationPeriodNow_ = false;
        // Written from a copy, so that the sum goes on unchanged: nodata
        // where the grid never had data, nodata for a mean without a duration.
        const Grid duration = vegetationDurationGrid_;
        const int mode = entry.vegetationPeriodMode;
        writeCells(outputs, entry, outputName(vegetationPeriodFileName_, vegetationPeriodEnding(mode, step.date.year)),
                   mode == 2 ? "mean per day of the vegetation period" : "sum of the vegetation period",
                   [&](int r, int c, std::size_t i) {
                       if (!vegetationDataSeen_[i]) return model.nodata;
                       if (mode != 2) return period[r][c];
                       return duration[r][c] > 0 ? period[r][c] / duration[r][c] : model.nodata;
                   });
    }
    if (resetVegetationPeriod_) {
        restartVegetationPeriod(outputs, entry);
        resetVegetationPeriod_ = false;
    }
}

void GridOutputAccumulation::accumulate(OutputAccumulation& outputs, const GridTableEntry& entry, Grid instances,
                                        const OutputStep& step) {
    const ModelGridGeometry& model = outputs.files().geometry();
    findCells(outputs, entry, instances);
    const bool periodStarts = stepsSummed_ == 0;
    stepsSummed_ += 1;

    const bool sums = keepsSums(entry);
    const bool extremes = entry.writeMinimum == 1 || entry.writeMaximum == 1;
    if (entry.stack && entry.levels >= 1 && (sums || extremes)) copyStackLevelOne(entry);
    if (sums && (periodStarts || sums_.size() != cellCount())) startSumPeriod(model.nodata);
    if (extremes && !extremesStarted_) {
        if (entry.writeMinimum == 1) minima_.assign(cellCount(), model.nodata);
        if (entry.writeMaximum == 1) maxima_.assign(cellCount(), model.nodata);
        extremesStarted_ = true;
    }
    if (sums || extremes) addStep(entry.grid, model.nodata);
    if (entry.vegetationPeriodMode != 0 && vegetationPeriodGrid_) accumulateVegetationPeriod(outputs, entry, step);
}

void GridOutputAccumulation::writeEndsOfPeriods(OutputAccumulation& outputs, const GridTableEntry& entry,
                                                const OutputStep& step) {
    if (step.endOfRun) {
        if (!minima_.empty())
            writeCells(outputs, entry, outputName(minFileName_, ".min"), "minimum of the run",
                       [&](int, int, std::size_t i) { return minima_[i]; });
        if (!maxima_.empty())
            writeCells(outputs, entry, outputName(maxFileName_, ".max"), "maximum of the run",
                       [&](int, int, std::size_t i) { return maxima_[i]; });
    }
    if (!keepsSums(entry)) return;
    if (sumPeriodEnds(entry.aggregation, step)) {
        writeSumPeriod(outputs, entry, step);
    } else if (step.endOfRun && stepsSummed_ > 0) {
        // The run ends inside a year, month or day: a file named for that
        // period would hold a part of it only, so none is written, and the
        // log says which.
        writeEntry(outputs.files().diagnostics(), "WARNING: the run ends before the end of its ",
                   aggregationPeriod(entry.aggregation), ": the ", aggregationStatistic(entry.aggregation),
                   " of the grid ", entry.gridName, " (",
                   outputName(sumFileName_,
                              aggregationEnding(entry.aggregation, step.date.year, step.date.month, step.date.day)),
                   ") is not written, ", stepsSummed_, " steps of it were summed");
    }
}

// ---------------------------------------------------------------------------
// The owner's calls

OutputAccumulation::OutputAccumulation(GridFiles& files, RequireGrid requireGrid)
    : files_(files), requireGrid_(std::move(requireGrid)) {}

OutputStep OutputAccumulation::stepAt(StepDate date, const RunPeriod& period) {
    OutputStep step;
    step.date = date;
    step.endOfRun = reaches(step.date, period.end);
    step.lastStepOfDay = step.date.hour + period.hourShift >= 24.0;
    step.lastStepOfMonth = step.lastStepOfDay && step.date.day >= daysInMonth(step.date.year, step.date.month);
    step.lastStepOfYear = step.lastStepOfMonth && step.date.month == 12;
    return step;
}

GridTableEntry* OutputAccumulation::entryAt(int index) const {
    GridRegistry* const registry = files_.registry();
    if (!registry || index < 1 || index > kGridTableLimit) return nullptr;
    return &registry->entry(index);
}

namespace {

// A copy of a grid of table positions that holds the table's codes instead
// (cells holding no position 1..n keep their values), freed with it.
class CodesOfPositions {
public:
    CodesOfPositions(GridMemory& memory, const GridTableEntry& entry, int ncols)
        : memory_(memory), firstRow_(entry.firstRow), lastRow_(entry.lastRow), ncols_(ncols) {
        const std::vector<int>& codes = entry.positionCodes;
        const int count = static_cast<int>(codes.size()) - 1;
        grid_ = memory.matrixLike(entry.grid, firstRow_, lastRow_, ncols_, lastRow_);
        forEachHeldCell(entry.grid, firstRow_, lastRow_, ncols_, [&](int r, int c) {
            const double value = entry.grid[r][c];
            int position = 0;
            const bool isPosition = toWholeNumber(value, position) && position >= 1 && position <= count;
            grid_[r][c] = isPosition ? codes[static_cast<std::size_t>(position)] : value;
        });
    }
    ~CodesOfPositions() { memory_.freeMatrix(grid_, firstRow_, lastRow_, 1, ncols_); }
    CodesOfPositions(const CodesOfPositions&) = delete;
    CodesOfPositions& operator=(const CodesOfPositions&) = delete;
    Grid grid() const { return grid_; }

private:
    GridMemory& memory_;
    int firstRow_, lastRow_, ncols_;
    Grid grid_ = nullptr;
};

}  // namespace

void OutputAccumulation::writeOutputGrid(const GridTableEntry& entry, const std::string& name, Grid values, bool masked,
                                         const std::string& statistic) {
    const DescribedNetcdfOutput described(files_, entry.gridName, statistic);
    // A grid of table positions goes out with the codes it was read with.
    std::optional<CodesOfPositions> codes;
    if (values == entry.grid && !entry.positionCodes.empty()) {
        codes.emplace(files_.memory(), entry, files_.geometry().ncols);
        values = codes->grid();
    }
    if (masked)
        files_.writeGridMasked(name, values, GridWriteFormat::of(files_.output()));
    else
        files_.writeGrid(name, values, GridWriteFormat::of(files_.output()));
}

Grid OutputAccumulation::vegetationGrid(const std::string& name, const std::string& layer) {
    const std::string gridName = name + layer;
    const Grid grid = files_.registry()->entry(requireGrid_(gridName)).grid;
    if (!grid)
        failWithEntry(files_.diagnostics(), exit_code::kGridMissing, "FATAL: ", gridName,
                      " holds no grid; it is needed within ", files_.ownerName(), " for vegetation-period output");
    return grid;
}

void OutputAccumulation::connect() {
    const GridRegistry* const registry = files_.registry();
    const int index = registry ? registry->find("MPIRegions", false) : 0;
    instanceGrid_ = index > 0 ? registry->entry(index).grid : nullptr;
    instanceGridLookedUp_ = true;
}

void OutputAccumulation::writeRegistered(int index) {
    GridTableEntry* const e = entryAt(index);
    if (e && e->grid && e->outputMode == 8) writeOutputGrid(*e, e->outName + ".filled", e->grid, false);
}

void OutputAccumulation::accumulate(int index, int ownRegion, bool skipEndOutputs, const OutputStep& step) {
    GridTableEntry* const entry = entryAt(index);
    if (!entry) return;
    GridTableEntry& e = *entry;
    if (e.outputMode == 0 && e.aggregation == 0 && e.writeMinimum == 0 && e.writeMaximum == 0 &&
        e.vegetationPeriodMode == 0)
        return;
    if (!e.grid) return;

    if (!instanceGridLookedUp_) connect();
    e.accumulation.accumulate(*this, e, ownRegion != 0 ? instanceGrid_ : nullptr, step);
    writeInstantaneous(*this, e, step);
    if (!skipEndOutputs) e.accumulation.writeEndsOfPeriods(*this, e, step);
}

void OutputAccumulation::writeCurrentStack(int index, const OutputStep& step) {
    GridTableEntry* const entry = entryAt(index);
    if (!entry) return;
    GridTableEntry& e = *entry;
    if (!e.stack || e.outputMode < 1 || e.outputMode > 5) return;
    auto write = [&](const std::string& name) {
        files_.writeStack(name, e.stack, e.levels, GridWriteFormat::of(files_.output()));
    };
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
