// The state of the interception model: what the run carries from one step to
// the next. The storage grids of the layers and, with the snow canopy, the
// canopy grids kLoad, kAlbedo, kAge and kCanopyTemperatureOld
// (InterceptionGrids::canopy) are read from their grids with readgrid 1;
// the day's temperatures and the date of the last step start anew in a run.
#ifndef KORVO_EVAPORATION_INTERCEPTION_STATE_H
#define KORVO_EVAPORATION_INTERCEPTION_STATE_H

#include <memory>
#include <vector>

#include "evaporation/grid_stack.h"
#include "framework/grids/grid.h"
#include "framework/run/calendar.h"

struct InterceptionState {
    // "interception_storage0".."interception_storageN": water held by the
    // layer [mm]; layer 0 the sum over the layers. Owned, registered.
    std::vector<Grid> storage;
    // Snow canopy: the temperatures of the last day [degC], one grid per
    // step, whose mean per cell drives the canopy snow.
    std::unique_ptr<GridStack> dayTemperatures;
    // The date of the last step: a new date pushes the temperature grid.
    StepDate lastDate{-1, -1, -1, -1};
};

#endif
