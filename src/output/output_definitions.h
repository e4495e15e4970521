// The declared items of the point-output blocks of "[special_output]" and of
// the rules of "[data_assimilation]": which items a block holds, their unit,
// the values they accept and what they mean.
#ifndef KORVO_OUTPUT_OUTPUT_DEFINITIONS_H
#define KORVO_OUTPUT_OUTPUT_DEFINITIONS_H

#include "framework/text/value_definition.h"

const SectionDefinition& specialOutputKeys();      // numfiles, a file block and its entity blocks
const SectionDefinition& assimilationCountLine();  // line 3 of "[data_assimilation]"
const SectionDefinition& assimilationRuleKeys();   // the items of a grid or reservoir rule

#endif
