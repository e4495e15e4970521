// The cell kernel of the snow cover: partition, melt of each method family,
// the energy balance with its fluxes, refreezing and the water balance of
// every call.
#include "snow/snow_cell.h"

#include <cmath>
#include <gtest/gtest.h>

#include "snow/elevation_order.h"

namespace {

SnowCellParameters hourly(int method) {
    SnowCellParameters p;
    p.method = method;
    p.transzone = 1.0;
    p.T0R = 1.0;
    p.T0 = 0.0;
    p.C0 = 4.8;
    p.C1 = 2.0;
    p.C2 = 1.0;
    p.CRFR = 0.5;
    p.stepMinutes = 60.0;
    p.stepsPerDay = 24.0;
    return p;
}

}  // namespace

TEST(SnowCell, DegreeDayMeltOnAnHourlyStep) {
    const SnowCellParameters p = hourly(1);
    SnowCellForcing f;
    f.precipitation = 2.0;
    SnowCellState s;
    s.solid = 10.0;
    const double melt = computeCellSnowCover(p, f, 5.0, 1.0, false, s);
    EXPECT_DOUBLE_EQ(s.rainfall, 2.0);
    EXPECT_DOUBLE_EQ(s.snowfall, 0.0);
    EXPECT_NEAR(melt, 1.0, 1e-12);  // 5 K x 4.8 mm/(K day) / 24
    EXPECT_DOUBLE_EQ(s.liquid, 2.0);
    EXPECT_DOUBLE_EQ(s.solid, 10.0);
}

TEST(SnowCell, TemperatureWindAndCombinationMelt) {
    SnowCellForcing f;
    f.wind = 3.0;
    SnowCellState s;
    s.solid = 10.0;
    // (C1 + C2 u) (T - T0) / n
    EXPECT_NEAR(computeCellSnowCover(hourly(2), f, 4.0, 1.0, false, s), 5.0 * 4.0 / 24.0, 1e-12);
    // Method 3 without much precipitation: the seasonal radiation melt
    // factor, with the radiation correction (c + 1) / 2.
    f.meltFactor = 2.0;
    f.hasRadiationCorrection = true;
    f.radiationCorrection = 0.5;
    f.precipitation = 0.05;  // below 2.4 / n
    EXPECT_NEAR(computeCellSnowCover(hourly(3), f, 4.0, 1.0, false, s), 0.75 * 2.0 * 4.0 / 24.0, 1e-12);
    // Method 4 with more precipitation: the combination formula with the
    // measured vapour pressure.
    f.precipitation = 1.0;
    f.vapourPressure = 8.0;
    const double expected = 5.0 * (8.0 - 6.11) / (0.662 * 24) + 5.0 * 4.0 / 24 + 0.6 * 4.0 / 24 + 0.006 * 1.0 * 4.0;
    EXPECT_NEAR(computeCellSnowCover(hourly(4), f, 4.0, 1.0, false, s), expected, 1e-12);
}

TEST(SnowCell, RefreezingOfMethodsThreeAndFour) {
    SnowCellForcing f;
    f.meltFactor = 2.0;
    SnowCellState s;
    s.solid = 10.0;
    s.liquid = 1.0;
    // |RMF CRFR (T - T0) / n| = 2 x 0.5 x 12 / 24 = 0.5 mm
    EXPECT_EQ(computeCellSnowCover(hourly(3), f, -12.0, 1.0, false, s), 0.0);
    EXPECT_NEAR(s.liquid, 0.5, 1e-12);
    EXPECT_NEAR(s.solid, 10.5, 1e-12);
    // Never more than there is.
    computeCellSnowCover(hourly(4), f, -48.0, 1.0, false, s);
    EXPECT_EQ(s.liquid, 0.0);
    EXPECT_NEAR(s.solid, 11.0, 1e-12);
}

// The wind deposits D times the snowfall of the call on top of it; the
// precipitation handed in stays as it fell, so that the second part of a
// split step splits it again: its rain is never raised.
TEST(SnowCell, DepositionRaisesTheSnowfallOfEachCallOnly) {
    SnowCellParameters p = hourly(10);
    SnowCellForcing f;
    f.precipitation = 10.0;
    f.depositionIndex = 0.5;
    SnowCellState s;
    computeCellSnowCover(p, f, -5.0, 0.5, false, s);
    EXPECT_DOUBLE_EQ(s.snowfall, 15.0);
    EXPECT_DOUBLE_EQ(s.deposited, 5.0);
    EXPECT_DOUBLE_EQ(s.solid, 7.5);
    computeCellSnowCover(p, f, 10.0, 0.5, false, s);
    EXPECT_DOUBLE_EQ(s.rainfall, 10.0);
    EXPECT_DOUBLE_EQ(s.snowfall, 0.0);
    EXPECT_DOUBLE_EQ(s.deposited, 0.0);
    EXPECT_DOUBLE_EQ(s.liquid, 5.0);
    EXPECT_DOUBLE_EQ(s.solid, 7.5);
}

TEST(SnowCell, LakeWithWaterGetsRainOnly) {
    SnowCellForcing f;
    f.precipitation = 3.0;
    f.lakeWithWater = true;
    SnowCellState s;
    computeCellSnowCover(hourly(1), f, -10.0, 1.0, false, s);
    EXPECT_EQ(s.snowfall, 0.0);
    EXPECT_EQ(s.liquid, 3.0);
}

TEST(SnowCell, IceSaturationPressure) {
    EXPECT_NEAR(iceSaturationPressure(-10.0), 2.60, 0.005);
    EXPECT_NEAR(iceSaturationPressure(0.0), 6.1071, 1e-12);
}

// One energy-balance step above the melt threshold, every flux written out:
// T = 5 degC, rh 0.8, u = 2 m/s, Rg = 500 W/m2 on an hourly step (Rg x 60 /
// 60), albedo 0.6, N = 0.5, no precipitation, at sea level.
TEST(SnowCell, EnergyBalanceStepWithItsFluxes) {
    SnowCellParameters p = hourly(5);
    SnowCellForcing f;
    f.humidity = 0.8;
    f.wind = 2.0;
    f.globalRadiation = 500.0;
    f.albedo = 0.6;
    f.cloudiness = 0.5;
    SnowCellState s;
    s.solid = 100.0;
    s.snowTemperature = 273.16;
    const double TK = 278.16;
    const double ea = 0.8 * 6.1078 * std::exp(17.08085 * 5.0 / (5.0 + 234.175));  // 6.97 hPa
    const double sigma = 5.67e-8;
    const double shortwave = 0.4 * 500.0;
    const double longwaveIn = (0.61 + 0.05 * std::sqrt(ea)) * sigma * std::pow(TK, 4) * (1.0 + 0.17 * 0.25);
    const double longwaveOut = -sigma * std::pow(273.16, 4);
    const double w = 0.18 + 0.098 * 2.0;
    const double sensible = 5.0 * w * 18.85;
    const double latent = w * 32.82 * (ea - 6.1071);
    const double D = shortwave + longwaveIn + longwaveOut + sensible + latent + 1.0;
    ASSERT_GT(latent, 0.0);  // condensation: no sublimation loss
    const double melt = computeCellSnowCover(p, f, 5.0, 1.0, false, s);
    EXPECT_NEAR(s.energy, D, 1e-9);
    // The pack warms by D dt / (2100 solid) and the warming above 0 degC melts.
    const double warming = 3600.0 * D / (2100.0 * 100.0);
    EXPECT_NEAR(melt, warming * 2100.0 * 100.0 / 337500.0, 1e-9);
    EXPECT_DOUBLE_EQ(s.snowTemperature, 273.16);
    EXPECT_DOUBLE_EQ(s.surfaceTemperature, 273.16);
    EXPECT_EQ(s.sublimated, 0.0);
    // A part-step of weight 0.5 melts half as much: weighted once.
    SnowCellState half;
    half.solid = 100.0;
    half.snowTemperature = 273.16;
    SnowCellForcing g = f;
    EXPECT_NEAR(computeCellSnowCover(p, g, 5.0, 0.5, false, half), melt / 2.0, 1e-9);
}

TEST(SnowCell, EnergyBalanceWithoutSnowClearsTemperatures) {
    SnowCellForcing f;
    SnowCellState s;
    s.snowTemperature = 270.0;
    s.surfaceTemperature = 270.0;
    EXPECT_EQ(computeCellSnowCover(hourly(6), f, 3.0, 1.0, false, s), 0.0);
    EXPECT_EQ(s.snowTemperature, -9999.0);
    EXPECT_EQ(s.surfaceTemperature, -9999.0);
}

// Liquid water in a pack under a clear cold night refreezes; its latent heat
// warms the pack.
TEST(SnowCell, RefreezingWarmsThePack) {
    SnowCellForcing f;
    f.humidity = 0.5;
    f.wind = 2.0;
    SnowCellState s;
    s.solid = 500.0;
    s.liquid = 0.5;
    s.snowTemperature = 271.0;
    EXPECT_EQ(computeCellSnowCover(hourly(5), f, -20.0, 1.0, false, s), 0.0);
    EXPECT_EQ(s.liquid, 0.0);
    // Surface at 0 degC while liquid water is there: the pack follows it a
    // little (0.003 K) and takes 0.5 x 337500 / (500.4 x 2100) = 0.16 K of
    // latent heat.
    EXPECT_NEAR(s.snowTemperature - 271.0, 0.0027 + 0.5 * 337500.0 / (s.solid * 2100.0), 0.001);
    EXPECT_DOUBLE_EQ(s.surfaceTemperature, 273.16);
}

// Every call keeps a x (rain + snow) = change of storage + sublimated, for
// every method family, warm and cold, whole and part steps.
TEST(SnowCell, EveryCallClosesItsWaterBalance) {
    for (int method = 1; method <= 14; ++method)
        for (double T : {-15.0, -0.5, 0.5, 3.0, 12.0})
            for (double a : {1.0, 0.3}) {
                SnowCellParameters p = hourly(method);
                SnowCellForcing f;
                f.precipitation = 1.5;
                f.humidity = 0.3;
                f.wind = 4.0;
                f.globalRadiation = 300.0;
                f.albedo = 0.7;
                f.cloudiness = 0.2;
                f.depositionIndex = 0.2;
                f.meltFactor = 2.0;
                f.vapourPressure = 5.0;
                SnowCellState s;
                s.solid = 3.0;
                s.liquid = 0.4;
                const double before = s.solid + s.liquid;
                computeCellSnowCover(p, f, T, a, false, s);
                const double input = a * (s.snowfall + s.rainfall);
                EXPECT_NEAR(input, s.solid + s.liquid - before + s.sublimated, 1e-12)
                    << "method " << method << " T " << T << " a " << a;
                EXPECT_GE(s.solid, 0.0);
                EXPECT_GE(s.liquid, 0.0);
            }
}

TEST(SnowElevationOrder, HighestFirstAndLaterOfEqualCellsFirst) {
    double zoneCells[2][4] = {{0, 0, 0, 0}, {0, 1, 1, 1}};
    double heightCells[2][4] = {{0, 0, 0, 0}, {0, 500, 700, 700}};
    double rowCells[2][4] = {};
    double colCells[2][4] = {};
    double* zones[2] = {zoneCells[0], zoneCells[1]};
    double* heights[2] = {heightCells[0], heightCells[1]};
    double* rows[2] = {rowCells[0], rowCells[1]};
    double* cols[2] = {colCells[0], colCells[1]};
    fillElevationOrder(zones, heights, 1, 3, -9999.0, rows, cols);
    EXPECT_EQ(cols[1][1], 3);  // the second 700 m cell
    EXPECT_EQ(cols[1][2], 2);  // the first 700 m cell
    EXPECT_EQ(cols[1][3], 1);  // the 500 m cell
    EXPECT_EQ(rows[1][1], 1);
}
