/*
 * Runs compileSymbols() and substituteSymbols() on short control texts and compares what they
 * write, report and throw. The constructor of SymbolPass writes the text to run.ctl in a fresh
 * folder and runs the pass at once, so a test finds the result ready in the thrown code, the
 * console text, diag.xml and the .intern file beside the control file. The tables pair a text with
 * its expected expansion, fault message or number of notices. Faults in the text give code 17,
 * files that cannot be opened give 28, and a notice about equal values lets the pass go through.
 */
#include "controlfile/control_file_symbols.h"

#include <gtest/gtest.h>
#include <sstream>

#include "../support/test_files.h"
#include "framework/diagnostics/diagnostics_stream.h"

using korvo_test::readFile;
using korvo_test::TempDir;
using korvo_test::writeFile;

namespace {

// A control file in a fresh directory, its symbol pass and what it reported.
struct SymbolPass {
    TempDir dir;
    std::ostringstream console;
    std::string controlFile = dir.file("run.ctl");
    // run() sets this on a throw and never resets it, so a value from an earlier run would survive
    // a later one that succeeds.
    int code = 0;  // integer thrown, 0 when the pass went through

    explicit SymbolPass(const std::string& text) {
        writeFile(controlFile, text);
        run();
    }
    void run() {
        // Built outside the try block and local to run(): it outlives a throw caught below and is
        // gone before diagFile() reads the file it was given.
        DiagnosticsStream diag(console, dir.file("diag.xml"), 4);
        try {
            EXPECT_EQ(compileSymbols(diag, controlFile), controlFile + ".intern");
        } catch (int thrown) {
            code = thrown;
        }
    }
    std::string intern() const { return readFile(controlFile + ".intern"); }
    std::string diagFile() const { return readFile(dir.file("diag.xml")); }
    int count(const std::string& what) const { return korvo_test::countOf(console.str(), what); }
};

}  // namespace

TEST(ControlFileSymbols, ExpandsTheFixtureControlFile) {
    TempDir dir;
    const std::string data = KORVO_TEST_DATA_DIR "/controlfile/";
    SymbolPass pass(readFile(data + "symbols.ctl"));
    ASSERT_EQ(pass.code, 0) << pass.console.str();
    EXPECT_EQ(pass.intern(), readFile(data + "symbols.intern.expected"));
    EXPECT_NE(pass.console.str().find("compiling symbols in control file " + pass.controlFile + "\n"),
              std::string::npos);
}

struct InternCase {
    const char* what;
    std::string control;
    std::string intern;
};

// A line that starts with $set vanishes, while an indented definition stays as written and still
// defines its symbol: "\t$set $b = 2 // x" keeps even its joiner, and the $b below it becomes 2.
// Elsewhere the joiner is removed, so "[x]$e//y" with an empty $e ends as "[x]y". A comment takes
// nothing before its #, which is why "3   # layers" keeps three blanks; a line is dropped whole
// when # is its first character.
TEST(ControlFileSymbols, InternFile) {
    const InternCase cases[] = {
        {"no symbols", "[a]\n1\n", "[a]\n1\n"},
        {"empty file", "", ""},
        {"comment line leaves nothing", "# note\n[a]\n#\n", "[a]\n"},
        {"indented comment leaves its blanks", "  # note\n", "  \n"},
        {"comment after a value keeps the value", "3   # layers\n", "3   \n"},
        {"character before # is kept", "5#note\n", "5\n"},
        {"head followed by a comment", "[a] # c\n[b]#c\n", "[a] \n[b]\n"},
        {"joiner removed without symbols", "ab//cd // e\n", "abcd  e\n"},
        {"CRLF lines", "[a]\r\n$set $x = 2\r\n$x\r\n", "[a]\n2\n"},
        {"last line without line end", "[a]\n7", "[a]\n7\n"},
        {"last line without line end after CR", "[a]\r\n7\r", "[a]\n7\n"},
        {"nested symbols", "$set $a = 1\n$set $b = $a\n{ k = $b; }\n", "{ k = 1; }\n"},
        {"symbol joined to text", "$set $d = /in/\n$d//soil.asc\n", "/in/soil.asc\n"},
        {"symbol inside a word", "$set $n = 3\nx$n;\n", "x3;\n"},
        {"first-column $set dropped, indented kept", "$set $a = 1\n\t$set $b = 2 // x\n$b\n",
         "\t$set $b = 2 // x\n2\n"},
        {"three tokens give an empty value", "$set $e =\n[x]$e//y\n", "[x]y\n"},
        {"comment after a definition", "$set $a = 1 # one\n$a\n", "1\n"},
        {"value cut at #", "$set $a = 4#four\n$a\n", "4\n"},
        {"commented-out definition defines nothing", "  #$set $a = 1\n$set $a = 2\n$a\n", "  \n2\n"},
        {"heads of other names, and a head inside a comment", "[a]\n1\n[b]\n2\n# [a]\n  # [b]\n",
         "[a]\n1\n[b]\n2\n  \n"},
        {"a bracketed word behind a value is no head", "[a]\n1 [a]\n", "[a]\n1 [a]\n"},
    };
    for (const InternCase& c : cases) {
        SymbolPass pass(c.control);
        EXPECT_EQ(pass.code, 0) << c.what << "\n" << pass.console.str();
        EXPECT_EQ(pass.intern(), c.intern) << c.what;
    }
}

struct FaultCase {
    const char* what;
    std::string control;
    int code;
    // Searched for as a part of the console text, so a row may give just the piece that identifies
    // its fault.
    std::string message;
};

TEST(ControlFileSymbols, Faults) {
    const std::string longValue(200, 'v');
    std::string manySymbols;
    for (int i = 0; i <= 1999; ++i) manySymbols += "$set $s" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    // A value of 299 characters is the longest accepted. Ten uses take 30 characters as written,
    // far below the line limit, and grow to 3000 with their blanks, so it is the limit after
    // substitution that fails.
    std::string manyUses = "$set $v = " + std::string(299, 'w') + "\n";
    for (int i = 0; i < 10; ++i) manyUses += "$v ";
    const FaultCase cases[] = {
        {"undefined symbol", "[a]\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\nk = $nothing\n", 17,
         "undefined symbol at line 12:\n k = $nothing\n"},
        {"$ without any symbol", "[a]\ncost 5 $\n", 17, "undefined symbol at line 2"},
        {"definition using a later symbol", "$set $a = $b\n$set $b = $a\n", 17, "undefined symbol at line 1"},
        {"value refers to itself", "$set $a = $a\n$a\n", 17, "symbol $a refers to itself at line 1"},
        {"value grows with itself", "[a]\n$set $p = x//$p//y\n", 17, "symbol $p refers to itself at line 2"},
        {"symbols expand each other without end", "$set $a = $set\n$set $set = $a\n", 17,
         "symbols refer to each other without end"},
        {"line too long", "[a]\n" + std::string(2400, 'x') + "\n", 17, "line of more than 2399 characters at line 2"},
        {"name too long", "$set $" + std::string(299, 'n') + " = 1\n", 17,
         "symbol name of more than 299 characters at line 1"},
        {"value too long", "$set $a = " + std::string(300, 'v') + "\n", 17,
         "value of symbol $a of more than 299 characters at line 1"},
        {"value too long after substitution", "$set $a = " + longValue + "\n$set $b = $a//$a\n", 17,
         "value of symbol $b of more than 299 characters at line 2"},
        {"line too long after substitution", manyUses + "\n", 17,
         "more than 2400 characters after symbol substitution at line 2"},
        {"too many symbols", manySymbols, 17, "more than 1999 symbols at line 2000"},
        // Every use would take the first value: the second is refused, not dropped.
        {"a symbol defined twice", "$set $a = 1\n[a]\n$set $a = 2\n$a\n", 17,
         "symbol $a is defined twice (first at line 1) at line 3:\n $set $a = 2\n"},
        {"a redefinition that uses the earlier value", "$set $a = x\n  $set $a = $a//y\n$a\n", 17,
         "symbol $a is defined twice (first at line 1) at line 2"},
    };
    for (const FaultCase& c : cases) {
        SymbolPass pass(c.control);
        EXPECT_EQ(pass.code, c.code) << c.what;
        EXPECT_NE(pass.console.str().find(c.message), std::string::npos) << c.what << "\n" << pass.console.str();
        // The same fault must also be in diag.xml at level 0, where ; stands for the line breaks
        // of the console text and -- for its rule of dashes.
        EXPECT_NE(pass.diagFile().find("<line level=\"0\" description= \";--;possible error in control file!;"),
                  std::string::npos)
            << c.what;
    }
}

// A section is read from its first head: a second head of the same name is
// refused with the lines of both, whichever way it is written.
TEST(ControlFileSymbols, RefusesASectionHeadGivenTwice) {
    const struct {
        const char* what;
        std::string control;
        std::string entry;
    } cases[] = {
        {"the same head twice", "[snow_model]\n1\n60\n[soil_model]\n0\n[snow_model]\n1\n30\n",
         "error in control file, the section [snow_model] is given twice (lines 1 and 6): only one copy of a "
         "section is read"},
        {"indented, behind a comment line, with a comment after it", "# runs\n[a]\n1\n  [a]   # again\n",
         "the section [a] is given twice (lines 2 and 4)"},
        {"written with a symbol", "$set $s = [a]\n[a]\n$s\n", "the section [a] is given twice (lines 2 and 3)"},
        {"CRLF line ends", "[a]\r\n1\r\n[a]\r\n", "the section [a] is given twice (lines 1 and 3)"},
    };
    for (const auto& c : cases) {
        SymbolPass pass(c.control);
        EXPECT_EQ(pass.code, 17) << c.what;
        EXPECT_EQ(pass.count(c.entry), 1) << c.what << "\n" << pass.console.str();
        EXPECT_EQ(korvo_test::countOf(pass.diagFile(), "<line level=\"0\""), 1) << c.what;
    }
}

TEST(ControlFileSymbols, UndefinedSymbolMessageLayout) {
    SymbolPass pass("[a]\n$dir//x\n");
    EXPECT_EQ(pass.code, 17);
    // Compared whole, so extra output fails too. The offending line is shown as written, behind
    // one blank and with its // still in place.
    EXPECT_EQ(pass.console.str(), "compiling symbols in control file " + pass.controlFile +
                                      "\n\n-----------------------------------------------------------"
                                      "\npossible error in control file!\nundefined symbol at line 2:\n $dir//x"
                                      "\n\n-----------------------------------------------------------\n\n");
}

TEST(ControlFileSymbols, FilesThatCannotBeOpened) {
    {
        // The constructor's own run on the empty text succeeds and leaves code at 0, so the 28
        // below comes from the second run(), made after the path was spoiled. The later blocks
        // work the same way.
        SymbolPass pass("");
        std::filesystem::remove(pass.controlFile);
        pass.run();
        EXPECT_EQ(pass.code, 28);
        EXPECT_NE(pass.console.str().find("error opening " + pass.controlFile + ": No such file or directory\n"),
                  std::string::npos)
            << pass.console.str();
    }
    {
        SymbolPass pass("");
        std::filesystem::remove(pass.controlFile);
        std::filesystem::create_directory(pass.controlFile);
        pass.run();
        EXPECT_EQ(pass.code, 28);
        EXPECT_NE(pass.console.str().find("error opening " + pass.controlFile + ": Is a directory\n"),
                  std::string::npos)
            << pass.console.str();
    }
    {
        SymbolPass pass("");
        // The first run left a file of this name, and create_directory() cannot make a folder over
        // an existing file.
        std::filesystem::remove(pass.controlFile + ".intern");
        std::filesystem::create_directory(pass.controlFile + ".intern");
        pass.run();
        EXPECT_EQ(pass.code, 28);
        // The copy without comments cannot be written where a folder stands.
        EXPECT_NE(pass.console.str().find("error opening " + pass.controlFile + ".intern: Is a directory\n"),
                  std::string::npos)
            << pass.console.str();
    }
}

struct NoticeCase {
    const char* what;
    std::string control;
    int notices;
};

// Values are compared after substitution, and a later symbol is reported once however many earlier
// ones it equals: three symbols with "x" give 2 notices, not the 3 of counting pairs. Plain
// numbers and empty values give none, but 5mm counts as text. Info and xnan, which contain inf and
// nan, give none either.
TEST(ControlFileSymbols, DuplicateContentNotice) {
    const NoticeCase cases[] = {
        {"same text", "$set $a = soil\n$set $b = soil\n", 1},
        {"same text three times: once per later symbol", "$set $a = x\n$set $b = x\n$set $c = x\n", 2},
        {"same text after substitution", "$set $a = /d/\n$set $b = $a\n", 1},
        {"different text", "$set $a = soil\n$set $b = land\n", 0},
        {"same number", "$set $a = 1.5\n$set $b = 1.5\n", 0},
        {"number with a unit is text", "$set $a = 5mm\n$set $b = 5mm\n", 1},
        {"empty values", "$set $a\n$set $b\n", 0},
        {"inf and nan spellings", "$set $a = Info\n$set $b = Info\n$set $c = xnan\n$set $d = xnan\n", 0},
    };
    for (const NoticeCase& c : cases) {
        SymbolPass pass(c.control);
        EXPECT_EQ(pass.code, 0) << c.what;
        // Faults print the same headline, so the check of code above is what makes this a count of
        // notices alone.
        EXPECT_EQ(pass.count("possible error in control file!"), c.notices) << c.what << "\n" << pass.console.str();
    }
}

TEST(ControlFileSymbols, DuplicateNoticeNamesBothSymbols) {
    SymbolPass pass("$set $a = soil\n$set $b = soil\n");
    EXPECT_NE(pass.console.str().find("content of symbol $a is the same as symbol $b, \n (which is: soil).\n"
                                      "this may lead to collusions!"),
              std::string::npos)
        << pass.console.str();
    EXPECT_NE(pass.diagFile().find("<line level=\"3\" description= \";-- WARNING --;possible error in control file!;"
                                   "content of symbol $a is the same as symbol $b, ; (which is: soil).;"
                                   "this may lead to collusions!;--;\"/>"),
              std::string::npos)
        << pass.diagFile();
}

TEST(ControlFileSymbols, SubstituteSymbolsInPlace) {
    TempDir dir;
    std::ostringstream console;
    DiagnosticsStream diag(console, dir.file("diag.xml"), 4);
    const std::vector<ControlFileSymbol> symbols{{"$dir", "/in/"}, {"$n", "3"}};
    std::string text = " $dir//grid_$n//.asc ; $n # comment";
    std::string& result = substituteSymbols(diag, text, 1, symbols);
    EXPECT_EQ(&result, &text);
    // $dir gives /in/, whose own slashes are kept while the // behind it is removed; the cut
    // comment leaves the blank that stood before it.
    EXPECT_EQ(text, " /in/grid_3.asc ; 3 ");
    // A definition passed in keeps its symbols unexpanded, $dir here, and loses just the comment.
    std::string definition = "  $set $x = $dir # c";
    substituteSymbols(diag, definition, 2, symbols);
    EXPECT_EQ(definition, "  $set $x = $dir ");
}
