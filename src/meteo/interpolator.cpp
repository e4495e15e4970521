// Construction, destruction and the small operations of an interpolator.
#include "meteo/interpolator.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "framework/diagnostics_entry.h"
#include "framework/diagnostics_stream.h"
#include "framework/zone_statistic.h"

namespace {

__attribute__((format(printf, 1, 2))) std::string formatted(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(&text[0], text.size() + 1, format, arguments);
    va_end(arguments);
    return text;
}

int blockBudgetBytes = Interpolator::kStationBlockBytes;

}  // namespace

void Interpolator::setBlockBytes(int bytes) { blockBudgetBytes = std::max(1, bytes); }

int Interpolator::blockBytes() { return blockBudgetBytes; }

Interpolator::Interpolator(int& error, DiagnosticsStream* diagnostics, const std::string& name,
                             const std::string& controlFileName, int ownIndex, const HandOverSettings& settings,
                             StatisticFileRecord* statisticRecords, int statisticRecordCount)
    : ModelObject(diagnostics, controlFileName, settings),
      ownIndex(ownIndex),
      statisticRecords_(statisticRecords),
      statisticRecordCount_(statisticRecordCount) {
    error = 0;
    moduleName = name;
    try {
        construct(settings);
    } catch (int code) {
        error = code;
        releaseAll();
        throw;
    } catch (...) {
        error = 103;
        releaseAll();
        throw 103;
    }
}

void Interpolator::construct(const HandOverSettings& settings) {
    writeEntry(diagnostics, "file ", "meteoint", ", compiled at ", __DATE__, ", ", __TIME__);
    writeEntry(diagnostics, "DEBUG: initializing interpolator for ", moduleName);
    takeHandOver(settings);
    startHour = settings.startHour;
    startDay = settings.startDay;
    startMonth = settings.startMonth;
    startYear = settings.startYear;
    if (gridTable) {
        zoneGrid = gridTable[1].grid;
        elevationGrid = gridTable[2].grid;
    }
    rotatedXIndex = rotatedYIndex = -1;

    if (findGrid("RelCellArea", false) == 0) {
        writeEntry(diagnostics,
                   "FATAL: \n-----------------------------------------------------------\nKorvo-NUB no longer "
                   "works without a RelCellArea-Grid.\nIf this message appears, then something is wrong with "
                   "the code,\nso please contact the author.\n"
                   "-----------------------------------------------------------\n\n");
        throw 74;
    }
    coordXGrid = cellXGrid = gridTable[requireGrid("CoordX")].grid;
    coordYGrid = cellYGrid = gridTable[requireGrid("CoordY")].grid;
    // Without "MPIRegions" every cell belongs to this instance.
    const int regionsIndex = findGrid("MPIRegions", false);
    if (regionsIndex > 0) mpiRegions = gridTable[regionsIndex].grid;
    cells_.build(*this, mpiRegions);
    if (ownIndex < 1 || ownIndex > kLastSearchedGridIndex || !gridTable[ownIndex].gridName.empty()) {
        writeEntry(diagnostics, "FATAL: grid-table entry ", ownIndex, " for the result grid of ", moduleName,
                   " is not free");
        throw 12;
    }

    readControlSection();

    const int first = method == 9 ? 1 : firstRow;
    const int last = method == 9 ? nrows : lastRow;
    // Values are interpolated for catchment cells only; a grid read from
    // files (method 9) is looked up at any point of the rectangle.
    resultGrid = method == 9 ? matrix(first, last, 1, ncols, nrows) : catchmentMatrix(first, last);
    registerGrid(ownIndex, resultGridFile, resultGrid, nullptr, 0, moduleName, resultWriteCode, first, last);
    forEachHeldCell(resultGrid, firstRow, lastRow, ncols, [&](int row, int col) { resultGrid[row][col] = nodata; });

    if (SzenMeth == 5 || SzenMeth == 6) setUpScenarioGrid();

    const int noDate = ~nodataBoundInt;
    for (int file = 0; file < 2; ++file) rowHour[file] = rowDay[file] = rowMonth[file] = rowYear[file] = noDate;
    currentHour = currentDay = currentMonth = currentYear = noDate;
    endOfData = 0;

    buildDescription();
    createStatistic();

    if (usesStationFiles()) openStationFiles();
    if (usesRegressionFile()) openRegressionFile();
    if (method == 9) openInputList();

    const int scalingIndex = findGrid("ScalingGrid_" + moduleName, false);
    if (scalingIndex > 0) scalingGrid = gridTable[scalingIndex].grid;
}

int Interpolator::takeFreeGridIndex() {
    const int index = firstFreeGridIndex(gridTable);
    if (index >= kGridTableLimit) {
        writeEntry(diagnostics, "FATAL: no more free grids in memeory, (max. ", kGridTableLimit, ")!");
        throw 12;
    }
    return index;
}

void Interpolator::setUpScenarioGrid() {
    scenarioGridName = "scenariogrid_" + moduleName;
    scenarioGridIndex = 0;
    if (startMonth < 1 || startMonth > 12) {
        writeEntry(diagnostics, "FATAL: no scenario grid for the start month ", startMonth, " in ", moduleName);
        throw 17;
    }
    loadScenarioGrid(startMonth);
}

void Interpolator::openStationFiles() {
    for (int file = 0; file < stationFileCount; ++file) {
        readStationHeader(file);
        if (file == 1) {
            const int n = stationCount[0];
            if (stationCount[1] != n) {
                writeEntry(diagnostics, "FATAL: \n------- Error 73 in Interpolation input data ---------\n",
                           "meteorological station files ", stationFileNames[1], " \nand ", stationFileNames[0],
                           " contain a different number of stations \n(", stationCount[1], " and ", n, ", resp.)\n",
                           "these data has to be identical in both files for interpolation method 6\n",
                           "------- Program terminated due to input data error ---------\n\n");
                throw 73;
            }
            for (std::size_t j = 1; j <= static_cast<std::size_t>(n); ++j) {
                if (stationElevation[1][j] == stationElevation[0][j] && stationX[1][j] == stationX[0][j] &&
                    stationY[1][j] == stationY[0][j])
                    continue;
                writeEntry(diagnostics, "FATAL: \n------- Error 73 in Interpolation input data ---------\n",
                           "Altitude and/or coordinates of station ", static_cast<int>(j),
                           " are different in\nmeteorological station files ", stationFileNames[1],
                           "\nH: ", stationElevation[1][j], ",\tX: ", stationX[1][j], "\tY: ", stationY[1][j],
                           "\nand\n", stationFileNames[0], "\nH: ", stationElevation[0][j], ",\tX: ", stationX[0][j],
                           "\tY: ", stationY[0][j], "\n",
                           "These data has to be identical in both files for interpolation method 6\n",
                           "------- Program terminated due to input data error ---------\n\n");
                throw 73;
            }
        }
        findStartInStationFile(file);
        stationRewindOffset[file] = stationStartOffset[file];
        const unsigned rowBytes = 8u * static_cast<unsigned>(stationCount[file] + 1) + 16u;
        const unsigned blockRows = static_cast<unsigned>(blockBytes()) / rowBytes;
        stationRows[file].allocate(blockRows > 0 ? static_cast<int>(blockRows) : 1, stationCount[file] + 1);
    }
    estimateMeshOrientation();
    anisotropySlope *= 0.017453292519944444;  // degrees to radians
    buildRotatedCoordinateGrids();
    prepareAnisotropy();
    computeStationSpacing();
    if (method == 5 || method == 6) chooseLookupStations(stationFileCount);
    if (method == 7 || method == 8) buildStationMesh(0);
    takeRowDate();
}

void Interpolator::openRegressionFile() {
    findStartInRegressionFile(1);
    regressionRewindOffset[1] = regressionStartOffset[1];
    regressionRows[1].allocate(std::max(1, blockBytes() / kRegressionRowBytes), 12);
}

void Interpolator::openInputList() {
    readStationHeader(0);
    findStartInInputList();
    stationRewindOffset[0] = stationStartOffset[0];
    // Line 2 of the list gives the cell size, lines 3 and 4 the lower-left
    // corner of the listed grids.
    setRasterGeoreference(stationX[0][1], stationY[0][1], stationElevation[0][1], zoneGrid);
    allValuesEqual[0] = 0;
    takeRowDate();
    // The grid of the start row (currentGridFile) is the first to be read.
    previousGridFile.clear();
}

void Interpolator::buildDescription() {
    const char* name = moduleName.c_str();
    const char* first = stationFileNames[0].c_str();
    const char* second = stationFileNames[1].c_str();
    const std::string zoneFileName = gridTable ? gridTable[1].fileName : std::string();
    const char* zones = zoneFileName.c_str();
    const char* control = controlFileName.c_str();
    const int columns = additionalColumns[0];
    const double distance = std::floor(1000.0 * idwWeight) == 2000.0 ? std::sqrt(maxDistance) : maxDistance;
    switch (method) {
    case 1:
        descriptionText = formatted(
            "%s interpolated with idw from %s, zones from %s, weighting = %4.1f,  maxentf = %8.0f, control file %s, "
            "additional columns: %d",
            name, first, zones, idwWeight, distance, control, columns);
        break;
    case 2:
        descriptionText = formatted("%s interpolated with regression from ", name);
        descriptionText = formatted("%s %s,", descriptionText.c_str(), regressionFileNames[1].c_str());
        descriptionText = formatted("%s zones from %s, control file: %s", descriptionText.c_str(), zones, control);
        break;
    case 3:
        descriptionText = formatted(
            "%s interpolated with idw+regression from %s, zones from %s,weighting = %4.1f, fraction distance: = "
            "%4.1f max distance = %8.0f, control file %s, additional columns: %d",
            name, first, zones, idwWeight, idwFraction, distance, control, columns);
        break;
    case 4:
        descriptionText = formatted(
            "%s interpolated with Thiessen from %s, zones from %s, control file %s, additional columns: %d", name,
            first, zones, control, columns);
        break;
    case 5:
        descriptionText = formatted(
            "%s interpolated with bilinear interpolation from %s, zones from %s, control file %s, additional "
            "columns: %d",
            name, first, zones, control, columns);
        break;
    case 6:
    case 8:
        // Gradients and residuals, each from its own station file.
        descriptionText = formatted(
            "%s interpolated with %s of gradients (%s, add. col.: %d) and residuals (%s, add. col.: %d), linearly "
            "combined, zones from %s, control file %s",
            name, method == 6 ? "bilinear interpolation" : "bicubic spline interpolation", first, columns, second,
            additionalColumns[1], zones, control);
        break;
    case 7:
        descriptionText = formatted(
            "%s interpolated with bicubic spline interpolation (%s, add. col.: %d), zones from %s, control file %s",
            name, first, columns, zones, control);
        break;
    case 9:
        descriptionText = formatted(
            "%s read in from grids containing already interpolated data (%s, add. col.: %d) zones from %s, control "
            "file %s",
            name, first, columns, zones, control);
        break;
    case 10:
        descriptionText = formatted(
            "%s interpolated with elevation dependent regression for values taken from %s, control file %s", name,
            first, control);
        break;
    case 11:
        descriptionText = formatted(
            "%s interpolated with elevation dependent regression + idw, all values taken from %s, control file %s",
            name, first, control);
        break;
    case 12:
        descriptionText = formatted(
            "%s interpolated with Thiessen plus elevation lapserate, all values taken from %s, control file %s", name,
            first, control);
        break;
    default:
        writeEntry(diagnostics, "FATAL: error! interpolation method has to range from 1..12 (here: ", method, ")\n");
        throw 53;
    }
}

void Interpolator::createStatistic() {
    int statisticError = 0;
    // The statistic sums every step into the zone records it is given: it
    // works on a copy, so that the zone areas of the run's table stay as the
    // zones were ranked for the parts that read them.
    if (zoneTable) statisticZones_.assign(zoneTable, zoneTable + std::max(zoneCount, 0) + 1);
    statisticZoneTable_ = zoneTable ? statisticZones_.data() : nullptr;
    statistic = new ZoneStatistic(statisticError, diagnostics, relCellArea, nrows, ncols, statisticZoneTable_,
                                   zoneCount, statisticCode, 3, statisticFile, DefaultOutputDirectory, outputListCount,
                                   outputList);
    if (statisticError != 0) throw statisticError;
    statistic->writeHeader(descriptionText, "", statisticRecords_, statisticRecordCount_);
}

Interpolator::~Interpolator() {
    writeEntry(diagnostics, "DEBUG: deleting interpolator for ", moduleName);
    releaseAll();
}

void Interpolator::releaseGrid(Grid& grid, int index, int first, int last) {
    if (!grid) return;
    if (gridTable && index >= 1 && index <= kLastSearchedGridIndex && gridTable[index].grid == grid) {
        first = gridTable[index].firstRow;
        last = gridTable[index].lastRow;
        unregisterGrid(index);
    }
    freeMatrix(grid, first, last, 1, ncols);
    grid = nullptr;
}

void Interpolator::releaseAll() {
    releaseGrid(scenarioGrid, scenarioGridIndex, firstRow, lastRow);
    releaseGrid(resultGrid, ownIndex, method == 9 ? 1 : firstRow, method == 9 ? nrows : lastRow);
    for (int* index : {&rotatedXIndex, &rotatedYIndex}) {
        if (*index <= 0 || !gridTable) continue;
        Grid grid = gridTable[*index].grid;
        releaseGrid(grid, *index, firstRow, lastRow);
        *index = -1;
    }
    delete statistic;  // writes its pending rows
    statistic = nullptr;
    releaseGrid(secondResultGrid, 0, firstRow, lastRow);
    noDataGrid_.reset();
    for (Grid* mesh :
         {&meshStations, &meshX, &meshY, &meshValues, &meshSecondDerivatives, &meshValues2, &meshSecondDerivatives2}) {
        freeMatrix(*mesh, 1, meshRows, 1, meshColumns);
        *mesh = nullptr;
    }
    deleteSplineObject(splines);
    splines = nullptr;
    inputList.close();
}

bool Interpolator::usesStationFiles() const { return method >= 1 && method <= 12 && method != 2 && method != 9; }

void Interpolator::setWarningSwitch(int flag) { noStationWarning = flag; }

void Interpolator::setHourShift(double hours) { hourShift = hours; }

void Interpolator::getDataDate(int& hour, int& day, int& month, int& year) {
    hour = currentHour;
    day = currentDay;
    month = currentMonth;
    year = currentYear;
}

int Interpolator::isEndOfData() { return endOfData ? 1 : 0; }

void Interpolator::setEndToCurrentDate() { setEndTime(currentYear, currentMonth, currentDay, currentHour); }

void Interpolator::flushStatistics() {
    if (statistic) statistic->flushRows();
}

std::shared_ptr<NodataGrid> sharedNodataGrid(int rowCount, int ncols, double nodata) {
    static std::mutex guard;
    static std::weak_ptr<NodataGrid> lastMade;
    const std::lock_guard<std::mutex> lock(guard);
    std::shared_ptr<NodataGrid> grid = lastMade.lock();
    if (grid && grid->rowCount == rowCount && grid->ncols == ncols &&
        std::memcmp(&grid->nodata, &nodata, sizeof nodata) == 0)
        return grid;
    grid = std::make_shared<NodataGrid>();
    grid->rowCount = rowCount;
    grid->ncols = ncols;
    grid->nodata = nodata;
    const std::size_t columns = static_cast<std::size_t>(ncols) + 1;
    grid->values.assign((static_cast<std::size_t>(rowCount) + 1) * columns, nodata);
    grid->rows.resize(static_cast<std::size_t>(rowCount) + 1);
    for (std::size_t row = 0; row < grid->rows.size(); ++row) grid->rows[row] = grid->values.data() + row * columns;
    lastMade = grid;
    return grid;
}

void Interpolator::writeResultGrid() {
    if (!keptPreviousGrid_ || !gridTable || gridTable[ownIndex].grid != resultGrid) {
        accumulateOutputGrids(ownIndex, 1, false);
        return;
    }
    // The kept grid is old data: the outputs of this step see a grid without
    // data (files hold nodata, sums, means and extremes leave the step out),
    // while the model parts go on with the kept values. The stand-in grid is
    // taken at the first such step and serves every later one; it is shared
    // with the other interpolators, as it is only read.
    const int last = method == 9 ? nrows : lastRow;
    if (!noDataGrid_) noDataGrid_ = sharedNodataGrid(std::max(last, nrows), ncols, nodata);
    struct Restore {
        GridTableEntry& entry;
        Grid grid;
        ~Restore() { entry.grid = grid; }
    } restore{gridTable[ownIndex], resultGrid};
    gridTable[ownIndex].grid = noDataGrid_->rows.data();
    accumulateOutputGrids(ownIndex, 1, false);
}

void Interpolator::getRegressionCoefficients(int file, double& bandLow, double& bandHigh, double intercepts[4],
                                              double slopes[4]) const {
    const bool available = (method == 2 || method == 3 || method == 10 || method == 11) && (file == 0 || file == 1);
    const double marker = missingMarker();
    bandLow = available ? regBandLow[file] : marker;
    bandHigh = available ? regBandHigh[file] : marker;
    for (int i = 0; i < 4; ++i) {
        intercepts[i] = available ? regIntercepts[file][i] : marker;
        slopes[i] = available ? regSlopes[file][i] : marker;
    }
}

void Interpolator::setRegressionCoefficients(int file, const double intercepts[4], const double slopes[4],
                                              double bandHigh) {
    if (file != 0 && file != 1) {
        writeEntry(diagnostics, "FATAL: regression set ", file, " outside 0..1 in ", moduleName);
        throw 103;
    }
    for (int i = 0; i < 4; ++i) {
        regIntercepts[file][i] = intercepts[i];
        regSlopes[file][i] = slopes[i];
    }
    regBandHigh[file] = bandHigh;
}

bool anyInputEnded(Interpolator* const* interpolators, int count) {
    if (count <= 0) return true;
    for (int i = 1; i <= count; ++i)
        if (interpolators[i] && interpolators[i]->isEndOfData()) return true;
    return false;
}
