// Every grid and hand-over the routing model reads or writes, looked up once
// during the set-up (the constructor and initLakeGrids, before the connect
// stage; never inside the step). "read": the routing only reads it;
// "written": a grid of the routing's own that it fills; "rewritten": a grid
// of another part whose cells the routing changes. The routing sections
// keep their own flows (flow_arrays.h); the state a warm start restores is
// written and read by routing_state.cpp.
#ifndef KORVO_ROUTING_ROUTING_MODEL_GRIDS_H
#define KORVO_ROUTING_ROUTING_MODEL_GRIDS_H

#include "framework/grids/grid.h"
#include "framework/run/owned_grid.h"
#include "routing/reservoir.h"

struct RoutingGrids {
    // "zonegrid_soilmodel": the subbasin codes of the cells, read.
    Grid subbasinCodes = nullptr;
    // Hand-over of the soil model (setSubbasinRunoff): runoff per subbasin,
    // rows 0 (water) and 1, columns 1..n [mm/step], read every step.
    Grid runoff = nullptr;
    // "PrecOnLakes": the water reaching the lake cells in the step [mm/step],
    // owned and registered by the routing unless a part before registered
    // it; written every step while the lake switch is on (the lake input
    // copied onto the lake cells). One registered before is only read.
    OwnedGrid precOnLakes;
    // Grid-table positions (0: none) of "lake_codes" (lake codes, read) and
    // of the lake input "snowcover_outflow", "throughfall0" or
    // "precipitation" [mm/step], read: copied to "PrecOnLakes" on lake cells.
    int lakeCodesIndex = 0;
    int lakeInputIndex = 0;
    // The grids of the lakes, handed to every reservoir (reservoir.h), bound
    // only while some routing section has a reservoir. Read: "lake_codes",
    // "max_ponding_storage" [mm], the zone grid, "[elevation_model]"
    // [m a.s.l.], "real_transpiration0" [mm/step], optional
    // "interception_evaporation0" and "snow_evaporation" [mm/step],
    // "PrecOnLakes" [mm/step], optional "q_downext" and "baseflow" [m/s].
    // Rewritten: "ponding_storage" [mm], the water on the lake cells, which
    // the reservoirs set from the lake level (reservoir_lake.cpp) at the
    // set-up, every step and when an assimilation sets the level.
    Reservoir::LakeGrids lakes;
};

#endif
