// The yearly change of glacier geometry on small grids (1 km cells, so that
// no glacier falls below the minimum area): a glacier growing
// into a free neighbour cell, one shrinking out of its lowest cells with the
// mass balance of the lost area going to the rest, new glacier cells joining
// a neighbour or starting a glacier, and a glacier in two subbasins.
#include "snow/glacier_geometry.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "framework/framework_test_support.h"
#include "framework/grids/grid_memory.h"

namespace {

constexpr double kNodata = -9999.0;

// One row of cells; every grid settable per cell.
class OneRow {
public:
    explicit OneRow(int columns, double cellSize = 100.0) : columns_(columns) {
        for (const char* name :
             {"subbasin", "elevation", "fraction", "code", "fractionOld", "codeOld", "gmb", "oldGmb", "firn"})
            set(name, std::vector<double>(static_cast<std::size_t>(columns), 0.0));
        settings.nrows = 1;
        settings.ncols = columns;
        settings.nodata = kNodata;
        settings.cellSize = cellSize;
        set("subbasin", std::vector<double>(static_cast<std::size_t>(columns), 1.0));
    }
    void set(const std::string& name, const std::vector<double>& values) {
        std::vector<std::vector<double>>& rows = cells_[name];
        rows.assign(2, std::vector<double>(static_cast<std::size_t>(columns_ + 1), kNodata));
        for (std::size_t c = 0; c < values.size(); ++c) rows[1][c + 1] = values[c];
        rows_[name] = {rows[0].data(), rows[1].data()};
    }
    double at(const std::string& name, int column) { return cells_[name][1][static_cast<std::size_t>(column)]; }
    GlacierGeometry geometry() {
        GlacierGeometrySettings s = settings;
        s.subbasin = grid("subbasin");
        s.elevation = grid("elevation");
        s.fraction = grid("fraction");
        s.code = grid("code");
        s.fractionOld = grid("fractionOld");
        s.codeOld = grid("codeOld");
        s.massBalance = grid("gmb");
        s.oldMassBalance = grid("oldGmb");
        s.firn = grid("firn");
        return GlacierGeometry(s, diagnostics.stream());
    }
    // The evaluation copies the geometry before it changes it.
    void keepOld() {
        set("fractionOld", std::vector<double>(cells_["fraction"][1].begin() + 1, cells_["fraction"][1].end()));
        set("codeOld", std::vector<double>(cells_["code"][1].begin() + 1, cells_["code"][1].end()));
    }
    GlacierGeometrySettings settings;
    CapturedDiagnostics diagnostics;

private:
    Grid grid(const std::string& name) { return rows_[name].data(); }
    int columns_;
    std::map<std::string, std::vector<std::vector<double>>> cells_;
    std::map<std::string, std::vector<double*>> rows_;
};

// The cumulative mass balance [mm] over `cells` fully glacierized 1 km
// cells that changes a glacier's area from a to b [km2].
double massBalanceFor(double a, double b, int cells) {
    const double change = 28.5 * (std::pow(b, 1.36) - std::pow(a, 1.36));  // [km2 m]
    return change * 0.85 * 1000.0 / cells;
}

}  // namespace

TEST(GlacierGeometry, GrowsIntoAFreeNeighbourCell) {
    OneRow m(4, 1000.0);
    m.set("fraction", {1, 1, 0, 0});
    m.set("code", {3, 3, kNodata, kNodata});
    m.set("elevation", {1000, 1000, 1000, 1000});
    const double G = massBalanceFor(2.0, 2.5, 2);
    m.set("gmb", {G, G, 0, 0});
    GlacierGeometry g = m.geometry();
    g.buildGlacierList();
    ASSERT_EQ(g.glaciers().size(), 1u);
    EXPECT_DOUBLE_EQ(g.glaciers()[0].area, 2.0);
    m.keepOld();
    g.updateGlacierGeometry();
    g.redistributeLostGlacierMass();
    // Half a cell more: the free cell next to the glacier takes it.
    EXPECT_NEAR(m.at("fraction", 3), 0.5, 1e-9);
    EXPECT_EQ(m.at("code", 3), 3.0);
    EXPECT_EQ(m.at("fraction", 4), 0.0);
    EXPECT_EQ(m.at("code", 4), kNodata);
    EXPECT_NEAR(g.glaciers()[0].oldArea, 2.5, 1e-9);
    EXPECT_NE(m.diagnostics.file().find("growing the glacier..."), std::string::npos);
}

TEST(GlacierGeometry, ShrinksOutOfItsLowestCellsAndGivesTheLostMassToTheRest) {
    OneRow m(4, 1000.0);
    m.settings.numElevBands = 3;
    m.set("fraction", {1, 1, 1, 0});
    m.set("code", {4, 4, 4, kNodata});
    m.set("elevation", {1200, 1100, 1000, 900});
    const double G = massBalanceFor(3.0, 1.5, 3);
    m.set("gmb", {G, G, G, 0});
    GlacierGeometry g = m.geometry();
    g.buildGlacierList();
    m.keepOld();
    g.updateGlacierGeometry();
    // 1.5 cells less: the lowest cell goes, the next one gives half.
    EXPECT_EQ(m.at("fraction", 3), 0.0);
    EXPECT_EQ(m.at("code", 3), kNodata);
    EXPECT_NEAR(m.at("fraction", 2), 0.5, 1e-9);
    EXPECT_EQ(m.at("fraction", 1), 1.0);
    EXPECT_NE(m.diagnostics.file().find("shrinking the glacier..."), std::string::npos);
    // Lost: G of the lowest cell, G/2 of the next, spread over the 1.5
    // remaining cells: every remaining cell 2 G, the mass stays 3 G.
    g.redistributeLostGlacierMass();
    EXPECT_NEAR(m.at("gmb", 1), 2 * G, 1e-9 * std::fabs(G));
    EXPECT_NEAR(m.at("gmb", 2), 2 * G, 1e-9 * std::fabs(G));
    EXPECT_NEAR(m.at("gmb", 1) * m.at("fraction", 1) + m.at("gmb", 2) * m.at("fraction", 2), 3 * G,
                1e-9 * std::fabs(G));
}

TEST(GlacierGeometry, NewGlacierCellsJoinTheirNeighbourOrStartAGlacier) {
    // 1 km cells: glacier 7 of 1 km2; two cells became glacier on the
    // evaluation day (code -1), one next to glacier 7, one alone.
    OneRow m(4, 1000.0);
    m.set("fraction", {1, 0.25, kNodata, 0.25});
    m.set("code", {7, -1, kNodata, -1});
    m.set("firn", {0, 0, 0, 0});
    GlacierGeometry g = m.geometry();
    g.buildGlacierList();
    ASSERT_EQ(g.glaciers().size(), 1u);
    g.accumulateGlacierCells(-1, false);
    EXPECT_EQ(m.at("code", 2), 7.0);
    EXPECT_EQ(m.at("codeOld", 2), 7.0);
    EXPECT_EQ(m.at("code", 4), 8.0);
    ASSERT_EQ(g.glaciers().size(), 2u);
    // The joining cell is no growth: reference area and volume take it.
    const Glacier& seven = g.glaciers()[0];
    EXPECT_DOUBLE_EQ(seven.oldArea, 1.25);
    EXPECT_DOUBLE_EQ(seven.oldVolume, 28.5 * std::pow(1.25, 1.36));
    EXPECT_DOUBLE_EQ(seven.volume, seven.oldVolume);
    EXPECT_EQ(g.glaciers()[1].code, 8);
    EXPECT_DOUBLE_EQ(g.glaciers()[1].area, 0.25);
}

TEST(GlacierGeometry, CodeZeroIsNoGlacier) {
    OneRow m(3);
    m.set("fraction", {1, 0.5, 0.5});
    m.set("code", {2, 0, 0});
    GlacierGeometry g = m.geometry();
    g.buildGlacierList();
    g.accumulateGlacierCells(-1, false);
    ASSERT_EQ(g.glaciers().size(), 1u);
    EXPECT_EQ(g.glaciers()[0].code, 2);
    EXPECT_EQ(m.at("code", 2), 0.0);
}

TEST(GlacierGeometry, AGlacierInTwoSubbasinsEndsTheRun) {
    OneRow m(2);
    m.set("subbasin", {1, 2});
    m.set("fraction", {1, 1});
    m.set("code", {5, 5});
    GlacierGeometry g = m.geometry();
    EXPECT_EQ(thrownCode([&] { g.buildGlacierList(); }), 84);
    EXPECT_NE(m.diagnostics.file().find("glacier 5 is located in more than one subbasin:;First cell was found in "
                                        "subbasin 1,;whereas the cell in row 1 and col 2 belongs to subbasin 2."),
              std::string::npos)
        << m.diagnostics.file();
}

TEST(GlacierGeometry, AGrownCellTakesTheFirnOfItsNeighbourWithLayerZeroTheSum) {
    // The only neighbour holds firn, so the free cell is taken in the second
    // pass with the neighbour's firn spread over its three layers.
    OneRow m(2, 1000.0);
    m.set("fraction", {1, 0});
    m.set("code", {5, kNodata});
    m.set("firn", {90, kNodata});
    FirnStack firn;
    firn.allocate(1, 2, 3);
    m.settings.firnStack = &firn;
    GlacierGeometry g = m.geometry();
    g.buildGlacierList();
    g.growGlacier(5);
    EXPECT_EQ(m.at("code", 2), 5.0);
    EXPECT_EQ(m.at("fraction", 2), 0.0);
    EXPECT_EQ(m.at("firn", 2), 90.0);
    const double* layers = firn.cell(1, 2);
    EXPECT_EQ(layers[0], 90.0);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(layers[i], 30.0);
    EXPECT_EQ(g.glaciers()[0].changeableCount, 1);
}

namespace {

// Grids of a default value hold only the catchment's columns of each row:
// here none of row 1, columns 2..3 of row 2 and all four of row 3 (1 km
// cells, subbasin 1 everywhere in the catchment). Glacier 3 fills the cells
// of row 2; row 3 is free of glacier and firn.
class CatchmentColumns {
public:
    static constexpr int kRows = 3, kColumns = 4;
    CatchmentColumns() {
        ranges_[1] = RowRange{};
        ranges_[2] = RowRange{2, 3};
        ranges_[3] = RowRange{1, 4};
        settings.nrows = kRows;
        settings.ncols = kColumns;
        settings.nodata = kNodata;
        settings.cellSize = 1000.0;
        for (Grid* grid :
             {&settings.subbasin, &settings.elevation, &settings.fraction, &settings.code, &settings.fractionOld,
              &settings.codeOld, &settings.massBalance, &settings.oldMassBalance, &settings.firn})
            *grid = memory_.spanMatrix(ranges_, kRows, kColumns);
        forEachHeldCell(settings.subbasin, 1, kRows, kColumns, [&](int r, int c) {
            settings.subbasin[r][c] = 1.0;
            settings.elevation[r][c] = 1000.0;
            settings.code[r][c] = r == 2 ? 3.0 : kNodata;
            settings.fraction[r][c] = r == 2 ? 1.0 : 0.0;
        });
    }
    ~CatchmentColumns() {
        for (Grid grid : {settings.subbasin, settings.elevation, settings.fraction, settings.code, settings.fractionOld,
                          settings.codeOld, settings.massBalance, settings.oldMassBalance, settings.firn})
            memory_.freeMatrix(grid, 1, kRows, 1, kColumns);
    }
    CatchmentColumns(const CatchmentColumns&) = delete;
    CatchmentColumns& operator=(const CatchmentColumns&) = delete;
    // The evaluation copies the geometry before it changes it.
    void keepOld() {
        GridMemory::copyHeldCells(settings.fraction, settings.fractionOld, 1, kRows, kColumns);
        GridMemory::copyHeldCells(settings.code, settings.codeOld, 1, kRows, kColumns);
    }
    GlacierGeometry geometry() { return GlacierGeometry(settings, diagnostics.stream()); }
    GlacierGeometrySettings settings;
    CapturedDiagnostics diagnostics;

private:
    GridMemory memory_;
    RowRange ranges_[kRows + 1];
};

}  // namespace

// Glacier 3, half covering its two cells, grows by half a cell: its
// fractional cells take it. They border a row and columns the grids do not
// hold, which read as no glacier and are never written.
TEST(GlacierGeometry, GrowsWithinTheCatchmentsColumns) {
    CatchmentColumns m;
    m.settings.fraction[2][2] = m.settings.fraction[2][3] = 0.5;
    const double G = massBalanceFor(1.0, 1.5, 1);
    m.settings.massBalance[2][2] = m.settings.massBalance[2][3] = G;
    GlacierGeometry g = m.geometry();
    g.buildGlacierList();
    ASSERT_EQ(g.glaciers().size(), 1u);
    EXPECT_DOUBLE_EQ(g.glaciers()[0].area, 1.0);
    m.keepOld();
    g.updateGlacierGeometry();
    g.redistributeLostGlacierMass();
    const Grid fraction = m.settings.fraction;
    const Grid code = m.settings.code;
    EXPECT_NEAR(fraction[2][2] + fraction[2][3], 1.5, 1e-9);
    EXPECT_NEAR(fraction[2][2], 0.75, 1e-9);
    for (int c = 1; c <= CatchmentColumns::kColumns; ++c) {
        EXPECT_EQ(fraction[3][c], 0.0) << c;
        EXPECT_EQ(code[3][c], kNodata) << c;
    }
    EXPECT_NEAR(g.glaciers()[0].oldArea, 1.5, 1e-9);
}

// A full glacier grows into the free cells next to it, not into the corner
// cells whose only glacier neighbours lie outside the catchment's columns.
TEST(GlacierGeometry, GrowsIntoTheFreeCellsNextToItWithinTheCatchmentsColumns) {
    CatchmentColumns m;
    GlacierGeometry g = m.geometry();
    g.buildGlacierList();
    g.growGlacier(3);
    for (int c = 1; c <= CatchmentColumns::kColumns; ++c) {
        const bool below = c == 2 || c == 3;
        EXPECT_EQ(m.settings.code[3][c], below ? 3.0 : kNodata) << c;
        EXPECT_EQ(m.settings.fraction[3][c], 0.0) << c;
    }
    EXPECT_EQ(g.glaciers()[0].changeableCount, 2);
}

// A cell that became glacier on the evaluation day (code -1) at the corner
// of the catchment joins the glacier of its diagonal neighbour; the
// neighbours the grids do not hold count as no glacier.
TEST(GlacierGeometry, ANewCellAtTheCatchmentsEdgeJoinsItsNeighbour) {
    CatchmentColumns m;
    m.settings.code[3][1] = -1.0;
    m.settings.fraction[3][1] = 0.25;
    GlacierGeometry g = m.geometry();
    g.buildGlacierList();
    g.accumulateGlacierCells(-1, false);
    EXPECT_EQ(m.settings.code[3][1], 3.0);
    EXPECT_EQ(m.settings.codeOld[3][1], 3.0);
    ASSERT_EQ(g.glaciers().size(), 1u);
    EXPECT_DOUBLE_EQ(g.glaciers()[0].oldArea, 2.25);
}
