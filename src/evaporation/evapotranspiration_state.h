// The state of the evapotranspiration model: what the run carries from one
// step to the next. On steps shorter than 12 h the day's relative sunshine
// with its count and phase goes to the warm-start file
// (evapotranspiration_storage.cpp); the daily cycle's values start anew.
#ifndef KORVO_EVAPORATION_EVAPOTRANSPIRATION_STATE_H
#define KORVO_EVAPORATION_EVAPOTRANSPIRATION_STATE_H

#include <vector>

#include "framework/grids/grid.h"

struct EvapotranspirationState {
    // "SSDTemp": the relative sunshine duration [-] summed over the daylight
    // steps of the day and, after sunset, their mean (0.5 before the first
    // day). Owned, registered.
    Grid ssdTemp = nullptr;
    // Daylight steps summed so far, and whether the day's daylight phase runs.
    int ssdCounter = 0;
    bool ssdDaylightPhase = false;

    // Penman-Monteith on steps over 12 h, per model cell in the order of
    // the cells: the day's and the night's temperature [degC] as the cell
    // held them before the daily cycle of the last step, and what the cycle
    // made of them. A temperature grid that nobody wrote anew since (a
    // standard grid, a step at which the interpolator keeps its grid) still
    // holds the shifted value: the cycle then starts from the value before
    // it, so that it shifts each step's temperature once and never adds up
    // over the days.
    struct DailyCycleCell {
        double dayBefore = 0.0, dayAfter = 0.0, nightBefore = 0.0, nightAfter = 0.0;
    };
    std::vector<DailyCycleCell> dailyCycle;
};

#endif
