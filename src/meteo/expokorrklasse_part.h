// The exposure correction in its place in the run.
#ifndef KORVO_METEO_EXPOKORRKLASSE_PART_H
#define KORVO_METEO_EXPOKORRKLASSE_PART_H

#include "framework/application_parts.h"
#include "framework/model_object_part.h"
#include "meteo/expokorrklasse.h"

// Adapts expokorrklasse to the RadiationCorrectionPart interface. Both overrides forward to
// object_ unchanged, so a null grid or a required order of calls there holds for callers here as
// well.
class ExpokorrPart final : public ModelObjectPart<RadiationCorrectionPart, expokorrklasse> {
public:
    using ModelObjectPart::ModelObjectPart;

    Grid getRadiationCorrectionGrid() override { return object_->getRadiationCorrectionGrid(); }
    void timeStep(int hour, int day, int month, int year) override { object_->timeStep(hour, day, month, year); }
};

#endif
