// The flow-travel-time zones of the soil model: the direct runoff of a cell
// reaches its subbasin outlet after as many steps as its travel time covers.
// Per subbasin a queue of zones 1..maxzeit; a cell's direct runoff enters the
// zone of its travel time, every step the queue moves one zone towards the
// outlet, and zone 1 is what arrives.
#ifndef KORVO_SOIL_FLOW_TIME_ZONES_H
#define KORVO_SOIL_FLOW_TIME_ZONES_H

#include <vector>

// One zone of a subbasin's queue (the field names of the warm-start file).
struct FlowTimeZone {
    double n = 0.0;           // weight count of the cells whose direct runoff is in this zone
    double sx = 0.0;          // direct runoff weighted by relative cell area [mm x area]
    double zonenwert = 0.0;   // the zone number
    double rel = 0.0;         // share of the subbasin's cells in this zone (start only)
    double RelCellSum = 0.0;  // relative cell area belonging to the zone
};

// The queues of all subbasins (indices 1..n; 0 unused).
class FlowTimeZones {
public:
    // maxzeit per subbasin, each at least 1.
    void allocate(const std::vector<int>& maxzeit);
    int subbasinCount() const { return static_cast<int>(maxzeit_.size()) - 1; }
    int maxzeit(int z) const { return maxzeit_[static_cast<std::size_t>(z)]; }
    // Zone k (0..maxzeit) of subbasin z.
    FlowTimeZone& zone(int z, int k) {
        return zones_[static_cast<std::size_t>(offset_[static_cast<std::size_t>(z)] + k)];
    }
    const FlowTimeZone& zone(int z, int k) const {
        return zones_[static_cast<std::size_t>(offset_[static_cast<std::size_t>(z)] + k)];
    }
    // Zone counts: zone k takes the weight of the cells of zone k and later,
    // so that zone 1 holds the weight of every cell at the first step.
    void prefill();
    // One step: zone k-1 takes n, sx and RelCellSum of zone k (k = 2..maxzeit),
    // the last zone starts empty.
    void shift();
    // The direct runoff still travelling in subbasin z: the sum of sx over
    // zones 2..maxzeit [mm x area] (zone 1 has arrived).
    double travelling(int z) const;

private:
    std::vector<int> maxzeit_;
    std::vector<int> offset_;
    std::vector<FlowTimeZone> zones_;
};

#endif
