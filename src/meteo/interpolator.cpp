// Construction, destruction and the small operations of an interpolator.
#include "meteo/interpolator.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/failure_code.h"
#include "framework/output/zone_statistic.h"

namespace {

// Runs the format twice, first without a buffer to learn the length and then into a string of that
// size, so no text is cut off. The result is a new string, so an argument may point into the
// string the result is assigned to. A failing format gives an empty text.
__attribute__((format(printf, 1, 2))) std::string formatted(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // The first pass uses up the argument list it is given, so it works on a copy and the second
    // pass gets the untouched original.
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    // The size passed includes the terminating null, which lands on the one the string keeps
    // behind its last character.
    if (length > 0) std::vsnprintf(&text[0], text.size() + 1, format, arguments);
    va_end(arguments);
    return text;
}

// Shared by all interpolators of the process and read when an input is opened; a later change does
// not resize row blocks that are already allocated.
int blockBudgetBytes = Interpolator::kStationBlockBytes;

}  // namespace

// The lower limit of 1 keeps the budget positive. A budget smaller than one row still gives a
// block of one row, as the openers enforce.
void Interpolator::setBlockBytes(int bytes) { blockBudgetBytes = std::max(1, bytes); }

int Interpolator::blockBytes() { return blockBudgetBytes; }

// The name and the grid index are set before construct() because it uses both. A destructor does
// not run for an object whose constructor throws, so releaseAll() is handed over together with the
// set-up.
Interpolator::Interpolator(DiagnosticsStream* diagnostics, const std::string& name, const std::string& controlFileName,
                           int ownIndex, const HandOverSettings& settings, StatisticFileRecord* statisticRecords,
                           int statisticRecordCount)
    : ModelObject(diagnostics, controlFileName, settings),
      statisticRecords_(statisticRecords),
      statisticRecordCount_(statisticRecordCount) {
    moduleName = name;
    grids_.ownIndex = ownIndex;
    constructOrRelease(
        diagnostics, [&] { construct(settings); }, [&] { releaseAll(); });
}

// The order is fixed by what each step needs: the services come first, then the control section,
// whose method decides the size of the result grid and which inputs are opened. The inputs come
// last, when grids, dates and statistic are in place.
void Interpolator::construct(const HandOverSettings& settings) {
    writeEntry(diagnostics, "file ", "meteoint", ", compiled at ", __DATE__, ", ", __TIME__);
    writeEntry(diagnostics, "DEBUG: initializing interpolator for ", moduleName);
    services.takeHandOver(settings);
    start_ = settings.start;
    grids_.lookUp(services, moduleName);
    cells_.build(services.run, grids_.mpiRegions);
    // The caller chooses the entry, so it must lie within the table and have no name yet;
    // otherwise registering would overwrite the grid of another part.
    if (grids_.ownIndex < 1 || grids_.ownIndex > kLastSearchedGridIndex ||
        !services.run.gridRegistry->entry(grids_.ownIndex).gridName.empty()) {
        failWithEntry(diagnostics, exit_code::kGridTableFull, "FATAL: grid-table entry ", grids_.ownIndex,
                      " for the result grid of ", moduleName, " is not free");
    }

    readControlSection();

    // Method 9 holds all rows of the grid on every process, the other methods only the rows of
    // their own process. releaseAll() repeats this choice and has to change with it.
    const int first = parameters_->method == 9 ? 1 : services.run.firstRow;
    const int last = parameters_->method == 9 ? services.run.nrows : services.run.lastRow;
    // Values are interpolated for catchment cells only; a grid read from
    // files (method 9) is looked up at any point of the rectangle.
    grids_.resultGrid = parameters_->method == 9 ? matrix(first, last, 1, services.run.ncols, services.run.nrows)
                                                 : services.catchmentMatrix(first, last);
    // The registry is given the same first and last row as the allocation; releaseGrid() takes
    // them from there when it frees the grid.
    services.registerGrid(grids_.ownIndex, parameters_->resultGridFile, grids_.resultGrid, nullptr, 0, moduleName,
                          parameters_->resultWriteCode, first, last);
    // Until the first interpolation the held cells of this process show nodata rather than
    // whatever the memory contained.
    forEachHeldCell(grids_.resultGrid, services.run.firstRow, services.run.lastRow, services.run.ncols,
                    [&](int row, int col) { grids_.resultGrid[row][col] = services.run.nodata; });

    if (parameters_->SzenMeth == 5 || parameters_->SzenMeth == 6) setUpScenarioGrid();

    // The complement of N is -N-1, the missing marker as an integer: 9999 gives -10000. No
    // calendar date has such parts, so these dates stand for "no row read yet".
    const int noDate = ~parameters_->nodataBoundInt;
    for (int file = 0; file < 2; ++file) state_.rowDate[file] = StepDate{noDate, noDate, noDate, noDate};
    services.currentDate = StepDate{noDate, noDate, noDate, noDate};
    state_.endOfData = 0;

    // The description has to exist before the statistic is created, because the statistic writes
    // it into its header at once.
    buildDescription();
    createStatistic();

    // The conditions are separate, not alternatives, so a method that needs both stations and
    // regression opens both.
    if (usesStationFiles()) openStationFiles();
    if (usesRegressionFile()) openRegressionFile();
    if (parameters_->method == 9) openInputList();
}

// An index at or beyond the limit means that the table has no free entry left, so the run ends
// here and a caller gets only an index below the limit.
int Interpolator::takeFreeGridIndex() {
    const int index = services.run.gridRegistry->firstFree();
    if (index >= kGridTableLimit) {
        failWithEntry(diagnostics, exit_code::kGridTableFull, "FATAL: no more free grids in memeory, (max. ",
                      kGridTableLimit, ")!");
    }
    return index;
}

// The index is cleared first: 0 marks a grid without a registry entry. The month is checked before
// loading because it selects the grid, and a start date outside 1..12 has none.
void Interpolator::setUpScenarioGrid() {
    grids_.scenarioGridName = "scenariogrid_" + moduleName;
    grids_.scenarioGridIndex = 0;
    if (start_.month < 1 || start_.month > 12) {
        failWithEntry(diagnostics, exit_code::kControlFileError, "FATAL: no scenario grid for the start month ",
                      start_.month, " in ", moduleName);
    }
    loadScenarioGrid(start_.month);
}

// Each file goes through its header, the search for the start row and the allocation of its row
// block. The steps after the loop work on the station coordinates, so they need the headers. The
// date of the first row is taken last.
void Interpolator::openStationFiles() {
    for (int file = 0; file < parameters_->stationFileCount; ++file) {
        readStationHeader(file);
        // The first file has been read by now, so the second can be compared with it. The methods
        // with two files combine gradient and residual of the same station number, so number,
        // order and position of the stations must agree.
        if (file == 1) {
            const int n = state_.stations[0].count;
            if (state_.stations[1].count != n) {
                failWithEntry(diagnostics, exit_code::kStationFilesDisagree,
                              "FATAL: \n------- Error 73 in Interpolation input data ---------\n",
                              "meteorological station files ", parameters_->stationFileNames[1], " \nand ",
                              parameters_->stationFileNames[0], " contain a different number of stations \n(",
                              state_.stations[1].count, " and ", n, ", resp.)\n",
                              "these data has to be identical in both files for interpolation method 6\n",
                              "------- Program terminated due to input data error ---------\n\n");
            }
            // Stations are numbered from 1; element 0 is not compared.
            for (std::size_t j = 1; j <= static_cast<std::size_t>(n); ++j) {
                // The comparison is exact, without a tolerance: 512.0 in one file and 512.1 in the
                // other ends the run.
                if (state_.stations[1].elevation[j] == state_.stations[0].elevation[j] &&
                    state_.stations[1].x[j] == state_.stations[0].x[j] &&
                    state_.stations[1].y[j] == state_.stations[0].y[j])
                    continue;
                failWithEntry(diagnostics, exit_code::kStationFilesDisagree,
                              "FATAL: \n------- Error 73 in Interpolation input data ---------\n",
                              "Altitude and/or coordinates of station ", static_cast<int>(j),
                              " are different in\nmeteorological station files ", parameters_->stationFileNames[1],
                              "\nH: ", state_.stations[1].elevation[j], ",\tX: ", state_.stations[1].x[j],
                              "\tY: ", state_.stations[1].y[j], "\nand\n", parameters_->stationFileNames[0],
                              "\nH: ", state_.stations[0].elevation[j], ",\tX: ", state_.stations[0].x[j],
                              "\tY: ", state_.stations[0].y[j], "\n",
                              "These data has to be identical in both files for interpolation method 6\n",
                              "------- Program terminated due to input data error ---------\n\n");
            }
        }
        findStartInStationFile(file);
        // A rewind goes back to the start row of the run, not to the top of the file.
        state_.stationInput[file].rewindOffset = state_.stationInput[file].startOffset;
        // The block takes as many rows as fit into the budget. With 9 stations a row counts 8 x 10
        // + 16 = 96 bytes, so 9600 bytes hold 100 rows. If not even one row fits, the division
        // gives 0 and the block gets one row.
        const unsigned rowBytes = 8u * static_cast<unsigned>(state_.stations[file].count + 1) + 16u;
        const unsigned blockRows = static_cast<unsigned>(blockBytes()) / rowBytes;
        state_.stationInput[file].rows.allocate(blockRows > 0 ? static_cast<int>(blockRows) : 1,
                                                state_.stations[file].count + 1);
    }
    estimateMeshOrientation();
    // The slope is converted in place, so this line may run only once per object: 90 becomes
    // 1.5708, and a second pass would shrink it again. The rotation and anisotropy steps below
    // follow the conversion.
    mesh_.anisotropySlope *= 0.017453292519944444;  // degrees to radians
    buildRotatedCoordinateGrids();
    prepareAnisotropy();
    computeStationSpacing();
    // Only the bilinear methods need the four look-up stations of a cell, and only the spline
    // methods the station mesh. Both build on the coordinates prepared above.
    if (parameters_->method == 5 || parameters_->method == 6) chooseLookupStations(parameters_->stationFileCount);
    if (parameters_->method == 7 || parameters_->method == 8) buildStationMesh(0);
    takeRowDate();
}

// The regression file uses element 1 of the inputs and of the file names, also where it is the
// only file.
void Interpolator::openRegressionFile() {
    findStartInRegressionFile(1);
    state_.regressionInput[1].rewindOffset = state_.regressionInput[1].startOffset;
    // The integer division may give 0 for a small budget; at least one row is needed to read at
    // all.
    state_.regressionInput[1].rows.allocate(std::max(1, blockBytes() / kRegressionRowBytes), 12);
}

// The list of grids starts like a station file with one station, so the same header reader serves
// it. The header must be read first, as the georeference is taken from the elevation and
// coordinates of that single station.
void Interpolator::openInputList() {
    readStationHeader(0);
    findStartInInputList();
    state_.stationInput[0].rewindOffset = state_.stationInput[0].startOffset;
    // Line 2 of the list gives the cell size, lines 3 and 4 the lower-left
    // corner of the listed grids.
    services.setRasterGeoreference(state_.stations[0].x[1], state_.stations[0].y[1], state_.stations[0].elevation[1],
                                   grids_.zoneGrid);
    state_.stations[0].allValuesEqual = 0;
    takeRowDate();
    // The grid of the start row (currentGridFile) is the first to be read.
    state_.previousGridFile.clear();
}

// Puts method, sources and main settings into one line of text for the header of the statistic. It
// reads the parameters, so the control section must have been read before.
void Interpolator::buildDescription() {
    const InterpolatorParameters& p = *parameters_;
    const char* name = moduleName.c_str();
    const char* first = p.stationFileNames[0].c_str();
    const char* second = p.stationFileNames[1].c_str();
    // A local copy keeps the characters alive for the pointer taken from it below. Without a
    // registry the name stays empty.
    const std::string zoneFileName =
        services.run.gridRegistry ? services.run.gridRegistry->entry(1).fileName : std::string();
    const char* zones = zoneFileName.c_str();
    const char* control = controlFileName.c_str();
    const int columns = p.additionalColumns[0];
    // For power 2 the maximum distance is held squared, to match the squared distances of the
    // kernel, so the root brings it back to metres: 90000 is printed as 300.
    const double distance = std::floor(1000.0 * p.idwWeight) == 2000.0 ? std::sqrt(p.maxDistance) : p.maxDistance;
    switch (p.method) {
        case 1:
            descriptionText_ = formatted(
                "%s interpolated with idw from %s, zones from %s, weighting = %4.1f,  maxentf = %8.0f, control file "
                "%s, "
                "additional columns: %d",
                name, first, zones, p.idwWeight, distance, control, columns);
            break;
        // The text grows in three steps, each reading the former text as an argument. This works
        // because the new string is complete before it replaces the old one.
        case 2:
            descriptionText_ = formatted("%s interpolated with regression from ", name);
            descriptionText_ = formatted("%s %s,", descriptionText_.c_str(), p.regressionFileNames[1].c_str());
            descriptionText_ =
                formatted("%s zones from %s, control file: %s", descriptionText_.c_str(), zones, control);
            break;
        case 3:
            descriptionText_ = formatted(
                "%s interpolated with idw+regression from %s, zones from %s,weighting = %4.1f, fraction distance: = "
                "%4.1f max distance = %8.0f, control file %s, additional columns: %d",
                name, first, zones, p.idwWeight, p.idwFraction, distance, control, columns);
            break;
        case 4:
            descriptionText_ = formatted(
                "%s interpolated with Thiessen from %s, zones from %s, control file %s, additional columns: %d", name,
                first, zones, control, columns);
            break;
        case 5:
            descriptionText_ = formatted(
                "%s interpolated with bilinear interpolation from %s, zones from %s, control file %s, additional "
                "columns: %d",
                name, first, zones, control, columns);
            break;
        case 6:
        case 8:
            // Gradients and residuals, each from its own station file.
            descriptionText_ = formatted(
                "%s interpolated with %s of gradients (%s, add. col.: %d) and residuals (%s, add. col.: %d), linearly "
                "combined, zones from %s, control file %s",
                name, p.method == 6 ? "bilinear interpolation" : "bicubic spline interpolation", first, columns, second,
                p.additionalColumns[1], zones, control);
            break;
        case 7:
            descriptionText_ = formatted(
                "%s interpolated with bicubic spline interpolation (%s, add. col.: %d), zones from %s, control file %s",
                name, first, columns, zones, control);
            break;
        case 9:
            descriptionText_ = formatted(
                "%s read in from grids containing already interpolated data (%s, add. col.: %d) zones from %s, control "
                "file %s",
                name, first, columns, zones, control);
            break;
        case 10:
            descriptionText_ = formatted(
                "%s interpolated with elevation dependent regression for values taken from %s, control file %s", name,
                first, control);
            break;
        case 11:
            descriptionText_ = formatted(
                "%s interpolated with elevation dependent regression + idw, all values taken from %s, control file %s",
                name, first, control);
            break;
        case 12:
            descriptionText_ = formatted(
                "%s interpolated with Thiessen plus elevation lapserate, all values taken from %s, control file %s",
                name, first, control);
            break;
        default:  // the section admits methods 1..12 only
            break;
    }
}

// Needs the finished description. The zone table is copied with one record more than there are
// zones, as zones count from 1 and element 0 comes along.
void Interpolator::createStatistic() {
    // The statistic sums every step into the zone records it is given: it
    // works on a copy, so that the zone areas of the run's table stay as the
    // zones were ranked for the parts that read them.
    if (services.run.zoneTables.zoneTable)
        statisticZones_.assign(services.run.zoneTables.zoneTable,
                               services.run.zoneTables.zoneTable + std::max(services.run.zoneTables.zoneCount, 0) + 1);
    // The statistic keeps working on the buffer of this vector, so the vector must not be resized
    // or reassigned while the statistic exists.
    statisticZoneTable_ = services.run.zoneTables.zoneTable ? statisticZones_.data() : nullptr;
    // The statistic puts the output directory in front of a relative name.
    std::string fileName = parameters_->statisticFile;
    // The interpolator owns the statistic through a plain pointer; releaseAll() deletes it.
    statistic_ = new ZoneStatistic(diagnostics, services.run.zoneTables.relCellArea, services.run.nrows,
                                   services.run.ncols, statisticZoneTable_, services.run.zoneTables.zoneCount,
                                   parameters_->statisticCode, 3, fileName, services.run.output.DefaultOutputDirectory,
                                   services.run.output.listCount, services.run.output.list);
    statistic_->writeHeader(descriptionText_, "", statisticRecords_, statisticRecordCount_);
}

Interpolator::~Interpolator() {
    writeEntry(diagnostics, "DEBUG: deleting interpolator for ", moduleName);
    releaseAll();
}

// Frees a grid and takes it out of the registry if it is listed there. Index 0 stands for a grid
// that was never registered. The pointer is cleared, so a second call for the same grid does
// nothing.
void Interpolator::releaseGrid(Grid& grid, int index, int first, int last) {
    if (!grid) return;
    // The entry is removed only if it still refers to this very grid; an entry held by some other
    // grid is left alone and only the memory is freed.
    if (services.run.gridRegistry && index >= 1 && index <= kLastSearchedGridIndex &&
        services.run.gridRegistry->entry(index).grid == grid) {
        // The rows are read before the entry is removed. They replace the caller's, since a matrix
        // has to be freed with the bounds it was allocated with.
        first = services.run.gridRegistry->entry(index).firstRow;
        last = services.run.gridRegistry->entry(index).lastRow;
        services.unregisterGrid(index);
    }
    freeMatrix(grid, first, last, 1, services.run.ncols);
    grid = nullptr;
}

// Serves both the destructor and a failed set-up. Pointers and indices are reset after each
// release, so nothing is freed twice.
void Interpolator::releaseAll() {
    releaseGrid(grids_.scenarioGrid, grids_.scenarioGridIndex, services.run.firstRow, services.run.lastRow);
    releaseGrid(grids_.resultGrid, grids_.ownIndex, parameters_->method == 9 ? 1 : services.run.firstRow,
                parameters_->method == 9 ? services.run.nrows : services.run.lastRow);
    // The rotated coordinate grids are reached through their registry entries alone, so the
    // pointer is fetched from there. Setting the index to -1 makes a further pass skip them.
    for (int* index : {&grids_.rotatedXIndex, &grids_.rotatedYIndex}) {
        if (*index <= 0 || !services.run.gridRegistry) continue;
        Grid grid = services.run.gridRegistry->entry(*index).grid;
        releaseGrid(grid, *index, services.run.firstRow, services.run.lastRow);
        *index = -1;
    }
    // The statistic goes while its copy of the zone records, a member of this object, still
    // exists.
    delete statistic_;  // writes its pending rows
    statistic_ = nullptr;
    releaseGrid(grids_.secondResultGrid, 0, services.run.firstRow, services.run.lastRow);
    // All these matrices share one size counted from 1, so the mesh dimensions must still be those
    // of the allocation.
    for (Grid* mesh : {&mesh_.meshStations, &mesh_.meshX, &mesh_.meshY, &mesh_.meshValues, &mesh_.meshSecondDerivatives,
                       &mesh_.meshValues2, &mesh_.meshSecondDerivatives2}) {
        freeMatrix(*mesh, 1, mesh_.meshRows, 1, mesh_.meshColumns);
        *mesh = nullptr;
    }
    deleteSplineObject(mesh_.splines);
    mesh_.splines = nullptr;
    inputList_.close();
}

void Interpolator::setWarningSwitch(int flag) { noStationWarning_ = flag; }

void Interpolator::setHourShift(double hours) { services.period.hourShift = hours; }

// Before the first row has been taken this is the "no date" value set in construct(), not a
// calendar date.
StepDate Interpolator::getDataDate() { return services.currentDate; }

int Interpolator::isEndOfData() { return state_.endOfData ? 1 : 0; }

// Makes the date of the current data row the end of the period.
void Interpolator::setEndToCurrentDate() { setEndTime(services.currentDate); }

void Interpolator::flushStatistics() {
    if (statistic_) statistic_->flushRows();
}

void Interpolator::writeResultGrid() {
    // A kept grid is what the model used in this step: its files and
    // aggregates count it like any other.
    services.accumulateOutputGrids(grids_.ownIndex, 1, false);
}

// Every output is written in any case. Without a regression, or with a file other than 0 or 1, all
// of them receive the missing marker, so a caller tests the values instead of a return code.
// Element 0 is copied along, although the regression line uses only elements 1 to 3.
void Interpolator::getRegressionCoefficients(int file, double& bandLow, double& bandHigh, double intercepts[4],
                                             double slopes[4]) const {
    const bool available = parameters_->hasRegression() && (file == 0 || file == 1);
    const double marker = missingMarker();
    bandLow = available ? state_.regression[file].bandLow : marker;
    bandHigh = available ? state_.regression[file].bandHigh : marker;
    for (int i = 0; i < 4; ++i) {
        intercepts[i] = available ? state_.regression[file].intercepts[i] : marker;
        slopes[i] = available ? state_.regression[file].slopes[i] : marker;
    }
}

// Replaces the whole set at once, so bands, intercepts and slopes stay consistent. Unlike the
// getter, it treats an index outside 0..1 as fatal, because writing there would leave the array.
void Interpolator::setRegression(int set, const RegressionSet& coefficients) {
    if (set != 0 && set != 1) {
        failWithEntry(diagnostics, exit_code::kOtherFailure, "FATAL: regression set ", set, " outside 0..1 in ",
                      moduleName);
    }
    state_.regression[set] = coefficients;
}

// Copies only as many elements as both vectors have: with 6 elements held and 4 given, elements 0
// to 3 change and the last two keep their values. The number of stations never changes. Element 0
// is unused, so the value of station 1 must be in values[1].
void Interpolator::replaceStationValues(int file, const std::vector<double>& values) {
    if (file != 0 && file != 1) {
        failWithEntry(diagnostics, exit_code::kOtherFailure, "FATAL: station file ", file, " outside 0..1 in ",
                      moduleName);
    }
    std::vector<double>& current = state_.stations[file].values;
    const std::size_t count = std::min(current.size(), values.size());
    std::copy(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count), current.begin());
    // The flag for equal values is derived from the values, so it has to be renewed after they
    // change.
    updateAllValuesEqual(file);
}

// The array is read from element 1 to count, and empty entries are skipped. One ended input is
// enough for true. A count of 0 also gives true, so a run without interpolators counts as ended
// instead of waiting for data that never ends.
bool anyInputEnded(Interpolator* const* interpolators, int count) {
    if (count <= 0) return true;
    for (int i = 1; i <= count; ++i)
        if (interpolators[i] && interpolators[i]->isEndOfData()) return true;
    return false;
}
