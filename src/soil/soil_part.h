// The soil model with infiltration in its place in the run.
#ifndef KORVO_SOIL_SOIL_PART_H
#define KORVO_SOIL_SOIL_PART_H

#include "framework/run/application_parts.h"
#include "framework/run/calendar.h"
#include "framework/run/model_object_part.h"
#include "soil/infiltration.h"

// Puts an Infiltration object behind the SoilPart interface, so the run depends on the interface
// alone. Each method passes its call straight to object_ without a null check, so the object has
// to exist before any of them is called.
class SoilModelPart final : public TracerCarrierPart<SoilPart, Infiltration> {
public:
    using TracerCarrierPart::TracerCarrierPart;

    void finishRun(bool& warmStartStarted) override { object_->finishRun(warmStartStarted); }
    int getModuleSwitch() override { return object_->getModuleSwitch(); }
    int getStorageReadCode() override { return object_->getStorageReadCode(); }
    Grid getSubbasinRunoff() override { return object_->getSubbasinRunoff(); }
    std::string getStorageFileName() override { return object_->getStorageFileName(); }
    void shiftRootZoneWater(const RootZoneChanges& changes) override { object_->shiftRootZoneWater(changes); }
    void timeStep(StepDate date) override { object_->timeStep(date); }
    void flushStatistics() override { object_->flushStatistics(); }

protected:
    // The forwarded method has another name here: the connections reach the object through its
    // connect().
    void connectObject(const PartConnections& connections) override { object_->connect(connections); }
};

#endif
