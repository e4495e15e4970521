// The declared lines of "[soil_model]": the control lines (method, state and
// runoff grids, statistics), the subbasin parameter rows with the labels
// under which the warm-start file keeps the values it compares, and the two
// warm-start lines; and of "[infiltration_model]".
#ifndef KORVO_SOIL_SOIL_DEFINITIONS_H
#define KORVO_SOIL_SOIL_DEFINITIONS_H

#include "framework/text/value_definition.h"

const SectionDefinition& soilControlLines();     // lines 3 to 29
const SectionDefinition& soilParameterRows();    // line 30, the codes; 31 to 44, one value per subbasin
const SectionDefinition& soilWarmStartLines();   // lines 45 and 46
const SectionDefinition& infiltrationSection();  // lines 3 to 8

#endif
