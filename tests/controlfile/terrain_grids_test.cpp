/*
 * Checks the grids derived from an elevation model, and the small grid searches beside them, on
 * grids whose results can be worked out by hand. A test builds a fixture from zone rows and, where
 * needed, elevations, may register further named grids, runs a function on the fixture's reader
 * and then examines the resulting grids. The fixture's grid count and its written files tell
 * whether a call made a grid or found it given. Cells are addressed from 1.
 */
#include "controlfile/terrain_grids.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "controlfile/derived_grid_fixture.h"

using korvo_test::DerivedGridFixture;
using korvo_test::N;

namespace {

const korvo_test::Rows kZone4x4 = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};

// Looks the grid up by name when called, so the call under test has to come first.
void expectEverywhere(DerivedGridFixture& f, const std::string& name, double expected) {
    Grid grid = f.grid(name);
    for (int i = 1; i <= f.reader.run.nrows; ++i)
        for (int j = 1; j <= f.reader.run.ncols; ++j)
            EXPECT_NEAR(grid[i][j], expected, 1e-9) << name << " " << i << "," << j;
}

}  // namespace

TEST(SlopeAndAspect, PlanesGiveTheirSlopeAndFacingInEveryCell) {
    // Planes rising 10 m per cell of 10 m; row 1 is the north.
    const struct {
        const char* what;
        double east, north;  // rise per cell to the east and to the north [m]
        // Both in degrees. Aspect is the compass direction in which the ground falls, clockwise
        // from north; flat ground gets 0. A rise of 10 m on 10 m gives atan(1) = 45, and 10 m both
        // ways gives atan(1.414) = 54.74.
        double slope, aspect;
    } cases[] = {
        {"rising east faces west", 10, 0, 45, 270},
        {"rising north faces south", 0, 10, 45, 180},
        {"rising west faces east", -10, 0, 45, 90},
        {"rising south faces north", 0, -10, 45, 0},
        {"rising north-east faces south-west", 10, 10, std::atan(std::sqrt(2.0)) * 57.29577951307855, 225},
        {"flat", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DerivedGridFixture f(kZone4x4);
        Grid dem = f.registry.entry(2).grid;
        // Row numbers grow southwards, hence 4 - i: with north = 10 and east = 0, row 1 lies at
        // 530 m and row 4 at 500 m.
        for (int i = 1; i <= 4; ++i)
            for (int j = 1; j <= 4; ++j) dem[i][j] = 500 + c.east * j + c.north * (4 - i);
        makeSlopeAndAspect(f.reader, f.gridCount);
        expectEverywhere(f, "slope_angle", c.slope);
        expectEverywhere(f, "slope_aspect", c.aspect);
        EXPECT_EQ(f.gridCount, 2);
        EXPECT_TRUE(f.written("dem.intern.sl"));
        EXPECT_TRUE(f.written("dem.intern.ex"));
    }
}

TEST(SlopeAndAspect, NodataElevationsAreNeverUsed) {
    // A hole in the elevation model and a missing corner on a plane rising to
    // the east: every cell keeps 45 degrees facing west.
    DerivedGridFixture f(kZone4x4, {{N, 10, 20, 30}, {0, N, 20, 30}, {0, 10, 20, 30}, {0, 10, 20, 30}});
    makeSlopeAndAspect(f.reader, f.gridCount);
    Grid slope = f.grid("slope_angle");
    Grid aspect = f.grid("slope_aspect");
    // The hole at (2, 2) still gets a slope from its neighbours: 20 - 0 m over two cells of 10 m
    // is 45 degrees again. A nodata value taken as a height would push the cells beside it far
    // from 45.
    for (int i = 1; i <= 4; ++i) {
        for (int j = 1; j <= 4; ++j) {
            if (i == 1 && j == 1) {
                EXPECT_EQ(slope[i][j], N);  // no elevation, no neighbours in all four directions
                continue;
            }
            EXPECT_NEAR(slope[i][j], 45, 1e-9) << i << "," << j;
            EXPECT_NEAR(aspect[i][j], 270, 1e-9) << i << "," << j;
        }
    }
}

TEST(SlopeAndAspect, StripOneCellWideGetsOneSidedDifferences) {
    DerivedGridFixture f({{N, N, N, N}, {1, 1, 1, 1}, {N, N, N, N}}, {{N, N, N, N}, {0, 10, 20, 30}, {N, N, N, N}});
    makeSlopeAndAspect(f.reader, f.gridCount);
    const std::vector<double> slope = f.values("slope_angle");
    const std::vector<double> aspect = f.values("slope_aspect");
    for (std::size_t k = 0; k < slope.size(); ++k) {
        // The values come row by row, so 4 to 7 are row 2. Nodata to the north and south adds no
        // slope there, and the two end cells have a neighbour on one side only.
        const bool strip = k >= 4 && k < 8;
        EXPECT_NEAR(slope[k], strip ? 45 : N, 1e-9) << k;
        EXPECT_NEAR(aspect[k], strip ? 270 : N, 1e-9) << k;
    }
}

TEST(SlopeAndAspect, GivenGridsStayAsTheyAre) {
    DerivedGridFixture f({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {{0, 10, 20}, {0, 10, 20}, {0, 10, 20}});
    // These values differ from the 45 degrees of the plane, so a recalculated slope would show.
    f.addGrid(3, "slope_angle", "slope.asc", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    makeSlopeAndAspect(f.reader, f.gridCount);
    EXPECT_EQ(f.values("slope_angle"), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    expectEverywhere(f, "slope_aspect", 270);
    EXPECT_FALSE(f.written("dem.intern.sl"));
    EXPECT_TRUE(f.written("dem.intern.ex"));
    EXPECT_EQ(f.gridCount, 1);

    DerivedGridFixture both({{1}});
    both.addGrid(3, "slope_angle", "slope.asc", {{1}});
    both.addGrid(4, "slope_aspect", "aspect.asc", {{2}});
    makeSlopeAndAspect(both.reader, both.gridCount);
    EXPECT_EQ(both.values("slope_aspect"), std::vector<double>{2});
    EXPECT_EQ(both.gridCount, 0);
    EXPECT_EQ(both.consoleText().find("calculating the lokal topography"), std::string::npos);
}

TEST(FillFromNeighbours, MeansOfValidNeighboursWithAnglesAsDirections) {
    DerivedGridFixture f({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
    Grid g = f.addGrid(3, "work", "", {{N, 350, N}, {N, N, 10}, {N, N, N}});
    // As directions, 350 and 10 degrees average to north; the plain mean below gives 180.
    EXPECT_NEAR(fillFromNeighbours(f.reader.run.gridGeometry(), g, 2, 2, true), 0.0, 1e-9);
    // Restores the hole, so that the plain mean starts from the same grid as the direction mean.
    g[2][2] = N;
    EXPECT_DOUBLE_EQ(fillFromNeighbours(f.reader.run.gridGeometry(), g, 2, 2, false), 180.0);
    EXPECT_DOUBLE_EQ(g[2][2], 180.0);
    // Corner: only its three neighbours inside the grid count.
    EXPECT_DOUBLE_EQ(fillFromNeighbours(f.reader.run.gridGeometry(), g, 1, 1, false), (350.0 + 180.0) / 2);
    // No valid neighbour: unchanged, 0.
    Grid h = f.addGrid(4, "empty", "", {{N, N, N}, {N, N, N}, {N, N, 42}});
    // The 42 lies two cells away diagonally, too far to count as a neighbour of (1, 1).
    EXPECT_EQ(fillFromNeighbours(f.reader.run.gridGeometry(), h, 1, 1, false), 0.0);
    EXPECT_EQ(h[1][1], N);
}

TEST(FindGridMaximum, LargestValueWithinTheRowRanges) {
    DerivedGridFixture f({{1, 1, 1}, {1, 1, 1}});
    f.addGrid(3, "values", "", {{5, 900, N}, {7, 3, N}});
    EXPECT_EQ(findGridMaximum(f.reader, 3), 900);
    // Element 0 is a filler because rows count from 1. The ranges leave 5, 7 and 3, so the 900
    // drops out.
    RowRange ranges[3] = {{}, {1, 1}, {1, 2}};  // column 2 of row 1 outside
    f.reader.run.zoneTables.rowRange = ranges;
    EXPECT_EQ(findGridMaximum(f.reader, 3), 7);
    f.addGrid(4, "empty", "", {{N, N, N}, {N, N, N}});
    EXPECT_EQ(findGridMaximum(f.reader, 4), N);
    // The array was declared after the fixture and is destroyed before it, so the fixture must not
    // keep the pointer.
    f.reader.run.zoneTables.rowRange = nullptr;
}

TEST(FindIceFirnGrid, FoundOrReported) {
    DerivedGridFixture f({{1}});
    EXPECT_EQ(findIceFirnGrid(f.reader), nullptr);
    EXPECT_NE(f.consoleText().find("ice-grid not found in memory (at position 3)"), std::string::npos);
    Grid ice = f.addGrid(3, "ice_firn", "ice.asc", {{1}});
    EXPECT_EQ(findIceFirnGrid(f.reader), ice);
}
