// The declared lines of an interpolation section, one per name of
// "[meteo_names]" ("[temperature]", "[precipitation]", ...): the method line
// and the lines after the station and method lines. Methods 6 and 8 read a
// second station file line, which moves the later lines down by one.
#ifndef KORVO_METEO_INTERPOLATION_DEFINITIONS_H
#define KORVO_METEO_INTERPOLATION_DEFINITIONS_H

#include <string>

#include "framework/text/value_definition.h"

// `section` is the section's name in brackets.
SectionDefinition interpolationMethodLine(const std::string& section);
// Lines firstLine (4, or 5 with two station files) to firstLine + 14.
SectionDefinition interpolationValues(const std::string& section, int firstLine);

// The values of a station line (line 2, methods 6 and 8 also line 3): the
// station file and "AdditionalColumns=<n>" anywhere in its comment (exit 49).
const SectionDefinition& stationLineValues();

// The values of the method line (line 3, or 4 with two station files), in
// their order on the line: method 9 maps radar pixels, methods 10 and 11 fit
// the elevation regression, method 12 gives the lapse rate. A failure names
// the section and the line; a value outside its range ends the run with
// exit 49, as a line that cannot be read does.
const SectionDefinition& gifMappingValues();
const SectionDefinition& regressionFitValues();
const SectionDefinition& lapseRateValues();

// The keys of "[RegionalSuperposition]" after its switch and time step: the
// entity count and the items of each entity block.
const SectionDefinition& regionalSuperpositionKeys();

#endif
