// The parameters of the precipitation correction: what
// "[precipitation_correction]" declares (correction_definitions.h), fixed
// once the set-up has read them and handed out read-only; with the factor
// of one amount as a pure function of them.
#ifndef KORVO_METEO_PRECIPITATION_CORRECTION_PARAMETERS_H
#define KORVO_METEO_PRECIPITATION_CORRECTION_PARAMETERS_H

struct PrecipitationCorrectionParameters {
    int doIt = 1;                                   // 0: no correction
    double limitTemperature = 0.0;                  // T0 [degC]
    double rainSlope = 0.0, snowSlope = 0.0;        // [1/(m/s)]
    double rainConstant = 0.0, snowConstant = 0.0;  // factor at calm [-]

    // The factor [-] for wind speed W [m/s] and temperature T [degC]: rain
    // above T0, snow at or below it.
    double factor(double wind, double temperature) const {
        return temperature > limitTemperature ? wind * rainSlope + rainConstant : wind * snowSlope + snowConstant;
    }
};

#endif
