// The declared lines of "[snow_model]" (the lines of every method and the
// extra block of methods above 4) and of "[ice_firn]" (static glaciers, then
// the lines of the dynamic methods): label, unit, accepted range, default and
// meaning of each. The snow model reads its sections by them.
#ifndef KORVO_SNOW_SNOW_DEFINITIONS_H
#define KORVO_SNOW_SNOW_DEFINITIONS_H

#include "framework/text/value_definition.h"

const SectionDefinition& snowModelSection();
const SectionDefinition& snowExtraLinesSection();
const SectionDefinition& iceFirnSection();
const SectionDefinition& dynamicGlacierLinesSection();
// The values of the lines of several values among them (25 to 27 and 53),
// one by one in their order on the lines.
const SectionDefinition& dynamicGlacierValues();
const SectionDefinition& permafrostSection();

#endif
