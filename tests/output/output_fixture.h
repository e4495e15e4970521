// A small run for the point-output and data-assimilation tests: a grid of 4
// columns and 3 rows of 100 m cells with its lower-left corner at x 1000,
// y 2000, every cell in zone 1 except row 1 column 4 (no data), the zone grid
// in grid-table entry 1, and an intern file written by the test.
#ifndef KORVO_TESTS_OUTPUT_OUTPUT_FIXTURE_H
#define KORVO_TESTS_OUTPUT_OUTPUT_FIXTURE_H

#include <string>

#include "framework/framework_test_support.h"
#include "framework/grids/grid_registry.h"
#include "framework/run/hand_over_settings.h"
#include "framework/test_grid.h"
#include "support/test_files.h"

struct OutputRun {
    OutputRun() {
        settings.outputControl = 1;
        settings.intervalMinutes = 0.0;
        settings.zoneTables.codeToZone = codeToZone;
        settings.zoneTables.zoneTable = zones;
        settings.zoneTables.rowRange = rows;
        settings.zoneTables.zoneCount = 1;
        settings.zoneTables.maxZoneCode = 1;
        settings.ncols = 4;
        settings.nrows = 3;
        settings.firstRow = 1;
        settings.lastRow = 3;
        settings.xll = 1000.0;
        settings.yll = 2000.0;
        settings.cellsize = 100.0;
        settings.start.hour = 24;
        settings.start.day = 1;
        settings.start.month = 1;
        settings.start.year = 2020;
        settings.DefaultOutputDirectory = dir.path() + "/";
        settings.InitialStateDirectory = dir.path() + "/";
        settings.gridRegistry = &table;
        registerGrid(1, "zones", zoneGrid.grid());
    }
    // Puts `grid` (and `stack` with `levels` layers) into entry `index`.
    void registerGrid(int index, const std::string& name, Grid grid, Stack stack = nullptr, int levels = 0) {
        table.entry(index).grid = grid;
        table.entry(index).gridName = name;
        table.entry(index).stack = stack;
        table.entry(index).levels = levels;
    }
    // Writes the intern file of the run.
    void control(const std::string& content) { settings.internFileName = dir.write("run.ctl.intern", content); }
    std::string console() const { return diag.console(); }

    korvo_test::TempDir dir;
    CapturedDiagnostics diag;
    GridRegistry table;
    int codeToZone[2] = {0, 1};
    ZoneRecord zones[2];
    RowRange rows[4] = {{}, {1, 4}, {1, 4}, {1, 4}};
    TestGrid zoneGrid{{1, 1, 1, -9999}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    HandOverSettings settings;
};

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

#endif
