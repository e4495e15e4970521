// The parts of a run that Korvo does not have yet. Their places stay empty,
// but a control file that switches one of them on must never run on as if
// nothing were asked: the water balance would silently not be computed.
//
// A submodel (snow, interception, routing) only uses the forcing: switched
// on, it gets a WARNING entry and the run goes on without it.
//
// The switch is the first value of the part's own section, read as the part
// itself reads it. A switch of 0 or a missing section leaves the run as it
// is. Failures are thrown as integers: 28 the control file cannot be opened,
// 17 the switch cannot be read.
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

// The absent submodels.
extern const AbsentPart kSnowModel;
extern const AbsentPart kRoutingModel;

// WARNING entry when the submodel is switched on; the run goes on.
void warnSwitchedOnSubmodel(const PartArguments& arguments, const AbsentPart& submodel);

#endif
