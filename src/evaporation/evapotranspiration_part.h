// The evapotranspiration submodel in its place in the run.
#ifndef KORVO_EVAPORATION_EVAPOTRANSPIRATION_PART_H
#define KORVO_EVAPORATION_EVAPOTRANSPIRATION_PART_H

#include <string>

#include "evaporation/evapotranspiration.h"
#include "framework/run/application_parts.h"
#include "framework/run/calendar.h"
#include "framework/run/model_object_part.h"

// Lets the run drive the evapotranspiration model through the part interface: each override hands
// its arguments unchanged to the model object held by the base class and keeps no state here. None
// of them tests the object pointer, so the object must exist before the first call.
class EvapotranspirationModelPart final : public ModelObjectPart<EvapotranspirationPart, Evapotranspiration> {
public:
    using ModelObjectPart::ModelObjectPart;

    int getModuleSwitch() override { return object_->getModuleSwitch(); }
    int getTimeStep() override { return object_->getTimeStep(); }
    void initLakeModel(std::string section) override { object_->initLakeModel(section); }
    void computePotentialEvapotranspiration(StepDate date) override {
        object_->computePotentialEvapotranspiration(date);
    }
    // Takes the snow evaporation off the potentials already in the grids, so it has to follow
    // computePotentialEvapotranspiration within the step.
    void computeSnowEvaporation(StepDate date) override { object_->computeSnowEvaporation(date); }
    void computeRealEvapotranspiration(StepDate date) override { object_->computeRealEvapotranspiration(date); }
    void flushStatistics() override { object_->flushStatistics(); }
    void readStorageSection(const std::string& storageFile, int readCode) override {
        object_->readStorageSection(storageFile, readCode);
    }
    // The flag goes on by reference, so a change made by the model reaches the caller.
    void finishRun(bool& warmStartStarted) override { object_->finishRun(warmStartStarted); }

protected:
    void connectObject(const PartConnections& connections) override { object_->connect(connections); }
};

#endif
