// The cell kernel of the exposure correction's temperature: pure function of
// one cell's values.
#ifndef KORVO_METEO_EXPOSURE_CORRECTION_CELL_H
#define KORVO_METEO_EXPOSURE_CORRECTION_CELL_H

#include <cmath>

#include "framework/catchment_cells.h"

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
