// The routing submodel in its place in the run.
#ifndef KORVO_ROUTING_ROUTING_PART_H
#define KORVO_ROUTING_ROUTING_PART_H

#include "framework/run/application_parts.h"
#include "framework/run/calendar.h"
#include "framework/run/model_object_part.h"
#include "routing/routing_model.h"

// Puts a RoutingModel behind the RoutingPart interface. Each override passes its arguments on to
// object_ unchanged and checks nothing, so the order of calls is up to the caller:
// setSubbasinRunoff belongs before initRouting, which reads the runoff at once and takes a missing
// grid as 0. finishRun passes the caller's flag by reference.
class RoutingModelPart final : public ModelObjectPart<RoutingPart, RoutingModel> {
public:
    using ModelObjectPart::ModelObjectPart;

    int getModuleSwitch() override { return object_->getModuleSwitch(); }
    void initLakeGrids(bool interceptionFirst) override { object_->initLakeGrids(interceptionFirst); }
    void setSubbasinRunoff(Grid runoff) override { object_->setSubbasinRunoff(runoff); }
    void initRouting() override { object_->initRouting(); }
    void readStorageSection(const std::string& storageFile, int readCode) override {
        object_->readStorageSection(storageFile, readCode);
    }
    void timeStep(StepDate date) override { object_->timeStep(date); }
    void flushOutputs() override { object_->flushOutputs(); }
    void finishRun(bool& warmStartStarted) override { object_->finishRun(warmStartStarted); }
};

#endif
