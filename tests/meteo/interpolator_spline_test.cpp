#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "framework/grids/grid_table_entry.h"
#include "meteo/interpolator.h"
#include "meteo/tsplines.h"
#include "meteo_test_support.h"
#include "station_layout.h"

using namespace meteo_test;

namespace {

constexpr double kMissing = -1000.0;  // nodata bound 999

std::string section(int method) {
    const std::string second = method == 8 ? "gradients.txt\n" : "";
    return "[temperature]\n" + std::to_string(method) + "\nstations.txt\n" + second + "none\n" + sectionTail();
}

// Stations of `columns` x `rows` at x0 + i dx, y0 + j dy with the value v(x, y).
template <class F>
std::vector<Station> lattice(int columns, int rows, double x0, double y0, double dx, double dy, F v) {
    std::vector<Station> stations;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const double x = x0 + i * dx, y = y0 + j * dy;
            stations.push_back({x, y, 700, v(x, y)});
        }
    return stations;
}

int build(MeteoModel& model, int method, const std::vector<Station>& stations,
          const std::vector<Station>& second = {}) {
    model.write("stations.txt", stationFileOf(stations));
    if (method == 8) model.write("gradients.txt", stationFileOf(second));
    return model.create(section(method));
}

// A spline object over a one-column mesh, for its arithmetic alone.
struct LineSpline {
    TestGrid x{1, 1, 0.0}, y{1, 1, 0.0}, cells{1, 1, 0.0};
    CapturedDiagnostics diag;
    TSplines spline{diag.stream(), SplineMesh{x.grid(), y.grid(), 1, 1},
                    SplineTarget{cells.grid(), cells.grid(), nullptr, 1, 1, 1, 1.0, -9999.0, 0.0, 0.0}, 999.0};
};

}  // namespace

// The natural spline through (0, 0), (1, 1), (2, 0), (3, 1): second
// derivatives 0, -4, 4, 0 (from 4 M1 + M2 = -12, M1 + 4 M2 = 12).
TEST(Splines, NaturalCubicSplineThroughFourPoints) {
    LineSpline s;
    const double x[] = {0, 0, 1, 2, 3};
    const double y[] = {0, 0, 1, 0, 1};
    double y2[5] = {};
    s.spline.computeSecondDerivatives(x, y, 1, 4, y2);
    EXPECT_NEAR(y2[1], 0.0, 1e-12);
    EXPECT_NEAR(y2[2], -4.0, 1e-12);
    EXPECT_NEAR(y2[3], 4.0, 1e-12);
    EXPECT_NEAR(y2[4], 0.0, 1e-12);
    struct Case {
        double at, expected;
    };
    for (const Case& c : {Case{0.5, 0.75}, Case{1.5, 0.5}, Case{2.5, 0.25}, Case{1.0, 1.0}, Case{3.0, 1.0},
                          Case{-0.1, kMissing}, Case{3.1, kMissing}})
        EXPECT_NEAR(s.spline.evaluateSpline(x, y, y2, 4, c.at, kMissing), c.expected, 1e-12) << c.at;
    // A missing node: no value between its neighbours.
    const double gap[] = {0, 0, kMissing, 0, 1};
    EXPECT_EQ(s.spline.evaluateSpline(x, gap, y2, 4, 0.5, kMissing), kMissing);
    EXPECT_NEAR(s.spline.evaluateSpline(x, gap, y2, 4, 2.5, kMissing), 0.25, 1e-12);
}

// Equal abscissae are found before anything is divided by their distance.
TEST(Splines, EqualAbscissaeEndWith82) {
    LineSpline s;
    const double x[] = {0, 0, 1, 1, 3};
    const double y[] = {0, 0, 1, 0, 1};
    double y2[5] = {};
    int code = 0;
    try {
        s.spline.computeSecondDerivatives(x, y, 1, 4, y2);
    } catch (int thrown) {
        code = thrown;
    }
    EXPECT_EQ(code, 82);
    EXPECT_NE(s.diag.console().find("The two input coordinates 1 (index 2) \nand 1 (index 3) for the "
                                    "1-D-Splineevaluation are the same!"),
              std::string::npos)
        << s.diag.console();
    EXPECT_NE(s.diag.file().find("level=\"0\""), std::string::npos);
}

// A 3 x 3 station lattice 1500 m by 1000 m apart: three columns of three
// stations, from the west, each from the top; method 7 then reproduces a
// plane exactly, and the point value at each cell centre is the grid's.
TEST(Splines, MeshOfAThreeByThreeLatticeReproducesAPlane) {
    MeteoModel model;
    const auto plane = [](double x, double y) { return 5.0 + 0.002 * x - 0.003 * y; };
    ASSERT_EQ(build(model, 7, lattice(3, 3, 0.0, 0.0, 1500.0, 1000.0, plane)), 0) << model.diag.console();
    Interpolator& m = model.last();
    ASSERT_EQ(m.mesh().meshRows, 3);
    ASSERT_EQ(m.mesh().meshColumns, 3);
    // Stations 1..9 row by row from the south: column 1 from the top is 7, 4, 1.
    const int expected[4][4] = {{}, {0, 7, 8, 9}, {0, 4, 5, 6}, {0, 1, 2, 3}};
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) EXPECT_EQ(m.mesh().meshStations[r][c], expected[r][c]) << r << " " << c;

    m.interpolateStep(StepDate{2020, 1, 1, 24});
    std::vector<double> work(10, 0.0);
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kColumns; ++c) {
            const double x = (c - 0.5) * kCellSize, y = (kRows - r + 0.5) * kCellSize;
            EXPECT_NEAR(m.getResultGrid()[r][c], plane(x, y), 1e-9) << r << " " << c;
            EXPECT_EQ(m.interpolateAtPoint(x, y, 700.0, work.data()), m.getResultGrid()[r][c]) << r << " " << c;
        }
    // No location: no value.
    EXPECT_EQ(m.interpolateAtPoint(-9999.0, -9999.0, 700.0, work.data()), kMissing);
}

// Cells beyond the mesh get inverse distance weighting; method 8 keeps its
// gradient term there and at points: first + second x elevation.
TEST(Splines, OutsideTheMeshAndMethodEight) {
    MeteoModel model;
    // Two columns 1000 m apart at x 1500 and 2500: column 1 of cells lies west of the mesh.
    const auto first = [](double x, double) { return x / 1000.0; };
    const auto gradient = [](double, double) { return 0.01; };
    ASSERT_EQ(build(model, 8, lattice(2, 3, 1500.0, 0.0, 1000.0, 1000.0, first),
                    lattice(2, 3, 1500.0, 0.0, 1000.0, 1000.0, gradient)),
              0)
        << model.diag.console();
    Interpolator& m = model.last();
    m.interpolateStep(StepDate{2020, 1, 1, 24});
    std::vector<double> work(10, 0.0);
    for (int r = 1; r <= kRows; ++r) {
        EXPECT_NEAR(m.getResultGrid()[r][2], 1.5 + 0.01 * 700.0, 1e-9);
        EXPECT_NEAR(m.getResultGrid()[r][3], 2.5 + 0.01 * 700.0, 1e-9);
        // West of the mesh: inverse distance of both files, gradient kept.
        const double idw = m.interpolateIdw(0, 500.0, (kRows - r + 0.5) * kCellSize, work.data());
        EXPECT_NEAR(m.getResultGrid()[r][1], idw + 0.01 * 700.0, 1e-9);
        for (int c = 1; c <= kColumns; ++c)
            EXPECT_EQ(m.interpolateAtPoint((c - 0.5) * kCellSize, (kRows - r + 0.5) * kCellSize, 700.0, work.data()),
                      m.getResultGrid()[r][c]);
    }
    // The point takes the elevation passed in.
    EXPECT_NEAR(m.interpolateAtPoint(1500.0, 500.0, 100.0, work.data()), 1.5 + 1.0, 1e-9);
}

// A column with a station fewer than the others cannot form the mesh.
TEST(Splines, UnequalColumnsEndWith70) {
    MeteoModel model;
    std::vector<Station> stations = lattice(3, 3, 0.0, 0.0, 1500.0, 1000.0, [](double, double) { return 1.0; });
    stations.erase(stations.begin() + 4);  // the middle station
    EXPECT_EQ(build(model, 7, stations), 70);
    const std::vector<std::string> fatal = model.entries(0);
    ASSERT_EQ(fatal.size(), 1u);
    EXPECT_EQ(fatal[0].rfind("Error converting the station coordinates into a grid:", 0), 0u) << fatal[0];
}

// Method 5 on the 3 x 3 lattice: each cell is bilinear between the four
// stations around it, so a plane comes back exactly in every cell, where
// inverse distance weighting (the fallback of a cell without its four
// stations) misses it by far.
TEST(MeshMethods, BilinearOfALatticeReproducesAPlaneInEveryCell) {
    MeteoModel model;
    const auto plane = [](double x, double y) { return 5.0 + 0.002 * x - 0.003 * y; };
    ASSERT_EQ(build(model, 5, lattice(3, 3, 0.0, 0.0, 1500.0, 1000.0, plane)), 0) << model.diag.console();
    Interpolator& m = model.last();
    m.interpolateStep(StepDate{2020, 1, 1, 24});
    std::vector<double> work(10, 0.0);
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kColumns; ++c) {
            const double x = (c - 0.5) * kCellSize, y = (kRows - r + 0.5) * kCellSize;
            EXPECT_NEAR(m.getResultGrid()[r][c], plane(x, y), 1e-9) << r << " " << c;
            if (c != 2) {  // the middle column lies on the lattice's axis of symmetry
                EXPECT_GT(std::fabs(m.interpolateIdw(0, x, y, work.data()) - plane(x, y)), 0.1) << r << " " << c;
            }
        }
}

// Method 7 on a 5 x 5 lattice 750 m by 500 m apart of a smooth surface, a
// half sine wave of 4 from west to east on a plane rising northwards: the
// natural spline is exact on the plane and, as the wave's second derivative
// is 0 at both ends, within 5/384 h^4 max|f''''| = 5/384 x 4 (pi/4)^4 = 0.0198
// of the wave, where straight lines between the stations miss it by 0.11.
TEST(Splines, SplineOfASmoothSurfaceStaysWithinItsErrorBound) {
    MeteoModel model;
    const double pi = std::acos(-1.0);
    const auto surface = [pi](double x, double y) { return 4.0 * std::sin(pi * x / 3000.0) + 0.002 * y; };
    ASSERT_EQ(build(model, 7, lattice(5, 5, 0.0, 0.0, 750.0, 500.0, surface)), 0) << model.diag.console();
    Interpolator& m = model.last();
    ASSERT_EQ(m.mesh().meshColumns * m.mesh().meshRows, 25);
    m.interpolateStep(StepDate{2020, 1, 1, 24});
    const double bound = 5.0 / 384.0 * std::pow(750.0, 4) * 4.0 * std::pow(pi / 3000.0, 4);
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kColumns; ++c) {
            const double x = (c - 0.5) * kCellSize, y = (kRows - r + 0.5) * kCellSize;
            EXPECT_NEAR(m.getResultGrid()[r][c], surface(x, y), bound) << r << " " << c;
        }
    // Between the stations at 0 and 750 m a straight line misses 500 m by 0.11.
    const double line = surface(750.0, 500.0) * 500.0 / 750.0 + surface(0.0, 500.0) * 250.0 / 750.0;
    EXPECT_GT(std::fabs(line - surface(500.0, 500.0)), 5.0 * bound);
}
