#include "meteo/terrain_shading.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "meteo/meteo_test_support.h"
#include "meteo/shading_reference.h"

using meteo_test::TestGrid;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegree = kPi / 180.0;
constexpr double kNodata = -9999.0;
// What a cell outside the zones holds in the shadow grid: no shading may touch it.
constexpr double kUntouched = 7.0;

// A terrain of rows x columns cells of 25 m: valleys, a ridge, a peak and
// rough slopes, zones where `inside` says so (elsewhere the zone grid holds
// nodata, the elevation `outside`: a value or nodata as grids often have).
struct Terrain {
    int rows, columns;
    TestGrid elevation, zone, shadow;
    ShadingGrids grids;

    Terrain(int rows_, int columns_, const std::function<bool(int, int)>& inside, double outside = 0.0)
        : rows(rows_),
          columns(columns_),
          elevation(rows_, columns_, 0.0),
          zone(rows_, columns_, 1.0),
          shadow(rows_, columns_, 0.0) {
        for (int r = 1; r <= rows; ++r) {
            for (int c = 1; c <= columns; ++c) {
                const double x = c * 25.0, y = r * 25.0;
                const double valley = 0.0009 * (x - 600.0) * (x - 600.0);
                const double ridge = 220.0 * std::exp(-std::pow((y - 450.0) / 110.0, 2.0));
                const double peak = 380.0 * std::exp(-(std::pow(x - 900.0, 2) + std::pow(y - 1200.0, 2)) / 40000.0);
                const double rough = 14.0 * std::sin(0.71 * r) * std::cos(0.53 * c) + 6.0 * std::sin(1.9 * r + 1.3 * c);
                elevation.at(r, c) = 800.0 + valley + ridge + peak + rough;
                if (!inside(r, c)) {
                    zone.at(r, c) = kNodata;
                    if (outside != 0.0) elevation.at(r, c) = outside;
                    shadow.at(r, c) = kUntouched;
                }
            }
        }
        grids.elevation = elevation.grid();
        grids.zone = zone.grid();
        grids.shadow = shadow.grid();
        grids.firstRow = 1;
        grids.lastRow = rows;
        grids.ncols = columns;
        grids.cellsize = 25.0;
        grids.nodata = kNodata;
    }
    std::vector<double> cells() {
        std::vector<double> all;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= columns; ++c) all.push_back(shadow.at(r, c));
        return all;
    }
};

// The catchment shapes: the whole rectangle, an ellipse with a lake-like hole
// and a bay cut in from the edge, and a ragged band.
bool whole(int, int) { return true; }
bool ellipseWithHole(int r, int c, int rows, int columns) {
    const double y = (r - 0.5 * rows) / (0.45 * rows), x = (c - 0.5 * columns) / (0.48 * columns);
    if (x * x + y * y > 1.0) return false;
    if (r > rows / 3 && r < rows / 3 + 5 && c > columns / 4 && c < columns / 4 + 9) return false;
    return !(c > columns / 2 && r > rows / 2 - 2 && r < rows / 2 + 2);
}
bool raggedBand(int r, int c) { return (r * 7 + c * 3) % 11 != 0 && c > r / 3 && c < r / 3 + 30; }

// The sun positions: every quadrant and its limits, the turn from one major
// axis to the other (|cos A| = 0.707106781), low and high suns.
std::vector<double> azimuths() {
    std::vector<double> a;
    for (double degrees = 0.0; degrees < 360.0; degrees += 13.7) a.push_back(degrees * kDegree);
    for (double limit : {0.0, 1.570796326795, 3.14159265359, 4.7123889803850005, 2.0 * kPi - 1e-9})
        for (double delta : {-1e-9, 0.0, 1e-9})
            if (limit + delta >= 0.0) a.push_back(limit + delta);
    for (double degrees : {45.0, 135.0, 225.0, 315.0})
        for (double delta : {-0.01, 0.0, 0.01}) a.push_back((degrees + delta) * kDegree);
    return a;
}
const double kElevations[] = {0.7, 3.0, 8.5, 21.0, 47.0};

std::string firstDifference(const std::vector<double>& expected, const std::vector<double>& actual, int columns) {
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (expected[i] != actual[i]) {
            std::ostringstream text;
            text << "row " << i / columns + 1 << ", column " << i % columns + 1 << ": rays " << expected[i]
                 << ", shading " << actual[i];
            return text.str();
        }
    return "";
}

int differing(const std::vector<double>& a, const std::vector<double>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i] ? 1 : 0;
    return n;
}

}  // namespace

// Over the sun positions of every quadrant, low and high, on rough terrains
// of several shapes, the shading marks exactly the cells the rays of the
// plain march mark, cell for cell; cells outside the zones keep their value.
// One shading object serves one sun position after the other, as in a run.
TEST(TerrainShading, EqualsThePlainMarchOfTheRaysForEverySunPosition) {
    struct Case {
        const char* what;
        int rows, columns;
        std::function<bool(int, int)> inside;
        double outside;  // elevation outside the zones (0: the terrain's)
    };
    const Case cases[] = {
        {"rectangle filled, wider than high", 37, 53, whole, 0.0},
        {"rectangle filled, higher than wide", 61, 23, whole, 0.0},
        {"ellipse with holes, terrain outside", 48, 70, [](int r, int c) { return ellipseWithHole(r, c, 48, 70); },
         0.0},
        {"ellipse with holes, nodata outside", 70, 48, [](int r, int c) { return ellipseWithHole(r, c, 70, 48); },
         kNodata},
        {"ragged band", 80, 60, raggedBand, kNodata},
        {"a small patch amid the terrain", 44, 52,
         [](int r, int c) { return r >= 15 && r <= 24 && c >= 21 && c <= 33; }, 0.0},
        {"one row", 1, 41, whole, 0.0},
        {"one column", 41, 1, whole, 0.0},
        {"a few cells", 3, 2, [](int r, int c) { return r != 2 || c != 1; }, 0.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Terrain fast(k.rows, k.columns, k.inside, k.outside);
        Terrain plain(k.rows, k.columns, k.inside, k.outside);
        TerrainShading shading(fast.grids);
        int positions = 0, shadedSomewhere = 0;
        for (double azimuth : azimuths()) {
            for (double elevation : kElevations) {
                shading.shade(azimuth, elevation * kDegree);
                meteo_test::resetAndMarchRays(plain.grids, azimuth, elevation * kDegree);
                const std::vector<double> expected = plain.cells(), actual = fast.cells();
                ASSERT_EQ(differing(expected, actual), 0)
                    << "sun at azimuth " << azimuth << ", elevation " << elevation << " degrees; "
                    << firstDifference(expected, actual, k.columns);
                ++positions;
                for (double v : expected) shadedSomewhere += v == 1.0 ? 1 : 0;
            }
        }
        EXPECT_GT(positions, 100);
        if (k.rows > 3) {
            EXPECT_GT(shadedSomewhere, 0);
        }
    }
}

// The terrain is taken at the first shading: the set-up of the parts after
// the exposure correction (the lakes' bottoms) may still lower it.
TEST(TerrainShading, TakesTheTerrainAsItStandsAtTheFirstShading) {
    Terrain fast(30, 30, whole), plain(30, 30, whole);
    TerrainShading shading(fast.grids);
    for (int r = 10; r <= 20; ++r)
        for (int c = 10; c <= 20; ++c) {
            fast.elevation.at(r, c) -= 60.0;
            plain.elevation.at(r, c) -= 60.0;
        }
    shading.shade(200.0 * kDegree, 12.0 * kDegree);
    meteo_test::resetAndMarchRays(plain.grids, 200.0 * kDegree, 12.0 * kDegree);
    EXPECT_EQ(differing(plain.cells(), fast.cells()), 0) << firstDifference(plain.cells(), fast.cells(), 30);
}
