// Construction, the stage sequence, the hand-over and the release of the
// control-file reader. The sections themselves are read in
// control_file_reader_general_sections.cpp and control_file_reader_grid_sections.cpp.
#include "controlfile/control_file_reader.h"

#include <algorithm>

#include "controlfile/cell_geometry_grids.h"
#include "controlfile/control_file_symbols.h"
#include "controlfile/soil_entry.h"
#include "controlfile/soil_grids.h"
#include "controlfile/terrain_grids.h"
#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/failure_code.h"
#include "framework/run/derived_grid_files.h"
#include "landuse/irrigation_entry.h"
#include "landuse/landuse_entry.h"
#include "landuse/multilayer_landuse_entry.h"

ControlFileReader::ControlFileReader(DiagnosticsStream* diagnostics, const std::string& controlFileName,
                                     StatisticFileRecord* statisticRecords, int statisticRecordCount,
                                     GridRegistry* gridRegistry)
    : ModelObject(diagnostics, controlFileName) {
    throwFailureCode(diagnostics, [&] {
        statisticRecords_ = statisticRecords;
        statisticRecordCount_ = statisticRecordCount;
        writeEntry(diagnostics, "file ", "defltuzr", ", compiled at ", __DATE__, ", ", __TIME__);
        moduleName = "defaults";
        services.run.gridRegistry = gridRegistry;
    });
}

ControlFileReader::~ControlFileReader() {
    // Release order: the external-coupling state; the parallel-region and
    // river-link containers; the multilayer, land-use, soil and irrigation
    // tables; the land-use layer list and the parameter-grid work arrays (and
    // the "MultipleStartTimes" stack written as "<name>_End"); the read flags of
    // the variable grids. Each is released here by the code that sets it up.
    coupling_.release();
    // "MPIHelper" rows may be longer than the model grid's: freed by the code
    // that sized them, before the reader's own grids go.
    parallelRegions_.release(services);
    // The statistics of the control-file grids end before their grids go.
    finishGridStatistics();
    releaseGrids();
    deleteMultilayerLanduseTable(tables_.multilayerLanduse);
    tables_.multilayerLanduse = nullptr;
    deleteLanduseTable(tables_.landuse);
    tables_.landuse = nullptr;
    deleteSoilTable(tables_.soil);
    tables_.soil = nullptr;
    deleteIrrigationTable(tables_.irrigation);
    tables_.irrigation = nullptr;
    services.run.zoneTables.rowRange = nullptr;
    services.run.zoneTables.codeToZone = nullptr;
    services.run.zoneTables.zoneTable = nullptr;
    rowRangeStorage_.clear();
    codeToZoneStorage_.clear();
    zoneTableStorage_.clear();
    // The region map and region table are released here by the region set-up.
    services.run.output.list = nullptr;
    settings_.outputListCodes.clear();
    services.run.output.InitialStateDirectory.clear();
    services.run.output.DefaultOutputDirectory.clear();
}

void ControlFileReader::releaseGrids() {
    if (!services.run.gridRegistry) return;
    const int last = std::min(standardGridCount_ + 2, kLastSearchedGridIndex);
    // The zonal statistics of the entries 2 to N+2 with a "statfile" have
    // ended before (finishGridStatistics).
    for (int i = 1; i <= last; ++i) {
        GridTableEntry& entry = services.run.gridRegistry->entry(i);
        freeMatrix(entry.grid, entry.firstRow, entry.lastRow, 1, services.run.ncols);
        freeMatrix(entry.periodic.originalGrid, entry.firstRow, entry.lastRow, 1, services.run.ncols);
        freeMatrix3d(entry.stack, entry.firstRow, entry.lastRow);
        entry.periodic.originalGrid = nullptr;
        services.unregisterGrid(i);
        entry.outName.clear();
        entry.zoneStatistic.file.clear();
        entry.periodic.unit.clear();
        entry.periodic.fileName.clear();
    }
    zoneGrid_ = nullptr;
    elevationModel_ = nullptr;
}

int ControlFileReader::readNextStage(bool& done) {
    done = false;
    switch (stage_) {
        case 0:
            stageSymbolsAndGeneralSections();
            break;
        case 1:
            stageGridSections();
            break;
        case 2:
            stageModelTime();
            break;
        case 3:
            stageLanduseTables();
            break;
        case 4:
            stageSoilTable();
            break;
        case 5:
            stageIrrigationAndRadiation();
            break;
        case 6:
            stageModelGrid();
            break;
        case 7:
            stageZoneRanking();
            break;
        case 8:
            stageStandardGrids();
            break;
        case 9:
            stageRelativeCellArea();
            break;
        case 10:
            stageCellSizes();
            break;
        case 11:
            stageCoordinateGrids();
            break;
        case 12:
            stageMaximumElevation();
            break;
        case kLanduseStage:  // the land use's: set up before it (landuseSetUpNext)
        case 14:
            break;
        case 15:
            stageIrrigationCodes();
            break;
        case 16:
            stageSoilCodes();
            break;
        case 17:
            stageSoilGrids();
            break;
        case 18:
            stageSlopeAndAspect();
            break;
        case 19:
            stageIceFirnGrid();
            break;
        case 20:
            stageRegionWeights();
            break;
        case 21:
            break;
        case 22:
            stageExternalCoupling();
            break;
        default:
            finishReading(done);
            return 0;
    }
    ++stage_;
    return 0;
}

void ControlFileReader::stageSymbolsAndGeneralSections() {
    internFileName_ = controlFileName;
    controlFileName = compileSymbols(*diagnostics, internFileName_);
    internFileName_ = controlFileName;
    readOutputAndMeteoSections(controlFileName);
    services.period.minToIntEnd = settings_.intervalMinutes;
    services.period.hourShift = settings_.intervalMinutes / 60.0;
}

void ControlFileReader::stageGridSections() {
    // The intern file stays open up to stage 5.
    cursor.open(controlFileName);
    readGridSections();
}

void ControlFileReader::stageModelTime() {
    readModelTime();
    setEndTime(services.period.end);
}

void ControlFileReader::stageLanduseTables() {
    // The multilayer table first: its layer codes refer to the land-use table.
    readMultilayerLanduseTable(kModelVariant);
    readLanduseTable(kModelVariant);
}

void ControlFileReader::readMultilayerLanduseTable(int /*modelVariant: the multilayer table has one form*/) {
    deleteMultilayerLanduseTable(tables_.multilayerLanduse);
    tables_.multilayerLanduse = nullptr;
    tables_.multilayerLanduse = ::readMultilayerLanduseTable(cursor);
}

void ControlFileReader::readLanduseTable(int variant) {
    deleteLanduseTable(tables_.landuse);
    tables_.landuse = nullptr;
    tables_.landuse = ::readLanduseTable(cursor, variant);
}

void ControlFileReader::stageSoilTable() { tables_.soil = readSoilTable(cursor, kModelVariant); }

void ControlFileReader::stageIrrigationAndRadiation() {
    irrigationSwitch_ = 0;
    // A run's reader is of model variant 1: no irrigation is read, the switch stays 0.
    readIrrigation(kModelVariant);
    readRadiationCorrection();
    cursor.close();
}

void ControlFileReader::stageRelativeCellArea() {
    services.run.zoneTables.relCellArea = services.optionalGrid("RelCellArea");
}

void ControlFileReader::stageCellSizes() {
    // "CellSizeX", "CellSizeY" [m] and "RelCellArea" [-], given or derived.
    createdCellSizes_ = checkCellSizes(services, standardGridCount_);
}

void ControlFileReader::stageCoordinateGrids() {
    makeCoordinateGrids(services, standardGridCount_);  // "CoordX", "CoordY" at cell centres [m]
    // The cell sizes made here served the relative areas and the centres;
    // the area weights and the coordinates are what the parts read.
    for (int index : createdCellSizes_) releaseStartUpGrid(services, controlFileName, index);
    createdCellSizes_.clear();
}

void ControlFileReader::stageMaximumElevation() {
    elevationModel_ = services.run.gridRegistry->entry(2).grid;
    maximumElevation_ = findGridMaximum(services, 2);
}

void ControlFileReader::stageIrrigationCodes() {
    if (irrigationSwitch_ == 0) {
        // The reader hands over no irrigation table.
        tables_.irrigation = nullptr;
        return;
    }
    writeEntry(diagnostics, "check_irrig_Codes");
    check_irrig_Codes(services.findGrid("irrigation_codes", false));
    writeEntry(diagnostics, "...ok");
}

void ControlFileReader::stageSoilCodes() {
    // From here on the "soil_types" grid holds soil-table positions, not codes.
    writeEntry(diagnostics, "check_SOIL_Codes...");
    checkSoilCodes(services, services.findGrid("soil_types", false), tables_.soil);
    writeEntry(diagnostics, "...ok");
}

void ControlFileReader::stageSoilGrids() {
    // "available_soil_moisture", "hydraulic_conductivity", "fillable_porosity"
    if (kModelVariant != 1) return;
    writeEntry(diagnostics, "make_nFK_kWert_and_Na...");
    startUpGrids_.push_back(makeSoilGrids(services, tables_.soil, standardGridCount_));
    writeEntry(diagnostics, "...ok");
}

void ControlFileReader::stageSlopeAndAspect() {
    writeEntry(diagnostics, "make_Slope_and_Aspect...");
    startUpGrids_.push_back(makeSlopeAndAspect(services, standardGridCount_));  // "slope_angle", "slope_aspect" [deg]
    writeEntry(diagnostics, "...ok");
}

void ControlFileReader::releaseStartUpGrids() {
    // The exposure correction has turned the aspect into the tilt of each
    // cell; the soil model keeps the fillable porosity per cell.
    for (int index : startUpGrids_)
        if (index > 0) releaseStartUpGrid(services, controlFileName, index);
    startUpGrids_.clear();
}

void ControlFileReader::stageIceFirnGrid() {
    writeEntry(diagnostics, "check_ice_firn_grid...");
    iceFirnGrid_ = findIceFirnGrid(services);  // glacier ice and firn cells, when given
    writeEntry(diagnostics, "...ok");
}

void ControlFileReader::stageRegionWeights() {
    // Region and region-weight grids of the regression regions (opens the intern file itself).
    writeEntry(diagnostics, "MakeRegionWeightGrids...");
    transitionDistance_ = makeRegionWeightGrids(services, cursor, regionTables_, standardGridCount_);
    writeEntry(diagnostics, "...ok");
}

void ControlFileReader::stageExternalCoupling() {
    writeEntry(diagnostics, "GetCouplingParameters...");
    coupling_.readSettings(services, cursor);  // reopens the intern file into cursor.stream
    writeEntry(diagnostics, "...ok");
}

void ControlFileReader::finishReading(bool& done) {
    if (cursor.stream.is_open()) cursor.close();
    services.setLogInterval(1);
    done = true;
}

double ControlFileReader::getMaximumElevation() { return maximumElevation_; }

int ControlFileReader::handOverSettings(HandOverSettings& settings) {
    settings.internFileName = internFileName_;
    settings.outputControl = settings_.outputControl;
    settings.warningSwitch = settings_.warningSwitch;
    settings.outputValue3 = settings_.outputValue3;
    settings.intervalMinutes = settings_.intervalMinutes;
    settings.meteoCount = settings_.meteoCount;
    settings.latitude = settings_.latitude;
    settings.longitude = settings_.longitude;
    settings.referenceMeridian = settings_.referenceMeridian;
    settings.timeShift = settings_.timeShift;
    settings.meteoNames = settings_.meteoNames;
    settings.outputListCount = services.run.output.listCount;
    settings.outputList = services.run.output.list;
    settings.standardGridCount = standardGridCount_;
    settings.zoneTables = services.run.zoneTables;
    settings.ncols = services.run.ncols;
    settings.nrows = services.run.nrows;
    settings.firstRow = services.run.firstRow;
    settings.lastRow = services.run.lastRow;
    settings.xll = services.run.xll;
    settings.yll = services.run.yll;
    settings.cellsize = services.run.cellsize;
    settings.nodata = services.run.nodata;
    // Both dated on the day of their step already (readModelTime).
    settings.start = settings_.start;
    settings.end = services.period.end;
    settings.WriteAsciiGrids = services.run.output.WriteAsciiGrids;
    settings.WriteDoubleGrids = services.run.output.WriteDoubleGrids;
    settings.WriteNetcdfGrids = services.run.output.WriteNetcdfGrids;
    settings.InitialStateDirectory = services.run.output.InitialStateDirectory;
    settings.DefaultOutputDirectory = services.run.output.DefaultOutputDirectory;
    internFileName_.clear();
    return 0;
}

void ControlFileReader::warnLinesBeyondCount(const char* section, const std::string& why) {
    std::istream& in = cursor.stream;
    in.clear();
    const std::streampos at = in.tellg();
    std::string line;
    while (readLine(in, line)) {
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        if (line[first] == '[') break;
        const std::size_t last = line.find_last_not_of(" \t\r");
        writeEntry(diagnostics, "WARNING: ", section, ": the line \"", line.substr(first, last - first + 1),
                   "\" is not read: ", why, "; raise the count to read it");
    }
    in.clear();
    in.seekg(at);
}

void ControlFileReader::requireCount(const char* section, const char* what, long value, long minimum, long maximum) {
    if (value >= minimum && value <= maximum) return;
    failWithEntry(diagnostics, exit_code::kControlFileError, "FATAL: error in control file, ", section, ": ", what,
                  " is ", value, "; it must lie between ", minimum, " and ", maximum);
}
