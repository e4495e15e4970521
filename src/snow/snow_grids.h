// Every grid the snow model reads or writes besides its state (snow_state.h),
// looked up once by name in the grid table during the set-up, or when the run
// wires the parts together (never inside the step). "read": the snow model
// only reads it; "written": it changes the cells; a grid of another part that
// the snow model rewrites says so.
#ifndef KORVO_SNOW_SNOW_GRIDS_H
#define KORVO_SNOW_SNOW_GRIDS_H

#include <array>
#include <string>
#include <vector>

#include "framework/grids/grid.h"
#include "framework/run/application_parts.h"
#include "framework/run/owned_grid.h"

class PartServices;

// A grid that is bound when it is already in the grid table and otherwise
// created (or read) and owned.
struct SnowGrid {
    Grid grid = nullptr;
    OwnedGrid owned;
    double* operator[](int row) const { return grid[row]; }
    explicit operator bool() const { return grid != nullptr; }
};

// The grids of the slide methods.
struct SnowSlideGrids {
    // "slidefraction1".."4" at 1..4 (shares towards the cell above, left,
    // right, below [-]) and "slope_angle" [deg], read.
    std::array<Grid, 5> fraction{};
    Grid slopeAngle = nullptr;
    // Owned: "max_deposition" [mm] of the slope and the cells in the order of
    // their elevation, "elev_order_row" and "elev_order_col"; written per step
    // [mm]: "input_mass", "mobile_mass", "deposition".
    OwnedGrid maxDeposition, elevationOrderRow, elevationOrderColumn, inputMass, mobileMass, deposition;
};

// The grids of the glaciers.
struct SnowGlacierGrids {
    // "ice_firn" (1 ice, 2 firn), or "GlacierizedCells" (glacierized fraction
    // [1/1]) with "GlacierCodes" of the dynamic methods (both rewritten at the
    // yearly evaluation); "debris_on_glaciers" [-] optional, read;
    // "global_radiation" (else "Ieff_max") [W/m2] of the radiation methods, read.
    Grid glacier = nullptr, codes = nullptr, debris = nullptr, radiation = nullptr;
    // Owned, written every step: "melt_from_firn" and "melt_from_ice" [mm/step
    // over the glacier part].
    OwnedGrid meltFromFirn, meltFromIce;
    // Dynamic glaciers, owned: the glacier before the evaluation,
    // "GlacierizedCellsOld" and "GlacierCodesOld"; of the step
    // "SnowMelt_onGlacier" and "SnowEvaporation_onGlacier" [mm/step]; energy
    // balance "EnergyBalance_onGlacier" [W/m2], bound or owned.
    OwnedGrid fractionOld, codesOld, meltOnGlacier, evaporationOnGlacier;
    SnowGrid energyOnGlacier;
};

// Permafrost: "ThawCoeffPermaFrost" [m/day^0.5], read; "PermafrostThawDepth"
// [m], written; "root_depth1" [m] of the soil, limited to the thaw depth:
// rewritten.
struct SnowPermafrostGrids {
    Grid thawCoefficient = nullptr, thawDepth = nullptr, rootDepth1 = nullptr;
};

struct SnowGrids {
    // The inputs of the set-up: "albedo", "snow_evaporation", "landuse1..L",
    // and those of the snow method (missing required grids: FATAL entry,
    // exit 33); stepMinutes above 720 needs the night temperature.
    void lookUpInputs(PartServices& services, int landuseLayerCount);
    void lookUpMethodInputs(PartServices& services, int method, double stepMinutes);
    // The glacier grids of the glacier method; returns the file name of the
    // grid that holds the glacier codes ("GlacierCodes" of the dynamic
    // methods, else "ice_firn"), for the messages of its checks.
    std::string lookUpGlaciers(PartServices& services, int glacierMethod);
    // The radiation of the radiation glacier methods (2, 12 and 13).
    void lookUpGlacierRadiation(PartServices& services, int glacierMethod);
    void lookUpPermafrost(PartServices& services);
    // The lake grids of a run with lakes; false without a ponding grid.
    bool lookUpLakes(PartServices& services);
    // The forcing of the step, in the connect stage: the precipitation
    // "throughfall0" (else "precipitation") when interception runs first,
    // else "precipitation"; the snow-canopy grids of the interception where
    // they are registered, and the interception's stores.
    void lookUpStepInputs(PartServices& services, int method, bool interceptionFirst);

    // Input and output: the precipitation of the step [mm/step],
    // "precipitation" (of the interpolator) or "throughfall0" (of the
    // interception). The deposition methods raise it by the snow the wind
    // deposits on the cell, so that the later parts and the outputs of that
    // grid see the precipitation the cell received: rewritten for the rest
    // of the step (the run puts the values before back, InPlaceAdjustments).
    Grid precipitation = nullptr;
    // "Snow_canopy_temperature" (else "corr_temperature", "temperature",
    // "temperature_14") [degC], read; "temperature_night" [degC] of steps
    // above 12 h, read.
    Grid temperature = nullptr, temperatureNight = nullptr;
    // "Snow_canopy_wind" (else "wind_speed") [m/s], all but the degree-day
    // methods; energy balance: "Snow_canopy_rh" (else "air_humidity") [1/1],
    // "Snow_canopy_rad" (else "AspectCorrectedGlobalRadiation") [W/m2 x dt / 60],
    // "cloudiness" [1/1], "surfacetemperature" [degC or K] optional; method 4:
    // "vapor_pressure" [hPa]. All read.
    Grid wind = nullptr, humidity = nullptr, globalRadiation = nullptr, cloudiness = nullptr;
    Grid surfaceTemperatureInput = nullptr, vapourPressure = nullptr;
    // Of the interception's snow canopy where registered: "Snow_canopy_unload_solid"
    // [mm/step] and "Snow_canopy_IR_radiation" [W/m2], read.
    Grid canopyUnload = nullptr, canopyLongwave = nullptr;
    // The interception's stores of the glacier-free part of a cell, as the
    // interception hands them over in the connect stage (none without it),
    // depths over that part [mm]. Rewritten where the glacier evaluation
    // changes a cell's fraction, so that their water stays.
    InterceptionStores interceptionStores;
    // Radiation correction factor of the exposure correction [-], read; set by
    // the run (setRadiationCorrectionGrid).
    Grid radiationCorrection = nullptr;
    // "albedo" [-]: of the land use on bare ground, of the snow else; rewritten.
    Grid albedo = nullptr;
    // "snow_evaporation" [mm/step], optional: sublimation of the energy balance,
    // read and rewritten.
    Grid snowEvaporation = nullptr;
    std::vector<Grid> landuseLayers;  // "landuse1".."landuseL" at 1..L: land-use positions, read
    Grid subbasinCodes = nullptr;     // "zonegrid_soilmodel": subbasin codes (bound by the ranking), read
    Grid depositionIndex = nullptr;   // "deposition_index" [-] of the deposition methods, read
    // Lakes (lake switch on): "lake_codes" and "ponding_storage" (else
    // "ponding_storage_top") [mm], read: a lake holding water gets rain only.
    Grid lakeCodes = nullptr, ponding = nullptr;
    // The soil model's subbasin runoff, row 0 [mm/step]: the outflow of the
    // glacier storages goes in (written) before the soil adds its runoff.
    Grid runoff = nullptr;

    // Outputs the snow model owns and registers, written every step [mm/step]:
    // "snow_fraction" and "rain_fraction" (snowfall and rainfall),
    // "snowcover_outflow" (the water leaving the snow cover, the input of
    // interception or soil) and "melt_from_snowcover" (that outflow where the
    // snow melted).
    OwnedGrid snowfall, rainfall, outflow, meltOutflow;
    // Energy balance: "EnergyBalance" [W/m2], bound or owned.
    SnowGrid energyBalance;

    SnowSlideGrids slides;
    SnowGlacierGrids glaciers;
    SnowPermafrostGrids permafrost;
};

#endif
