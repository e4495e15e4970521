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
// model parts and says so in a WARNING, but its outputs (grid files,
// aggregates, zone statistic) count it as a step without data.
#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/catchment_cells.h"
#include "framework/ctrl_c_handler.h"
#include "framework/diagnostics_entry.h"
#include "framework/diagnostics_stream.h"
#include "framework/zone_statistic.h"
#include "meteo/interpolator.h"

namespace {

// Starting distances of the nearest-station searches [m2]: stations (and
// scenario points) farther away are never chosen.
const double kStationSearchStart = 1e20;
const double kScenarioSearchStart = 1e15;

}  // namespace

// ---- The step -------------------------------------------------------------

void Interpolator::interpolateStep(int hour, int day, int month, int year) {
    checkStepDate(hour, day, month, year);
    writeProgressLine(hour, day, month, year);
    if (SzenUse == 1) {
        if (SzenMeth == 5 || SzenMeth == 6) {
            if (currentMonth != scenarioGridMonth) loadScenarioGrid(currentMonth);
        } else {
            updateScenarioDayValues();
        }
    }
    if (method == 9) readStepGrid();

    if (statistic) statistic->resetStep();
    keptPreviousGrid_ = !stepHasData();
    if (!keptPreviousGrid_) {
        if (method == 7 || method == 8) resampleSplines();
        computeCells();
    } else {
        // Nothing to interpolate: the grid keeps the last values computed
        // (nodata before the first), and the log says they are old.
        writeEntry(diagnostics, "WARNING: no valid input data for ", moduleName, " at ", currentDay, ".", currentMonth,
                   ".", currentYear, " ", currentHour, ". h: the grid keeps the values of the previous step");
    }
    feedStatistic();
}

void Interpolator::checkStepDate(int hour, int day, int month, int year) {
    if (hour == currentHour && day == currentDay && month == currentMonth && year == currentYear) return;
    writeEntry(diagnostics, "FATAL: -----------------------------------------------------------------------------\n",
               "error in date columns of ", moduleName,
               "\n\nfirst Meteo data set (this is the set from which data is get:\n", day, ".", month, ".", year, " ",
               hour, ". h\n\nbut in ", moduleName, ":\n", currentDay, ".", currentMonth, ".", currentYear, " ",
               currentHour, ". h\n\n-----------------------------------------------------------------------------\n");
    throw 52;
}

void Interpolator::writeProgressLine(int hour, int day, int month, int year) {
    if (!progressLineDue(hour, day, month, year)) return;
    diagnostics->setWidth(20) << moduleName << " " << day << "." << month << "." << year << " " << hour << ". h ";
    if (SzenUse == 1) *diagnostics << "using scenarios!";
    writeEntry(diagnostics);
}

void Interpolator::loadScenarioGrid(int month) {
    if (month < 1 || month > 12) {
        writeEntry(diagnostics, "FATAL: no scenario grid for the month ", month, " in ", moduleName);
        throw 17;
    }
    // The entry of the loaded grid again; otherwise (first load, or another
    // part has taken it meanwhile) the first free one.
    const bool ownEntry = scenarioGrid && scenarioGridIndex >= 1 && scenarioGridIndex <= kLastSearchedGridIndex &&
                          gridTable[scenarioGridIndex].grid == scenarioGrid;
    const int index = ownEntry ? scenarioGridIndex : takeFreeGridIndex();
    // The new grid is read first: a failed read leaves the old one intact
    // and registered, so it is freed exactly once at the end of the run.
    const std::string& fileName = scenarioGridFiles[month];
    Grid fresh = nullptr;
    readGrid(fileName, fresh, 1, true, false, 0.0, false, true, false, false);
    releaseGrid(scenarioGrid, scenarioGridIndex, firstRow, lastRow);
    scenarioGrid = fresh;
    scenarioGridIndex = index;
    scenarioGridMonth = month;
    registerGrid(scenarioGridIndex, fileName, scenarioGrid, nullptr, 0, scenarioGridName, 0, firstRow, lastRow);
}

void Interpolator::updateScenarioDayValues() {
    const int m = currentMonth;
    const int day = currentDay;
    if (m < 1 || m > 12) return;
    const int next = m == 12 ? 1 : m + 1;
    const int previous = m == 1 ? 12 : m - 1;
    for (int p = 1; p <= SzenNum && p < static_cast<int>(scenarioTable.size()); ++p) {
        std::vector<double>& row = scenarioTable[static_cast<std::size_t>(p)];
        // Monthly values stand for the middle of their month (day 15/16):
        // the day's value lies on the line between two neighbouring months.
        const double here = row[static_cast<std::size_t>(m + 2)];
        if (day >= 16) {
            const double length = monthLength[m];
            row[15] = ((length - day + 15) * here + (day - 15) * row[static_cast<std::size_t>(next + 2)]) / length;
        } else {
            const double length = monthLength[previous];
            row[15] =
                ((length + day - 16) * here + (16 - day) * row[static_cast<std::size_t>(previous + 2)]) / length;
        }
    }
}

void Interpolator::readStepGrid() {
    std::string name = currentGridFile;
    if (name == "-9999") {
        if (previousGridFile.empty()) {
            writeEntry(diagnostics,
                       "FATAL: interpolation method 9 (read from grid) no valid grid name was found (-9999 as "
                       "input) and no last valid grid name present (i.e., simulation starts, when input list "
                       "file contains -9999 only)");
            throw 1050;
        }
        name = previousGridFile;
    }
    restoreDefaultCtrlC();
    readGrid(name, resultGrid, 0, false, false, 0.0, false, true, false, false);
    installCtrlCHandler();
    previousGridFile = name;
}

bool Interpolator::hasValidStation(int file) const {
    return firstValidStationValue(file) >= -nodataBound;
}

double Interpolator::firstValidStationValue(int file) const {
    for (int i = 1; i <= stationCount[file]; ++i) {
        const double value = stationValues[file][static_cast<std::size_t>(i)];
        if (value >= -nodataBound) return value;
    }
    return missingMarker();
}

bool Interpolator::stepHasData() {
    const bool regression = regIntercepts[1][1] >= -nodataBound;
    switch (method) {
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
    const bool constant = allValuesEqual[0] && (method == 1 || method == 4 || method == 5 || method == 7);
    const double constantValue = constant ? firstValidStationValue(0) : 0.0;
    // Where every cell has a station in reach the value needs no computing
    // (often: a dry day with 0 at every station).
    const bool constantEverywhere = constant && (method == 4 || (method == 1 && everyCellInReach()));
    if (constantEverywhere) {
        computeRuns([constantValue](int) { return [constantValue](int) { return constantValue; }; }, constant,
                    constantValue);
        return;
    }
    // The method is chosen once per step, and each reads only its own grids,
    // through row pointers looked up once per row.
    const RegressionLine line = regressionLine();
    const bool plane = line.c0 >= -nodataBound;  // the regression's plane trend needs x and y
    // Inverse distance weighting at the cell, with the warning when no station is in reach.
    const auto idwAt = [this](double x, double y, const char* warning) {
        const double value = idwOfStationsAt(x, y);
        if (value < -nodataBound) warnNoStation(warning, x, y);
        return value;
    };
    switch (method) {
        case 1:
            gatherIdwStations();
            computeRuns(
                [this, &idwAt](int r) {
                    const double* xs = cellXGrid[r];
                    const double* ys = cellYGrid[r];
                    return [xs, ys, &idwAt](int c) { return idwAt(xs[c], ys[c], "WARNING:  at x="); };
                },
                constant, constantValue);
            return;
        case 2:
        case 10:
            if (plane)
                computeRuns(
                    [this, &line](int r) {
                        const double* xs = coordXGrid[r];
                        const double* ys = coordYGrid[r];
                        const double* z = elevationGrid[r];
                        return [xs, ys, z, &line](int c) { return line.at(xs[c], ys[c], z[c]); };
                    },
                    constant, constantValue);
            else
                computeRuns(
                    [this, &line](int r) {
                        const double* z = elevationGrid[r];
                        return [z, &line](int c) { return line.at(0.0, 0.0, z[c]); };
                    },
                    constant, constantValue);
            return;
        case 3:
        case 11:
            gatherIdwStations();
            computeRuns(
                [this, &idwAt, &line](int r) {
                    const double* cellX = cellXGrid[r];
                    const double* cellY = cellYGrid[r];
                    const double* xs = coordXGrid[r];
                    const double* ys = coordYGrid[r];
                    const double* z = elevationGrid[r];
                    return [this, cellX, cellY, xs, ys, z, &idwAt, &line](int c) {
                        const double idw = idwAt(cellX[c], cellY[c], "WARNING: at x=");
                        return mixRegressionAndIdw(line.at(xs[c], ys[c], z[c]), idw);
                    };
                },
                constant, constantValue);
            return;
        default: {
            std::vector<double> scratch(static_cast<std::size_t>(stationCount[0]) + 1, 0.0);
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
    const double bound = nodataBound;
    const double missing = nodata;
    const bool scenario = SzenUse == 1;
    // Scenario points are chosen by the cell centre; other scenarios need no coordinates.
    const bool scenarioPoints = scenario && SzenMeth != 5 && SzenMeth != 6;
    const bool zoned = statistic && codeToZone;
    const int* zoneIndex = codeToZone;
    const double highestCode = maxZoneCode;
    for (int r = firstRow; r <= lastRow; ++r) {
        const ColumnRange columns = catchmentColumns(*this, r);
        double* result = resultGrid[r];
        const double* scaling = scalingGrid ? scalingGrid[r] : nullptr;
        const double* zones = zoneGrid ? zoneGrid[r] : nullptr;
        const ZoneStatistic::RowSums sums = zoned ? statistic->rowSums(r) : ZoneStatistic::RowSums();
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
                        v = applyScenario(v, r, c, scenarioPoints ? coordXGrid[r][c] : 0.0,
                                          scenarioPoints ? coordYGrid[r][c] : 0.0);
                    if (!std::isfinite(v)) v = marker;
                }
                if (scaling && v >= -bound && hasData(scaling[c], missing)) {
                    v *= scaling[c];
                    if (!std::isfinite(v)) v = marker;
                }
                const double stored = v >= -bound ? v : missing;
                result[c] = stored;
                // Missing cells would drag the zone means.
                if (!sums.zones || !(stored >= -bound) || stored == missing) continue;
                const double code = zones ? zones[c] : 0.0;
                if (code < 0.0 || code > highestCode) continue;
                ZoneStatistic::addToRow(sums, c, zoneIndex[static_cast<int>(code)], stored, 1.0);
            }
        }
        for (; c <= columns.last; ++c) result[c] = missing;
    }
}

void Interpolator::gatherIdwStations() {
    // Distances along the rotated x axis shrink by b/a with anisotropy.
    const int n = stationCount[0];
    const std::size_t needed = static_cast<std::size_t>(n) + 1;
    const bool rotated = anisotropyRatio < 1.0 && rotatedStationX[0].size() >= needed &&
                         rotatedStationY[0].size() >= needed;
    const std::vector<double>& xs = rotated ? rotatedStationX[0] : stationX[0];
    const std::vector<double>& ys = rotated ? rotatedStationY[0] : stationY[0];
    idwX_.clear();
    idwY_.clear();
    idwValues_.clear();
    for (int i = 1; i <= n; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        if (!(stationValues[0][k] >= -nodataBound)) continue;
        idwX_.push_back(xs[k]);
        idwY_.push_back(ys[k]);
        idwValues_.push_back(stationValues[0][k]);
    }
}

double Interpolator::idwOfStationsAt(double x, double y) {
    // Weight 2 compares squared distances (maxDistance holds D2 [m2]) and
    // weight 1 plain ones: neither needs the power function.
    if (idwWeightCode == 2000) return idwOfStations<2000>(x, y);
    if (idwWeightCode == 1000) return idwOfStations<1000>(x, y);
    return idwOfStations<0>(x, y);
}

template <int WeightCode>
double Interpolator::idwOfStations(double x, double y) {
    // One plain loop over the step's valid stations, the weight code fixed at
    // compile time; the sums in station order, exactly as idwCore adds them.
    const std::size_t n = idwX_.size();
    const double* xs = idwX_.data();
    const double* ys = idwY_.data();
    const double* values = idwValues_.data();
    const double ratio = anisotropyRatio < 1.0 ? anisotropyRatio : 1.0;
    const double reach = maxDistance;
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
            weight = d <= reach ? std::pow(d, -idwWeight) : 0.0;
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
    if (anisotropyRatio < 1.0 || cellXGrid != coordXGrid || cellYGrid != coordYGrid) return false;
    // The cell centres farthest from a station are corners of the grid's
    // centre rectangle: a valid station within the maximum distance of all
    // four reaches every cell.
    const double west = xll + cellsize / 2, east = xll + (ncols - 0.5) * cellsize;
    const double south = yll + cellsize / 2, north = yll + (nrows - 0.5) * cellsize;
    for (int i = 1; i <= stationCount[0]; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        if (!(stationValues[0][k] >= -nodataBound)) continue;
        const double dx = std::max(std::fabs(stationX[0][k] - west), std::fabs(stationX[0][k] - east));
        const double dy = std::max(std::fabs(stationY[0][k] - south), std::fabs(stationY[0][k] - north));
        // As in idwCore, a station on the point counts as one at 1 m.
        const double s = dx * dx + dy * dy > 0.0 ? dx * dx + dy * dy : 1.0;
        // Weight code 2000 keeps the maximum distance squared [m2].
        const bool inReach = idwWeightCode == 2000 ? s <= maxDistance : std::sqrt(s) <= maxDistance;
        if (inReach) return true;
    }
    return false;
}

double Interpolator::cellValue(int row, int col, double* scratch) {
    const double X = coordXGrid[row][col];
    const double Y = coordYGrid[row][col];
    const double z = elevationGrid[row][col];
    const double x = cellXGrid[row][col];
    const double y = cellYGrid[row][col];
    switch (method) {
        case 1: {
            const double value = idwAt(x, y, scratch);
            if (value < -nodataBound) warnNoStation("WARNING:  at x=", x, y);
            return value;
        }
        case 2:
        case 10:
            return evaluateRegression(row, col, X, Y, z);
        case 3:
        case 11: {
            const double idw = idwAt(x, y, scratch);
            if (idw < -nodataBound) warnNoStation("WARNING: at x=", x, y);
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
            return splineValue(resultGrid[row][col], secondResultGrid ? secondResultGrid[row][col] : nodata, x, y,
                               z, scratch);
        case 9: {
            // A hole of the grid file is missing, not a value of -9999.
            const double value = resultGrid[row][col];
            return value == nodata ? missingMarker() : value;
        }
        case 12:
            return nearestStationWithLapseRates(X, Y, z);
        default:
            return missingMarker();
    }
}

double Interpolator::idwAt(double x, double y, double* scratch) {
    return anisotropyRatio < 1.0 ? interpolateIdwAnisotropic(0, x, y, scratch) : interpolateIdw(0, x, y, scratch);
}

double Interpolator::nearestStationWithLapseRates(double x, double y, double z) {
    // Without an upper lapse rate there is no inversion either.
    const bool inversion = upperLapseRate > -9998.0;
    return computeThiessenLapseRate(x, y, z, lapseRate, inversion ? upperInversion : -9999.0,
                                    inversion ? upperLapseRate : -9999.0);
}

double Interpolator::mixRegressionAndIdw(double regression, double idw) const {
    // Either part missing: the other one alone (both missing: missing).
    if (!(regression >= -nodataBound)) return idw;
    if (!(idw >= -nodataBound)) return regression;
    return (1.0 - idwFraction) * regression + idwFraction * idw;
}

double Interpolator::combineWithGradient(double value, double gradient, double z) const {
    // value [unit] + gradient [unit/m] x elevation [m]; without either the cell has no value.
    if (!(value >= -nodataBound) || !(gradient >= -nodataBound)) return missingMarker();
    return value + gradient * z;
}

double Interpolator::postProcess(double value, int row, int col, double x, double y) {
    double v = value;
    if (!valueLimits().apply(v)) return missingMarker();
    if (SzenUse == 1) v = applyScenario(v, row, col, x, y);
    return std::isfinite(v) ? v : missingMarker();
}

double Interpolator::applyScenario(double value, int row, int col, double x, double y) {
    const double change = getScenarioValue(row, col, x, y);
    return SzenMeth == 1 || SzenMeth == 6 ? value + change : value * change;
}

Interpolator::ValueLimits Interpolator::valueLimits() const {
    return ValueLimits{nodataBound, scalingFactor, lowerLimit, lowerReplacement, upperLimit, upperReplacement};
}

void Interpolator::warnNoStation(const char* prefix, double x, double y) {
    if (!noStationWarning) return;
    writeEntry(diagnostics, prefix, x, ", y=", y, " ", "no station within the specified search radius!");
}

void Interpolator::feedStatistic() {
    // The cells were added while they were computed; a kept grid is no new
    // data: the zones get no valid cell (missing).
    if (statistic) statistic->endStep(currentYear, currentMonth, currentDay, currentHour);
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
    const double neutral = SzenMeth == 1 || SzenMeth == 6 ? 0.0 : 1.0;
    if (SzenMeth == 5 || SzenMeth == 6) {
        if (!scenarioGrid || row < firstRow || row > lastRow || col < 1 || col > ncols || !scenarioGrid[row])
            return neutral;
        const double value = scenarioGrid[row][col];
        return hasData(value, nodata) ? value : neutral;
    }
    double best = kScenarioSearchStart;
    double result = neutral;
    for (int p = 1; p <= SzenNum && p < static_cast<int>(scenarioTable.size()); ++p) {
        const std::vector<double>& point = scenarioTable[static_cast<std::size_t>(p)];
        const double dx = point[1] - x;
        const double dy = point[2] - y;
        const double s = dx * dx + dy * dy;
        if (s <= best) {  // of equally near points the later one
            best = s;
            result = point[15];
        }
    }
    return result;
}

double Interpolator::interpolateIdw(int file, double x, double y, double* scratch) {
    return idwCore(file, stationX[file], stationY[file], x, y, 1.0, scratch);
}

double Interpolator::interpolateIdwAnisotropic(int file, double x, double y, double* scratch) {
    // Distances along the rotated x axis shrink by b/a.
    const std::size_t needed = static_cast<std::size_t>(stationCount[file]) + 1;
    const bool rotated = rotatedStationX[file].size() >= needed && rotatedStationY[file].size() >= needed;
    return idwCore(file, rotated ? rotatedStationX[file] : stationX[file],
                   rotated ? rotatedStationY[file] : stationY[file], x, y, anisotropyRatio, scratch);
}

double Interpolator::idwCore(int file, const std::vector<double>& xs, const std::vector<double>& ys, double x,
                              double y, double ratio, double* scratch) {
    const int n = stationCount[file];
    const std::vector<double>& values = stationValues[file];
    // Weight 2 compares squared distances (maxDistance holds D2 [m2]) and
    // weight 1 plain ones: neither needs the power function.
    const int code = idwWeightCode;
    double weightSum = 0.0;
    double valueSum = 0.0;
    for (int i = 1; i <= n; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        double weight = 0.0;
        const double value = values[k];
        if (value >= -nodataBound) {
            const double dx = (xs[k] - x) * ratio;
            const double dy = ys[k] - y;
            double s = dx * dx + dy * dy;
            // A station on the point counts as one at a distance of 1 m.
            if (code == 2000) {
                if (s == 0.0) s = 1.0;
                weight = s <= maxDistance ? 1.0 / s : 0.0;
            } else if (code == 1000) {
                if (s == 0.0) s = 1.0;
                const double d = std::sqrt(s);
                weight = d <= maxDistance ? 1.0 / d : 0.0;
            } else {
                const double d = s <= 0.0 ? 1.0 : std::sqrt(s);
                weight = d <= maxDistance ? std::pow(d, -idwWeight) : 0.0;
            }
        }
        if (scratch) scratch[i] = weight;
        if (weight > 0.0) {
            weightSum += weight;
            valueSum += weight * value;
        }
    }
    if (n <= 0 || !(weightSum > 0.0)) return missingMarker();
    const double result = valueSum / weightSum;
    return std::isfinite(result) ? result : missingMarker();
}

double Interpolator::findNearestStationValue(int file, double x, double y, double* scratch) {
    double best = kStationSearchStart;
    double result = missingMarker();
    for (int i = 1; i <= stationCount[file]; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        const double value = stationValues[file][k];
        if (!(value >= -nodataBound)) continue;
        const double dx = stationX[file][k] - x;
        const double dy = stationY[file][k] - y;
        const double s = dx * dx + dy * dy;
        if (scratch) scratch[i] = s;
        if (s <= best) {  // of equally near stations the later one
            best = s;
            result = value;
        }
    }
    return result;
}

double Interpolator::computeThiessenLapseRate(double x, double y, double z, double lapse, double inversionHeight,
                                               double upperLapse) {
    double best = kStationSearchStart;
    int chosen = 0;
    for (int i = 1; i <= stationCount[0]; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        if (!(stationValues[0][k] >= -nodataBound)) continue;
        const double dx = stationX[0][k] - x;
        const double dy = stationY[0][k] - y;
        const double s = dx * dx + dy * dy;
        if (s < best) {  // of equally near stations the earlier one
            best = s;
            chosen = i;
        }
    }
    if (chosen == 0) return missingMarker();
    const double v = stationValues[0][static_cast<std::size_t>(chosen)];
    const double zs = stationElevation[0][static_cast<std::size_t>(chosen)];
    // No precipitation at the station: none anywhere it stands for.
    if (precipitationMode && v == 0.0) return 0.0;
    if (!(inversionHeight > -9998.0)) return v + lapse * (z - zs);
    // Below the inversion the lapse rate [unit/m], above it the upper one;
    // a path crossing the inversion takes each rate for its own part.
    if (zs <= inversionHeight) {
        if (z <= inversionHeight) return v + lapse * (z - zs);
        return v + lapse * (inversionHeight - zs) + upperLapse * (z - inversionHeight);
    }
    if (z > inversionHeight) return v + upperLapse * (z - zs);
    return v + upperLapse * (inversionHeight - zs) + lapse * (z - inversionHeight);
}

double Interpolator::evaluateRegression(int /*row*/, int /*col*/, double x, double y, double z) {
    return regressionLine().at(x, y, z);
}

Interpolator::RegressionLine Interpolator::regressionLine() const {
    // One coefficient set (1) serves every cell: no regression regions are set.
    const int k = 1;
    return RegressionLine{regIntercepts[k][1], regIntercepts[k][2], regIntercepts[k][3], regSlopes[k][1],
                          regSlopes[k][2],     regSlopes[k][3],     regC0[k],            regCx[k],
                          regCy[k],            regBandLow[k],       regBandHigh[k],      nodataBound,
                          nodata};
}
