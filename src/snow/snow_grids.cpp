/*
 * Fills the handles of SnowGrids from the grid table, each by the name under which a grid is
 * registered. Which names are demanded depends on the snow method, the glacier method and the step
 * length, so a run needs only the inputs its methods use. An optional grid that is not registered
 * leaves a null handle, which is the sign for the model to do without it. The step inputs come
 * last, in the connect stage, because their choice depends on whether interception runs first.
 */
#include "snow/snow_grids.h"

#include <string>

#include "framework/grids/grid_table_entry.h"
#include "framework/run/part_services.h"
#include "snow/snow_cell.h"

namespace {

Grid required(PartServices& services, const std::string& name) {
    return services.run.gridRegistry->entry(services.requireGrid(name)).grid;
}

// Index 0 means that no grid has the name.
Grid optional(PartServices& services, const std::string& name) {
    const int index = services.findGrid(name, false);
    return index ? services.run.gridRegistry->entry(index).grid : nullptr;
}

// The first of the names that is registered (none: FATAL entry, exit 33).
Grid firstOf(PartServices& services, const std::string& name1, const std::string& name2) {
    // The lookup takes three names; the third is a filler, so that only the first two count, in
    // this order.
    return services.run.gridRegistry->entry(services.requireGridOf3(name1, name2, "ungueltiger_Name")).grid;
}

}  // namespace

void SnowGrids::lookUpInputs(PartServices& services, int landuseLayerCount) {
    albedo = required(services, "albedo");
    snowEvaporation = optional(services, "snow_evaporation");
    // One element more than there are layers: entry 0 stays null and layer k sits at index k.
    landuseLayers.assign(static_cast<std::size_t>(landuseLayerCount) + 1, nullptr);
    for (int k = 1; k <= landuseLayerCount; ++k)
        landuseLayers[static_cast<std::size_t>(k)] = required(services, "landuse" + std::to_string(k));
}

void SnowGrids::lookUpMethodInputs(PartServices& services, int method, double stepMinutes) {
    if (meltKind(method) == MeltKind::combinationVapour) vapourPressure = required(services, "vapor_pressure");
    // A step of exactly 720 minutes still does without the night temperature; a daily step of 1440
    // needs it.
    if (stepMinutes > 720.0) temperatureNight = required(services, "temperature_night");
    if (isSlideMethod(method)) {
        for (int k = 1; k <= 4; ++k)
            slides.fraction[static_cast<std::size_t>(k)] = required(services, "slidefraction" + std::to_string(k));
        slides.slopeAngle = required(services, "slope_angle");
    }
    if (isDepositionMethod(method)) depositionIndex = required(services, "deposition_index");
    if (isEnergyBalanceMethod(method)) {
        cloudiness = required(services, "cloudiness");
        surfaceTemperatureInput = optional(services, "surfacetemperature");
    }
}

std::string SnowGrids::lookUpGlaciers(PartServices& services, int glacierMethod) {
    glaciers.debris = optional(services, "debris_on_glaciers");
    // The dynamic methods keep fraction and codes in two grids. For the others "ice_firn" is both,
    // and glaciers.codes stays null.
    if (glacierMethod > 10) {
        glaciers.glacier = required(services, "GlacierizedCells");
        const int codes = services.requireGrid("GlacierCodes");
        glaciers.codes = services.run.gridRegistry->entry(codes).grid;
        return services.run.gridRegistry->entry(codes).fileName;
    }
    const int iceFirn = services.requireGrid("ice_firn");
    glaciers.glacier = services.run.gridRegistry->entry(iceFirn).grid;
    return services.run.gridRegistry->entry(iceFirn).fileName;
}

void SnowGrids::lookUpGlacierRadiation(PartServices& services, int glacierMethod) {
    // Method 11 is dynamic too but needs no radiation, hence the limit above 11 and not above 10.
    if (glacierMethod == 2 || glacierMethod > 11)
        glaciers.radiation =
            services.run.gridRegistry->entry(services.requireGridOf3("global_radiation", "Ieff_max", "")).grid;
}

void SnowGrids::lookUpPermafrost(PartServices& services) {
    permafrost.thawCoefficient = required(services, "ThawCoeffPermaFrost");
    permafrost.thawDepth = required(services, "PermafrostThawDepth");
    permafrost.rootDepth1 = required(services, "root_depth1");
}

// Without "lake_codes" the run ends in the lookup itself; only the ponding grid is reported by the
// return value.
bool SnowGrids::lookUpLakes(PartServices& services) {
    lakeCodes = required(services, "lake_codes");
    ponding = optional(services, "ponding_storage");
    if (!ponding) ponding = optional(services, "ponding_storage_top");
    return ponding != nullptr;
}

void SnowGrids::lookUpStepInputs(PartServices& services, int method, bool interceptionFirst) {
    precipitation =
        interceptionFirst ? firstOf(services, "throughfall0", "precipitation") : required(services, "precipitation");
    canopyUnload = optional(services, "Snow_canopy_unload_solid");
    canopyLongwave = optional(services, "Snow_canopy_IR_radiation");
    if (usesWind(method)) wind = firstOf(services, "Snow_canopy_wind", "wind_speed");
    if (isEnergyBalanceMethod(method)) {
        humidity = firstOf(services, "Snow_canopy_rh", "air_humidity");
        globalRadiation = firstOf(services, "Snow_canopy_rad", "AspectCorrectedGlobalRadiation");
    }
    // The names stand in order of preference: the first one registered is taken, so the air below
    // the snow canopy goes before the corrected and the plain temperature.
    temperature = services.run.gridRegistry
                      ->entry(services.requireGridOf4("Snow_canopy_temperature", "corr_temperature", "temperature",
                                                      "temperature_14"))
                      .grid;
}
