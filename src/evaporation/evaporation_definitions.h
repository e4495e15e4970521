// The declared lines of "[evapotranspiration]" and "[interception_model]"
// (with the values of the snow-canopy model that methods 21 and above add).
#ifndef KORVO_EVAPORATION_EVAPORATION_DEFINITIONS_H
#define KORVO_EVAPORATION_EVAPORATION_DEFINITIONS_H

#include <string>

#include "framework/text/value_definition.h"

const SectionDefinition& evapotranspirationSection();  // lines 3 to 33
// The values of its lines 26, 27, 28 and 31, one by one in their order.
const SectionDefinition& evapotranspirationLineValues();
const SectionDefinition& interceptionSection();       // lines 3 to 14
const SectionDefinition& snowCanopyGridLines();       // lines 15 to 44 (methods 21 and above)
const SectionDefinition& snowCanopyValues();          // lines 45 to 47 (methods 21 and above)
const SectionDefinition& canopyEnergyBalanceLines();  // lines 48 to 59 (methods 31 and 32)

// The name of a vegetation layer's grid: the base name and the layer number.
inline std::string withLayer(const std::string& base, int layer) { return base + std::to_string(layer); }

#endif
