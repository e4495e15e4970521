// Ranking of a zone grid: the codes found in the grid become zones 1..n in
// ascending order of code, each with its area, cell count and area fraction,
// plus the map from code to zone and the range of valid columns of each row.
// The control-file reader ranks the run's zone grid with it, and submodels
// rank their own zone grids ("zonegrid_soilmodel") with it.
#ifndef KORVO_FRAMEWORK_ZONE_RANKING_H
#define KORVO_FRAMEWORK_ZONE_RANKING_H

#include <string>
#include <vector>

#include "framework/grids/grid.h"
#include "framework/output/zone_tables.h"

class DiagnosticsStream;

// The two conventions in which zone grids are ranked.
enum class ZoneRankingStyle {
    // The run's zone grid: a cell's code is the integer part of its value;
    // record 0 holds 0 as its code.
    ZoneGrid,
    // A submodel's own zone grid: a cell's code is its value rounded to the
    // nearest integer (2.7 is zone code 3); record 0 holds 1 as its code; at
    // most 10000 subbasins.
    SubmodelZones,
};

// The zone grid to rank and what the entries name.
struct ZoneGridSource {
    Grid cells = nullptr;  // rows 1..nrows, columns 1..ncols
    int nrows = 0;
    int ncols = 0;
    double nodata = -9999.0;
    // Relative area of every cell, or none: every cell then counts 1. A cell
    // whose relative area is nodata counts 1 as well.
    Grid relativeCellArea = nullptr;
    double cellSize = 0.0;  // [m]
    // Columns to scan per row (rows 1..nrows), or none: every column.
    const RowRange* columnRange = nullptr;
    std::string fileName;    // the zone grid's file, named in the entries
    std::string moduleName;  // the part that ranks, named in the entries
};

// The zone tables of one zone grid.
struct ZoneRanking {
    // Records 0..zoneCount; record k (k >= 1) is the zone of the k-th smallest
    // code: area (sum of relative cell areas, or cells), cell count, code,
    // area fraction and area again. Record 0: 0, 0, 0 (ZoneGrid) or 1
    // (SubmodelZones), the catchment area [km2], 0.
    std::vector<ZoneRecord> zones;
    std::vector<int> codeToZone;     // codes 0..maxZoneCode: zone index, 0 where the code does not occur
    std::vector<RowRange> rowRange;  // rows 0..nrows (row 0 unused): first and last valid column
    int zoneCount = 0;
    int maxZoneCode = 0;
};

constexpr int kMaxZoneCode = 32767;
constexpr int kMaxZones = 16000;
constexpr int kMaxSubbasins = 10000;

// Ranks the zone grid: writes "ranking zones from <file> for <module>", scans
// every cell that is not nodata and builds the tables.
// Failures (one FATAL entry each, then the code is thrown):
//   3  a code outside 0..32767 (also a value that is not a number)
//   4  more than 16000 zones; SubmodelZones: more than 10000 subbasins
//   7  no valid cell, or all zone areas 0
ZoneRanking rankZoneGrid(DiagnosticsStream* diagnostics, const ZoneGridSource& source, ZoneRankingStyle style);

#endif
