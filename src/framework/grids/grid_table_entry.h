// An entry of the grid table, the data interface between all model parts:
// every grid that one part produces and another reads, or that is written to
// files, lives in one GridTableEntry of the run's GridRegistry
// (grid_registry.h), which also gives the indices.
//
// An entry is free while its gridName is empty (GridRegistry::firstFree). A grid
// may be registered with an empty file name, so an empty fileName alone does
// not mark a free entry.
#ifndef KORVO_FRAMEWORK_GRID_TABLE_ENTRY_H
#define KORVO_FRAMEWORK_GRID_TABLE_ENTRY_H

#include <string>
#include <vector>

#include "framework/grids/grid.h"
#include "framework/grids/periodic_grid_reading.h"
#include "framework/output/grid_output_accumulation.h"
#include "framework/output/zone_tables.h"

class ZoneStatistic;

constexpr int kGridTableSize = 1001;   // records 0..1000
constexpr int kGridTableLimit = 1000;  // first index that no grid may take
constexpr int kLastSearchedGridIndex = 999;

// Zonal statistic of a control-file grid: its file and code as the control
// file gives them ("statfile", "statcode") and what the control-file reader
// sets up for it.
struct GridZoneStatistic {
    std::string file;  // empty: no statistic
    int code = 0;
    ZoneRecord* zones = nullptr;      // created and deleted by the control-file reader
    ZoneStatistic* writer = nullptr;  // created and deleted by the control-file reader
    Grid zoneGrid = nullptr;          // the zone grid of the cells
    int* zoneIndex = nullptr;         // zone code -> zone number
};

struct GridTableEntry {
    Grid grid = nullptr;    // the registered grid; owned by the registering part
    Stack stack = nullptr;  // layered grid behind `grid`, or none; owned by the registering part
    int levels = 0;         // levels of `stack`; 0 for a plain grid
    std::string fileName;   // file read from, or base name of the output files
    std::string gridName;   // name searched by findGrid; empty: the entry is free
    std::string outName;    // base of instantaneous and vegetation-period output names
    int ownsOutName = 0;    // 1 when registerGrid made outName (unregisterGrid then clears it)
    int firstRow = 0;       // rows for which `grid` and the accumulation grids exist
    int lastRow = 0;
    // A part that is on uses the grid's values in its step (it said so in
    // its connect stage, PartServices::noteGridsUsedInSteps): a cell without a
    // value matters. A look-up by name alone is no use.
    bool usedInSteps = false;

    // Write code, split by registerGrid (the reader keeps the whole code of a
    // standard grid in outputMode until then).
    int outputMode = 0;            // units digit: instantaneous output
    int aggregation = 0;           // tens digit: sums (1-4) or means (5-8), 9 accumulated only
    int writeMinimum = 0;          // hundreds digit 1 or 3
    int writeMaximum = 0;          // hundreds digit 2 or 3
    int vegetationPeriodMode = 0;  // thousands digit: 2 means, other non-zero sums
    // A grid of codes whose cells the set-up replaced by the positions of
    // their table entries (replaceCodesByPositions): the code of each
    // position 1..n (element 0 unused). Its instantaneous output writes the
    // codes, so that a grid written back reads as the grid that was read;
    // empty for a grid that holds its values as read.
    std::vector<int> positionCodes;
    // What the steps accumulate for the written sums, means, extremes and
    // vegetation-period sums, and the counter of dated output names.
    GridOutputAccumulation accumulation;

    // A control-file grid: how it is read, re-read and summarised by zones.
    int readCode = 0;  // >= 1: read from the file; else created with defaultValue
    int fillCode = 0;  // "fillcode": nodata filling mode of readGrid
    double defaultValue = 0.0;
    PeriodicGridReading periodic;
    GridZoneStatistic zoneStatistic;

    // An entry as the application creates it (levels 1, one step summed,
    // not periodic, persistent, readCode 1).
    static GridTableEntry created();
};

// What the cells of the grid named `gridName` in the grid table hold when
// they are codes or table positions rather than values ("land-use table
// positions", "subbasin codes", ...), or null for a grid of values. Codes
// are never averaged: a file of another geometry gives each model cell the
// code under its centre, and no survey value replaces one.
const char* codesHeldBy(const std::string& gridName);

#endif
