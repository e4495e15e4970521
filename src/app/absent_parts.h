// The parts of a run that Korvo does not have yet. Their places stay empty,
// but a control file that switches one of them on must never run on as if
// nothing were asked: the forcing grids would come out uncorrected without a
// word, or the water balance would silently not be computed.
//
// - A meteorological correction (precipitation correction, regional
//   superposition, exposure correction of radiation and temperature) changes
//   the forcing itself: switched on, it ends the run at start-up with a FATAL
//   entry "... is not available yet" and the code 103.
// - A submodel (evapotranspiration, snow, interception, soil, infiltration,
//   point output, data assimilation) only uses the forcing:
//   switched on, it gets a WARNING entry and the run goes on without it.
//
// The switch is the first value of the part's own section, read as the part
// itself reads it. A switch of 0 or a missing section leaves the run as it
// is. Failures are thrown as integers: 28 the control file cannot be opened,
// 17 the switch cannot be read, 103 a correction is switched on.
#ifndef KORVO_APP_ABSENT_PARTS_H
#define KORVO_APP_ABSENT_PARTS_H

#include "framework/application_parts.h"

// An absent part: its module name (the section "[<module>]"), what the
// diagnostics call it, and the label of its switch in a read error.
struct AbsentPart {
    const char* module;
    const char* description;
    const char* switchLabel;
};

// The absent corrections.
extern const AbsentPart kPrecipitationCorrection;
extern const AbsentPart kRegionalSuperposition;
extern const AbsentPart kExposureCorrection;

// The absent submodels. The soil part has two sections: "[soil_model]" and
// "[infiltration_model]" in front of it.
extern const AbsentPart kEvapotranspiration;
extern const AbsentPart kSnowModel;
extern const AbsentPart kInterceptionModel;
extern const AbsentPart kSoilModel;
extern const AbsentPart kInfiltrationModel;
extern const AbsentPart kPointOutput;
extern const AbsentPart kDataAssimilation;

// In the control file of the run (the intern file of the settings): FATAL
// entry and throw 103 when the correction is switched on.
void refuseSwitchedOnCorrection(const PartArguments& arguments, const AbsentPart& correction);

// WARNING entry when the submodel is switched on; the run goes on.
void warnSwitchedOnSubmodel(const PartArguments& arguments, const AbsentPart& submodel);

#endif
