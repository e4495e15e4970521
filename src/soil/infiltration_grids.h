// The grids the infiltration step reads or writes besides those of the soil
// model (soil_grids.h: the input, "hydraulic_conductivity", "soil_storage",
// "available_soil_moisture", the root depths and "ice_firn", all read) and
// its state (infiltration_state.h); looked up once during the set-up.
#ifndef KORVO_SOIL_INFILTRATION_GRIDS_H
#define KORVO_SOIL_INFILTRATION_GRIDS_H

#include "framework/grids/grid.h"
#include "framework/run/owned_grid.h"

struct InfiltrationGrids {
    // "fillable_porosity" (registered with the soil grids of the control
    // file): the step overwrites it with the effective fillable porosity of
    // the step [-] (written); none when the control file does not name it.
    Grid fillablePorosity = nullptr;
    // "infiltration_excess": excess that runs off directly [mm/step], owned
    // and written; the soil step reads it as SoilGrids::infiltrationExcess.
    OwnedGrid excess;
};

#endif
