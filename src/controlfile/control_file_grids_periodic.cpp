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
        if (entry.periodLength <= 0) continue;
        int key = 0;
        if (!unitKey(entry.periodUnit, year, month, day, hour, key)) continue;
        // phaseCounter counts the steps within the unit, periodCounter the
        // units begun since the last read.
        if (key != entry.lastUnitValue) {
            ++entry.periodCounter;
            entry.phaseCounter = 1;
        } else {
            ++entry.phaseCounter;
        }
        entry.lastUnitValue = key;

        if (entry.periodCounter == entry.periodLength && entry.phaseCounter == entry.periodPhase) {
            readPeriodicGrid(index, hour, day, month, year);
            entry.phaseCounter = 0;
            entry.periodCounter = 0;
            if (!entry.persistent) {
                entry.persistenceCounter = 0;
                entry.temporaryGridActive = true;
            }
            if (periodicGridChanged) periodicGridChanged(index);
        } else if (entry.temporaryGridActive) {
            if (++entry.persistenceCounter == entry.persistenceSteps) {
                restoreOriginalGrid(index);
                entry.temporaryGridActive = false;
                if (periodicGridChanged) periodicGridChanged(index);
            }
        }
    }
    return standardGridCount + 2;
}

void ControlFileGrids::readPeriodicGrid(int index, int hour, int day, int month, int year) {
    GridTableEntry& entry = reader_.gridTable[index];
    const int firstRow = std::max(entry.firstRow, 1);
    const int lastRow = std::min(entry.lastRow, reader_.nrows);
    if (!entry.persistent && !entry.originalGrid && entry.grid) {
        // The first contents, to which a grid that does not persist returns.
        entry.originalGrid = reader_.matrixLike(entry.grid, entry.firstRow, entry.lastRow, reader_.ncols, reader_.nrows);
        GridMemory::copyHeldCells(entry.grid, entry.originalGrid, firstRow, lastRow, reader_.ncols);
    }
    entry.periodicFileName = periodicGridFileName(entry.fileName, year, month, day, hour);
    // Into the existing rows: every part keeps the row pointers it holds.
    Grid grid = entry.grid;
    reader_.readGrid(entry.periodicFileName, grid, entry.fillCode, false, true, entry.defaultValue, true, true, true,
                     true);
}

void ControlFileGrids::restoreOriginalGrid(int index) {
    GridTableEntry& entry = reader_.gridTable[index];
    if (!entry.grid || !entry.originalGrid) return;
    const int firstRow = std::max(entry.firstRow, 1);
    const int lastRow = std::min(entry.lastRow, reader_.nrows);
    GridMemory::copyHeldCells(entry.originalGrid, entry.grid, firstRow, lastRow, reader_.ncols);
}
