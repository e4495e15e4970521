// The declared values of the parameter tables "[landuse_table]" and
// "[soil_table]": the keys of their blocks (and the values of their one-line
// forms, which share the keys' definitions). A value outside its range ends
// the run at start-up with exit 29, the code of every failure of the tables.
#ifndef KORVO_CONTROLFILE_TABLE_DEFINITIONS_H
#define KORVO_CONTROLFILE_TABLE_DEFINITIONS_H

#include "framework/value_definition.h"

const SectionDefinition& landuseTableKeys();
const SectionDefinition& soilTableKeys();

#endif
