// The declared values of the parameter tables "[landuse_table]",
// "[soil_table]" and "[multilayer_landuse]": the keys of their blocks (and the
// values of their one-line forms, which share the keys' definitions). A value
// outside its range ends the run at start-up with the code of every failure
// of its table: 29 for land uses and soil types, 110 for multilayer types.
#ifndef KORVO_CONTROLFILE_TABLE_DEFINITIONS_H
#define KORVO_CONTROLFILE_TABLE_DEFINITIONS_H

#include "framework/value_definition.h"

const SectionDefinition& landuseTableKeys();
const SectionDefinition& soilTableKeys();
const SectionDefinition& multilayerLanduseKeys();
// "[substance_transport]": the count on line 1 and the keys of each
// substance line after it (exit 56 for a value outside its range).
const SectionDefinition& substanceCountLine();
const SectionDefinition& substanceKeys();

#endif
