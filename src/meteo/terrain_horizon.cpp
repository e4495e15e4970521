#include "meteo/terrain_horizon.h"

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kQuarter = kPi / 2.0;
constexpr double kScale = 32767.0 / kQuarter;  // stored units per radian

// A point of the terrain behind a cell along a ray: major steps from the
// ray's start and height [m].
struct HullPoint {
    int step;
    double height;
};

}  // namespace

TerrainHorizon::TerrainHorizon(const ShadingGrids& grids, int sectors) : grids_(grids), sectors_(sectors) {
    rows_ = grids.lastRow >= grids.firstRow ? grids.lastRow - grids.firstRow + 1 : 0;
    const int columns = grids.ncols > 0 ? grids.ncols : 0;
    index_.assign(static_cast<std::size_t>(rows_) * columns, -1);
    for (int r = grids.firstRow; r <= grids.lastRow; ++r) {
        rowStarts_.push_back(listColumns_.size());
        for (int c = 1; c <= columns; ++c) {
            if (grids.zone[r][c] == grids.nodata) continue;
            index_[static_cast<std::size_t>(r - grids.firstRow) * columns + (c - 1)] =
                static_cast<std::int32_t>(listColumns_.size());
            listColumns_.push_back(c);
        }
    }
    rowStarts_.push_back(listColumns_.size());
    horizons_.resize(static_cast<std::size_t>(sectors_ > 0 ? sectors_ : 0));
}

std::int16_t TerrainHorizon::stored(double angle) {
    // Rounded up: a horizon stored a hair too high shades rather than lights
    // a cell whose sight line grazes the sun.
    const double units = std::ceil(angle * kScale);
    return static_cast<std::int16_t>(units < -32767.0 ? -32767.0 : units > 32767.0 ? 32767.0 : units);
}

double TerrainHorizon::angleOf(double units) { return units / kScale; }

int TerrainHorizon::sectorsComputed() const {
    int count = 0;
    for (const auto& h : horizons_) count += h.empty() ? 0 : 1;
    return count;
}

const std::vector<std::int16_t>& TerrainHorizon::sector(int k) {
    std::vector<std::int16_t>& h = horizons_[static_cast<std::size_t>(k)];
    if (h.empty() && !listColumns_.empty()) computeSector(k, h);
    return h;
}

double TerrainHorizon::horizon(int k, int row, int column) {
    if (row < grids_.firstRow || row > grids_.lastRow || column < 1 || column > grids_.ncols) return -kQuarter;
    const std::int32_t i = index_[static_cast<std::size_t>(row - grids_.firstRow) * grids_.ncols + (column - 1)];
    if (i < 0) return -kQuarter;
    return angleOf(sector(k)[static_cast<std::size_t>(i)]);
}

void TerrainHorizon::computeSector(int k, std::vector<std::int16_t>& horizons) {
    horizons.assign(listColumns_.size(), stored(-kQuarter));
    const ShadingGrids& g = grids_;
    const double azimuth = 2.0 * kPi * k / sectors_;
    // The rays of the shading for the sun in the sector's direction; the
    // drop of the shadow line is that of a sun at 45 degrees, so `drop` is
    // the distance of one major step [m].
    const RayStepping s = rayStepping(g, azimuth, kPi / 4.0);
    const double stepLength = s.drop;
    std::vector<HullPoint> hull;
    forEachRay(g, s, [&](int row, int col) {
        // The upper hull of the heights passed: the steepest sight line from
        // a cell backward ends on it.
        hull.clear();
        hull.push_back({0, g.elevation[row][col]});
        marchRay(g, s, row, col, [&](int r, int c, int step) {
            const double h = g.elevation[r][c];
            // Points under the line from the cell to the point before them
            // can never bound a sight line again.
            while (hull.size() >= 2) {
                const HullPoint& top = hull[hull.size() - 1];
                const HullPoint& below = hull[hull.size() - 2];
                if ((top.height - h) * (step - below.step) > (below.height - h) * (step - top.step)) break;
                hull.pop_back();
            }
            const HullPoint& edge = hull.back();
            const double angle = std::atan2(edge.height - h, (step - edge.step) * stepLength);
            horizons[static_cast<std::size_t>(
                index_[static_cast<std::size_t>(r - g.firstRow) * g.ncols + (c - 1)])] = stored(angle);
            hull.push_back({step, h});
        });
    });
}

int TerrainHorizon::sectorsBeside(double azimuth, float& weight) const {
    double position = azimuth / (2.0 * kPi) * sectors_;
    position -= sectors_ * std::floor(position / sectors_);
    int first = static_cast<int>(position);
    if (first >= sectors_) first = 0;
    weight = static_cast<float>(position - first);
    return first;
}

void TerrainHorizon::prepare(double azimuth) {
    if (sectors_ < 1) return;
    float weight = 0.0f;
    const int first = sectorsBeside(azimuth, weight);
    sector(first);
    sector(first + 1 < sectors_ ? first + 1 : 0);
}

void TerrainHorizon::shade(double azimuth, double elevation) {
    if (listColumns_.empty() || sectors_ < 1) return;
    float weight = 0.0f;
    const int first = sectorsBeside(azimuth, weight);
    const int second = first + 1 < sectors_ ? first + 1 : 0;
    const std::int16_t* a = sector(first).data();
    const std::int16_t* b = sector(second).data();
    const float sun = static_cast<float>(elevation * kScale);
    for (int r = 0; r < rows_; ++r) {
        double* shadow = grids_.shadow[grids_.firstRow + r];
        const std::size_t end = rowStarts_[static_cast<std::size_t>(r) + 1];
        for (std::size_t i = rowStarts_[static_cast<std::size_t>(r)]; i < end; ++i) {
            const float h = a[i] + weight * static_cast<float>(b[i] - a[i]);
            shadow[listColumns_[i]] = h > sun ? 1.0 : 0.0;
        }
    }
}
