// Records of the zone and region tables that the control-file reader builds
// from the zone grid and hands to every model part.
#ifndef KORVO_FRAMEWORK_ZONE_TABLES_H
#define KORVO_FRAMEWORK_ZONE_TABLES_H

#include "framework/grids/grid.h"

// One zone (subbasin) of a zone table; tables hold records 0..zone count,
// sorted by zone code, record 0 for the whole catchment. Inside a zonal
// statistic the positions 1, 2 and 5 serve as step accumulators (comments).
struct ZoneRecord {
    double area = 0.0;          // 1: zone area (sum of relative cell areas, or cells); statistic: sum of weights
    double cellCount = 0.0;     // 2: number of cells; statistic: sum of value x area
    double code = 0.0;          // 3: zone code as stored in the zone grid
    double areaFraction = 0.0;  // 4: zone area / total area; record 0: catchment area [km2]
    double zoneArea = 0.0;      // 5: zone area again; statistic: sum of areas
};

// First and last column of a row whose zone-grid cell is valid; a row without
// valid cells has first 0 and last -1, so a loop from first to last does nothing.
// Arrays of RowRange are indexed by row, 1..nrows.
struct RowRange {
    int first = 0;
    int last = -1;
};

// One region of the regression regions (records 0..region count, record k for
// the k-th smallest region code).
struct RegionRecord {
    int meanRow = 0;
    int meanColumn = 0;
    double meanRowExact = 0.0;
    double meanColumnExact = 0.0;
    double cellCount = 0.0;
};

// The zone and region tables of a model part (owned by the control-file
// reader) and the cell-area weights every zonal statistic uses with them.
struct ZoneTables {
    ZoneRecord* zoneTable = nullptr;  // records 0..zoneCount
    int* codeToZone = nullptr;        // zone index of every code 0..maxZoneCode
    RowRange* rowRange = nullptr;     // rows 1..nrows
    int zoneCount = 0;
    int maxZoneCode = 0;
    RegionRecord* regionTable = nullptr;  // records 0..regionCount
    int regionCount = 0;
    int maxRegionCode = 0;
    int* regionCodeMap = nullptr;  // region index of every code 0..maxRegionCode
    Grid relCellArea = nullptr;    // "RelCellArea": relative area of each cell, weight of statistics
};

#endif
