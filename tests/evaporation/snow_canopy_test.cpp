// Snow in the forest canopy: the rain/snow split, interception, ageing,
// melt and unloading of one record with hand-computed values, the canopy
// energy balance, and the canopy in the interception step, whose water
// balance closes.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include "evaporation/interception_test_support.h"
#include "evaporation/snow_canopy_record.h"

using interception_test::InterceptionModel;
using interception_test::InterceptionSection;

namespace {

constexpr double kSigma = 5.67e-8;

}  // namespace

// Snowfall above 1.389e-4 mm/s renews the albedo to 0.8 and the age starts
// again before the step's 1/24 day is added.
TEST(SnowCanopy, FreshSnowRenewsTheAlbedo) {
    for (const double snowfall : {0.5, 0.6}) {
        SnowCanopyRecord r;
        r.air.T = 263.16;
        r.air.Tm = 263.16;
        r.snow.a = 0.5;
        r.snow.age = 0.0;
        r.snow.I0 = 2.0;
        r.water.Sf = snowfall;
        r.water.P = snowfall;
        ASSERT_TRUE(r.computeSnowInterception());
        EXPECT_DOUBLE_EQ(r.snow.a, snowfall == 0.6 ? 0.8 : 0.5) << snowfall;
        EXPECT_DOUBLE_EQ(r.snow.age, 1.0 / 24.0);
    }
}

TEST(SnowCanopy, AlbedoDecaysFasterWhenWarm) {
    for (const double T : {274.16, 263.16}) {
        SnowCanopyRecord r;
        r.air.T = r.air.Tm = T;
        r.snow.a = 0.8;
        r.snow.age = 1.0;
        r.snow.I0 = 10.0;
        r.computeSnowInterception();
        EXPECT_NEAR(r.snow.a, 0.1 + 0.7 * std::exp(-(T > 273.16 ? 0.3 : 0.1) / 24.0), 1e-15) << T;
        EXPECT_DOUBLE_EQ(r.snow.age, 1.0 + 1.0 / 24.0);
    }
}

// LAI 4: maximum load 17.6 mm, short-wave below the canopy exp(-1.64) of
// that above; 10 mm of snow on a bare canopy load it by
// 0.7 x 17.6 x (1 - exp(-10 / 17.6)).
TEST(SnowCanopy, InterceptionOfACanopyOfLai4) {
    SnowCanopyRecord r;
    r.air.T = r.air.Tm = 263.16;
    r.air.SW = 100.0;
    r.water.Sf = r.water.P = 10.0;
    r.computeSnowInterception();
    const double held = 0.7 * 17.6 * (1.0 - std::exp(-10.0 / 17.6));
    EXPECT_NEAR(10.0 - r.water.Sf, held, 1e-12);
    EXPECT_NEAR(r.snow.I + r.water.Qsub, held, 1e-12);
    EXPECT_NEAR(r.air.SW, 100.0 * std::exp(-1.64), 1e-12);
    const double C = 0.29 * std::log(4.0) + 0.55;
    EXPECT_NEAR(r.air.rh, (1.0 + 0.1 * C) * 90.0, 1e-12);
    EXPECT_GT(r.water.Qsub, 0.0);  // dry air below saturation sublimates
}

// 1 mm of melt (40 K above melting, no radiation) with a load of 10 mm
// unloads 3.3 mm: 1 mm as water and 2.3 mm as snow; the air below the
// canopy is then saturated.
TEST(SnowCanopy, MeltUnloadsSnowAndWater) {
    SnowCanopyRecord r;
    r.air.T = r.air.Tm = 273.16 + 40.0;
    r.snow.I0 = 10.0;
    r.computeSnowInterception();
    EXPECT_NEAR(r.water.Rf, 1.0, 1e-12);
    EXPECT_NEAR(r.water.Sf, 2.3, 1e-12);
    EXPECT_EQ(r.air.rh, 100.0);
    EXPECT_NEAR(r.snow.I, 10.0 - r.water.Qsub - 3.3, 1e-12);
}

TEST(SnowCanopy, EmptyCanopyResetsAlbedoAndAge) {
    SnowCanopyRecord r;
    r.snow.a = 0.6;
    r.snow.age = 3.0;
    r.computeSnowInterception();
    EXPECT_EQ(r.snow.I, 0.0);
    EXPECT_EQ(r.snow.a, 0.1);
    EXPECT_EQ(r.snow.age, 0.0);
}

// At the air temperature with no heat stored and no sun the residual is the
// net long-wave of the canopy alone.
TEST(SnowCanopy, EnergyBalanceResidualAndCanopyTemperature) {
    SnowCanopyRecord r;
    r.energy.Ta = 268.0;
    r.energy.rha = 80.0;
    r.energy.Ts = 265.0;
    r.energy.Tc = r.energy.Tco = 268.0;
    r.energy.SWa = 0.0;
    const double e = 1.0 - std::exp(-0.41 * 4.0);
    const double lin = computeIncomingLongwave(268.0, 80.0, 0.0, 0.0);
    const double expected = (kSigma * std::pow(265.0, 4) + lin - 2.0 * kSigma * std::pow(268.0, 4)) * e;
    EXPECT_NEAR(r.computeCanopyEnergyBalance(), expected, 1e-9);
    EXPECT_DOUBLE_EQ(r.air.L, lin);

    // The solution: the residual vanishes there, within the bisection's tolerance.
    r.air.T = 267.0;
    ASSERT_TRUE(r.solveCanopyTemperature());
    const double tc = r.energy.Tc;
    EXPECT_GT(tc, 240.0);
    EXPECT_LT(tc, 350.0);
    EXPECT_LT(std::fabs(r.energy.Rc), 1.0);
    EXPECT_DOUBLE_EQ(r.energy.dTc, tc - 268.0);
    SnowCanopyRecord check = r;
    check.energy.Tc = tc;
    EXPECT_LT(std::fabs(check.computeCanopyEnergyBalance()), 1.0);

    // A sun so strong that the canopy gains at 240 and 350 K alike: no
    // solution, the sub-canopy temperature and the mark 666.
    SnowCanopyRecord hot = r;
    hot.energy.SWa = 1e7;
    hot.solveCanopyTemperature();
    EXPECT_EQ(hot.energy.Tc, 267.0);
    EXPECT_EQ(hot.energy.Rc, 666.0);
}

TEST(SnowCanopy, VapourPressureOverWaterAndIce) {
    EXPECT_NEAR(computeVapourPressure(273.15 + 10.0, 100.0), 6.112 * std::exp(17.62 * 10.0 / 253.12), 1e-12);
    EXPECT_NEAR(computeVapourPressure(273.15 - 10.0, 50.0), 0.5 * 6.112 * std::exp(22.46 * -10.0 / 262.62), 1e-12);
    // Cloud factor 0.24 while it rains.
    const double clear = computeIncomingLongwave(270.0, 80.0, 0.0, 0.1);
    const double rain = computeIncomingLongwave(270.0, 80.0, 2.0, 0.1);
    EXPECT_NEAR(rain / clear, (1.0 + 0.24 * 0.01) / (1.0 + 0.08 * 0.01), 1e-12);
}

// The canopy in the interception step over many cold and warm days: the
// precipitation leaves as throughfall (with no snow model the unloaded snow
// reaches the ground as water), interception evaporation, sublimation, or
// stays in the storages and the canopy load.
TEST(SnowCanopy, WaterBalanceOfTheCanopyInTheStep) {
    InterceptionModel m;
    m.add("leaf_area_index1", 4.0);
    m.at("leaf_area_index1", 2) = 0.2;  // below the minimum LAI: no canopy snow
    ASSERT_EQ(m.createInterception(InterceptionSection(21)), 0) << m.diag.console();
    m.interception->setSnowThresholds(0.5, 1.0);
    double held[3] = {0.0, 0.0, 0.0};
    double largestLoad = 0.0, largestSublimation = 0.0;
    for (int day = 1; day <= 40; ++day) {
        const double p = day % 3 == 0 ? 0.0 : 4.0 + day % 5;
        const double t = -8.0 + (day % 11) * 1.6;
        m.add("precipitation", p);
        m.add("temperature", t);
        m.add("pot_transpiration1", 0.3);
        m.add("AspectCorrectedGlobalRadiation", 150.0);
        m.interceptionStep(24, day, 1);
        for (int col = 1; col <= 2; ++col) {
            // The water on the vegetation, in the stores the interception names.
            double now = 0.0;
            for (Grid store : m.interception->stores().water) now += store[1][col];
            const double out = m.value("throughfall0", col) + m.value("interception_evaporation0", col) +
                               m.value("Snow_canopy_sublim", col);
            EXPECT_NEAR(p, out + now - held[col], 1e-9 * (1.0 + p)) << "day " << day << ", column " << col;
            held[col] = now;
        }
        largestLoad = std::max(largestLoad, m.value("Snow_canopy_load", 1));
        largestSublimation = std::max(largestSublimation, m.value("Snow_canopy_sublim", 1));
        EXPECT_EQ(m.value("Snow_canopy_load", 2), 0.0);
        EXPECT_EQ(m.value("Snow_canopy_unload_liquid", 2), p);
    }
    // The canopy held snow and lost some of it to the air.
    EXPECT_GT(largestLoad, 1.0);
    EXPECT_GT(largestSublimation, 0.0);
}

// With the canopy energy balance and no snow on the ground there is no
// solution: balance 0 and both canopy temperatures at the sub-canopy one.
TEST(SnowCanopy, EnergyBalanceNeedsSnowOnTheGround) {
    InterceptionModel m;
    m.add("leaf_area_index1", 4.0);
    m.add("snow_storage_total", 0.0);
    m.at("snow_storage_total", 2) = 20.0;
    m.add("surftemp", 271.16);  // [K]
    m.add("temperature", -3.0);
    m.add("precipitation", 1.0);
    m.add("AspectCorrectedGlobalRadiation", 100.0);
    ASSERT_EQ(m.createInterception(InterceptionSection(31)), 0) << m.diag.console();
    m.interceptionStep(24, 1, 1);
    const double sub = m.value("Snow_canopy_temperature", 1) + 273.16;
    EXPECT_EQ(m.value("Canopy_Energy_balance", 1), 0.0);
    EXPECT_DOUBLE_EQ(m.value("CEB_Canopy_Temperature", 1), sub);
    EXPECT_DOUBLE_EQ(m.value("CEB_Canopy_Temperature_Old", 1), sub);
    // With snow below, the canopy temperature balances the energy.
    EXPECT_NE(m.value("Canopy_Energy_balance", 2), 0.0);
    EXPECT_LT(std::fabs(m.value("Canopy_Energy_balance", 2)), 1.0);
    EXPECT_GT(m.value("CEB_Canopy_Temperature", 2), 240.0);
}
