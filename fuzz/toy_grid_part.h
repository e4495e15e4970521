// A model part on the toy catchment's grid (6 x 5 cells of 100 m at (1000,
// 2000), subbasins 7 and 12) with its zone grid in the grid table, as the
// grid harnesses read into it; it frees what it holds.
#ifndef KORVO_FUZZ_TOY_GRID_PART_H
#define KORVO_FUZZ_TOY_GRID_PART_H

#include "framework/grids/grid_registry.h"
#include "framework/run/model_object.h"

namespace korvo_fuzz {

constexpr int kRows = 5;
constexpr int kColumns = 6;

// Subbasins 7 and 12 of the toy catchment; 0 marks cells outside it.
constexpr double kZones[kRows][kColumns] = {
    {0, 12, 12, 12, 0, 0}, {12, 12, 12, 7, 7, 0}, {0, 12, 7, 7, 7, 7}, {0, 0, 7, 7, 7, 0}, {0, 0, 0, 0, 0, 0}};

struct GridReadingPart {
    explicit GridReadingPart(DiagnosticsStream* diagnostics) : part(diagnostics, "") {
        part.moduleName = "fuzz";
        part.services.run.ncols = kColumns;
        part.services.run.nrows = kRows;
        part.services.run.firstRow = 1;
        part.services.run.lastRow = kRows;
        part.services.run.xll = 1000;
        part.services.run.yll = 2000;
        part.services.run.cellsize = 100;
        part.services.run.nodata = -9999;
        part.services.run.output.InitialStateDirectory = "";
        part.services.run.gridRegistry = &table;
        zone = part.matrix(1, kRows, 1, kColumns, kRows);
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kColumns; ++c) zone[r][c] = kZones[r - 1][c - 1] > 0 ? kZones[r - 1][c - 1] : -9999;
        table.entry(1).grid = zone;
        table.entry(1).gridName = "zone";
        table.entry(1).fileName = "zones.asc";
    }
    ~GridReadingPart() {
        if (grid) part.freeMatrix(grid, 1, kRows, 1, kColumns);
        if (stack) part.freeMatrix3d(stack, 1, kRows);
        table.entry(1).grid = nullptr;
        part.freeMatrix(zone, 1, kRows, 1, kColumns);
    }
    GridReadingPart(const GridReadingPart&) = delete;
    GridReadingPart& operator=(const GridReadingPart&) = delete;

    GridRegistry table;
    ModelObject part;
    Grid zone = nullptr;
    Grid grid = nullptr;
    Stack stack = nullptr;
};

}  // namespace korvo_fuzz

#endif
