// The state of the snow model: what carries water or memory from one step to
// the next. A warm start restores it: the snow cover grids (and the on-glacier
// grids and firn stack of dynamic glaciers) from their files with readgrid 1
// (resp. the glacier readgrid 1); the outflows of the glacier storages and the
// volumes of the dynamic glaciers from the snow section of the warm-start file
// (snow_model_storage.cpp). The glacier areas per subbasin follow the glacier
// grid: worked out at the set-up and anew at every evaluation of dynamic
// glaciers.
#ifndef KORVO_SNOW_SNOW_STATE_H
#define KORVO_SNOW_SNOW_STATE_H

#include <memory>
#include <optional>
#include <vector>

#include "framework/run/owned_grid.h"
#include "snow/dynamic_glacier_cell.h"
#include "snow/glacier_geometry.h"
#include "snow/snow_grids.h"

// Dynamic glaciers: the glacier part of a cell keeps its own snow cover and
// firn (depths [mm] over the glacierized fraction g).
struct DynamicGlacierState {
    FirnStack firnStack;  // layers 1..L [mm], layer 0 their sum
    OwnedGrid firnGrid;   // "firn_WE_stack": layer 0 of the firn stack
    // "GlacierMassBalance", "OldGlacierMassBalance" [mm over the glacier part]
    // and the snow on the glacier "SolidSnowStorage_onGlacier",
    // "LiquidSnowStorage_onGlacier", "TotalSnowStorage_onGlacier" [mm].
    OwnedGrid massBalance, oldMassBalance, solidOnGlacier, liquidOnGlacier, totalOnGlacier;
    // Energy-balance snow methods: "surftemp_onGlacier", "snowtemp_onGlacier" [K].
    SnowGrid surfTempOnGlacier, snowTempOnGlacier;
    // The glaciers with their volumes and areas of the last evaluation.
    std::unique_ptr<GlacierGeometry> geometry;
    // The model year of the evaluations, set at the first step.
    std::optional<GlacierEvaluationDay> evaluationDay;
    // Per subbasin: firn that turned into ice at the yearly firn shift, summed
    // over the run [mm x relative cell area, over the subbasin's cells].
    std::vector<double> firnToIce;
};

struct SnowState {
    // The snow cover of the cell (of its glacier-free part with dynamic
    // glaciers, as depths over that part) [mm]: "snowstorage_solid",
    // "snowstorage_liquid", "snow_storage_total"; "days_snow" (1 / steps per
    // day while the cover exceeds 5 mm) and "snow_age" [days].
    SnowGrid solid, liquid, total, snowDays, snowAge;
    // Energy-balance methods: "snowtemp" and "surftemp" [K].
    SnowGrid snowTemperature, surfaceTemperature;

    // Per subbasin 0..n: outflows of the three linear storages of the glacier
    // (ice, firn, snow on the glacier) [mm/step over the glacier].
    std::vector<double> Qice, Qfirn, Qsnow;
    // Per subbasin 0..n: 1 for a subbasin with glacier cells, and its
    // glacierized and glacier-free areas [relative cell areas].
    std::vector<int> glacierSubbasin;
    std::vector<double> glacierArea, glacierFreeArea;

    // Dynamic glaciers.
    DynamicGlacierState glacier;

    // Permafrost: "SnowFreeDaysGrid" and "SnowCoverDaysGrid" [days].
    SnowGrid snowFreeDays, snowCoverDays;
};

#endif
