// The state of the soil model: the storages that carry water or memory from
// one step to the next, and the subbasin outflows of the last step. A warm
// start restores it: the cell storages SD..SSP from the state grids (read
// code 1); SBold, SDmean, QD, QDinflow, QBB and the flow-travel-time zones
// from the soil section of the warm-start file (soil_model_storage.cpp).
// QI, QB, QBBrechargeMean and drainageMean are worked out anew every step.
#ifndef KORVO_SOIL_SOIL_STATE_H
#define KORVO_SOIL_SOIL_STATE_H

#include <vector>

#include "framework/run/owned_grid.h"
#include "soil/flow_time_zones.h"

struct SoilState {
    // Cell storages (soil_cell.h), grids the soil model owns and registers.
    OwnedGrid SD;                     // "saturation_deficite": local saturation deficit [mm]
    OwnedGrid SUZ;                    // "unsaturated_zone_storage" [mm]
    OwnedGrid SIF;                    // "interflow_storage" [mm]
    OwnedGrid inactiveSoilMoisture;   // "inaktive_soil_moisture" [-]
    OwnedGrid inactiveFieldCapacity;  // "inaktive_field_capacity" [mm]
    OwnedGrid SSP;                    // "saturated_soil_partition" [-]
    OwnedGrid SBold;                  // "soil_storage_old": soil moisture after the last step's input [-]

    // Per subbasin 1..n (index 0 unused).
    std::vector<double> SDmean;           // mean saturation deficit [mm]
    std::vector<double> QD;               // direct flow out of its linear store [mm/step]
    std::vector<double> QDinflow;         // direct flow arriving at the store [mm/step]
    std::vector<double> QI;               // interflow [mm/step]
    std::vector<double> QB;               // baseflow [mm/step]
    std::vector<double> QBB;              // delayed baseflow out of its linear store [mm/step]
    std::vector<double> QBBrechargeMean;  // recharge of the delayed-baseflow store [mm/step]
    std::vector<double> drainageMean;     // drainage into the saturated zone [mm/step]

    // Direct runoff on its way to the subbasin outlets.
    FlowTimeZones zones;
};

#endif
