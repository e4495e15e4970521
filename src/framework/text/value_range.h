// The running range of a series of values (station values, elevations, the
// values of a statistic), and the bound of every usable value.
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

// No state, table or grid value of the model comes near this magnitude (the
// oceans hold 1.3e18 m3); a value beyond it, like 1e308, would run to inf
// after the first computation with it.
constexpr double kLargestUsableValue = 1e18;

// True for a finite value within +-kLargestUsableValue.
inline bool isUsableValue(double value) { return value >= -kLargestUsableValue && value <= kLargestUsableValue; }

#endif
