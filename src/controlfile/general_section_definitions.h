// The declared values of the general sections: the four lines and the keys
// of "[output_interval]", "[coordinates]", "[model_time]" and
// "[region_transition_distance]".
#ifndef KORVO_CONTROLFILE_GENERAL_SECTION_DEFINITIONS_H
#define KORVO_CONTROLFILE_GENERAL_SECTION_DEFINITIONS_H

#include "framework/text/value_definition.h"

const SectionDefinition& outputIntervalLines();  // lines 1 to 4
const SectionDefinition& outputIntervalKeys();   // the key lines after them
const SectionDefinition& coordinatesSection();
const SectionDefinition& modelTimeSection();
const SectionDefinition& regionTransitionSection();
const SectionDefinition& outputListSection();
const SectionDefinition& meteoDataCountSection();
const SectionDefinition& substepSection();
const SectionDefinition& zoneGridSection();
const SectionDefinition& elevationModelSection();
const SectionDefinition& meteoNamesSection();
const SectionDefinition& standardGridCountLine();  // line 1 of "[standard_grids]"
const SectionDefinition& standardGridKeys();       // the keys of a "[standard_grids]" line

#endif
