// The declared keys of the routing descriptions of "[routing_model]": the
// area and area divisor of a TG line, the ten channel values of an OL,
// SUMTRIB or ZL element, and the constant of an inflow.
#ifndef KORVO_ROUTING_ROUTING_DEFINITIONS_H
#define KORVO_ROUTING_ROUTING_DEFINITIONS_H

#include "framework/value_definition.h"

const SectionDefinition& subbasinLineKeys();  // TG: AE, AT
const SectionDefinition& channelKeys();       // kh ... AE, in the order of a description
const SectionDefinition& inflowKeys();        // ZL: mode = constant <m3/s>

#endif
