/*
 * Resolves the input grids by name into plain pointers during set-up, so that the steps need no
 * search. Optional grids that are not found leave their pointers null, which the users of this
 * struct have to test.
 */
#include "meteo/exposure_correction_grids.h"

#include "framework/grids/grid_table_entry.h"
#include "framework/run/part_services.h"

void ExposureCorrectionGrids::lookUp(PartServices& services, bool switchedOn, bool readsTemperature) {
    const int regions = services.findGrid("MPIRegions", false);
    if (regions > 0) mpiRegions = services.run.gridRegistry->entry(regions).grid;
    if (switchedOn) {
        slopeAspect = services.run.gridRegistry->entry(services.requireGrid("slope_aspect")).grid;
        slopeAngle = services.run.gridRegistry->entry(services.requireGrid("slope_angle")).grid;
        // The index is dropped: the call only makes sure that the elevation model exists.
        services.requireGrid("[elevation_model]");
        const int sunshine = services.findGrid("sunshine_duration", false);
        if (sunshine > 0) sunshineDuration = services.run.gridRegistry->entry(sunshine).grid;
    }
    if (!readsTemperature) return;
    int index = services.findGrid("temperature", false);
    if (index == 0) index = services.findGrid("temperature_14", false);
    if (index > 0) temperature = services.run.gridRegistry->entry(index).grid;
}
