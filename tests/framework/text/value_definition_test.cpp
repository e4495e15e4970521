// The accepted values of a declared control-file value: closed and open
// bounds, codes, the values no number may take (nan, inf), how the reference
// and the failure entry write a range, and the failure entry itself.
#include "framework/text/value_definition.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>
#include <string>

#include "framework/diagnostics/diagnostics_stream.h"
#include "support/test_files.h"

namespace {

// NaN compares false with every number, so a check that only asks whether a value lies below or
// above the bounds would let it pass. The nan cases below catch that.
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// An open bound excludes the bound itself. Since -0.0 equals 0.0, aboveZero must refuse both and
// atLeast(0.0) must admit both. Codes match only exactly: 1.5 lies between the codes 1 and 2 and
// is refused. The described kind admits even nan, because it leaves the check to other code.
TEST(AcceptedValues, BoundsCodesAndNonFiniteValues) {
    struct Case {
        const char* what;
        AcceptedValues accepted;
        double value;
        bool admitted;
    };
    const Case cases[] = {
        {"above 0: a small positive value", AcceptedValues::aboveZero(), 1e-300, true},
        {"above 0: zero", AcceptedValues::aboveZero(), 0.0, false},
        {"above 0: negative zero", AcceptedValues::aboveZero(), -0.0, false},
        {"above 0: infinity", AcceptedValues::aboveZero(), kInf, false},
        {"at least 0: zero", AcceptedValues::atLeast(0.0), 0.0, true},
        {"at least 0: negative zero counts as zero", AcceptedValues::atLeast(0.0), -0.0, true},
        {"at least 0: a negative value", AcceptedValues::atLeast(0.0), -1e-12, false},
        {"share: 1", AcceptedValues::share(), 1.0, true},
        {"share: above 1", AcceptedValues::share(), 1.0000001, false},
        {"share: nan", AcceptedValues::share(), kNan, false},
        {"above 0, at most 90: 90", AcceptedValues::aboveAndAtMost(0.0, 90.0), 90.0, true},
        {"above 0, at most 90: 0", AcceptedValues::aboveAndAtMost(0.0, 90.0), 0.0, false},
        {"codes: listed", AcceptedValues::codes({1, 2, 11}), 11.0, true},
        {"codes: between two codes", AcceptedValues::codes({1, 2, 11}), 1.5, false},
        {"codes: not listed", AcceptedValues::codes({1, 2, 11}), 3.0, false},
        {"any number: at the shared bound", AcceptedValues::any(), -1e18, true},
        // A value beyond the shared bound would run to inf in the first
        // computation with it: every range ends there at the latest.
        {"any number: -1e308", AcceptedValues::any(), -1e308, false},
        {"any number: 1e308", AcceptedValues::any(), 1e308, false},
        {"above 0: 1e308", AcceptedValues::aboveZero(), 1e308, false},
        {"at least 0: 1e18", AcceptedValues::atLeast(0.0), 1e18, true},
        {"at least 0: just beyond 1e18", AcceptedValues::atLeast(0.0), 1.0000001e18, false},
        {"any number: minus infinity", AcceptedValues::any(), -kInf, false},
        {"any number: nan", AcceptedValues::any(), kNan, false},
        {"described: checked elsewhere", AcceptedValues::described("write code"), kNan, true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.accepted.admits(c.value), c.admitted) << c.what;
}

// The texts are compared to the letter. A range closed at both ends reads "0..1", an open lower
// end is put in words, and codes form a list with "or" before the last. A range given without an
// upper end still names one, the shared bound: atLeast(1.0) reads "1..1e+18".
TEST(AcceptedValues, DescribeTheRangeAsTheReferenceShowsIt) {
    EXPECT_EQ(AcceptedValues::aboveZero().describe(), "above 0, at most 1e+18");
    EXPECT_EQ(AcceptedValues::atLeast(1.0).describe(), "1..1e+18");
    EXPECT_EQ(AcceptedValues::share().describe(), "0..1");
    EXPECT_EQ(AcceptedValues::between(-90.0, 90.0).describe(), "-90..90");
    EXPECT_EQ(AcceptedValues::aboveAndAtMost(0.0, 3.0).describe(), "above 0, at most 3");
    EXPECT_EQ(AcceptedValues::codes({1, 2, 11, 12}).describe(), "1, 2, 11 or 12");
    EXPECT_EQ(AcceptedValues::codes({1}).describe(), "1");
    EXPECT_EQ(AcceptedValues::any().describe(), "-1e+18..1e+18");
}

// A value read as a whole number ("%d") holds no more than the int range:
// its failure entry states that range, not the shared bound of 1e18 that
// 2147483648 lies inside.
TEST(AcceptedValues, WholeNumbersStateTheIntRange) {
    const ValueDefinition any{"interval ", "%d", "interval", "", AcceptedValues::any(), "", "any whole number"};
    const ValueDefinition positive{"steps ", "%d", "steps", "steps", AcceptedValues::aboveZero(), "", "a count"};
    // The int range only narrows: 0..1 lies inside it and must stay as it is.
    const ValueDefinition share{"share ", "%d", "share", "", AcceptedValues::share(), "", "0 or 1"};
    // Accepts the same values as the first definition; only "%lf" in place of "%d" keeps the
    // shared bound in its text.
    const ValueDefinition number{"factor ", "%lf", "factor", "", AcceptedValues::any(), "", "a number"};
    EXPECT_EQ(acceptedText(any), "-2147483648..2147483647");
    // A unit follows the range in square brackets, and an empty one adds nothing, as the other
    // three definitions show.
    EXPECT_EQ(acceptedText(positive), "above 0, at most 2147483647 [steps]");
    EXPECT_EQ(acceptedText(share), "0..1");
    EXPECT_EQ(acceptedText(number), "-1e+18..1e+18");
}

// A refused value writes its entry and then throws the exit code as an int; an accepted value does
// neither. C0 declares no code of its own and gets the general entry with code 17. CWH declares
// 408 and its own message, which is written without the leading "FATAL: " and with the value
// behind it.
TEST(DefinedValue, OutOfRangeEndsWithOneFatalEntry) {
    // The 3 is the line of the first value, C0, and is the line its failure entry names.
    const SectionDefinition section{
        "[snow_model]",
        3,
        {{"C0 for ", "%lf", "C0", "mm/(K day)", AcceptedValues::atLeast(0.0), "", "degree-day factor"},
         {"CWH for ", "%lf", "CWH", "1/1", AcceptedValues::share(), "", "share", "", 408,
          "FATAL: CWH not within (0...1]. Here: "}}};
    struct Case {
        const char* name;
        double value;
        int code;  // 0: accepted
        std::string entry;
    };
    const Case cases[] = {
        {"C0", 3.0, 0, ""},
        {"C0", -3.0, 17,
         "error in control file, [snow_model] line 3 (C0): -3 is outside the accepted range "
         "0..1e+18 [mm/(K day)]\n"},
        {"C0", kInf, 17,
         "error in control file, [snow_model] line 3 (C0): inf is outside the accepted range "
         "0..1e+18 [mm/(K day)]\n"},
        {"CWH", 1.5, 408, "CWH not within (0...1]. Here: 1.5\n"},
    };
    for (const Case& c : cases) {
        // Directory, console and stream are made anew for each case, so the console holds the
        // output of this one call only.
        korvo_test::TempDir dir;
        std::ostringstream console;
        DiagnosticsStream diagnostics(console, dir.file("diag.xml"), 4);
        // Stays 0 if nothing is thrown, which is what an accepted value must give.
        int code = 0;
        try {
            checkDefinedValue(&diagnostics, section.section, section.lineOf(c.name), section.at(c.name), c.value);
        } catch (int thrown) {
            code = thrown;
        }
        EXPECT_EQ(code, c.code) << c.name << " " << c.value;
        // Comparing the whole output also shows that no second entry follows and that an accepted
        // value writes nothing.
        EXPECT_EQ(console.str(), c.entry) << c.name << " " << c.value;
    }
}

// A first line above 0 gives a table with a line column that counts on from it, here 7 and 8. With
// 0 the column is left out and each value is listed by its key in backquotes.
TEST(DefinedValue, ReferenceTableOfLinesAndOfKeys) {
    // The last members are optional and end up in the accepted column: a note follows the range
    // after a semicolon, and an exit code of its own is added as "(otherwise exit 80)". An empty
    // default is shown as "none".
    const SectionDefinition lines{
        "[x]",
        7,
        {{"k for ", "%lf", "k", "h", AcceptedValues::atLeast(0.0), "1", "storage constant", "0: one hour"},
         {"m for ", "%d", "method", "", AcceptedValues::codes({1, 2}), "", "method", "", 80}}};
    EXPECT_EQ(referenceTable(lines),
              "| line | value | meaning | unit | accepted | default |\n|---|---|---|---|---|---|\n"
              "| 7 | k | storage constant | h | 0..1e+18; 0: one hour | 1 |\n"
              "| 8 | method | method |  | 1 or 2 (otherwise exit 80) | none |\n");
    // The empty note at the end must leave the range bare, without a trailing semicolon.
    const SectionDefinition keys{"[x]", 0, {{"Bv", "%lf", "Bv", "m", AcceptedValues::any(), "0.1", "width", ""}}};
    EXPECT_EQ(referenceTable(keys),
              "| key | meaning | unit | accepted | default |\n|---|---|---|---|---|\n"
              "| `Bv` | width | m | -1e+18..1e+18 | 0.1 |\n");
}

}  // namespace
