// An interpolator in its place in the run.
#ifndef KORVO_METEO_INTERPOLATOR_PART_H
#define KORVO_METEO_INTERPOLATOR_PART_H

#include "framework/run/application_parts.h"
#include "framework/run/calendar.h"
#include "framework/run/model_object_part.h"
#include "meteo/interpolator.h"

// Lets the run drive an Interpolator through the InterpolatorPart interface: each override hands
// its arguments unchanged to object_ and adds no state, check or ordering of its own, so
// preconditions and failures are those of the Interpolator method behind it.
class InterpolatorModelPart final : public ModelObjectPart<InterpolatorPart, Interpolator> {
public:
    using ModelObjectPart::ModelObjectPart;

    void setWarningSwitch(int flag) override { object_->setWarningSwitch(flag); }
    void setHourShift(double hours) override { object_->setHourShift(hours); }
    StepDate getDataDate() override { return object_->getDataDate(); }
    int getMethod() override { return object_->getMethod(); }
    // Accepts only file 0; any other index ends in a FATAL entry. The fit uses the station values
    // held at the time of the call and overwrites the coefficients in regression slot file + 1,
    // here 1.
    void fitElevationRegression(int file) override { object_->fitElevationRegression(file); }
    void interpolateStep(StepDate date) override { object_->interpolateStep(date); }
    void writeResultGrid() override { object_->writeResultGrid(); }
    void advanceStep() override { object_->advanceStep(); }
    int isEndOfData() override { return object_->isEndOfData(); }
    bool inputEndsAfterThisStep() override { return object_->inputEndsAfterThisStep(); }
    void setEndToCurrentDate() override { object_->setEndToCurrentDate(); }
    void flushStatistics() override { object_->flushStatistics(); }
    long long dataStepMinutes() override { return object_->dataStepMinutes(); }
};

#endif
