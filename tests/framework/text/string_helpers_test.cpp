/*
 * Fixes the exact results of small text helpers: splitting with quotes, cutting, searching,
 * comparing two words and collecting the words before "=". The helpers report in different ways,
 * which the checks follow: splitQuoted fills a vector and returns a count, cutString changes its
 * argument and returns a reference to it, and the others return their result. The tests are
 * independent of each other.
 */
#include "framework/text/string_helpers.h"

#include <gtest/gtest.h>

namespace {

// The double quote is left out on purpose of these cases: as a delimiter it would split the text
// instead of grouping it.
const char kListDelimiters[] = "\t ;,";

// The size of items is also the expected return value, which holds only while the vector passed in
// starts empty.
struct SplitCase {
    std::string text;
    std::string delimiters;
    std::vector<std::string> items;
};

}  // namespace

// Delimiters in a row make no empty items. A quote at the start of an item groups up to the next
// quote without a backslash before it, and quotes and backslashes stay in the item: "a;b",c gives
// "a;b" with its quotes, then c. A quote never closed takes the rest of the text.
TEST(StringHelpers, SplitQuoted) {
    const SplitCase cases[] = {
        {"a  b;c", kListDelimiters, {"a", "b", "c"}},
        {"", kListDelimiters, {}},
        {" ;, \t", kListDelimiters, {}},
        {";a,,b;", kListDelimiters, {"a", "b"}},
        {"1\t2.5 -3", kListDelimiters, {"1", "2.5", "-3"}},
        {"x \"two words\" y", kListDelimiters, {"x", "\"two words\"", "y"}},
        {"\"a;b\",c", kListDelimiters, {"\"a;b\"", "c"}},
        {"\"say \\\"hi\\\" now\" z", kListDelimiters, {"\"say \\\"hi\\\" now\"", "z"}},
        {"\"dir\\\\\" z", kListDelimiters, {"\"dir\\\\\"", "z"}},
        {"a \"open to the end", kListDelimiters, {"a", "\"open to the end"}},
        // The character right after a closing quote is kept.
        {"\"ab\"c d", kListDelimiters, {"\"ab\"", "c", "d"}},
        {"\"ab\"\"cd\"", kListDelimiters, {"\"ab\"", "\"cd\""}},
        // A quote that is itself a delimiter does not group.
        {"a\"b c\"d", "\"", {"a", "b c", "d"}},
        {"in\"side x", kListDelimiters, {"in\"side", "x"}},
    };
    for (const SplitCase& c : cases) {
        std::vector<std::string> items;
        EXPECT_EQ(splitQuoted(c.text, c.delimiters, items), static_cast<int>(c.items.size())) << c.text;
        EXPECT_EQ(items, c.items) << c.text;
    }
}

// New items go behind those already there, and the result is the size of the whole vector: one
// kept item plus a and b makes 3.
TEST(StringHelpers, SplitQuotedAppendsAndCountsTheWholeVector) {
    std::vector<std::string> items{"kept"};
    EXPECT_EQ(splitQuoted("a b", " ", items), 3);
    EXPECT_EQ(items, (std::vector<std::string>{"kept", "a", "b"}));
}

// The second number is the offset of the last kept character counted from start, not from the
// beginning of the text: 3 and 2 keep "345". A negative number leaves the text as it is, and a
// start at or behind the end empties it. The largest numbers would overflow an int in start + last
// or last + 1.
TEST(StringHelpers, CutString) {
    struct Case {
        std::string text;
        int start;
        int last;
        std::string kept;
    };
    const Case cases[] = {
        {"0123456789", 0, 4, "01234"},
        {"0123456789", 3, 2, "345"},
        {"0123456789", 9, 0, "9"},
        {"0123456789", 0, -1, "0123456789"},
        {"0123456789", -1, 3, "0123456789"},
        {"0123456789", 6, 10, "6789"},
        {"0123456789", 10, 0, ""},
        {"0123456789", 2147483000, 2147483000, ""},
        {"0123456789", 0, 2147483647, "0123456789"},
        {"", 0, 0, ""},
        {"soil.asc<5>", 0, 7, "soil.asc"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        std::string& result = cutString(text, c.start, c.last);
        // The result must be the argument itself, not a copy, so that calls can be chained on the
        // same string.
        EXPECT_EQ(&result, &text);
        EXPECT_EQ(text, c.kept) << c.text << " " << c.start << " " << c.last;
    }
}

// A text that is not found gives 0, the same as one found at the very start, so 0 alone does not
// tell the two apart.
TEST(StringHelpers, FindOffset) {
    EXPECT_EQ(findOffset("grid<3>", "<"), 4);
    EXPECT_EQ(findOffset("grid", "<"), 0);
    EXPECT_EQ(findOffset("<3>", "<"), 0);
    EXPECT_EQ(findOffset("a.b.c", ".c"), 3);
}

// Counts single characters inserted, removed or replaced. From "kitten" to "sitting" takes 3: k to
// s, e to i, and a g added.
TEST(StringHelpers, EditDistance) {
    struct Case {
        const char* a;
        const char* b;
        int distance;
    };
    const Case cases[] = {
        {"writecode", "writecode", 0},
        {"writcode", "writecode", 1},  // a letter left out
        {"WriteAsciiGrid", "WriteAsciiGrids", 1},
        {"readcdoe", "readcode", 2},  // two letters swapped
        {"fillcode", "FillCode", 2},  // case counts
        {"", "statcode", 8},
        {"statfile", "", 8},
        {"kitten", "sitting", 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(editDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
        // The distance must not depend on the order of the arguments.
        EXPECT_EQ(editDistance(c.b, c.a), c.distance) << c.b << " / " << c.a;
    }
}

// Words are returned in the order of the text, and blanks or tabs may stand before the "=". Words
// within a value are passed over: "periodicity = 1 D 8 persistent = 0 24" gives periodicity and
// persistent, but not D.
TEST(StringHelpers, WordsBeforeEquals) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"WriteAsciiGrid = 1", {"WriteAsciiGrid"}},
        {"  readcode=0 defaultValue = 5 writcode =73", {"readcode", "defaultValue", "writcode"}},
        {"a=1;b=2,c\t=\t3", {"a", "b", "c"}},
        {"periodicity = 1 D 8 persistent = 0 24", {"periodicity", "persistent"}},
        // An "=" without a word before it, and a value that holds an "=".
        {"= 4   outname=my_readcode=0.asc", {"outname"}},
        // Blocks over several lines, nested blocks and routing elements.
        {"3 meadow { method = VariableDayCount;\nRootDist=1;\r\nIntercepCapp = 0.35; }",
         {"method", "RootDist", "IntercepCapp"}},
        {"options = {split = true;}", {"options", "split"}},
        {"OL 1 (kh = 6, kv = 12)", {"kh", "kv"}},
        {"no keys on this line", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(wordsBeforeEquals(c.text), c.words) << c.text;
}
