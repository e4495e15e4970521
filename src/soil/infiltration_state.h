// The state of the infiltration step: the saturation marker of every cell
// carries a ponded soil over to the next step; the warm-start file keeps it
// in the soil section ("infiltration_saturation").
#ifndef KORVO_SOIL_INFILTRATION_STATE_H
#define KORVO_SOIL_INFILTRATION_STATE_H

#include "framework/run/owned_grid.h"

struct InfiltrationState {
    OwnedGrid saturationMarker;  // "infiltration_saturation": 1 saturated at the end of the last step [-]
};

#endif
