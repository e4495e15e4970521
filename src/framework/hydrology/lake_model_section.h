// The section "[lake_model]" that the evapotranspiration, snow, soil and
// routing models each read for themselves: line 1 the lake switch, line 2 the
// initialization method (1 no change of grids, 2 the elevation model is
// lowered by the lake depth), line 3 Albedo_OpenWater, line 4 z0_OpenWater,
// line 5 readgrids. Lakes exist only where the grid "lake_codes" is
// registered; without it the section is not read and lakes stay off.
#ifndef KORVO_FRAMEWORK_LAKE_MODEL_SECTION_H
#define KORVO_FRAMEWORK_LAKE_MODEL_SECTION_H

#include <string>

class ControlFileCursor;
class DiagnosticsStream;
class GridRegistry;

struct SectionDefinition;

// The declared lines 1 to 5 of "[lake_model]".
const SectionDefinition& lakeModelLines();

struct LakeModelSection {
    // Lines a model reads besides the switch; the others are skipped.
    enum Lines { kMethod = 1, kOpenWater = 2, kReadGrids = 4 };

    bool lakeGridFound = false;    // "lake_codes" is registered
    int lakeSwitch = 0;            // 0: lakes off
    int initializationMethod = 0;  // 1 or 2 (checkInitializationMethod)
    double albedoOpenWater = 0.0;
    double z0OpenWater = 0.0;  // roughness length of open water [m]
    int readGrids = 0;

    // Without "lake_codes" in the registry: the entry "INFO: no LAKE-grid was found in
    // <module>\nLake modelling is switched off for <module>." and nothing
    // read. Otherwise opens the cursor's control file again (exit 28), finds
    // `section` (required: exit 17), reads the switch ("flow control
    // parameter for ") and, with the switch on, the lines asked for by
    // `lines` ("initialization method for ", "Albedo_OpenWater for ",
    // "z0_OpenWater for ", "readgrids for "; exit 17 when unreadable), then
    // closes the control file ("FATAL: error closing <file>after reading
    // initialization method for <section>", exit 11).
    static LakeModelSection read(ControlFileCursor& cursor, const GridRegistry* registry, const std::string& section,
                                 int lines);

    // A method other than 1 or 2 ends the run with its FATAL entry, exit 211.
    void checkInitializationMethod(DiagnosticsStream* diagnostics, const std::string& section) const;
};

#endif
