/*
 * Checks how keys and values are picked out of text blocks in braces, and how the value texts
 * become lists and numbers. The first two tests look up one key and look for a key given twice,
 * the next two split and convert value texts, and the last fills up an unfinished block from a
 * stream. All but the last run several inputs through one loop that prints the input or its label
 * on failure, so a further case is mostly one more entry. No state is shared between tests.
 */
#include "framework/text/block_items.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

// A key counts only as a whole word standing before an "=". For ksat in "{ ksat_topmodel = 9; ksat
// = 2; }" the search must pass the longer key and give " 2". The value runs from just behind the
// "=" up to the semicolon, with its leading blank and inner line ends kept.
TEST(BlockItems, FindsItemsByTheirWholeKey) {
    struct Case {
        const char* what;
        std::string block;
        std::string key;
        BlockItem result;
        std::string value;
    };
    const Case cases[] = {
        {"plain", "{ ksat = 3.5; }", "ksat", BlockItem::Found, " 3.5"},
        {"longer key first", "{ ksat_topmodel = 9; ksat = 2; }", "ksat", BlockItem::Found, " 2"},
        {"only the longer key", "{ ksat_topmodel = 9; }", "ksat", BlockItem::Absent, ""},
        {"key inside another key", "{ my_ksat = 9; }", "ksat", BlockItem::Absent, ""},
        {"key inside a value", "{ name = rsc of oak; rsc = 70; }", "rsc", BlockItem::Found, " 70"},
        {"no blank before =", "{F*=300;}", "F*", BlockItem::Found, "300"},
        {"value over lines", "{ JulDays = 1,\n 120;\n}", "JulDays", BlockItem::Found, " 1,\n 120"},
        {"key with a dash", "{ n-factor = 0.5 0.6; }", "n-factor", BlockItem::Found, " 0.5 0.6"},
        {"no closing semicolon", "{ LAI = 1 2 3 }", "LAI", BlockItem::Unterminated, ""},
        {"absent", "{ LAI = 1; }", "VCF", BlockItem::Absent, ""},
    };
    for (const Case& c : cases) {
        std::string value;
        EXPECT_EQ(findBlockItem(c.block, c.key, value), c.result) << c.what;
        // The text is compared only for a found item; what value holds after Absent or
        // Unterminated is not fixed here.
        if (c.result == BlockItem::Found) {
            EXPECT_EQ(value, c.value) << c.what;
        }
    }
}

// A key twice in one block is found with both places; blocks of the same
// kind (entities, options) may each hold their own copy of a key.
TEST(BlockItems, FindsAKeyGivenTwiceInOneBlock) {
    const struct {
        const char* what;
        std::string text;
        std::string key;  // empty: none repeated
        std::string firstLine, secondLine;
    } cases[] = {
        {"two lines", "10 forest { method = A;\n  RootDist = 1.0;\n  RootDist = 0.5;\n}", "RootDist",
         "  RootDist = 1.0;", "  RootDist = 0.5;"},
        {"on one line, without blanks", "grid { grid-ID=a; listfilename=x;listfilename=y; }", "listfilename",
         "grid { grid-ID=a; listfilename=x;listfilename=y; }", "grid { grid-ID=a; listfilename=x;listfilename=y; }"},
        {"a line without braces", "readcode = 0   defaultValue = 1.5   defaultValue = 3", "defaultValue",
         "readcode = 0   defaultValue = 1.5   defaultValue = 3",
         "readcode = 0   defaultValue = 1.5   defaultValue = 3"},
        {"inside a nested block", "grid {\n options = { a = true;\n a = false; };\n}", "a", " options = { a = true;",
         " a = false; };"},
        {"one key each", "{ ksat = 1; ksat_topmodel = 2; my_ksat = 3; }", "", "", ""},
        {"entities of one file repeat their keys",
         "file { header = h; filename = f;\n entity { ID = a; Symbol = A; }\n entity { ID = b; Symbol = B; } }", "", "",
         ""},
        {"a key in a nested block and around it", "grid { a = 1; options = { a = 2; }; }", "", "", ""},
        {"a word after another = is a value", "{ name = x = 1; x = 2; }", "", "", ""},
        {"a key inside a value is no key", "{ name = rsc of oak; rsc = 70; }", "", "", ""},
    };
    for (const auto& c : cases) {
        RepeatedKey repeated;
        EXPECT_EQ(findRepeatedKey(c.text, repeated), !c.key.empty()) << c.what;
        if (c.key.empty()) continue;
        EXPECT_EQ(repeated.key, c.key) << c.what;
        // The order needs its own check: with both keys on one line, firstLine and secondLine are
        // the same text and cannot tell the two places apart.
        EXPECT_LT(repeated.first, repeated.second) << c.what;
        EXPECT_EQ(lineAround(c.text, repeated.first), c.firstLine) << c.what;
        EXPECT_EQ(lineAround(c.text, repeated.second), c.secondLine) << c.what;
    }
}

// Separators in a row count as one and those at the ends add no empty item, so ",1,,120 ,
// 240;366," gives the same four items as "1,120,240,366".
TEST(BlockItems, SplitsListsAtBlanksCommasSemicolonsAndLineEnds) {
    const std::vector<std::string> expected = {"1", "120", "240", "366"};
    for (const char* text : {"1,120,240,366", " 1 120\t240  366 ", "1;120, 240\r\n366", ",1,,120 , 240;366,"})
        EXPECT_EQ(splitList(text), expected) << text;
}

// Apart from blanks around it, the whole text must be one finite decimal number. A whole number is
// judged by its spelling and its size: "1e3" is a number but not a whole one, and 99999999999 is
// refused because it does not fit an int.
TEST(BlockItems, ConvertsOnlyWholeValues) {
    struct Case {
        const char* text;
        bool isNumber;
        bool isWhole;
    };
    const Case cases[] = {
        {" 12 ", true, true},   {"-9999", true, true},   {"0.5", true, false},   {"1e3", true, false},
        {"12.5", true, false},  {"12x", false, false},   {"abc", false, false},  {"", false, false},
        {"nan", false, false},  {"inf", false, false},   {"1 2", false, false},  {"99999999999", true, false},
        {"0x10", false, false}, {"0X1p3", false, false}, {"1e3x", false, false},
    };
    for (const Case& c : cases) {
        double number = 0.0;
        int whole = 0;
        EXPECT_EQ(parseNumber(c.text, number), c.isNumber) << c.text;
        EXPECT_EQ(parseWholeNumber(c.text, whole), c.isWhole) << c.text;
    }
    int whole = 0;
    ASSERT_TRUE(parseWholeNumber(" -9999\n", whole));
    EXPECT_EQ(whole, -9999);
}

// Lines are appended to what block already holds, up to and including the one with the closing
// brace. "next entry" stays out of the block, and "\r\n" arrives as "\n".
TEST(BlockItems, CompletesABlockUpToItsClosingBrace) {
    std::istringstream in("  LAI = 1;\r\n}\nnext entry\n");
    std::string block = "3 oak { RootDist = 1;\n";
    ASSERT_TRUE(completeBlock(in, block));
    EXPECT_EQ(block, "3 oak { RootDist = 1;\n  LAI = 1;\n}\n");

    std::istringstream unclosed("  LAI = 1;\n");
    // The first call has extended block, so it is set anew. A stream that ends before the brace
    // must give false.
    block = "3 oak {\n";
    EXPECT_FALSE(completeBlock(unclosed, block));
}
