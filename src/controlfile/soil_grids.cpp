/*
 * Walks a fixed list of three soil parameters and, where a grid is not yet registered, creates it,
 * fills it row by row and writes it out. The value of the soil-type grid at a catchment cell goes
 * through entryAt, which checks it and turns it into a soil-table entry; the list index k then
 * picks the parameter taken from that entry. The root depth is fetched before the one grid that
 * needs it is created, so a missing depth leaves no half-made grid behind. With all three grids
 * present, the soil-type cells are not checked here.
 */
#include "controlfile/soil_grids.h"

#include <string>

#include "controlfile/soil_entry.h"
#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/grids/catchment_cells.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/run/derived_grid_files.h"
#include "framework/run/part_services.h"

namespace {

// The soil-table entry of a catchment cell.
const SoilEntry& entryAt(DiagnosticsStream* diagnostics, const SoilEntry* table, const GridTableEntry& soilTypes,
                         int row, int column) {
    const double position = soilTypes.grid[row][column];
    // Element 0 of the table carries the number of entries as its code; the soil types themselves
    // start at element 1.
    const int count = table[0].getCode();
    // The position is truncated to an index: with 12 entries, 12.7 still selects entry 12, while
    // 13.0 and 0.5 end the run. A NaN fails both comparisons and ends it too.
    if (position >= 1 && position < count + 1.0) return table[static_cast<int>(position)];
    failWithEntry(diagnostics, exit_code::kSoilTypeCode, "FATAL: soil type ", position, " in grid ", soilTypes.fileName,
                  " at row ", row, ", column ", column, " is no entry of the soil table (1 to ", count, ")");
}

// The rows of "root_depth1", or none (with a WARNING) when it is missing.
Grid rootDepthOfLayer1(PartServices& services, int& firstRow, int& lastRow) {
    int index = 0;
    Grid rootDepth = findDerivedGrid(services, "root_depth1", &index);
    if (!rootDepth) {
        writeEntry(services.diagnostics(),
                   "WARNING: available_soil_moisture is not computed: the grid root_depth1 does "
                   "not exist (no landuse grid and no such standard grid)");
        return nullptr;
    }
    firstRow = services.run.gridRegistry->entry(index).firstRow;
    lastRow = services.run.gridRegistry->entry(index).lastRow;
    return rootDepth;
}

}  // namespace

int makeSoilGrids(PartServices& services, const SoilEntry* soilTable, int& readerGridCount) {
    int soilIndex = 0;
    if (!findDerivedGrid(services, "soil_types", &soilIndex) || !soilTable) return 0;
    const GridTableEntry& soilTypes = services.run.gridRegistry->entry(soilIndex);

    // Each grid: its name, the suffix of its file and the message for a full table.
    struct SoilGrid {
        const char* name;
        const char* suffix;
        FullTableMessage message;
    };
    const SoilGrid grids[] = {{"available_soil_moisture", ".intern.fk", kNoFreeGridOpen},
                              {"hydraulic_conductivity", ".intern.k", kNoFreeGridMemeory},
                              {"fillable_porosity", ".intern.na", kNoFreeGridMemeory}};
    int createdPorosity = 0;
    for (int k = 0; k < 3; ++k) {
        if (findDerivedGrid(services, grids[k].name)) continue;
        int rootFirst = 0;
        int rootLast = -1;
        Grid rootDepth = nullptr;
        // Only the first grid needs the root depth. Leaving here, before createDerivedGrid, means
        // that no grid is registered and no file written for it.
        if (k == 0 && !(rootDepth = rootDepthOfLayer1(services, rootFirst, rootLast))) continue;

        const int index =
            createDerivedGrid(services, grids[k].name, internFileName(soilTypes.fileName, grids[k].suffix),
                              grids[k].message, readerGridCount, true);
        // The soil parameters have values in the catchment only.
        Grid grid = services.run.gridRegistry->entry(index).grid;
        for (int i = 1; i <= services.run.nrows; ++i) {
            const RowRange held = GridMemory::storedColumns(grid, i, services.run.ncols);
            for (int j = held.first; j <= held.last; ++j) {
                double& cell = grid[i][j];
                cell = services.run.nodata;
                // This test must precede entryAt: outside the catchment the soil type may be
                // nodata, which entryAt would treat as a fatal code.
                if (!insideZoneGrid(services.run, i, j)) continue;
                const SoilEntry& soil = entryAt(services.diagnostics(), soilTable, soilTypes, i, j);
                if (k == 0) {
                    // The root-depth grid has its own row range, so the row and its pointer are
                    // tested before the cell is read.
                    const bool hasDepth =
                        i >= rootFirst && i <= rootLast && rootDepth[i] && rootDepth[i][j] > services.run.nodata;
                    // Percent to fraction (0.01) and metres to millimetres (1000) combine to the
                    // factor 10: 20 vol-% over 0.8 m gives 20 * 0.8 * 10 = 160 mm.
                    if (hasDepth) cell = soil.getFCap() * rootDepth[i][j] * 10.0;
                } else if (k == 1) {
                    cell = soil.getKsatTopmodel();
                } else {
                    cell = soil.getMSB() * 0.01;
                }
            }
        }
        writeDerivedGrid(services, index);
        if (k == 2) createdPorosity = index;
    }
    return createdPorosity;
}
