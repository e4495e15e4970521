/*
 * Checks the text readers that turn rule sections into values. One reader gathers the lines of a
 * brace block from a stream, the key readers pick single values or lists out of such a text, and
 * another cuts nested blocks out of it one by one. The tests feed them literal strings and share
 * no state. Results are checked together with the targets, because a reader that finds nothing
 * usable must leave a preset scalar alone.
 */
#include "output/rule_blocks.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Every block of the stream, in order, and how reading ended.
struct Gathered {
    std::vector<std::string> blocks;
    // Stays Complete when no block is asked for; otherwise it holds the result of the last read.
    BlockRead end = BlockRead::Complete;
};

// Asks for up to `blocks` blocks and stops at the first read that is not Complete. Asking for one
// more than the content holds is how a case reaches the end of the stream.
Gathered gatherAll(const std::string& content, int blocks) {
    std::istringstream in(content);
    Gathered result;
    for (int i = 0; i < blocks; ++i) {
        std::string block;
        result.end = readBlockLines(in, block);
        // Leaving before the push drops the text of an unfinished block, so "grid {\n a = 1;\n"
        // yields no block and EndInsideBlock.
        if (result.end != BlockRead::Complete) break;
        result.blocks.push_back(block);
    }
    return result;
}

}  // namespace

TEST(RuleBlocks, GathersBlocksOfLines) {
    struct Case {
        const char* what;
        std::string content;
        int blocks;  // blocks asked for
        std::vector<std::string> expected;
        BlockRead end;
    };
    // A block ends with the line on which its braces balance. In the case with two closing braces
    // the depth goes 1, 2, then back to 0 on the line " s = true; };};", which is kept whole. A
    // first line without a brace does not end the block. Line ends come out as LF, and a missing
    // last one is added.
    const Case cases[] = {
        {"two plain blocks",
         "grid {\n a = 1;\n}\nreservoir {\n b = 2;\n}\n",
         2,
         {"grid {\n a = 1;\n}\n", "reservoir {\n b = 2;\n}\n"},
         BlockRead::Complete},
        {"a rule on one line does not swallow the next",
         "grid { a = 1; }\ngrid {\n b = 2;\n}\n",
         2,
         {"grid { a = 1; }\n", "grid {\n b = 2;\n}\n"},
         BlockRead::Complete},
        {"nested block on one line",
         "file {\n entity { ID = x; }\n entity { ID = y; }\n}\nrest\n",
         1,
         {"file {\n entity { ID = x; }\n entity { ID = y; }\n}\n"},
         BlockRead::Complete},
        {"nested block over lines",
         "grid {\n options = {\n s = true;\n };\n}\nnext {\n}\n",
         2,
         {"grid {\n options = {\n s = true;\n };\n}\n", "next {\n}\n"},
         BlockRead::Complete},
        {"two closing braces on one line",
         "grid {\n options = {\n s = true; };};\nnext { }\n",
         2,
         {"grid {\n options = {\n s = true; };};\n", "next { }\n"},
         BlockRead::Complete},
        {"opening brace on the second line",
         "grid\n{\n a = 1;\n}\nnext { }\n",
         2,
         {"grid\n{\n a = 1;\n}\n", "next { }\n"},
         BlockRead::Complete},
        {"blank lines between blocks are skipped",
         "\n  \ngrid {\n a = 1;\n}\n\n\t\ngrid {\n}\n",
         2,
         {"grid {\n a = 1;\n}\n", "grid {\n}\n"},
         BlockRead::Complete},
        {"CRLF and a last line without line end",
         "grid {\r\n a = 1;\r\n}",
         1,
         {"grid {\n a = 1;\n}\n"},
         BlockRead::Complete},
        {"end of file inside a block", "grid {\n a = 1;\n", 1, {}, BlockRead::EndInsideBlock},
        {"end of file before the second block",
         "grid { a = 1; }\n\n",
         2,
         {"grid { a = 1; }\n"},
         BlockRead::EndBeforeBlock},
        {"empty stream", "", 1, {}, BlockRead::EndBeforeBlock},
    };
    for (const Case& c : cases) {
        const Gathered got = gatherAll(c.content, c.blocks);
        EXPECT_EQ(got.blocks, c.expected) << c.what;
        // The end state separates a file that stops within a block from one that has only blank
        // lines left.
        EXPECT_EQ(got.end, c.end) << c.what;
    }
}

TEST(RuleBlocks, ReadsScalarItemsByTheirWholeKey) {
    struct Case {
        const char* what;
        std::string text;
        const char* key;
        KeyValue result;
        int expected;  // the int target, preset 7
    };
    // A key counts only as a whole word followed by "=", so "ID" matches neither "grid-ID" nor the
    // "ID" inside the value of `name`. Of two equal keys the first wins. A value ends at its
    // semicolon, at the closing brace or at the end of the text, and may start on the next line.
    const Case cases[] = {
        {"plain", "{ ID = 3; }", "ID", KeyValue::Read, 3},
        {"first of two", "{ n = 1; n = 2; }", "n", KeyValue::Read, 1},
        {"not inside a longer key", "{ grid-ID = 5; ID = 6; }", "ID", KeyValue::Read, 6},
        {"only a longer key", "{ grid-ID = 5; }", "ID", KeyValue::Absent, 7},
        {"not inside a value", "{ name = ID of x; ID = 4; }", "ID", KeyValue::Read, 4},
        {"no semicolon at the block's end", "{ n = 12\n}", "n", KeyValue::Read, 12},
        {"no semicolon, no brace", "numfiles = 2", "numfiles", KeyValue::Read, 2},
        {"blank value keeps the preset", "{ n = ; }", "n", KeyValue::Blank, 7},
        {"a word is no number", "{ n = two; }", "n", KeyValue::NotNumber, 7},
        {"a fraction is no whole number", "{ n = 2.5; }", "n", KeyValue::NotNumber, 7},
        {"key without =", "{ n 3; }", "n", KeyValue::Absent, 7},
        {"value over a line end", "{ n =\n 8;\n}", "n", KeyValue::Read, 8},
    };
    for (const Case& c : cases) {
        // No case text contains 7, so finding it afterwards proves that Blank, NotNumber and
        // Absent left the target untouched.
        int target = 7;
        EXPECT_EQ(readIntKey(c.text, c.key, target), c.result) << c.what;
        EXPECT_EQ(target, c.expected) << c.what;
    }

    double x = -1.0;
    EXPECT_EQ(readDoubleKey("{ AverageWaterTable = 612.5; }", "AverageWaterTable", x), KeyValue::Read);
    EXPECT_DOUBLE_EQ(x, 612.5);
    // "1e2x" begins with a valid 100, but the whole word has to be a number, so x keeps 612.5 from
    // the read before.
    EXPECT_EQ(readDoubleKey("{ p = 1e2x; }", "p", x), KeyValue::NotNumber);
    EXPECT_DOUBLE_EQ(x, 612.5);

    // A word is the first word of the value; quotes stay.
    std::string word = "preset";
    EXPECT_EQ(readStringKey("{ filename = a b; }", "filename", word), KeyValue::Read);
    EXPECT_EQ(word, "a");
    EXPECT_EQ(readStringKey("{ header = \"x\"; }", "header", word), KeyValue::Read);
    EXPECT_EQ(word, "\"x\"");
    // A blank value is reported apart from an absent key, and the word read earlier stays.
    EXPECT_EQ(readStringKey("{ header = ; }", "header", word), KeyValue::Blank);
    EXPECT_EQ(word, "\"x\"");
    EXPECT_EQ(readStringKey("{ }", "header", word), KeyValue::Absent);
}

TEST(RuleBlocks, ReadsListItems) {
    struct Case {
        const char* what;
        std::string text;
        KeyValue result;
        std::vector<double> expected;  // appended to {9}
    };
    // Values are appended, so the 9 already in the list stays in front. Unlike the scalar readers,
    // the list reader takes the last of two items: "X = 1; Y = 0; X = 4 5;" adds 4 and 5 but not
    // 1. Entries before a bad one remain, so "1 a 2" leaves 9 and 1 with NotNumber.
    const Case cases[] = {
        {"blanks", "{ X = 1 2 3; }", KeyValue::Read, {9, 1, 2, 3}},
        {"tabs, commas and runs of separators", "{ X = 1,\t2 ,, 3.5; }", KeyValue::Read, {9, 1, 2, 3.5}},
        {"over lines", "{ X = 1,\n   2,\r\n   3; }", KeyValue::Read, {9, 1, 2, 3}},
        {"the value stops at its ;", "{ X = 1 2; 3; }", KeyValue::Read, {9, 1, 2}},
        {"the last of two items", "{ X = 1; Y = 0; X = 4 5; }", KeyValue::Read, {9, 4, 5}},
        {"absent", "{ Xcoords = 1; }", KeyValue::Absent, {9}},
        {"a bad entry", "{ X = 1 a 2; }", KeyValue::NotNumber, {9, 1}},
    };
    for (const Case& c : cases) {
        std::vector<double> list{9};
        EXPECT_EQ(readDoubleListKey(c.text, "X", list), c.result) << c.what;
        EXPECT_EQ(list, c.expected) << c.what;
    }
    std::vector<int> levels;
    // Semicolons do not separate entries: the first one ends the value, so "1;2;3" gives only 1.
    EXPECT_EQ(readIntListKey("{ Level = 1;2;3 }", "Level", levels), KeyValue::Read);
    EXPECT_EQ(levels, std::vector<int>{1});
    EXPECT_EQ(readIntListKey("{ Level = 1, 2.5; }", "Level", levels), KeyValue::NotNumber);
}

TEST(RuleBlocks, CutsBraceBlocks) {
    // The outer block ends at the inner block's "}": what follows it stays.
    std::string text = "file { a = 1; entity { ID = x; } b = 2; }";
    std::string block;
    // The cut runs from the first "{" to the first "}" after it, without counting depth. The
    // closing brace stays in the block, the opening one does not, and the words before it, here
    // "file", are lost from the text.
    ASSERT_TRUE(extractBraceBlock(text, block));
    EXPECT_EQ(block, " a = 1; entity { ID = x; }");
    EXPECT_EQ(text, " b = 2; }");
    // Sibling blocks one after the other.
    text = "{ ID = a; }\n{ ID = b; }\n";
    ASSERT_TRUE(extractBraceBlock(text, block));
    EXPECT_EQ(block, " ID = a; }");
    // The first cut left the line end in front of the second block; whatever precedes the next "{"
    // is dropped with it.
    ASSERT_TRUE(extractBraceBlock(text, block));
    EXPECT_EQ(block, " ID = b; }");
    EXPECT_EQ(text, "\n");
    // With no "{" left the call fails and the block keeps its earlier content, so the return value
    // has to be checked before the block is used.
    EXPECT_FALSE(extractBraceBlock(text, block));
    EXPECT_EQ(block, " ID = b; }");
    // Without a closing brace the block is the rest.
    text = "x { a = 1;";
    // This still returns true, but the text is not shortened, so a further call would find the
    // same brace again.
    ASSERT_TRUE(extractBraceBlock(text, block));
    EXPECT_EQ(block, " a = 1;");
    EXPECT_EQ(text, "x { a = 1;");
}
