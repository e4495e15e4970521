// The grid table: the data interface between all model parts. Every grid that
// one part produces and another reads, or that is written to files, lives in
// one GridTableEntry of the single table of the run (owned by the
// application, reached by every ModelObject through its gridTable pointer).
//
// Indices: 0 is never used; 1..1000 can be registered, but index 1000 is
// refused by registerGrid; names are searched in 1..999. Entry 1 holds the
// zone grid, entry 2 the elevation model, 3..N+2 the standard grids.
//
// An entry is free while its gridName is empty (firstFreeGridIndex). A grid
// may be registered with an empty file name, so an empty fileName alone does
// not mark a free entry.
#ifndef KORVO_FRAMEWORK_GRID_TABLE_ENTRY_H
#define KORVO_FRAMEWORK_GRID_TABLE_ENTRY_H

#include <string>
#include <vector>

#include "framework/grid.h"
#include "framework/model_cells.h"
#include "framework/zone_tables.h"

class ZoneStatistic;

constexpr int kGridTableSize = 1001;       // records 0..1000
constexpr int kGridTableLimit = 1000;      // first index that no grid may take
constexpr int kLastSearchedGridIndex = 999;

struct GridTableEntry {
    Grid grid = nullptr;     // the registered grid; owned by the registering part
    Stack stack = nullptr;   // layered grid behind `grid`, or none; owned by the registering part
    int levels = 0;          // levels of `stack`; 0 for a plain grid
    std::string fileName;    // file read from, or base name of the output files
    std::string sumFileName; // base of the sum and mean file names
    std::string minFileName; // base of the ".min" name
    std::string maxFileName; // base of the ".max" name
    std::string gridName;    // name searched by findGrid; empty: the entry is free

    // Write code, split by registerGrid (the reader keeps the whole code of a
    // standard grid in outputMode until then).
    int outputMode = 0;       // units digit: instantaneous output
    int aggregation = 0;      // tens digit: sums (1-4) or means (5-8), 9 accumulated only
    int writeMinimum = 0;     // hundreds digit 1 or 3
    int writeMaximum = 0;     // hundreds digit 2 or 3
    int extremesStarted = 0;  // 1 once minima/maxima hold a first copy of the grid
    int fillCode = 0;         // "fillcode": nodata filling mode of readGrid
    double stepsSummed = 0.0; // accumulation steps since the last output of the sums

    // The output accumulation keeps one value per accumulation cell (the
    // catchment cells of rows firstRow..lastRow with data in the zone grid,
    // of this instance), in the order of accumulationCells: no full grid for
    // the cells outside the catchment. Set up at the first accumulation.
    ModelCells accumulationCells;
    bool accumulationCellsBuilt = false;
    Grid accumulationInstances = nullptr;  // the instance grid the cells were found with, or none
    std::vector<double> sums;        // sums or means (aggregation 1 to 8)
    std::vector<int> stepsWithData;  // per cell of sums: the steps of the period that had data there
    std::vector<double> minima;      // running minimum (writeMinimum 1), nodata before any data
    std::vector<double> maxima;      // running maximum (writeMaximum 1), nodata before any data

    int vegetationPeriodMode = 0;  // thousands digit: 2 means, other non-zero sums
    Grid vegetationPeriodGrid = nullptr;
    std::string vegetationPeriodFileName;
    int writeVegetationPeriodNow = 0;
    int resetVegetationPeriod = 0;
    Grid vegetationStartGrid = nullptr;
    Grid vegetationStopGrid = nullptr;
    Grid vegetationDurationGrid = nullptr;
    // Per accumulation cell: 1 once the grid had data there since the
    // vegetation-period sum last started.
    std::vector<unsigned char> vegetationDataSeen;

    // Periodic re-reading of a control-file grid
    int periodLength = 0;   // unit changes between reads; -1 or 0: not periodic
    int periodCounter = 0;
    int periodPhase = 0;
    int phaseCounter = 0;
    int lastUnitValue = 0;
    std::string periodUnit;        // "H", "D", "M" or "Y"
    std::string periodicFileName;  // fileName + "_" + YYYYMMDDHH
    bool persistent = false;       // true: a periodic grid stays until the next read
    bool temporaryGridActive = false;
    Grid originalGrid = nullptr;
    int persistenceSteps = 0;
    int persistenceCounter = 0;
    double defaultValue = 0.0;

    std::string outName;  // base of instantaneous and vegetation-period output names

    // Zonal statistic of a control-file grid
    int statCode = 0;
    std::string statFile;
    ZoneRecord* zoneTable = nullptr;
    ZoneStatistic* zonalStatistic = nullptr;  // created and deleted by the control-file reader
    Grid statZoneGrid = nullptr;
    int* statZoneIndex = nullptr;

    int readCode = 0;     // >= 1: read from the file; else created with defaultValue
    int ownsOutName = 0;  // 1 when registerGrid made outName (unregisterGrid then clears it)
    int sameHourCount = 0;
    int lastWrittenYear = 0;
    int lastWrittenMonth = 0;
    int lastWrittenDay = 0;
    int lastWrittenHour = 0;
    int firstRow = 0;  // rows for which `grid` and the accumulation grids exist
    int lastRow = 0;

    // Table-wide fields, used in entry 1 only: set by the control-file reader
    // for standard grids named "latitude" and "longitude".
    bool latitudeGridFound = false;
    bool longitudeGridFound = false;
    int latitudeGridIndex = 0;
    int longitudeGridIndex = 0;

    // An entry as the application creates it (levels 1, stepsSummed 1,
    // periodLength and periodCounter -1, persistent, readCode 1).
    static GridTableEntry created();
};

// The table of one run: kGridTableSize records, entries 1..1000 created.
// ModelObject::gridTable points to entries().
class GridTable {
public:
    GridTable();
    GridTableEntry* entries() { return entries_.data(); }
    GridTableEntry& operator[](int index) { return entries_.at(static_cast<std::size_t>(index)); }

private:
    std::vector<GridTableEntry> entries_;
};

// The first free index 1..999 (empty gridName), or kGridTableLimit when the
// table is full: the caller then writes its own "FATAL: " entry and throws 12.
int firstFreeGridIndex(const GridTableEntry* table);

// Index 1..999 of the first entry named `name` (exact, case-sensitive), or 0;
// an empty name is never found. With includeWithoutGrid false an entry
// without a grid (a stack only) does not match.
int findGridIndex(const GridTableEntry* table, const std::string& name, bool includeWithoutGrid);

#endif
