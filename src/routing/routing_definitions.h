// The declared keys of the routing descriptions of "[routing_model]": the
// area and area divisor of a TG line, the ten channel values of an OL,
// SUMTRIB or ZL element, the constant of an inflow and the three values of
// an abstraction of mode intern or extern, the items of a reservoir and the
// keyword lines of the rule sections.
#ifndef KORVO_ROUTING_ROUTING_DEFINITIONS_H
#define KORVO_ROUTING_ROUTING_DEFINITIONS_H

#include "framework/text/value_definition.h"

const SectionDefinition& routingHeadLines();   // lines 3 to 6 of "[routing_model]"
const SectionDefinition& comparisonLines();    // the column descriptors and the R-square offset (lines 7 to 7+n)
const SectionDefinition& subbasinLineKeys();   // TG: AE, AT
const SectionDefinition& channelKeys();        // kh ... AE, in the order of a description
const SectionDefinition& inflowKeys();         // ZL: mode = constant <m3/s>
const SectionDefinition& abstractionValues();  // AL modes intern and extern: threshold fraction maximum unit
const SectionDefinition& reservoirKeys();      // SP: file, V0, C0, dTmin, UseRunningAvg
// The keyword lines after the table of a rule section
// ("[abstraction_rule_abstraction_<n>]", "[abstraction_rule_reservoir_<n>]").
const SectionDefinition& ruleKeys();

#endif
