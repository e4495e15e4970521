// Per-cell pieces of the dynamic glaciers: initial firn, firn melt, the
// yearly firn shift, surplus snow moving onto the glacier part and the step
// that ends the evaluation day.
#include <gtest/gtest.h>

#include <vector>

#include "snow/dynamic_glacier_cell.h"

TEST(DynamicGlacierCell, InitialFirnGrowsPerHundredMetresAboveTheFirnBase) {
    EXPECT_DOUBLE_EQ(initialFirnLayer(2500.0, 2000.0, 50.0), 250.0);
    EXPECT_DOUBLE_EQ(initialFirnLayer(2100.0, 2000.0, 50.0), 50.0);
    EXPECT_DOUBLE_EQ(initialFirnLayer(1900.0, 2000.0, 50.0), 0.0);
}

TEST(DynamicGlacierCell, FirnMeltTakesTheLayersAndOnlyTheRestIsIceMelt) {
    struct Case {
        std::vector<double> layers;  // 1..3
        double F;
        double taken, ice;
        std::vector<double> after;  // 0..3
    };
    const Case cases[] = {
        {{30, 20, 10}, 25, 25, 0, {35, 5, 20, 10}},
        {{30, 20, 10}, 55, 55, 0, {5, 0, 0, 5}},
        {{30, 20, 10}, 100, 60, 40, {0, 0, 0, 0}},
        {{-9999, 20, 10}, 25, 25, 0, {5, 0, 0, 5}},
    };
    for (const Case& c : cases) {
        double layers[4] = {0, c.layers[0], c.layers[1], c.layers[2]};
        double ice = 0.0;
        EXPECT_DOUBLE_EQ(meltFirnLayers(layers, 3, c.F, -9999.0, ice), c.taken);
        EXPECT_DOUBLE_EQ(ice, c.ice);
        EXPECT_DOUBLE_EQ(c.taken + c.ice, c.F);
        for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(layers[i], c.after[static_cast<std::size_t>(i)]) << c.F << " " << i;
    }
}

TEST(DynamicGlacierCell, YearlyShiftTurnsSnowIntoFirnAndTheLastLayerIntoIce) {
    double layers[4] = {60, 30, 20, 10};
    EXPECT_DOUBLE_EQ(shiftFirnLayers(layers, 3, 5.0), 10.0);
    const double expected[4] = {55, 5, 30, 20};
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(layers[i], expected[i]);
}

TEST(DynamicGlacierCell, SurplusSnowMovesOntoTheGlacierPartAndIntoItsMassBalance) {
    // 1500 mm on the free three quarters, at most 1000 stay: 500 mm x 0.75 of
    // the cell go to the glacier quarter as 1500 mm; the cell mean stays.
    SnowParts free{1200.0, 300.0, 1500.0};
    SnowParts glacier{};
    double gmb = 10.0;
    moveSnowOntoGlacier(0.25, 1000.0, free, glacier, gmb);
    EXPECT_DOUBLE_EQ(free.total, 1000.0);
    EXPECT_DOUBLE_EQ(free.solid, 800.0);
    EXPECT_DOUBLE_EQ(free.liquid, 200.0);
    EXPECT_DOUBLE_EQ(glacier.total, 1500.0);
    EXPECT_DOUBLE_EQ(glacier.solid, 1200.0);
    EXPECT_DOUBLE_EQ(glacier.liquid, 300.0);
    EXPECT_DOUBLE_EQ(gmb, 1510.0);
    EXPECT_DOUBLE_EQ(0.75 * free.total + 0.25 * glacier.total, 0.75 * 1500.0);
    // Below the limit or on a cell all glacier nothing moves.
    for (double W : {0.25, 1.0}) {
        SnowParts f{900.0, 0.0, 900.0}, g{};
        double m = 0.0;
        moveSnowOntoGlacier(W, 1000.0, f, g, m);
        EXPECT_EQ(f.total, 900.0);
        EXPECT_EQ(m, 0.0);
    }
}

TEST(DynamicGlacierCell, OneStepEndsTheDayForEveryStamping) {
    struct Case {
        const char* stamping;
        std::vector<int> hours;  // the stamps of one day's steps
        double shift;            // [h] from the stamp to the end of the step
    };
    const Case cases[] = {
        {"daily at hour 0", {0}, 24.0},
        {"daily at hour 24", {24}, 0.0},
        {"hourly 0..23", {}, 1.0},
        {"hourly 1..24", {}, 0.0},
    };
    for (Case c : cases) {
        if (c.hours.empty())
            for (int h = 0; h < 24; ++h) c.hours.push_back(c.shift > 0.0 ? h : h + 1);
        int evaluations = 0;
        for (int hour : c.hours) evaluations += endsTheDay(hour, c.shift);
        EXPECT_EQ(evaluations, 1) << c.stamping;
        EXPECT_TRUE(endsTheDay(c.hours.back(), c.shift)) << c.stamping;
    }
}
