#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "meteo/interpolator.h"
#include "meteo_test_support.h"
#include "station_layout.h"

using namespace meteo_test;

namespace {

constexpr double kMissing = -1000.0;  // nodata bound 999 of the section

// Four stations on a 1 km square, two below and two above 900 m. With the
// overlap switch on, B (the highest below) joins the upper group and C (the
// lowest above) the lower one: lower {A, B, C} gives v = 12 - 0.006 z, upper
// {B, C, D} gives v = 10.3 - 0.004 z; the lines meet at 850 m.
const std::vector<Station> kSquare = {
    {0, 0, 300, 10.4}, {1000, 0, 600, 8.1}, {0, 1000, 1200, 4.9}, {1000, 1000, 1500, 4.7}};

struct Expected {
    double a[3];
    double b[3];
    double bandLow, bandHigh;
    bool plane;
    double c0, cx, cy;
};

// An interpolator of method 10 with the given method line and stations,
// fitted to their values.
Interpolator& fitted(MeteoModel& model, const std::string& methodLine, const std::vector<Station>& stations) {
    model.write("stations.txt", stationFileOf(stations));
    if (model.create("[temperature]\n10\nstations.txt\n" + methodLine + "\n" + sectionTail()) != 0)
        throw std::runtime_error("the interpolator could not be built");
    Interpolator& m = model.last();
    m.fitElevationRegression(0);
    return m;
}

void expectCoefficients(const Interpolator& m, const Expected& e) {
    for (int i = 1; i <= 3; ++i) {
        EXPECT_NEAR(m.state().regression[1].intercepts[i], e.a[i - 1], 1e-9) << "a" << i;
        EXPECT_NEAR(m.state().regression[1].slopes[i], e.b[i - 1], 1e-12) << "b" << i;
    }
    EXPECT_NEAR(m.state().regression[1].bandLow, e.bandLow, 1e-9);
    EXPECT_NEAR(m.state().regression[1].bandHigh, e.bandHigh, 1e-9);
    if (e.plane) {
        EXPECT_NEAR(m.state().regression[1].c0, e.c0, 1e-9);
        EXPECT_NEAR(m.state().regression[1].cx, e.cx, 1e-12);
        EXPECT_NEAR(m.state().regression[1].cy, e.cy, 1e-12);
    } else {
        EXPECT_EQ(m.state().regression[1].c0, kMissing);  // switches the plane off
        EXPECT_EQ(m.state().regression[1].cx, kMissing);
        EXPECT_EQ(m.state().regression[1].cy, kMissing);
    }
}

std::vector<std::string> warnings(const MeteoModel& model) { return model.entries(2); }

}  // namespace

TEST(MeteoRegressionFit, FourStationsByHand) {
    struct Case {
        const char* what;
        std::string methodLine;
        Expected expected;
    };
    const Case cases[] = {
        // Bands meet at 850 m, inside [900 - 100, 2000 + 100]: the middle
        // band takes the lower line, the lowest band is constant below 0 m.
        // Residuals 12.2, 11.7, 11.4, 12.4 give the plane.
        {"lines meet within the tolerance",
         "900 2000 100 1 0",
         {{12, 12, 10.3}, {0, -0.006, -0.004}, 0, 850, true, 11.825, 0.00025, -0.00005}},
        // 850 m lies below 900 - 10: the configured heights hold, a straight
        // middle band joins 6.6 at 900 m to 6.3 at 1000 m, and above 1000 m
        // the fixed lapse rate continues from 6.3. Residuals 12.2, 11.7,
        // 11.9, 13.65.
        {"configured heights and a fixed lapse rate",
         "900 1000 10 1 0 -0.0065",
         {{12, 9.3, 12.8}, {-0.006, -0.003, -0.0065}, 900, 1000, true, 11.6375, 0.000625, 0.000825}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeteoModel model;
        const Interpolator& m = fitted(model, c.methodLine, kSquare);
        expectCoefficients(m, c.expected);
        EXPECT_TRUE(warnings(model).empty());
    }
}

TEST(MeteoRegressionFit, GroupRules) {
    struct Case {
        const char* what;
        std::string methodLine;
        std::vector<Station> stations;
        Expected expected;
    };
    const Case cases[] = {
        // Closer than the cluster range of 100 m: one mean point, and with
        // no station above the field is its value everywhere.
        {"cluster below the inversion",
         "900 2000 100 0 100",
         {{0, 0, 300, 10}, {1000, 0, 350, 8}},
         {{9, 9, 9}, {0, 0, 0}, 0, 900, false, 0, 0, 0}},
        // Each single point also joins the other group (which holds one
        // station), both groups then span less than 200 m and collapse into
        // the mean point; the second, equal point is dropped.
        {"single points on both sides closer than the cluster range",
         "900 2000 100 0 200",
         {{0, 0, 850, 10}, {1000, 0, 950, 6}},
         {{8, 8, 8}, {0, 0, 0}, 0, 900, false, 0, 0, 0}},
        // A value of exactly -N is valid for the point methods, not here.
        {"value at the nodata bound",
         "900 2000 100 0 0",
         {{0, 0, 300, -999}, {1000, 0, 600, 8}},
         {{8, 8, 8}, {0, 0, 0}, 0, 900, false, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeteoModel model;
        expectCoefficients(fitted(model, c.methodLine, c.stations), c.expected);
    }
}

TEST(MeteoRegressionFit, NoValidStationGivesMissingCoefficients) {
    MeteoModel model;
    const Interpolator& m =
        fitted(model, "900 2000 100 1 0 -0.0065", {{0, 0, 300, kMissing}, {1000, 0, 600, kMissing}});
    EXPECT_EQ(m.state().regression[1].intercepts[1], kMissing);  // evaluateRegression gives no value
    EXPECT_EQ(m.state().regression[1].bandHigh, kMissing);
    EXPECT_EQ(m.state().regression[1].c0, kMissing);
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(std::isfinite(m.state().regression[1].intercepts[i]) &&
                    std::isfinite(m.state().regression[1].slopes[i]));
}

// Data that would make the fit divide by zero: a defined fit, finite
// coefficients and one WARNING per kind, however often the fit runs.
TEST(MeteoRegressionFit, DegenerateDataFallBackWithAWarning) {
    struct Case {
        const char* what;
        std::string methodLine;
        std::vector<Station> stations;
        Expected expected;
        std::string warning;
    };
    const Case cases[] = {
        // The only counting station below lies at 900 m (the station at
        // 1100 m has no value, so nothing joins it): its line runs parallel
        // to the upper line v = 9 - z / 300 through (900, 8).
        {"single lower station at the inversion height",
         "900 2000 100 0 0",
         {{0, 0, 900, 8}, {1000, 0, 1100, kMissing}, {0, 1000, 1200, 5}, {1000, 1000, 1500, 4}},
         {{11, 11, 9}, {0, -1.0 / 300, -1.0 / 300}, 0, 900, false, 0, 0, 0},
         "the single lower station lies at the lower inversion height"},
        // Configured heights 900 and 900 m: no middle band to interpolate.
        {"equal inversion heights",
         "900 900 10 1 0",
         kSquare,
         {{12, 12, 10.3}, {-0.006, -0.006, -0.004}, 900, 900, true, 11.825, 0.00025, -0.00005},
         "the lower and the upper inversion height are equal"},
        // Without a cluster range two stations at 300 m form their mean
        // point (300, 9), which is joined to the upper line at 900 m.
        // Residuals 11.5, 9.5, 10.5, 10.5.
        {"two lower stations at one elevation",
         "900 2000 100 0 0",
         {{0, 0, 300, 10}, {1000, 0, 300, 8}, {0, 1000, 1200, 5}, {1000, 1000, 1500, 4}},
         {{10.5, 10.5, 9}, {0, -0.005, -1.0 / 300}, 0, 900, true, 11.0, -0.001, 0.0},
         "the stations of a group all lie at one elevation"},
        {"stations on one line in x-y",
         "900 2000 100 1 0",
         {{0, 0, 300, 10.4}, {1000, 1000, 600, 8.1}, {2000, 2000, 1200, 4.9}, {3000, 3000, 1500, 4.7}},
         {{12, 12, 10.3}, {0, -0.006, -0.004}, 0, 850, false, 0, 0, 0},
         "the stations lie on one line in x-y; the plane trend is switched off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeteoModel model;
        Interpolator& m = fitted(model, c.methodLine, c.stations);
        m.fitElevationRegression(0);
        expectCoefficients(m, c.expected);
        for (double value : {m.state().regression[1].intercepts[1], m.state().regression[1].intercepts[2],
                             m.state().regression[1].intercepts[3], m.state().regression[1].slopes[1],
                             m.state().regression[1].slopes[2], m.state().regression[1].slopes[3],
                             m.state().regression[1].bandHigh, m.state().regression[1].c0, m.state().regression[1].cx})
            EXPECT_TRUE(std::isfinite(value));
        const std::vector<std::string> found = warnings(model);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_NE(found[0].find("elevation regression of temperature at 1.1.2020 24 h: " + c.warning),
                  std::string::npos)
            << found[0];
    }
}

TEST(MeteoRegressionFit, OnlyTheFirstFileCarriesARegression) {
    MeteoModel model;
    Interpolator& m = fitted(model, "900 2000 100 1 0", kSquare);
    EXPECT_EQ(thrownCode([&] { m.fitElevationRegression(1); }), 103);
    EXPECT_EQ(model.entries(0).size(), 1u);
}

TEST(MeteoRegressionFit, Determinant) {
    MeteoModel model;
    Interpolator& m = fitted(model, "900 2000 100 1 0", kSquare);
    const double r1[4] = {0, 2, -1, 0}, r2[4] = {0, 1, 3, 4}, r3[4] = {0, 0, 5, -2};
    // 2 (3 (-2) - 4 * 5) + 1 (1 (-2) - 0) = -52 - 2
    EXPECT_EQ(m.determinant3(r1, r2, r3), -54);
}
