// The snow model in its place in the run.
#ifndef KORVO_SNOW_SNOW_PART_H
#define KORVO_SNOW_SNOW_PART_H

#include <string>

#include "framework/run/application_parts.h"
#include "framework/run/calendar.h"
#include "framework/run/model_object_part.h"
#include "snow/snow_model.h"

// Connects the run to the snow model: the run calls the SnowPart interface, and the overrides hand
// the call on to object_, the SnowModel, with arguments and results unchanged. The one answer put
// together here is cutsRootDepthToThawDepth, from the model's switch and its permafrost
// parameters.
class SnowModelPart final : public TracerCarrierPart<SnowPart, SnowModel> {
public:
    using TracerCarrierPart::TracerCarrierPart;

    // The flag passes by reference because the model changes it: false makes its section start a
    // new warm-start file, and it is true after the write.
    void finishRun(bool& warmStartStarted) override { object_->finishRun(warmStartStarted); }
    int getModuleSwitch() override { return object_->getModuleSwitch(); }
    double getRainSnowThreshold() override { return object_->getRainSnowThreshold(); }
    double getTransitionZone() override { return object_->getTransitionZone(); }
    Grid getSolidSnowStorageGrid() override { return object_->getSolidSnowStorageGrid(); }
    int getSnowMethod() override { return object_->getSnowMethod(); }
    void initLakeModel(std::string section) override { object_->initLakeModel(section); }
    void setSubbasinRunoff(Grid runoff) override { object_->setSubbasinRunoff(runoff); }
    void readStorageSection(const std::string& storageFile, int readCode) override {
        object_->readStorageSection(storageFile, readCode);
    }
    void computeSnowStep(StepDate date) override { object_->computeSnowStep(date); }
    void finishSnowStep(StepDate date) override { object_->finishSnowStep(date); }
    const RootZoneChanges& getRootZoneChanges() override { return object_->getRootZoneChanges(); }
    // isOn() comes first, so a model switched off answers false without its parameters being
    // looked at.
    bool cutsRootDepthToThawDepth() override { return object_->isOn() && object_->parameters().permafrost.on; }
    void flushStatistics() override { object_->flushStatistics(); }

protected:
    void connectObject(const PartConnections& connections) override { object_->connect(connections); }
};

#endif
