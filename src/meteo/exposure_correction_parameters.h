// The parameters of the exposure correction: what "[radiation_correction]"
// declares (correction_definitions.h), fixed once the set-up has read them.
// The names of the output files are used only while the grids are registered.
#ifndef KORVO_METEO_EXPOSURE_CORRECTION_PARAMETERS_H
#define KORVO_METEO_EXPOSURE_CORRECTION_PARAMETERS_H

struct ExposureCorrectionParameters {
    // 1 shading; 2 shading and temperature; 3 no shading; 4 no shading,
    // temperature.
    int method = 0;
    int temperatureWriteCode = 0;    // of "corr_temperature"
    int correctionWriteCode = 0;     // of "radiation_correction"
    int shadowWriteCode = 0;         // of "Shadow"
    double temperatureFactor = 0.0;  // Tkorr [K]
    int recomputeInterval = 1;       // N: the radiation is recomputed every N-th step [steps]
    int subIntervals = 1;            // S: sub-intervals of a step with their own sun position

    // Methods 1 and 2 shade the terrain.
    bool shades() const { return method == 1 || method == 2; }
    // Methods 2 and 4 correct the temperature.
    bool correctsTemperature() const { return method == 2 || method == 4; }
};

#endif
