// The values of the routing descriptions, the reservoirs, the abstractions
// and the rule sections are their whole words: a number with letters behind
// it, a decimal comma, a fraction where a whole number belongs or a unit no
// one documented ends the run at start-up naming the word, instead of running
// on with the number the word starts with. Reservoir items are read by their
// key, in any order, with commas or blanks between them.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "routing/rule_table.h"
#include "routing_fixture.h"

using korvo_test::channelValues;
using korvo_test::countOf;
using korvo_test::RoutingFixture;
using korvo_test::RoutingHead;

namespace {

const std::string kChannel = channelValues(1, 1, 5, 5, 1, 30, 30, 0.01, 1000, 1);
const std::string kTg = RoutingHead().text() + "TG 1 (AE = 1, AT = 1)\n";
const std::string kNineZeros = "0 0 0 0 0 0 0 0 0";
const std::string kReservoirRule = "[abstraction_rule_reservoir_1]\n1\n0 1\n";
// A dated table of two value columns [m3/s] behind one header line.
const std::string kInflowTable = "inflow\nyy mm dd hh a b\n2020 1 1 0 1 2\n2020 1 1 1 1 2\n2020 1 1 2 1 2\n";

std::string reservoir(const std::string& items) { return kTg + "SP 1 (" + items + ")\n\n" + kReservoirRule; }

// The text with {q} standing for a table of inflows that exists in the
// fixture's directory, so that only the words of the description can end
// the run (a column 5 or 1 of it would be read).
std::string withTable(RoutingFixture& f, std::string text) {
    korvo_test::writeFile(f.dir.file("q.txt"), kInflowTable);
    const std::size_t q = text.find("{q}");
    if (q != std::string::npos) text.replace(q, 3, f.dir.file("q.txt"));
    return text;
}

}  // namespace

TEST(RoutingDescriptionValues, AWordWhereANumberBelongsIsRefused) {
    struct Case {
        std::string text;
        int code;
        std::string entry;  // part of the FATAL entry
    };
    const std::string abstraction = kTg + "AL 1 (mode = extern al.txt ";
    const Case cases[] = {
        // Reservoirs: each number its whole word.
        {reservoir("file = sp1.txt V0 = 150000abc C0 = " + kNineZeros), 17,
         "[routing_model] reservoir 1 key V0 holds \"150000abc\" where a number belongs; accepted: 0..1e+18 [m3]"},
        {reservoir("file = sp1.txt V0 = 15O000 C0 = " + kNineZeros), 17,
         "key V0 holds \"15O000\" where a number belongs"},
        {reservoir("file = sp1.txt V0 = 1 C0 = 0 0 0 0 0 0 0 0 0abc"), 17,
         "key C0 holds \"0abc\" where a number belongs"},
        {reservoir("file = sp1.txt V0 = 1 C0 = " + kNineZeros + " UseRunningAvg = 72.9"), 17,
         "key UseRunningAvg holds \"72.9\" where a number belongs; accepted: 0..2147483647 [h]"},
        {reservoir("file = sp1.txt V0 = 1 C0 = " + kNineZeros + " dTmin = 60s"), 17,
         "key dTmin holds \"60s\" where a number belongs"},
        // A decimal comma makes two values, or ten concentrations.
        {reservoir("file = sp1.txt, V0 = 1,5, C0 = " + kNineZeros), 35,
         "for reservoir 1: \"V0 =\" holds 2 values; it takes one"},
        {reservoir("file = sp1.txt V0 = 1 C0 = 0,5 0 0 0 0 0 0 0 0"), 35,
         "for reservoir 1: \"C0 =\" holds 10 numbers; it needs nine initial concentrations"},
        {reservoir("file = sp1.txt V0 = 1 V0 = 2 C0 = " + kNineZeros), 35, "for reservoir 1: \"V0 =\" is given twice"},
        {reservoir("file = V0 = 1 C0 = " + kNineZeros), 35, "for reservoir 1: no file name after \"file =\""},
        // Inflows: the constant and the row and column of an extern table.
        {kTg + "ZL 1 (mode = constant 0x10) " + kChannel + "\n\n", 42,
         "inflow 1: the value after \"constant\" holds \"0x10\" where a number belongs"},
        {kTg + "ZL 1 (mode = constant 0.05abc) " + kChannel + "\n\n", 42,
         "inflow 1: the value after \"constant\" holds \"0.05abc\" where a number belongs"},
        {kTg + "ZL 1 (mode = constant 0,05) " + kChannel + "\n\n", 42,
         "inflow 1: the value after \"constant\" holds \"0,05\" where a number belongs"},
        {kTg + "ZL 1 (mode = constant 0.05 0.07) " + kChannel + "\n\n", 42,
         "inflow 1: mode \"constant\" holds the further value \"0.07\""},
        {kTg + "ZL 1 (mode = extern {q} 1 5.9) " + kChannel + "\n\n", 42,
         "inflow 1: the column after the row of \"extern\" holds \"5.9\" where a whole number belongs"},
        {kTg + "ZL 1 (mode = extern {q} 1abc 5) " + kChannel + "\n\n", 42,
         "inflow 1: the row after the file name of \"extern\" holds \"1abc\" where a whole number belongs"},
        // Channel values and the TG line: "kh = 6,9" is no 6.
        {kTg + "OL 2 (kh = 6,9, kv = 1, Bm = 5, Bv = 5, Tm = 1, Mm = 30, Mv = 30, I = 0.01, L = 1000, AE = 1)\n\n", 38,
         "OL 2: kh holds 2 values (6 9) where one number belongs"},
        {kTg + "OL 2 (kh = 6, kv = 1, Bm = 5, Bv = 5, Tm = 1, Mm = 30, Mv = 30, I = 0.01, L = 1000, AE = 1,5)\n\n", 38,
         "OL 2: AE holds 2 values (1 5) where one number belongs"},
        {RoutingHead().text() + "TG 1 (AE = 1,94, AT = 1)\n\n", 38, "TG 1: AE holds 2 values (1 94)"},
        {RoutingHead().text() + "TG 1 (AE = 1.94abc, AT = 1)\n\n", 38,
         "TG 1: AE holds \"1.94abc\" where a number belongs"},
        {RoutingHead().text() + "TG 1 (AE = 0x10, AT = 1)\n\n", 38, "TG 1: AE holds \"0x10\" where a number belongs"},
        {RoutingHead().text() + "TG 1 (AE = 1, AT = 0x1p0)\n\n", 38, "TG 1: AT holds \"0x1p0\" where a number belongs"},
        {kTg + "OL 2 (kh = 0x10, kv = 1, Bm = 5, Bv = 5, Tm = 1, Mm = 30, Mv = 30, I = 0.01, L = 1000, AE = 1)\n\n", 38,
         "OL 2: kh holds \"0x10\" where a number belongs"},
        {kTg + "OL 2 (kh = 6, kv = 1, Bm = 5, Bv = 5, Tm = 1.2abc, Mm = 30, Mv = 30, I = 0.01, L = 1000, AE = 1)\n\n",
         38, "OL 2: Tm holds \"1.2abc\" where a number belongs"},
        {kTg + "OL 2 (kh = 6, kv = 1, Bm = 5, Bv = 5, Tm = 1, Mm = 30, Mv = 30, I = 0.01, L = 0X3E8, AE = 1)\n\n", 38,
         "L holds \"0X3E8\" where a number belongs"},
        {RoutingHead().text() + "TG 1abc (AE = 1, AT = 1)\n\n", 38,
         "no subbasin code after \"TG\" (\"1abc\" is no whole number)"},
        {kTg + "OL 2abc " + kChannel + "\n\n", 38, "no subbasin code after \"OL\" (\"2abc\" is no whole number)"},
        {kTg + "SUMTRIB 2 & 3abc " + kChannel + "\n\n", 38,
         "SUMTRIB 2: no subbasin code after an \"&\" (\"3abc\" is no whole number)"},
        {kTg + "SP 1abc (file = sp1.txt V0 = 1 C0 = " + kNineZeros + ")\n\n", 38,
         "no number (1 or more) after \"SP\" but \"1abc\""},
        // Abstractions: threshold, fraction and maximum, then a documented unit.
        {abstraction + "1abc 0.5 2 mm)\n\n", 17,
         "[routing_model] abstraction 1 key AL threshold holds \"1abc\" where a number belongs"},
        {abstraction + "1,5 0.5 2 mm)\n\n", 17,
         "[routing_model] abstraction 1 key AL threshold holds 2 values \"1,5\" where 1 belongs (a decimal point is "
         "\".\")"},
        {abstraction + "1 0.5 2 M3/S)\n\n", 38,
         "[routing_model] abstraction 1: mode extern holds the unit \"M3/S\" after its threshold, fraction and "
         "maximum; accepted: mm (per step) or m3/s"},
        {abstraction + "1 0.5 2 l/s)\n\n", 38, "holds the unit \"l/s\""},
        {abstraction + "1 0.5 2 none)\n\n", 38, "holds the unit \"none\""},
        {abstraction + "1 0.5 2)\n\n", 38,
         "abstraction 1: mode extern needs a threshold, a fraction, a maximum and a unit (mm or m3/s)"},
        {kTg + "AL 1 (mode = from_file input_file = {q} column = 1.5 output = al.txt)\n\n", 38,
         "the column holds \"1.5\""},
        // A parenthesis or a comma inside a word: no number ends there.
        {reservoir("file = sp1.txt V0 = 15)000 C0 = " + kNineZeros), 17,
         "[routing_model] reservoir 1 key V0 holds \"15)000\" where a number belongs"},
        {kTg + "OL 2 (kh = 6, kv = 1, Bm = 5, Bv = 5, Tm = 1, Mm = 30, Mv = 30, I = 0.01, L = 2)500, AE = 1)\n\n", 38,
         "routing description 1 (TG 1): OL 2: L holds \"2)500\" where a number belongs"},
        {kTg + "OL 2 (kh = 6(x, kv = 1, Bm = 5, Bv = 5, Tm = 1, Mm = 30, Mv = 30, I = 0.01, L = 1000, AE = 1)\n\n", 38,
         "OL 2: kh holds \"6(x\" where a number belongs"},
        {kTg + "ZL 1 (mode = constant 0)05) " + kChannel + "\n\n", 42,
         "inflow 1: the value after \"constant\" holds \"0)05\" where a number belongs"},
        {kTg + "ZL 1 (mode = extern {q} 1)5 5) " + kChannel + "\n\n", 42,
         "inflow 1: the row after the file name of \"extern\" holds \"1)5\" where a whole number belongs"},
        {abstraction + "0)2 0.5 2 mm)\n\n", 17,
         "[routing_model] abstraction 1 key AL threshold holds \"0)2\" where a number belongs"},
        {kTg + "AL 1 (mode = from_file input_file = {q} column = 0)1 output = al.txt)\n\n", 38,
         "the column holds \"0)1\""},
        {RoutingHead().text() + "TG 1,5 (AE = 1, AT = 1)\n\n", 38,
         "no subbasin code after \"TG\" (\"1,5\" is no whole number)"},
        {kTg + "OL 2) " + kChannel + "\n\n", 38, "no subbasin code after \"OL\" (\"2)\" is no whole number)"},
        {kTg + "SUMTRIB 2,5 & 3 " + kChannel + "\n\n", 38,
         "no subbasin code after \"SUMTRIB\" (\"2,5\" is no whole number)"},
        {kTg + "SUMTRIB 2 & 3,5 " + kChannel + "\n\n", 38,
         "SUMTRIB 2: no subbasin code after an \"&\" (\"3,5\" is no whole number)"},
        {kTg + "SP 2,5 (file = sp1.txt V0 = 1 C0 = " + kNineZeros + ")\n\n", 38,
         "no number (1 or more) after \"SP\" but \"2,5\""},
        {kTg + "AL 1,5 (mode = intern_with_rule)\n\n", 38, "no number (1 or more) after \"AL\" but \"1,5\""},
        // Rule sections: more values than columns, TableIndex.
        {kTg + "SP 1 (file = sp1.txt V0 = 1 C0 = " + kNineZeros + ")\n\n[abstraction_rule_reservoir_1]\n2\n0 0\n" +
             "100000 0,5\n",
         226, "section [abstraction_rule_reservoir_1]: row 2 holds 3 numbers, not 2"},
        {kTg + "SP 1 (file = sp1.txt V0 = 1 C0 = " + kNineZeros + ")\n\n" + kReservoirRule + "TargetCap = 0,5\n", 226,
         "section [abstraction_rule_reservoir_1]: TargetCap holds 2 values for 1 rule column"},
        {kTg + "SP 1 (file = sp1.txt V0 = 1 C0 = " + kNineZeros + ")\n\n" + kReservoirRule + "TableIndex = Volume\n",
         226, "section [abstraction_rule_reservoir_1]: TableIndex holds \"Volume\"; accepted: Flow (in any case)"},
    };
    for (const Case& c : cases) {
        RoutingFixture f({1, 2, 3});
        const std::string text = withTable(f, c.text);
        EXPECT_EQ(f.start(text), c.code) << text << "\n" << f.console();
        EXPECT_EQ(countOf(f.console(), c.entry), 1) << text << "\n" << f.console();
    }
}

// The items of the TG line, a channel, an inflow and an abstraction from a
// file stand in a fixed order: each is read by its key, and a key given
// twice, a key at the place of another or an item too many ends the run at
// start-up naming element and key, instead of shifting the values by a place.
TEST(RoutingDescriptionValues, ItemsInAFixedOrderAreReadByTheirKey) {
    const std::string values = "Bm = 5, Bv = 5, Tm = 1, Mm = 30, Mv = 30, I = 0.01, L = 1000, AE = 1";
    const std::string order = " (its items: kh, kv, Bm, Bv, Tm, Mm, Mv, I, L, AE, in this order)";
    const std::string fromFile = kTg + "AL 1 (mode = from_file input_file = {q} ";
    struct Case {
        std::string text;
        std::string entry;  // part of the FATAL entry
    };
    const Case cases[] = {
        {RoutingHead().text() + "TG 1 (AE = 1.94, AE = 5, AT = 1)\n\n",
         "routing description 1 (TG 1): TG 1 holds AE twice"},
        {RoutingHead().text() + "TG 1 (AT = 1, AE = 1.94)\n\n",
         "TG 1 holds AT where AE belongs (its items: AE, AT, in this order)"},
        {RoutingHead().text() + "TG 1 (AE = 1.94, AT = 1, AT = 2)\n\n", "TG 1 holds AT twice"},
        {RoutingHead().text() + "TG 1 (AE = 1.94)\n\n", "TG 1 holds 1 of its 2 items: AT is missing"},
        {RoutingHead().text() + "TG 1 (AE = 1.94, AT = 1, kh = 2)\n\n",
         "TG 1 holds the item \"kh =\" behind its last item AT"},
        {kTg + "OL 2 (kh = 6, kh = 60, kv = 12, " + values + ")\n\n", "OL 2 holds kh twice"},
        {kTg + "OL 2 (kv = 12, kh = 6, " + values + ")\n\n", "OL 2 holds kv where kh belongs" + order},
        {kTg + "OL 2 (kh = 6, AT = 12, " + values + ")\n\n", "OL 2 holds AT where kv belongs" + order},
        {kTg + "OL 2 (kh = 6, kv = 12, " + values + ", L = 5)\n\n", "OL 2 holds L twice"},
        {kTg + "OL 2 (kh = 6, = 12, " + values + ")\n\n", "OL 2 holds an \"=\" without its key where kv belongs"},
        {kTg + "SUMTRIB 2 & 3 (kh = 6, kv = 12, " + values + ", kv = 1)\n\n", "SUMTRIB 2 holds kv twice"},
        {kTg + "ZL 1 (mode = constant 0.05, mode = intern) " + kChannel + "\n\n", "ZL 1 holds mode twice"},
        {kTg + "ZL 1 " + kChannel + " (mode = constant 0.05)\n\n", "ZL 1 holds kh where mode belongs"},
        {fromFile + "column = 0 column = 1 output = abstraction.txt)\n\n", "abstraction 1 holds column twice"},
        {fromFile + "output = abstraction.txt column = 0)\n\n", "abstraction 1 holds output where column belongs"},
        {fromFile + "column = 0)\n\n", "abstraction 1 holds 3 of its 4 items: output is missing"},
        {kTg + "AL 1 (mode = intern_with_rule, output = al.txt)\n\n",
         "abstraction 1 holds the item \"output =\" behind its last item mode"},
        {kTg + "AL 1 (mode = extern al.txt 1 0.5 2 mm 7)\n\n",
         "abstraction 1: mode extern holds the further word \"7\""},
        {kTg + "ZL 1 (mode = intern 2) " + kChannel + "\n\n",
         "inflow 1: mode \"intern\" holds the further value \"2\""},
    };
    for (const Case& c : cases) {
        RoutingFixture f({1, 2, 3});
        const std::string text = withTable(f, c.text);
        const int code = f.start(text);
        EXPECT_TRUE(code == 38 || code == 42) << code << "\n" << text << "\n" << f.console();
        EXPECT_EQ(countOf(f.console(), c.entry), 1) << text << "\n" << f.console();
        // No table under the name of another item's value.
        EXPECT_FALSE(std::filesystem::exists(f.dir.file("1"))) << text;
    }
}

// Items written without blanks, separated by ";", or followed by a remark
// behind the group that closes them, are read as with the blanks.
TEST(RoutingDescriptionValues, ItemsWithoutBlanksOrWithARemark) {
    RoutingFixture f({1, 2, 3});
    ASSERT_EQ(f.start(RoutingHead().text() +
                      "TG 1(AE=3,AT=1) the outlet (gauge)\n"
                      "OL 2(kh=6;kv=12;Bm=6;Bv=40;Tm=0.8;Mm=30;Mv=15;I=0.02;L=2500;AE=1.94) north arm\n"
                      "ZL 1 (mode = constant 0.05)(kh = 4, kv = 8, Bm = 2, Bv = 10, Tm = 0.4, Mm = 25, Mv = 12, "
                      "I = 0.05, L = 1500, AE = 1.0)\n\n"),
              -1)
        << f.console();
    const RoutingSection& section = f.routing->section(1);
    const ChannelValues& ol = section.channel(1).values;
    EXPECT_EQ(ol.kh, 6.0);
    EXPECT_EQ(ol.kv, 12.0);
    EXPECT_EQ(ol.slope, 0.02);
    EXPECT_EQ(ol.L, 2500.0);
    EXPECT_EQ(ol.AE, 1.94);
    EXPECT_EQ(section.channel(2).values.L, 1500.0);
    EXPECT_EQ(f.console().find("WARNING"), std::string::npos) << f.console();
}

// The items of a reservoir by their key: in any order, separated by commas
// as the reference shows them, or by blanks.
TEST(RoutingDescriptionValues, ReservoirItemsAreReadByTheirKey) {
    struct Case {
        std::string items;
        double volume, dTmin;
        int hours;
    } cases[] = {
        {"file = sp1.txt V0 = 100 C0 = " + kNineZeros, 100, 60, 0},
        {"file = sp1.txt V0 = 100 C0 = " + kNineZeros + " dTmin = 120 UseRunningAvg = 24", 100, 120, 24},
        {"file = sp1.txt dTmin = 120 UseRunningAvg = 24 V0 = 100 C0 = " + kNineZeros, 100, 120, 24},
        {"UseRunningAvg = 24, dTmin = 120, C0 = " + kNineZeros + ", V0 = 100, file = sp1.txt", 100, 120, 24},
        {"file = sp1.txt, V0 = 100, C0 = 0, 0, 0, 0, 0, 0, 0, 0, 0, dTmin = 120, UseRunningAvg = 24", 100, 120, 24},
        {"file = sp1.txt V0 = 2.4e1 C0 = " + kNineZeros + " UseRunningAvg = 2.4e1", 24, 60, 24},
    };
    for (const Case& c : cases) {
        RoutingFixture f({1, 2});
        const int code = f.start(reservoir(c.items));
        EXPECT_EQ(code, -1) << c.items << "\n" << f.console();
        if (code != -1) continue;  // every case is judged, not only those up to the first refused
        const Reservoir& sp = f.routing->section(1).reservoir(1);
        EXPECT_EQ(sp.volume(), c.volume) << c.items;
        EXPECT_EQ(sp.dTmin(), c.dTmin) << c.items;
        EXPECT_EQ(sp.runningAverageHours(), c.hours) << c.items;
        // The table is named by the file item alone, never "sp1.txt,".
        EXPECT_TRUE(std::filesystem::exists(f.dir.file("sp1.txt"))) << c.items;
        EXPECT_FALSE(std::filesystem::exists(f.dir.file("sp1.txt,"))) << c.items;
    }
}

// The documented units of an abstraction's threshold and maximum: mm per
// step as given, m3/s (in its three spellings) turned into mm per step.
TEST(RoutingDescriptionValues, AbstractionUnits) {
    for (const char* unit : {"mm", "m3/s", "m^3/s", "m3s"}) {
        RoutingFixture f({1, 2});
        ASSERT_EQ(f.start(kTg + "AL 1 (mode = extern al.txt 1 0.5 2 " + unit + ")\n\n"), -1) << unit << f.console();
        const Abstraction& a = f.routing->section(1).abstraction(1);
        const double scale = std::string(unit) == "mm" ? 1.0 : 0.06 * 60.0;  // 1 km2, 60 min
        EXPECT_NEAR(a.threshold(), 1.0 * scale, 1e-12) << unit;
        EXPECT_NEAR(a.maximum(), 2.0 * scale, 1e-12) << unit;
        EXPECT_EQ(a.fraction(), 0.5) << unit;
    }
}

// "TableIndex = Flow" in any case turns the table round; a misspelt key of a
// rule line is named with the nearest key.
TEST(RoutingDescriptionValues, RuleKeys) {
    for (const char* word : {"Flow", "flow", "FLOW"}) {
        RoutingFixture f({1, 2});
        ASSERT_EQ(f.start(kTg + "SP 1 (file = sp1.txt V0 = 1 C0 = " + kNineZeros + ")\n\n" +
                          "[abstraction_rule_reservoir_1]\n2\n0 0\n3 100\nTableIndex = " + word + "\n"),
                  -1)
            << word << "\n"
            << f.console();
        EXPECT_TRUE(f.routing->section(1).reservoir(1).rules().flowIndex()) << word;
    }
    struct Case {
        const char* line;
        const char* key;
        const char* nearest;
    } cases[] = {{"Weekdays = 12345", "Weekdays", "WeekDays"},
                 {"Start_hour = 6", "Start_hour", "start_hour"},
                 {"Targetcap = 5", "Targetcap", "TargetCap"},
                 {"Tableindex = Flow", "Tableindex", "TableIndex"}};
    for (const Case& c : cases) {
        RoutingFixture f({1, 2});
        ASSERT_EQ(
            f.start(kTg + "SP 1 (file = sp1.txt V0 = 1 C0 = " + kNineZeros + ")\n\n" + kReservoirRule + c.line + "\n"),
            -1)
            << c.line << "\n"
            << f.console();
        EXPECT_EQ(countOf(f.console(), std::string("[abstraction_rule_reservoir_1]: the key ") + c.key +
                                           " is unknown and skipped with its value (the nearest key is " + c.nearest +
                                           ") in the line: " + c.line),
                  1)
            << f.console();
    }
    // The keys as written are read without a word.
    RoutingFixture f({1, 2});
    ASSERT_EQ(f.start(kTg + "SP 1 (file = sp1.txt V0 = 1 C0 = " + kNineZeros + ")\n\n" + kReservoirRule +
                      "TargetCap = 5\nWeekDays = 12345\nstart_hour = 6\nstop_hour = 18\n"),
              -1)
        << f.console();
    EXPECT_EQ(f.console().find("WARNING"), std::string::npos) << f.console();
    EXPECT_EQ(f.routing->section(1).reservoir(1).rules().targetCap(1), 5.0);
}
