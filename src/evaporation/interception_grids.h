// Every grid the interception model reads or writes besides its state
// (interception_state.h), looked up once by name in the grid table during
// the set-up (never inside the step). "read": the model only reads it;
// "written": it changes the cells; a grid of another part that it rewrites
// says so. Layer lists run 1..N (element 0 unused) or 0..N, layer 0 the
// whole cell.
#ifndef KORVO_EVAPORATION_INTERCEPTION_GRIDS_H
#define KORVO_EVAPORATION_INTERCEPTION_GRIDS_H

#include <array>
#include <vector>

#include "framework/grids/grid.h"

namespace interception_canopy {

// The grids of the snow canopy and the canopy energy balance, in the order
// of their grid-table entries.
enum CanopyGrid {
    kLoad,
    kAlbedo,
    kAge,
    kSublimation,
    kUnloadSolid,
    kUnloadLiquid,
    kSubCanopyTemperature,
    kSubCanopyHumidity,
    kSubCanopyRadiation,
    kSubCanopyWind,
    kLongwave,
    kEnergyBalance,
    kCanopyTemperature,
    kCanopyTemperatureOld,
    kSpare,
    kCanopyGridCount
};

}  // namespace interception_canopy

struct InterceptionGrids {
    // Input of the step [mm/step], read: methods 1 and 2 "snowcover_outflow"
    // (else "precipitation"), methods 11 and above "precipitation".
    Grid input = nullptr;
    // Per layer 1..N, read: "landuse<k>" (positions in the land-use table),
    // "leaf_area_index<k>" [-], "vegetation_coverage_degree<k>" [-],
    // "RoughnessLength<k>" [m].
    std::vector<Grid> landuse, lai, cover, z0;
    // Per layer 0..N: "pot_transpiration<k>" [mm/step], rewritten (the
    // evapotranspiration's grid loses what the storage evaporates);
    // "potential_InterceptionEvap<k>" [mm/step], read.
    std::vector<Grid> potTranspiration, potInterception;
    // Required at the set-up but not read (missing: exit 33):
    // "SurfaceCanopyResistance<k>", "SurfaceIntercepResistance<k>" (1..N),
    // "real_transpiration<k>" (0..N) and the elevation model.
    // "GlacierizedCells" or else "ice_firn": glacierised share of the cell
    // [-], optional, read.
    Grid glacier = nullptr;
    Grid mpiRegions = nullptr;  // "MPIRegions": the cells of this process, optional, read

    // Snow canopy (methods 21 and above), read: "corr_temperature" (else
    // "temperature", "temperature_14") [degC], "AspectCorrectedGlobalRadiation"
    // [W/m2], "wind_speed" [m/s], "air_humidity" [-], "cloudiness" [-].
    Grid temperature = nullptr, radiation = nullptr, wind = nullptr, humidity = nullptr, cloudiness = nullptr;
    // A running snow model ("snowcover_outflow" registered) takes the snow
    // the canopy unloads; without one it reaches the ground as water.
    bool snowModelTakesSnow = false;
    // Canopy energy balance (methods 31 and 32), of the snow model, read:
    // "albedo" [-], "snow_storage_total" [mm], "surftemp" [degC].
    Grid albedo = nullptr, snowStorageTotal = nullptr, surfaceTemperature = nullptr;

    // Outputs the model owns and registers, written every step, per layer
    // 0..N: "interception_evaporation<k>" [mm/step] and "throughfall<k>"
    // [mm/step]; "throughfall0" is what reaches the ground.
    std::vector<Grid> evaporation, throughfall;
    // Snow canopy, owned and written, by CanopyGrid: "Snow_canopy_load" [mm],
    // "Snow_canopy_albedo" [-], "Snow_canopy_age" [steps], "Snow_canopy_sublim",
    // "Snow_canopy_unload_solid", "Snow_canopy_unload_liquid" [mm/step], the
    // sub-canopy "Snow_canopy_temperature" [degC], "Snow_canopy_rh" [-],
    // "Snow_canopy_rad" [W/m2], "Snow_canopy_wind" [m/s],
    // "Snow_canopy_IR_radiation" [W/m2]; with the energy balance
    // "Canopy_Energy_balance" [W/m2], "CEB_Canopy_Temperature",
    // "CEB_Canopy_Temperature_Old" [K] and "CEB_DUMMY". Load, albedo, age
    // and the old canopy temperature are state (interception_state.h).
    std::array<Grid, interception_canopy::kCanopyGridCount> canopy{};
};

#endif
