// The state of the evapotranspiration model: what the run carries from one
// step to the next. On steps shorter than 12 h the day's relative sunshine
// with its count and phase goes to the warm-start file
// (evapotranspiration_storage.cpp).
#ifndef KORVO_EVAPORATION_EVAPOTRANSPIRATION_STATE_H
#define KORVO_EVAPORATION_EVAPOTRANSPIRATION_STATE_H

#include "framework/grids/grid.h"

struct EvapotranspirationState {
    // "SSDTemp": the relative sunshine duration [-] summed over the daylight
    // steps of the day and, after sunset, their mean (0.5 before the first
    // day). Owned, registered.
    Grid ssdTemp = nullptr;
    // Daylight steps summed so far, and whether the day's daylight phase runs
    // (1, else 0; a whole number as the warm-start file holds it).
    int ssdCounter = 0;
    int ssdDaylightPhase = 0;
};

#endif
