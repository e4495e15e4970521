// The declared lines of "[precipitation_correction]" and of
// "[radiation_correction]" (the exposure correction of radiation and
// temperature).
#ifndef KORVO_METEO_CORRECTION_DEFINITIONS_H
#define KORVO_METEO_CORRECTION_DEFINITIONS_H

#include "framework/text/value_definition.h"

const SectionDefinition& precipitationCorrectionSection();  // lines 1 to 6
const SectionDefinition& radiationCorrectionSection();      // lines 3 to 12

#endif
