// The running range of a series of values (station values, elevations, the
// values of a statistic).
#ifndef KORVO_FRAMEWORK_VALUE_RANGE_H
#define KORVO_FRAMEWORK_VALUE_RANGE_H

// Widens [lowest, highest] to take in value; the first value of the series
// (first true) sets both ends.
inline void widenRange(bool first, double value, double& lowest, double& highest) {
    if (first) {
        lowest = highest = value;
    } else if (value < lowest) {
        lowest = value;
    } else if (value > highest) {
        highest = value;
    }
}

#endif
