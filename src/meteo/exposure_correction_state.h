// The state of the exposure correction: what it carries from one step to the
// next. The radiation is recomputed every N-th step; in the steps between,
// the ratio in "radiation_correction" (exposure_correction_grids.h) and the
// flat radiation of the last recompute are held and the temperature of each
// step is corrected with them. Nothing of it goes into the warm-start file.
#ifndef KORVO_METEO_EXPOSURE_CORRECTION_STATE_H
#define KORVO_METEO_EXPOSURE_CORRECTION_STATE_H

#include <memory>

#include "meteo/exposure_correction_grids.h"
#include "meteo/terrain_shading.h"

struct ExposureCorrectionState {
    // Steps since the last recompute; a recompute is due when it has
    // reached N (so the first step recomputes) [steps].
    int countdown = 0;
    // Clear-sky direct radiation on the flat over the last recomputed step
    // [Wh/m2]; 0: that step had no sun.
    double horizontalTotal = 0.0;
    // "Shadow": shading of the last sub-interval (1 shaded) [-], owned and
    // written. With shading on process 0 it covers every row (the rays
    // cross the whole grid), else the process's rows.
    ExposureOwnGrid shadow;
    int shadowFirstRow = 0, shadowLastRow = 0;
    // The terrain shading of "Shadow" (methods 1 and 2, process 0), else none.
    std::unique_ptr<TerrainShading> shading;
};

#endif
