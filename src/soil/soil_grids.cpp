#include "soil/soil_grids.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "framework/grids/grid_table_entry.h"
#include "framework/run/model_object.h"
#include "landuse/multilayer_landuse_entry.h"

void SoilGrids::lookUp(ModelObject& part) {
    Ks = part.gridRegistry->entry(part.requireGrid("hydraulic_conductivity")).grid;
    topographicIndex = part.gridRegistry->entry(part.requireGrid("topographic_faktor")).grid;
    soilStorage = part.gridRegistry->entry(part.requireGrid("soil_storage")).grid;
    nFK = part.gridRegistry->entry(part.requireGrid("available_soil_moisture")).grid;
    const int layers =
        part.tables.multilayerLanduse ? std::max(part.tables.multilayerLanduse[1].getLayerCount(), 1) : 1;
    rootDepth.clear();
    for (int layer = 1; layer <= layers; ++layer)
        rootDepth.push_back(part.gridRegistry->entry(part.requireGrid("root_depth" + std::to_string(layer))).grid);
    soilTypes = part.gridRegistry->entry(part.requireGrid("soil_types")).grid;
    solidSnow = part.optionalGrid("snowstorage_solid");
    flowTimes = part.optionalGrid("flow_times");
    iceFirn = part.optionalGrid("ice_firn");
    const bool snowGlaciers = part.findGrid("melt_from_ice", false) != 0;
    // The snow model, set up before, runs static glaciers with their outflow
    // storages exactly when it registered "melt_from_ice".
    snowWritesGlacierRunoff = iceFirn && snowGlaciers;
    // Dynamic glaciers ("GlacierizedCells" without "ice_firn") change their
    // cells once a year: the snow model then writes every subbasin's entry
    // (0 without glacier) before the soil adds the runoff of its cells.
    snowWritesAllRunoff = !iceFirn && part.optionalGrid("GlacierizedCells") && snowGlaciers;
    flowTimesFile = flowTimes ? part.gridRegistry->entry(part.findGrid("flow_times", false)).fileName : std::string();
}

void SoilGrids::lookUpStability(ModelObject& part) {
    const char* const names[] = {"root_cohesion", "soil_cohesion", "wet_soil_density",    "internal_friction_angle",
                                 "soil_depth",    "slope_angle",   "soil_stability_index"};
    Grid* const targets[] = {&rootCohesion, &soilCohesion, &wetSoilDensity, &frictionAngle,
                             &soilDepth,    &slopeAngle,   &stabilityIndex};
    int found[7] = {};
    for (int g = 0; g < 7; ++g) found[g] = part.findGrid(names[g], false);
    stabilityOn = std::all_of(std::begin(found), std::end(found), [](int index) { return index > 0; });
    if (!stabilityOn) return;
    for (int g = 0; g < 7; ++g) *targets[g] = part.gridRegistry->entry(found[g]).grid;
}
