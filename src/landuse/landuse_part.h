// The land use in its place in the run.
#ifndef KORVO_LANDUSE_LANDUSE_PART_H
#define KORVO_LANDUSE_LANDUSE_PART_H

#include <memory>
#include <string>
#include <utility>

#include "framework/run/application_parts.h"
#include "framework/run/calendar.h"
#include "framework/run/part_services.h"
#include "landuse/landuse_model.h"

class LanduseModelPart final : public LandusePart {
public:
    explicit LanduseModelPart(std::unique_ptr<LanduseModel> model) : model_(std::move(model)) {}

    void setActive(int flag) override { model_->setActive(flag); }
    // The land use steps with the reader's clock, which ends with the reader's.
    void setEndTime(StepDate) override {}
    // What the steps read of the others, and which of them they use.
    void connect(const PartConnections& connections) override {
        model_->connect(connections.permafrostCutsLayerOne);
        model_->services().noteGridsUsedInSteps(model_->gridsUsedInSteps());
    }
    void setUp(int& gridsMade) override { model_->setUp(gridsMade); }
    void gridReadAgain(int gridIndex) override { model_->gridReadAgain(gridIndex); }
    void timeStep(StepDate date, int stepMinutes, bool soilModelOn) override {
        model_->timeStep(date, stepMinutes, soilModelOn);
    }
    const RootZoneChanges& getRootZoneChanges() override { return model_->getRootZoneChanges(); }
    void readStorageSection(const std::string& storageFile, int readCode) override {
        model_->readStorageSection(storageFile, readCode);
    }
    void finishRun(bool& warmStartStarted) override { model_->finishRun(warmStartStarted); }

    LanduseModel& object() { return *model_; }

private:
    std::unique_ptr<LanduseModel> model_;
};

#endif
