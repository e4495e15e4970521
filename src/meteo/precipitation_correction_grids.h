// What the precipitation correction reads and writes, looked up once during
// the set-up: the interpolators it takes the gauges and point values from
// (positions among the interpolators, -1 or 0 for none; not owned) and the
// grids of the grid table. "read": only read; "rewritten": a grid of
// another part that the correction changes in place.
#ifndef KORVO_METEO_PRECIPITATION_CORRECTION_GRIDS_H
#define KORVO_METEO_PRECIPITATION_CORRECTION_GRIDS_H

#include "framework/grids/grid.h"

class Interpolator;

struct PrecipitationCorrectionGrids {
    // "precipitation" [mm/step] of the interpolator, rewritten in grid mode
    // (every cell times its factor, for the rest of the step: the run puts
    // the amounts before back, InPlaceAdjustments); in station mode the precipitation
    // interpolator's current station values [mm/step] and, with an
    // elevation regression, its coefficients are rewritten instead.
    Grid precipitation = nullptr;
    // "temperature" [degC] and "wind_speed" [m/s], read in grid mode.
    Grid temperature = nullptr, wind = nullptr;
    // The elevation model [m], read at the set-up for the lowest catchment
    // cell (minElevation).
    double minElevation = 0.0;

    // The interpolators by their positions (1-based; 0 or -1 none).
    int precipitationIndex = 0, temperatureIndex = 0, windIndex = 0;
    Interpolator* precipitationInterpolator = nullptr;
    Interpolator* temperatureInterpolator = nullptr;
    Interpolator* windInterpolator = nullptr;
    int precipitationMethod = 0;  // the precipitation interpolator's method
    int gaugeCount = 0;           // gauges corrected in station mode
    // A temperature (wind) that cannot be had: every amount counts as rain
    // (calm).
    bool noTemperature = false, noWind = false;
    // Grid mode: the grid is corrected after the interpolation.
    bool gridMode = false;
};

#endif
