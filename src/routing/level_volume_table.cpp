/*
 * Tabulates the water a lake's cells hold at a falling series of levels and converts between level
 * and volume in both directions. build() fills the two parallel arrays together; lookUp()
 * interpolates one against the other and write() prints them in pairs.
 */
#include "routing/level_volume_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/run/run_files.h"

// A depth of 30 m splits into e = 4, g = 10 and rest = 16. The bottom is appended separately, so
// the last interval may differ from its step.
void LevelVolumeTable::build(double top, double bottom, const std::vector<double>& elevations, double cellArea) {
    const double depth = top - bottom;
    const double e = std::min(4.0, depth);
    const double g = std::min(10.0, depth - e);
    const double rest = depth - e - g;
    int b1 = static_cast<int>(e / 0.01);
    // A depth below 0.01 m still gets its top level, leaving two entries to interpolate between.
    if (b1 == 0) b1 = 1;
    const int b2 = static_cast<int>(g / 0.02);
    const int b3 = static_cast<int>(std::ceil(rest / 0.05));
    levels_.clear();
    for (int i = 0; i < b1; ++i) levels_.push_back(top - i * 0.01);
    for (int i = 0; i < b2; ++i) levels_.push_back(top - e - i * 0.02);
    for (int i = 0; i < b3; ++i) levels_.push_back(top - e - g - i * 0.05);
    volumes_.assign(levels_.size(), 0.0);
    for (std::size_t i = 0; i < levels_.size(); ++i)
        for (double z : elevations)
            if (z < levels_[i]) volumes_[i] += cellArea * (levels_[i] - z);
    levels_.push_back(bottom);
    volumes_.push_back(0.0);
}

// Both arrays fall, so the scan stops at the first segment whose lower end is not above x, or at
// the last segment.
double LevelVolumeTable::lookUp(const std::vector<double>& from, const std::vector<double>& to, double x) {
    const int last = static_cast<int>(from.size()) - 2;
    if (last < 0) return to.empty() ? 0.0 : to[0];
    int i = 0;
    while (i < last && x < from[static_cast<std::size_t>(i) + 1]) ++i;
    const double x0 = from[static_cast<std::size_t>(i)], x1 = from[static_cast<std::size_t>(i) + 1];
    const double y0 = to[static_cast<std::size_t>(i)], y1 = to[static_cast<std::size_t>(i) + 1];
    // Equal ends would divide by zero, so a flat segment gives its upper entry.
    return x0 != x1 ? y1 + (x - x1) * (y0 - y1) / (x0 - x1) : y0;
}

bool LevelVolumeTable::write(const std::string& fileName, int lake) const {
    std::FILE* file = std::fopen(outputTarget(fileName, "water-level/volume table").c_str(), "w");
    if (!file) return false;
    bool ok = std::fprintf(file, "waterlevel-volume-table lake %d\nLevel[m a.s.l.]\tVolume[m^3]\n", lake) > 0;
    for (std::size_t i = 0; i < levels_.size() && ok; ++i)
        ok = std::fprintf(file, "%.6g\t%.6g\n", levels_[i], volumes_[i]) > 0;
    return std::fclose(file) == 0 && ok;
}
