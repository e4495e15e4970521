// The parameters of the interception model: what "[interception_model]"
// declares (evaporation_definitions.h: lines 3 to 14, with the snow-canopy
// lines 15 to 47 for methods 21 and above and the canopy energy-balance
// lines 48 to 59 for methods 31 and 32), fixed once the set-up has read
// them and handed out read-only.
#ifndef KORVO_EVAPORATION_INTERCEPTION_PARAMETERS_H
#define KORVO_EVAPORATION_INTERCEPTION_PARAMETERS_H

#include <array>
#include <string>

#include "evaporation/grid_output_settings.h"
#include "evaporation/interception_grids.h"

struct InterceptionParameters {
    using OutputSettings = GridOutputSettings;

    // Tens digit: 0 after the snow model, 1 before it, 2 as 1 with snow held
    // in the canopy, 3 as 2 with the canopy energy balance; unit digit: the
    // evaporation is limited by 1 the potential transpiration, 2 the
    // potential interception evaporation.
    int method = 0;
    int layerCount = 1;           // vegetation layers N (the multilayer land-use table, at least 1)
    double capacityPerLai = 0.0;  // [mm per unit LAI] where the land use gives no IntercepCap
    // Snow canopy: it holds snow only above this LAI [-] and roughness
    // length [m]; the canopy load takes the LAI scaled by laiScale [-].
    double minLai = 0.0, minZ0 = 0.0, laiScale = 1.0;
    bool snowCanopy = false;           // method 21 and above
    bool canopyEnergyBalance = false;  // method 31 and above

    OutputSettings throughfallOut, evaporationOut, storageOut;
    // Indexed by CanopyGrid (kLongwave is never written: "SCN_IR", code 0).
    std::array<OutputSettings, interception_canopy::kCanopyGridCount> canopyOut;

    // The unit digit: 1 limits the interception evaporation by the
    // potential transpiration.
    bool limitedByTranspiration() const { return method % 10 == 1; }
};

#endif
