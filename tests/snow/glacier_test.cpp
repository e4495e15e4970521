// One glacier: volume-area scaling over a loss and a gain of mass, the bands
// that take the change of area and the spread of that change over them.
#include "snow/glacier.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// 100 m cells (0.01 km2), V = 28.5 A^1.36.
Glacier squareKilometre() {
    Glacier g(7, 100.0, 3, 1, 28.5, 1.36, 1);
    for (int i = 0; i < 100; ++i) g.addCell(1.0, 1000.0 + i, 1e4, true);
    return g;
}

}  // namespace

TEST(Glacier, VolumeAreaScalingOverALossAndAGainOfMass) {
    struct Case {
        double newArea;  // [km2] whose volume the mass balance leaves
        double cells;    // cells to change
    };
    for (const Case& c : {Case{0.81, -19.0}, Case{1.21, 21.0}}) {
        Glacier g = squareKilometre();
        EXPECT_NEAR(g.area, 1.0, 1e-12);
        EXPECT_EQ(g.minElevation, 1000.0);
        EXPECT_EQ(g.maxElevation, 1099.0);
        EXPECT_NEAR(g.volumeFromArea(), 28.5, 1e-12);
        g.setOldVolume(g.getVolume());
        EXPECT_NEAR(g.oldAreaFromOldVolume(), 1.0, 1e-12);
        g.volume = 28.5 * std::pow(c.newArea, 1.36);
        g.areaFromVolume();
        EXPECT_NEAR(g.area, c.newArea, 1e-12);
        EXPECT_DOUBLE_EQ(g.computeCellsToChange(), 1e4);
        EXPECT_NEAR(g.cellsToChange, c.cells, 1e-9);
    }
}

TEST(Glacier, SmallGlaciersKeepTheMinimumArea) {
    Glacier g = squareKilometre();
    g.volumeFromArea();
    g.volume = 0.001;
    g.areaFromVolume();
    EXPECT_DOUBLE_EQ(g.area, Glacier::kMinimumArea);
    EXPECT_DOUBLE_EQ(g.volume, 28.5 * std::pow(0.0543, 1.36));
    Glacier tiny(1, 100.0, 1, 0, 28.5, 1.36, 1);
    tiny.addCell(0.25, 1000.0, 1e4, true);  // 0.0025 km2: counted as 0.01 km2
    EXPECT_DOUBLE_EQ(tiny.volumeFromArea(), 28.5 * std::pow(0.01, 1.36));
    EXPECT_DOUBLE_EQ(tiny.area, 0.01);
}

TEST(Glacier, CellsGoToTheBandOfTheirElevation) {
    Glacier g(1, 100.0, 3, 0, 28.5, 1.36, 1);
    g.addCell(1.0, 1000.0, 1e4, true);
    g.addCell(1.0, 1300.0, 1e4, true);
    g.buildElevationBands();
    ASSERT_EQ(g.bands.size(), 3u);
    EXPECT_DOUBLE_EQ(g.bands[1].lower, 1100.0);
    EXPECT_DOUBLE_EQ(g.bands[1].upper, 1200.0);
    struct Case {
        double z;
        int band;
    };
    double f = 0.5, code = 1.0;
    for (const Case& c :
         {Case{900, 0}, Case{1000, 0}, Case{1099, 0}, Case{1150, 1}, Case{1250, 2}, Case{1300, 2}, Case{1400, 2}}) {
        g.resetBands();
        g.addChangeableCell(&f, &code, c.z);
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(g.bands[static_cast<std::size_t>(b)].cellCount, b == c.band ? 1 : 0) << c.z;
        EXPECT_EQ(g.changeableCount, 1);
    }
}

TEST(Glacier, ChangeOfAreaIsSpreadWithMoreOnTheLowBands) {
    struct Case {
        int extraWeight;
        double start;  // fraction of every cell
        double cellsToChange;
        std::vector<double> expected;  // band 0, 1, 2
    };
    // Three bands, extra weight 1: band 0 takes 3 + 3 shares, band 1 two,
    // band 2 one: -0.9 / 9 = -0.1 per share. Without extra weight 3 + 2 + 1.
    const Case cases[] = {
        {1, 1.0, -0.9, {0.4, 0.8, 0.9}},
        {0, 0.2, 0.6, {0.5, 0.4, 0.3}},
    };
    for (const Case& c : cases) {
        Glacier g(1, 100.0, 3, c.extraWeight, 28.5, 1.36, 1);
        g.addCell(1.0, 1000.0, 1e4, true);
        g.addCell(1.0, 1300.0, 1e4, true);
        g.buildElevationBands();
        double fraction[3] = {c.start, c.start, c.start};
        double code[3] = {1, 1, 1};
        for (int b = 0; b < 3; ++b) g.addChangeableCell(&fraction[b], &code[b], 1050.0 + 100.0 * b);
        g.cellsToChange = c.cellsToChange;
        EXPECT_EQ(g.countChangeableCells(c.cellsToChange), 3);
        const double e = g.changePerCell(0.0, false);
        double rest = 0.0;
        for (int k = 0; k < 3; ++k) rest += g.changeCellsInBands(e, k);
        EXPECT_NEAR(rest, 0.0, 1e-12);
        for (int b = 0; b < 3; ++b) EXPECT_NEAR(fraction[b], c.expected[static_cast<std::size_t>(b)], 1e-12);
    }
}

TEST(GlacierElevationBand, PassesOnWhatAFullOrEmptyCellCannotTake) {
    // Growing: the cell at 0.95 takes 0.05 of its 0.2, the other cell the rest.
    GlacierElevationBand band(0.0, 100.0, 100.0);
    double fraction[2] = {0.95, 0.5};
    double code[2] = {3, 3};
    for (int i = 0; i < 2; ++i) band.addCell(&fraction[i], &code[i]);
    EXPECT_EQ(band.countChangeableCells(0.2), 2);
    EXPECT_NEAR(band.changeCellFractions(0.2), 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(fraction[0], 1.0);
    EXPECT_NEAR(fraction[1], 0.85, 1e-12);
    // A full cell is fixed for growing.
    EXPECT_EQ(band.countChangeableCells(0.2), 1);

    // Shrinking below 0: the cell leaves the glacier having given all of it.
    GlacierElevationBand small(0.0, 100.0, 100.0);
    double f = 0.1, c = 3;
    small.addCell(&f, &c);
    EXPECT_EQ(small.countChangeableCells(-0.3), 1);
    EXPECT_NEAR(small.changeCellFractions(-0.3), -0.2, 1e-12);
    EXPECT_EQ(f, 0.0);
    EXPECT_EQ(c, -9999.0);
}
