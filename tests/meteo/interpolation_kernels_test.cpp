// The point kernels of the interpolation methods on small station sets.
// Nodata bound N = 999: the missing marker is -1000.
#include "meteo/interpolation_kernels.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr double kBound = 999.0;
constexpr double kMissing = -1000.0;

// Stations 1..n of one file held in vectors (element 0 unused).
struct Stations {
    std::vector<double> x, y, z, values;

    StationPoints points() const {
        StationPoints p;
        p.count = static_cast<int>(values.size()) - 1;
        p.x = x.data();
        p.y = y.data();
        p.z = z.data();
        p.values = values.data();
        p.bound = kBound;
        return p;
    }
};

// The three stations of the step tests: 1 at (500, 500) 400 m, 2 at
// (1500, 1500) 800 m, 3 at (2500, 1000) 1200 m.
Stations threeStations(double v1, double v2, double v3) {
    return {{0, 500, 1500, 2500}, {0, 500, 1500, 1000}, {0, 400, 800, 1200}, {kMissing, v1, v2, v3}};
}

// Inverse distance weighting of 10, 20, 30 at (1500, 500), where the
// squared distances are 1e6, 1e6 and 1.25e6 m2, by weight code, reach and
// anisotropy ratio; weights receive each station's weight.
TEST(InterpolationKernels, InverseDistance) {
    const double r = std::sqrt(1.25);
    struct Case {
        const char* what;
        int code;
        double power, reach, ratio, x, y;
        double v2, expected, weight2;
    };
    const Case cases[] = {
        {"weight 2: squared distances", 2000, 2, 50000.0 * 50000.0, 1, 1500, 500, 20,
         (10 + 20 + 30 / 1.25) / (2 + 1 / 1.25), 1e-6},
        {"weight 1", 1000, 1, 50000, 1, 1500, 500, 20, (10 + 20 + 30 / r) / (2 + 1 / r), 1e-3},
        {"weight 3", 3000, 3, 50000, 1, 1500, 500, 20, (10 + 20 + 30 / (r * r * r)) / (2 + 1 / (r * r * r)), 1e-9},
        {"weight 2, station 3 beyond 1050 m", 2000, 2, 1050.0 * 1050.0, 1, 1500, 500, 20, 15, 1e-6},
        {"weight 1, the maximum distance itself counts", 1000, 1, 1000, 1, 1500, 500, 20, 15, 1e-3},
        {"weight 3, no station within 999 m", 3000, 3, 999, 1, 1500, 500, 20, kMissing, 0},
        {"missing station 2 has no weight", 2000, 2, 1e12, 1, 1500, 500, kMissing, (10 + 30 / 1.25) / (1 + 1 / 1.25),
         0},
        // x distances halved: squared distances 2.5e5, 1e6 and 5e5 m2.
        {"anisotropy b/a 0.5", 2000, 2, 1e12, 0.5, 1500, 500, 20, (40 + 20 + 60) / 7.0, 1e-6},
        // On station 1 itself, which counts as 1 m away.
        {"station on the point", 2000, 2, 1e12, 1, 500, 500, 20,
         (10 + 20 / 2e6 + 30 / 4.25e6) / (1 + 1 / 2e6 + 1 / 4.25e6), 1 / 2e6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Stations s = threeStations(10, c.v2, 30);
        std::vector<double> weights(4, -1.0);
        const double value =
            inverseDistance(s.points(), IdwWeighting{c.code, c.power, c.reach}, c.ratio, c.x, c.y, weights.data());
        EXPECT_NEAR(value, c.expected, 1e-9 * std::fabs(c.expected));
        EXPECT_NEAR(weights[2], c.weight2, 1e-6 * c.weight2);
    }
}

// Nearest station (500, 500) at 400 m carried to the point's elevation by
// -0.006 per m, above an inversion by the upper rate; "P-type" keeps 0.
TEST(InterpolationKernels, NearestStationWithLapseRates) {
    struct Case {
        const char* what;
        double value, inversion, upper;
        bool precipitation;
        double z, expected;
    };
    const Case cases[] = {
        {"one rate", 0, -9999, -9999, false, 1400, 0 - 0.006 * 1000},
        {"no precipitation stays none", 0, -9999, -9999, true, 1400, 0},
        {"no precipitation stays none across the inversion", 0, 1000, 0.002, true, 1400, 0},
        {"precipitation takes the rate", 5, -9999, -9999, true, 900, 5 - 0.006 * 500},
        {"up across the inversion", 10, 1000, 0.002, false, 1400, 10 - 0.006 * 600 + 0.002 * 400},
        {"below the station under the inversion", 10, 1000, 0.002, false, 100, 10 + 0.006 * 300},
        {"station above the inversion, down across it", 10, 300, 0.002, false, 100,
         10 + 0.002 * (300 - 400) - 0.006 * (100 - 300)},
        {"station above the inversion, point above it", 10, 300, 0.002, false, 900, 10 + 0.002 * 500},
        {"missing station", kMissing, -9999, -9999, false, 400, kMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stations 2 and 3 missing: station 1 serves every point.
        const Stations s = threeStations(c.value, kMissing, kMissing);
        const LapseRates rates{-0.006, c.inversion, c.upper, c.precipitation};
        EXPECT_NEAR(nearestStationWithLapseRates(s.points(), rates, 700, 300, c.z), c.expected, 1e-12);
    }
}

// Of two equally near stations the plain nearest-station value takes the
// later one, the lapse-rate method the earlier one.
TEST(InterpolationKernels, EquallyNearStations) {
    const Stations s = threeStations(10, 20, 30);
    const double between = 1000.0;  // (1000, 1000): stations 1 and 2 at equal distance
    EXPECT_EQ(nearestStationValue(s.points(), between, between, nullptr), 20);
    EXPECT_EQ(nearestStationWithLapseRates(s.points(), LapseRates{0.0, -9999, -9999, false}, between, between, 0), 10);
}

// The look-up stations of a cell: 4 upper right, 3 upper left, 1 lower
// left, 2 lower right of a 2 km square whose values lie on the plane
// x / 100 + y / 1000. A corner without a valid value drops out.
TEST(InterpolationKernels, Bilinear) {
    struct Case {
        const char* what;
        std::vector<double> values;  // stations 1..4
        int corner[5];
        double x, y;
        bool meshed;  // false: the corners make no mesh (inverse distance instead)
        double expected;
    };
    const std::vector<double> plane = {0, 20, 2, 22};
    const Case cases[] = {
        {"inside the square", plane, {0, 4, 3, 1, 2}, 500, 1500, true, 6.5},
        {"one corner missing", {0, kMissing, 2, 22}, {0, 4, 3, 1, 2}, 500, 1500, true, 5.25 / 0.9375},
        {"no valid corner", {kMissing, kMissing, kMissing, kMissing}, {0, 4, 3, 1, 2}, 500, 1500, true, kMissing},
        // On station 3 itself, which is missing: every valid corner has
        // weight 0; the nearest (stations 4 and 1 equally, corner 1 first).
        {"on a missing corner", {0, 20, kMissing, 22}, {0, 4, 3, 1, 2}, 0, 2000, true, 22},
        {"one station at every corner", plane, {0, 3, 3, 3, 3}, 500, 1500, true, 2},
        {"one missing station at every corner", {0, 20, kMissing, 22}, {0, 3, 3, 3, 3}, 500, 1500, true, kMissing},
        {"no station at any corner", plane, {0, 0, 0, 0, 0}, 500, 1500, false, 0},
        {"corners 1 and 4 missing", plane, {0, 0, 4, 2, 0}, 2500, 1500, false, 0},
        {"corners 1 and 2 share x'", plane, {0, 3, 3, 1, 2}, 500, 1500, false, 0},
        {"corners 2 and 3 share y'", plane, {0, 4, 1, 1, 2}, 500, 1500, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stations s{{0, 0, 2000, 0, 2000}, {0, 0, 0, 2000, 2000}, {0, 500, 500, 500, 500}, {kMissing}};
        s.values.insert(s.values.end(), c.values.begin(), c.values.end());
        double value = 0.0;
        EXPECT_EQ(bilinearValue(s.points(), c.corner, c.x, c.y, value), c.meshed);
        EXPECT_NEAR(value, c.expected, 1e-9);
    }
}

// Regression and inverse distance mixed by the idw fraction, and a value
// combined with its elevation gradient: a missing part is left out or makes
// the result missing.
TEST(InterpolationKernels, MixedAndGradientValues) {
    EXPECT_DOUBLE_EQ(mixRegressionAndIdw(10, 20, 0.25, kBound), 12.5);
    EXPECT_EQ(mixRegressionAndIdw(kMissing, 20, 0.25, kBound), 20);
    EXPECT_EQ(mixRegressionAndIdw(10, kMissing, 0.25, kBound), 10);
    EXPECT_EQ(mixRegressionAndIdw(kMissing, kMissing, 0.25, kBound), kMissing);
    EXPECT_DOUBLE_EQ(combineWithGradient(2, 0.005, 1000, kBound), 7);
    EXPECT_EQ(combineWithGradient(kMissing, 0.005, 1000, kBound), kMissing);
    EXPECT_EQ(combineWithGradient(2, kMissing, 1000, kBound), kMissing);
}

}  // namespace
