// Every grid the evapotranspiration model reads or writes besides its state
// (evapotranspiration_state.h), looked up by name in the grid table during
// the set-up and the connect stage, before the first step (never inside a
// step). "read": the model
// only reads it; "written": it changes the cells; a grid of another part
// that it rewrites says so. Layer lists run 1..L (element 0 unused unless
// said) or 0..L, layer 0 the whole cell.
#ifndef KORVO_EVAPORATION_EVAPOTRANSPIRATION_GRIDS_H
#define KORVO_EVAPORATION_EVAPOTRANSPIRATION_GRIDS_H

#include <vector>

#include "framework/grids/grid.h"

struct EvapotranspirationGrids {
    // Which optional inputs exist for the method (the radiation model runs
    // without a measured radiation).
    bool hasAirPressure = false, hasRadiation = false, hasSunshine = false, hasHumidity = false,
         hasVapourPressure = false, hasNetRadiation = false;

    // "corr_temperature" (else "temperature"; method 4 "temperature_14")
    // [degC]; "temperature_night" [degC] for method 1 with steps over 12 h,
    // else the same grid. Read, and with that daily step rewritten for the
    // rest of the step (the run puts the values before back,
    // InPlaceAdjustments): the day cycle raises the day's temperature and
    // lowers the night's by the day's amplitude (evaporation, snow and soil
    // then take the two parts).
    Grid temperature = nullptr, temperatureNight = nullptr;
    // Per layer 1..L, read: "landuse<k>" (positions in the land-use table),
    // "leaf_area_index<k>" [-], "vegetation_coverage_degree<k>" [-],
    // "SurfaceCanopyResistance<k>" [s/m], "SurfaceIntercepResistance<k>"
    // [s/m], "RoughnessLength<k>" [m]; landuse[0]: "landuse" (positions in
    // the multilayer table) with L > 1. "root_depth<k>" [m] is required at
    // the set-up but not read (missing: the set-up fails).
    std::vector<Grid> landuse, lai, rootDepth, cover, rsc, ri, z0;
    // Method 1, read: "wind_speed" [m/s], "SurfaceEvaporationResistance" [s/m].
    Grid wind = nullptr, evaporationResistance = nullptr;
    // Methods 1 and 3, read: "albedo" [-]; "net_radiation" or
    // "global_radiation" [Wh/m2 per step] and "sunshine_duration" [-] where
    // they exist. The radiation grid is rewritten while the exposure
    // correction runs: for the rest of the step (the run puts the values
    // before back, InPlaceAdjustments) it holds the radiation corrected for
    // the cell's slope and aspect.
    Grid albedo = nullptr, radiation = nullptr, sunshine = nullptr;
    // Methods 1 and 4, read: "vapor_pressure" [hPa] and "air_humidity" [-]
    // (method 4 "vapor_pressure_14", "air_humidity_14"); method 1
    // "air_pressure" [hPa] where it exists.
    Grid vapourPressure = nullptr, humidity = nullptr, airPressure = nullptr;
    // "GlacierizedCells" or else "ice_firn": glacierised share of the cell
    // [-], optional, read.
    Grid glacier = nullptr;
    Grid mpiRegions = nullptr;  // "MPIRegions": the cells of this process, optional, read

    // Bound in the connect stage. Of the soil model: "soil_storage" [mm] and
    // "available_soil_moisture" [mm] where they exist, rewritten (the real
    // transpiration and soil evaporation are withdrawn from the relative
    // soil moisture). Of the exposure correction: its radiation correction
    // factor [-], read. Of the snow model: its solid snow storage [mm],
    // rewritten (snow evaporation).
    Grid soilStorage = nullptr, availableSoilMoisture = nullptr, radiationCorrection = nullptr, snowStorage = nullptr;
    // With the lake model: "lake_codes" (read) and "ponding_storage" (else
    // "ponding_storage_top") [mm], rewritten (lake cells evaporate from it).
    Grid lakeCodes = nullptr, ponding = nullptr;
    // Of the snow model with dynamic glaciers, looked up in the connect
    // stage with its storage (setSnowStorageGrid):
    // "SolidSnowStorage_onGlacier" [mm] and "SnowEvaporation_onGlacier"
    // [mm/step], both rewritten.
    Grid glacierSolidSnow = nullptr, glacierSnowEvaporation = nullptr;
    // Of the interception model (created after this one), looked up in the
    // connect stage (connectInterception): "interception_evaporation0"
    // [mm/step], read.
    Grid interceptionEvaporation = nullptr;

    // Outputs the model owns and registers, written every step, per layer
    // 0..L: "pot_transpiration<k>", "real_transpiration<k>" and
    // "potential_InterceptionEvap<k>" [mm/step].
    std::vector<Grid> potTranspiration, realTranspiration, potInterception;
    // Owned and written: "potential_evaporation", "real_evaporation",
    // "snow_evaporation" [mm/step], "AspectCorrectedGlobalRadiation"
    // [Wh/m2 per step] and "cloudiness" [-]. "potential_evaporation" and the
    // "pot_transpiration<k>" lose the snow evaporation (computeSnowEvaporation)
    // and are rewritten by the interception model.
    Grid potentialEvaporation = nullptr, realEvaporation = nullptr, snowEvaporation = nullptr;
    Grid correctedRadiation = nullptr, cloudiness = nullptr;
};

#endif
