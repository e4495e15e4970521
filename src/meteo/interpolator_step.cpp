// The per-step interpolation and the point methods of an interpolator:
// inverse distance weighting (plain and anisotropic), nearest station,
// nearest station with lapse rates, the banded elevation regression and the
// scenario value of a cell.
//
// Every value works at cell centres ("CoordX", "CoordY"). A value that no
// station or coefficient can give is the missing marker -N-1: it stays
// missing through scaling, limits, scenarios and the scaling grid, and it
// never enters the zone statistic; in the result grid it is the grid's
// nodata value, so that every grid handed on and every file written shows it
// as missing. A step without any valid input keeps the previous grid for the
// model parts and says so in a WARNING; its outputs (grid files, aggregates,
// zone statistic) show the kept values, which the model used.
#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/grids/catchment_cells.h"
#include "framework/output/zone_statistic.h"
#include "framework/run/ctrl_c_handler.h"
#include "meteo/interpolation_kernels.h"
#include "meteo/interpolator.h"

namespace {

// Starting distance of the nearest-point search of the scenarios [m2]:
// scenario points farther away are never chosen.
const double kScenarioSearchStart = 1e15;

// Adds a cell of the result grid to its zone of the statistic (zone code
// `code`); missing cells would drag the zone means and stay out.
inline void addToZone(const ZoneStatistic::RowSums& sums, const int* zoneIndex, double highestCode, double code,
                      int column, double value, double bound, double missing) {
    if (!(value >= -bound) || value == missing) return;
    if (code < 0.0 || code > highestCode) return;
    ZoneStatistic::addToRow(sums, column, zoneIndex[static_cast<int>(code)], value, 1.0);
}

}  // namespace

// ---- The step -------------------------------------------------------------

void Interpolator::interpolateStep(StepDate date) {
    checkStepDate(date);
    writeProgressLine(date);
    if (parameters_->SzenUse == 1) {
        if (parameters_->SzenMeth == 5 || parameters_->SzenMeth == 6) {
            if (services.currentDate.month != state_.scenarioGridMonth) loadScenarioGrid(services.currentDate.month);
        } else {
            updateScenarioDayValues();
        }
    }
    if (parameters_->method == 9) readStepGrid();

    if (statistic_) statistic_->resetStep();
    keptPreviousGrid_ = !stepHasData();
    if (!keptPreviousGrid_) {
        if (parameters_->method == 7 || parameters_->method == 8) resampleSplines();
        computeCells();
        gridComputed_ = true;
    } else {
        // Nothing to interpolate: the grid keeps the last values computed
        // (nodata before the first), and the log says they are old.
        writeEntry(diagnostics, "WARNING: no valid input data for ", moduleName, " at ", services.currentDate.day, ".",
                   services.currentDate.month, ".", services.currentDate.year, " ", services.currentDate.hour,
                   ". h: the grid keeps the values of the previous step");
        addKeptGridToStatistic();
    }
    feedStatistic();
    requireValuesForModel();
}

std::string Interpolator::inputFileNames() const {
    std::string names;
    const auto add = [&names](const std::string& name) { names += (names.empty() ? "" : ", ") + name; };
    if (usesStationFiles() || parameters_->method == 9)
        for (int file = 0; file < parameters_->stationFileCount; ++file) add(parameters_->stationFileNames[file]);
    if (usesRegressionFile()) add(parameters_->regressionFileNames[1]);
    return names;
}

void Interpolator::requireValuesForModel() {
    // Nodata taken as a value would be a temperature of -9999 degC, an
    // amount of -9999 mm, and so on, in every part downstream; a grid that
    // only goes to the output files may keep its gaps.
    if (!services.run.gridRegistry || grids_.ownIndex <= 0 ||
        !services.run.gridRegistry->entry(grids_.ownIndex).usedInSteps)
        return;
    if (keptPreviousGrid_ && !gridComputed_) {
        failWithEntry(diagnostics, exit_code::kInterpolatedGridEmpty, "FATAL: no valid input data for ", moduleName,
                      " at ", services.currentDate.day, ".", services.currentDate.month, ".", services.currentDate.year,
                      " ", services.currentDate.hour, ". h in ", inputFileNames(),
                      ": there is no grid of a previous step to keep, and the model reads ", moduleName);
    }
    int missingCells = 0;
    int firstRowMissing = 0, firstColumnMissing = 0;
    for (const CellRun& run : cells_.runs()) {
        const double* values = grids_.resultGrid[run.row];
        for (int c = run.first; c <= run.last; ++c) {
            if (hasData(values[c], services.run.nodata) && std::isfinite(values[c])) continue;
            if (missingCells++ == 0) {
                firstRowMissing = run.row;
                firstColumnMissing = c;
            }
        }
    }
    if (missingCells == 0) return;
    failWithEntry(diagnostics, exit_code::kInterpolatedGridEmpty, "FATAL: ", moduleName, " has no value (nodata) at ",
                  missingCells, " catchment cells at ", services.currentDate.day, ".", services.currentDate.month, ".",
                  services.currentDate.year, " ", services.currentDate.hour, ". h, the first in row ", firstRowMissing,
                  ", column ", firstColumnMissing, " (x=", grids_.coordXGrid[firstRowMissing][firstColumnMissing],
                  ", y=", grids_.coordYGrid[firstRowMissing][firstColumnMissing], "), and the model reads ", moduleName,
                  " there (no station within the maximum distance, a cell outside the area the method covers, or a "
                  "hole in the input grid)");
}

void Interpolator::checkStepDate(StepDate date) {
    if (date.hour == services.currentDate.hour && date.day == services.currentDate.day &&
        date.month == services.currentDate.month && date.year == services.currentDate.year)
        return;
    failWithEntry(diagnostics, exit_code::kDataDate,
                  "FATAL: -----------------------------------------------------------------------------\n",
                  "error in date columns of ", moduleName,
                  "\n\nfirst Meteo data set (this is the set from which data is get:\n", date.day, ".", date.month, ".",
                  date.year, " ", date.hour, ". h\n\nbut in ", moduleName, ":\n", services.currentDate.day, ".",
                  services.currentDate.month, ".", services.currentDate.year, " ", services.currentDate.hour,
                  ". h\n\n-----------------------------------------------------------------------------\n");
}

void Interpolator::writeProgressLine(StepDate date) {
    if (!services.progressLineDue(date)) return;
    diagnostics->setWidth(20) << moduleName << " " << date.day << "." << date.month << "." << date.year << " "
                              << date.hour << ". h ";
    if (parameters_->SzenUse == 1) *diagnostics << "using scenarios!";
    writeEntry(diagnostics);
}

void Interpolator::loadScenarioGrid(int month) {
    if (month < 1 || month > 12) {
        failWithEntry(diagnostics, exit_code::kControlFileError, "FATAL: no scenario grid for the month ", month,
                      " in ", moduleName);
    }
    // The entry of the loaded grid again; otherwise (first load, or another
    // part has taken it meanwhile) the first free one.
    const bool ownEntry = grids_.scenarioGrid && grids_.scenarioGridIndex >= 1 &&
                          grids_.scenarioGridIndex <= kLastSearchedGridIndex &&
                          services.run.gridRegistry->entry(grids_.scenarioGridIndex).grid == grids_.scenarioGrid;
    const int index = ownEntry ? grids_.scenarioGridIndex : takeFreeGridIndex();
    // The new grid is read first: a failed read leaves the old one intact
    // and registered, so it is freed exactly once at the end of the run.
    const std::string& fileName = parameters_->scenarioGridFiles[month];
    Grid fresh = nullptr;
    GridReadOptions options = GridReadOptions::newGrid();
    options.fill = HoleFill::Nearest;  // holes get fillValue 0: no report
    services.readGrid(fileName, fresh, options);
    releaseGrid(grids_.scenarioGrid, grids_.scenarioGridIndex, services.run.firstRow, services.run.lastRow);
    grids_.scenarioGrid = fresh;
    grids_.scenarioGridIndex = index;
    state_.scenarioGridMonth = month;
    services.registerGrid(grids_.scenarioGridIndex, fileName, grids_.scenarioGrid, nullptr, 0, grids_.scenarioGridName,
                          0, services.run.firstRow, services.run.lastRow);
}

void Interpolator::updateScenarioDayValues() {
    const int m = services.currentDate.month;
    const int day = services.currentDate.day;
    if (m < 1 || m > 12) return;
    const int next = m == 12 ? 1 : m + 1;
    const int previous = m == 1 ? 12 : m - 1;
    const std::vector<std::vector<double>>& points = parameters_->scenarioPoints;
    for (std::size_t p = 1; p < points.size() && p < state_.scenarioDayValues.size(); ++p) {
        const std::vector<double>& row = points[p];
        double& today = state_.scenarioDayValues[p];
        // Monthly values stand for the middle of their month (day 15/16):
        // the day's value lies on the line between two neighbouring months.
        const double here = row[static_cast<std::size_t>(m + 2)];
        if (day >= 16) {
            const double length = kMonthLengthWithoutLeapDay[m];
            today = ((length - day + 15) * here + (day - 15) * row[static_cast<std::size_t>(next + 2)]) / length;
        } else {
            const double length = kMonthLengthWithoutLeapDay[previous];
            today = ((length + day - 16) * here + (16 - day) * row[static_cast<std::size_t>(previous + 2)]) / length;
        }
    }
}

void Interpolator::readStepGrid() {
    std::string name = state_.currentGridFile;
    if (name == "-9999") {
        if (state_.previousGridFile.empty()) {
            failWithEntry(diagnostics, exit_code::kInterpolatedGridEmpty,
                          "FATAL: interpolation method 9 (read from grid) no valid grid name was found (-9999 as "
                          "input) and no last valid grid name present (i.e., simulation starts, when input list "
                          "file contains -9999 only)");
        }
        name = state_.previousGridFile;
    }
    restoreDefaultCtrlC();
    services.readGrid(name, grids_.resultGrid, GridReadOptions());
    installCtrlCHandler();
    state_.previousGridFile = name;
}

bool Interpolator::hasValidStation(int file) const { return firstValidStationValue(file) >= -parameters_->nodataBound; }

double Interpolator::firstValidStationValue(int file) const {
    for (int i = 1; i <= state_.stations[file].count; ++i) {
        const double value = state_.stations[file].values[static_cast<std::size_t>(i)];
        if (value >= -parameters_->nodataBound) return value;
    }
    return missingMarker();
}

bool Interpolator::stepHasData() {
    const bool regression = state_.regression[1].intercepts[1] >= -parameters_->nodataBound;
    switch (parameters_->method) {
        case 2:
        case 10:
            return regression;
        case 3:
        case 11:
            return regression || hasValidStation(0);
        case 6:
        case 8:
            return hasValidStation(0) && hasValidStation(1);
        case 9:
            return true;
        default:
            return hasValidStation(0);
    }
}

void Interpolator::computeCells() {
    // All valid values equal: methods whose result is then that very value
    // take it exactly wherever the method gives a value at all (the maximum
    // distance and the other limits of the method still apply); regression
    // and gradient methods (3, 6, 8, 11, 12) depend on position and elevation.
    const bool constant = state_.stations[0].allValuesEqual && (parameters_->method == 1 || parameters_->method == 4 ||
                                                                parameters_->method == 5 || parameters_->method == 7);
    const double constantValue = constant ? firstValidStationValue(0) : 0.0;
    // Where every cell has a station in reach the value needs no computing
    // (often: a dry day with 0 at every station).
    const bool constantEverywhere =
        constant && (parameters_->method == 4 || (parameters_->method == 1 && everyCellInReach()));
    if (constantEverywhere) {
        computeRuns([constantValue](int) { return [constantValue](int) { return constantValue; }; }, constant,
                    constantValue);
        return;
    }
    computeByMethod(constant, constantValue);
}

void Interpolator::computeByMethod(bool constant, double constantValue) {
    // The method is chosen once per step, and each reads only its own grids,
    // through row pointers looked up once per row.
    const RegressionLine line = regressionLine();
    const bool plane = line.c0 >= -parameters_->nodataBound;  // the regression's plane trend needs x and y
    // Inverse distance weighting at the cell, with the warning when no station is in reach.
    const auto idwAt = [this](double x, double y, const char* warning) {
        const double value = idwOfStationsAt(x, y);
        if (value < -parameters_->nodataBound) warnNoStation(warning, x, y);
        return value;
    };
    switch (parameters_->method) {
        case 1:
            gatherIdwStations();
            computeRuns(
                [this, &idwAt](int r) {
                    const double* xs = grids_.cellXGrid[r];
                    const double* ys = grids_.cellYGrid[r];
                    return [xs, ys, &idwAt](int c) { return idwAt(xs[c], ys[c], "WARNING:  at x="); };
                },
                constant, constantValue);
            return;
        case 2:
        case 10:
            if (plane)
                computeRuns(
                    [this, &line](int r) {
                        const double* xs = grids_.coordXGrid[r];
                        const double* ys = grids_.coordYGrid[r];
                        const double* z = grids_.elevationGrid[r];
                        return [xs, ys, z, &line](int c) { return line.at(xs[c], ys[c], z[c]); };
                    },
                    constant, constantValue);
            else
                computeRuns(
                    [this, &line](int r) {
                        const double* z = grids_.elevationGrid[r];
                        return [z, &line](int c) { return line.at(0.0, 0.0, z[c]); };
                    },
                    constant, constantValue);
            return;
        case 3:
        case 11:
            gatherIdwStations();
            computeRuns(
                [this, &idwAt, &line](int r) {
                    const double* cellX = grids_.cellXGrid[r];
                    const double* cellY = grids_.cellYGrid[r];
                    const double* xs = grids_.coordXGrid[r];
                    const double* ys = grids_.coordYGrid[r];
                    const double* z = grids_.elevationGrid[r];
                    return [this, cellX, cellY, xs, ys, z, &idwAt, &line](int c) {
                        const double idw = idwAt(cellX[c], cellY[c], "WARNING: at x=");
                        return mixRegressionAndIdw(line.at(xs[c], ys[c], z[c]), idw);
                    };
                },
                constant, constantValue);
            return;
        default: {
            std::vector<double> scratch(static_cast<std::size_t>(state_.stations[0].count) + 1, 0.0);
            double* work = scratch.data();
            computeRuns([this, work](int r) { return [this, work, r](int c) { return cellValue(r, c, work); }; },
                        constant, constantValue);
            return;
        }
    }
}

template <class RowValue>
void Interpolator::computeRuns(RowValue rowValue, bool constant, double constantValue) {
    const std::vector<CellRun>& runs = cells_.runs();
    std::size_t next = 0;
    const ValueLimits limits = valueLimits();
    const double marker = missingMarker();
    const double bound = parameters_->nodataBound;
    const double missing = services.run.nodata;
    const bool scenario = parameters_->SzenUse == 1;
    // Scenario points are chosen by the cell centre; other scenarios need no coordinates.
    const bool scenarioPoints = scenario && parameters_->SzenMeth != 5 && parameters_->SzenMeth != 6;
    const bool zoned = statistic_ && services.run.zoneTables.codeToZone;
    const int* zoneIndex = services.run.zoneTables.codeToZone;
    const double highestCode = services.run.zoneTables.maxZoneCode;
    for (int r = services.run.firstRow; r <= services.run.lastRow; ++r) {
        const ColumnRange columns = catchmentColumns(services.run, r);
        double* result = grids_.resultGrid[r];
        const double* scaling = grids_.scalingGrid ? grids_.scalingGrid[r] : nullptr;
        const double* zones = grids_.zoneGrid ? grids_.zoneGrid[r] : nullptr;
        const ZoneStatistic::RowSums sums = zoned ? statistic_->rowSums(r) : ZoneStatistic::RowSums();
        const auto value = rowValue(r);
        int c = columns.first;
        while (next < runs.size() && runs[next].row < r) ++next;
        for (; next < runs.size() && runs[next].row == r; ++next) {
            const CellRun& run = runs[next];
            for (; c < run.first; ++c) result[c] = missing;  // another instance's cell, or a hole of the zone grid
            for (; c <= run.last; ++c) {
                double v = value(c);
                if (constant && v >= -bound) v = constantValue;
                if (!limits.apply(v)) {
                    v = marker;
                } else {
                    if (scenario)
                        v = applyScenario(v, r, c, scenarioPoints ? grids_.coordXGrid[r][c] : 0.0,
                                          scenarioPoints ? grids_.coordYGrid[r][c] : 0.0);
                    if (!std::isfinite(v)) v = marker;
                }
                if (scaling && v >= -bound && hasData(scaling[c], missing)) {
                    v *= scaling[c];
                    if (!std::isfinite(v)) v = marker;
                }
                const double stored = v >= -bound ? v : missing;
                result[c] = stored;
                if (sums.zones)
                    addToZone(sums, zoneIndex, highestCode, zones ? zones[c] : 0.0, c, stored, bound, missing);
            }
        }
        for (; c <= columns.last; ++c) result[c] = missing;
    }
}

void Interpolator::addKeptGridToStatistic() {
    if (!statistic_ || !services.run.zoneTables.codeToZone) return;
    const double bound = parameters_->nodataBound;
    const double missing = services.run.nodata;
    const int* zoneIndex = services.run.zoneTables.codeToZone;
    const double highestCode = services.run.zoneTables.maxZoneCode;
    for (const CellRun& run : cells_.runs()) {
        const ZoneStatistic::RowSums sums = statistic_->rowSums(run.row);
        if (!sums.zones) return;
        const double* result = grids_.resultGrid[run.row];
        const double* zones = grids_.zoneGrid ? grids_.zoneGrid[run.row] : nullptr;
        for (int c = run.first; c <= run.last; ++c)
            addToZone(sums, zoneIndex, highestCode, zones ? zones[c] : 0.0, c, result[c], bound, missing);
    }
}

void Interpolator::gatherIdwStations() {
    // Distances along the rotated x axis shrink by b/a with anisotropy.
    const int n = state_.stations[0].count;
    const std::size_t needed = static_cast<std::size_t>(n) + 1;
    const bool rotated = mesh_.anisotropyRatio < 1.0 && state_.stations[0].rotatedX.size() >= needed &&
                         state_.stations[0].rotatedY.size() >= needed;
    const std::vector<double>& xs = rotated ? state_.stations[0].rotatedX : state_.stations[0].x;
    const std::vector<double>& ys = rotated ? state_.stations[0].rotatedY : state_.stations[0].y;
    idwX_.clear();
    idwY_.clear();
    idwValues_.clear();
    for (int i = 1; i <= n; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        if (!(state_.stations[0].values[k] >= -parameters_->nodataBound)) continue;
        idwX_.push_back(xs[k]);
        idwY_.push_back(ys[k]);
        idwValues_.push_back(state_.stations[0].values[k]);
    }
}

double Interpolator::idwOfStationsAt(double x, double y) {
    // Weight 2 compares squared distances (maxDistance holds D2 [m2]) and
    // weight 1 plain ones: neither needs the power function.
    if (mesh_.idwWeightCode == 2000) return idwOfStations<2000>(x, y);
    if (mesh_.idwWeightCode == 1000) return idwOfStations<1000>(x, y);
    return idwOfStations<0>(x, y);
}

template <int WeightCode>
double Interpolator::idwOfStations(double x, double y) {
    // One plain loop over the step's valid stations, the weight code fixed at
    // compile time; the sums in station order, exactly as inverseDistance adds them.
    const std::size_t n = idwX_.size();
    const double* xs = idwX_.data();
    const double* ys = idwY_.data();
    const double* values = idwValues_.data();
    const double ratio = mesh_.anisotropyRatio < 1.0 ? mesh_.anisotropyRatio : 1.0;
    const double reach = parameters_->maxDistance;
    double weightSum = 0.0;
    double valueSum = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const double dx = (xs[k] - x) * ratio;
        const double dy = ys[k] - y;
        const double s = dx * dx + dy * dy;
        // A station on the point counts as one at a distance of 1 m.
        double weight;
        if (WeightCode == 2000) {
            const double s1 = s == 0.0 ? 1.0 : s;
            weight = s1 <= reach ? 1.0 / s1 : 0.0;
        } else if (WeightCode == 1000) {
            const double d = std::sqrt(s == 0.0 ? 1.0 : s);
            weight = d <= reach ? 1.0 / d : 0.0;
        } else {
            const double d = s <= 0.0 ? 1.0 : std::sqrt(s);
            weight = d <= reach ? std::pow(d, -parameters_->idwWeight) : 0.0;
        }
        if (weight > 0.0) {
            weightSum += weight;
            valueSum += weight * values[k];
        }
    }
    if (!(weightSum > 0.0)) return missingMarker();
    const double result = valueSum / weightSum;
    return std::isfinite(result) ? result : missingMarker();
}

bool Interpolator::everyCellInReach() const {
    // Plain inverse distance weighting only: anisotropy measures in its own frame.
    if (mesh_.anisotropyRatio < 1.0 || grids_.cellXGrid != grids_.coordXGrid || grids_.cellYGrid != grids_.coordYGrid)
        return false;
    // The cell centres farthest from a station are corners of the grid's
    // centre rectangle: a valid station within the maximum distance of all
    // four reaches every cell.
    const double west = services.run.xll + services.run.cellsize / 2,
                 east = services.run.xll + (services.run.ncols - 0.5) * services.run.cellsize;
    const double south = services.run.yll + services.run.cellsize / 2,
                 north = services.run.yll + (services.run.nrows - 0.5) * services.run.cellsize;
    for (int i = 1; i <= state_.stations[0].count; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        if (!(state_.stations[0].values[k] >= -parameters_->nodataBound)) continue;
        const double dx =
            std::max(std::fabs(state_.stations[0].x[k] - west), std::fabs(state_.stations[0].x[k] - east));
        const double dy =
            std::max(std::fabs(state_.stations[0].y[k] - south), std::fabs(state_.stations[0].y[k] - north));
        // As in inverseDistance, a station on the point counts as one at 1 m.
        const double s = dx * dx + dy * dy > 0.0 ? dx * dx + dy * dy : 1.0;
        // Weight code 2000 keeps the maximum distance squared [m2].
        const bool inReach =
            mesh_.idwWeightCode == 2000 ? s <= parameters_->maxDistance : std::sqrt(s) <= parameters_->maxDistance;
        if (inReach) return true;
    }
    return false;
}

double Interpolator::cellValue(int row, int col, double* scratch) {
    const double X = grids_.coordXGrid[row][col];
    const double Y = grids_.coordYGrid[row][col];
    const double z = grids_.elevationGrid[row][col];
    const double x = grids_.cellXGrid[row][col];
    const double y = grids_.cellYGrid[row][col];
    switch (parameters_->method) {
        case 1: {
            const double value = idwAt(x, y, scratch);
            if (value < -parameters_->nodataBound) warnNoStation("WARNING:  at x=", x, y);
            return value;
        }
        case 2:
        case 10:
            return evaluateRegression(row, col, X, Y, z);
        case 3:
        case 11: {
            const double idw = idwAt(x, y, scratch);
            if (idw < -parameters_->nodataBound) warnNoStation("WARNING: at x=", x, y);
            return mixRegressionAndIdw(evaluateRegression(row, col, X, Y, z), idw);
        }
        case 4:
            return findNearestStationValue(0, X, Y, scratch);
        case 5:
            return interpolateBilinear(0, row, col, x, y, scratch);
        case 6:
            return combineWithGradient(interpolateBilinear(0, row, col, x, y, scratch),
                                       interpolateBilinear(1, row, col, x, y, scratch), z);
        case 7:
        case 8:
            return splineValue(grids_.resultGrid[row][col],
                               grids_.secondResultGrid ? grids_.secondResultGrid[row][col] : services.run.nodata, x, y,
                               z, scratch);
        case 9: {
            // A hole of the grid file is missing, not a value of -9999.
            const double value = grids_.resultGrid[row][col];
            return value == services.run.nodata ? missingMarker() : value;
        }
        case 12:
            return nearestStationWithLapseRates(X, Y, z);
        default:
            return missingMarker();
    }
}

double Interpolator::idwAt(double x, double y, double* scratch) {
    return mesh_.anisotropyRatio < 1.0 ? interpolateIdwAnisotropic(0, x, y, scratch) : interpolateIdw(0, x, y, scratch);
}

double Interpolator::nearestStationWithLapseRates(double x, double y, double z) {
    // Without an upper lapse rate there is no inversion either.
    const bool inversion = parameters_->upperLapseRate > -9998.0;
    return computeThiessenLapseRate(x, y, z, parameters_->lapseRate, inversion ? parameters_->upperInversion : -9999.0,
                                    inversion ? parameters_->upperLapseRate : -9999.0);
}

double Interpolator::mixRegressionAndIdw(double regression, double idw) const {
    return ::mixRegressionAndIdw(regression, idw, parameters_->idwFraction, parameters_->nodataBound);
}

double Interpolator::combineWithGradient(double value, double gradient, double z) const {
    return ::combineWithGradient(value, gradient, z, parameters_->nodataBound);
}

double Interpolator::postProcess(double value, int row, int col, double x, double y) {
    double v = value;
    if (!valueLimits().apply(v)) return missingMarker();
    if (parameters_->SzenUse == 1) v = applyScenario(v, row, col, x, y);
    return std::isfinite(v) ? v : missingMarker();
}

double Interpolator::applyScenario(double value, int row, int col, double x, double y) {
    const double change = getScenarioValue(row, col, x, y);
    return parameters_->SzenMeth == 1 || parameters_->SzenMeth == 6 ? value + change : value * change;
}

ValueLimits Interpolator::valueLimits() const {
    const InterpolatorParameters& p = *parameters_;
    return ValueLimits{p.nodataBound,      p.scalingFactor, p.lowerLimit,
                       p.lowerReplacement, p.upperLimit,    p.upperReplacement};
}

void Interpolator::warnNoStation(const char* prefix, double x, double y) {
    if (!noStationWarning_) return;
    writeEntry(diagnostics, prefix, x, ", y=", y, " ", "no station within the specified search radius!");
}

void Interpolator::feedStatistic() {
    // The cells were added while they were computed, or from the kept grid.
    if (statistic_) statistic_->endStep(services.currentDate);
}

// ---- Point methods --------------------------------------------------------

bool Interpolator::hasNonZeroEntry(const int* values, int count) {
    if (!values) return false;
    for (int i = 1; i <= count; ++i)
        if (values[i] != 0) return true;
    return false;
}

double Interpolator::getScenarioValue(int row, int col, double x, double y) {
    // A scenario without a value at the cell changes nothing: 0 to add, 1 to multiply.
    const double neutral = parameters_->SzenMeth == 1 || parameters_->SzenMeth == 6 ? 0.0 : 1.0;
    if (parameters_->SzenMeth == 5 || parameters_->SzenMeth == 6) {
        if (!grids_.scenarioGrid || row < services.run.firstRow || row > services.run.lastRow || col < 1 ||
            col > services.run.ncols || !grids_.scenarioGrid[row])
            return neutral;
        const double value = grids_.scenarioGrid[row][col];
        return hasData(value, services.run.nodata) ? value : neutral;
    }
    double best = kScenarioSearchStart;
    double result = neutral;
    const std::vector<std::vector<double>>& points = parameters_->scenarioPoints;
    for (std::size_t p = 1; p < points.size() && p < state_.scenarioDayValues.size(); ++p) {
        const std::vector<double>& point = points[p];
        const double dx = point[1] - x;
        const double dy = point[2] - y;
        const double s = dx * dx + dy * dy;
        if (s <= best) {  // of equally near points the later one
            best = s;
            result = state_.scenarioDayValues[p];
        }
    }
    return result;
}

StationPoints Interpolator::stationPoints(int file, bool rotated) const {
    const StationSet& stations = state_.stations[file];
    StationPoints points;
    points.count = stations.count;
    // The rotated frame only where it was built for every station.
    const std::size_t needed = static_cast<std::size_t>(points.count) + 1;
    rotated = rotated && stations.rotatedX.size() >= needed && stations.rotatedY.size() >= needed;
    points.x = (rotated ? stations.rotatedX : stations.x).data();
    points.y = (rotated ? stations.rotatedY : stations.y).data();
    points.z = stations.elevation.data();
    points.values = stations.values.data();
    points.bound = parameters_->nodataBound;
    return points;
}

IdwWeighting Interpolator::idwWeighting() const {
    return IdwWeighting{mesh_.idwWeightCode, parameters_->idwWeight, parameters_->maxDistance};
}

double Interpolator::interpolateIdw(int file, double x, double y, double* scratch) {
    return inverseDistance(stationPoints(file, false), idwWeighting(), 1.0, x, y, scratch);
}

double Interpolator::interpolateIdwAnisotropic(int file, double x, double y, double* scratch) {
    // Distances along the rotated x axis shrink by b/a.
    return inverseDistance(stationPoints(file, true), idwWeighting(), mesh_.anisotropyRatio, x, y, scratch);
}

double Interpolator::findNearestStationValue(int file, double x, double y, double* scratch) {
    return nearestStationValue(stationPoints(file, false), x, y, scratch);
}

double Interpolator::computeThiessenLapseRate(double x, double y, double z, double lapse, double inversionHeight,
                                              double upperLapse) {
    const LapseRates rates{lapse, inversionHeight, upperLapse, parameters_->precipitationMode != 0};
    return ::nearestStationWithLapseRates(stationPoints(0, false), rates, x, y, z);
}

double Interpolator::evaluateRegression(int /*row*/, int /*col*/, double x, double y, double z) {
    return regressionLine().at(x, y, z);
}

RegressionLine Interpolator::regressionLine() const {
    // One coefficient set (1) serves every cell: no regression regions are set.
    return RegressionLine(state_.regression[1], parameters_->nodataBound, services.run.nodata);
}
