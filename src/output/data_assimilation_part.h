// The data assimilation in its place in the run.
#ifndef KORVO_OUTPUT_DATA_ASSIMILATION_PART_H
#define KORVO_OUTPUT_DATA_ASSIMILATION_PART_H

#include "framework/application_parts.h"
#include "framework/model_object_part.h"
#include "output/data_assimilation.h"

class DataAssimilationClassPart final : public ModelObjectPart<DataAssimilationPart, data_assimilation> {
public:
    using ModelObjectPart::ModelObjectPart;

    int getModuleSwitch() override { return object_->getModuleSwitch(); }
    void timeStep(int hour, int day, int month, int year) override { object_->timeStep(hour, day, month, year); }
};

#endif
