// The parameters of the evapotranspiration model: what "[evapotranspiration]"
// declares (evaporation_definitions.h), fixed once the set-up has read and
// checked them and handed out read-only.
#ifndef KORVO_EVAPORATION_EVAPOTRANSPIRATION_PARAMETERS_H
#define KORVO_EVAPORATION_EVAPOTRANSPIRATION_PARAMETERS_H

#include <string>

#include "evaporation/grid_output_settings.h"

// How the potential evapotranspiration is computed: the one table of the
// method numbers of "[evapotranspiration]". A number outside it is no method
// (`none`): the section refuses it, and no step runs a formula for it.
enum class EvapotranspirationKind {
    none,            // no method of this number
    penmanMonteith,  // 1: Penman-Monteith over the vegetation layers and the soil
    hamon,           // 2: Hamon, temperature and day length
    wendling,        // 3: Wendling, global radiation and temperature
    haude,           // 4: Haude, temperature and humidity at 14 h
};

inline EvapotranspirationKind evapotranspirationKind(int method) {
    switch (method) {
        case 1:
            return EvapotranspirationKind::penmanMonteith;
        case 2:
            return EvapotranspirationKind::hamon;
        case 3:
            return EvapotranspirationKind::wendling;
        case 4:
            return EvapotranspirationKind::haude;
        default:
            return EvapotranspirationKind::none;
    }
}

// The methods that compute one potential for the cell, for one vegetation
// layer only.
inline bool isSingleLayerKind(EvapotranspirationKind kind) {
    return kind == EvapotranspirationKind::hamon || kind == EvapotranspirationKind::wendling ||
           kind == EvapotranspirationKind::haude;
}

// The methods that take the radiation (measured or from the radiation model).
inline bool usesRadiationKind(EvapotranspirationKind kind) {
    return kind == EvapotranspirationKind::penmanMonteith || kind == EvapotranspirationKind::wendling;
}

struct EvapotranspirationParameters {
    // Output settings of one grid; per-layer names for k > 0 are derived
    // from them (layerFileName).
    using OutputSettings = GridOutputSettings;

    // 1 Penman-Monteith, 2 Hamon, 3 Wendling, 4 Haude.
    int method = 0;
    EvapotranspirationKind kind() const { return evapotranspirationKind(method); }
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
