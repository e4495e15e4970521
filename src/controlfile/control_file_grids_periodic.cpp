// Periodic re-reading of standard grids by date.
#include <algorithm>
#include <cstdio>
#include <string>

#include "controlfile/control_file_grids.h"
#include "framework/grid_table_entry.h"
#include "framework/model_object.h"

namespace {

// A number that changes exactly when the date part of the unit changes: the
// hour for "H", the day for "D", the month for "M", the year for "Y" (tested
// in this order). False for a unit without these letters.
bool unitKey(const std::string& unit, int year, int month, int day, int hour, int& key) {
    const int yearKey = year;
    const int monthKey = yearKey * 13 + month;
    const int dayKey = monthKey * 32 + day;
    const int hourKey = dayKey * 100 + hour;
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

}  // namespace

std::string periodicGridFileName(const std::string& fileName, int year, int month, int day, int hour) {
    char date[64];
    std::snprintf(date, sizeof date, "_%04d%02d%02d%02d", year, month, day, hour);
    return fileName + date;
}

int ControlFileGrids::updatePeriodicGrids(int standardGridCount, int hour, int day, int month, int year) {
    GridTableEntry* table = reader_.gridTable;
    const int last = std::min(standardGridCount + 2, kLastSearchedGridIndex);
    for (int index = 3; table && index <= last; ++index) {
        GridTableEntry& entry = table[index];
        PeriodicGridReading& periodic = entry.periodic;
        if (!periodic.isPeriodic()) continue;
        int key = 0;
        if (!unitKey(periodic.unit, year, month, day, hour, key)) continue;
        switch (periodic.advance(key)) {
            case PeriodicGridReading::Action::Read:
                readPeriodicGrid(index, hour, day, month, year);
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

void ControlFileGrids::readPeriodicGrid(int index, int hour, int day, int month, int year) {
    GridTableEntry& entry = reader_.gridTable[index];
    const int firstRow = std::max(entry.firstRow, 1);
    const int lastRow = std::min(entry.lastRow, reader_.nrows);
    PeriodicGridReading& periodic = entry.periodic;
    if (!periodic.persistent && !periodic.originalGrid && entry.grid) {
        // The first contents, to which a grid that does not persist returns.
        periodic.originalGrid = reader_.matrixLike(entry.grid, entry.firstRow, entry.lastRow, reader_.ncols, reader_.nrows);
        GridMemory::copyHeldCells(entry.grid, periodic.originalGrid, firstRow, lastRow, reader_.ncols);
    }
    periodic.fileName = periodicGridFileName(entry.fileName, year, month, day, hour);
    // Into the existing rows: every part keeps the row pointers it holds.
    Grid grid = entry.grid;
    reader_.readGrid(periodic.fileName, grid, entry.fillCode, false, true, entry.defaultValue, true, true, true, true);
}

void ControlFileGrids::restoreOriginalGrid(int index) {
    GridTableEntry& entry = reader_.gridTable[index];
    const Grid original = entry.periodic.originalGrid;
    if (!entry.grid || !original) return;
    const int firstRow = std::max(entry.firstRow, 1);
    const int lastRow = std::min(entry.lastRow, reader_.nrows);
    GridMemory::copyHeldCells(original, entry.grid, firstRow, lastRow, reader_.ncols);
}
