#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "framework/grids/grid_table_entry.h"
#include "meteo/interpolator.h"
#include "meteo_test_support.h"
#include "station_layout.h"

using namespace meteo_test;

namespace {

constexpr double kMissing = -1000.0;  // nodata bound 999 of the section
constexpr double kIdw = 777.0;        // marks the inverse distance fallback
const double kDegree = std::acos(-1.0) / 180.0;

// An interpolator whose inverse distance weighting only counts its calls,
// so that the bilinear look-up can be seen on its own.
class ProbedInterpolator : public Interpolator {
public:
    using Interpolator::Interpolator;
    using Interpolator::lookupCell;
    double interpolateIdwAnisotropic(int, double, double, double*) override {
        ++idwCalls;
        return kIdw;
    }
    int idwCalls = 0;
};

// Lines 4 to 18 of a section with the given anisotropy slope [deg] and b/a.
std::string tailWith(const std::string& slope, const std::string& ratio) {
    return "result.asc\n0\n1.0\nstat_temperature.txt 0\n999\n2\n0.5\n50000\n" + slope + "\n" + ratio +
           "\n-100\n-100\n100\n100\n0\n";
}

std::string section(int method, const std::string& slope = "0", const std::string& ratio = "1") {
    return "[temperature]\n" + std::to_string(method) + "\nstations.txt\nnone\n" + tailWith(slope, ratio);
}

ProbedInterpolator& build(MeteoModel& model, int method, const std::vector<Station>& stations,
                          const std::string& slope = "0", const std::string& ratio = "1") {
    model.write("stations.txt", stationFileOf(stations));
    const std::string control =
        model.write("run.ctl.intern", "[meteo_names]\ntemperature\n" + section(method, slope, ratio));
    auto* m = new ProbedInterpolator(model.diag.stream(), "temperature", control, model.table().firstFree(),
                                     model.settings, nullptr, 0);
    model.interpolators.emplace_back(m);
    return *m;
}

// Stations i = 0..columns-1, j = 0..rows-1 at origin + i e1 + j e2, value i + 10 j.
std::vector<Station> mesh(double x0, double y0, double e1x, double e1y, double e2x, double e2y, int columns = 2,
                          int rows = 2) {
    std::vector<Station> stations;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
            stations.push_back({x0 + i * e1x + j * e2x, y0 + i * e1y + j * e2y, 500, i + 10.0 * j});
    return stations;
}

int freeEntryOf(MeteoModel& model, const std::string& name) {
    for (int i = 1; i <= kLastSearchedGridIndex; ++i)
        if (model.table().entry(i).gridName == name) return i;
    return 0;
}

}  // namespace

TEST(MeteoMesh, StationSpacing) {
    struct Case {
        const char* what;
        std::vector<Station> stations;
        double sx, sy;
    };
    const Case cases[] = {
        {"rectangle 1000 x 2000 m", mesh(0, 0, 1000, 0, 0, 2000), 1000, 2000},
        {"stations on one row", {{0, 0, 0, 1}, {1000, 0, 0, 1}, {3000, 0, 0, 1}}, 1500, -9999},
        // Equal offsets in x and y count as a neighbour to the right.
        {"diagonal pair", {{0, 0, 0, 1}, {1000, 1000, 0, 1}}, std::sqrt(2.0) * 1000, -9999},
        {"single station", {{0, 0, 0, 1}}, -9999, -9999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeteoModel model;
        const Interpolator& m = build(model, 1, c.stations);
        EXPECT_NEAR(m.mesh().meanSpacingX, c.sx, 1e-9);
        EXPECT_NEAR(m.mesh().meanSpacingY, c.sy, 1e-9);
        EXPECT_EQ(m.mesh().boxFactor, 0.25);
    }
    MeteoModel model;
    build(model, 1, mesh(0, 0, 1000, 0, 0, 2000));
    EXPECT_NE(model.diag.console().find("avg. horizontal distance: 1000 m"), std::string::npos);
    EXPECT_NE(model.diag.console().find("avg. vertical   distance: 2000 m"), std::string::npos);
}

// The bilinear method estimates the direction of its station mesh from the
// direction of each station to its nearest neighbour; e2 is the longer
// mesh vector, so most neighbours lie along e1.
TEST(MeteoMesh, MeshOrientation) {
    const double c60 = 0.5, s60 = std::sqrt(3.0) / 2;
    struct Case {
        const char* what;
        std::vector<Station> stations;
        double degrees, ratio;
    };
    const Case cases[] = {
        {"mesh along the grid axes", mesh(500, 500, 1000, 0, 0, 1500), 0, 1},
        {"mostly vertical neighbours", mesh(500, 500, 1500, 0, 0, 1000), 0, 1},
        {"mesh turned by 36.87 degrees", mesh(2000, 0, 800, 600, -900, 1200), std::atan2(600, 800) / kDegree, 0.995},
        // 60 degrees lies more than 45 degrees off the x axis: -30 degrees.
        {"mesh turned by 60 degrees", mesh(2000, 0, 1000 * c60, 1000 * s60, -1500 * s60, 1500 * c60), -30, 0.995},
        // The second of two stations has been chosen by the first; it takes
        // the first all the same.
        {"two stations",
         {{0, 0, 0, 1}, {1000 * std::cos(20 * kDegree), 1000 * std::sin(20 * kDegree), 0, 2}},
         20,
         0.995},
        {"single station", {{100, 100, 0, 1}}, 0, 1},
        // Stations 1 to 3 all chose station 4 in their midst; it takes the
        // nearest of them (1, along x), not the last one (3, at 40 degrees).
        {"centre of a star, last in the file",
         {{6000, 5000, 0, 1},
          {5000 + 1100 * std::cos(100 * kDegree), 5000 + 1100 * std::sin(100 * kDegree), 0, 2},
          {5000 + 1200 * std::cos(220 * kDegree), 5000 + 1200 * std::sin(220 * kDegree), 0, 3},
          {5000, 5000, 0, 4}},
         0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeteoModel model;
        const Interpolator& m = build(model, 5, c.stations, "10", "0.5");  // replaced by the estimate
        EXPECT_NEAR(m.mesh().anisotropySlope, c.degrees * kDegree, 1e-9);
        EXPECT_EQ(m.mesh().anisotropyRatio, c.ratio);
        EXPECT_EQ(m.grids().rotatedXIndex > 0, c.ratio < 1);
    }
}

// A mesh turned by atan(3/4): in the rotated frame the stations lie at
// (1600 + 1000 i, -1200 + 1500 j), and a cell centre (x, y) at
// (0.8 x + 0.6 y, -0.6 x + 0.8 y).
TEST(MeteoMesh, AnisotropyFrame) {
    MeteoModel model;
    model.table().entry(4).grid[2][3] = -9999.0;  // a cell without coordinates
    const Interpolator& m = build(model, 5, mesh(2000, 0, 800, 600, -900, 1200));
    const std::vector<double> x = {0, 1600, 2600, 1600, 2600}, y = {0, -1200, -1200, 300, 300};
    for (std::size_t i = 1; i <= 4; ++i) {
        EXPECT_NEAR(m.state().stations[0].rotatedX[i], x[i], 1e-6) << i;
        EXPECT_NEAR(m.state().stations[0].rotatedY[i], y[i], 1e-6) << i;
        EXPECT_NEAR(m.state().stations[0].aux[i], std::hypot(m.state().stations[0].x[i], m.state().stations[0].y[i]),
                    1e-9)
            << i;
    }
    EXPECT_NEAR(m.mesh().meanSpacingX, 1000, 1e-6);
    EXPECT_NEAR(m.mesh().meanSpacingY, 1500, 1e-6);

    const int xIndex = freeEntryOf(model, "CoordXRot_temperature");
    const int yIndex = freeEntryOf(model, "CoordYRot_temperature");
    ASSERT_GT(xIndex, 0);
    ASSERT_GT(yIndex, 0);
    EXPECT_EQ(m.grids().rotatedXIndex, xIndex);
    EXPECT_EQ(m.grids().rotatedYIndex, yIndex);
    EXPECT_EQ(model.table().entry(xIndex).fileName, "CoordXRot_temperature");
    EXPECT_EQ(model.table().entry(xIndex).outputMode, 0);
    EXPECT_EQ(m.grids().cellXGrid, model.table().entry(xIndex).grid);
    EXPECT_EQ(m.grids().cellYGrid, model.table().entry(yIndex).grid);
    for (int row = 1; row <= kRows; ++row)
        for (int col = 1; col <= kColumns; ++col) {
            if (row == 2 && col == 3) continue;
            const double cx = (col - 0.5) * kCellSize, cy = (kRows - row + 0.5) * kCellSize;
            EXPECT_NEAR(m.grids().cellXGrid[row][col], 0.8 * cx + 0.6 * cy, 1e-6) << row << " " << col;
            EXPECT_NEAR(m.grids().cellYGrid[row][col], -0.6 * cx + 0.8 * cy, 1e-6) << row << " " << col;
        }
    EXPECT_EQ(m.grids().cellXGrid[2][3], -9999.0);
    EXPECT_EQ(m.grids().cellYGrid[2][3], -9999.0);

    model.interpolators.clear();  // the grids leave the table with their interpolator
    EXPECT_EQ(freeEntryOf(model, "CoordXRot_temperature"), 0);
    EXPECT_EQ(freeEntryOf(model, "CoordYRot_temperature"), 0);
}

TEST(MeteoMesh, RotatedGridsTakeOnlyFreeEntries) {
    MeteoModel model;
    // Result grid at 6, x grid at 7; entry 8 belongs to another part.
    model.table().entry(8).gridName = "other";
    const Interpolator& m = build(model, 1, mesh(0, 0, 1000, 0, 0, 1000), "30", "0.5");
    EXPECT_EQ(m.getOwnIndex(), 6);
    EXPECT_EQ(m.grids().rotatedXIndex, 7);
    EXPECT_EQ(m.grids().rotatedYIndex, 9);
    EXPECT_EQ(model.table().entry(8).gridName, "other");
    EXPECT_EQ(model.table().entry(9).gridName, "CoordYRot_temperature");
    EXPECT_NEAR(m.mesh().anisotropySlope, 30 * kDegree, 1e-12);  // the section's slope, in radians

    MeteoModel full;
    full.write("stations.txt", stationFileOf(mesh(0, 0, 1000, 0, 0, 1000)));
    for (int i = 7; i <= kLastSearchedGridIndex; ++i) full.table().entry(i).gridName = "taken";
    EXPECT_EQ(full.create(section(1, "30", "0.5")), 12);
    EXPECT_EQ(full.entries(0).front(), "no more free grids in memeory, (max. 1000)!");
    EXPECT_EQ(full.table().entry(6).gridName, "");  // the result grid is released again
}

TEST(MeteoMesh, AnisotropyOutOfRangeEndsTheRun) {
    struct Case {
        const char* slope;
        const char* ratio;
        std::string fatal;
        int code;
    };
    // As the diagnostics file holds them, without the level word.
    const std::string slopeFatal = MeteoModel::inFile("anisotropy slope has to range from -90 to +90 degree \n");
    const std::string ratioFatal = MeteoModel::inFile("ratio of anisotropy has to range from +1 to >0 liegen");
    // A slope that is no number is not read at all (exit 17).
    const std::string slopeUnread = MeteoModel::inFile(
        "error in control file, slope of the main axis of the anisotropy ellipse in ; temperaturenot found! "
        "[temperature] line 12 (anisotropy slope) holds \"nan\" where a number belongs; accepted: -90..90 "
        "(exit 54) [deg]");
    const Case cases[] = {{"95", "0.5", slopeFatal, 54}, {"-91", "1", slopeFatal, 54}, {"nan", "0.5", slopeUnread, 17},
                          {"0", "0", ratioFatal, 54},    {"0", "1.5", ratioFatal, 54}, {"0", "-0.2", ratioFatal, 54}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.slope) + " " + c.ratio);
        MeteoModel model;
        model.write("stations.txt", stationFileOf(mesh(0, 0, 1000, 0, 0, 1000)));
        EXPECT_EQ(model.create(section(1, c.slope, c.ratio)), c.code);
        ASSERT_FALSE(model.entries(0).empty());
        EXPECT_EQ(model.entries(0).front(), c.fatal);
        EXPECT_EQ(freeEntryOf(model, "CoordXRot_temperature"), 0);
    }
}

// Stations 1 (0, 0), 2 (2000, 0), 3 (0, 2000), 4 (2000, 2000) around the
// 2 x 3 grid of 1 km cells; corners 1 upper right, 2 upper left, 3 lower
// left, 4 lower right.
const std::vector<Station> kSquare = {{0, 0, 500, 0}, {2000, 0, 500, 20}, {0, 2000, 500, 2}, {2000, 2000, 500, 22}};

TEST(MeteoMesh, LookupStations) {
    MeteoModel model;
    TestGrid regions(kRows, kColumns, 0.0);
    regions.at(2, 1) = 1.0;  // computed by another instance
    model.table().entry(20).gridName = "MPIRegions";
    model.table().entry(20).grid = regions.grid();
    model.table().entry(1).grid[2][2] = -9999.0;  // outside the catchment
    ProbedInterpolator& m = build(model, 5, kSquare);
    const int expected[kRows + 1][kColumns + 1][4] = {
        {},
        {{}, {4, 3, 1, 2}, {4, 3, 1, 2}, {0, 4, 2, 0}},  // east of the stations no corners 1 and 4
        {{}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 4, 2, 0}},
    };
    for (int row = 1; row <= kRows; ++row)
        for (int col = 1; col <= kColumns; ++col)
            for (int k = 1; k <= 4; ++k)
                EXPECT_EQ(m.mesh().lookupStations[k][m.lookupCell(row, col)], expected[row][col][k - 1])
                    << row << " " << col << " corner " << k;
    EXPECT_NE(model.diag.console().find("choosing look-up-stations.."), std::string::npos);
    model.interpolators.clear();
}

TEST(MeteoMesh, LookupFromEachSideOfTheNearestStation) {
    // Cell (1, 1) at (500, 1500) is nearest to station 3 (corner 2), cell
    // (1, 2) to station 4 (corner 1), cell (2, 1) to station 1 (corner 3),
    // cell (2, 2) to station 2 (corner 4): every search order finds the
    // same square.
    MeteoModel model;
    ProbedInterpolator& m = build(model, 5, kSquare);
    const int square[4] = {4, 3, 1, 2};
    for (int row = 1; row <= 2; ++row)
        for (int col = 1; col <= 2; ++col)
            for (int k = 1; k <= 4; ++k)
                EXPECT_EQ(m.mesh().lookupStations[k][m.lookupCell(row, col)], square[k - 1]) << row << " " << col;
}

TEST(MeteoMesh, Bilinear) {
    struct Case {
        const char* what;
        std::vector<double> values;  // stations 1..4
        int row, col;
        double x, y;  // 0, 0: the cell centre
        double expected;
        int idwCalls;
    };
    const std::vector<double> plane = {0, 20, 2, 22};  // x / 100 + y / 1000
    const Case cases[] = {
        {"cell (1, 1)", plane, 1, 1, 0, 0, 6.5, 0},
        {"cell (2, 2)", plane, 2, 2, 0, 0, 15.5, 0},
        // Weights 0.1875, 0.5625, 0.1875 of stations 4, 3, 1 scaled to 1.
        {"one corner missing", {0, kMissing, 2, 22}, 1, 1, 0, 0, 5.25 / 0.9375, 0},
        {"one valid corner", {kMissing, kMissing, 2, kMissing}, 1, 1, 0, 0, 2, 0},
        {"no valid corner", {kMissing, kMissing, kMissing, kMissing}, 1, 1, 0, 0, kMissing, 0},
        // On station 3 itself, which is missing: every valid corner has
        // weight 0; the nearest (stations 4 and 1 equally, corner 1 first).
        {"on a missing corner", {0, 20, kMissing, 22}, 1, 1, 0, 2000, 22, 0},
        {"incomplete mesh", plane, 1, 3, 0, 0, kIdw, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeteoModel model;
        ProbedInterpolator& m = build(model, 5, kSquare);
        std::vector<double> values = {kMissing};
        values.insert(values.end(), c.values.begin(), c.values.end());
        m.replaceStationValues(0, values);
        const double x = c.x != 0 || c.y != 0 ? c.x : m.grids().cellXGrid[c.row][c.col];
        const double y = c.x != 0 || c.y != 0 ? c.y : m.grids().cellYGrid[c.row][c.col];
        std::vector<double> scratch(5, 0.0);
        EXPECT_NEAR(m.interpolateBilinear(0, c.row, c.col, x, y, scratch.data()), c.expected, 1e-9);
        EXPECT_EQ(m.idwCalls, c.idwCalls);
    }
}
