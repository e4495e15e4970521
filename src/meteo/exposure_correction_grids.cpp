#include "meteo/exposure_correction_grids.h"

#include "framework/grids/grid_table_entry.h"
#include "framework/run/model_object.h"

void ExposureCorrectionGrids::lookUp(ModelObject& part, bool switchedOn, bool readsTemperature) {
    const int regions = part.findGrid("MPIRegions", false);
    if (regions > 0) mpiRegions = part.gridRegistry->entry(regions).grid;
    if (switchedOn) {
        slopeAspect = part.gridRegistry->entry(part.requireGrid("slope_aspect")).grid;
        slopeAngle = part.gridRegistry->entry(part.requireGrid("slope_angle")).grid;
        part.requireGrid("[elevation_model]");
        const int sunshine = part.findGrid("sunshine_duration", false);
        if (sunshine > 0) sunshineDuration = part.gridRegistry->entry(sunshine).grid;
    }
    if (!readsTemperature) return;
    int index = part.findGrid("temperature", false);
    if (index == 0) index = part.findGrid("temperature_14", false);
    if (index > 0) temperature = part.gridRegistry->entry(index).grid;
}
