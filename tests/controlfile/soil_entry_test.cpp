/*
 * Checks how the section "[soil_table]" becomes an array of soil entries, how a bad entry ends the
 * run, and how the codes of a soil grid become positions in that array. A test opens control text
 * through ReaderFixture, reads it with readSoilTable and looks at the entries, or catches the
 * thrown code and compares the FATAL entries of the diagnostics file. Entry 0 of the array carries
 * the number of soil types as its code, and the types follow from 1 in the order of the text. The
 * array belongs to the caller and goes back through deleteSoilTable.
 */
#include "controlfile/soil_entry.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "controlfile/reader_fixture.h"

using korvo_test::ReaderFixture;

namespace {

// The array from readSoilTable has to go back through deleteSoilTable, so the default delete of
// unique_ptr is replaced. As the pointer is declared for a single SoilEntry, unique_ptr offers no
// operator[], hence get()[i] in the tests.
struct TableDeleter {
    void operator()(SoilEntry* table) const { deleteSoilTable(table); }
};
using SoilTable = std::unique_ptr<SoilEntry, TableDeleter>;

class SoilTableTest : public ::testing::Test {
protected:
    SoilTable read(const std::string& intern) {
        fixture.open(intern);
        return SoilTable(readSoilTable(fixture.cursor, 1));
    }
    ReaderFixture fixture;
};

// Two horizons: 2 layers of 0.1 m and 3 of 0.3 m, scaled by 2.
const char kTwoHorizonBlock[] =
    "7 silt MultipleHorizons {\n"
    "  layers = 2, 3; thickness = 0.1 0.3;\n"
    "  ksat = 1e-5 2e-5; k_recession = 0.5;\n"
    "  theta_sat = 0.4 0.45; theta_res = 0.05;\n"
    "  alpha = 5\t1; Par_n = 2;\n"
    "  ThicknessScaling = 2; MaxInterflowDepth = 0.5;\n"
    "  FCap = 30; mSB = 40; KMinFrozenSoil = 0; SU_PAR03 = 7;\n"
    "}";

}  // namespace

TEST_F(SoilTableTest, OneLineEntriesWithEverySeparator) {
    // Spaces, tabs, commas and semicolons separate values alike, and the word after the fourth
    // value is ignored.
    SoilTable table = read(
        "[other]\n5\n[soil_table]\n2  soil types\n1 sand 20 40 1e-5 300 comment\n"
        "2,loam;25, 38,2e-5\t250\n");
    ASSERT_EQ(table.get()[0].getCode(), 2);
    const SoilEntry& sand = table.get()[1];
    EXPECT_EQ(sand.getCode(), 1);
    EXPECT_EQ(sand.getName(), "sand");
    EXPECT_DOUBLE_EQ(sand.getFCap(), 20.0);
    EXPECT_DOUBLE_EQ(sand.getMSB(), 40.0);
    // Maximum water content less field capacity, turned from vol-% into a fraction: (40 - 20) /
    // 100.
    EXPECT_DOUBLE_EQ(sand.getFillablePorosity(), 0.2);
    EXPECT_DOUBLE_EQ(sand.getKsatTopmodel(), 1e-5);
    EXPECT_DOUBLE_EQ(sand.getSuction(), 300.0);
    // A one-line entry has no layers, so its ksat array is null and must not be indexed.
    EXPECT_EQ(sand.getLayerCount(), 0);
    EXPECT_EQ(sand.getKsatArray(), nullptr);
    const SoilEntry& loam = table.get()[2];
    EXPECT_EQ(loam.getName(), "loam");
    EXPECT_DOUBLE_EQ(loam.getFillablePorosity(), 0.13);
    EXPECT_DOUBLE_EQ(loam.getSuction(), 250.0);
    // What the line leaves unset has its documented value.
    EXPECT_DOUBLE_EQ(loam.values().EvapMaxDepth, 0.1);
    EXPECT_DOUBLE_EQ(loam.values().PMacroThresh, 1.0);
    EXPECT_DOUBLE_EQ(loam.values().MacroDepth, 0.0);
    EXPECT_DOUBLE_EQ(loam.values().CapacityRedu, 1.0);
    EXPECT_DOUBLE_EQ(loam.values().MaxInterflowDepth, 2.0);
    EXPECT_DOUBLE_EQ(loam.values().ThicknessScaling, 1.0);
    EXPECT_DOUBLE_EQ(loam.values().KMinFrozenSoil, -1.0);
    EXPECT_DOUBLE_EQ(loam.getLogKMinFrozen(), -20.0);
    EXPECT_DOUBLE_EQ(loam.values().grainSizes[2], 0.3334);
    EXPECT_TRUE(fixture.fatalEntries().empty());
}

TEST_F(SoilTableTest, BlankLinesBetweenEntriesAreSkipped) {
    // An indented comment line leaves a blank or white-space-only line in the intern file.
    SoilTable table = read("[soil_table]\n2\n\n   \t\r\n1 sand 20 40 1e-5 300\n  \n2 loam 25 38 2e-5 250\n");
    // The announced 2 counts soil types, not lines, so the three blank lines take no place in the
    // table.
    ASSERT_EQ(table.get()[0].getCode(), 2);
    EXPECT_EQ(table.get()[1].getName(), "sand");
    EXPECT_EQ(table.get()[2].getName(), "loam");
    EXPECT_TRUE(fixture.fatalEntries().empty());
}

TEST_F(SoilTableTest, BlockWithHorizonsAndTables) {
    SoilTable table = read(std::string("[soil_table]\n1\n") + kTwoHorizonBlock + "\n");
    const SoilEntry& silt = table.get()[1];
    EXPECT_EQ(silt.getCode(), 7);
    EXPECT_EQ(silt.getName(), "silt");
    ASSERT_EQ(silt.getLayerCount(), 5);
    EXPECT_EQ(silt.values().horizons, 2);
    // Element 0 is the total over the horizons, which follow from 1: 5 = 2 + 3.
    EXPECT_EQ(silt.values().layerCounts, (std::vector<int>{5, 2, 3}));

    // Thicknesses 0.1, 0.1, 0.3, 0.3, 0.3 doubled; element 0 is layer 1.
    EXPECT_EQ(silt.values().thickness, (std::vector<double>{0.2, 0.2, 0.2, 0.6, 0.6, 0.6}));
    EXPECT_NEAR(silt.getTotalDepth(), 2.2, 1e-12);
    EXPECT_DOUBLE_EQ(silt.values().EvapMaxDepth, 0.1);  // layer 1 before scaling
    EXPECT_NE(fixture.console.str().find("Soil layers for soil type 7 will be scaled by a factor of 2\n"),
              std::string::npos);

    // Recession 0.5^d down to 0.5 m: layer middles at 0.1 and 0.3 m are
    // reduced (d below the top of the first horizon), the middle of layer 3
    // lies at 0.7 m.
    EXPECT_DOUBLE_EQ(silt.values().ksat[1], 9.330329915368074e-06);
    // The surface value 1e-5 shrinks to 1e-5 * 0.5^0.1 = 9.33e-6 in layer 1 and to 1e-5 * 0.5^0.3
    // = 8.12e-6 here; the second horizon keeps its 2e-5.
    EXPECT_DOUBLE_EQ(silt.values().ksat[2], 8.122523963562357e-06);
    EXPECT_DOUBLE_EQ(silt.values().ksat[3], 2e-5);
    EXPECT_DOUBLE_EQ(silt.values().ksat[5], 2e-5);
    EXPECT_DOUBLE_EQ(silt.values().theta_res[4], 0.05);  // one value serves both horizons
    // Layers 2 and 3 lie on either side of the horizon border, which shows that the horizon values
    // are spread by the layer counts 2 and 3.
    EXPECT_DOUBLE_EQ(silt.getAlpha(2), 5.0);
    EXPECT_DOUBLE_EQ(silt.getAlpha(3), 1.0);
    // m is derived as 1 - 1/n, here 1 - 1/2. Par_tau is not in the block and comes from its
    // default.
    EXPECT_DOUBLE_EQ(silt.getParM(1), 0.5);
    EXPECT_DOUBLE_EQ(silt.values().Par_tau[5], 0.5);
    EXPECT_DOUBLE_EQ(silt.getDryDensity()[3], -1.0);

    // Layer 1 (alpha 5, n 2, m 0.5, tau 0.5) at psi 0.2 (step 14): alpha*psi
    // = 1, Se = 2^-0.5, k_r = Se^0.5 * (1 - (1 - Se^2)^0.5)^2.
    const SoilLayerTable& theta = silt.layerTables().retentionWaterContents[1];
    const SoilLayerTable& kr = silt.layerTables().relativeConductivity[1];
    EXPECT_DOUBLE_EQ(silt.layerTables().suctionValues[1][14], 0.2);
    // theta = theta_res + (theta_sat - theta_res) * Se = 0.05 + 0.35 * 0.7071, and k_r = 0.8409 *
    // 0.2929^2 = 0.0721.
    EXPECT_DOUBLE_EQ(theta[14], 0.29748737341529163);
    EXPECT_DOUBLE_EQ(kr[14], 0.07213750787785073);
    // The table runs between the two limits: steps 0 and 1 hold the saturated water content, and
    // step 30 holds the residual one and conducts nothing.
    EXPECT_DOUBLE_EQ(theta[0], 0.4);
    EXPECT_DOUBLE_EQ(theta[1], 0.4);
    EXPECT_DOUBLE_EQ(kr[1], 1.0);
    EXPECT_DOUBLE_EQ(theta[30], 0.05);
    EXPECT_DOUBLE_EQ(kr[30], 0.0);
    EXPECT_EQ(silt.layerTables().conductivityWaterContents[1], theta);
    EXPECT_DOUBLE_EQ(silt.layerTables().retentionWaterContents[4][1], 0.45);
    EXPECT_EQ(silt.freezingCurves().inverse[5].size(), 1001u);

    // Look-ups in the tables.
    EXPECT_DOUBLE_EQ(silt.lookupWaterContent(1, 0.2), theta[14]);
    // Suction 0.25 lies halfway between steps 14 and 15, and the look-up interpolates linearly,
    // hence the mean of the two contents.
    EXPECT_DOUBLE_EQ(silt.lookupWaterContent(1, 0.25), (theta[14] + theta[15]) / 2);
    // The look-ups stay within the limits of the layer: a suction of 500 gives the residual
    // content 0.05, and further down a content of 0.41, above the saturated 0.4, gives suction 0.
    EXPECT_DOUBLE_EQ(silt.lookupWaterContent(1, 500.0), 0.05);
    EXPECT_DOUBLE_EQ(silt.lookupSuction(1, theta[14]), 0.2);
    EXPECT_DOUBLE_EQ(silt.lookupSuction(1, 0.41), 0.0);
    EXPECT_DOUBLE_EQ(silt.lookupRelativeConductivity(1, 0.4, theta[14]), kr[14]);
    EXPECT_DOUBLE_EQ(silt.lookupRelativeConductivity(1, 0.01, 0.3), 0.0);

    // Block defaults and the keys given.
    EXPECT_DOUBLE_EQ(silt.getFillablePorosity(), 0.1);
    EXPECT_DOUBLE_EQ(silt.getKsatTopmodel(), 1e-5);
    EXPECT_DOUBLE_EQ(silt.values().suction, 300.0);
    EXPECT_DOUBLE_EQ(silt.values().maxratio, 1000.0);
    EXPECT_DOUBLE_EQ(silt.values().PMacroThresh, 1000.0 / 3600000.0);
    EXPECT_DOUBLE_EQ(silt.values().MacroDepth, 1.0);
    // The block sets KMinFrozenSoil = 0, whose logarithm would be minus infinity; the entry
    // carries the finite -27.631 instead.
    EXPECT_DOUBLE_EQ(silt.getLogKMinFrozen(), -27.631);
    // The digits in the key SU_PAR03 are the array index. Element 10 has no key in the block and
    // is 0.
    EXPECT_DOUBLE_EQ(silt.values().SU_PAR[3], 7.0);
    EXPECT_DOUBLE_EQ(silt.values().SU_PAR[10], 0.0);
    EXPECT_TRUE(fixture.fatalEntries().empty());
}

TEST_F(SoilTableTest, KeysAreWholeWords) {
    // "ksat" must not take the value of "ksat_topmodel", whichever comes first.
    for (const char* keys : {"ksat = 3e-6; ksat_topmodel = 4e-5;", "ksat_topmodel = 4e-5; ksat = 3e-6;"}) {
        // A search that takes the first hit would pass when ksat stands first, and one that takes
        // the last hit when it stands last, so both orders are read.
        SoilTable table = read(std::string("[soil_table]\n1\n2 clay MultipleHorizons { layers = 1; "
                                           "thickness = 0.2; theta_sat = 0.5; theta_res = 0.1; alpha = 1; "
                                           "Par_n = 1.5; ") +
                               keys + " }\n");
        EXPECT_DOUBLE_EQ(table.get()[1].values().ksat[1], 3e-6) << keys;
        EXPECT_DOUBLE_EQ(table.get()[1].getKsatTopmodel(), 4e-5) << keys;
    }
}

TEST_F(SoilTableTest, SoilTypesNeedEqualLayerCounts) {
    // A one-line entry counts as 0 layers, so it cannot share a table with a block of 5 layers.
    const std::string intern = std::string("[soil_table]\n2\n1 sand 20 40 1e-5 300\n") + kTwoHorizonBlock + "\n";
    fixture.open(intern);
    EXPECT_EQ(thrownCode([&] { deleteSoilTable(readSoilTable(fixture.cursor, 1)); }), 30);
    const std::vector<std::string> fatal = fixture.fatalEntries();
    ASSERT_EQ(fatal.size(), 1u);
    EXPECT_EQ(fatal[0], ReaderFixture::fileForm(
                            "FATAL: the numbers of soil layers has to be equal for all soil types\n(here: soil type 7: "
                            "5 layers, but soil type 1: 0 layers)\n\n"));
}

TEST_F(SoilTableTest, BadEntries) {
    // Keys that the blocks have in common. ksat and Par_n are left out so that one case can omit
    // ksat.
    const std::string layers = "layers = 1; thickness = 0.2; theta_sat = 0.5; theta_res = 0.1; alpha = 1; ";
    // Left without its closing brace: cases append the key under test and a "}", and the block
    // alone is the unclosed case. An appended Par_n = 1 follows the Par_n = 1.5 already there and
    // is the one that counts, since m = 1 - 1/1 = 0 is what gets reported.
    const std::string block = "4 clay MultipleHorizons {\n " + layers + "ksat = 1e-6;\n Par_n = 1.5;\n";
    const std::string noKsat = "4 clay MultipleHorizons {\n " + layers + "Par_n = 1.5;\n}";
    const std::string negativeAlpha =
        "4 clay MultipleHorizons {\n layers = 1; thickness = 0.2; theta_sat = 0.5; "
        "theta_res = 0.1; alpha = -1; ksat = 1e-6;\n Par_n = 1.5;\n}";
    // fatal lists the FATAL entries a case leaves, in order. Bad grain sizes leave two, one for
    // the sum and one for the key; the other cases leave one.
    struct Case {
        const char* what;
        std::string entries;  // after "[soil_table]"
        int code;
        std::vector<std::string> fatal;
    };
    // Builds the message shared by the cases in which a value cannot be read: code and name, then
    // key and problem, then the entry as it was written. Code 4 and clay are the defaults because
    // the blocks carry them; one-line cases pass their own.
    const auto unreadable = [](const std::string& key, const std::string& problem, const std::string& text,
                               const std::string& code = "4", const std::string& name = "clay") {
        return "FATAL: Soil table code " + code + ": some values could not be read\nsoil type " + name + ", key \"" +
               key + "\": " + problem + "\n" + text;
    };
    // A comma is a separator, so "15,9 35 2e-5 150" is five values where four are taken, and
    // counting them stops the shifted values from being used. A field capacity of 36 fails without
    // mSB in the block because the default maximum is 35. The huge count 2147483647 is refused by
    // comparing it with the lines that follow, here 1.
    const Case cases[] = {
        {"missing value of a line",
         "1\n1 sand 20 40 1e-5\n",
         29,
         {unreadable("suction", "missing", "1 sand 20 40 1e-5", "1", "sand")}},
        {"non-numeric value of a line",
         "1\n1 sand 20 x 1e-5 300\n",
         29,
         {unreadable("mSB", "\"x\" is not a number; accepted: 0..100 [vol-%]", "1 sand 20 x 1e-5 300", "1", "sand")}},
        {"line without a name", "1\n3\n", 29, {unreadable("name", "missing", "3", "3", "")}},
        // A comma separates values: a decimal comma splits one value in two
        // and shifts the others (field capacity 15, maximum content 9, ...).
        {"decimal comma in a line",
         "1\n1 stony 15,9 35 2e-5 150\n",
         29,
         {"FATAL: Soil table code 1: some values could not be read\nsoil type stony: the line holds 5 values, a "
          "one-line entry takes four (FCap, mSB, ksat_topmodel, suction; \",\" separates values: write decimals "
          "with a point)\n1 stony 15,9 35 2e-5 150"}},
        {"decimal comma in a single key",
         "1\n" + block + " FCap = 15,9;}\n",
         29,
         {unreadable("FCap", "holds 2 values, it takes one (\",\" separates values: write decimals with a point)",
                     block + " FCap = 15,9;}")}},
        {"decimal comma in a list of one horizon",
         "1\n" + block + " Par_tau = 0,5;}\n",
         29,
         {unreadable("Par_tau",
                     "holds 2 values, it takes one per horizon, 1 at most (\",\" separates values: write decimals "
                     "with a point)",
                     block + " Par_tau = 0,5;}")}},
        // Field capacity and maximum water content swapped: the fillable
        // porosity would be negative.
        {"field capacity above the maximum water content in a line",
         "2\n1 sand 20 40 1e-5 300\n2 stony 35 15 2e-5 150\n",
         29,
         {"FATAL: Soil table code 2, soil type stony: the field capacity FCap 35 [vol-%] is above the maximum water "
          "content mSB 15 [vol-%]; FCap must not exceed mSB (are the two values swapped?)\n2 stony 35 15 2e-5 150"}},
        {"field capacity above the default maximum water content of a block",
         "1\n" + block + " FCap = 36;}\n",
         29,
         {"FATAL: Soil table code 4, soil type clay: the field capacity FCap 36 [vol-%] is above the maximum water "
          "content mSB 35 [vol-%]; FCap must not exceed mSB (are the two values swapped?)\n" +
          block + " FCap = 36;}"}},
        {"required key missing", "1\n" + noKsat + "\n", 29, {unreadable("ksat", "missing", noKsat)}},
        {"optional key without a number",
         "1\n" + block + " FCap = ;}\n",
         29,
         {unreadable("FCap", "no number after \"=\"", block + " FCap = ;}")}},
        {"non-numeric list value",
         "1\n" + block + " Par_tau = 0.5 y;}\n",
         29,
         {unreadable("Par_tau", "\"y\" is not a number; accepted: -1e+18..1e+18", block + " Par_tau = 0.5 y;}")}},
        {"fractional layer count",
         "1\n4 clay MultipleHorizons { layers = 1.5; }\n",
         29,
         {unreadable("layers", "\"1.5\" is not a whole number of layers of at least 1",
                     "4 clay MultipleHorizons { layers = 1.5; }")}},
        {"Par_n of 1 gives m = 0",
         "1\n" + block + " Par_n = 1;}\n",
         29,
         {unreadable("Par_m", "must be above 0 (Par_n above 1)", block + " Par_n = 1;}")}},
        {"negative alpha",
         "1\n" + negativeAlpha + "\n",
         29,
         {unreadable("alpha", "-1 is outside the accepted range 0..1e+18 [1/m]", negativeAlpha)}},
        {"unclosed block",
         "1\n" + block,
         29,
         {"FATAL: Soil table entry 1 (code 4, soil type clay): the block is not closed by \"}\" before the end of "
          "the control file\n" +
          block.substr(0, block.size() - 1)}},
        {"fractional code",
         "1\n1.5 sand 20 40 1e-5 300\n",
         29,
         {"FATAL: Soil table: soil type code \"1.5\" is not a whole number\n1.5 sand 20 40 1e-5 300"}},
        {"code of a block not a number",
         "1\nx4 clay MultipleHorizons { }\n",
         29,
         {"FATAL: Soil table: soil type code \"x4\" is not a whole number\nx4 clay MultipleHorizons { }"}},
        {"only a blank line after the count",
         "1\n\n",
         29,
         {"FATAL: Soil table: the control file ends after 0 of 1 soil types"}},
        {"block without MultipleHorizons",
         "1\n4 clay { layers = 1; }\n",
         29,
         {"FATAL: soil table definition method unknown 4 clay { layers = 1; }"}},
        {"grain sizes off by more than 1e-4",
         "1\n" + block + " GrainSizeDist = 0.3 0.3 0.3 0 0 0 0;}\n",
         29,
         {"FATAL: Grainsize distribution: sum of all fractions (sand, silt, clay, stones1..4) must be 1.0\n soil "
          "type: 4\n{\n " +
              layers + "ksat = 1e-6;\n Par_n = 1.5;\n GrainSizeDist = 0.3 0.3 0.3 0 0 0 0;}",
          unreadable("GrainSizeDist", "invalid fractions", block + " GrainSizeDist = 0.3 0.3 0.3 0 0 0 0;}")}},
        {"file ends before the last entry",
         "2\n1 sand 20 40 1e-5 300\n\n",
         29,
         {"FATAL: Soil table: the control file ends after 1 of 2 soil types"}},
        {"more entries counted than lines follow",
         "2147483647\n1 sand 20 40 1e-5 300\n",
         29,
         {"FATAL: Soil table: 2147483647 soil types announced, but only 1 lines follow in the control file"}},
        {"negative count",
         "-1\n",
         29,
         {"FATAL: Soil table: the number of soil types \"-1\" is not a whole number of 0 or more"}},
        {"code given twice",
         "2\n1 sand 20 40 1e-5 300\n1 loam 20 40 1e-5 300\n",
         29,
         {"FATAL: Soil table: soil type code 1 is given twice (sand and loam)"}},
        {"no count", "", 17, {"FATAL: error in control file, number of soil types in ; defaultsnot found!"}},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, which hides the member of the same name, starts with an
        // empty diagnostics file. The whole list is compared below, so a surplus FATAL entry fails
        // a case just as a missing one does.
        ReaderFixture fixture;
        fixture.open("[soil_table]\n" + c.entries);
        EXPECT_EQ(thrownCode([&] { deleteSoilTable(readSoilTable(fixture.cursor, 1)); }), c.code) << c.what;
        std::vector<std::string> expected;
        for (const std::string& text : c.fatal) expected.push_back(ReaderFixture::fileForm(text));
        EXPECT_EQ(fixture.fatalEntries(), expected) << c.what;
    }
}

TEST_F(SoilTableTest, GrainSizeDistribution) {
    // Ends right after the equals sign, so that a case adds its fractions and closes the block.
    const std::string block =
        "[soil_table]\n1\n4 clay MultipleHorizons { layers = 1; thickness = 0.2; theta_sat = 0.5; "
        "theta_res = 0.1; alpha = 1; ksat = 1e-6; Par_n = 1.5; GrainSizeDist = ";
    // Within 1e-4 of 1 passes.
    SoilTable table = read(block + "0.5, 0.2, 0.29995, 0, 0, 0.00001, 0; }\n");
    // The sum is 0.5 + 0.2 + 0.29995 + 0.00001 = 0.99996, which is 4e-5 short of 1. The fractions
    // are stored as given, not rescaled to 1, and the sixth one is element 5.
    EXPECT_DOUBLE_EQ(table.get()[1].values().grainSizes[5], 0.00001);
    struct Case {
        const char* fractions;
        const char* message;
    };
    // The first three add up to 1, so they fail for the reason named and not for their sum. In the
    // last one the decimal comma splits 0,5 into two values, which makes eight.
    const Case cases[] = {
        {"0 0.5 0.5 0 0 0 0", "fraction of sand must be > 0"},
        {"0.5 -0.1 0.6 0 0 0 0", "all grain size fractions must be >= 0"},
        {"0.5 0.5", "seven fractions needed"},
        {"0,5 0.2 0.3 0 0 0 0", "holds 8 values, it takes seven (sand, silt, clay, stones1..4)"},
    };
    for (const Case& c : cases) {
        ReaderFixture fixture;
        fixture.open(block + c.fractions + "; }\n");
        EXPECT_EQ(thrownCode([&] { deleteSoilTable(readSoilTable(fixture.cursor, 1)); }), 29) << c.fractions;
        EXPECT_NE(fixture.console.str().find(c.message), std::string::npos) << c.fractions;
    }
}

TEST_F(SoilTableTest, EmptyTableAndLayerRangeCheck) {
    SoilTable empty = read("[soil_table]\n0\n");
    // An empty table still has entry 0, so the count can be read and the pointer has to be
    // released as usual.
    EXPECT_EQ(empty.get()[0].getCode(), 0);

    SoilTable table = read(std::string("[soil_table]\n1\n") + kTwoHorizonBlock + "\n");
    // The five layers are numbered 1 to 5 and element 0 repeats layer 1, so 6 is the first index
    // past the upper end.
    EXPECT_EQ(thrownCode([&] { table.get()[1].getParN(6); }), 29);
    EXPECT_EQ(fixture.fatalEntries().back(),
              ReaderFixture::fileForm("FATAL: Soil table code 7: Par_n of layer 6 asked for, but the soil type has "
                                      "layers 0 to 5"));
}

// ---------------------------------------------------------------------------
// Soil codes of the grid "soil_types"

namespace {

// Holds a 2 by 3 soil grid and a table whose codes stand in reverse order, so that a replaced code
// differs from the original. Cells (2,2) and (2,3) lie outside the zone grid.
class SoilCodeTest : public ::testing::Test {
protected:
    SoilCodeTest() {
        fixture.useGridTable(2, 3);
        // Zone cells: row 1 inside, row 2 outside except column 1.
        fixture.addGrid(1, "zones", "zones.asc", {{1, 1, 1}, {1, -9999, -9999}});
        soil = fixture.addGrid(3, "soil_types", "soil.asc", {});
        fixture.open("[soil_table]\n2\n2 loam 20 40 1e-5 300\n1 sand 20 40 1e-5 300\n");
        table = readSoilTable(fixture.cursor, 1);
    }
    // The table is a plain pointer and is released here; the grids are released by the fixture's
    // own destructor.
    ~SoilCodeTest() override { deleteSoilTable(table); }
    // Taking the array by reference fixes its size at 2 by 3 at compile time. Grid rows and
    // columns start at 1, those of the array at 0.
    void setSoil(const double (&values)[2][3]) {
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 3; ++c) soil[r][c] = values[r - 1][c - 1];
    }
    int check(int index) {
        return thrownCode([&] { checkSoilCodes(fixture.reader, index, table); });
    }

    ReaderFixture fixture;
    Grid soil = nullptr;
    SoilEntry* table = nullptr;
};

}  // namespace

TEST_F(SoilCodeTest, CodesBecomeTablePositions) {
    // Codes 2 and 1 stand in entries 1 and 2: they swap, each cell once.
    // Outside the zone grid unknown codes stay and known ones are replaced too.
    setSoil({{2, 1, 2}, {1, 7, 2}});
    // Replacing one code after the other over the whole grid would turn 2 into 1 and then the same
    // cells back into 2. The row {2, 1, 2} has to become {1, 2, 1}, so each cell is judged by its
    // original value.
    EXPECT_EQ(check(3), -1);
    const double expected[2][3] = {{1, 2, 1}, {2, 7, 1}};
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 3; ++c) EXPECT_EQ(soil[r][c], expected[r - 1][c - 1]) << r << "," << c;
    EXPECT_NE(fixture.console.str().find("2 replaced by 1 ...\n1 replaced by 2 ...\n"), std::string::npos);

    // Index 0: no grid "soil_types", nothing is checked.
    setSoil({{5, 5, 5}, {5, 5, 5}});
    // With the index of the soil grid these 5s would end the run, as no entry of the table has
    // code 5.
    EXPECT_EQ(check(0), -1);
    EXPECT_EQ(soil[1][1], 5.0);
}

TEST_F(SoilCodeTest, CellsInsideTheZoneGridNeedATableCode) {
    struct Case {
        double cell;
        const char* ending;
    };
    const Case cases[] = {{3, "is not present in the control file \n"}, {1.5, "is not a whole number \n"}};
    for (const Case& c : cases) {
        setSoil({{1, 2, 2}, {c.cell, 1, 1}});
        EXPECT_EQ(check(3), 32) << c.cell;
        const std::string line(71, '-');
        // Both cases write to one diagnostics file, so the entry of the current case is the last.
        EXPECT_EQ(fixture.fatalEntries().back(),
                  ReaderFixture::fileForm("FATAL: \n" + line + "\nsoil type " + (c.cell == 3 ? "3" : "1.5") +
                                          " in grid soil.asc (soil_types)\n" + c.ending + line + "\n\n"))
            << c.cell;
        // Code 1 stands in entry 2 and would have become 2. It comes before the bad cell in row
        // order, so its staying 1 shows that the cells are checked before replacing begins.
        EXPECT_EQ(soil[1][1], 1.0) << "nothing replaced";
    }
}
