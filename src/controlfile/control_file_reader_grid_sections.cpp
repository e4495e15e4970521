// The grid sections of the control file ("[zone_grid]", "[elevation_model]",
// "[standard_grids]"), the geometry of the model grid from the zone grid's
// header, and the zone tables ranked from the zone grid.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "controlfile/control_file_reader.h"
#include "controlfile/general_section_definitions.h"
#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/grids/catchment_cells.h"
#include "framework/grids/grid_reader.h"
#include "framework/output/zone_ranking.h"
#include "framework/output/zone_statistic.h"
#include "framework/run/ctrl_c_handler.h"
#include "framework/text/block_items.h"
#include "framework/text/section_rows.h"
#include "framework/text/string_helpers.h"

namespace {

std::string formatted(const char* format, int number) {
    char text[512];
    std::snprintf(text, sizeof text, format, number);
    return text;
}

// Position of the value of key in the rest of a standard grid line: the key must
// begin a word (at the start or after a blank, tab, ";" or ",") and be followed by
// "=", blanks allowed between; npos when the key is not given.
std::size_t keyValuePosition(const std::string& rest, const std::string& key) {
    for (std::size_t at = rest.find(key); at != std::string::npos; at = rest.find(key, at + 1)) {
        if (at > 0 && std::strchr(" \t;,", rest[at - 1]) == nullptr) continue;
        std::size_t next = rest.find_first_not_of(" \t", at + key.size());
        if (next != std::string::npos && rest[next] == '=') return next + 1;
    }
    return std::string::npos;
}

// Every catchment cell (a zone code in the zone grid) needs its elevation:
// a nodata cell of the elevation model would enter the lapse rates and
// regressions as an elevation of -9999 m. The elevation model is read
// without filling, so such a cell ends the run (exit 25).
void requireElevationInCatchment(DiagnosticsStream* diagnostics, const std::string& fileName, Grid zones,
                                 Grid elevation, int rows, int columns, double nodata) {
    if (!zones || !elevation) return;
    for (int r = 1; r <= rows; ++r) {
        if (!zones[r] || !elevation[r]) continue;
        for (int c = 1; c <= columns; ++c) {
            if (!hasData(zones[r][c], nodata) || hasData(elevation[r][c], nodata)) continue;
            failWithEntry(diagnostics, exit_code::kNodataHole, "FATAL: the elevation model ", fileName,
                          " holds no value at row ", r, ", column ", c, " inside the catchment (zone ", zones[r][c],
                          ")");
        }
    }
}

}  // namespace

void ControlFileReader::readGridSections() {
    std::string line;
    GridTableEntry& zoneEntry = services.run.gridRegistry->entry(1);
    cursor.findSection("[zone_grid]", true);
    readSectionRows(cursor, {{zoneGridSection(), "zone grid", &zoneEntry.fileName}});
    zoneEntry.gridName = "[zone_grid]";

    GridTableEntry& elevationEntry = services.run.gridRegistry->entry(2);
    cursor.findSection("[elevation_model]", true);
    readSectionRows(cursor, {{elevationModelSection(), "elevation model", &elevationEntry.fileName}});
    elevationEntry.gridName = "[elevation_model]";

    cursor.findSection("[standard_grids]", true);
    int count = 0;
    readSectionRows(cursor, {{standardGridCountLine(), "count", &count}});
    standardGridCount_ = count;
    for (int t = 1; t <= count; ++t) readStandardGridLine(t);
    warnLinesBeyondCount("[standard_grids]", "the count gives " + std::to_string(count) + " grids");
}

// A line holds file name, identifier and, in the old style, the fill code; the
// rest of the line may give keys with "=". A line never continues on the next one.
void ControlFileReader::readStandardGridLine(int t) {
    std::string line;
    readEntryLine(cursor.stream, line);  // empty at the end of the file
    cursor.stream.clear();

    GridTableEntry& entry = services.run.gridRegistry->entry(t + 2);
    std::istringstream items(line);
    std::string fileName, identifier;
    int fillCode = 0;
    const bool oldStyle = scanStream(items, "%s%s%d", {&fileName, &identifier, &fillCode}) == 3;
    if (!oldStyle) {
        items.clear();
        items.str(line);
        if (scanStream(items, "%s%s", {&fileName, &identifier}) != 2)
            cursor.keyNotFound(formatted("\nerror reading a grid name or identifier %d in\n", t), moduleName);
    }
    std::string rest;
    items.clear();
    std::getline(items, rest);

    // Reads the values of key into the targets, each its whole word (grid t
    // stands on line t + 1 of the section); false when the key is not given.
    const SectionDefinition& keys = standardGridKeys();
    auto keyValue = [&](const char* name, auto&... targets) {
        const ValueDefinition& key = keys.at(name);
        const std::size_t position = keyValuePosition(rest, key.name);
        if (position == std::string::npos) return false;
        std::istringstream value(rest.substr(position));
        readKeyedValues(diagnostics, keys.section, t + 1, key, value, {&targets...});
        return true;
    };

    refuseParallelRegionGridName(diagnostics, keys.section + " grid " + std::to_string(t), identifier);
    // A grid is found by its identifier: of two lines of one identifier the
    // first would be used everywhere and the second read in vain.
    for (int earlier = 1; earlier < t; ++earlier)
        if (services.run.gridRegistry->entry(earlier + 2).gridName == identifier)
            failWithEntry(diagnostics, exit_code::kControlFileError, "FATAL: error in control file, ", keys.section,
                          ": the grid ", identifier, " stands there twice (lines ", earlier + 1, " and ", t + 1, ")");
    entry.fileName = fileName;
    entry.gridName = identifier;
    const std::string place = keys.section + " grid " + std::to_string(t) + " (" + identifier + ")";
    warnUnknownKeys(diagnostics, place, rest, keys);
    refuseRepeatedKeys(diagnostics, exit_code::kControlFileError, place, rest);
    if (!keyValue("fillcode", entry.fillCode)) {
        if (!oldStyle) {
            // The third word of the line, when it is no key, is the fill code
            // of the older form typed wrong ("1abc", "1.5"): the entry names it.
            std::istringstream words(line);
            std::string skipped, third;
            words >> skipped >> skipped >> third;
            const std::vector<std::string> keyWords = wordsBeforeEquals(rest);
            const bool named = !third.empty() && std::find(keyWords.begin(), keyWords.end(), third) == keyWords.end();
            cursor.keyNotFound(
                formatted("\nerror reading the fillcode for standard grid %d (found neither in old nor in "
                          "new style standard grid definition) in\n",
                          t),
                moduleName,
                named ? " " + definedPlace(keys.section, t + 1, keys.at("fillcode")) + " holds \"" + third +
                            "\" where a whole number belongs; accepted: " + acceptedText(keys.at("fillcode"))
                      : std::string());
        }
        entry.fillCode = fillCode;
    }
    checkDefinedValue(diagnostics, keys.section + " grid " + std::to_string(t) + " (" + identifier + ")", 0,
                      keys.at("fillcode"), entry.fillCode);
    if (!keyValue("readcode", entry.readCode)) entry.readCode = 1;
    if (!keyValue("defaultValue", entry.defaultValue)) entry.defaultValue = 0.0;
    if (!keyValue("writecode", entry.outputMode)) entry.outputMode = 0;
    if (!keyValue("outname", entry.outName)) entry.outName = entry.fileName;
    GridZoneStatistic& statistic = entry.zoneStatistic;
    if (!keyValue("statfile", statistic.file)) statistic.file.clear();
    if (!keyValue("statcode", statistic.code)) statistic.code = 0;
    if (!statistic.file.empty()) requireStatisticCode(diagnostics, "the grid " + identifier, statistic.code);
    PeriodicGridReading& periodic = entry.periodic;
    periodic.persistent = true;
    periodic.persistenceSteps = 0;
    if (!keyValue("periodicity", periodic.length, periodic.unit, periodic.phase)) {
        periodic.length = -1;
        periodic.phase = -1;
        periodic.unit.clear();
        periodic.fileName.clear();
    } else {
        int persists = 1;
        keyValue("persistent", persists, periodic.persistenceSteps);
        if (persists != 0 && persists != 1)
            failWithEntry(diagnostics, exit_code::kControlFileError, "FATAL: error in control file, ",
                          definedPlace(keys.section, t + 1, keys.at("persistent")), " holds ", persists,
                          " where the flag belongs; accepted: 0 or 1");
        periodic.persistent = persists == 1;
    }
    periodic.restart();
    if (periodic.isPeriodic()) refusePeriodicSetUpGrid(diagnostics, t, identifier);

    // The netCDF output takes the coordinates of its cells from these grids.
    if (identifier == "latitude") {
        writeEntry(diagnostics, "found latitude grid on position: ", t);
        services.run.gridRegistry->coordinateGrids.latitudeGridFound = true;
        services.run.gridRegistry->coordinateGrids.latitudeGridIndex = t + 2;
    } else if (identifier == "longitude") {
        writeEntry(diagnostics, "found longitude grid on position: ", t);
        services.run.gridRegistry->coordinateGrids.longitudeGridFound = true;
        services.run.gridRegistry->coordinateGrids.longitudeGridIndex = t + 2;
    }
}

void ControlFileReader::readGridGeometry(int& columns, int& rows, double& xllCorner, double& yllCorner,
                                         double& cellSize, double& nodataValue) {
    const std::string name = inputFileName(services.run.gridRegistry->entry(1).fileName);
    // Start-up: no interrupt handler is installed yet.
    CtrlCIgnored ignored(restoreDefaultCtrlC);
    std::error_code folderError;
    const bool folder = std::filesystem::is_directory(name, folderError);
    errno = 0;
    std::ifstream file;
    if (!folder) file.open(name, std::ios::in | std::ios::binary);
    if (!file.is_open()) {
        failWithEntry(diagnostics, exit_code::kGridOpen, "FATAL: error opening ", name, " (the grid of [zone_grid])",
                      openFailureReason(folder ? EISDIR : errno));
    }
    // The formats that carry their own header, recognised as readGrid does.
    double header[12] = {};
    unsigned char start[kFormatProbeBytes] = {};
    file.read(reinterpret_cast<char*>(start), sizeof start);
    const std::size_t got = static_cast<std::size_t>(file.gcount());
    file.clear();
    file.seekg(0);
    const GridFileFormat format = detectGridFileFormat(start, got);
    if (format == GridFileFormat::Text) {
        // Six lines of a keyword and a number, read as every text grid's.
        std::string fault;
        if (readTextGridHeader(file, 6, header, &fault) < 6)
            failWithEntry(diagnostics, exit_code::kGridRead, "FATAL: error reading ", name, fault);
    } else if (format == GridFileFormat::BinaryDouble) {
        if (got < 12 * sizeof(double)) {
            failWithEntry(diagnostics, exit_code::kGridRead, "FATAL: error reading double value from the header of ",
                          name);
        }
        std::memcpy(header, start, 12 * sizeof(double));  // little-endian IEEE, as the host
    } else if (format == GridFileFormat::BinaryFloat) {
        for (std::size_t i = 0; i < 12; ++i) {
            if (got < sizeof(float) * (i + 1)) {
                failWithEntry(diagnostics, exit_code::kGridRead, "FATAL: error reading double value #",
                              static_cast<int>(i) + 1, " from the header of ", name);
            }
            float value = 0.0f;
            std::memcpy(&value, start + sizeof(float) * i, sizeof(float));
            header[i] = value;
        }
    } else {
        failWithEntry(diagnostics, exit_code::kGridRead,
                      "FATAL: could not recognise file format (ascii, float or double) for ", name);
    }
    file.clear();
    file.close();
    if (file.fail()) {
        failWithEntry(diagnostics, exit_code::kGridClose, "FATAL: error closing grid ", name);
    }

    // Every grid of the run is allocated with this geometry; cell sizes divide.
    const double maxCount = static_cast<double>(INT_MAX) - 1.0;
    if (!(header[0] >= 1 && header[0] < maxCount && header[1] >= 1 && header[1] < maxCount &&
          header[0] == std::floor(header[0]) && header[1] == std::floor(header[1]) && header[4] > 0 &&
          std::isfinite(header[2]) && std::isfinite(header[3]) && std::isfinite(header[4]) &&
          std::isfinite(header[5]))) {
        failWithEntry(diagnostics, exit_code::kGridRead, "FATAL: the header of ", name,
                      " gives no usable grid geometry (ncols ", header[0], ", nrows ", header[1], ", xllcorner ",
                      header[2], ", yllcorner ", header[3], ", cellsize ", header[4], ", nodata ", header[5], ")");
    }
    // The zone grid's nodata value becomes that of every grid of the run, and
    // many parts take a value above it as data: a nodata value among
    // plausible values (a negative temperature, coordinate or flux) would
    // turn valid data into missing data.
    if (header[5] > kHighestModelNodata) {
        failWithEntry(diagnostics, exit_code::kGridRead, "FATAL: the nodata value ", header[5], " of ", name,
                      " could be taken by valid data; it must be ", kHighestModelNodata, " or below (-9999 is usual)");
    }
    columns = static_cast<int>(std::floor(header[0]));
    rows = static_cast<int>(std::floor(header[1]));
    xllCorner = header[2];
    yllCorner = header[3];
    cellSize = header[4];
    nodataValue = header[5];
    std::copy(header, header + 12, services.fileHeader);
}

void ControlFileReader::rankZones(GridRegistry* registry, Grid relativeCellArea, int columns, int rows,
                                  double nodataValue) {
    if (services.run.instances.rank != 0) return;
    ZoneGridSource source;
    source.cells = registry->entry(1).grid;
    source.nrows = rows;
    source.ncols = columns;
    source.nodata = nodataValue;
    source.relativeCellArea = relativeCellArea;
    source.cellSize = services.run.cellsize;
    source.fileName = registry->entry(1).fileName;
    source.moduleName = moduleName;
    ZoneRanking ranking = rankZoneGrid(diagnostics, source, ZoneRankingStyle::ZoneGrid);
    zoneTableStorage_ = std::move(ranking.zones);
    codeToZoneStorage_ = std::move(ranking.codeToZone);
    rowRangeStorage_ = std::move(ranking.rowRange);
    services.run.zoneTables.zoneTable = zoneTableStorage_.data();
    services.run.zoneTables.codeToZone = codeToZoneStorage_.data();
    services.run.zoneTables.rowRange = rowRangeStorage_.data();
    services.run.zoneTables.zoneCount = ranking.zoneCount;
    services.run.zoneTables.maxZoneCode = ranking.maxZoneCode;
}

void ControlFileReader::stageModelGrid() {
    zoneGrid_ = nullptr;
    elevationModel_ = nullptr;
    readGridGeometry(services.run.ncols, services.run.nrows, services.run.xll, services.run.yll, services.run.cellsize,
                     services.run.nodata);
    services.run.firstRow = 1;
    services.run.lastRow = services.run.nrows;
    readAndRegisterGrid(1, 0, false);
    zoneGrid_ = services.run.gridRegistry->entry(1).grid;
    readAndRegisterGrid(2, 0, true);
    elevationModel_ = services.run.gridRegistry->entry(2).grid;
    requireElevationInCatchment(diagnostics, services.run.gridRegistry->entry(2).fileName, zoneGrid_, elevationModel_,
                                services.run.nrows, services.run.ncols, services.run.nodata);
    const int riverLinks = services.findGrid("river_links", true);
    if (riverLinks > 0) readAndRegisterGrid(riverLinks, 0, true);
    createParallelRegions();
}

void ControlFileReader::createParallelRegions() {
    // "MPIRegions" ("MPIHelper" and "MPIHalo" when named), the river links
    // and the cell counts per instance; sets the own rows to 1..nrows.
    parallelRegions_.create(services, cursor.fileName(), standardGridCount_);
}

void ControlFileReader::stageZoneRanking() {
    rankZones(services.run.gridRegistry, nullptr, services.run.ncols, services.run.nrows, services.run.nodata);
}

void ControlFileReader::stageStandardGrids() {
    for (int index = 3; index <= standardGridCount_ + 2; ++index) {
        GridTableEntry& entry = services.run.gridRegistry->entry(index);
        if (entry.grid || entry.gridName == "river_links") continue;
        if (entry.readCode >= 1) {
            readAndRegisterGrid(index, entry.fillCode, true);
        } else {
            // A grid of the default value wherever the zone grid has a zone:
            // it has no values outside the catchment's columns.
            Grid grid = services.catchmentMatrix();
            for (int r = 1; r <= services.run.nrows; ++r) {
                const RowRange held = storedColumns(grid, r, services.run.ncols);
                for (int c = held.first; c <= held.last; ++c)
                    grid[r][c] = zoneGrid_[r][c] == services.run.nodata ? services.run.nodata : entry.defaultValue;
            }
            services.registerGrid(index, entry.gridName, grid, nullptr, 0, entry.gridName, entry.outputMode, 1,
                                  services.run.nrows);
        }
        checkGridValues(services, entry.gridName, entry.fileName, entry.grid, 1, services.run.nrows, false);
        if (!entry.periodic.persistent) {
            // A periodic grid that does not persist falls back to this copy.
            entry.periodic.originalGrid =
                matrixLike(entry.grid, 1, services.run.nrows, services.run.ncols, services.run.nrows);
            copyHeldCells(entry.grid, entry.periodic.originalGrid, 1, services.run.nrows, services.run.ncols);
        }
    }
    writeEntry(diagnostics, "before reading variable grids", 0);
    readVariableGrids();
}

void ControlFileReader::readAndRegisterGrid(int index, int fillMode, bool reportFill) {
    GridTableEntry& entry = services.run.gridRegistry->entry(index);
    Grid grid = nullptr;
    const GridFileSource source(controlFileGridPlace(*services.run.gridRegistry, index));
    GridReadOptions options = GridReadOptions::newGrid();
    options.fill = GridReadOptions::fillOfCode(fillMode);
    options.verbose = true;
    options.fillValue = entry.defaultValue;
    options.reportFill = reportFill;
    options.gridName = entry.gridName;
    services.readGrid(entry.fileName, grid, options);
    services.registerGrid(index, entry.fileName, grid, nullptr, 0, entry.gridName, entry.outputMode, 1,
                          services.run.nrows);
}

std::string ControlFileReader::inputFileName(const std::string& name) const {
    std::string path = name;
    prefixPath(services.run.output.InitialStateDirectory, path);
    return path;
}
