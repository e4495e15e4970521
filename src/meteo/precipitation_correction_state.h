// What the precipitation correction keeps between its calls: it holds no
// water; in station mode the temperature [degC] and wind speed [m/s] found
// at each gauge (1..gaugeCount) by the last correction, and the highest
// elevation the application hands over for the refit of the regression.
#ifndef KORVO_METEO_PRECIPITATION_CORRECTION_STATE_H
#define KORVO_METEO_PRECIPITATION_CORRECTION_STATE_H

#include <vector>

struct PrecipitationCorrectionState {
    std::vector<double> temperatureAtGauges, windAtGauges;  // 1..gaugeCount
    double maxElevation = 0.0;                              // [m], set by setMaxElevation
};

#endif
