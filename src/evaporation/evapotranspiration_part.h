// The evapotranspiration submodel in its place in the run.
#ifndef KORVO_EVAPORATION_EVAPOTRANSPIRATION_PART_H
#define KORVO_EVAPORATION_EVAPOTRANSPIRATION_PART_H

#include <string>

#include "evaporation/evapotranspiration.h"
#include "framework/application_parts.h"
#include "framework/model_object_part.h"

class EvapotranspirationModelPart final : public ModelObjectPart<EvapotranspirationPart, Evapotranspiration> {
public:
    using ModelObjectPart::ModelObjectPart;

    int getModuleSwitch() override { return object_->getModuleSwitch(); }
    int getTimeStep() override { return object_->getTimeStep(); }
    void initLakeModel(std::string section) override { object_->initLakeModel(section); }
    void computePotentialEvapotranspiration(int hour, int day, int month, int year) override {
        object_->computePotentialEvapotranspiration(hour, day, month, year);
    }
    void computeSnowEvaporation(int hour, int day, int month, int year) override {
        object_->computeSnowEvaporation(hour, day, month, year);
    }
    void computeRealEvapotranspiration(int hour, int day, int month, int year) override {
        object_->computeRealEvapotranspiration(hour, day, month, year);
    }
    void flushStatistics() override { object_->flushStatistics(); }

protected:
    void connectObject(const PartConnections& connections) override { object_->connect(connections); }
};

#endif
