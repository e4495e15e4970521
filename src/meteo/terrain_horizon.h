// The horizon of the terrain around every catchment cell, per azimuth
// sector: the elevation angle [rad] above which the sun clears the terrain
// nearer to it. A sector is computed once (the terrain does not change in a
// run): ahead for the sun's path of the run, or the first time the sun
// stands beside it; shading a sun position then costs a look-up per cell,
// blended between the two sectors beside the sun's azimuth.
//
// A sector's horizons come from the rays of the terrain shading
// (terrain_shading.h) for the sun at the sector's azimuth: the same
// integer stepping from the same start cells, and where the shadow line
// would stand at a cell, the steepest sight line from the cell to the
// terrain behind it along the ray (the upper convex hull of the heights
// passed). A cell lies in shadow exactly when the sun is below that angle,
// so at a sector's azimuth the shading is that of the ray casting; between
// sectors the horizon is blended linearly in azimuth.
#ifndef KORVO_METEO_TERRAIN_HORIZON_H
#define KORVO_METEO_TERRAIN_HORIZON_H

#include <cstdint>
#include <vector>

#include "meteo/terrain_shading.h"

class TerrainHorizon {
public:
    // Sectors of the full circle: 360 / 64 = 5.6 degrees apart.
    static constexpr int kDefaultSectors = 64;

    // Remembers the grids (which must outlive this object) and lists the
    // cells the rays mark: the rows firstRow..lastRow, every column whose
    // zone value is not nodata.
    explicit TerrainHorizon(const ShadingGrids& grids, int sectors = kDefaultSectors);

    // Marks every listed cell of the shadow grid: 1 when the terrain's
    // horizon toward the sun at `azimuth` (clockwise from north) is above
    // its `elevation` [rad], else 0.
    void shade(double azimuth, double elevation);

    // Computes now the two sectors beside `azimuth`, so that shading the
    // sun there later costs only the look-up.
    void prepare(double azimuth);

    // Horizon angle [rad] of the listed cell toward a sector's azimuth
    // (computing the sector when not yet done); -pi/2 for a cell that no ray
    // reaches and at the nodata value of the grid's cells outside the list.
    double horizon(int sector, int row, int column);
    int sectorCount() const { return sectors_; }
    // Sectors computed so far.
    int sectorsComputed() const;

private:
    // The first of the two sectors beside the azimuth and the weight of the second.
    int sectorsBeside(double azimuth, float& weight) const;
    // The stored form of an angle: a 16-bit fraction of pi/2 (0.003 degrees).
    static std::int16_t stored(double angle);
    static double angleOf(double stored);
    const std::vector<std::int16_t>& sector(int k);
    void computeSector(int k, std::vector<std::int16_t>& horizons);

    ShadingGrids grids_;
    int sectors_;
    int rows_ = 0;                     // lastRow - firstRow + 1
    std::vector<std::int32_t> index_;  // per grid cell of the rows: its place in the list, -1 unlisted
    std::vector<std::int32_t> listColumns_;             // the columns of the listed cells, row by row
    std::vector<std::size_t> rowStarts_;                // per row of the rows: its first listed cell, and the end
    std::vector<std::vector<std::int16_t>> horizons_;   // per sector, per listed cell; empty until needed
};

#endif
