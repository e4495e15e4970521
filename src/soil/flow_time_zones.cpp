/*
 * Holds the queues of all subbasins in one flat vector, with offset_ marking where each begins;
 * allocate must run before any zone is used.
 */
#include "soil/flow_time_zones.h"

void FlowTimeZones::allocate(const std::vector<int>& maxzeit) {
    maxzeit_ = maxzeit;
    offset_.assign(maxzeit.size(), 0);
    int total = 0;
    for (std::size_t z = 1; z < maxzeit.size(); ++z) {
        offset_[z] = total;
        // Zone 0 takes a slot too: maxzeit 3 and 2 give offsets 0 and 4 and 7 slots.
        total += maxzeit[z] + 1;
    }
    zones_.assign(static_cast<std::size_t>(total), FlowTimeZone{});
}

void FlowTimeZones::prefill() {
    for (int z = 1; z <= subbasinCount(); ++z)
        for (int k = maxzeit(z); k >= 2; --k) {
            // Going down from the last zone makes running sums: weights 1, 2, 3 become 6, 5, 3.
            zone(z, k - 1).n += zone(z, k).n;
            zone(z, k - 1).RelCellSum += zone(z, k).RelCellSum;
        }
}

void FlowTimeZones::shift() {
    for (int z = 1; z <= subbasinCount(); ++z) {
        const int last = maxzeit(z);
        for (int k = 2; k <= last; ++k) {
            FlowTimeZone& to = zone(z, k - 1);
            const FlowTimeZone& from = zone(z, k);
            to.n = from.n;
            to.sx = from.sx;
            to.RelCellSum = from.RelCellSum;
        }
        FlowTimeZone& end = zone(z, last);
        end.n = end.sx = end.RelCellSum = 0.0;
    }
}

double FlowTimeZones::travelling(int z) const {
    double sum = 0.0;
    for (int k = 2; k <= maxzeit(z); ++k) sum += zone(z, k).sx;
    return sum;
}
