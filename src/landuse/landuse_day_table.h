// The parameters of one land use on one day, kept per placement of its fix
// points: cells whose placement is the same (the same altitude band, the same
// growing-season start) get the same curve values, so a day evaluates the
// curves once per placement instead of once per cell. The values of a slot
// are filled by the first cell of its placement and read by the others.
#ifndef KORVO_CONTROLFILE_LANDUSE_DAY_TABLE_H
#define KORVO_CONTROLFILE_LANDUSE_DAY_TABLE_H

#include <cstddef>
#include <vector>

#include "landuse/landuse_entry.h"

// The curve values of a placement; each group is filled when first needed.
struct LanduseDayValues {
    // Of the whole cell, from the first layer.
    bool surface = false;
    double albedo = 0.0;
    double evaporationResistance = 0.0;  // [s/m]
    // Of the layer, within the limits the vertical balance takes.
    bool layer = false;
    double rootDepth = 0.0;               // [m]
    double leafAreaIndex = 0.0;           // [m2/m2]
    double coverDegree = 0.0;             // [-]
    double canopyResistance = 0.0;        // [s/m]
    double interceptionResistance = 0.0;  // [s/m]
    double roughness = 0.0;               // [m]
    // Day of the year opening and closing the vegetation period of the balance.
    bool start = false;
    double vegetationStart = 0.0;
    bool stop = false;
    double vegetationStop = 0.0;
};

class LanduseDayTable {
public:
    // Forgets the slots of the day before; takes the gradients of the entry
    // as they are today.
    void clear(const LanduseEntry& entry);
    const LanduseEntry::PlacementGradients& gradients() const { return gradients_; }
    // The slot of a placement key (LanduseEntry::placementKey), empty when new.
    LanduseDayValues& slot(unsigned long long key);
    std::size_t size() const { return used_; }

private:
    void grow();

    std::vector<unsigned long long> keys_;  // open addressing; kEmpty marks a free place
    std::vector<LanduseDayValues> values_;
    std::size_t used_ = 0;
    LanduseEntry::PlacementGradients gradients_;
};

#endif
