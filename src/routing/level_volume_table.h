// The level-volume relation of a lake: from the highest level its cells can
// hold (elevation + maximum ponding) down to its lowest cell, in steps of
// 0.01 m over the first 4 m, 0.02 m over the next 10 m and 0.05 m below,
// each level with the volume of water [m3] the lake cells hold up to it.
#ifndef KORVO_ROUTING_LEVEL_VOLUME_TABLE_H
#define KORVO_ROUTING_LEVEL_VOLUME_TABLE_H

#include <string>
#include <vector>

class LevelVolumeTable {
public:
    // Builds the table between top and bottom [m a.s.l.] over cells of
    // `cellArea` [m2] at the elevations given; top must lie above bottom.
    void build(double top, double bottom, const std::vector<double>& elevations, double cellArea);
    int size() const { return static_cast<int>(levels_.size()); }
    double level(int i) const { return levels_[static_cast<std::size_t>(i)]; }
    double volume(int i) const { return volumes_[static_cast<std::size_t>(i)]; }
    // Linear interpolation between the entries; outside the table along the
    // first or last segment.
    double volumeToLevel(double volume) const { return lookUp(volumes_, levels_, volume); }
    double levelToVolume(double level) const { return lookUp(levels_, volumes_, level); }
    // "waterlevel-volume-table lake <n>", the column heads and one line per
    // entry; false when the file cannot be written.
    bool write(const std::string& fileName, int lake) const;

private:
    static double lookUp(const std::vector<double>& from, const std::vector<double>& to, double x);
    std::vector<double> levels_;   // falling
    std::vector<double> volumes_;  // falling, the last 0
};

#endif
