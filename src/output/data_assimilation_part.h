// The data assimilation in its place in the run.
#ifndef KORVO_OUTPUT_DATA_ASSIMILATION_PART_H
#define KORVO_OUTPUT_DATA_ASSIMILATION_PART_H

#include "framework/run/application_parts.h"
#include "framework/run/calendar.h"
#include "framework/run/model_object_part.h"
#include "output/data_assimilation.h"

// Passes the run's module-switch query and time step on to the DataAssimilation object held as
// object_; it adds no state, and its constructors are those of the base.
class DataAssimilationModelPart final : public ModelObjectPart<DataAssimilationPart, DataAssimilation> {
public:
    using ModelObjectPart::ModelObjectPart;

    int getModuleSwitch() override { return object_->getModuleSwitch(); }
    void timeStep(StepDate date) override { object_->timeStep(date); }
};

#endif
