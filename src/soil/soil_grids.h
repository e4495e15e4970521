// Every grid the soil model reads or writes besides its state (soil_state.h),
// looked up once by name in the grid table during the set-up (never inside
// the step). "read": the soil model only reads it; "written": it changes the
// cells; a grid of another part that the soil model rewrites says so.
#ifndef KORVO_SOIL_SOIL_GRIDS_H
#define KORVO_SOIL_SOIL_GRIDS_H

#include <string>
#include <vector>

#include "framework/grids/grid.h"
#include "framework/run/owned_grid.h"

class PartServices;
struct ParameterTables;

// The values a cell of a soil grid may hold: beyond them the step runs to inf
// or nan (an index of 1e30 through the subbasin mean, a field capacity or
// root depth of 1e-320 [subnormal] as a divisor).
struct SoilGridRange {
    double lowest;  // smallest value other than 0
    double highest;
    bool zeroAccepted;     // 0 besides lowest..highest
    const char* accepted;  // what a cell may hold, for messages
    bool holds(double value) const { return (zeroAccepted && value == 0.0) || (value >= lowest && value <= highest); }
};
// ln(a / tan(slope)) [-]: a few units to some 30 on real slopes.
inline constexpr SoilGridRange kTopographicIndexRange{-100.0, 100.0, false, "topographic index from -100 to 100 [-]"};
// nFK [mm]: a root zone of up to 100 m.
inline constexpr SoilGridRange kFieldCapacityRange{1e-6, 1e5, true, "field capacity of 0 or from 1e-06 to 1e+05 [mm]"};
// [m]: the deepest roots reach some 70 m.
inline constexpr SoilGridRange kRootDepthRange{1e-6, 100.0, true, "root depth of 0 or from 1e-06 to 100 [m]"};

struct SoilGrids {
    // Looks up the grids of the set-up by name in the grid registry: the
    // required ones (missing: FATAL entry, exit 33), the optional ones and
    // whether the snow model writes into the runoff array. The input, the
    // lake codes, the infiltration excess and the owned grids are bound
    // where they are chosen or made. The root depths are those of every
    // land-use layer of tables.multilayerLanduse (one layer without it).
    void lookUp(PartServices& services, const ParameterTables& tables);
    // The seven slope-stability grids, when every one is registered.
    void lookUpStability(PartServices& services);

    // Input of the step, chosen in the connect stage (selectInputGrid): "throughfall0",
    // "snowcover_outflow" or "precipitation" [mm/step], read (the share that
    // runs off on snow is taken out of it: written).
    Grid input = nullptr;
    // "infiltration_excess" of the infiltration model [mm/step], read (the
    // soil step sets it to 0 on glacier and lake cells: written).
    Grid infiltrationExcess = nullptr;
    Grid subbasinCodes = nullptr;  // "zonegrid_soilmodel": subbasin codes, read
    // "hydraulic_conductivity": [m/s] on reading, converted in place at the
    // set-up to [mm/step]; read in the step.
    Grid Ks = nullptr;
    // "topographic_faktor": topographic index [-] on reading, converted in
    // place at the set-up to m (TI - lambda) [mm]; read in the step.
    Grid topographicIndex = nullptr;
    // "soil_storage": relative soil moisture SB of the root zone [-], shared
    // with evapotranspiration and the land-use update; read and written.
    Grid soilStorage = nullptr;
    // "available_soil_moisture": nFK [mm], read (a warm start writes it).
    Grid nFK = nullptr;
    // "root_depth1".."root_depthL" [m], read (a warm start writes them).
    std::vector<Grid> rootDepth;
    Grid soilTypes = nullptr;  // "soil_types": positions in the soil table, read
    Grid solidSnow = nullptr;  // "snowstorage_solid" [mm], optional, read
    // "flow_times": travel time [s] on reading, converted in place at the
    // set-up to the flow-travel-time zone of the cell; optional.
    Grid flowTimes = nullptr;
    std::string flowTimesFile;  // its file name, for messages
    Grid iceFirn = nullptr;     // "ice_firn": glacier codes, optional, read
    // "lake_codes" while the lake switch is on, read. With it the set-up
    // converts "max_ponding_storage" from [m] to [mm] in place and, with
    // lake method 2, lowers the elevation model by it [m] (written).
    Grid lakeCodes = nullptr;

    // Slope stability (all seven or none): "root_cohesion", "soil_cohesion"
    // [N/m2], "wet_soil_density" [kg/m3], "internal_friction_angle" [rad],
    // "slope_angle" [deg], "soil_depth" [m], read; "soil_stability_index"
    // [-], written.
    bool stabilityOn = false;
    Grid rootCohesion = nullptr, soilCohesion = nullptr, wetSoilDensity = nullptr, frictionAngle = nullptr,
         soilDepth = nullptr, slopeAngle = nullptr, stabilityIndex = nullptr;

    // Outputs the soil model owns and registers, written every step.
    OwnedGrid directflow;  // "directflow": direct runoff formed on the cell [mm/step]
    OwnedGrid interflow;   // "interflow" [mm/step]
    OwnedGrid peakflow;    // "peakflow": largest direct runoff of the run [mm/step]

    // Runoff per subbasin: rows 0..1, columns 0..n+1, row 0 Q = QD + QI + QB
    // + QBB [mm/step]; written, read by the routing. The snow model, whose
    // step comes first, writes the outflow of its glacier storages into it:
    // the soil then adds its runoff to the entries of glacier subbasins
    // (snowWritesGlacierRunoff) or of every subbasin (snowWritesAllRunoff,
    // dynamic glaciers), and sets the others.
    Grid runoff = nullptr;
    bool snowWritesGlacierRunoff = false;
    bool snowWritesAllRunoff = false;
};

#endif
