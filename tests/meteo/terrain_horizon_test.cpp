#include "meteo/terrain_horizon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "meteo/meteo_test_support.h"
#include "meteo/terrain_shading.h"

using meteo_test::TestGrid;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegree = kPi / 180.0;
constexpr int kRows = 120;
constexpr int kColumns = 100;

// A valley of 25 m cells between two ridges, with a peak, rough slopes and a
// hole in the zones (cells the rays neither mark nor rest on).
struct Terrain {
    TestGrid elevation{kRows, kColumns, 0.0};
    TestGrid zone{kRows, kColumns, 1.0};
    TestGrid shadow{kRows, kColumns, 0.0};
    ShadingGrids grids;

    Terrain() {
        for (int r = 1; r <= kRows; ++r) {
            for (int c = 1; c <= kColumns; ++c) {
                const double x = c * 25.0, y = r * 25.0;
                const double valley = 0.0004 * (x - 1200.0) * (x - 1200.0);
                const double ridge = 300.0 * std::exp(-std::pow((y - 900.0) / 150.0, 2.0));
                const double peak = 450.0 * std::exp(-(std::pow(x - 1900.0, 2) + std::pow(y - 2300.0, 2)) / 90000.0);
                const double rough = 12.0 * std::sin(0.31 * r) * std::cos(0.23 * c) + 5.0 * std::sin(0.9 * r + c);
                elevation.at(r, c) = 1000.0 + valley + ridge + peak + rough;
                if (r > 50 && r < 58 && c > 20 && c < 35) zone.at(r, c) = -9999.0;
            }
        }
        grids.elevation = elevation.grid();
        grids.zone = zone.grid();
        grids.shadow = shadow.grid();
        grids.firstRow = 1;
        grids.lastRow = kRows;
        grids.ncols = kColumns;
        grids.cellsize = 25.0;
        grids.nodata = -9999.0;
    }
    // Shading of the ray casting, every marked cell of the zones reset before.
    std::vector<double> rayCast(double azimuth, double elevation) {
        clear();
        shadeTerrain(grids, azimuth, elevation);
        return marks();
    }
    std::vector<double> fromHorizon(TerrainHorizon& horizon, double azimuth, double elevation) {
        clear();
        horizon.shade(azimuth, elevation);
        return marks();
    }
    void clear() {
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kColumns; ++c) shadow.at(r, c) = 0.0;
    }
    std::vector<double> marks() {
        std::vector<double> m;
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kColumns; ++c)
                if (zone.at(r, c) != grids.nodata) m.push_back(shadow.at(r, c));
        return m;
    }
    // Direct beam on the lit cells' surfaces (the incidence on each cell's
    // plane from central differences), summed over the catchment.
    double litBeam(const std::vector<double>& marks, double azimuth, double elevation) {
        double sum = 0.0;
        std::size_t i = 0;
        const double zenith = kPi / 2.0 - elevation;
        for (int r = 1; r <= kRows; ++r) {
            for (int c = 1; c <= kColumns; ++c) {
                if (zone.at(r, c) == grids.nodata) continue;
                const bool lit = marks[i++] < 0.5;
                if (!lit) continue;
                const int r0 = std::max(r - 1, 1), r1 = std::min(r + 1, kRows);
                const int c0 = std::max(c - 1, 1), c1 = std::min(c + 1, kColumns);
                // Rows grow southward, columns eastward.
                const double east = (elevation_(r, c1) - elevation_(r, c0)) / ((c1 - c0) * 25.0);
                const double north = (elevation_(r0, c) - elevation_(r1, c)) / ((r1 - r0) * 25.0);
                const double norm = std::sqrt(1.0 + east * east + north * north);
                const double f = (-east * std::sin(zenith) * std::sin(azimuth) -
                                  north * std::sin(zenith) * std::cos(azimuth) + std::cos(zenith)) /
                                 norm;
                sum += std::max(f, 0.0);
            }
        }
        return sum;
    }
    double elevation_(int r, int c) { return elevation.at(r, c); }
};

struct Comparison {
    int cells = 0, differing = 0;
    double shadedA = 0.0, shadedB = 0.0;
};

Comparison compare(const std::vector<double>& a, const std::vector<double>& b) {
    Comparison k;
    k.cells = static_cast<int>(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        k.differing += a[i] != b[i] ? 1 : 0;
        k.shadedA += a[i];
        k.shadedB += b[i];
    }
    return k;
}

}  // namespace

// At the azimuth of a sector the horizons shade exactly the cells the rays
// shade, for low and high suns and in every quadrant.
TEST(TerrainHorizon, AtASectorAzimuthTheShadingIsThatOfTheRays) {
    Terrain t;
    TerrainHorizon horizon(t.grids);
    const int sectors = horizon.sectorCount();
    for (int k = 0; k < sectors; k += 3) {
        const double azimuth = 2.0 * kPi * k / sectors;
        for (double elevation : {1.5, 4.0, 9.0, 20.0, 45.0}) {
            const Comparison c = compare(t.rayCast(azimuth, elevation * kDegree),
                                         t.fromHorizon(horizon, azimuth, elevation * kDegree));
            // A cell whose sight line lies within the step of the stored
            // angle (0.003 degrees) below the sun may tip.
            EXPECT_LE(c.differing, c.cells / 1000) << "sector " << k << ", sun at " << elevation << " degrees";
        }
    }
}

// Between sectors the horizon is blended. Over the sun positions of a day
// (east to west, low to high), compared with the rays cast at the sun's own
// azimuth: the cells that change their shading, the shaded area and the
// direct beam the catchment receives stay within what the ray casting
// itself moves by when the sun turns by half a sector (2.8 degrees, the
// sun's path of about 11 minutes; a sub-interval of an hour stands for 15
// degrees of it).
TEST(TerrainHorizon, BetweenSectorsTheShadingStaysWithinTheAccuracyOfTheRays) {
    Terrain t;
    TerrainHorizon horizon(t.grids);
    const double halfSector = kPi / horizon.sectorCount();
    long cells = 0, differing = 0, raysMoved = 0;
    double worstShaded = 0.0, worstBeam = 0.0, worstRayBeam = 0.0;
    const std::vector<double> unshaded(static_cast<std::size_t>(t.marks().size()), 0.0);
    for (double azimuth = 55.0; azimuth <= 305.0; azimuth += 7.3) {
        for (double elevation : {2.0, 6.0, 12.0, 25.0, 50.0}) {
            const double a = azimuth * kDegree, e = elevation * kDegree;
            const std::vector<double> rays = t.rayCast(a, e);
            const std::vector<double> turned = t.rayCast(a + halfSector, e);
            const std::vector<double> table = t.fromHorizon(horizon, a, e);
            const Comparison c = compare(rays, table);
            cells += c.cells;
            differing += c.differing;
            raysMoved += compare(rays, turned).differing;
            worstShaded = std::max(worstShaded, std::fabs(c.shadedA - c.shadedB) / c.cells);
            // As a share of the beam on the catchment without any shade.
            const double beam = t.litBeam(rays, a, e);
            const double open = t.litBeam(unshaded, a, e);
            worstBeam = std::max(worstBeam, std::fabs(t.litBeam(table, a, e) - beam) / open);
            worstRayBeam = std::max(worstRayBeam, std::fabs(t.litBeam(turned, a, e) - beam) / open);
        }
    }
    std::printf("cells differing: horizons %.3f %%, rays turned by half a sector %.3f %%; worst shaded-area "
                "difference %.3f %%; worst beam difference %.3f %% (rays turned %.3f %%)\n",
                100.0 * differing / cells, 100.0 * raysMoved / cells, 100.0 * worstShaded, 100.0 * worstBeam,
                100.0 * worstRayBeam);
    EXPECT_LE(differing, raysMoved);
    EXPECT_LT(static_cast<double>(differing) / cells, 0.025);
    EXPECT_LT(worstShaded, 0.015);
    EXPECT_LE(worstBeam, worstRayBeam);
    EXPECT_LT(worstBeam, 0.015);
}

// Sectors are computed ahead or when the sun first stands beside them; cells no ray
// reaches and cells outside the zones have no horizon (-pi/2).
TEST(TerrainHorizon, SectorsAreComputedWhenFirstNeeded) {
    Terrain t;
    TerrainHorizon horizon(t.grids, 8);
    EXPECT_EQ(horizon.sectorsComputed(), 0);
    horizon.shade(0.5 * kPi + 0.1, 0.3);  // between sectors 2 (east) and 3
    EXPECT_EQ(horizon.sectorsComputed(), 2);
    horizon.shade(0.5 * kPi, 0.3);  // on sector 2: blended with sector 3
    EXPECT_EQ(horizon.sectorsComputed(), 2);
    horizon.shade(kPi + 0.1, 0.3);
    EXPECT_EQ(horizon.sectorsComputed(), 4);
    // Prepared ahead of the run: the two sectors beside the azimuth, here
    // the last and the first (north).
    horizon.prepare(2.0 * kPi - 0.1);
    EXPECT_EQ(horizon.sectorsComputed(), 6);
    EXPECT_DOUBLE_EQ(horizon.horizon(2, 55, 25), -kPi / 2.0);  // in the hole of the zones
    // The sun in the east: the easternmost column has nothing between it and the sun.
    EXPECT_DOUBLE_EQ(horizon.horizon(2, 10, kColumns), -kPi / 2.0);
    // West of the ridge crest the horizon toward the east is the ridge.
    EXPECT_GT(horizon.horizon(2, 10, 20), 0.0);
}
