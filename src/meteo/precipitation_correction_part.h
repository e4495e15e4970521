// The precipitation correction in its place in the run.
#ifndef KORVO_METEO_PRECIPITATION_CORRECTION_PART_H
#define KORVO_METEO_PRECIPITATION_CORRECTION_PART_H

#include "framework/run/application_parts.h"
#include "framework/run/model_object_part.h"
#include "meteo/precipitation_correction.h"

// Forwards the run's calls to the correction object held by the base class and adds no state of
// its own. The station call belongs before the interpolation of a step, the grid call after it.
class PrecipitationCorrectionModelPart final
    : public ModelObjectPart<PrecipitationCorrectionPart, PrecipitationCorrection> {
public:
    using ModelObjectPart::ModelObjectPart;

    void setMaxElevation(double elevation) override { object_->setMaxElevation(elevation); }
    void correctStationValues() override { object_->correctStationValues(); }
    bool worksOnGrids() override { return object_->worksOnGrids(); }
    void correctGrid() override { object_->correctGrid(); }

protected:
    // The connections go unused, as the correction looks up its grids itself.
    void connectObject(const PartConnections&) override { object_->connect(); }
};

#endif
