// Per-step output of registered grids and stacks, driven by the write code
// kept in their grid-table entry: instantaneous grids at the chosen times,
// and sums, means, minima, maxima and vegetation-period sums that are written
// when their period ends.
#include <algorithm>
#include <string>

#include "framework/calendar.h"
#include "framework/catchment_cells.h"
#include "framework/diagnostics_entry.h"
#include "framework/diagnostics_stream.h"
#include "framework/modelobject.h"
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

StepDate currentStep(const modelobject& part) {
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

// The cells of the entry's rows: inside(row, column) for every cell that
// takes part in the accumulation (catchment column of the row, data in the
// zone grid and, with an instance grid, this part's instance), outside(row,
// column) for every other cell of those rows.
template <typename Inside, typename Outside>
void visitEntryCells(const modelobject& part, const GridTableEntry& entry, Grid instances, Inside inside,
                     Outside outside) {
    const int firstRow = std::max(entry.firstRow, 1);
    const int lastRow = std::min(entry.lastRow, part.nrows);
    for (int r = firstRow; r <= lastRow; ++r) {
        // The row's catchment columns alone need the zone and instance tests.
        const ColumnRange columns = catchmentColumns(part, r);
        const ZoneGridRow zone = zoneGridRow(part, r);
        const double* own = instances ? instances[r] : nullptr;
        const int first = std::max(columns.first, 1);
        const int last = std::min(columns.last, part.ncols);
        int c = 1;
        for (; c < first && c <= part.ncols; ++c) outside(r, c);
        for (; c <= last; ++c) {
            if (zone.inside(c) && (!instances || (own && own[c] == part.rank)))
                inside(r, c);
            else
                outside(r, c);
        }
        for (; c <= part.ncols; ++c) outside(r, c);
    }
}

template <typename Inside>
void visitValidCells(const modelobject& part, const GridTableEntry& entry, Grid instances, Inside inside) {
    visitEntryCells(part, entry, instances, inside, [](int, int) {});
}

// Position of a cell in the per-cell counters of an entry: rows
// firstRow..lastRow of ncols + 1 columns.
std::size_t cellPosition(const GridTableEntry& entry, int ncols, int row, int column) {
    return static_cast<std::size_t>(row - entry.firstRow) * (ncols + 1) + column;
}

std::size_t cellsOfEntry(const GridTableEntry& entry, int ncols) {
    return static_cast<std::size_t>(std::max(entry.lastRow - entry.firstRow + 1, 0)) * (ncols + 1);
}

// Steps with data of one cell of the sum grid.
int& stepsWithDataAt(GridTableEntry& entry, int ncols, int row, int column) {
    return entry.stepsWithData[cellPosition(entry, ncols, row, column)];
}

// A new period of sums or means: no cell has data yet.
void startSumPeriod(const modelobject& part, GridTableEntry& entry) {
    entry.stepsWithData.assign(cellsOfEntry(entry, part.ncols), 0);
    for (int r = std::max(entry.firstRow, 1); r <= std::min(entry.lastRow, part.nrows); ++r)
        for (int c = 1; c <= part.ncols; ++c) entry.sumGrid[r][c] = part.nodata;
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
        default: return false;  // 9: accumulated, never written
    }
}

// The grid "<name><layer>" that the vegetation period of an entry needs.
Grid vegetationGrid(modelobject& part, const std::string& name, const std::string& layer) {
    const std::string gridName = name + layer;
    const Grid grid = part.gridTable[part.requireGrid(gridName)].grid;
    if (!grid) {
        writeEntry(part.diagnostics, "FATAL: ", gridName, " holds no grid; it is needed within ", part.moduleName,
                   " for vegetation-period output");
        throw 33;
    }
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

}  // namespace

void modelobject::accumulateOutputGrids(int index, int ownRegion, bool skipEndOutputs) {
    if (!gridTable || index < 1 || index > kGridTableLimit) return;
    GridTableEntry& e = gridTable[index];
    if (e.outputMode == 0 && e.aggregation == 0 && e.writeMinimum == 0 && e.writeMaximum == 0 &&
        e.vegetationPeriodMode == 0)
        return;
    if (!e.grid) return;
    if (registering_) {
        // The grid as registered, written once; no step is counted.
        if (e.outputMode == 8)
            writeGrid(e.outName + ".filled", e.grid, WriteAsciiGrids, WriteDoubleGrids, WriteNetcdfGrids);
        return;
    }

    if (!instanceGridLookedUp_) {
        const int instancesIndex = findGrid("MPIRegions", false);
        instanceGrid_ = instancesIndex > 0 ? gridTable[instancesIndex].grid : nullptr;
        instanceGridLookedUp_ = true;
    }
    const Grid instances = ownRegion != 0 ? instanceGrid_ : nullptr;
    const bool periodStarts = e.stepsSummed == 0;
    e.stepsSummed += 1;
    const StepDate step = currentStep(*this);
    const Grid grid = e.grid;
    auto writeFlagged = [&](const std::string& name, Grid values, bool masked, const std::string& statistic = "") {
        const DescribedNetcdfOutput described(*this, e.gridName, statistic);
        if (masked)
            writeGridMasked(name, values, WriteAsciiGrids, WriteDoubleGrids, WriteNetcdfGrids);
        else
            writeGrid(name, values, WriteAsciiGrids, WriteDoubleGrids, WriteNetcdfGrids);
    };

    // A stack stands for its cells with level 1.
    if (e.stack && e.levels >= 1 && (e.aggregation != 0 || e.writeMinimum != 0 || e.writeMaximum != 0))
        visitValidCells(*this, e, instances, [&](int r, int c) {
            if (e.stack[r]) grid[r][c] = e.stack[r][c][1];
        });

    // Sums and means count only the steps that had data at a cell.
    if (e.aggregation != 0 && e.sumGrid) {
        if (periodStarts || e.stepsWithData.size() != cellsOfEntry(e, ncols)) startSumPeriod(*this, e);
        visitEntryCells(
            *this, e, instances,
            [&](int r, int c) {
                const double value = grid[r][c];
                if (!hasData(value, nodata)) return;
                int& steps = stepsWithDataAt(e, ncols, r, c);
                e.sumGrid[r][c] = steps == 0 ? value : e.sumGrid[r][c] + value;
                ++steps;
            },
            [&](int r, int c) {
                e.sumGrid[r][c] = nodata;
                stepsWithDataAt(e, ncols, r, c) = 0;
            });
    }

    // Extremes over the steps with data; nodata where a cell never had any.
    const Grid extremes[] = {e.writeMinimum == 1 ? e.minGrid : nullptr, e.writeMaximum == 1 ? e.maxGrid : nullptr};
    if (extremes[0] || extremes[1]) {
        if (e.extremesStarted == 0) {
            for (Grid extreme : extremes)
                if (extreme)
                    visitEntryCells(
                        *this, e, instances,
                        [&](int r, int c) { extreme[r][c] = hasData(grid[r][c], nodata) ? grid[r][c] : nodata; },
                        [&](int r, int c) { extreme[r][c] = nodata; });
            e.extremesStarted = 1;
        } else {
            visitValidCells(*this, e, instances, [&](int r, int c) {
                const double value = grid[r][c];
                if (!hasData(value, nodata)) return;
                if (Grid minimum = extremes[0])
                    minimum[r][c] = hasData(minimum[r][c], nodata) ? std::min(minimum[r][c], value) : value;
                if (Grid maximum = extremes[1])
                    maximum[r][c] = hasData(maximum[r][c], nodata) ? std::max(maximum[r][c], value) : value;
            });
        }
    }

    // Vegetation period: sums over the days between its start and its end.
    if (e.vegetationPeriodMode != 0 && e.vegetationPeriodGrid) {
        Grid period = e.vegetationPeriodGrid;
        auto restartPeriod = [&]() {
            e.vegetationDataSeen.assign(cellsOfEntry(e, ncols), 0);
            visitEntryCells(
                *this, e, instances, [&](int r, int c) { period[r][c] = 0.0; },
                [&](int r, int c) { period[r][c] = nodata; });
        };
        if (!e.vegetationStartGrid || !e.vegetationStopGrid || !e.vegetationDurationGrid ||
            e.vegetationDataSeen.size() != cellsOfEntry(e, ncols)) {
            const std::string layer = vegetationLayer(e.outName);
            e.vegetationStartGrid = vegetationGrid(*this, "VegetationStart", layer);
            e.vegetationStopGrid = vegetationGrid(*this, "VegetationStop", layer);
            e.vegetationDurationGrid = vegetationGrid(*this, "VegetationDuration", layer);
            restartPeriod();
        }
        const Grid start = e.vegetationStartGrid;
        const Grid stop = e.vegetationStopGrid;
        visitValidCells(*this, e, instances, [&](int r, int c) {
            if (!hasData(grid[r][c], nodata)) return;
            e.vegetationDataSeen[cellPosition(e, ncols, r, c)] = 1;
            if (start[r][c] >= 0 && stop[r][c] <= 0) period[r][c] += grid[r][c];
        });
        if (e.writeVegetationPeriodNow == 1) {
            e.writeVegetationPeriodNow = 0;
            const std::string name =
                outputName(e.vegetationPeriodFileName, vegetationPeriodEnding(e.vegetationPeriodMode, step.year));
            // Written from a copy, so that the sum goes on unchanged: nodata
            // where the grid never had data, means per day of the period for
            // mode 2 (nodata without a duration).
            const ScopedGrid written(*this, e.firstRow, e.lastRow, ncols, std::max(nrows, e.lastRow));
            const Grid duration = e.vegetationDurationGrid;
            visitEntryCells(
                *this, e, instances,
                [&](int r, int c) {
                    double& value = written.get()[r][c];
                    if (!e.vegetationDataSeen[cellPosition(e, ncols, r, c)])
                        value = nodata;
                    else if (e.vegetationPeriodMode != 2)
                        value = period[r][c];
                    else
                        value = duration[r][c] > 0 ? period[r][c] / duration[r][c] : nodata;
                },
                [&](int r, int c) { written.get()[r][c] = nodata; });
            writeFlagged(name, written.get(), true,
                         e.vegetationPeriodMode == 2 ? "mean per day of the vegetation period"
                                                     : "sum of the vegetation period");
        }
        if (e.resetVegetationPeriod == 1) {
            restartPeriod();
            e.resetVegetationPeriod = 0;
        }
    }

    // Instantaneous output.
    switch (e.outputMode) {
        case 1: writeFlagged(e.outName, grid, false); break;
        case 2: writeFlagged(nextDatedName(e, e.outName, step), grid, false); break;
        case 4:
            if (step.lastStepOfDay) writeFlagged(e.outName, grid, false);
            break;
        case 5:
            if (step.lastStepOfDay) writeFlagged(nextDatedName(e, e.outName, step), grid, false);
            break;
        case 6:
            if (step.lastStepOfMonth) writeFlagged(nextDatedName(e, e.outName, step), grid, false);
            break;
        case 7:
            if (step.lastStepOfYear) writeFlagged(nextDatedName(e, e.outName, step), grid, false);
            break;
        case 8: writeFlagged(e.outName + ".filled", grid, false); break;
        default: break;
    }
    const int mode = e.outputMode;
    if (step.endOfRun && (mode == 2 || mode == 3 || (mode >= 5 && mode <= 8))) writeFlagged(e.outName, grid, false);

    if (skipEndOutputs) return;
    if (step.endOfRun) {
        if (extremes[0]) writeFlagged(outputName(e.minFileName, ".min"), extremes[0], true, "minimum of the run");
        if (extremes[1]) writeFlagged(outputName(e.maxFileName, ".max"), extremes[1], true, "maximum of the run");
    }
    if (e.sumGrid && sumPeriodEnds(e.aggregation, step)) {
        const bool mean = e.aggregation >= 5;
        visitValidCells(*this, e, instances, [&](int r, int c) {
            const int steps = stepsWithDataAt(e, ncols, r, c);
            if (steps == 0)
                e.sumGrid[r][c] = nodata;
            else if (mean)
                e.sumGrid[r][c] /= steps;
        });
        writeFlagged(outputName(e.sumFileName, aggregationEnding(e.aggregation, step.year, step.month, step.day)),
                     e.sumGrid, true, aggregationStatistic(e.aggregation));
        e.stepsSummed = 0;  // the next step starts a new period
    }
}

void modelobject::writeCurrentStack(int index, int, int) {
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

void modelobject::copyCellsWhereData(int sourceIndex, int maskIndex, Grid target) {
    auto gridOf = [&](int index) {
        const GridTableEntry& entry = checkedEntry(index, kGridTableLimit);
        if (!entry.grid) {
            writeEntry(diagnostics, "FATAL: grid table entry ", index, " holds no grid to copy cells in ", moduleName);
            throw 33;
        }
        return entry.grid;
    };
    const Grid source = gridOf(sourceIndex);
    const Grid mask = gridOf(maskIndex);
    if (!target) return;
    for (int r = 1; r <= nrows; ++r) {
        if (!source[r] || !mask[r] || !target[r]) continue;
        const ColumnRange columns = catchmentColumns(*this, r);
        for (int c = columns.first; c <= columns.last; ++c)
            if (hasData(mask[r][c], nodata)) target[r][c] = source[r][c];
    }
}
