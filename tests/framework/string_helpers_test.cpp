/*
 * Checks quote-aware splitting, in-place cutting and substring search on plain strings. The
 * splitting and cutting tests walk tables of cases in one loop, so a failure prints the input that
 * caused it. Splitting appends to a vector the caller owns, and cutting changes the caller's
 * string, which is why the loops start each case with a fresh vector or copy.
 */
#include "framework/string_helpers.h"

#include <gtest/gtest.h>

namespace {

const char kListDelimiters[] = "\t ;,";

struct SplitCase {
    std::string text;
    std::string delimiters;
    std::vector<std::string> items;
};

}  // namespace

TEST(StringHelpers, SplitQuoted) {
    // Runs of delimiters give no empty items, and quotes stay part of the item. An escaped quote
    // does not close a group, but a quote after an escaped backslash does.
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

TEST(StringHelpers, SplitQuotedAppendsAndCountsTheWholeVector) {
    std::vector<std::string> items{"kept"};
    // The result is the size of the vector after the call: one item kept plus two added gives 3.
    EXPECT_EQ(splitQuoted("a b", " ", items), 3);
    EXPECT_EQ(items, (std::vector<std::string>{"kept", "a", "b"}));
}

TEST(StringHelpers, CutString) {
    struct Case {
        std::string text;
        int start;
        // An offset from start, not an index: start 3 with last 2 keeps indices 3 to 5, "345". A
        // negative start or last leaves the text whole.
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
        EXPECT_EQ(&result, &text);
        EXPECT_EQ(text, c.kept) << c.text << " " << c.start << " " << c.last;
    }
}

TEST(StringHelpers, FindOffset) {
    EXPECT_EQ(findOffset("grid<3>", "<"), 4);
    // 0 means both "not found" and "found at the start", so the result alone cannot tell them
    // apart.
    EXPECT_EQ(findOffset("grid", "<"), 0);
    EXPECT_EQ(findOffset("<3>", "<"), 0);
    EXPECT_EQ(findOffset("a.b.c", ".c"), 3);
}
