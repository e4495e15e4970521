// The declared values of the parameter tables "[landuse_table]",
// "[soil_table]" and "[multilayer_landuse]": the keys of their blocks (and the
// values of their one-line forms, which share the keys' definitions). A value
// outside its range ends the run at start-up with the code of every failure
// of its table: 29 for land uses and soil types, 110 for multilayer types.
// Beside them the sections of counted lines that follow the tables,
// "[substance_transport]" and "[variable_grids]".
#ifndef KORVO_FRAMEWORK_TABLE_DEFINITIONS_H
#define KORVO_FRAMEWORK_TABLE_DEFINITIONS_H

#include "framework/text/value_definition.h"

const SectionDefinition& landuseTableKeys();
const SectionDefinition& soilTableKeys();
const SectionDefinition& multilayerLanduseKeys();
// "[substance_transport]": the count on line 1 and the keys of each
// substance line after it (exit 56 for a value outside its range).
const SectionDefinition& substanceCountLine();
const SectionDefinition& substanceKeys();
// "[variable_grids]": the count on line 1 and the values of each grid after
// it (a line of file name, identifier, fill code and default value, a line
// with the write code, a line with the read flag).
const SectionDefinition& variableGridCountLine();
const SectionDefinition& variableGridValues();
// "[irrigation_table]": the values of a row (read only with model variant 2).
const SectionDefinition& irrigationTableValues();
// "[ExternalCoupling]": its values in the order of the section (exit 10).
const SectionDefinition& externalCouplingValues();
// "[SpinUp]": lines 1 to 4 and the values of each classification grid line.
const SectionDefinition& spinUpLines();
const SectionDefinition& spinUpGridValues();

#endif
