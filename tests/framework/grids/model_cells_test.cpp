/*
 * Builds the model cells of a small zone grid and checks them as column runs, as a count and in
 * the order in which forEach visits them. The fixture hands the zone grid over through entry 1 of
 * the registry that the run settings point to. Rows and columns count from 1, and the last column
 * of a run belongs to it.
 */
#include "framework/grids/model_cells.h"

#include <gtest/gtest.h>
#include <vector>

#include "framework/grids/grid_memory.h"
#include "framework/grids/grid_registry.h"
#include "framework/run/part_services.h"
#include "framework/test_grid.h"

namespace {

// Compares runs with rows of {row, first, last}; the sizes are compared first, so index i is valid
// in both lists.
struct Runs {
    std::vector<CellRun> runs;
    bool operator==(const std::vector<std::vector<int>>& expected) const {
        if (runs.size() != expected.size()) return false;
        for (std::size_t i = 0; i < runs.size(); ++i)
            if (runs[i].row != expected[i][0] || runs[i].first != expected[i][1] || runs[i].last != expected[i][2])
                return false;
        return true;
    }
};

// A 3 x 4 zone grid with a hole, a nodata corner and an empty row.
class ModelCellsTest : public ::testing::Test {
protected:
    ModelCellsTest() : zone({{-9999, 1, 1, 1}, {2, -9999, 2, 2}, {-9999, -9999, -9999, -9999}}) {
        services.run.nrows = 3;
        services.run.ncols = 4;
        services.run.nodata = -9999;
        table.entry(1).grid = zone.grid();
        services.run.gridRegistry = &table;
    }
    TestGrid zone;
    GridRegistry table;
    GridMemory memory;
    PartServices services{memory};
};

}  // namespace

TEST_F(ModelCellsTest, RunsFollowTheZoneGridRowByRow) {
    ModelCells cells(services.run, nullptr);
    EXPECT_TRUE((Runs{cells.runs()} == std::vector<std::vector<int>>{{1, 2, 4}, {2, 1, 1}, {2, 3, 4}}));
    EXPECT_EQ(cells.count(), 6);
    std::vector<std::pair<int, int>> visited;
    cells.forEach([&](int r, int c) { visited.emplace_back(r, c); });
    EXPECT_EQ(visited, (std::vector<std::pair<int, int>>{{1, 2}, {1, 3}, {1, 4}, {2, 1}, {2, 3}, {2, 4}}));
}

TEST_F(ModelCellsTest, OnlyCellsOfThisInstanceAndInsideTheRowRange) {
    TestGrid regions({{0, 0, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    // One range per row, with index 0 unused; {1, 0} for row 3 ends before it begins and so is
    // empty.
    std::vector<RowRange> ranges(4);
    ranges[1] = {1, 4};
    ranges[2] = {1, 3};  // column 4 of row 2 lies outside the row's range
    ranges[3] = {1, 0};
    services.run.zoneTables.rowRange = ranges.data();
    ModelCells cells(services.run, regions.grid());
    EXPECT_TRUE((Runs{cells.runs()} == std::vector<std::vector<int>>{{1, 2, 2}, {1, 4, 4}, {2, 1, 1}, {2, 3, 3}}));
    EXPECT_EQ(cells.count(), 4);
    // Rebuilt after the region grid changed.
    regions.grid()[1][3] = 0;
    // A second build replaces the earlier cells: (1,3) now counts, so 4 becomes 5, while (2,4)
    // stays outside its range.
    cells.build(services.run, regions.grid());
    EXPECT_EQ(cells.count(), 5);
}
