// The services of a control-file reader for the tests of derived grids: a grid table, a small
// model grid (xll 100, yll 200, cell size 10, nodata -9999) whose zone grid
// "zone.asc" is read from the input directory (a fresh directory), text
// grids as output, and an output directory that does not exist, so that a
// derived grid written there would fail. Grids the tests register are freed
// by the reader fixture; the grids created by the code under test here.
#ifndef KORVO_TESTS_CONTROLFILE_DERIVED_GRID_FIXTURE_H
#define KORVO_TESTS_CONTROLFILE_DERIVED_GRID_FIXTURE_H

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "controlfile/reader_fixture.h"

namespace korvo_test {

constexpr double N = -9999.0;
using Rows = std::initializer_list<std::initializer_list<double>>;

class DerivedGridFixture : public ReaderFixture {
public:
    // Zone grid at entry 1 and elevation model "dem.asc" at entry 2; both
    // give the size of the model grid.
    DerivedGridFixture(Rows zone, Rows elevation) {
        const int rows = static_cast<int>(zone.size());
        const int columns = static_cast<int>(zone.begin()->size());
        useGridTable(rows, columns);
        reader.run.xll = 100;
        reader.run.yll = 200;
        reader.run.cellsize = 10;
        reader.run.firstRow = 1;
        reader.run.lastRow = rows;
        reader.run.output.InitialStateDirectory = dir.path() + "/";
        reader.run.output.DefaultOutputDirectory = dir.file("no-such-output/");
        reader.run.output.WriteAsciiGrids = true;
        addGrid(1, "[zone_grid]", "zone.asc", zone);
        addGrid(2, "[elevation_model]", "dem.asc", elevation);
        gridCount = 0;
    }
    explicit DerivedGridFixture(Rows zone) : DerivedGridFixture(zone, zone) {}

    ~DerivedGridFixture() {
        for (int i = 1; i < kGridTableLimit; ++i) {
            GridTableEntry& entry = registry.entry(i);
            if (entry.grid && std::find(grids.begin(), grids.end(), entry.grid) == grids.end())
                memory.freeMatrix(entry.grid, entry.firstRow, entry.lastRow, 1, reader.run.ncols);
            if (!entry.gridName.empty()) reader.unregisterGrid(i);
        }
    }

    // A grid given to the reader (as the control file's grids are): rows 1..nrows.
    Grid addGrid(int index, const std::string& name, const std::string& fileName, Rows rows) {
        Grid added = ReaderFixture::addGrid(index, name, fileName, rows);
        registry.entry(index).firstRow = 1;
        registry.entry(index).lastRow = reader.run.nrows;
        return added;
    }

    // The grid registered under name (the test fails when there is none).
    Grid grid(const std::string& name) {
        const int index = reader.findGrid(name, false);
        EXPECT_GT(index, 0) << name << " not registered";
        return index > 0 ? registry.entry(index).grid : nullptr;
    }
    // The cells of a grid row by row.
    std::vector<double> values(const std::string& name) {
        std::vector<double> cells;
        Grid g = grid(name);
        for (int i = 1; g && i <= reader.run.nrows; ++i)
            for (int j = 1; j <= reader.run.ncols; ++j) cells.push_back(g[i][j]);
        return cells;
    }
    const std::string& fileName(const std::string& name) {
        return registry.entry(reader.findGrid(name, false)).fileName;
    }
    // True when the input directory holds the file `name`.
    bool written(const std::string& name) const { return std::filesystem::exists(dir.file(name)); }
    std::string consoleText() const { return console.str(); }

    int gridCount = 0;  // the reader's grid count, raised by every grid created
};

}  // namespace korvo_test

#endif
