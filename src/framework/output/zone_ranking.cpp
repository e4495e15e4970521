#include "framework/output/zone_ranking.h"

#include <algorithm>
#include <cmath>

#include "framework/diagnostics/diagnostics_entry.h"

namespace {

// The zone code of a cell value, or -1 when the value gives no valid code.
// The range is tested on the double so that huge values and NaN never reach
// the integer conversion.
int zoneCode(double value, ZoneRankingStyle style) {
    const double code = style == ZoneRankingStyle::SubmodelZones ? std::floor(value + 0.5) : std::trunc(value);
    if (!(code >= 0.0 && code <= kMaxZoneCode)) return -1;
    return static_cast<int>(code);
}

[[noreturn]] void fail(DiagnosticsStream* diagnostics, const std::string& text, int code) {
    // Inserted as plain text, so that the console shows it without its level word.
    failWithEntry(diagnostics, code, text.c_str());
}

// Columns of row r that the scan visits, clamped to the grid.
RowRange scannedColumns(const ZoneGridSource& source, int row) {
    RowRange range{1, source.ncols};
    if (source.columnRange) {
        range.first = std::max(1, source.columnRange[row].first);
        range.last = std::min(source.ncols, source.columnRange[row].last);
    }
    return range;
}

// Relative area of a cell: 1 without a relative-area grid and where it holds nodata.
double cellArea(const ZoneGridSource& source, int row, int column) {
    if (!source.relativeCellArea || !source.relativeCellArea[row]) return 1.0;
    const double area = source.relativeCellArea[row][column];
    return area > source.nodata ? area : 1.0;
}

// The codes that occur, in a flag per code, and the range of valid columns
// of every row (first scan); codes and the zone count are checked in scan order.
std::vector<char> findZoneCodes(DiagnosticsStream* diagnostics, const ZoneGridSource& source, ZoneRankingStyle style,
                                ZoneRanking& ranking) {
    const bool submodel = style == ZoneRankingStyle::SubmodelZones;
    std::vector<char> seen(kMaxZoneCode + 1, 0);
    for (int r = 1; r <= source.nrows && source.cells; ++r) {
        if (!source.cells[r]) continue;
        const RowRange columns = scannedColumns(source, r);
        for (int c = columns.first; c <= columns.last; ++c) {
            const double value = source.cells[r][c];
            if (value == source.nodata) continue;
            RowRange& range = ranking.rowRange[static_cast<std::size_t>(r)];
            if (range.first == 0) range.first = c;
            range.last = c;
            const int code = zoneCode(value, style);
            if (code < 0) {
                if (submodel)
                    fail(diagnostics,
                         "FATAL: wrong zone index in " + source.fileName + "!\n Zones have to range from 0 to " +
                             std::to_string(kMaxZoneCode) + "!",
                         exit_code::kZoneCodeRange);
                fail(diagnostics,
                     "FATAL: invalid zone code in " + source.fileName + "!\n (codes has to be between 0 and " +
                         std::to_string(kMaxZoneCode) + ")!",
                     exit_code::kZoneCodeRange);
            }
            if (seen[static_cast<std::size_t>(code)]) continue;
            seen[static_cast<std::size_t>(code)] = 1;
            if (++ranking.zoneCount > kMaxZones)
                fail(diagnostics,
                     "FATAL: too much zones in " + source.fileName + ", (max. " + std::to_string(kMaxZones) +
                         (submodel ? "!)" : ")!"),
                     exit_code::kTooManyZones);
            ranking.maxZoneCode = std::max(ranking.maxZoneCode, code);
        }
    }
    return seen;
}

// Zones 1..zoneCount in ascending order of the codes that occur.
void numberZones(const std::vector<char>& seen, ZoneRanking& ranking) {
    ranking.codeToZone.assign(static_cast<std::size_t>(ranking.maxZoneCode) + 1, 0);
    ranking.zones.assign(static_cast<std::size_t>(ranking.zoneCount) + 1, ZoneRecord{});
    for (int code = 0, zone = 0; code <= ranking.maxZoneCode; ++code) {
        if (!seen[static_cast<std::size_t>(code)]) continue;
        ranking.codeToZone[static_cast<std::size_t>(code)] = ++zone;
        ranking.zones[static_cast<std::size_t>(zone)].code = code;
    }
}

// Second scan: every valid cell counts into the zone of the code it was
// ranked with, by its relative area.
void countZoneCells(const ZoneGridSource& source, ZoneRankingStyle style, ZoneRanking& ranking) {
    for (int r = 1; r <= source.nrows && source.cells; ++r) {
        const RowRange& range = ranking.rowRange[static_cast<std::size_t>(r)];
        for (int c = range.first; c <= range.last; ++c) {
            const double value = source.cells[r][c];
            if (value == source.nodata) continue;
            const int zone = ranking.codeToZone[static_cast<std::size_t>(zoneCode(value, style))];
            ZoneRecord& record = ranking.zones[static_cast<std::size_t>(zone)];
            const double area = cellArea(source, r, c);
            record.cellCount += 1.0;
            record.area += area;
            record.zoneArea += area;
        }
    }
}

// The share of every zone in the total area and the catchment record 0
// with the catchment area [km2]; a grid without area is fatal.
void shareZoneAreas(DiagnosticsStream* diagnostics, const ZoneGridSource& source, ZoneRankingStyle style,
                    ZoneRanking& ranking) {
    const bool submodel = style == ZoneRankingStyle::SubmodelZones;
    double total = 0.0;
    for (int k = 1; k <= ranking.zoneCount; ++k) total += ranking.zones[static_cast<std::size_t>(k)].area;
    if (ranking.zoneCount == 0 || total == 0.0)
        fail(diagnostics,
             (submodel ? "FATAL: all cells in " : "FATAL: all cells in the zone grid ") + source.fileName +
                 " are NODATA!",
             exit_code::kEmptyZoneGrid);
    for (int k = 1; k <= ranking.zoneCount; ++k) {
        ZoneRecord& record = ranking.zones[static_cast<std::size_t>(k)];
        record.areaFraction = record.area / total;
    }
    ZoneRecord& catchment = ranking.zones[0];
    catchment.code = submodel ? 1.0 : 0.0;
    catchment.areaFraction = source.cellSize * source.cellSize * total / 1000000.0;  // [km2]
}

}  // namespace

ZoneRanking rankZoneGrid(DiagnosticsStream* diagnostics, const ZoneGridSource& source, ZoneRankingStyle style) {
    writeEntry(diagnostics, "ranking zones from ", source.fileName, " for ", source.moduleName);
    ZoneRanking ranking;
    ranking.rowRange.assign(static_cast<std::size_t>(std::max(source.nrows, 0)) + 1, RowRange{});
    const std::vector<char> seen = findZoneCodes(diagnostics, source, style, ranking);
    numberZones(seen, ranking);
    countZoneCells(source, style, ranking);
    shareZoneAreas(diagnostics, source, style, ranking);
    if (style == ZoneRankingStyle::SubmodelZones && ranking.zoneCount > kMaxSubbasins)
        fail(diagnostics,
             "FATAL: too much subbasins (" + std::to_string(ranking.zoneCount) + ") in " + source.moduleName +
                 " (max. " + std::to_string(kMaxSubbasins) + "). Ende!",
             exit_code::kTooManyZones);
    return ranking;
}
