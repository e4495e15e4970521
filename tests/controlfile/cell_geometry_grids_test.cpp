/*
 * Checks how cell sizes, relative cell areas and cell-centre coordinates are derived from the
 * grids at hand, on zone grids of two or three rows. A test registers the given grids from table
 * entry 3 on, calls checkCellSizes, makeCoordinateGrids or both in this order, and looks the
 * results up by grid name. Both functions raise the fixture's gridCount by one for a grid they
 * create and leave it alone for a given one. Coordinates build on the size grids where these are
 * registered and on the model's cell size otherwise, so makeCoordinateGrids also works alone.
 */
#include "controlfile/cell_geometry_grids.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "controlfile/derived_grid_fixture.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/grids/grid_memory.h"
#include "support/held_cells.h"

using korvo_test::DerivedGridFixture;
using korvo_test::N;

namespace {

// Zone grid of 2 x 3 cells with one cell outside the catchment; cell size 10.
const korvo_test::Rows kZone = {{1, 1, N}, {1, 1, 1}};

// A cell-size grid given by the control file: value v in every cell.
struct Given {
    // The name decides the grid's role: CellSizeX, CellSizeY or RelCellArea.
    const char* name;
    // Error texts cite this name, as in "read from file cx.asc".
    const char* file;
    double value;
};

// Fills all six cells, also the one outside the catchment, so that a test can see what becomes of
// that cell.
void give(DerivedGridFixture& f, int index, const Given& given) {
    const double v = given.value;
    f.addGrid(index, given.name, given.file, {{v, v, v}, {v, v, v}});
}

// Expected grid in row order, with nodata at row 1, column 3. After checkCellSizes this holds for
// given grids too, although give() put a value there.
std::vector<double> inCatchment(double v) { return {v, v, N, v, v, v}; }

}  // namespace

TEST(CheckCellSizes, MissingGridsAreDerivedFromTheGivenOnes) {
    const struct {
        const char* what;
        std::vector<Given> given;
        double x, y, area;
        std::vector<std::string> files;  // created, in the input directory
    } cases[] = {
        {"none", {}, 10, 10, 1, {"zone.intern.csx", "zone.intern.csy", "zone.intern.rca"}},
        {"area", {{"RelCellArea", "rca.asc", 4}}, 20, 20, 4, {"zone.intern.csx", "zone.intern.csy"}},
        {"x", {{"CellSizeX", "cx.asc", 5}}, 5, 10, 0.5, {"zone.intern.csy", "zone.intern.rca"}},
        {"y", {{"CellSizeY", "cy.asc", 20}}, 10, 20, 2, {"zone.intern.csx", "zone.intern.rca"}},
        {"x and area", {{"CellSizeX", "cx.asc", 5}, {"RelCellArea", "rca.asc", 2}}, 5, 40, 2, {"zone.intern.csy"}},
        {"y and area",
         {{"CellSizeY", "cy.asc", 20}, {"RelCellArea", "rca.asc", 0.5}},
         2.5,
         20,
         0.5,
         {"zone.intern.csx"}},
        {"x and y", {{"CellSizeX", "cx.asc", 5}, {"CellSizeY", "cy.asc", 40}}, 5, 40, 2, {"zone.intern.rca"}},
        {"all agree",
         {{"CellSizeX", "cx.asc", 5}, {"CellSizeY", "cy.asc", 40}, {"RelCellArea", "rca.asc", 2.000005}},
         5,
         40,
         2.000005,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DerivedGridFixture f(kZone);
        int index = 3;
        for (const Given& given : c.given) give(f, index++, given);
        checkCellSizes(f.reader, f.gridCount);

        EXPECT_EQ(f.values("CellSizeX"), inCatchment(c.x));
        EXPECT_EQ(f.values("CellSizeY"), inCatchment(c.y));
        EXPECT_EQ(f.values("RelCellArea"), inCatchment(c.area));
        // The zone tables must refer to the very grid that is registered, whether it was given or
        // derived, and not to a copy.
        EXPECT_EQ(f.reader.run.zoneTables.relCellArea, f.grid("RelCellArea"));
        // Only created grids are counted, so the case with all three given leaves the count at 0.
        EXPECT_EQ(f.gridCount, static_cast<int>(c.files.size()));
        for (const std::string& file : c.files) EXPECT_TRUE(f.written(file)) << file;
        EXPECT_NE(f.consoleText().find("Checking cell sizes for variable Cells..."), std::string::npos);
    }
}

// Each case spoils one cell of the last grid it lists. Zero has a wording of its own, while
// negative values and nodata are reported with the value found. In the last case 40 * 5 / 100
// gives 2, and 2.0001 differs from it by 0.005 %, more than the 0.001 % allowed.
TEST(CheckCellSizes, InvalidOrDisagreeingGivenGridsEndTheRun) {
    const struct {
        const char* what;
        std::vector<Given> given;
        int row, column;  // cell that gets `bad`
        double bad;
        const char* message;
    } cases[] = {
        {"x zero",
         {{"CellSizeX", "cx.asc", 5}},
         2,
         2,
         0,
         "cell size in x direction is zero at row 2, column 2,\nread from file cx.asc\n"},
        {"y nodata",
         {{"CellSizeX", "cx.asc", 5}, {"CellSizeY", "cy.asc", 40}},
         1,
         2,
         N,
         "cell size in y direction is not above zero (-9999) at row 1, column 2,\nread from file cy.asc"},
        {"area negative",
         {{"RelCellArea", "rca.asc", 1}},
         2,
         3,
         -1,
         "relative cell area is not above zero (-1) at row 2, column 3,\nread from file rca.asc"},
        {"disagree",
         {{"CellSizeX", "cx.asc", 5}, {"CellSizeY", "cy.asc", 40}, {"RelCellArea", "rca.asc", 2}},
         2,
         1,
         2.0001,
         "Cell size Y (40, from cy.asc) times\ncell size X (5, from cx.asc) \ndivided by the mean cell area is 2 "
         "and differs from \nthe relative grid cell size 2.0001 (from rca.asc) by more than 0.001%\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DerivedGridFixture f(kZone);
        int index = 3;
        for (const Given& given : c.given) give(f, index++, given);
        // After the loop, index stands one behind the last given grid: three grids take entries 3
        // to 5 and leave index at 6, so entry 5, the relative area, gets the bad value. Rows and
        // columns count from 1, as in the messages.
        f.registry.entry(index - 1).grid[c.row][c.column] = c.bad;
        EXPECT_EQ(thrownCode([&] { checkCellSizes(f.reader, f.gridCount); }), exit_code::kCellSize);
        EXPECT_NE(f.consoleText().find(c.message), std::string::npos) << f.consoleText();
    }
}

TEST(MakeCoordinateGrids, RegularGridHoldsTheCellCentres) {
    DerivedGridFixture f(kZone);
    checkCellSizes(f.reader, f.gridCount);
    // Must follow checkCellSizes here, since the final count of 5 is made up of three size grids
    // and two coordinate grids.
    makeCoordinateGrids(f.reader, f.gridCount);
    // The first centre lies half a cell from the western edge at 100, hence 105. Row 1 is the
    // northern one, so its y of 215 is larger than the 205 of row 2.
    EXPECT_EQ(f.values("CoordX"), (std::vector<double>{105, 115, N, 105, 115, 125}));
    EXPECT_EQ(f.values("CoordY"), (std::vector<double>{215, 215, N, 205, 205, 205}));
    EXPECT_EQ(f.fileName("CoordX"), "zone.intern.cx");
    EXPECT_TRUE(f.written("zone.intern.cx"));
    EXPECT_TRUE(f.written("zone.intern.cy"));
    EXPECT_EQ(f.gridCount, 5);
}

TEST(MakeCoordinateGrids, VariableCellSizesShiftTheCentres) {
    DerivedGridFixture f(kZone);
    // Widths 5, 10 in row 1 (the third cell lies outside and counts as 10),
    // 20 in row 2; heights 10 in row 1, 30 in row 2.
    f.addGrid(3, "CellSizeX", "cx.asc", {{5, 10, N}, {20, 20, 20}});
    f.addGrid(4, "CellSizeY", "cy.asc", {{10, 10, N}, {30, 30, 30}});
    makeCoordinateGrids(f.reader, f.gridCount);
    // Row 1 starts at 100: 100 + 2.5 = 102.5, then 100 + 5 + 5 = 110. Row 2 with its width of 20
    // gives 110, 130 and 150, independent of the row above.
    EXPECT_EQ(f.values("CoordX"), (std::vector<double>{102.5, 110, N, 110, 130, 150}));
    // Heights add up from the south edge at 200: row 2 has its centre at 200 + 15 = 215, row 1 at
    // 200 + 30 + 5 = 235.
    EXPECT_EQ(f.values("CoordY"), (std::vector<double>{235, 235, N, 215, 215, 215}));
}

TEST(MakeCoordinateGrids, GivenGridIsUsedAsItIs) {
    DerivedGridFixture f(kZone);
    f.addGrid(3, "CoordX", "x.asc", {{1, 2, 3}, {4, 5, 6}});
    makeCoordinateGrids(f.reader, f.gridCount);
    // The value 3 outside the catchment survives: a given coordinate grid is not blanked there.
    EXPECT_EQ(f.values("CoordX"), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(f.values("CoordY"), (std::vector<double>{215, 215, N, 205, 205, 205}));
    EXPECT_FALSE(f.written("zone.intern.cx"));
    EXPECT_TRUE(f.written("zone.intern.cy"));
    EXPECT_EQ(f.gridCount, 1);
}

// A cell-size grid of a default value holds only the catchment's columns of
// each row (none of a row without catchment): the checks and the cell centres
// read and write only those cells.
TEST(MakeCoordinateGrids, GivenSizeGridOfTheCatchmentsColumns) {
    // Column ranges indexed by row number: index 0 is unused, row 1 holds nothing, row 2 columns 1
    // to 2 and row 3 all three.
    const RowRange held[4] = {{}, {}, {1, 2}, {1, 3}};
    DerivedGridFixture f({{N, N, N}, {1, 1, N}, {1, 1, 1}});
    const Grid sizeX = f.memory.spanMatrix(held, f.reader.run.nrows, f.reader.run.ncols);
    forEachHeldCell(sizeX, 1, f.reader.run.nrows, f.reader.run.ncols, [&](int r, int c) { sizeX[r][c] = 5.0; });
    // The entry is filled by hand, because the grid has to keep its partial rows.
    GridTableEntry& entry = f.registry.entry(3);
    entry.grid = sizeX;
    entry.gridName = "CellSizeX";
    entry.fileName = "cx.asc";
    entry.firstRow = 1;
    entry.lastRow = f.reader.run.nrows;
    checkCellSizes(f.reader, f.gridCount);
    makeCoordinateGrids(f.reader, f.gridCount);
    std::vector<double> heldSizes;
    // Goes through all nine cells but lets heldCell supply nodata for those the grid does not
    // hold, which must not be read directly.
    for (int r = 1; r <= f.reader.run.nrows; ++r)
        for (int c = 1; c <= f.reader.run.ncols; ++c)
            heldSizes.push_back(korvo_test::heldCell(sizeX, r, c, f.reader.run.ncols, N));
    EXPECT_EQ(heldSizes, (std::vector<double>{N, N, N, 5, 5, N, 5, 5, 5}));
    EXPECT_EQ(f.values("CellSizeY"), (std::vector<double>{N, N, N, 10, 10, N, 10, 10, 10}));
    EXPECT_EQ(f.values("RelCellArea"), (std::vector<double>{N, N, N, 0.5, 0.5, N, 0.5, 0.5, 0.5}));
    // Half-width cells: centres 2.5 [m] and 7.5 [m] east of the lower left corner.
    EXPECT_EQ(f.values("CoordX"), (std::vector<double>{N, N, N, 102.5, 107.5, N, 102.5, 107.5, 112.5}));
    EXPECT_EQ(f.values("CoordY"), (std::vector<double>{N, N, N, 215, 215, N, 205, 205, 205}));
}
