// The share of precipitation that falls as snow at the air temperature T
// [degC]: all of it at and below T0R - transzone, none above T0R +
// transzone, and linear between, T0R the rain/snow threshold [degC] and
// transzone half the width of the transition [K]. Without a transition
// (transzone 0) the threshold itself is snow, and nothing is divided. The
// snow model splits the precipitation on the ground by it, the snow held in
// the forest canopy the precipitation above it, with the same thresholds.
#ifndef KORVO_FRAMEWORK_HYDROLOGY_SNOW_FRACTION_H
#define KORVO_FRAMEWORK_HYDROLOGY_SNOW_FRACTION_H

inline double snowFractionAt(double T, double T0R, double transzone) {
    if (T > T0R + transzone) return 0.0;
    if (T <= T0R - transzone) return 1.0;
    return (T0R + transzone - T) / (2.0 * transzone);
}

#endif
