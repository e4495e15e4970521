// The regional superposition in its place in the run.
#ifndef KORVO_METEO_REGIONAL_SUPERPOSITION_PART_H
#define KORVO_METEO_REGIONAL_SUPERPOSITION_PART_H

#include "framework/run/application_parts.h"
#include "framework/run/calendar.h"
#include "framework/run/model_object_part.h"
#include "meteo/regional_superposition.h"

// Lets the run drive a regional superposition as one of its parts: the four overrides hand their
// calls straight to the held object and add no state or checks of their own.
class RegionalSuperpositionPartOf final : public ModelObjectPart<RegionalSuperpositionPart, RegionalSuperposition> {
public:
    using ModelObjectPart::ModelObjectPart;

    int getModuleSwitch() override { return object_->getModuleSwitch(); }
    void timeStep(StepDate date) override { object_->timeStep(date); }
    // Virtual in RegionalSuperposition too, so a derived object's version would run.
    void writeOutput() override { object_->writeOutput(); }
    void flushStatistics() override { object_->flushStatistics(); }
};

#endif
