// The parameters of the evapotranspiration model: what "[evapotranspiration]"
// declares (evaporation_definitions.h), fixed once the set-up has read and
// checked them and handed out read-only.
#ifndef KORVO_EVAPORATION_EVAPOTRANSPIRATION_PARAMETERS_H
#define KORVO_EVAPORATION_EVAPOTRANSPIRATION_PARAMETERS_H

#include <string>

#include "evaporation/evapotranspiration_methods.h"
#include "evaporation/grid_output_settings.h"

struct EvapotranspirationParameters {
    // Output settings of one grid; per-layer names for k > 0 are derived
    // from them (layerFileName).
    using OutputSettings = GridOutputSettings;

    // The number of a row of the method table (evapotranspiration_methods.h).
    int method = 0;
    // Its row; null for a number that is no method (the section refuses it).
    const EvapotranspirationMethod* kind() const { return evapotranspirationMethod(method); }
    int layerCount = 1;                 // vegetation layers (the multilayer land-use table, at least 1)
    double pec[14] = {};                // Hamon factors; 1..12 the months, 0 December, 13 January
    double fh[14] = {};                 // Haude factors, laid out like pec
    double fk = 0.0;                    // Wendling's coast factor
    double amplitude[14] = {};          // daily temperature amplitude [K], laid out like pec
    double amplitudeScaleHeight = 0.0;  // [m]
    double dayFraction = 0.0;
    double nightFraction = 1.0;
    double annualVariability = 0.0;
    double c[4] = {};   // global / clear-sky radiation from relative sunshine
    double cs[4] = {};  // relative sunshine from global / clear-sky radiation
    double threshold = 0.0;
    double a = 0.0, b = 0.0;  // clear-sky transmissivity a + b cos(day of the year)
    double hamonCorrectionOpenWater = 1.0;

    OutputSettings etp, etr, eip, potentialEvaporationOut, realEvaporationOut, snowEvaporationOut;
    std::string radiationStatisticFile = "correctedradiation";
    int radiationStatisticCode = 0;
    std::string cloudinessStatisticFile = "cloudiness";
    int cloudinessStatisticCode = 0;
};

#endif
