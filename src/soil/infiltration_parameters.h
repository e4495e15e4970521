// The parameters of the infiltration step: what "[infiltration_model]"
// declares (soil_definitions.h), fixed once the set-up has read them.
#ifndef KORVO_SOIL_INFILTRATION_PARAMETERS_H
#define KORVO_SOIL_INFILTRATION_PARAMETERS_H

struct InfiltrationParameters {
    // 1 runs the step; another non-zero value sets up the grids and the
    // statistic without running it; 0 does neither.
    int infiltrationSwitch = 0;
    double timeStep = 0.0;        // [min], the soil model's step
    double macroporeShare = 0.0;  // P: share of the excess the macropores still take [-]

    bool runs() const { return infiltrationSwitch == 1; }
};

#endif
