// The section "[lake_model]" that the submodels with lakes read: line 1 the
// lake switch, line 2 the initialization method (1 or 2), line 3 the albedo
// and line 4 the roughness length of open water. Line 5 belongs to the routing.
#ifndef KORVO_EVAPORATION_LAKE_MODEL_SECTION_H
#define KORVO_EVAPORATION_LAKE_MODEL_SECTION_H

#include <string>

class modelobject;

struct LakeModelSettings {
    int lakeSwitch = 0;            // 0: lakes are not modelled
    int initializationMethod = 0;  // 1 grids unchanged, 2 DEM, slope and drainage adjusted
    double albedoOpenWater = 0.0;
    double z0OpenWater = 0.0;      // [m]
};

// Reads the section `section` from the control file of `part` (opened and
// closed here). A missing section or value ends the run (exit 17); the file
// cannot be opened: exit 28; an initialization method other than 1 or 2:
// exit 211. Lines 2 to 4 are read only with the switch on.
LakeModelSettings readLakeModelSection(modelobject& part, const std::string& section);

#endif
