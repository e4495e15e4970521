#include "snow/snow_grids.h"

#include "framework/grids/grid_table_entry.h"
#include "framework/run/model_object.h"
#include "snow/snow_cell.h"

namespace {

Grid required(ModelObject& part, const std::string& name) {
    return part.gridRegistry->entry(part.requireGrid(name)).grid;
}

Grid optional(ModelObject& part, const std::string& name) {
    const int index = part.findGrid(name, false);
    return index ? part.gridRegistry->entry(index).grid : nullptr;
}

// The first of the names that is registered (none: FATAL entry, exit 33).
Grid firstOf(ModelObject& part, const std::string& name1, const std::string& name2) {
    return part.gridRegistry->entry(part.requireGridOf3(name1, name2, "ungueltiger_Name")).grid;
}

}  // namespace

void SnowGrids::lookUpInputs(ModelObject& part, int landuseLayerCount) {
    albedo = required(part, "albedo");
    snowEvaporation = optional(part, "snow_evaporation");
    landuseLayers.assign(static_cast<std::size_t>(landuseLayerCount) + 1, nullptr);
    for (int k = 1; k <= landuseLayerCount; ++k)
        landuseLayers[static_cast<std::size_t>(k)] = required(part, "landuse" + std::to_string(k));
}

void SnowGrids::lookUpMethodInputs(ModelObject& part, int method, double stepMinutes) {
    if (meltKind(method) == MeltKind::combinationVapour) vapourPressure = required(part, "vapor_pressure");
    if (stepMinutes > 720.0) temperatureNight = required(part, "temperature_night");
    if (isSlideMethod(method)) {
        for (int k = 1; k <= 4; ++k)
            slides.fraction[static_cast<std::size_t>(k)] = required(part, "slidefraction" + std::to_string(k));
        slides.slopeAngle = required(part, "slope_angle");
    }
    if (isDepositionMethod(method)) depositionIndex = required(part, "deposition_index");
    if (isEnergyBalanceMethod(method)) {
        cloudiness = required(part, "cloudiness");
        surfaceTemperatureInput = optional(part, "surfacetemperature");
    }
}

std::string SnowGrids::lookUpGlaciers(ModelObject& part, int glacierMethod) {
    glaciers.debris = optional(part, "debris_on_glaciers");
    if (glacierMethod > 10) {
        glaciers.glacier = required(part, "GlacierizedCells");
        const int codes = part.requireGrid("GlacierCodes");
        glaciers.codes = part.gridRegistry->entry(codes).grid;
        return part.gridRegistry->entry(codes).fileName;
    }
    const int iceFirn = part.requireGrid("ice_firn");
    glaciers.glacier = part.gridRegistry->entry(iceFirn).grid;
    return part.gridRegistry->entry(iceFirn).fileName;
}

void SnowGrids::lookUpGlacierRadiation(ModelObject& part, int glacierMethod) {
    if (glacierMethod == 2 || glacierMethod > 11)
        glaciers.radiation = part.gridRegistry->entry(part.requireGridOf3("global_radiation", "Ieff_max", "")).grid;
}

void SnowGrids::lookUpPermafrost(ModelObject& part) {
    permafrost.thawCoefficient = required(part, "ThawCoeffPermaFrost");
    permafrost.thawDepth = required(part, "PermafrostThawDepth");
    permafrost.rootDepth1 = required(part, "root_depth1");
}

bool SnowGrids::lookUpLakes(ModelObject& part) {
    lakeCodes = required(part, "lake_codes");
    ponding = optional(part, "ponding_storage");
    if (!ponding) ponding = optional(part, "ponding_storage_top");
    return ponding != nullptr;
}

void SnowGrids::lookUpStepInputs(ModelObject& part, int method, bool interceptionFirst) {
    precipitation =
        interceptionFirst ? firstOf(part, "throughfall0", "precipitation") : required(part, "precipitation");
    canopyUnload = optional(part, "Snow_canopy_unload_solid");
    canopyLongwave = optional(part, "Snow_canopy_IR_radiation");
    if (usesWind(method)) wind = firstOf(part, "Snow_canopy_wind", "wind_speed");
    if (isEnergyBalanceMethod(method)) {
        humidity = firstOf(part, "Snow_canopy_rh", "air_humidity");
        globalRadiation = firstOf(part, "Snow_canopy_rad", "AspectCorrectedGlobalRadiation");
    }
    temperature =
        part.gridRegistry
            ->entry(part.requireGridOf4("Snow_canopy_temperature", "corr_temperature", "temperature", "temperature_14"))
            .grid;
}
