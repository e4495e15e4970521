// The reference (docs/control-file.md) shows, for every section whose values
// are declared, the table that the declarations make: line, value, meaning,
// unit, accepted range and default. A declaration changed without its
// reference fails here; the failure prints the table to put in.

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "controlfile/general_section_definitions.h"
#include "evaporation/evaporation_definitions.h"
#include "framework/hydrology/lake_model_section.h"
#include "framework/run/submodel.h"
#include "framework/text/table_definitions.h"
#include "framework/text/value_definition.h"
#include "meteo/correction_definitions.h"
#include "meteo/interpolation_definitions.h"
#include "output/output_definitions.h"
#include "routing/routing_definitions.h"
#include "snow/snow_definitions.h"
#include "soil/soil_definitions.h"

namespace {

// The tests render each declared section as a table, look for that text in the reference document,
// and check the declarations for contradictions of their own. Both walk the list from
// declaredSections, so a section is covered only once it is entered there. The document is read as
// one string, and a file that cannot be read gives an empty string, which the first test rejects
// before it compares anything.
std::string referenceText() {
    // The path goes two levels up from the test data directory, which the build passes in as a
    // macro, and then into docs; moving either directory means changing this line.
    const std::filesystem::path path =
        std::filesystem::path(KORVO_TEST_DATA_DIR) / ".." / ".." / "docs" / "control-file.md";
    // Binary mode hands over the bytes unchanged, so the line ends stored in the document take
    // part in the comparison on each platform.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every declared table.
// An interpolation section, as the reference shows it for any variable.
const SectionDefinition interpolationMethod = interpolationMethodLine("[<name>]");
// The interpolation and submodel definitions are made by functions that take the section name,
// here a placeholder. They are kept as constants at namespace scope because declaredSections
// stores their addresses, which would dangle if the objects were local to a function.
const SectionDefinition interpolationLines = interpolationValues("[<name>]", 4);
// The first two lines of every submodel section.
const SectionDefinition submodelLines = moduleLines("[<submodel>]");

// The list is built on the first call and then shared by both tests. It holds addresses, so an
// accessor entered here must return a reference to an object that lasts; a definition made by
// value needs a named constant, as interpolationMethod has. A new section has to be added by hand,
// and its position only affects the order in which failures are printed.
const std::vector<const SectionDefinition*>& declaredSections() {
    static const std::vector<const SectionDefinition*> sections = {&snowModelSection(),
                                                                   &snowExtraLinesSection(),
                                                                   &iceFirnSection(),
                                                                   &dynamicGlacierLinesSection(),
                                                                   &permafrostSection(),
                                                                   &soilControlLines(),
                                                                   &soilParameterRows(),
                                                                   &soilWarmStartLines(),
                                                                   &infiltrationSection(),
                                                                   &routingHeadLines(),
                                                                   &comparisonLines(),
                                                                   &subbasinLineKeys(),
                                                                   &channelKeys(),
                                                                   &inflowKeys(),
                                                                   &abstractionValues(),
                                                                   &reservoirKeys(),
                                                                   &ruleKeys(),
                                                                   &evapotranspirationSection(),
                                                                   &interceptionSection(),
                                                                   &snowCanopyGridLines(),
                                                                   &snowCanopyValues(),
                                                                   &canopyEnergyBalanceLines(),
                                                                   &precipitationCorrectionSection(),
                                                                   &radiationCorrectionSection(),
                                                                   &lakeModelLines(),
                                                                   &interpolationMethod,
                                                                   &interpolationLines,
                                                                   &outputIntervalLines(),
                                                                   &outputIntervalKeys(),
                                                                   &coordinatesSection(),
                                                                   &modelTimeSection(),
                                                                   &submodelLines,
                                                                   &regionTransitionSection(),
                                                                   &standardGridCountLine(),
                                                                   &standardGridKeys(),
                                                                   &outputListSection(),
                                                                   &meteoDataCountSection(),
                                                                   &substepSection(),
                                                                   &zoneGridSection(),
                                                                   &elevationModelSection(),
                                                                   &meteoNamesSection(),
                                                                   &landuseTableKeys(),
                                                                   &soilTableKeys(),
                                                                   &multilayerLanduseKeys(),
                                                                   &substanceCountLine(),
                                                                   &substanceKeys(),
                                                                   &variableGridCountLine(),
                                                                   &variableGridValues(),
                                                                   &irrigationTableValues(),
                                                                   &externalCouplingValues(),
                                                                   &spinUpLines(),
                                                                   &spinUpGridValues(),
                                                                   &stationLineValues(),
                                                                   &gifMappingValues(),
                                                                   &regressionFitValues(),
                                                                   &lapseRateValues(),
                                                                   &dynamicGlacierValues(),
                                                                   &evapotranspirationLineValues(),
                                                                   &regionalSuperpositionKeys(),
                                                                   &specialOutputKeys(),
                                                                   &assimilationCountLine(),
                                                                   &assimilationRuleKeys()};
    return sections;
}

TEST(ControlFileDefinitions, ReferenceShowsEveryDeclaredTable) {
    const std::string reference = referenceText();
    // Stops here if the document could not be read; otherwise each section would report a missing
    // table and hide the real cause.
    ASSERT_FALSE(reference.empty());
    for (const SectionDefinition* section : declaredSections()) {
        const std::string table = referenceTable(*section);
        // The whole table must occur character for character, so a changed blank or unit is enough
        // to fail, while its place in the document does not matter. EXPECT_NE lets the loop go on,
        // so one run prints the tables of all sections that differ.
        EXPECT_NE(reference.find(table), std::string::npos)
            << section->section << " from line " << section->firstLine
            << ": docs/control-file.md lacks the table of its declarations:\n"
            << table;
    }
}

// Each declared value has its name once in its section, a meaning, and a
// default that its range accepts.
TEST(ControlFileDefinitions, DeclarationsAreComplete) {
    for (const SectionDefinition* section : declaredSections())
        for (std::size_t i = 0; i < section->rows.size(); ++i) {
            const ValueDefinition& row = section->rows[i];
            EXPECT_EQ(section->lineOf(row.name), section->firstLine + static_cast<int>(i))
                << section->section << ": " << row.name << " twice";
            // The conversion to std::string makes this compare the text; two character pointers
            // would be compared by address.
            EXPECT_NE(std::string(row.meaning), "") << row.name;
            char* end = nullptr;
            // strtod sets end to the first character it could not use, which is how the next line
            // tells a plain number from other text.
            const double value = std::strtod(row.defaultValue, &end);
            // Only a default that is a number from start to end is held against the range: "0.5"
            // is checked, while "12 h" stops at the blank and is passed over. The first condition
            // is needed for an empty default, where end also points at the terminator and the
            // value would count as 0.
            if (*row.defaultValue && *end == '\0') {
                EXPECT_TRUE(row.accepted.admits(value)) << section->section << " " << row.name << " default";
            }
        }
}

}  // namespace
