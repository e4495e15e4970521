/*
 * Checks how control file text is read: finding a bracketed section heading, taking one or two
 * values together with the rest of their line, and ending with code 17 when a heading or value
 * cannot be had. The ControlFileTest fixture feeds text to a cursor that keeps its position
 * between calls, so a test opens content, finds a section and then reads in file order. Failures
 * are recognised by the thrown code and by the captured diagnostics. The ScanStream and ReadLine
 * tests call the parsing functions directly on string streams, without the cursor's messages.
 */
#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include "framework/text/control_file_cursor.h"
#include "framework/text/stream_scan.h"
#include "framework_test_support.h"

namespace {

class ControlFileTest : public ::testing::Test {
protected:
    // The module name appears in the fatal entries for unreadable values, so the expected messages
    // below depend on it even where another section is being read.
    ControlFileTest() { intern.memory.moduleName = "snow_model"; }
    // Opens `content` as the part's control file.
    void open(const std::string& content) { intern.open(content); }
    // Reads through the cursor, so it shows where the cursor stands after a search. A word that is
    // no number throws instead of returning the initial -1.
    int nextInt() {
        int value = -1;
        cursor.readValue(cursor.stream, "%d", &value, "next value ", line);
        return value;
    }
    InternFileReader intern;
    // References into intern, which must therefore stay declared before them: members are
    // initialised in declaration order.
    ControlFileCursor& cursor = intern.cursor;
    CapturedDiagnostics& diag = intern.diag;
    std::string line;
};

}  // namespace

TEST_F(ControlFileTest, FindSection) {
    // A line of 5000 characters must still count as one line, both before the heading and behind
    // it.
    const std::string longComment(5000, 'c');
    struct Case {
        const char* what;
        std::string content;
        bool found;
        int valueAfter;  // first value after the heading when found
    };
    const Case cases[] = {
        {"plain", "[a]\n1\n[snow_model]\n2\n", true, 2},
        {"CRLF", "[a]\r\n1\r\n[snow_model]\r\n2\r\n", true, 2},
        {"text behind the heading", "[snow_model] switch and step follow\n3\n", true, 3},
        {"indented heading", "  \t[snow_model]\n4\n", true, 4},
        {"first heading wins", "[snow_model]\n5\n[snow_model]\n6\n", true, 5},
        {"after a long line", longComment + "\n[snow_model]\n7\n", true, 7},
        {"long line behind the heading", "[snow_model] " + longComment + "\n8\n", true, 8},
        {"heading not first token", "x [snow_model]\n9\n", false, 0},
        {"other case", "[Snow_Model]\n9\n", false, 0},
        {"prefix only", "[snow_model]x\n9\n", false, 0},
        {"empty file", "", false, 0},
    };
    // One cursor serves all cases, so open() must also reset whatever position the last case left.
    // The search is made as not required, which lets an absent heading return false instead of
    // throwing.
    for (const Case& c : cases) {
        open(c.content);
        EXPECT_EQ(cursor.findSection("[snow_model]", false), c.found) << c.what;
        if (c.found) {
            // The value proves that the rest of the heading's line was skipped: in "[snow_model]
            // switch and step follow\n3\n" the next read gives 3 and does not stop at "switch".
            EXPECT_EQ(nextInt(), c.valueAfter) << c.what;
        }
    }
}

TEST_F(ControlFileTest, HeadingOnLastLineWithoutLineEndIsFound) {
    open("[a]\n1\n[snow_model]");
    // The heading ends the file, so this search leaves the cursor at the end of the stream; the
    // next search has to recover from that state.
    EXPECT_TRUE(cursor.findSection("[snow_model]", true));
    EXPECT_TRUE(cursor.findSection("[a]", true));  // rewinds after reaching the end
    EXPECT_EQ(nextInt(), 1);
}

TEST_F(ControlFileTest, EmptyNameIsFoundWithoutReading) {
    open("[a]\n1\n2\n");
    cursor.findSection("[a]", true);
    EXPECT_EQ(nextInt(), 1);
    // An empty name counts as found and leaves the position alone. Had it rewound, the next read
    // would meet "[a]" and throw instead of giving 2.
    EXPECT_TRUE(cursor.findSection("", true));
    EXPECT_EQ(nextInt(), 2);
}

TEST_F(ControlFileTest, MissingRequiredSectionEndsWith17) {
    open("[a]\n1\n");
    // When not required, a missing section is reported by the return value alone, with nothing on
    // the console; callers use this for optional sections.
    EXPECT_FALSE(cursor.findSection("[snow_model]", false));
    EXPECT_EQ(diag.console(), "");
    // The same search as required throws 17, and the single console entry names the heading that
    // was looked for.
    EXPECT_EQ(thrownCode([&] { cursor.findSection("[snow_model]", true); }), 17);
    EXPECT_EQ(diag.console(), "error in control file, [snow_model]; (EOF)not found!\n");
}

TEST_F(ControlFileTest, ReadValueTakesTheValueAndTheRestOfItsLine) {
    // The content mixes the layouts a section may have: a blank line, a tab and CRLF, a very long
    // comment, a hexadecimal number, two values on one line and a last line without an end.
    const std::string longComment(5000, 'c');
    open(
        "[snow_model]\n"
        "1   switch of the snow model\n"
        "\n"
        "  60.5\ttime step [min]\r\n"
        "snow.grd name of the grid " +
        longComment +
        "\n"
        "0x1F tracer count\n"
        "2000000000 big\n"
        "stat.txt 1005 statistic file and code\n"
        "0.5 0.25\n"
        "42");
    // Asserted rather than expected, because the reads below have no meaning unless the cursor
    // stands behind the heading.
    ASSERT_TRUE(cursor.findSection("[snow_model]", true));
    int flag = 0;
    double step = 0;
    std::string name;
    int tracers = 0;
    long big = 0;
    std::string statFile;
    int statCode = 0;
    double a = 0, b = 0;
    EXPECT_EQ(cursor.readValue(cursor.stream, "%d", &flag, "flow control parameter for ", line), 1);
    EXPECT_EQ(flag, 1);
    // The remainder starts directly behind the value, leading blanks included, and taking it moves
    // the cursor to the next line.
    EXPECT_EQ(line, "   switch of the snow model");
    // The blank line before this value is skipped as white space, and the remainder checked below
    // carries no carriage return although the line ends in CRLF.
    EXPECT_EQ(cursor.readValue(cursor.stream, "%lf", &step, "time interval for ", line), 1);
    EXPECT_EQ(step, 60.5);
    EXPECT_EQ(line, "\ttime step [min]");
    EXPECT_EQ(cursor.readValue(cursor.stream, "%s", &name, "grid name for ", line), 1);
    EXPECT_EQ(name, "snow.grd");
    // Only the length is compared: the 5000 comment characters must arrive whole behind " name of
    // the grid ".
    EXPECT_EQ(line.size(), std::string(" name of the grid ").size() + longComment.size());
    EXPECT_EQ(cursor.readValue(cursor.stream, "%i", &tracers, "number of tracers in ", line), 1);
    // "%i" takes the base from the prefix, so 0x1F is 1 * 16 + 15 = 31. With "%d" such a word is
    // refused, as ValueIsTheWholeWord shows.
    EXPECT_EQ(tracers, 31);
    EXPECT_EQ(cursor.readValue(cursor.stream, "%ld", &big, "big ", line), 1);
    // The value stays below 2147483647, so it also fits where long has 32 bits.
    EXPECT_EQ(big, 2000000000L);
    // Both values come from one line and the return value counts them. The rest of the line is
    // consumed too, or the next pair would start at "statistic".
    EXPECT_EQ(cursor.readTwoValues(cursor.stream, "%s%d", &statFile, &statCode, "statistic file for ", line), 2);
    EXPECT_EQ(statFile, "stat.txt");
    EXPECT_EQ(statCode, 1005);
    EXPECT_EQ(cursor.readTwoValues(cursor.stream, "%lf%lf", &a, &b, "pair ", line), 2);
    EXPECT_EQ(a, 0.5);
    EXPECT_EQ(b, 0.25);
    EXPECT_EQ(nextInt(), 42);  // last line without a line end
    EXPECT_EQ(diag.console(), "");
}

TEST_F(ControlFileTest, UnreadableValueEndsWith17) {
    open("[snow_model]\nabc switch\n");
    cursor.findSection("[snow_model]", true);
    int flag = 0;
    // The failing word is first echoed as an entry of its own and then named in the fatal entry,
    // which joins the caller's description, the module name, the section and the line within it.
    EXPECT_EQ(thrownCode([&] { cursor.readValue(cursor.stream, "%d", &flag, "flow control parameter for ", line); }),
              17);
    EXPECT_EQ(diag.console(),
              "--> In .\n  Next line in Korvo control file: \n"
              "abc\n"
              "error in control file, flow control parameter for ; snow_modelnot found! [snow_model] line 1 holds "
              "\"abc\" where a number belongs\n");
    // The levels differ in the file: the echoed word is written at level 4, the failure itself at
    // level 0, so a file kept at level 0 would still hold the failure.
    const std::string file = diag.file();
    EXPECT_NE(file.find("<line level=\"4\" description= \"abc\"/>"), std::string::npos);
    EXPECT_NE(file.find("<line level=\"0\" description= \"error in control file"), std::string::npos);
}

TEST_F(ControlFileTest, ValueFailures) {
    struct Case {
        const char* what;
        const char* content;
        const char* format;
    };
    // In the last case the sign stands alone as a word; the 3 behind the blank is not joined to
    // it.
    const Case cases[] = {
        {"end of file", "[snow_model]\n", "%d"},
        {"integer too large", "[snow_model]\n99999999999\n", "%d"},
        {"letters for a number", "[snow_model]\nvalue\n", "%lf"},
        {"sign only", "[snow_model]\n- 3\n", "%d"},
    };
    for (const Case& c : cases) {
        open(c.content);
        cursor.findSection("[snow_model]", true);
        int i = 0;
        double d = 0;
        // The target's type has to match the conversion, hence an int for "%d" and a double for
        // "%lf".
        auto read = [&] {
            if (std::string(c.format) == "%d")
                cursor.readValue(cursor.stream, c.format, &i, "value ", line);
            else
                cursor.readValue(cursor.stream, c.format, &d, "value ", line);
        };
        EXPECT_EQ(thrownCode(read), 17) << c.what;
    }
}

TEST_F(ControlFileTest, ReadTwoValuesFailureWritesOnlyTheFatalEntry) {
    open("[snow_model]\nstat.txt\nnext line\n");
    cursor.findSection("[snow_model]", true);
    std::string file;
    int code = 0;
    EXPECT_EQ(thrownCode([&] { cursor.readTwoValues(cursor.stream, "%s%d", &file, &code, "stat file for ", line); }),
              17);
    EXPECT_EQ(diag.console(),
              "error in control file, stat file for ; snow_modelnot found! [snow_model] line 2 holds \"next\" where "
              "a number belongs\n");
}

// A value is its whole word: a number with letters behind it, a decimal
// comma or a fraction where a whole number belongs ends the run naming the
// section, the line (counted from the section's name) and the word; a whole
// number in exponent form is that number.
TEST_F(ControlFileTest, ValueIsTheWholeWord) {
    struct Case {
        const char* content;  // the section's lines; the last value read is the one at stake
        const char* format;
        std::string entry;  // "" when the values are read
        double value;       // the last value read
    };
    const Case cases[] = {
        {"24 start hour\n2001abc end year\n", "%d", "line 2 holds \"2001abc\" where a number belongs", 0},
        {"24 start hour\n0x10 end year\n", "%d", "line 2 holds \"0x10\" where a number belongs", 0},
        {"24 start hour\n7e1x code\n", "%d", "line 2 holds \"7e1x\" where a number belongs", 0},
        {"24 start hour\n1.5 interval\n", "%d", "line 2 holds \"1.5\" where a number belongs", 0},
        {"24 start hour\n1e19 interval\n", "%d", "line 2 holds \"1e19\" where a number belongs", 0},
        {"24 start hour\n2147483648 interval\n", "%d", "line 2 holds \"2147483648\" where a number belongs", 0},
        {"24 start hour\n\n  7,5 latitude\n", "%lf", "line 3 holds \"7,5\" where a number belongs", 0},
        {"24 start hour\n60abc step\n", "%lf", "line 2 holds \"60abc\" where a number belongs", 0},
        {"24 start hour\n2.4e1 sub-intervals\n", "%d", "", 24},
        {"24 start hour\n1e1 method\n", "%d", "", 10},
        {"24 start hour\n47.5\tlatitude\n", "%lf", "", 47.5},
    };
    for (const Case& c : cases) {
        // The captured console text grows over the cases, so the length before each case marks
        // where its own messages begin.
        const std::size_t before = diag.console().size();
        open(std::string("[model_time]\n") + c.content);
        cursor.findSection("[model_time]", true);
        int first = 0;
        int whole = 0;
        double number = 0;
        const int code = thrownCode([&] {
            cursor.readValue(cursor.stream, "%d", &first, "start hour ", line);
            if (std::string(c.format) == "%d")
                cursor.readValue(cursor.stream, c.format, &whole, "value ", line);
            else
                cursor.readValue(cursor.stream, c.format, &number, "value ", line);
        });
        // Shows that the failure came from the second value and not from the first.
        EXPECT_EQ(first, 24) << c.content;
        if (c.entry.empty()) {
            EXPECT_EQ(code, -1) << c.content << diag.console();  // nothing thrown
            EXPECT_EQ(std::string(c.format) == "%d" ? whole : number, c.value) << c.content;
        } else {
            EXPECT_EQ(code, 17) << c.content;
            // The entry names the section searched for, [model_time], beside the module name set
            // by the fixture.
            EXPECT_NE(diag.console().substr(before).find(
                          "error in control file, value ; snow_modelnot found! [model_time] " + c.entry),
                      std::string::npos)
                << c.content << diag.console().substr(before);
        }
    }
    // Of two values, the one at fault.
    open("[model_time]\nstat.txt 1005x statistic\n");
    cursor.findSection("[model_time]", true);
    std::string file;
    int statCode = 0;
    EXPECT_EQ(thrownCode([&] { cursor.readTwoValues(cursor.stream, "%s%d", &file, &statCode, "stat ", line); }), 17);
    EXPECT_NE(diag.console().find("[model_time] line 1 holds \"1005x\" where a number belongs"), std::string::npos)
        << diag.console();
}

TEST(ScanStream, SingleConversions) {
    struct Case {
        const char* input;
        const char* format;
        int result;
        std::string value;  // the target as text when stored
    };
    // The result is 1 when the value was stored, 0 when the text does not fit the conversion and
    // -1 when the input ends before any word. With "%i" a leading zero means octal: 012 is 1 * 8 +
    // 2 = 10. A comma or an opening parenthesis ends a number here, so "3, 4" gives 3, whereas the
    // cursor's readValue refuses "7,5".
    const Case cases[] = {
        {"  \n\t 8 rest", "%d", 1, "8"},
        {"012 x", "%i", 1, "10"},
        {"0x1f", "%i", 1, "31"},
        {"-4e2,5", "%lf", 1, "-400"},
        {"1.5e", "%lf", 0, ""},
        {"INF", "%lf", 0, ""},
        {"abcdef", "%3s", 1, "abc"},
        {"D rest", "%c", 1, "D"},
        {"", "%d", -1, ""},
        {"   \n", "%s", -1, ""},
        {"x", "%d", 0, ""},
        {"+", "%d", 0, ""},
        {".", "%lf", 0, ""},
        {"nan", "%lf", 0, ""},
        {"1e999", "%lf", 0, ""},
        {"1.5e+ 2", "%lf", 0, ""},
        // A number is its whole word: fscanf would take the number these
        // start with.
        {"2E-3x", "%lf", 0, ""},
        {"2001abc", "%d", 0, ""},
        {"0x10", "%d", 0, ""},
        {"60abc", "%lf", 0, ""},
        {"12(comment", "%lf", 1, "12"},
        {"3, 4", "%d", 1, "3"},
        // A whole number may be written in exponent form; a fraction or a
        // value beyond the int range is none.
        {"2.4e1", "%d", 1, "24"},
        {"1e1", "%d", 1, "10"},
        {"7e1 write code", "%d", 1, "70"},
        {"-3.0", "%d", 1, "-3"},
        {"1e9", "%d", 1, "1000000000"},
        {"1.5", "%d", 0, ""},
        {"2.5e0", "%d", 0, ""},
        {"1e19", "%d", 0, ""},
        {"2147483648", "%d", 0, ""},
        {"-2147483648", "%d", 1, "-2147483648"},
        {"inf", "%d", 0, ""},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.input);
        std::ostringstream value;
        int result = 0;
        // Each format holds a single conversion, so its last character tells the target's type:
        // "%lf" gives 'f' and "%3s" gives 's'. Both "%s" and "%c" store into a string.
        const char conversion = c.format[std::string(c.format).size() - 1];
        if (conversion == 'd' || conversion == 'i') {
            int target = 0;
            result = scanStream(in, c.format, {&target});
            value << target;
        } else if (conversion == 'f') {
            double target = 0;
            result = scanStream(in, c.format, {&target});
            value << target;
        } else {
            std::string target;
            result = scanStream(in, c.format, {&target});
            value << target;
        }
        EXPECT_EQ(result, c.result) << "\"" << c.input << "\" with " << c.format;
        // After a failed conversion the target is not compared; only the result code counts.
        if (result == 1) {
            EXPECT_EQ(value.str(), c.value) << "\"" << c.input << "\" with " << c.format;
        }
    }
}

TEST(ScanStream, SeveralConversions) {
    // One stream is read to its end by the calls below, each starting where the previous one
    // stopped, so their order matters.
    std::istringstream in("0.1 0.2 3 4 rest\n1999 7 12.5\n-4e2,5\n12 x");
    double a = 0, b = 0, c = 0;
    int n = 0;
    long year = 0, month = 0;
    EXPECT_EQ(scanStream(in, "%lf%lf%lf%d", {&a, &b, &c, &n}), 4);
    EXPECT_EQ(n, 4);
    std::string rest;
    readLine(in, rest);
    // Scanning stops right behind the last value, so the blank and the word are still there for
    // readLine.
    EXPECT_EQ(rest, " rest");
    EXPECT_EQ(scanStream(in, "%ld%ld%lf", {&year, &month, &a}), 3);
    EXPECT_EQ(year, 1999);
    EXPECT_EQ(a, 12.5);
    // The comma in the format matches the one in the input: "-4e2,5" gives -400 and 5.
    EXPECT_EQ(scanStream(in, "%lf,%d", {&a, &n}), 2);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(scanStream(in, "%d%d", {&n, &month}), 1);  // stops at the letter
    EXPECT_EQ(n, 12);
    // The failed conversion before left "x" in the stream. A skipped word is not counted, and
    // reaching the end after it gives 0, not the -1 of an empty input.
    EXPECT_EQ(scanStream(in, "%*s%d", {&n}), 0);  // "x" skipped, then the end
}

TEST(ReadLine, LineEnds) {
    std::istringstream in("a\r\nb\n\nc");
    std::string line;
    std::string seen;
    while (readLine(in, line)) seen += "[" + line + "]";
    // CRLF and LF both end a line, an empty line is returned as such, and "c" is still delivered
    // without a line end before readLine reports false.
    EXPECT_EQ(seen, "[a][b][][c]");
}
