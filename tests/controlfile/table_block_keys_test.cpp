// The keys of the blocks of the parameter tables: a key that none of the
// table's keys is (a misspelt optional key would silently keep its default)
// gets a WARNING naming the nearest key, and a missing required key is named
// in the FATAL entry, for the land-use, multilayer land-use and soil tables.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "controlfile/soil_entry.h"
#include "controlfile/table_reader_support.h"
#include "landuse/landuse_entry.h"
#include "landuse/multilayer_landuse_entry.h"

namespace {

// A land-use block of four fix points with its required items and `extra`.
std::string landuseSection(const std::string& extra, const std::string& required = "RootDist = 1.5;\n") {
    // Each list holds four values, one per day in JulDays, so a new per-day key needs four as
    // well. `required` and `extra` stand on lines of their own because a warning quotes the whole
    // line of the unknown key, indentation included: "  IntercepCapp = 0.35;" gives three spaces
    // after "line:", the unindented "RootDis = 1.5;" only one.
    return "[landuse_table]\n1\n3 meadow { method = VariableDayCount;\n" + required +
           "  TReduWet = 0.9; HReduDry = 3.45;\n  JulDays = 1 120 240 366;\n  Albedo = 0.2 0.2 0.25 0.2;\n"
           "  rsc = 80 60 60 80; LAI = 1 3 3 1; Z0 = 0.02 0.1 0.1 0.02; VCF = 0.5 0.9 0.9 0.5;\n"
           "  RootDepth = 0.2 0.4 0.4 0.2; AltDep = 0.01 0.01 -0.01 -0.01;\n" +
           extra + "}\n[soil_table]\n";
}

std::string multilayerSection(const std::string& items) {
    // Items share the line of the type code and the braces, so a warning about one of them quotes
    // the complete block.
    return "[multilayer_landuse]\n1\n10 crop { " + items + " }\n[soil_table]\n";
}

// A soil block of one horizon with its required items and `extra`.
std::string soilSection(const std::string& extra, const std::string& required = "theta_res = 0.05;\n") {
    // `required` carries theta_res alone; passing "" leaves it out while the other required items
    // stay, so the FATAL entry has just that key to name.
    return "[soil_table]\n1\n7 silt { method = MultipleHorizons;\n  layers = 2; thickness = 0.1;\n"
           "  ksat = 1e-5; theta_sat = 0.4; alpha = 5; Par_n = 2;\n" +
           required + extra + "}\n[variable_grids]\n";
}

enum class Table { Landuse, Multilayer, Soil };

// Reads the table of the section; the code thrown, 0 when none.
int readTable(Table table, InternFileReader& file) {
    // The readers report a fatal error by throwing its exit code as an int. The table is deleted
    // in the same expression that reads it: when the reader throws, the delete function is not
    // called, as there is no table to hand over. An exception of another type passes through and
    // fails the test.
    try {
        switch (table) {
            case Table::Landuse:
                deleteLanduseTable(readLanduseTable(file.cursor, 1));
                break;
            case Table::Multilayer:
                deleteMultilayerLanduseTable(readMultilayerLanduseTable(file.cursor));
                break;
            case Table::Soil:
                deleteSoilTable(readSoilTable(file.cursor, 1));
                break;
        }
    } catch (int code) {
        return code;
    }
    return 0;
}

}  // namespace

TEST(TableBlockKeys, UnknownKeysNamedWithTheNearestKeyMissingKeysByName) {
    struct Case {
        const char* what;
        Table table;
        std::string content;
        std::vector<std::string> warnings;
        int code;
        std::string fatal;  // the first FATAL entry ("" none)
    };
    // Shared middle part of the expected warnings. The literal before it is wrapped in std::string
    // in the cases, since two character arrays cannot be joined with +.
    const char kSkipped[] = " is unknown and skipped with its value (the nearest key is ";
    // An unknown key alone is no error: the code stays 0 and only a warning appears. A misspelt
    // required key gives both, the warning for the unknown spelling and then code 29 because the
    // proper key is missing, so the warning has to be recorded before the reader throws. The cases
    // with legal keys expect an empty warning list, which guards against a valid key being left
    // out of the known ones.
    const Case cases[] = {
        {"land use: every kind of legal key",
         Table::Landuse,
         landuseSection("  IntercepCap = 0.35; n-factor = 1 1 1 1; SR_cultivation = other;\n"
                        "  useInternalParameters = 11111111; SoilTillage = 90, 270;\n"),
         {},
         0,
         ""},
        {"land use: a misspelt optional key",
         Table::Landuse,
         landuseSection("  IntercepCapp = 0.35;\n"),
         {std::string("[landuse_table] land use 3 (meadow): the key IntercepCapp") + kSkipped +
          "IntercepCap) in the line:   IntercepCapp = 0.35;"},
         0,
         ""},
        {"land use: a required key missing",
         Table::Landuse,
         landuseSection("", ""),
         {},
         29,
         "parameter \"RootDist\" not found for land use 3"},
        {"land use: a required key misspelt",
         Table::Landuse,
         landuseSection("", "RootDis = 1.5;\n"),
         {std::string("[landuse_table] land use 3 (meadow): the key RootDis") + kSkipped +
          "RootDist) in the line: RootDis = 1.5;"},
         29,
         "parameter \"RootDist\" not found for land use 3"},
        {"multilayer land use: every legal key",
         Table::Multilayer,
         multilayerSection("Landuse_Layers = 10 -9999; k_extinct = 0.4; LAI_scale = 10;"),
         {},
         0,
         ""},
        {"multilayer land use: a misspelt optional key",
         Table::Multilayer,
         multilayerSection("Landuse_Layers = 10 -9999; k_extnct = 0.4;"),
         {std::string("[multilayer_landuse] type 10 (crop): the key k_extnct") + kSkipped +
          "k_extinct) in the line: 10 crop { Landuse_Layers = 10 -9999; k_extnct = 0.4; }"},
         0,
         ""},
        {"soil: every kind of legal key",
         Table::Soil,
         soilSection("  SU_PAR03 = 7; SU_PAR10 = 1; ksat_topmodel = 1e-5; GrainSizeDist = 0.4 0.3 0.3 0 0 0 0;\n"),
         {},
         0,
         ""},
        {"soil: a misspelt optional key",
         Table::Soil,
         soilSection("  ksat_topmodl = 1e-5;\n"),
         {std::string("[soil_table] soil type 7 (silt): the key ksat_topmodl") + kSkipped +
          "ksat_topmodel) in the line:   ksat_topmodl = 1e-5;"},
         0,
         ""},
        {"soil: an additional parameter misspelt",
         Table::Soil,
         soilSection("  SU_PAR_03 = 1;\n"),
         {std::string("[soil_table] soil type 7 (silt): the key SU_PAR_03") + kSkipped +
          "SU_PAR03) in the line:   SU_PAR_03 = 1;"},
         0,
         ""},
        {"soil: a required key missing",
         Table::Soil,
         soilSection("", ""),
         {},
         29,
         "Soil table code 7: some values could not be read\nsoil type silt, key \"theta_res\": missing\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new reader for each case keeps the diagnostic entries of one case out of the next.
        InternFileReader file(c.content);
        EXPECT_EQ(readTable(c.table, file), c.code) << file.console();
        std::vector<std::string> warnings;
        // Level 2 holds the warnings and level 0 the fatal entries. The whole list is compared, so
        // an additional warning fails the case just as a missing or reworded one does.
        for (const std::string& entry : file.diag.entries(2)) warnings.push_back(entry);
        EXPECT_EQ(warnings, c.warnings);
        const std::vector<std::string> fatal = file.diag.entries(0);
        if (c.fatal.empty()) {
            EXPECT_TRUE(fatal.empty()) << file.console();
        } else {
            // ASSERT rather than EXPECT, because the next line reads fatal[0]; a failure here ends
            // the test and skips the remaining cases.
            ASSERT_FALSE(fatal.empty());
            // rfind with position 0 yields 0 only when the entry begins with the expected text, so
            // more text may follow it. The expected text is escaped first to match the form of the
            // recorded entry, which matters for the soil message with its line breaks.
            EXPECT_EQ(fatal[0].rfind(DiagnosticsStream::escape(c.fatal), 0), 0u) << fatal[0];
        }
    }
}
