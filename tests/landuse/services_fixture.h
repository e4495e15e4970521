// What the land-use helpers work on, without a part: a bare GridMemory named
// "defaults" over a diagnostics stream whose console and file can be read
// back, the PartServices record over it, and the cursor of a small intern
// file written by the test (the control file as the reader stands to it).
#ifndef KORVO_TESTS_LANDUSE_SERVICES_FIXTURE_H
#define KORVO_TESTS_LANDUSE_SERVICES_FIXTURE_H

#include <gtest/gtest.h>
#include <initializer_list>
#include <ios>
#include <string>
#include <vector>

#include "framework/framework_test_support.h"
#include "framework/grids/grid_memory.h"
#include "framework/grids/grid_registry.h"
#include "framework/run/part_services.h"
#include "framework/test_grid.h"
#include "framework/text/control_file_cursor.h"
#include "support/test_files.h"

namespace korvo_test {

class ServicesFixture {
public:
    ServicesFixture() { memory.moduleName = "defaults"; }
    explicit ServicesFixture(const std::string& content) : ServicesFixture() { open(content); }
    // Frees and unregisters the grids of addGrid.
    ~ServicesFixture() {
        for (int index : gridIndices) {
            memory.freeMatrix(registry.entry(index).grid, 1, services.nrows, 1, services.ncols);
            services.unregisterGrid(index);
        }
    }
    ServicesFixture(const ServicesFixture&) = delete;
    ServicesFixture& operator=(const ServicesFixture&) = delete;

    // Writes content as the intern file and opens it as the control file.
    void open(const std::string& content) {
        cursor.stream.close();
        cursor.stream.clear();
        controlFileName = directory.write("run.ctl.intern", content);
        cursor.stream.open(controlFileName, std::ios::binary);
        ASSERT_TRUE(cursor.stream.is_open());
    }
    std::string console() const { return diag.console(); }

    // Gives the services the grid table `registry` and a model grid of rows x
    // columns, nodata -9999.
    void useGridTable(int rows, int columns) {
        services.gridRegistry = &registry;
        services.nrows = rows;
        services.ncols = columns;
        services.nodata = -9999.0;
    }
    // Registers a grid of rows 1..nrows with the given values (north first)
    // at `index`, write code 0.
    Grid addGrid(int index, const std::string& name, const std::string& fileName,
                 std::initializer_list<std::initializer_list<double>> rows) {
        Grid grid = memory.matrix(1, services.nrows, 1, services.ncols, services.nrows);
        services.registerGrid(index, fileName, grid, nullptr, 0, name, 0, 1, services.nrows);
        gridIndices.push_back(index);
        setGridRows(grid, rows);
        return grid;
    }

    TempDir directory;
    CapturedDiagnostics diag;
    GridRegistry registry;
    GridMemory memory{diag.stream()};
    PartServices services{memory};
    std::string controlFileName;
    ControlFileCursor cursor{memory.diagnostics, memory.moduleName, controlFileName};
    std::vector<int> gridIndices;  // of addGrid
};

}  // namespace korvo_test

#endif
