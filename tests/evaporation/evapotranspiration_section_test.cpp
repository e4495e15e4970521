// The section "[evapotranspiration]" and the inputs it asks for: every check
// with its exit code and FATAL entry, and what is accepted.
#include <gtest/gtest.h>
#include <vector>

#include "evaporation/evaporation_test_support.h"
#include "evaporation/evapotranspiration_parameters.h"
#include "landuse/multilayer_landuse_entry.h"

using evaporation_test::EvaporationModel;
using evaporation_test::Section;

namespace {

// Section::set counts from the line after the section's header: 1 is the switch, 2 the time step,
// and line n is lines[n - 3]. The line numbers in the expected entries follow the same count.
struct BadCase {
    int line;  // of the section (3 = method); 0: no change
    std::string text;
    int code;
    std::string fatal;  // the start of the FATAL entry, as the diagnostics file holds it
    int stepMinutes = 1440;
};

}  // namespace

// The one table of the method numbers: each number its row, and a number
// outside it no row at all (never the last one of the list, Haude).
TEST(EvaporationSection, MethodNumbersMapToTheirRows) {
    // The numbers without a method surround the valid range: 0 and 5 lie next to it, -4 and 44
    // resemble a valid 4. A null name marks them, and their two flags are not compared.
    const struct {
        int method;
        const char* name;  // null: no method
        bool singleLayer;
        bool radiation;
    } cases[] = {
        {1, "Penman-Monteith", false, true}, {2, "Hamon", true, false},   {3, "Wendling", true, true},
        {4, "Haude", true, false},           {0, nullptr, false, false},  {5, nullptr, false, false},
        {-4, nullptr, false, false},         {44, nullptr, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        EvapotranspirationParameters p;
        p.method = c.method;
        const EvapotranspirationMethod* row = p.kind();
        // Compares addresses: the parameters must hand out the very row the free function finds,
        // and both must give null for an unknown number.
        EXPECT_EQ(row, evapotranspirationMethod(c.method));
        // Has to be an ASSERT, since a null row with a name expected would otherwise reach the
        // comparisons of the row's fields below or be skipped unnoticed.
        ASSERT_EQ(row != nullptr, c.name != nullptr);
        if (!row) continue;
        EXPECT_STREQ(row->name, c.name);
        EXPECT_EQ(row->number, c.method);
        // The row says whether a method works per layer, the case whether it is confined to one
        // layer, hence the negation. Penman-Monteith, number 1, is the per-layer one.
        EXPECT_EQ(!row->perLayer, c.singleLayer);
        EXPECT_EQ(row->radiation, c.radiation);
    }
    EXPECT_EQ(evapotranspirationMethodNumbers(), (std::vector<int>{1, 2, 3, 4}));
}

// Each case puts one bad line into an otherwise complete section and expects the constructor to
// throw. The thrown code, the single FATAL entry and the beginning of its text are checked
// together, because several faults share the codes 10, 17 and 45.
TEST(EvaporationSection, BadSectionsEndTheRunWithTheirCodeAndEntry) {
    const std::string pecMissing =
        "FATAL: ;---------------------- error in evapotranspiration model ------------------- ;there have to be 12 "
        "(monthly) values for the PEC-parameter for ;HAMON-evaporation in the control file.;";
    // With CS = 0.6, -0.5, 0, 0 the line falls from 0.6 at 0 to 0.1 at 1 and meets zero only at
    // 1.2, outside the range searched.
    const std::string sunshineNoRoot =
        "FATAL: ;----------------------------!! Error !! -----------------------;The coefficients for sunshine "
        "duration modelling are wrong!;No null point (root) was found between 0 and 1!;CS[0]=0.6, CS[1]=-0.5";
    // A method that is a number without a row gives 10, one that is no number at all gives 17. The
    // other limits are passed narrowly: c0 = 0.04 and 0.6 lie on either side of 0.05..0.5, 0.2 +
    // 0.82 makes 1.02 instead of 1, and 0.9 + 0.2 makes a transmissivity of 1.1.
    const BadCase cases[] = {
        {3, "5  method", 10, "FATAL: unknown evapotranspiration method 5 in [evapotranspiration]"},
        {3, "0", 10, "FATAL: unknown evapotranspiration method 0 in [evapotranspiration]"},
        {3, "PM", 17, "FATAL: error in control file, Methode fuer ; evapotranspirationnot found!"},
        // Eleven numbers and a comment: a month is missing.
        {4, "1 1 1 1 1 1 1 1 1 1 1   PEC", 45, pecMissing},
        {4, "Hamon factors", 45, pecMissing},
        {5, "0.3 0.3 0.3 0.3 0.3 fh", 45,
         "FATAL: ;---------------------- error in evapotranspiration model ------------------- ;there have to be 12 "
         "(monthly) values for the fh-parameter for ;HAUDE-evaporation in the control file.;"},
        {6, "coast", 17, "FATAL: error in control file, fk - Coastfactor (WENDLING) for; evapotranspirationnot found!"},
        {9, "etp_stat.txt", 17,
         "FATAL: error in control file, Name of ETP-stat.file for ; evapotranspirationnot found!"},
        {31, "1.5 0", 10,
         "FATAL: ;---------------------------- error in control file --------------------;;The splitting of the "
         "temperature amplitude between day and night;has to be done in a way that the fraction for the bright day "
         "is between 0..1;read: amplitude_fraction_day: 1.5;"},
        {31, "0.6   day fraction only", 10,
         "FATAL: error reading fraction for temperature amplitude for day/night;or the annual variability;"},
        {26, "0.04 0.96 0 0", 10, "FATAL: fraction of diffuse radiation is too small: 0.04 (should be 0.05 ... 0.5)"},
        {26, "0.6 0.4 0 0", 10, "FATAL: fraction of diffuse radiation is too large: 0.6 (should be 0.05 ... 0.5)"},
        {26, "0.2 0.82 0 0", 10,
         "FATAL: die Koeffizienten fuer die Modellierung der Globalstrahlung muessen in ihrer Summe 1 ergeben; "
         "derzeitige Summe: 0.2 + 0.82 + 0 + 0 = 1.02"},
        {27, "0.5 0 0 0", 10,
         "FATAL: The coefficients for sunshine duration modelling are wrong!;There must be at minimum a linear "
         "relationship;between radiation and sunshine duration;CS[0]=0.5, CS[1]=0, CS[2]=0, CS[3]=0"},
        {27, "0.6 -0.5 0 0", 10, sunshineNoRoot},
        // The daily amplitude needs a positive scale height (exp(-z / H)).
        {29, "0", 10, "FATAL: the scale height of the daily temperature amplitude in [evapotranspiration] is 0 m"},
        // The transmissivity 0.9 + 0.2 cos(...) exceeds 1 in winter.
        {28, "0.9 0.2", 10, "FATAL: the clear-sky transmissivity a + b cos(day) of [evapotranspiration] (a = 0.9"},
        // The cloudiness statistics code is its whole word, never the
        // number it starts with.
        {32, "cloud_stat.txt 2001abc", 17,
         "FATAL: error in control file, [evapotranspiration] line 32 (cloudiness statistic) holds \"2001abc\" where a "
         "whole statistics code belongs"},
        {32, "cloud_stat.txt 2001.5", 17,
         "FATAL: error in control file, [evapotranspiration] line 32 (cloudiness statistic) holds \"2001.5\" where a "
         "whole statistics code belongs"},
    };
    for (const BadCase& c : cases) {
        // A new model for each case keeps its diagnostics apart; with a shared one the count of
        // one FATAL entry would fail from the second case on.
        EvaporationModel m;
        Section section;
        if (c.line > 0) section.set(c.line, c.text);
        EXPECT_EQ(m.create(section, c.stepMinutes), c.code) << c.text;
        const auto fatal = m.entries(0);
        ASSERT_EQ(fatal.size(), 1u) << c.text << m.diag.console();
        // Only the start is compared, so an expected text may break off early, as the one ending
        // in "(a = 0.9" does. inFile removes the level word and escapes the rest, which is the
        // form the entries have.
        EXPECT_EQ(fatal[0].rfind(m.inFile(c.fatal), 0), 0u) << c.text << "\n" << fatal[0];
        // The destructor of an object whose constructor throws does not run, so it cannot be what
        // removes the grids here. A failed set-up must leave the table without them by itself.
        EXPECT_FALSE(m.registered("pot_transpiration0")) << c.text;  // nothing left behind
    }
}

// A factor is its whole word: a month's factor or the open water's factor
// with letters behind it or in hexadecimal is refused naming the word, its
// line and what is accepted, never read as the number it starts with (nor
// left at its default).
TEST(EvaporationSection, FactorsAreTheirWholeWord) {
    // The start of the older message for an incomplete list. The entry must still carry it,
    // followed by the detail about the refused word.
    const std::string hamon = "there have to be 12 (monthly) values for the PEC-parameter";
    const std::string haude = "there have to be 12 (monthly) values for the fh-parameter";
    // The bad word stands at different places: last in the list, second, fourth, and in the middle
    // of the Haude list. Monthly factors end with 45, the open water's factor with 17, also when
    // the value is a proper number out of range such as -1 or a pair such as "1,2".
    const struct {
        int line;
        const char* text;
        int code;
        std::string laidOut;  // the entry's own text, before the word
        std::string word;     // the section, line and word
    } cases[] = {
        {4, "1 1 1 1 1 1 1 1 1 1 1 1abc", 45, hamon,
         "[evapotranspiration] line 4 (Hamon factors) holds \"1abc\" where a number belongs; accepted: 0..1e+18 [-]"},
        {4, "1 0x10 1 1 1 1 1 1 1 1 1 1", 45, hamon, "line 4 (Hamon factors) holds \"0x10\" where a number belongs"},
        {4, "1 1 1 nan 1 1 1 1 1 1 1 1", 45, hamon, "line 4 (Hamon factors) holds \"nan\" where a number belongs"},
        {5, "0.3 0.3 0.3 0.3 0.3 0.3abc 0.3 0.3 0.3 0.3 0.3 0.3", 45, haude,
         "line 5 (Haude factors) holds \"0.3abc\" where a number belongs"},
        // Behind a complete list a word that begins as a number is the next
        // list's first factor typed wrong, not a comment.
        {4, "1 1 1 1 1 1 1 1 1 1 1 1 0.3abc", 45, haude,
         "line 4 (Haude factors) holds \"0.3abc\" where a number belongs"},
        {33, "HamonCorrectionOpenWater = 1.2abc", 17, "",
         "[evapotranspiration] line 33 (HamonCorrectionOpenWater) holds \"1.2abc\" where a number belongs; accepted: "
         "0..1e+18 [-]"},
        {33, "HamonCorrectionOpenWater = 0x10", 17, "",
         "line 33 (HamonCorrectionOpenWater) holds \"0x10\" where a number belongs"},
        {33, "HamonCorrectionOpenWater = 1,2", 17, "",
         "line 33 (HamonCorrectionOpenWater) holds 2 values \"1,2\" where 1 belongs"},
        {33, "HamonCorrectionOpenWater = -1", 17, "",
         "line 33 (HamonCorrectionOpenWater): -1 is outside the accepted range 0..1e+18 [-]"},
    };
    for (const auto& c : cases) {
        EvaporationModel m;
        EXPECT_EQ(m.create(Section().set(c.line, c.text)), c.code) << c.text;
        const auto fatal = m.entries(0);
        ASSERT_EQ(fatal.size(), 1u) << c.text << m.diag.console();
        const std::size_t word = fatal[0].find(m.inFile(c.word));
        EXPECT_NE(word, std::string::npos) << c.text << "\n" << fatal[0];
        // This also proves that the first text is there: when find misses it, it returns npos, the
        // largest size_t, which is not less than any position.
        EXPECT_LT(fatal[0].find(m.inFile(c.laidOut)), word) << c.text << "\n" << fatal[0];
    }
    // What the open water's factor accepts: a comment behind it; a key
    // without a value keeps the default.
    const struct {
        // The replaced line is the one that held 1.2 in the standard section, so the 1.0 expected
        // for the key without a value can only be the default.
        const char* text;
        double factor;
    } accepted[] = {{"HamonCorrectionOpenWater = 1.3   open water", 1.3},
                    {"HamonCorrectionOpenWater = 2.5e-1", 0.25},
                    {"HamonCorrectionOpenWater =", 1.0}};
    for (const auto& c : accepted) {
        EvaporationModel m;
        ASSERT_EQ(m.create(Section().set(33, c.text)), 0) << c.text << m.diag.console();
        // The comparison is exact, so the text must be converted to the same double as the
        // literal: 2.5e-1 has to give precisely 0.25.
        EXPECT_EQ(m.model->parameters().hamonCorrectionOpenWater, c.factor) << c.text;
    }
}

// EvaporationModel registers a full set of inputs; each case takes one away before the submodel is
// created. Code 46 stands for a choice of inputs of which none is there, code 33 for one
// particular grid that is missing.
TEST(EvaporationSection, MissingInputsEndTheRun) {
    struct Case {
        const char* removed;
        int method;
        int code;
        std::string fatal;
    };
    // The method matters: radiation is taken away under Wendling, since Hamon would not miss it.
    // RoughnessLength1 is taken away under Hamon to show that the vegetation grids are required
    // there too.
    const Case cases[] = {
        {"global_radiation", 3, 46,
         "FATAL: --------------------------- ERROR ----------------------------------------;Evapotranspiration "
         "requires at least one of the following entities;erlative sunshine duration"},
        {"vapor_pressure", 1, 46,
         "FATAL: ---------------------------- ERROR ---------------------------------------;Evapotranspiration "
         "requires at least one of the following entities;vapor pressure (e, in mbar) or relative air humidity"},
        {"wind_speed", 1, 33, "FATAL: "},
        {"temperature_night", 1, 33, "FATAL: "},
        {"RoughnessLength1", 2, 33, "FATAL: "},
    };
    for (const Case& c : cases) {
        EvaporationModel m;
        m.remove(c.removed);
        EXPECT_EQ(m.create(Section().set(3, std::to_string(c.method))), c.code) << c.removed;
        const auto fatal = m.entries(0);
        ASSERT_EQ(fatal.size(), 1u) << c.removed;
        EXPECT_EQ(fatal[0].rfind(m.inFile(c.fatal), 0), 0u) << fatal[0];
        // The rows with 33 expect no more than the level word, which inFile strips, so the prefix
        // check above holds for whatever entry was written. The name of the removed grid is what
        // identifies it.
        if (c.code == 33) {
            EXPECT_NE(fatal[0].find(c.removed), std::string::npos) << fatal[0];
        }
    }
    // Hamon needs neither radiation nor humidity.
    EvaporationModel m;
    m.remove("global_radiation");
    m.remove("vapor_pressure");
    EXPECT_EQ(m.create(Section().set(3, "2")), 0) << m.diag.console();
}

// Haude takes the humidity at 14 h: with only the day's air_humidity the
// refusal names the grids it takes, not "humidity" alone.
TEST(EvaporationSection, MissingHumidityNamesTheGridsTheMethodTakes) {
    struct Case {
        int method;
        const char* names;
    };
    const Case cases[] = {
        {1,
         "The grids it takes are vapor_pressure or air_humidity: give one as a name of [meteo_names] or a "
         "standard grid.;"},
        {4,
         "The grids it takes are vapor_pressure_14 or air_humidity_14 (Haude takes the values at 14 h; "
         "air_humidity and vapor_pressure do not count): give one as a name of [meteo_names] or a standard "
         "grid.;"},
    };
    for (const Case& c : cases) {
        EvaporationModel m;
        m.remove("vapor_pressure");
        // air_humidity replaces the removed vapor_pressure. That satisfies method 1, so its pass
        // ends with code 0, while method 4 is refused although a humidity grid exists.
        m.add("air_humidity", 0.6);
        // The temperature at 14 h is supplied so that the entry for Haude can be held to the
        // humidity.
        m.add("temperature_14", 22.0);
        const int code = m.create(Section().set(3, std::to_string(c.method)));
        if (c.method == 1) {
            EXPECT_EQ(code, 0) << m.diag.console();  // the day's humidity is Penman-Monteith's
            continue;
        }
        EXPECT_EQ(code, 46);
        const auto fatal = m.entries(0);
        ASSERT_EQ(fatal.size(), 1u);
        EXPECT_NE(fatal[0].find(c.names), std::string::npos) << fatal[0];
    }
    // Without any humidity grid method 1 is refused as well; only here is the text of the first
    // case compared.
    EvaporationModel m;
    m.remove("vapor_pressure");
    EXPECT_EQ(m.create(Section().set(3, "1")), 46);
    EXPECT_NE(m.entries(0).at(0).find(cases[0].names), std::string::npos) << m.entries(0).at(0);
}

TEST(EvaporationSection, MissingSectionEndsTheRunWith17) {
    EvaporationModel m;
    // The file holds another section only, so the search runs to its end. The entry is compared as
    // a whole here, not just by its beginning.
    EXPECT_EQ(m.create("[snow_model]\n0\n1440\n"), 17);
    EXPECT_EQ(m.entries(0).at(0), m.inFile("FATAL: error in control file, [evapotranspiration]; (EOF)not found!"));
}

TEST(EvaporationSection, SingleLayerMethodsRefuseLayeredVegetation) {
    EvaporationModel m;
    // The code of entry 0 holds the number of entries that follow, as in the model's land-use
    // table, where it is 2 for entries 1 and 2. Here one entry follows, and it has two layers.
    std::vector<MultilayerLanduseEntry> multilayer(2);
    multilayer[0].code = 1;
    multilayer[1].layerCount = 2;
    // The model gets a bare pointer into the vector, so the vector must not grow once it is handed
    // over.
    m.tables.multilayerLanduse = multilayer.data();
    // The value after the method is no number: the check comes first.
    EXPECT_EQ(m.create(Section().set(3, "3").set(4, "none")), 44);
    EXPECT_EQ(m.entries(0).at(0).rfind(m.inFile("FATAL: ;---------------------- error in evapotranspiration model "
                                                "------------------- ;;Modelling evapotranspiration after HAMON, "
                                                "WENDLING or HAUDE is only possible;for unlayered Vegetation. Actual "
                                                "parameters: method: 3, number of layers: 2"),
                                       0),
              0u);
}

TEST(EvaporationSection, WhatIsAccepted) {
    {
        // Comments behind the monthly factors, both lists on one line and
        // spread over lines; the limits of c0 and of the coefficient sum.
        EvaporationModel m;
        Section s;
        // Twelve different values, so that a list shifted by a month shows up in the indices
        // checked below.
        s.set(4, "1 2 3 4 5 6 7 8 9 10 11 12   PEC January to December");
        s.set(5, "0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9 1.0 1.1 1.2 # fh");
        // c0 sits on its lower limit, and the sum 0.05 + 0.955 = 1.005 is off by 0.005, which is
        // tolerated; the 1.02 of the bad sections is not.
        s.set(26, "0.05 0.955 0 0");
        ASSERT_EQ(m.create(s), 0) << m.diag.console();
        // Months are indexed 1 to 12. Index 0 repeats December (12) and index 13 repeats January
        // (1), so a month's neighbours can be read without wrapping around the year.
        EXPECT_EQ(m.model->parameters().pec[0], 12.0);
        EXPECT_EQ(m.model->parameters().pec[1], 1.0);
        EXPECT_EQ(m.model->parameters().pec[13], 1.0);
        EXPECT_EQ(m.model->parameters().fh[12], 1.2);
        EXPECT_EQ(m.model->parameters().fk, 1.0);
        // The cubic 0.072 - 0.808 x + 1.749 x^2 - 0.239 x^3 has its minimum here: its slope -0.808
        // + 3.498 x - 0.717 x^2 is zero at x = 0.243103. The roots lie elsewhere, near 0.12 and
        // 0.37.
        EXPECT_NEAR(m.model->parameters().threshold, 0.243103, 1e-6);
        EXPECT_EQ(m.model->parameters().hamonCorrectionOpenWater, 1.2);
        EXPECT_EQ(m.model->parameters().amplitude[0], 6.0);
        EXPECT_DOUBLE_EQ(m.model->parameters().nightFraction, 0.4);
    }
    {
        EvaporationModel m;
        Section s;
        // The upper limit of c0, with a sum of exactly 1.
        s.set(26, "0.5 0.5 0 0");
        // One element with line breaks becomes three lines of the file. The first holds the twelve
        // PEC factors and four of fh, the next two hold four each, 4 + 4 + 4 = 12.
        s.lines[1] = "1 1 1 1 1 1 1 1 1 1 1 1 0.3 0.3 0.3 0.3\n0.3 0.3 0.3 0.3\n0.3 0.3 0.3 0.3";
        s.lines.erase(s.lines.begin() + 2);  // the fh line: its values stand above
        ASSERT_EQ(m.create(s), 0) << m.diag.console();
        // The ninth value is the first one of the third line.
        EXPECT_EQ(m.model->parameters().fh[9], 0.3);
        // Shows that reading went on at the right line: had the factors left something over, fk
        // would be 0.3.
        EXPECT_EQ(m.model->parameters().fk, 1.0);
    }
    {
        // A cloudiness line of two characters; a factor line without "=".
        EvaporationModel m;
        // Neither line ends the run. The short cloudiness line yields the default name and code 0,
        // and without "=" the 2.0 is not taken, so the factor is 1.0 and not the standard
        // section's 1.2.
        ASSERT_EQ(m.create(Section().set(32, "cl").set(33, "HamonCorrectionOpenWater 2.0")), 0);
        EXPECT_EQ(m.model->parameters().cloudinessStatisticFile, "cloudiness");
        EXPECT_EQ(m.model->parameters().cloudinessStatisticCode, 0);
        EXPECT_EQ(m.model->parameters().hamonCorrectionOpenWater, 1.0);
    }
    {
        // Net and global radiation: the net radiation is used.
        EvaporationModel m;
        // Comes on top of the global radiation that the model registers for every test, so both
        // are present.
        m.add("net_radiation", 100.0);
        ASSERT_EQ(m.create(Section()), 0);
        EXPECT_TRUE(m.model->grids().hasNetRadiation);
        EXPECT_TRUE(m.model->grids().hasRadiation);
    }
    {
        // Hamon on hourly steps: a warning, and the run goes on.
        EvaporationModel m;
        ASSERT_EQ(m.create(Section().set(3, "2"), 60), 0);
        // Level 2 holds the warnings, level 0 the FATAL entries.
        const auto warnings = m.entries(2);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("actual parameters: method: 2, timestep: 60 minutes"), std::string::npos);
    }
}

TEST(EvaporationSection, OwnGridsPerLayerAndSwitchedOff) {
    {
        EvaporationModel m;
        std::vector<MultilayerLanduseEntry> multilayer(2);
        multilayer[0].code = 1;
        multilayer[1].layerCount = 2;
        m.tables.multilayerLanduse = multilayer.data();
        m.add("landuse", 1.0);
        // The constructor of EvaporationModel supplies the grids ending in 1; the second layer
        // needs its own set ending in 2.
        for (const char* name : {"landuse", "leaf_area_index", "root_depth", "vegetation_coverage_degree",
                                 "SurfaceCanopyResistance", "SurfaceIntercepResistance", "RoughnessLength"})
            m.add(std::string(name) + "2", 1.0);
        ASSERT_EQ(m.create(Section()), 0) << m.diag.console();
        GridRegistry& table = *m.settings.gridRegistry;
        // The submodel's grids are expected in one unbroken block from here on. Layers 0 to 2 have
        // three grids each, so grid k of layer n lies at first + 3 * n + k, and six grids without
        // layers follow: 9 + 6 = 15.
        const int first = table.find("pot_transpiration0", false);
        const char* names[] = {"pot_transpiration0",
                               "real_transpiration0",
                               "potential_InterceptionEvap0",
                               "pot_transpiration1",
                               "real_transpiration1",
                               "potential_InterceptionEvap1",
                               "pot_transpiration2",
                               "real_transpiration2",
                               "potential_InterceptionEvap2",
                               "potential_evaporation",
                               "real_evaporation",
                               "snow_evaporation",
                               "AspectCorrectedGlobalRadiation",
                               "cloudiness",
                               "SSDTemp"};
        for (int i = 0; i < 15; ++i) EXPECT_EQ(table.entry(first + i).gridName, names[i]);
        EXPECT_EQ(table.entry(first).fileName, "etp.asc");
        // A layer's output file is the total's name with "_Layer_n" before the extension. Offset 3
        // is the potential of layer 1; 7 = 3 * 2 + 1 and 8 = 3 * 2 + 2 are the real transpiration
        // and the interception of layer 2.
        EXPECT_EQ(table.entry(first + 3).fileName, "etp_Layer_1.asc");
        EXPECT_EQ(table.entry(first + 7).fileName, "etr_Layer_2.asc");
        EXPECT_EQ(table.entry(first + 8).fileName, "eip_Layer_2.asc");
        EXPECT_EQ(m.value("SSDTemp", 1), 0.5);
        // The grid list and the state hold the grids of the table.
        EXPECT_EQ(m.model->parameters().layerCount, 2);
        const EvapotranspirationGrids& g = m.model->grids();
        // The submodel's own grids and the inputs it looked up are both sampled, since a binding
        // to the wrong layer would still pass the checks of names and order above.
        const struct {
            const char* name;
            Grid bound;
        } bound[] = {
            {"pot_transpiration2", g.potTranspiration[2]},
            {"real_transpiration0", g.realTranspiration[0]},
            {"potential_InterceptionEvap1", g.potInterception[1]},
            {"snow_evaporation", g.snowEvaporation},
            {"cloudiness", g.cloudiness},
            {"SSDTemp", m.model->state().ssdTemp},
            {"landuse", g.landuse[0]},
            {"leaf_area_index1", g.lai[1]},
            {"RoughnessLength2", g.z0[2]},
        };
        for (const auto& c : bound) EXPECT_EQ(c.bound, table.entry(table.find(c.name, false)).grid) << c.name;
        // Destroying the submodel must take its grids out of the table. The reference g refers
        // into the model and is dead from here on.
        m.model.reset();
        EXPECT_FALSE(m.registered("pot_transpiration0"));
        EXPECT_FALSE(m.registered("SSDTemp"));
    }
    {
        // Switched off: nothing is created and the step does nothing.
        EvaporationModel m;
        // The text is built directly because create() for a Section writes the switch as 1.
        ASSERT_EQ(m.create(Section().text(0, 1440)), 0);
        EXPECT_FALSE(m.registered("pot_transpiration0"));
        // No grids exist now, so a step that did not stop at the switch would have nothing to work
        // on. The snow method can still be set and read back.
        m.step(24, 1, 7);
        m.model->setSnowModelMethod(3);
        EXPECT_EQ(m.model->snowModelMethod(), 3);
    }
}
