// Bad "[routing_model]" sections end the run at start-up with one FATAL entry
// and their exit code; keywords count only as whole words.
#include <gtest/gtest.h>

#include "routing/routing_description.h"
#include "routing_fixture.h"

using korvo_test::channelValues;
using korvo_test::countOf;
using korvo_test::RoutingFixture;
using korvo_test::RoutingHead;

namespace {
// The ten values stand in the order kh, kv, Bm, Bv, Tm, Mm, Mv, I, L, AE. The parser reads them by
// place, and the checks further down rely on them, for example L = 1000, Mm = 30 and AE = 1.
const std::string kChannel = channelValues(1, 1, 5, 5, 1, 30, 30, 0.01, 1000, 1);
// The four numbers of the ladder are qmin, qmax, the intervals and the sub-intervals. The other
// head lines keep the defaults of RoutingHead, so a case that passes its own ladder can fail on
// that line alone.
std::string head(const std::string& ladder = "1 10000 20 1") {
    RoutingHead h;
    h.ladder = ladder;
    return h.text();
}
}  // namespace

// A table of control texts and one loop that starts a new model from each. start() hands back the
// exit code, or -1 when the start succeeds, so a bad text that is accepted shows up as -1 against
// the expected code.
TEST(RoutingSectionErrors, ExitCodesAndEntries) {
    struct Case {
        const char* what;
        std::string text;
        int code;
        std::string entry;  // part of the FATAL entry
    };
    // Code 1 and ten further codes make eleven subbasins, one above the limit of 10. Code 2 is
    // repeated on purpose of length only: the expected entry is about the count, not about the
    // repetition.
    const std::string amps = "SUMTRIB 1 & 2 & 2 & 2 & 2 & 2 & 2 & 2 & 2 & 2 & 2 " + kChannel;
    // head() can change the ladder only, so the cases for the switch and the time step need heads
    // of their own. The step of 1440 minutes disagrees with the 60 minutes that the loop below
    // sets for the model.
    RoutingHead negative, daily;
    negative.moduleSwitch = -1;
    daily.step = 1440;
    const Case cases[] = {
        {"no section", "[other]\n1\n", 17, "FATAL: error in control file, [routing_model]; (EOF)not found!"},
        {"negative switch", negative.text() + "TG 3 (AE = 1, AT = 1)\n\n", 17,
         "FATAL: [routing_model]: the module switch is -1; it must be 0 (off), 1 (on) or 2 (on, the channels preset "
         "from the observed discharge)"},
        {"a step other than the model's", daily.text() + "TG 3 (AE = 1, AT = 1)\n\n", 63,
         "FATAL: the time step of [routing_model] is 1440 minutes; it must be the time step of the model, 60 minutes "
         "(that of [evapotranspiration])"},
        {"head values missing", "[routing_model]\n1\n60\n1 10000 20\nq.txt 2001\n", 17,
         "FATAL: values for min/max specific discharge and/or discharge and time interval splitting"},
        {"qmin not above 0", head("0 10000 20 1") + "TG 3 (AE = 1, AT = 1)\n\n", 17,
         "read qmin = 0, qmax = 10000, intervals = 20, sub-intervals = 1"},
        {"qmax below qmin", head("10 5 20 1") + "TG 3 (AE = 1, AT = 1)\n\n", 17, "0 < qmin < qmax"},
        {"no interval", head("1 10 0 1") + "TG 3 (AE = 1, AT = 1)\n\n", 17, "intervals = 0"},
        {"no column count", "[routing_model]\n1\n60\n1 10 20 1\nq.txt 2001\nobs.txt\n\n", 17,
         "number column descriptors for"},
        {"column descriptor without its column", "[routing_model]\n1\n60\n1 10 20 1\nq.txt 2001\nobs.txt\n1\n3 first\n",
         17, "FATAL: error reading a column number for column indexing in routing model"},
        {"R-square offset a word", "[routing_model]\n1\n60\n1 10 20 1\nq.txt 2001\nobs.txt\n1\n3 1\nthirty\n", 17,
         "[routing_model] line 8 (R-square offset) holds \"thirty\" where a number belongs; accepted: "
         "-2147483648..2147483647 "
         "[steps]"},
        {"R-square offset nan", "[routing_model]\n1\n60\n1 10 20 1\nq.txt 2001\nobs.txt\n0\nnan\n", 17,
         "[routing_model] line 7 (R-square offset) holds \"nan\" where a number belongs"},
        {"unknown subbasin code", head() + "TG 9 (AE = 1, AT = 1)\n\n", 41, "FATAL: there is no subbasin with code 9"},
        {"unknown tributary", head() + "TG 3 (AE = 1, AT = 1)\nOL 8 " + kChannel + "\n\n", 41,
         "FATAL: there cant be a tributary with code 8 for no subbasin (according to zones)"},
        {"tributary equal to its section", head() + "TG 3 (AE = 1, AT = 1)\nOL 3 " + kChannel + "\n\n", 41,
         "FATAL: subbasin 3: code of tributary 1 (3) is equal to subbasin code!"},
        {"tributary of two channels",
         head() + "TG 3 (AE = 1, AT = 1)\nOL 1 " + kChannel + "\nTG 2 (AE = 1, AT = 1)\nOL 1 " + kChannel + "\n\n", 41,
         "routing description 2 (TG 2): subbasin 1 is already the tributary of another channel"},
        {"loop",
         head() + "TG 3 (AE = 1, AT = 1)\nOL 2 " + kChannel + "\nTG 2 (AE = 1, AT = 1)\nOL 3 " + kChannel + "\n\n", 41,
         "the routing descriptions form a loop"},
        {"more than 9 further codes", head() + "TG 3 (AE = 1, AT = 1)\n" + amps + "\n\n", 41,
         "routing description 1 (TG 3): SUMTRIB 1 joins more than 10 subbasins"},
        {"area divisor 0", head() + "TG 3 (AE = 1, AT = 0)\n\n", 41, "the area divisor must be above 0"},
        {"unknown inflow mode", head() + "TG 3 (AE = 1, AT = 1)\nZL 1 (mode = pumped 2) " + kChannel + "\n\n", 42,
         "the modus \"pumped\" is not supported for inflow 1"},
        {"inflow number above the total",
         head() + "TG 3 (AE = 1, AT = 1)\nZL 2 (mode = constant 2) " + kChannel + "\n\n", 42,
         "FATAL: there is/are only 1 inflow(s) for the entire basin"},
        {"long inflow file name",
         head() + "TG 3 (AE = 1, AT = 1)\nZL 1 (mode = extern " + std::string(300, 'f') + " 1 5) " + kChannel + "\n\n",
         42, "the file name of inflow 1 is longer than 299 characters"},
        {"missing channel values", head() + "TG 3 (AE = 1, AT = 1)\nOL 1 (kh = 1, kv = 2)\n\n", 38,
         "routing description 1 (TG 3): OL 1 holds 2 of its 10 items: Bm is missing"},
        {"end of the file before any description", head(), 38,
         "FATAL: error reading a routing description from control file! (eof reached)."},
        {"line before the TG line", head() + "OL 1 " + kChannel + "\nTG 3 (AE = 1, AT = 1)\n\n", 38,
         "a routing description must begin with its TG line"},
        {"line too long", head() + "TG 3 (AE = 1, AT = 1)" + std::string(2400, ' ') + "\n\n", 40,
         "FATAL: string is too long (max. 2400 chars):"},
        {"abstraction without its table", head() + "TG 3 (AE = 1, AT = 1)\nAL 1 (mode = extern)\n\n", 38,
         "FATAL: abstraction 1: no output file name after the mode"},
        {"reservoir without its table", head() + "TG 3 (AE = 1, AT = 1)\nSP 1 (V = 100)\n\n", 35,
         "FATAL: for reservoir 1: no \"file =\" found!"},
        {"intern inflow without abstraction",
         head() + "TG 3 (AE = 1, AT = 1)\nZL 1 (mode = intern) " + kChannel + "\n\n", 302,
         "Internal Inflow ZL 1 has no conenction to an internal abstraction."},
        {"intern inflow fed from its own subbasin",
         head() + "TG 3 (AE = 1, AT = 1)\nZL 1 (mode = intern) " + kChannel + "\nAL 1 (mode = intern 0 1 1 mm)\n\n",
         301,
         "Abstraction AL 1 from routing description 1 and inflow ZL 1 are both defined for the same "
         "routing-subbasin TG 3."},
        {"intern inflow fed by two abstractions",
         head() + "TG 3 (AE = 1, AT = 1)\nZL 1 (mode = intern) " + kChannel +
             "\nTG 2 (AE = 1, AT = 1)\nAL 1 (mode = intern 0 1 1 mm)\nTG 1 (AE = 1, AT = 1)\n"
             "AL 1 (mode = intern 0 1 1 mm)\n\n",
         300, "in routing description 3 for TG 1:\nInflow 1 is already connected to an internal abstraction."},
        {"internal abstraction without intern inflow",
         head() + "TG 3 (AE = 1, AT = 1)\nZL 1 (mode = constant 2) " + kChannel +
             "\nTG 2 (AE = 1, AT = 1)\nAL 1 (mode = intern 0 1 1 mm)\n\n",
         303, "in routing description 2 for TG 2:\nInternal abstraction AL 1 is not connected to any internal inflow."},
        {"negative constant inflow", head() + "TG 3 (AE = 1, AT = 1)\nZL 1 (mode = constant -2) " + kChannel + "\n\n",
         42, "key ZL mode = constant of ZL 1: -2 is outside the accepted range 0..1e+18 [m3/s]"},
        {"abstraction fraction above 1", head() + "TG 3 (AE = 1, AT = 1)\nAL 1 (mode = extern al.txt 0 1.5 1 mm)\n\n",
         17,
         "FATAL: error in control file, [routing_model] abstraction 1 key AL fraction: 1.5 is outside the accepted "
         "range 0..1 [1/1]"},
        {"negative abstraction maximum", head() + "TG 3 (AE = 1, AT = 1)\nAL 1 (mode = extern al.txt 0 1 -1 mm)\n\n",
         17, "key AL maximum: -1 is outside the accepted range 0..1e+18"},
        {"extern inflow table missing",
         head() + "TG 3 (AE = 1, AT = 1)\nZL 1 (mode = extern nothere.txt 1 5) " + kChannel + "\n\n", 37,
         "FATAL: error opening nothere.txt for inflow 1"},
    };
    // Each case gets its own fixture, so the console searched below holds the entries of that case
    // alone.
    for (const Case& c : cases) {
        // The basin knows the codes 1, 2 and 3 only; this is what makes TG 9 and OL 8 unknown in
        // the cases above.
        RoutingFixture f({1, 2, 3});
        f.settings.modelStepMinutes = 60;  // the hourly model of RoutingHead
        // This text comes back in brackets at the end of the entry about the wrong time step, so
        // the two must agree word for word.
        f.settings.modelStepOrigin = "that of [evapotranspiration]";
        EXPECT_EQ(f.start(c.text), c.code) << c.what << "\n" << f.console();
        // The console shows the entry without its level word.
        const std::string entry = c.entry.rfind("FATAL: ", 0) == 0 ? c.entry.substr(7) : c.entry;
        // An entry that begins with "FATAL: " loses those seven characters before the search; one
        // quoted from its middle is searched as it is. A count of exactly 1 also catches an error
        // that is reported twice.
        EXPECT_EQ(countOf(f.console(), entry), 1) << c.what << "\n" << f.console();
        // The level word missing on the console is checked here through the diagnostics file,
        // which writes the level as a number, 0 for FATAL.
        EXPECT_NE(f.diag.file().find("level=\"0\""), std::string::npos) << c.what;
    }
}

// Routing descriptions that are the last lines of the control file: the
// end of the file ends them, with or without a line end after the last one.
TEST(RoutingSectionErrors, TheEndOfTheFileEndsTheDescriptions) {
    // The abstraction case appends its line to this text, so the line belongs to the second
    // description, TG 2. The end of the file must then close that description without losing the
    // first.
    const std::string twoSections = head() + "TG 3 (AE = 1, AT = 1)\nOL 1 " + kChannel + "\nTG 2 (AE = 1, AT = 1)\n";
    // The second element is spelled out as a std::string because both elements of the braced list
    // must have one type, and the first is already a std::string from the concatenation.
    for (const std::string& last : {"OL 1 " + kChannel, std::string("AL 1 (mode = extern al1.txt 0 1 1 mm)")})
        for (const char* end : {"", "\n", "\r\n"}) {
            RoutingFixture f({1, 2, 3});
            const std::string text =
                last[0] == 'O' ? head() + "TG 3 (AE = 1, AT = 1)\n" + last + end : twoSections + last + end;
            SCOPED_TRACE(text);
            ASSERT_EQ(f.start(text), -1) << f.console();
            // The OL text has TG 3 alone, the AL text TG 3 and TG 2. A last description dropped at
            // the end of the file would give 0 or 1 instead of 1 or 2.
            EXPECT_EQ(f.routing->sectionCount(), last[0] == 'O' ? 1 : 2);
            // "eof reached" belongs to the error of a head with no description after it; here the
            // end of the file is a normal end and must not be reported.
            EXPECT_EQ(countOf(f.console(), "eof reached"), 0);
        }
}

TEST(RoutingSectionErrors, NoRunoffArrayEndsWith43) {
    RoutingFixture f({1, 2, 3});
    // The build has to succeed first, so that the 43 below can come only from handing over the
    // null array.
    ASSERT_EQ(f.build(head() + "TG 3 (AE = 1, AT = 1)\n\n"), -1) << f.console();
    EXPECT_EQ(thrownCode([&] { f.routing->setSubbasinRunoff(nullptr); }), 43);
    EXPECT_EQ(countOf(f.console(), "No valid discharges for discharge routing!"), 1);
}

// The line after the time step is no valid ladder and would end the start with 17 if it were read.
// With the switch at 0 the build must pass over it and return -1.
TEST(RoutingSectionErrors, SwitchedOffReadsNoDescriptions) {
    RoutingFixture f({1, 2, 3});
    EXPECT_EQ(f.build("[routing_model]\n0\n60\nnothing of the rest\n"), -1) << f.console();
    EXPECT_EQ(f.routing->getModuleSwitch(), 0);
}

// Keywords are whole words: "SOLOTHURN.txt" holds no OL, "SPEED" no SP.
TEST(RoutingDescription, KeywordsAreWholeWords) {
    struct Case {
        const char* text;
        const char* keyword;
        int count;
    };
    // A digit may follow a keyword directly, so "OL3 and OL 4" counts two. A letter on either
    // side, an underscore before it or a place in a file path such as "data/ZL.txt" prevents the
    // match. The "&" is counted by the same function.
    const Case cases[] = {
        {"ZL 1 (mode = extern SOLOTHURN.txt 1 5)", "OL", 0},
        {"OL 3 (kh = 1)", "OL", 1},
        {"SPEED 3", "SP", 0},
        {"OL3 and OL 4", "OL", 2},
        {"my_TG 4", "TG", 0},
        {"SUMTRIB 1 & 2 & 3", "&", 2},
        {"SUMTRIB 1", "TG", 0},
        {"data/ZL.txt", "ZL", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(countOccurrences(c.text, c.keyword), c.count) << c.text;
    // The only OL in this line is inside SOLOTHURN, so a section head with such a word is not
    // taken for a description. The next check shows that leading blanks do not hide a keyword.
    EXPECT_FALSE(isDescriptionLine("[next_section] SOLOTHURN"));
    EXPECT_TRUE(isDescriptionLine("  TG 7 (AE = 1)"));
}

// Parses one block directly, without a fixture or a control file, and checks that each element
// ends up in its own list with its own channel values.
TEST(RoutingDescription, ElementsOfABlock) {
    RoutingDescription d;
    d.number = 1;
    // The elements follow each other without a line end, ZL comes before OL, and the bracket of
    // the inflow's mode is still open when its channel values begin. The parser has to find the
    // elements by their keywords, in whatever order they come.
    d.text = "TG 14 (AE = 12.5, AT = 2)SUMTRIB 12 & 13 & 15 " + kChannel + "ZL 2 (mode = extern SOLOTHURN.txt 3 6 " +
             kChannel + "OL 4 " + kChannel;
    parseDescription(d);
    EXPECT_EQ(d.tgCode, 14);
    EXPECT_EQ(d.tgArea, 12.5);
    EXPECT_EQ(d.areaDivisor, 2);
    // One entry and no more: the letters OL in SOLOTHURN.txt must not open a second tributary.
    ASSERT_EQ(d.ol.size(), 1u);
    EXPECT_EQ(d.ol[0].code, 4);
    EXPECT_EQ(d.ol[0].values.L, 1000);
    ASSERT_EQ(d.sumtrib.size(), 1u);
    EXPECT_EQ(d.sumtrib[0].code, 12);
    // The first code after SUMTRIB goes into code and those after each "&" in here, in the order
    // of the text: 12, then 13 and 15.
    EXPECT_EQ(d.sumtrib[0].furtherCodes, (std::vector<int>{13, 15}));
    EXPECT_EQ(d.sumtrib[0].values.Mm, 30);
    ASSERT_EQ(d.zl.size(), 1u);
    EXPECT_EQ(d.zl[0].mode, kInflowExtern);
    EXPECT_EQ(d.zl[0].file, "SOLOTHURN.txt");
    // The two numbers after the file name are the row and then the column; the different values 3
    // and 6 would reveal a swap.
    EXPECT_EQ(d.zl[0].row, 3);
    EXPECT_EQ(d.zl[0].column, 6);
    EXPECT_EQ(d.zl[0].values.kh, 1);
    EXPECT_EQ(d.zl[0].values.AE, 1);
}

// The lines of a description are joined with a blank: a line that ends in a
// number does not hide the keyword of the next line.
TEST(RoutingDescription, LinesEndingInANumber) {
    // The first two description lines have no closing bracket and end in "= 1". Joined without a
    // blank they would read "AT = 1OL 1" and "AE = 1OL 2", where OL is no longer a word of its
    // own.
    RoutingFixture f({1, 2, 3});
    ASSERT_EQ(f.start(head() +
                      "TG 3 (AE = 3, AT = 1\nOL 1 (kh = 1, kv = 1, Bm = 5, Bv = 5, Tm = 1, Mm = 30, "
                      "Mv = 30, I = 0.01, L = 1000, AE = 1\nOL 2 " +
                      kChannel + "\n\n"),
              -1)
        << f.console();
    // Both OL lines must survive the joining; a hidden keyword would leave fewer channels.
    EXPECT_EQ(f.routing->section(1).channelCount(), 2);
    // AE is the last value before the line end, so it is the one that would run into the "OL 2" of
    // the next line. Channels are counted from 1.
    EXPECT_EQ(f.routing->section(1).channel(1).values.AE, 1.0);
}

// A word before an "=" that is no key of the descriptions gets a WARNING
// with the key nearest to it.
TEST(RoutingDescription, UnknownKeysAreNamedWithTheNearestKey) {
    // The same values as kChannel with Tn written for Tm. As values are read by place, the channel
    // is still complete and the start succeeds.
    const std::string channel =
        "(kh = 1, kv = 1, Bm = 5, Bv = 5, Tn = 1, Mm = 30, Mv = 30, I = 0.01, L = 1000, AE = 1)";
    // The fixed middle part of the warning. Before it goes the unknown key, after it the nearest
    // key and the whole description, its lines joined with blanks.
    const std::string effect =
        " is unknown; channel values are read by their place, other items by their key (the nearest key is ";
    struct Case {
        const char* what;
        std::string descriptions;
        std::vector<std::string> warnings;
    };
    // Each wrong key is one letter away from its proposal: Tn from Tm, ATT from AT, mod from mode.
    // The first case has an empty list, which shows that legal keys bring no warning. The last
    // expects two, in the order of the keys in the text.
    const Case cases[] = {
        {"every kind of legal key",
         "TG 3 (AE = 1, AT = 1)\nOL 1 " + kChannel + "\nZL 1 (mode = constant 2) " + kChannel +
             "\nAL 1 (mode = extern al.txt 0 1 1 mm)\n",
         {}},
        {"a misspelt channel value",
         "TG 3 (AE = 1, AT = 1)\nOL 1 " + channel + "\n",
         {"[routing_model] routing description 1 (TG 3): the key Tn" + effect +
          "Tm) in the line: TG 3 (AE = 1, AT = "
          "1) OL 1 " +
          channel}},
        {"a misspelt key of the subbasin line and of an inflow",
         "TG 3 (AE = 1, ATT = 1)\nZL 1 (mod = constant 2) " + kChannel + "\n",
         {"[routing_model] routing description 1 (TG 3): the key ATT" + effect +
              "AT) in the line: TG 3 (AE = 1, ATT = 1) ZL 1 (mod = constant 2) " + kChannel,
          "[routing_model] routing description 1 (TG 3): the key mod" + effect +
              "mode) in the line: TG 3 (AE = 1, ATT = 1) ZL 1 (mod = constant 2) " + kChannel}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoutingFixture f({1, 2, 3});
        f.settings.modelStepMinutes = 60;
        f.settings.modelStepOrigin = "that of [evapotranspiration]";
        // An unknown key only warns, so even the texts with misspelt keys must start with -1.
        ASSERT_EQ(f.start(head() + c.descriptions + "\n"), -1) << f.console();
        // Besides them only the WARNING that the fixture's observed file is missing.
        std::vector<std::string> warnings = c.warnings;
        // Added last because the lists are compared in order: the warnings about keys come while
        // the descriptions are read, ahead of this one.
        warnings.push_back(
            "error opening none.txt (the observed discharge of [routing_model]);Routing will be done without "
            "comparison to observed discharge data!");
        // Level 2 holds the warnings. Comparing the complete lists, not searching for single
        // texts, also fails on a warning too many.
        EXPECT_EQ(f.diag.entries(2), warnings);
    }
}
