#include "meteo/terrain_shading.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The marks of a sun position per cell.
constexpr std::uint8_t kLit = 0;
constexpr std::uint8_t kShaded = 1;
constexpr std::uint8_t kKeep = 2;  // no ray reached it and no reset applies

// Rays walked side by side: enough independent shadow lines to hide the
// latency of each one's sinking, few enough that the cells of one step of
// all of them stay in the first-level cache until their next steps.
constexpr int kBlock = 64;

// One step of the rays `first`..`last` of a block whose start cells lie
// `stride` cells apart: each line sinks by the drop, then a cell below it
// is shaded, any other lifts it and is lit.
inline void stepRays(const double* heights, std::uint8_t* marks, std::ptrdiff_t at, std::ptrdiff_t stride, double drop,
                     double* line, int first, int last) {
    for (int k = first; k < last; ++k) {
        const std::ptrdiff_t i = at + k * stride;
        const double height = heights[i];
        const double v = line[k] - drop;
        const bool shaded = v > height;
        marks[i] = shaded ? kShaded : kLit;
        line[k] = shaded ? v : height;
    }
}

// The same for rays whose start cells are neighbours: their cells of a step
// lie side by side, two lines are handled at once where the processor can.
inline void stepAdjacentRays(const double* heights, std::uint8_t* marks, std::ptrdiff_t at, double drop, double* line,
                             int first, int last) {
    int k = first;
#if defined(__SSE2__)
    const __m128d fall = _mm_set1_pd(drop);
    for (; k + 2 <= last; k += 2) {
        const __m128d height = _mm_loadu_pd(heights + at + k);
        const __m128d v = _mm_sub_pd(_mm_loadu_pd(line + k), fall);
        // max(v, height) is v where v > height, else height: the lifted line.
        _mm_storeu_pd(line + k, _mm_max_pd(v, height));
        const int shaded = _mm_movemask_pd(_mm_cmpgt_pd(v, height));
        marks[at + k] = static_cast<std::uint8_t>(shaded & 1);
        marks[at + k + 1] = static_cast<std::uint8_t>(shaded >> 1);
    }
#endif
    stepRays(heights, marks, at, 1, drop, line, k, last);
}

// The lines of rays `first`..`last` sink over a cell outside the zones.
inline void sinkRays(double drop, double* line, int first, int last) {
    for (int k = first; k < last; ++k) line[k] -= drop;
}

// A block of rays of one edge, their start cells `stride` cells apart in
// the order of the arrays; ray k reaches cells of the zones only from step
// enter[k] to step leave[k], both monotone along the block (`rising`:
// nondecreasing). Walked step by step: every ray between its enter and
// leave steps takes its step, every ray before its enter step only sinks
// its line (it crosses cells outside the zones, as the exact sequence of
// its line's values needs). Two rays of one edge never meet a cell at the
// same step, and where they meet one at different steps the later ray in
// the running order comes later: so the last ray's mark stays, as when the
// rays run one after the other.
void walkBlock(const double* heights, std::uint8_t* marks, const std::ptrdiff_t* offset, double drop,
               std::ptrdiff_t start, std::ptrdiff_t stride, double* line, const int* enter, const int* leave, int count,
               bool rising) {
    // The rays that take the step j: [first, last); the others not yet entered sink.
    int first = rising ? 0 : count, last = rising ? 0 : count;
    const int steps = std::max(leave[0], leave[count - 1]);
    for (int j = 1; j <= steps; ++j) {
        if (rising) {
            while (first < count && leave[first] < j) ++first;
            while (last < count && enter[last] <= j) ++last;
            sinkRays(drop, line, last, count);
        } else {
            while (first > 0 && enter[first - 1] <= j) --first;
            while (last > 0 && leave[last - 1] < j) --last;
            sinkRays(drop, line, 0, first);
        }
        if (first >= last) continue;
        const std::ptrdiff_t at = start + offset[j];
        if (stride == 1)
            stepAdjacentRays(heights, marks, at, drop, line, first, last);
        else
            stepRays(heights, marks, at, stride, drop, line, first, last);
    }
}

}  // namespace

RayStepping rayStepping(const ShadingGrids& g, double azimuth, double elevation) {
    RayStepping s;
    // Quadrant of the sun; the shadow falls to the opposite side.
    if (azimuth <= 1.570796326795) {
        s.columnSign = 1;
        s.rowSign = 1;
    } else if (azimuth <= 3.14159265359) {
        s.columnSign = 1;
        s.rowSign = -1;
    } else if (azimuth <= 4.7123889803850005) {
        s.columnSign = -1;
        s.rowSign = -1;
    } else {
        s.columnSign = -1;
        s.rowSign = 1;
    }
    const double sinA = std::sin(azimuth);
    const double cosA = std::cos(azimuth);
    const double rise = std::tan(elevation);
    s.columnsMajor = std::fabs(cosA) <= 0.707106781;
    if (s.columnsMajor) {
        s.majorCount = g.ncols;
        s.minorIncrement = static_cast<int>(s.majorCount * std::fabs(cosA / sinA));
        s.drop = std::fabs(g.cellsize / sinA) * rise;
    } else {
        s.majorCount = g.lastRow - g.firstRow + 1;
        s.minorIncrement = static_cast<int>(s.majorCount * std::fabs(sinA / cosA));
        s.drop = std::fabs(g.cellsize / cosA) * rise;
    }
    return s;
}

TerrainShading::TerrainShading(const ShadingGrids& grids) : grids_(grids) {
    rows_ = grids.lastRow >= grids.firstRow && grids.ncols > 0 ? grids.lastRow - grids.firstRow + 1 : 0;
}

void TerrainShading::pack() {
    const ShadingGrids& g = grids_;
    const std::size_t cells = static_cast<std::size_t>(rows_) * static_cast<std::size_t>(g.ncols);
    heights_.assign(cells, -std::numeric_limits<double>::infinity());
    reset_.assign(cells, kKeep);
    marks_.assign(cells, kKeep);
    catchmentRuns_.clear();
    otherZoneCells_.clear();
    zoneBox_ = Box();
    for (int r = g.firstRow; r <= g.lastRow; ++r) {
        const double* zone = g.zone[r];
        for (int c = 1; c <= g.ncols; ++c) {
            if (zone[c] == g.nodata) continue;
            if (zoneBox_.firstRow == 0) zoneBox_ = {r, r, c, c};
            zoneBox_.lastRow = r;
            zoneBox_.firstColumn = std::min(zoneBox_.firstColumn, c);
            zoneBox_.lastColumn = std::max(zoneBox_.lastColumn, c);
            const std::size_t i = static_cast<std::size_t>(at(r, c));
            heights_[i] = g.elevation[r][c];
            if (!(zone[c] > g.nodata)) {
                otherZoneCells_.push_back({r, c, c});
                continue;
            }
            // The catchment's cells are lit unless a ray shades them.
            reset_[i] = kLit;
            if (!catchmentRuns_.empty() && catchmentRuns_.back().row == r && catchmentRuns_.back().last == c - 1)
                catchmentRuns_.back().last = c;
            else
                catchmentRuns_.push_back({r, c, c});
        }
    }
}

bool TerrainShading::rayWindow(const RayStepping& s, int row, int column, int& enter, int& leave) const {
    // Along an axis a ray moves from p by `direction` cells per move; it is
    // within first..last for moves `from`..`to`.
    const auto moves = [](int p, int direction, int first, int last, int& from, int& to) {
        from = direction == 1 ? first - p : p - last;
        to = direction == 1 ? last - p : p - first;
    };
    int majorFrom = 0, majorTo = 0, minorFrom = 0, minorTo = 0;
    const Box& b = zoneBox_;
    if (s.columnsMajor) {
        moves(column, -s.columnSign, b.firstColumn, b.lastColumn, majorFrom, majorTo);
        moves(row, s.rowSign, b.firstRow, b.lastRow, minorFrom, minorTo);
    } else {
        moves(row, s.rowSign, b.firstRow, b.lastRow, majorFrom, majorTo);
        moves(column, -s.columnSign, b.firstColumn, b.lastColumn, minorFrom, minorTo);
    }
    // One major move per step; the m-th minor move at step minorStep_[m].
    if (minorTo < 0) return false;
    enter = std::max(1, majorFrom);
    if (minorFrom > 0) {
        if (static_cast<std::size_t>(minorFrom) >= minorStep_.size()) return false;
        enter = std::max(enter, minorStep_[static_cast<std::size_t>(minorFrom)]);
    }
    leave = majorTo;
    if (static_cast<std::size_t>(minorTo) + 1 < minorStep_.size())
        leave = std::min(leave, minorStep_[static_cast<std::size_t>(minorTo) + 1] - 1);
    return enter <= leave;
}

void TerrainShading::marchBuffered(double drop) {
    const std::size_t count = rayStart_.size();
    std::size_t k = 0;
    while (k < count) {
        // A block: rays whose start cells lie one stride apart and whose
        // windows in the box of the zones do not fall back along the
        // running order.
        std::size_t end = k + 1;
        const std::ptrdiff_t stride = end < count ? rayStart_[end] - rayStart_[k] : 1;
        while (end < count && end - k < static_cast<std::size_t>(kBlock) &&
               rayStart_[end] - rayStart_[end - 1] == stride && rayEnter_[end] >= rayEnter_[end - 1] &&
               rayLeave_[end] >= rayLeave_[end - 1])
            ++end;
        const int n = static_cast<int>(end - k);
        if (stride < 0) {
            // Walked in the order of the cells in memory.
            std::reverse(rayStart_.begin() + k, rayStart_.begin() + end);
            std::reverse(rayLine_.begin() + k, rayLine_.begin() + end);
            std::reverse(rayEnter_.begin() + k, rayEnter_.begin() + end);
            std::reverse(rayLeave_.begin() + k, rayLeave_.begin() + end);
        }
        walkBlock(heights_.data(), marks_.data(), offset_.data(), drop, rayStart_[k], stride < 0 ? -stride : stride,
                  &rayLine_[k], &rayEnter_[k], &rayLeave_[k], n, stride >= 0);
        k = end;
    }
    rayStart_.clear();
    rayLine_.clear();
    rayEnter_.clear();
    rayLeave_.clear();
}

void TerrainShading::writeShadow() const {
    for (const ZoneRun& run : catchmentRuns_) {
        // A mark is the shadow value: 0 lit, 1 shaded.
        double* shadow = grids_.shadow[run.row] + run.first;
        const std::uint8_t* marks = &marks_[static_cast<std::size_t>(at(run.row, run.first))];
        const int count = run.last - run.first + 1;
        for (int k = 0; k < count; ++k) shadow[k] = marks[k];
    }
    for (const ZoneRun& cell : otherZoneCells_) {
        const std::uint8_t mark = marks_[static_cast<std::size_t>(at(cell.row, cell.first))];
        if (mark != kKeep) grids_.shadow[cell.row][cell.first] = mark;
    }
}

void TerrainShading::shade(double azimuth, double elevation) {
    if (rows_ < 1) return;
    if (heights_.empty()) pack();
    if (zoneBox_.firstRow == 0) return;  // no cell of the zones
    const ShadingGrids& g = grids_;
    const RayStepping s = rayStepping(g, azimuth, elevation);

    // The path every ray follows from its start cell: one cell along the
    // major axis per step, one along the minor axis when the error term
    // comes up to zero. No ray takes more steps than the major axis has cells.
    const std::ptrdiff_t majorMove = s.columnsMajor ? -s.columnSign : static_cast<std::ptrdiff_t>(s.rowSign) * g.ncols;
    const std::ptrdiff_t minorMove = s.columnsMajor ? static_cast<std::ptrdiff_t>(s.rowSign) * g.ncols : -s.columnSign;
    const int steps = std::max(s.majorCount - 1, 0);
    offset_.assign(static_cast<std::size_t>(steps) + 1, 0);
    minorStep_.assign(1, 0);
    int error = -(s.majorCount / 2);
    std::ptrdiff_t minor = 0;
    for (int j = 1; j <= steps; ++j) {
        error += s.minorIncrement;
        if (error >= 0) {
            error -= s.majorCount;
            ++minor;
            minorStep_.push_back(j);
        }
        offset_[static_cast<std::size_t>(j)] = majorMove * j + minorMove * minor;
    }

    std::memcpy(marks_.data(), reset_.data(), marks_.size());
    // The rays of the edge columns, then those of the sunward row: walked
    // side by side only with rays of their own edge.
    const int sunwardRow = s.rowSign == 1 ? g.firstRow : g.lastRow;
    bool sunward = false;
    forEachRay(g, s, [&](int row, int column) {
        if (row == sunwardRow && !sunward) {
            marchBuffered(s.drop);
            sunward = true;
        }
        // A ray that never crosses the box of the zones marks nothing.
        int enter = 0, leave = 0;
        if (!rayWindow(s, row, column, enter, leave)) return;
        rayStart_.push_back(at(row, column));
        rayLine_.push_back(g.elevation[row][column]);
        rayEnter_.push_back(enter);
        rayLeave_.push_back(leave);
    });
    marchBuffered(s.drop);
    writeShadow();
}
