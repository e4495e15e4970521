// The water-level/discharge ladder of a channel, checked against values
// computed here by hand (Manning's formula solved by bisection).
#include "routing/channel_discharge_table.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Velocity [m/s] of discharge Q [m3/s] in a rectangle of width B: the root of
// v = R^0.66667 M s with R = A / (2h + B), A = Q / v, h = A / B.
double manningVelocity(double Q, double B, double M, double s) {
    double low = 1e-9, high = 100.0;
    for (int i = 0; i < 200; ++i) {
        const double v = 0.5 * (low + high);
        const double A = Q / v, h = A / B;
        const double f = std::pow(A / (2 * h + B), 0.66667) * M * s - v;
        (f > 0 ? low : high) = v;
    }
    return 0.5 * (low + high);
}

ChannelValues values(double Tm) {
    ChannelValues c;
    c.kh = 2;
    c.kv = 6;
    c.Bm = 5;
    c.Bv = 40;
    c.Tm = Tm;
    c.Mm = 30;
    c.Mv = 10;
    c.slope = 0.0025;  // root 0.05
    c.L = 20000;
    c.AE = 50;
    return c;
}

}  // namespace

// A deep channel never floods: the ladder, depths, velocities, travel times,
// sub-channels and delays follow from Manning's formula.
TEST(ChannelDischargeTable, LadderOfADeepChannel) {
    const double dt = 60.0, qmin = 1.0, qmax = 1000.0;
    const int nSub = 2;
    const ChannelDischargeTable w = buildChannelTable(values(50.0), qmin, qmax, 3, nSub, dt, 2.0);
    ASSERT_EQ(w.ladder.K, 4);
    double longest = 0;
    for (int k = 1; k <= 4; ++k) {
        const double q = qmin * std::pow(10.0, k - 1);  // step ln(1000)/3
        EXPECT_NEAR(w.ladder.q[k], q, 1e-9 * q) << k;
        EXPECT_NEAR(w.ladder.qmm[k], q * 0.0036, 1e-12 * q) << k;
        const double Q = q / 1000 * 50 / 2.0;  // a tributary channel: over the area divisor 2
        EXPECT_NEAR(w.ladder.Q[k], Q, 1e-12) << k;
        const double v = manningVelocity(Q, 5, 30, 0.05);
        EXPECT_NEAR(w.ladder.vm[k], v, 0.01) << k;
        EXPECT_NEAR(w.ladder.v[k], w.ladder.vm[k], 1e-12);
        EXPECT_NEAR(w.ladder.dm[k], Q / w.ladder.vm[k] / 5, 0.05 * w.ladder.dm[k])
            << k;  // depth of the last pass but one
        EXPECT_EQ(w.ladder.df[k], 0.0);
        EXPECT_EQ(w.ladder.vf[k], 0.0);
        EXPECT_EQ(w.ladder.share[k], 0.0);
        EXPECT_NEAR(w.ladder.t[k], 20000 / w.ladder.v[k] / 3600, 1e-9);
        longest = std::max(longest, w.ladder.t[k]);
    }
    // u: the smallest number with (t[1] - t[K]) / u <= one step [h].
    const int u = static_cast<int>(std::ceil((w.ladder.t[1] - w.ladder.t[4]) / 1.0 - 1e-12));
    EXPECT_EQ(w.u, std::max(u, 1));
    int maxDelay = 0;
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(w.ladder.delay[k], static_cast<int>(w.ladder.t[k] / w.u * nSub)) << k;
        maxDelay = std::max(maxDelay, w.ladder.delay[k]);
    }
    EXPECT_EQ(maxDelay, w.ladder.delay[1]);  // the smallest discharge is the slowest
    EXPECT_EQ(w.E, (maxDelay + nSub) * static_cast<int>(w.u));
    EXPECT_GT(w.u, 1.0);
}

// The delay lines of a channel grow with its travel time: a channel far
// longer than any river is refused before its sub-channels are counted (their
// count, the delays and the positions would overflow), one within the bound
// gets delay lines within it.
TEST(ChannelDischargeTable, ChannelLongerThanItsDelayLinesCanHold) {
    const double dt = 60.0;
    const int nSub = 24;
    ChannelValues c = values(50.0);
    const ChannelDischargeTable probe = buildChannelTable(c, 1.0, 1000.0, 3, nSub, dt, 1.0);
    ASSERT_TRUE(probe.fits);
    // The slowest velocity is that of the smallest discharge.
    const double longestSteps = (kMaxChannelPositions / (nSub + 2) - 3) / 2;
    EXPECT_NEAR(probe.longestLength, longestSteps * dt * 60 * probe.ladder.v[1], 1e-6 * probe.longestLength);
    for (double length : {1e15, 1e308, HUGE_VAL, probe.longestLength * 1.01}) {
        c.L = length;
        const ChannelDischargeTable w = buildChannelTable(c, 1.0, 1000.0, 3, nSub, dt, 1.0);
        EXPECT_FALSE(w.fits) << length;
        EXPECT_EQ(w.E, 0) << length;
        EXPECT_TRUE(w.state.readPosition.empty()) << length;
        EXPECT_EQ(w.longestLength, probe.longestLength) << length;
    }
    c.L = probe.longestLength / 4;
    const ChannelDischargeTable w = buildChannelTable(c, 1.0, 1000.0, 3, nSub, dt, 1.0);
    ASSERT_TRUE(w.fits);
    EXPECT_LE((w.E + nSub) + (w.u + 2) * (nSub + 2), kMaxChannelPositions);
    EXPECT_GT(w.E, 100000);
}

// A shallow channel spills onto its flood plains at high discharge: both
// water surfaces stand level (within 1 cm), main and flood-plain discharge
// add up to the discharge, and the share is the flood plain's part.
TEST(ChannelDischargeTable, FloodPlainSplit) {
    const ChannelDischargeTable w = buildChannelTable(values(0.3), 1.0, 5000.0, 4, 1, 60.0, 1.0);
    int flooded = 0;
    for (int k = 1; k <= w.ladder.K; ++k) {
        if (w.ladder.share[k] == 0.0) {
            EXPECT_LE(w.ladder.dm[k], 0.3 + 1e-12) << k;
            continue;
        }
        ++flooded;
        EXPECT_NEAR(w.ladder.dm[k] - w.ladder.df[k], 0.3, 0.01 + 1e-9) << k;
        const double Qm = w.ladder.vm[k] * w.ladder.dm[k] * 5, Qf = w.ladder.vf[k] * w.ladder.df[k] * 40;
        EXPECT_NEAR((Qm + Qf) / w.ladder.Q[k], 1.0, 0.05) << k;
        EXPECT_NEAR(w.ladder.share[k], Qf / (Qm + Qf), 0.05) << k;
        EXPECT_NEAR(w.ladder.v[k], (1 - w.ladder.share[k]) * w.ladder.vm[k] + w.ladder.share[k] * w.ladder.vf[k], 1e-12)
            << k;
    }
    EXPECT_GT(flooded, 0);
    EXPECT_EQ(w.ladder.share[1], 0.0);
}

TEST(ChannelDischargeTable, DefaultsForValuesNotAboveZero) {
    ChannelValues c;
    c.slope = -1;
    const ChannelValues d = c.withDefaults();
    EXPECT_EQ(d.kh, 0.01);
    EXPECT_EQ(d.Bm, 0.1);
    EXPECT_EQ(d.Mm, 1.0);
    EXPECT_EQ(d.L, 1.0);
    EXPECT_EQ(d.AE, 0.000001);
    EXPECT_EQ(d.rootOfSlope(), 0.0316);
}

// Rows for values [mm per step] on a ladder of 1, 10, 100, 1000 l/s/km2 at an
// hourly step: 1 l/s/km2 is 0.0036 mm per hour.
TEST(ChannelDischargeTable, FindTableLevel) {
    const ChannelDischargeTable w = buildChannelTable(values(50.0), 1.0, 1000.0, 3, 1, 60.0, 1.0);
    const double step = ladderStep(1.0, 1000.0, 3);
    struct Case {
        double specific;  // [l/s/km2]
        int row;
    };
    const Case cases[] = {
        {0.0, 1},    {-5.0, 1}, {0.5, 1},  {1.0, 1},   {5.0, 1},
        {9.9, 1},    {10.5, 2}, {99.0, 2}, {100.5, 4},  // above q[K-1] = 100: the top row
        {1000.0, 4}, {1e6, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(findTableLevel(w, 1.0, step, c.specific * 0.0036, 60.0), c.row) << c.specific;
    // A ladder without step: always row 1.
    EXPECT_EQ(findTableLevel(w, 1.0, 0.0, 50.0, 60.0), 1);
}

// solveDepth stops after maxIter passes or when two velocities agree.
TEST(ChannelDischargeTable, SolveDepthWithoutDischarge) {
    double h = -1, R = -1, v = 1.0;
    solveDepth(0.0, 5.0, h, R, v, 30, 0.05, 50, 0.005);
    EXPECT_EQ(h, 0.0);
    EXPECT_EQ(R, 0.0);
    EXPECT_EQ(v, 0.0);
}
