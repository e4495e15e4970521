// What the tracer set-up reads of one substance carried with the water, and
// what the submodels' tracer set-up derives from it.
#ifndef KORVO_FRAMEWORK_TRACER_SUBSTANCE_H
#define KORVO_FRAMEWORK_TRACER_SUBSTANCE_H

#include <string>

struct TracerSpec {
    std::string name;     // short name: first three characters of the line, lower case, "_"-padded
    int radioactive = 0;  // 1 "radioactive", 0 "non_radioactive"
    int evaporating = 0;  // 1 "evaporating", 0 "non_evaporating"
    double min_conc = 0.0;
    double max_conc = 0.0;      // its unit is checked, not stored
    double half_time = 0.0;     // half time of a radioactive tracer [d]; -9999 otherwise
    double gwini = 0.0;         // initial concentration in the groundwater
    double soilini = 0.0;       // initial concentration in the soil
    double decayPerStep = 0.0;  // set by the submodels' tracer set-up
    std::string path;           // "path =": directory of the tracer's output files
    std::string statext;        // "statext =": extension of its statistics files
    std::string gridext;        // "gridext =": extension of its grid files
    int statcode = 0;           // statistics code of its statistics files
    int gridcode = 0;
};

#endif
