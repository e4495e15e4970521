#include "controlfile/region_grids.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "controlfile/general_section_definitions.h"
#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/grids/catchment_cells.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/run/derived_grid_files.h"
#include "framework/run/part_services.h"
#include "framework/text/control_file_cursor.h"
#include "framework/text/number_text.h"
#include "framework/text/section_rows.h"

namespace {

double readTransitionDistance(ControlFileCursor& cursor) {
    cursor.open(cursor.fileName());
    cursor.findSection("[region_transition_distance]", true);
    double distance = 0.0;
    readSectionRows(cursor, {{regionTransitionSection(), "transition distance", &distance}});
    cursor.close();
    return distance;
}

// Whether the regional superposition, the only part that reads the region
// and weight grids during the run, may be switched on: the first value of
// its section is its switch. A missing section or a switch that is not a
// whole number counts as on: the superposition reports it itself.
bool superpositionMayRun(ControlFileCursor& cursor) {
    cursor.open(cursor.fileName());
    bool on = true;
    if (cursor.findSection("[RegionalSuperposition]", false)) {
        std::string value;
        int moduleSwitch = 0;
        if (cursor.stream >> value && parseWholeNumber(value, moduleSwitch)) on = moduleSwitch != 0;
    }
    cursor.close();
    return on;
}

// The nearest cells of the other regions met in the search around one cell.
struct RegionSearch {
    double w1, w2, w3;  // W1 and W2: distance to region 2; W3: to region 3 [cells]
    int r2 = 0;
    int r3 = 0;
    int near2Row = 0, near2Column = 0;
    int near3Row = 0, near3Column = 0;
};

// The two other regions nearest to cell (i, j) of region `own` within the
// transition distance D [cells] (searched within `reach` cells of a circle)
// and the distances to them.
RegionSearch searchOtherRegions(const PartServices& services, Grid R1, double D, double reach, int i, int j, int own) {
    const double nodata = services.run.nodata;
    const int radius = static_cast<int>(reach);
    RegionSearch s{D, D, D};
    for (int k = std::max(1, i - radius); k <= std::min(services.run.nrows, i + radius); ++k) {
        const double across = std::sqrt(std::max(0.0, reach * reach - double(i - k) * (i - k)));
        const int h = static_cast<int>(across);
        for (int l = std::max(1, j - h); l <= std::min(services.run.ncols, j + h); ++l) {
            if (!(R1[k][l] > nodata)) continue;
            const int v = static_cast<int>(R1[k][l]);
            if (v == own) continue;
            if (s.r2 == 0) s.r2 = v;
            const double d = std::trunc(std::sqrt(double(i - k) * (i - k) + double(j - l) * (j - l)));
            if (v == s.r2) {
                if (s.w1 >= d) {
                    s.w1 = s.w2 = d;
                    s.near2Row = k;
                    s.near2Column = l;
                }
                continue;
            }
            if (s.r3 == 0) s.r3 = v;
            if (v == s.r3) {
                if (s.w3 >= d) {
                    s.w3 = d;
                    s.near3Row = k;
                    s.near3Column = l;
                }
            } else if (s.w3 > s.w2 && s.w3 > d) {  // a fourth region nearer than the third
                s.r3 = v;
                s.w3 = d;
                s.near3Row = k;
                s.near3Column = l;
            } else if (s.w3 <= s.w2 && s.w2 > d) {  // a fourth region nearer than the second
                s.r2 = v;
                s.w2 = d;
                s.near2Row = k;
                s.near2Column = l;
            }
        }
    }
    return s;
}

// The weights [-] of the cell's own region and the two others found, summing
// to 1: the own region's falls from 1 to 0.5 towards a border with one other;
// near a meeting point of three the nearness to each decides.
struct RegionWeights {
    double W1 = 1.0, W2 = 0.0, W3 = 0.0;
};
RegionWeights regionWeights(const RegionSearch& s, int regionCount, double D, int i, int j) {
    RegionWeights w;
    double& W1 = w.W1;
    double& W2 = w.W2;
    double& W3 = w.W3;
    if (regionCount > 1) {
        W1 = std::clamp(s.w1 / (2 * D) + 0.5, 0.5, 1.0);
        W2 = s.r2 > 0 ? 1.0 - W1 : 0.0;
    }
    if (regionCount <= 2 || s.r3 <= 0) return w;
    const double d2 = std::hypot(double(i - s.near2Row), double(j - s.near2Column));
    const double d3 = std::hypot(double(i - s.near3Row), double(j - s.near3Column));
    auto positive = [](double a) { return a > 0 ? a : 1.0; };
    const double a1 = positive(D - std::min(d2, d3));
    const double a2 = positive(d2 + D);
    const double a3 = positive(d3 + D);
    const double f = (0.9 - 0.5 * std::cos(std::min({a1, a2, a3}) / D * 1.5707963)) / (2 * D);
    const double g1 = std::max(0.0, 1 / a1 - f);
    const double g2 = std::max(0.0, 1 / a2 - f);
    const double g3 = std::max(0.0, 1 / a3 - f);
    const double sum = g1 + g2 + g3;
    if (sum > 0) {
        W1 = g1 / sum;
        W2 = g2 / sum;
        if (W1 + W2 > 1) W2 = 1 - W1;
        W3 = 1 - W1 - W2;
    }
    return w;
}

}  // namespace

void rankRegions(PartServices& services, int regionGridIndex, RegionTables& tables) {
    const GridTableEntry& entry = services.run.gridRegistry->entry(regionGridIndex);
    Grid region = entry.grid;
    DiagnosticsStream* diag = services.diagnostics();
    writeEntry(diag, "ranking regions from ", entry.fileName, " for ", services.ownerName());

    std::vector<int> codes;
    int maxCode = 0;
    for (int i = 1; i <= services.run.nrows; ++i) {
        for (int j = 1; j <= services.run.ncols; ++j) {
            if (!insideZoneGrid(services.run, i, j)) continue;
            const double value = region[i][j];
            if (!(value >= 1 && value < kMaxRegionCode + 1.0)) {
                failWithEntry(diag, exit_code::kZoneCodeRange, "FATAL: invalid region code in ", entry.fileName,
                              "!\n (codes has to be between 1 and ", kMaxRegionCode, ")!\n");
            }
            const int code = static_cast<int>(value);
            if (std::find(codes.begin(), codes.end(), code) != codes.end()) continue;
            if (static_cast<int>(codes.size()) == kMaxRegions) {
                failWithEntry(diag, exit_code::kTooManyZones, "FATAL: too much zones in ", entry.fileName, ", (max. ",
                              kMaxRegions, ")!\n");
            }
            codes.push_back(code);
            maxCode = std::max(maxCode, code);
        }
    }
    std::sort(codes.begin(), codes.end());

    const int count = static_cast<int>(codes.size());
    tables.regions.assign(static_cast<std::size_t>(count) + 1, RegionRecord{});
    tables.codeMap.assign(static_cast<std::size_t>(maxCode) + 1, 0);
    for (int k = 1; k <= count; ++k) tables.codeMap[static_cast<std::size_t>(codes[k - 1])] = k;

    // Sums of rows and columns per region, for the mean position of each.
    std::vector<double> rowSums(static_cast<std::size_t>(count) + 1, 0.0);
    std::vector<double> columnSums(static_cast<std::size_t>(count) + 1, 0.0);
    for (int i = 1; i <= services.run.nrows; ++i) {
        for (int j = 1; j <= services.run.ncols; ++j) {
            if (!insideZoneGrid(services.run, i, j) || !(region[i][j] > services.run.nodata)) continue;
            const std::size_t k = static_cast<std::size_t>(tables.codeMap[static_cast<std::size_t>(region[i][j])]);
            rowSums[k] += i;
            columnSums[k] += j;
            tables.regions[k].cellCount += 1.0;
        }
    }
    for (std::size_t k = 1; k < tables.regions.size(); ++k) {
        RegionRecord& record = tables.regions[k];
        record.meanRowExact = rowSums[k] / record.cellCount;
        record.meanColumnExact = columnSums[k] / record.cellCount;
        record.meanRow = static_cast<int>(record.meanRowExact);
        record.meanColumn = static_cast<int>(record.meanColumnExact);
    }

    services.run.zoneTables.regionTable = tables.regions.data();
    services.run.zoneTables.regionCodeMap = tables.codeMap.data();
    services.run.zoneTables.regionCount = count;
    services.run.zoneTables.maxRegionCode = maxCode;
}

void generateRegionWeights(PartServices& services, double transitionDistance, const RegionWeightGrids& grids) {
    DiagnosticsStream* diag = services.diagnostics();
    writeEntry(diag, "generating region weight grids");
    const double T = transitionDistance > 0 ? transitionDistance : 0.01;
    const double D = T / services.run.cellsize;  // transition distance [cells]
    const int n = services.run.zoneTables.regionCount;
    Grid R1 = grids.regions1;
    const double nodata = services.run.nodata;

    for (int i = 1; i <= services.run.nrows; ++i)
        for (int j = 1; j <= services.run.ncols; ++j)
            if (!insideZoneGrid(services.run, i, j)) R1[i][j] = nodata;

    // The search never needs to reach beyond the grid.
    const double reach = std::min(D, static_cast<double>(services.run.nrows + services.run.ncols));
    for (int i = 1; i <= services.run.nrows; ++i) {
        for (int j = 1; j <= services.run.ncols; ++j) {
            if (!insideZoneGrid(services.run, i, j)) {
                for (Grid grid : {grids.weights1, grids.regions2, grids.weights2, grids.regions3, grids.weights3})
                    if (grid) grid[i][j] = nodata;
                continue;
            }
            const int own = static_cast<int>(R1[i][j]);
            const RegionSearch s =
                n > 1 ? searchOtherRegions(services, R1, D, reach, i, j, own) : RegionSearch{D, D, D};
            const RegionWeights w = regionWeights(s, n, D, i, j);
            if (grids.weights1) grids.weights1[i][j] = w.W1;
            if (grids.regions2) grids.regions2[i][j] = s.r2;
            if (grids.weights2) grids.weights2[i][j] = w.W2;
            if (grids.regions3) grids.regions3[i][j] = s.r3;
            if (grids.weights3) grids.weights3[i][j] = w.W3;
        }
        if (diag) *diag << ".";
    }
    writeEntry(diag);
}

double makeRegionWeightGrids(PartServices& services, ControlFileCursor& cursor, RegionTables& tables,
                             int& readerGridCount) {
    DerivedGrid r1 =
        findOrCreateDerivedGrid(services, "regression_regions", services.run.gridRegistry->entry(1).fileName,
                                ".intern.r1", kNoFreeGridLine, readerGridCount);
    if (r1.created)
        for (int i = 1; i <= services.run.nrows; ++i)
            for (int j = 1; j <= services.run.ncols; ++j)
                r1.grid[i][j] = insideZoneGrid(services.run, i, j) ? 1.0 : services.run.nodata;

    const double transitionDistance = readTransitionDistance(cursor);
    rankRegions(services, r1.index, tables);

    const std::string regionFile = services.run.gridRegistry->entry(r1.index).fileName;
    const int n = services.run.zoneTables.regionCount;
    // The grids of the weight computation: given, created, or not needed.
    auto findOrCreate = [&](const char* gridName, const char* suffix) {
        return findOrCreateDerivedGrid(services, gridName, regionFile, suffix, kNoFreeGrid, readerGridCount);
    };
    DerivedGrid w1 = findOrCreate("regression_weights1", ".intern.w1");
    DerivedGrid r2, w2, r3, w3;
    if (n >= 2) {
        r2 = findOrCreate("regression_regions2", ".intern.r2");
        w2 = findOrCreate("regression_weights2", ".intern.w2");
    }
    if (n >= 3) {
        r3 = findOrCreate("regression_regions3", ".intern.r3");
        w3 = findOrCreate("regression_weights3", ".intern.w3");
    }

    // Given weight grids stay as the control file has them.
    auto target = [](const DerivedGrid& grid) { return grid.created ? grid.grid : nullptr; };
    generateRegionWeights(services, transitionDistance,
                          {r1.grid, target(w1), target(r2), target(w2), target(r3), target(w3)});

    for (const DerivedGrid* grid : {&r1, &w1, &r2, &w2, &r3, &w3})
        if (grid->created) writeDerivedGrid(services, grid->index);
    // Without the superposition the grids made here have served: the region
    // tables hold what the run keeps of them.
    if (!superpositionMayRun(cursor))
        for (const DerivedGrid* grid : {&r1, &w1, &r2, &w2, &r3, &w3})
            if (grid->created) releaseStartUpGrid(services, cursor.fileName(), grid->index);
    return transitionDistance;
}
