#include "framework/run/model_object.h"

#include <ctime>
#include <istream>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/grids/netcdf_grid_reader.h"
#include "framework/grids/netcdf_grid_writer.h"
#include "framework/run/run_files.h"

ModelObject::ModelObject(DiagnosticsStream* diagnostics, const std::string& controlFileName)
    : GridMemory(diagnostics),
      controlFileName(controlFileName),
      cursor(this->diagnostics, moduleName, this->controlFileName) {}

ModelObject::ModelObject(DiagnosticsStream* diagnostics, const std::string& controlFileName,
                         const HandOverSettings& settings)
    : ModelObject(diagnostics, controlFileName) {
    takeConstructionSettings(settings);
}

ModelObject::~ModelObject() { writeEntry(diagnostics, "DEBUG: deleting module ", moduleName); }

NetcdfGridWriter& ModelObject::netcdfWriter() {
    if (!netcdfWriter_) netcdfWriter_ = std::make_unique<NetcdfGridWriter>(diagnostics);
    return *netcdfWriter_;
}

NetcdfGridReader& ModelObject::netcdfReader() {
    if (!netcdfReader_) netcdfReader_ = std::make_unique<NetcdfGridReader>(diagnostics);
    return *netcdfReader_;
}

void ModelObject::takeConstructionSettings(const HandOverSettings& settings) {
    output.WriteAsciiGrids = settings.WriteAsciiGrids;
    output.WriteDoubleGrids = settings.WriteDoubleGrids;
    output.WriteNetcdfGrids = settings.WriteNetcdfGrids;
    output.InitialStateDirectory = settings.InitialStateDirectory;
    output.DefaultOutputDirectory = settings.DefaultOutputDirectory;
    instances.cellsPerInstance = settings.cellsPerInstance;
    instances.cellListA = settings.cellListA;
    instances.cellListB = settings.cellListB;
}

void ModelObject::takeHandOver(const HandOverSettings& settings) {
    takeConstructionSettings(settings);
    logInterval_ = settings.outputControl;
    period.minToIntEnd = settings.intervalMinutes;
    period.hourShift = period.minToIntEnd / 60.0;
    output.listCount = settings.outputListCount;
    output.list = settings.outputList;
    if (output.list) output.list[0] = output.listCount;
    gridRegistry = settings.gridRegistry;
    zoneTables = settings.zoneTables;
    ncols = settings.ncols;
    nrows = settings.nrows;
    firstRow = settings.firstRow;
    lastRow = settings.lastRow;
    xll = settings.xll;
    yll = settings.yll;
    cellsize = settings.cellsize;
    nodata = settings.nodata;
    ModelObject::setEndTime(settings.end);
    period.start = settings.start;
    tables.landuse = settings.landuseTable;
    tables.soil = settings.soilTable;
    tables.irrigation = settings.irrigationTable;
    tables.multilayerLanduse = settings.multilayerLanduseTable;
    zoneTables.relCellArea = optionalGrid("RelCellArea");
}

void ModelObject::writeModelLog(const std::string& message) {
    if (instances.rank != 0) return;
    const std::string name = "modell_" + std::to_string(instances.rank) + ".log";
    std::ofstream log(outputTarget(name, "model log", RunFileKind::Other, true), std::ios::out | std::ios::app);
    if (log) {
        const std::time_t now = std::time(nullptr);
        char stamp[64] = {};
        if (!ctime_r(&now, stamp)) stamp[0] = '\n';  // ctime text ends with a line end
        log << stamp << ": " << message << "\n";
        log.close();
    }
    if (!log && diagnostics) writeEntry(diagnostics, "WARNING: cannot write the model log ", name);
}

void ModelObject::setEndTime(StepDate date) { period.end = date; }

void ModelObject::setLogInterval(int steps) { logInterval_ = steps; }

int ModelObject::getLogInterval() { return logInterval_; }

bool ModelObject::progressLineDue(StepDate date) {
    const long long key = ((static_cast<long long>(date.year) * 13 + date.month) * 32 + date.day) * 25 + date.hour;
    if (key != progressStepKey_) {
        progressStepKey_ = key;
        ++progressSteps_;
    }
    return logInterval_ >= 1 && (progressSteps_ - 1) % logInterval_ == 0;
}

double ModelObject::getHourShift() { return period.hourShift; }

int ModelObject::findGrid(const std::string& name, bool includeWithoutGrid) {
    return gridRegistry ? gridRegistry->find(name, includeWithoutGrid) : 0;
}

void ModelObject::noteGridsUsedInSteps(const std::vector<Grid>& grids) {
    if (gridRegistry) gridRegistry->noteUsedInSteps(grids);
}

Grid ModelObject::optionalGrid(const std::string& name) {
    return gridRegistry ? gridRegistry->optional(name) : nullptr;
}

int ModelObject::requireGrid(const std::string& name) { return requireFirstGrid(&name, 1); }

int ModelObject::requireGridOf3(const std::string& name1, const std::string& name2, const std::string& name3) {
    const std::string names[] = {name1, name2, name3};
    return requireFirstGrid(names, 3);
}

int ModelObject::requireGridOf4(const std::string& name1, const std::string& name2, const std::string& name3,
                                const std::string& name4) {
    const std::string names[] = {name1, name2, name3, name4};
    return requireFirstGrid(names, 4);
}

int ModelObject::requireFirstGrid(const std::string* names, int count) {
    for (int i = 0; i < count; ++i)
        if (const int index = findGrid(names[i], true)) return index;
    GridRegistry::failMissing(names, count, GridRequester{diagnostics, moduleName});
}

void ModelObject::writeError(const std::string& fileName, int code) {
    failWithEntry(diagnostics, exit_code::kWriteError, "FATAL: write error ", fileName, " ! (", code, ")");
}

void ModelObject::readError(const std::string& fileName, int code) {
    failWithEntry(diagnostics, exit_code::kReadError, "FATAL: read error ", fileName, " ! (", code, ")");
}

void ModelObject::registerGrid(int index, const std::string& fileName, Grid grid, Stack stack, int levels,
                               const std::string& gridName, int writeCode, int firstRow, int lastRow) {
    const GridRequester requester{diagnostics, moduleName};
    if (!gridRegistry) {
        GridRegistry::refuseLimitIndex(index, requester);
        checkedEntry(index, kLastSearchedGridIndex);
    }
    GridTableEntry& entry = gridRegistry->registerEntry(index, fileName, grid, stack, levels, gridName, requester);
    // A second registration of the same entry replaces its accumulation grids.
    releaseAccumulationGrids(entry);

    entry.outputMode = writeCode % 10;
    entry.aggregation = writeCode % 100 / 10;
    const int extremes = writeCode % 1000 / 100;
    entry.vegetationPeriodMode = writeCode % 10000 / 1000;
    entry.firstRow = firstRow;
    entry.lastRow = lastRow;
    entry.writeMinimum = extremes == 1 || extremes == 3 ? 1 : 0;
    entry.writeMaximum = extremes == 2 || extremes == 3 ? 1 : 0;
    entry.accumulation.start(entry.fileName, entry.aggregation, entry.writeMinimum == 1, entry.writeMaximum == 1,
                             entry.vegetationPeriodMode != 0 ? matrix(firstRow, lastRow, 1, ncols, nrows) : nullptr);

    // Write code 8: the grid as registered goes out once at once, as
    // "<outName>.filled". A registration is no time step: this call adds
    // nothing to sums, means or extremes and ends no period.
    if (entry.outputMode == 8) {
        registering_ = true;
        try {
            accumulateOutputGrids(index, 1, false);
        } catch (...) {
            registering_ = false;
            throw;
        }
        registering_ = false;
    }
}

Grid ModelObject::catchmentMatrix() {
    return zoneTables.rowRange ? spanMatrix(zoneTables.rowRange, nrows, ncols) : matrix(1, nrows, 1, ncols, nrows);
}

Grid ModelObject::catchmentMatrix(int first, int last) {
    if (first == 1 && last == nrows) return catchmentMatrix();
    return matrix(first, last, 1, ncols, nrows);
}

void ModelObject::unregisterGrid(int index) {
    checkedEntry(index, kGridTableLimit);
    releaseAccumulationGrids(gridRegistry->unregisterEntry(index, GridRequester{diagnostics, moduleName}));
}

GridTableEntry& ModelObject::checkedEntry(int index, int limit) {
    if (!gridRegistry) failWithEntry(diagnostics, exit_code::kGridTableFull, "FATAL: no grid table in ", moduleName);
    return gridRegistry->checkedEntry(index, limit, GridRequester{diagnostics, moduleName});
}

void ModelObject::releaseAccumulationGrids(GridTableEntry& entry) {
    freeMatrix(entry.accumulation.release(), entry.firstRow, entry.lastRow, 1, ncols);
}

double ModelObject::interpolateLinear(double x1, double y1, double x2, double y2, double x) {
    if (x2 == x1) return y1;
    return (x - x1) / (x2 - x1) * y2 + (x2 - x) / (x2 - x1) * y1;
}

void ModelObject::setActive(int flag) { active = flag; }
