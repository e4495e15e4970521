// The services of a model part for the grid output tests, over a memory of
// their own (no part behind them): a 4 x 2 grid (xll 500, yll 1000, cellsize
// 100, nodata -9999) writing text grids into a fresh directory. The zone grid
// at entry 1 has a hole at row 1, column 2, and its row 2 starts at column 2:
//     1  N  1  1        row range 1..4
//     N  1  1  1        row range 2..4
// so the catchment cells are (1,1) (1,3) (1,4) (2,2) (2,3) (2,4).
#ifndef KORVO_TESTS_FRAMEWORK_GRID_OUTPUT_FIXTURE_H
#define KORVO_TESTS_FRAMEWORK_GRID_OUTPUT_FIXTURE_H

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/grids/grid_registry.h"
#include "framework/run/part_services.h"
#include "framework_test_support.h"

constexpr double N = -9999.0;

class OutputPart : public GridMemory, public PartServices {
public:
    explicit OutputPart(DiagnosticsStream* diag) : GridMemory(diag), PartServices(static_cast<GridMemory&>(*this)) {
        moduleName = "test_module";
        run.gridRegistry = &table;
        run.ncols = 4;
        run.nrows = 2;
        run.firstRow = 1;
        run.lastRow = 2;
        run.xll = 500;
        run.yll = 1000;
        run.cellsize = 100;
        run.nodata = N;
        ranges[1] = {1, 4};
        ranges[2] = {2, 4};
        run.zoneTables.rowRange = ranges;
        run.output.WriteAsciiGrids = true;
        run.output.DefaultOutputDirectory = directory.path() + "/";
        registerGrid(1, "zone.asc", newGrid({1, N, 1, 1, N, 1, 1, 1}), nullptr, 0, "[zone_grid]", 0, 1, 2);
    }
    ~OutputPart() override {
        for (int i = 1; i < kGridTableLimit; ++i)
            if (!table.entry(i).gridName.empty()) unregisterGrid(i);
        for (Grid grid : grids_) freeMatrix(grid, 1, 2, 1, 4);
    }

    // A grid of the part holding `values` row by row (8 values).
    Grid newGrid(const std::vector<double>& values) {
        Grid grid = matrix(1, 2, 1, 4, 2);
        setValues(grid, values);
        grids_.push_back(grid);
        return grid;
    }
    static void setValues(Grid grid, const std::vector<double>& values) {
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 4; ++c) grid[r][c] = values.at(static_cast<std::size_t>((r - 1) * 4 + c - 1));
    }
    std::string path(const std::string& name) const { return directory.path() + "/" + name; }

    // Names of the files written into the output directory, sorted.
    std::vector<std::string> writtenFiles() const {
        std::vector<std::string> names;
        for (const auto& file : std::filesystem::directory_iterator(directory.path()))
            names.push_back(file.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    korvo_test::TempDir directory;
    GridRegistry table;
    RowRange ranges[3];

private:
    std::vector<Grid> grids_;
};

// The cell values of a text grid file as "v v v v|v v v v"; the header must
// be the fixture's.
inline std::string textGridValues(const std::string& file) {
    std::ifstream in(file);
    std::string line, values;
    const char* header[] = {"ncols\t4",
                            "nrows\t2",
                            "xllcorner\t500.000000",
                            "yllcorner\t1000.000000",
                            "cellsize\t100.000000",
                            "nodata_value\t-9999.000000"};
    for (const char* expected : header) {
        std::getline(in, line);
        if (line != expected) return "bad header line " + line;
    }
    while (std::getline(in, line)) {
        std::replace(line.begin(), line.end(), '\t', ' ');
        values += (values.empty() ? "" : "|") + line;
    }
    return values;
}

#endif
