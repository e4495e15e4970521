/*
 * Fills the pointers of SoilGrids from the grid registry by name, so that the time steps need no
 * lookups. Required grids come through requireGrid, while optional ones may stay null and have to
 * be tested before use. Two flags derived from the glacier grids tell whether the snow model has
 * already written to the runoff array.
 */
#include "soil/soil_grids.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "framework/grids/grid_table_entry.h"
#include "framework/run/part_services.h"
#include "landuse/multilayer_landuse_entry.h"
#include "landuse/parameter_tables.h"

void SoilGrids::lookUp(PartServices& services, const ParameterTables& tables) {
    Ks = services.run.gridRegistry->entry(services.requireGrid("hydraulic_conductivity")).grid;
    topographicIndex = services.run.gridRegistry->entry(services.requireGrid("topographic_faktor")).grid;
    soilStorage = services.run.gridRegistry->entry(services.requireGrid("soil_storage")).grid;
    nFK = services.run.gridRegistry->entry(services.requireGrid("available_soil_moisture")).grid;
    // The layer count comes from entry 1 of the land-use table and is at least 1. With three
    // layers, root_depth1 to root_depth3 are all required.
    const int layers = tables.multilayerLanduse ? std::max(tables.multilayerLanduse[1].getLayerCount(), 1) : 1;
    rootDepth.clear();
    for (int layer = 1; layer <= layers; ++layer)
        rootDepth.push_back(
            services.run.gridRegistry->entry(services.requireGrid("root_depth" + std::to_string(layer))).grid);
    soilTypes = services.run.gridRegistry->entry(services.requireGrid("soil_types")).grid;
    solidSnow = services.optionalGrid("snowstorage_solid");
    flowTimes = services.optionalGrid("flow_times");
    iceFirn = services.optionalGrid("ice_firn");
    const bool snowGlaciers = services.findGrid("melt_from_ice", false) != 0;
    // The snow model, set up before, runs static glaciers with their outflow
    // storages exactly when it registered "melt_from_ice".
    snowWritesGlacierRunoff = iceFirn && snowGlaciers;
    // Dynamic glaciers ("GlacierizedCells" without "ice_firn") change their
    // cells once a year: the snow model then writes every subbasin's entry
    // (0 without glacier) before the soil adds the runoff of its cells.
    snowWritesAllRunoff = !iceFirn && services.optionalGrid("GlacierizedCells") && snowGlaciers;
    flowTimesFile =
        flowTimes ? services.run.gridRegistry->entry(services.findGrid("flow_times", false)).fileName : std::string();
}

void SoilGrids::lookUpStability(PartServices& services) {
    const char* const names[] = {"root_cohesion", "soil_cohesion", "wet_soil_density",    "internal_friction_angle",
                                 "soil_depth",    "slope_angle",   "soil_stability_index"};
    // Runs parallel to names: the grid found under names[g] goes to targets[g], so both lists need
    // the same order.
    Grid* const targets[] = {&rootCohesion, &soilCohesion, &wetSoilDensity, &frictionAngle,
                             &soilDepth,    &slopeAngle,   &stabilityIndex};
    int found[7] = {};
    for (int g = 0; g < 7; ++g) found[g] = services.findGrid(names[g], false);
    // findGrid gives 0 for a grid that is not registered. With six of the seven present the
    // stability part stays off and no pointer is set, not even for those found.
    stabilityOn = std::all_of(std::begin(found), std::end(found), [](int index) { return index > 0; });
    if (!stabilityOn) return;
    for (int g = 0; g < 7; ++g) *targets[g] = services.run.gridRegistry->entry(found[g]).grid;
}
