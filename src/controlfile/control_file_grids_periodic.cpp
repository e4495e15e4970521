// Periodic re-reading of standard grids by date.
#include <algorithm>
#include <cstdio>
#include <string>

#include "controlfile/control_file_grids.h"
#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/grids/grid_memory.h"
#include "framework/grids/grid_reader.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/run/part_services.h"
#include "framework/text/control_file_cursor.h"
#include "framework/text/value_range.h"

namespace {

// A number that changes exactly when the date part of the unit changes: the
// hour for "H", the day for "D", the month for "M", the year for "Y" (tested
// in this order). False for a unit without these letters.
bool unitKey(const std::string& unit, StepDate date, int& key) {
    const int yearKey = date.year;
    const int monthKey = yearKey * 13 + date.month;
    const int dayKey = monthKey * 32 + date.day;
    const int hourKey = dayKey * 100 + date.hour;
    if (unit.find('H') != std::string::npos)
        key = hourKey;
    else if (unit.find('D') != std::string::npos)
        key = dayKey;
    else if (unit.find('M') != std::string::npos)
        key = monthKey;
    else if (unit.find('Y') != std::string::npos)
        key = yearKey;
    else
        return false;
    return true;
}

// Grids a part converts in place or builds its set-up on, and why.
struct SetUpGrid {
    const char* name;
    const char* why;
};
const SetUpGrid kSetUpGrids[] = {
    {"hydraulic_conductivity", "the soil model converts it from [m/s] to [mm/step] at set-up"},
    {"topographic_faktor", "the soil model scales it by the mean index of each subbasin at set-up"},
    {"flow_times", "the soil model turns the travel times [s] into flow-time zones at set-up"},
    {"soil_types", "its soil codes are turned into soil-table positions at set-up"},
    {"zonegrid_soilmodel", "the soil model builds its subbasins from it at set-up"},
    {"lake_codes", "the lakes are built from it at set-up"},
    {"ice_firn", "its glacier codes are checked and the glacier subbasins found from it at set-up"},
    {"max_ponding_storage", "the lake model converts it from [m] to [mm] at set-up"},
};

// Grids of the control file with a declared range of their values: the
// name (a prefix when it ends in "_"), the range, whether only a periodic
// re-read is checked here (the part checks the grid of the set-up itself)
// and the exit code.
struct CheckedGrid {
    const char* name;
    double lowest;
    double highest;
    const char* accepted;
    bool periodicOnly;
    int exitCode;
};
const CheckedGrid kCheckedGrids[] = {
    {"soil_storage", 0.0, 1.0, "a relative soil moisture from 0 to 1 [-]", true, exit_code::kBadGridCell},
    {"available_soil_moisture", 0.0, kLargestUsableValue, "a field capacity from 0 to 1e+18 [mm]", true,
     exit_code::kBadGridCell},
    // The interpolation multiplies each cell of its variable by the factor
    // after its limits: 1e300 ran the routing to -inf and nan, a negative
    // factor made negative precipitation.
    {"ScalingGrid_", 0.0, kLargestScalingFactor, "a scaling factor from 0 to 100 [-]", false, exit_code::kGridRead},
};

bool namesCheckedGrid(const std::string& identifier, const CheckedGrid& checked) {
    const std::string name = checked.name;
    if (name.back() == '_') return identifier.size() > name.size() && identifier.compare(0, name.size(), name) == 0;
    return identifier == name;
}

}  // namespace

void refusePeriodicSetUpGrid(DiagnosticsStream* diagnostics, int line, const std::string& identifier) {
    for (const SetUpGrid& grid : kSetUpGrids)
        if (identifier == grid.name)
            failWithEntry(diagnostics, exit_code::kControlFileError, "FATAL: [standard_grids] grid ", line, " (",
                          identifier, "): periodicity is not accepted for this grid, because ", grid.why,
                          "; accepted: periodicity for grids the parts take as they are read");
}

void checkGridValues(const PartServices& services, const std::string& identifier, const std::string& fileName,
                     Grid grid, int firstRow, int lastRow, bool periodic) {
    const Grid zones = services.run.gridRegistry ? services.run.gridRegistry->entry(1).grid : nullptr;
    if (!grid || !zones) return;
    for (const CheckedGrid& checked : kCheckedGrids) {
        if (!namesCheckedGrid(identifier, checked) || (checked.periodicOnly && !periodic)) continue;
        for (int r = firstRow; r <= lastRow; ++r) {
            if (!zones[r]) continue;
            const RowRange held = GridMemory::storedColumns(grid, r, services.run.ncols);
            for (int c = held.first; c <= held.last; ++c) {
                const double value = grid[r][c];
                if (!(zones[r][c] > services.run.nodata) || (value >= checked.lowest && value <= checked.highest) ||
                    (!checked.periodicOnly && value == services.run.nodata))
                    continue;
                failWithEntry(services.diagnostics(), checked.exitCode, "FATAL: the ", periodic ? "periodic " : "",
                              "grid ", fileName, " (", identifier, ") holds ", value, " at row ", r, ", column ", c,
                              "; accepted: ", checked.accepted,
                              checked.periodicOnly ? "" : ", or the nodata value (the cell keeps its value)");
            }
        }
    }
}

std::string controlFileGridPlace(const GridRegistry& registry, int index) {
    if (index == 1) return "zone grid of [zone_grid] line 1";
    if (index == 2) return "elevation model of [elevation_model] line 1";
    // The count stands on line 1 of the section, grid t on line t + 1.
    return "grid " + registry.entry(index).gridName + " of [standard_grids] line " + std::to_string(index - 1);
}

std::string periodicGridFileName(const std::string& fileName, StepDate date) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, "_%04d%02d%02d%02d", date.year, date.month, date.day, date.hour);
    return fileName + suffix;
}

int ControlFileGrids::updatePeriodicGrids(int standardGridCount, StepDate date) {
    GridRegistry* registry = services_.run.gridRegistry;
    const int last = std::min(standardGridCount + 2, kLastSearchedGridIndex);
    for (int index = 3; registry && index <= last; ++index) {
        GridTableEntry& entry = registry->entry(index);
        PeriodicGridReading& periodic = entry.periodic;
        if (!periodic.isPeriodic()) continue;
        int key = 0;
        if (!unitKey(periodic.unit, date, key)) continue;
        switch (periodic.advance(key)) {
            case PeriodicGridReading::Action::Read:
                readPeriodicGrid(index, date);
                if (periodicGridChanged) periodicGridChanged(index);
                break;
            case PeriodicGridReading::Action::Restore:
                restoreOriginalGrid(index);
                if (periodicGridChanged) periodicGridChanged(index);
                break;
            case PeriodicGridReading::Action::Keep:
                break;
        }
    }
    return standardGridCount + 2;
}

void ControlFileGrids::readPeriodicGrid(int index, StepDate date) {
    GridTableEntry& entry = services_.run.gridRegistry->entry(index);
    const int firstRow = std::max(entry.firstRow, 1);
    const int lastRow = std::min(entry.lastRow, services_.run.nrows);
    PeriodicGridReading& periodic = entry.periodic;
    if (!periodic.persistent && !periodic.originalGrid && entry.grid) {
        // The first contents, to which a grid that does not persist returns.
        periodic.originalGrid = services_.memory.matrixLike(entry.grid, entry.firstRow, entry.lastRow,
                                                            services_.run.ncols, services_.run.nrows);
        GridMemory::copyHeldCells(entry.grid, periodic.originalGrid, firstRow, lastRow, services_.run.ncols);
    }
    periodic.fileName = periodicGridFileName(entry.fileName, date);
    // Into the existing rows: every part keeps the row pointers it holds.
    Grid grid = entry.grid;
    const GridFileSource source("periodic file of the " + controlFileGridPlace(*services_.run.gridRegistry, index));
    GridReadOptions options;
    options.fill = GridReadOptions::fillOfCode(entry.fillCode);
    options.verbose = true;
    options.fillValue = entry.defaultValue;
    options.reportFill = true;
    options.gridName = entry.gridName;
    services_.readGrid(periodic.fileName, grid, options);
    checkGridValues(services_, entry.gridName, periodic.fileName, grid, firstRow, lastRow, true);
}

void ControlFileGrids::restoreOriginalGrid(int index) {
    GridTableEntry& entry = services_.run.gridRegistry->entry(index);
    const Grid original = entry.periodic.originalGrid;
    if (!entry.grid || !original) return;
    const int firstRow = std::max(entry.firstRow, 1);
    const int lastRow = std::min(entry.lastRow, services_.run.nrows);
    GridMemory::copyHeldCells(original, entry.grid, firstRow, lastRow, services_.run.ncols);
}
