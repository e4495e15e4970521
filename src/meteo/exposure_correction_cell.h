// The cell kernels of the exposure correction: pure functions of one cell's
// values.
#ifndef KORVO_METEO_EXPOSURE_CORRECTION_CELL_H
#define KORVO_METEO_EXPOSURE_CORRECTION_CELL_H

#include <algorithm>
#include <cmath>

#include "framework/grids/catchment_cells.h"

// Clear-sky direct radiation on the slope of a cell over one sub-interval
// [Wh/m2]: the beam g [Wh/m2 on a surface normal to the sun] times the
// incidence f = sin s sin Z cos(A - a) + cos s cos Z, written as the sun's
// direction (north, east, cos Z) against the slope's normal (tiltNorth =
// sin s cos a, tiltEast = sin s sin a, tiltUp = cos s), at most 5 cos Z;
// 0 with the sun behind the slope. Under clouds (`cloudy`) the light is
// diffuse: a slope that faces the sun sees what the flat sees (f = cos Z).
inline double slopeBeam(double beam, double north, double east, double cosZenith, double tiltNorth, double tiltEast,
                        double tiltUp, bool cloudy) {
    double f = north * tiltNorth + east * tiltEast + cosZenith * tiltUp;
    if (f <= 0.0) return 0.0;
    if (cloudy) f = cosZenith;
    return beam * std::min(f, 5.0 * cosZenith);
}

// -ln(0.2): the temperature change at the lowest ratio counted.
constexpr double kLowestRatioLog = 1.6094;

// The air temperature t [degC] of a cell corrected for its exposure:
// t + Tkorr L ln q with the ratio q of the slope to the flat radiation, the
// relative sunshine duration L [-] and Tkorr `factor` [K]. A ratio of 0.2 or
// less counts as 0.2 (t - Tkorr 1.6094 L) when the step had sun on the flat
// (`sunny`), else t stays; a missing temperature stays missing.
inline double exposedTemperature(double t, double ratio, double share, double factor, bool sunny, double nodata) {
    double value = t;
    if (hasData(t, nodata)) {
        if (ratio > 0.2)
            value = t + factor * share * std::log(ratio);
        else if (sunny)
            value = t - factor * kLowestRatioLog * share;
    }
    return value;
}

#endif
