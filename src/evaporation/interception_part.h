// The interception submodel in its place in the run.
#ifndef KORVO_EVAPORATION_INTERCEPTION_PART_H
#define KORVO_EVAPORATION_INTERCEPTION_PART_H

#include "evaporation/interception.h"
#include "framework/run/application_parts.h"
#include "framework/run/calendar.h"
#include "framework/run/model_object_part.h"

// Each override hands its call straight to object_, which is used without a null test, so it must
// exist before the run calls any of them. timeStep computes the cells and closes their statistics
// step; flushStatistics is a separate call that the step does not make.
class InterceptionModelPart final : public TracerCarrierPart<InterceptionPart, Interception> {
public:
    using TracerCarrierPart::TracerCarrierPart;

    int getModuleSwitch() override { return object_->getModuleSwitch(); }
    int getInterceptionMethod() override { return object_->getInterceptionMethod(); }
    void setSnowThresholds(double rainSnowThreshold, double transitionZone) override {
        object_->setSnowThresholds(rainSnowThreshold, transitionZone);
    }
    InterceptionStores getStores() override { return object_->stores(); }
    void timeStep(StepDate date) override { object_->timeStep(date); }
    void flushStatistics() override { object_->flushStatistics(); }
};

#endif
