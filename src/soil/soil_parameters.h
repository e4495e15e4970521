// The parameters of the soil model: what "[soil_model]" declares
// (soil_definitions.h) in the units the step works in, fixed once the
// set-up has read them, and the per-subbasin constants the set-up derives
// from them and the grids. Both are handed out read-only; nothing in the
// run changes them.
#ifndef KORVO_SOIL_SOIL_PARAMETERS_H
#define KORVO_SOIL_SOIL_PARAMETERS_H

#include <string>
#include <vector>

#include "framework/output/zone_ranking.h"
#include "soil/subbasin_parameters.h"

struct SoilParameters {
    int method = 0;                // 2: delayed baseflow QBB
    SubbasinParameters subbasins;  // the parameter rows, one value per subbasin 1..n
    int storageReadCode = 0;       // 0 cold start, 1 state grids and warm-start file, other: warm-start file only
    std::string storageFileName;   // the warm-start file

    bool delayedBaseflow() const { return method == 2; }
};

// Per subbasin 1..n (index 0 unused), fixed after the set-up.
struct SoilSubbasins {
    int count = 0;                    // n
    std::vector<int> codeToSubbasin;  // subbasin index of every code, 0 for none
    std::vector<ZoneRecord> records;  // the ranking's records 0..n
    std::vector<double> weight;       // W: summed weight of the subbasin's cells
    std::vector<double> lambda;       // mean topographic index [-]
    std::vector<double> Q0;           // saturated-zone outflow at zero deficit [mm/step]
    std::vector<int> glacier;         // 1: a subbasin with glacier cells
};

#endif
