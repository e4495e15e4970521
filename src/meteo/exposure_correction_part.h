// The exposure correction in its place in the run.
#ifndef KORVO_METEO_EXPOSURE_CORRECTION_PART_H
#define KORVO_METEO_EXPOSURE_CORRECTION_PART_H

#include "framework/run/application_parts.h"
#include "framework/run/calendar.h"
#include "framework/run/model_object_part.h"
#include "meteo/exposure_correction.h"

// Puts the exposure correction behind the part interface of the run. The base holds the object,
// and both overrides hand the step and the request for the correction grid straight on to it.
class ExposureCorrectionModelPart final : public ModelObjectPart<RadiationCorrectionPart, ExposureCorrection> {
public:
    using ModelObjectPart::ModelObjectPart;

    Grid getRadiationCorrectionGrid() override { return object_->getRadiationCorrectionGrid(); }
    void timeStep(StepDate date) override { object_->timeStep(date); }
};

#endif
