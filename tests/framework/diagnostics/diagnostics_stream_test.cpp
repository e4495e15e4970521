/*
 * Checks the stream that writes diagnostics both to a console and to an XML file. A prefix such as
 * "WARNING:" sets an entry's level from 0 to 4, the file level decides which entries reach the
 * file, and the console shows them all. Most entry tests go through capture(), which runs a writer
 * on a fresh stream, lets the stream end so that the file is complete, and reads both outputs
 * back. Further tests cover escaping, the fallback when a file cannot be created, the remembered
 * first fatal entry, and files held back until they are released.
 */
#include "framework/diagnostics/diagnostics_stream.h"

#include <functional>
#include <gtest/gtest.h>
#include <sstream>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/framework_test_support.h"
#include "support/test_files.h"

using korvo_test::kDiagFileEnd;
using korvo_test::kDiagFileStart;
using korvo_test::matchesLayout;
using korvo_test::readFile;
using korvo_test::splitLines;
using korvo_test::TempDir;
using korvo_test::WorkingDir;

namespace {

// What one stream left behind: the raw text of both outputs, and the file's entries alone so that
// cases need not repeat the fixed lines around them.
struct Captured {
    std::string console;
    std::string file;
    std::vector<std::string> entryLines;  // the lines between the start and finish lines
};

// Gives each call its own temporary directory and stream, so no entry or level carries over from
// one case to the next.
Captured capture(int fileLevel, const std::function<void(DiagnosticsStream&)>& write) {
    TempDir dir;
    Captured result;
    std::ostringstream console;
    {
        // The block ends the stream's life before the file is read; only then are an entry left
        // open and the finish lines written.
        DiagnosticsStream diag(console, dir.file("diag.xml"), fileLevel);
        write(diag);
    }
    result.console = console.str();
    result.file = readFile(dir.file("diag.xml"));
    std::vector<std::string> lines = splitLines(result.file);
    // Five start lines and two finish lines surround the entries, so a file of 8 lines holds one
    // entry, at index 5. A shorter file than 7 lines leaves the list empty instead of forming a
    // reversed range.
    if (lines.size() >= 7) result.entryLines.assign(lines.begin() + 5, lines.end() - 2);
    return result;
}

// Builds the expected file line without its line end. The description is inserted as given, so
// callers pass it already escaped.
std::string line(int level, const std::string& description) {
    return "\t<line level=\"" + std::to_string(level) + "\" description= \"" + description + "\"/>";
}

}  // namespace

TEST(DiagnosticsStream, FileHasStartAndFinishLinesAroundEntries) {
    // INFO is level 3 and passes a file level of 4; the prefix turns into the level attribute and
    // is not part of the description.
    Captured c = capture(4, [](DiagnosticsStream& d) { writeEntry(&d, "INFO: first run"); });
    EXPECT_TRUE(matchesLayout(
        c.file, std::string(kDiagFileStart) + "\t<line level=\"3\" description= \"first run\"/>\n" + kDiagFileEnd))
        << c.file;
}

TEST(DiagnosticsStream, StartAndFinishLinesAreWrittenAtFileLevelZero) {
    // The file level filters only the file: the entry is absent there but still on the console,
    // without its prefix.
    Captured c = capture(0, [](DiagnosticsStream& d) { writeEntry(&d, "INFO: hidden"); });
    EXPECT_TRUE(matchesLayout(c.file, std::string(kDiagFileStart) + kDiagFileEnd)) << c.file;
    EXPECT_EQ(c.console, "hidden\n");
}

// One writer with what it must leave in both outputs. The console text is compared exactly, line
// ends included, while fileLines holds just the entries, in escaped form.
struct EntryCase {
    const char* what;
    int fileLevel;
    std::function<void(DiagnosticsStream&)> write;
    std::string console;
    std::vector<std::string> fileLines;
};

TEST(DiagnosticsStream, EntriesOnConsoleAndInFile) {
    // writeEntry closes its entry with the end marker, which shows as a line end on the console.
    // The file differs from the console in more than the levels: line ends inside an entry become
    // semicolons, 76 dashes shrink to two, and a second prefix within one entry starts a new file
    // line while the console text runs on.
    const EntryCase cases[] = {
        EntryCase{"FATAL prefix",
                  4,
                  [](DiagnosticsStream& d) { writeEntry(&d, "FATAL: stop"); },
                  "stop\n",
                  {line(0, "stop")}},
        EntryCase{
            "ERROR prefix", 4, [](DiagnosticsStream& d) { writeEntry(&d, "ERROR: bad"); }, "bad\n", {line(1, "bad")}},
        EntryCase{"WARNING prefix",
                  4,
                  [](DiagnosticsStream& d) { writeEntry(&d, "WARNING: odd"); },
                  "odd\n",
                  {line(2, "odd")}},
        EntryCase{"INFO prefix, marker in the same text",
                  4,
                  [](DiagnosticsStream& d) { d << (std::string("INFO: note") + DiagnosticsStream::kEndEntry).c_str(); },
                  "note\n",
                  {line(3, "note")}},
        EntryCase{"DEBUG prefix",
                  4,
                  [](DiagnosticsStream& d) { writeEntry(&d, "DEBUG: detail"); },
                  "detail\n",
                  {line(4, "detail")}},
        EntryCase{"no prefix is level 4",
                  4,
                  [](DiagnosticsStream& d) { writeEntry(&d, "plain ", 7); },
                  "plain 7\n",
                  {line(4, "plain 7")}},
        EntryCase{"SKIP is console only",
                  4,
                  [](DiagnosticsStream& d) { writeEntry(&d, "SKIP: progress"); },
                  "progress\n",
                  {}},
        EntryCase{"SKIP at file level 0",
                  0,
                  [](DiagnosticsStream& d) { writeEntry(&d, "SKIP: progress"); },
                  "progress\n",
                  {}},
        EntryCase{"file level 0 keeps only FATAL",
                  0,
                  [](DiagnosticsStream& d) {
                      // ERROR is level 1 and INFO level 3, both above the file level of 0, so only
                      // the FATAL entry between them is kept.
                      writeEntry(&d, "ERROR: e");
                      writeEntry(&d, "FATAL: f");
                      writeEntry(&d, "INFO: i");
                  },
                  "e\nf\ni\n",
                  {line(0, "f")}},
        EntryCase{"file level 2 keeps WARNING and above",
                  2,
                  [](DiagnosticsStream& d) {
                      // The limit is inclusive: level 2 is kept at file level 2, while INFO at 3
                      // and the text without a prefix at 4 are dropped.
                      writeEntry(&d, "WARNING: w");
                      writeEntry(&d, "INFO: i");
                      writeEntry(&d, "x");
                  },
                  "w\ni\nx\n",
                  {line(2, "w")}},
        EntryCase{"newlines become semicolons",
                  4,
                  [](DiagnosticsStream& d) { writeEntry(&d, "o.k.\n\nthe end."); },
                  "o.k.\n\nthe end.\n",
                  {line(4, "o.k.;;the end.")}},
        EntryCase{"dash line",
                  4,
                  [](DiagnosticsStream& d) { writeEntry(&d, std::string(76, '-').c_str()); },
                  std::string(76, '-') + "\n",
                  {line(4, "--")}},
        EntryCase{"number first gives level 4",
                  4,
                  [](DiagnosticsStream& d) { writeEntry(&d, 12, " steps"); },
                  "12 steps\n",
                  {line(4, "12 steps")}},
        EntryCase{"prefix inside an entry opens a new line",
                  4,
                  [](DiagnosticsStream& d) { writeEntry(&d, "FATAL: a", "ERROR: b"); },
                  "ab\n",
                  {line(0, "a"), line(1, "b")}},
        EntryCase{"number then prefix",
                  4,
                  [](DiagnosticsStream& d) { writeEntry(&d, 3, "WARNING: w"); },
                  "3w\n",
                  {line(4, "3"), line(2, "w")}},
        EntryCase{"marker alone", 4, [](DiagnosticsStream& d) { writeEntry(&d); }, "\n", {line(4, "")}},
        EntryCase{"an entry left open is closed when the stream ends",
                  4,
                  [](DiagnosticsStream& d) {
                      writeEntry(&d, "INFO: done");
                      // No end marker follows, so the console text stops without a line end; the
                      // file still gets a complete line when the stream is destroyed.
                      d << "ERROR: cut short";
                  },
                  "done\ncut short",
                  {line(3, "done"), line(1, "cut short")}},
        EntryCase{"SKIP inside an open entry closes it in the file",
                  4,
                  [](DiagnosticsStream& d) {
                      // The text behind SKIP reaches the console only, and the file line opened by
                      // INFO ends before it. The next entry then starts a line of its own.
                      writeEntry(&d, "INFO: a", "SKIP: b");
                      writeEntry(&d, "INFO: c");
                  },
                  "ab\nc\n",
                  {line(3, "a"), line(3, "c")}},
        EntryCase{"string and char insertions are escaped",
                  4,
                  [](DiagnosticsStream& d) { writeEntry(&d, "INFO: file ", std::string("a&b<\"c\".txt"), ' ', '<'); },
                  "file a&b<\"c\".txt <\n",
                  {line(3, "file a&amp;b&lt;&quot;c&quot;.txt &lt;")}},
        EntryCase{
            "a string never ends an entry",
            4,
            [](DiagnosticsStream& d) { writeEntry(&d, "INFO: x ", std::string(DiagnosticsStream::kEndEntry), "y"); },
            "x " + std::string(DiagnosticsStream::kEndEntry) + "y\n",
            {line(3, "x " + std::string(DiagnosticsStream::kEndEntry) + "y")}},
        EntryCase{"a string with a prefix sets the level and keeps the prefix",
                  4,
                  [](DiagnosticsStream& d) { writeEntry(&d, "INFO: a", std::string("WARNING: b&c")); },
                  "aWARNING: b&c\n",
                  {line(3, "a"), line(2, "WARNING: b&amp;c")}},
        EntryCase{"numbers",
                  4,
                  [](DiagnosticsStream& d) { writeEntry(&d, "v ", 2.5, ' ', 1.5f, ' ', -3L, ' ', 4u, ' ', 5UL); },
                  "v 2.5 1.5 -3 4 5\n",
                  {line(4, "v 2.5 1.5 -3 4 5")}},
        EntryCase{"setWidth pads the next text",
                  4,
                  [](DiagnosticsStream& d) {
                      // The width of 8 puts 8 - 4 = 4 blanks before "name", in the file as well as
                      // on the console.
                      d.setWidth(8);
                      writeEntry(&d, "name");
                  },
                  "    name\n",
                  {line(4, "    name")}},
    };
    for (const EntryCase& e : cases) {
        Captured c = capture(e.fileLevel, e.write);
        EXPECT_EQ(c.console, e.console) << e.what;
        // The whole file is printed on a mismatch, since a wrong number of start or finish lines
        // would shift the entries taken from it.
        EXPECT_EQ(c.entryLines, e.fileLines) << e.what << "\n" << c.file;
    }
}

struct EscapeCase {
    std::string text;
    std::string escaped;
};

TEST(DiagnosticsStream, Escape) {
    // Escaping is not repeatable: "&lt;" becomes "&amp;lt;", so text must pass through it once
    // only. Each run of dashes is cut to two on its own, as in "------x------", but dashes
    // separated by blanks stay. A byte sequence is kept only if it is complete, valid UTF-8 for an
    // allowed character; otherwise each of its bytes is written as \x and two hexadecimal digits.
    const EscapeCase cases[] = {
        {"plain text", "plain text"},
        {"a & b", "a &amp; b"},
        {"a&b", "a&amp;b"},
        {"<tag>", "&lt;tag&gt;"},
        {"it's \"x\"", "it&apos;s &quot;x&quot;"},
        {"<&'\">", "&lt;&amp;&apos;&quot;&gt;"},
        {"&lt;", "&amp;lt;"},
        {"a\nb\n", "a;b;"},
        {"--", "--"},
        {"a---b", "a--b"},
        {"------x------", "--x--"},
        {"- - -", "- - -"},
        // Bytes that are no XML 1.0 character are written as their value.
        {"Z\xC3\xBCrich\ttab", "Z\xC3\xBCrich\ttab"},        // UTF-8 and a tab stay
        {"caf\xE9.ctl", "caf\\xE9.ctl"},                     // Latin-1, no UTF-8
        {"esc\x1B[0m", "esc\\x1B[0m"},                       // control character
        {"\xC0\xAF", "\\xC0\\xAF"},                          // overlong form of "/"
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                 // a surrogate
        {"\xEF\xBF\xBE", "\\xEF\\xBF\\xBE"},                 // U+FFFE
        {"cut \xE2\x82", "cut \\xE2\\x82"},                  // sequence cut at the end
        {"\xF0\x9F\x8C\xA7 rain", "\xF0\x9F\x8C\xA7 rain"},  // four bytes
    };
    for (const EscapeCase& c : cases) EXPECT_EQ(DiagnosticsStream::escape(c.text), c.escaped) << c.text;
}

TEST(DiagnosticsStream, EmptyNameMeansDefaultFileInWorkingDirectory) {
    TempDir dir;
    // The default name is relative, so the temporary directory is made current and the file lands
    // where the check below looks for it.
    WorkingDir cwd(dir.path());
    std::ostringstream console;
    {
        DiagnosticsStream diag(console, "", 4);
        // The stream reports the name it really uses, not the empty one it was given.
        EXPECT_EQ(diag.fileName(), "Korvo_Diag.xml");
    }
    EXPECT_TRUE(matchesLayout(readFile(dir.file("Korvo_Diag.xml")), std::string(kDiagFileStart) + kDiagFileEnd));
    // Using the default for an empty name is normal and gives no warning, unlike the fallback
    // tested next.
    EXPECT_EQ(console.str(), "");
}

TEST(DiagnosticsStream, UncreatableFileFallsBackToDefaultName) {
    TempDir dir;
    WorkingDir cwd(dir.path());
    std::ostringstream console;
    // The directory "missing" does not exist and is not created by the stream, so opening this
    // file fails.
    const std::string name = dir.file("missing/diag.xml");
    {
        DiagnosticsStream diag(console, name, 4);
        // The stream remains usable after the fallback: no exception is thrown and entries go to
        // the default file.
        writeEntry(&diag, "INFO: goes on");
    }
    // The warning is console text only. The default file checked below holds just the one entry
    // between its start and finish lines.
    EXPECT_EQ(console.str(), "(mpi-rank  0) \n ----- Warning -----\n error opening diagnostics output file " + name +
                                 "\n(mpi-rank  0) \nusing default name Korvo_Diag.xml in actual working directory\n"
                                 " -------------------\n\n\ngoes on\n");
    EXPECT_TRUE(
        matchesLayout(readFile(dir.file("Korvo_Diag.xml")),
                      std::string(kDiagFileStart) + "\t<line level=\"3\" description= \"goes on\"/>\n" + kDiagFileEnd));
}

TEST(DiagnosticsStream, NoFileAtAllThrows320) {
    TempDir dir;
    WorkingDir cwd(dir.path());
    // A directory of the default name cannot be opened as a file, not even by root.
    std::filesystem::create_directory(dir.file("Korvo_Diag.xml"));
    std::ostringstream console;
    // The given name fails first, then the default name, which is taken by a directory. With no
    // file left to write to, the constructor throws 320.
    EXPECT_EQ(thrownCode([&] { DiagnosticsStream diag(console, dir.file("missing/diag.xml"), 4); }), 320);
    const std::string text = console.str();
    // Both failed attempts must be on the console, as there is no file to record them.
    EXPECT_NE(text.find("error opening diagnostics output file"), std::string::npos);
    EXPECT_NE(text.find("(mpi-rank  0) Error opening diagnostics output file Korvo_Diag.xml\n"), std::string::npos)
        << text;
}

TEST(DiagnosticsStream, DefaultFormThrows320WhenTheDefaultFileCannotBeCreated) {
    TempDir dir;
    WorkingDir cwd(dir.path());
    std::filesystem::create_directory(dir.file("Korvo_Diag.xml"));
    // Without arguments the stream goes straight to the default file in the working directory, and
    // failing there ends with the same code.
    EXPECT_EQ(thrownCode([] { DiagnosticsStream diag; }), 320);
}

// The first failure, as the console shows it, in one line: the program entry
// repeats it last. Later failures, other levels and rules of dashes do not count.
TEST(DiagnosticsStream, KeepsTheFirstFatalEntryInOneLine) {
    TempDir dir;
    std::ostringstream console;
    // File level 0 leaves warnings out of the file, but firstFatal() has to skip them by their
    // level, not because they were filtered.
    DiagnosticsStream diag(console, dir.file("diag.xml"), 0);
    EXPECT_EQ(diag.firstFatal(), "");
    writeEntry(&diag, "WARNING: a warning first");
    EXPECT_EQ(diag.firstFatal(), "");
    // These insertions carry no end marker, so the entry stays open and the writeEntry call below
    // continues it.
    diag << "FATAL: \n"
         << "---------\n"
         << "land use " << 6.5 << " in grid " << std::string("landuse.asc") << '\n';
    // Having no prefix, this text joins the open fatal entry, and the marker at its end closes it.
    // The repeated line drops the rule of dashes and the blanks at the end, and puts a single
    // blank where a line ended.
    writeEntry(&diag, "is not a whole number \n", "---------", "\n\n");
    EXPECT_EQ(diag.firstFatal(), "land use 6.5 in grid landuse.asc is not a whole number");
    // A later fatal entry must not replace the first, which names the cause.
    writeEntry(&diag, "FATAL: Program aborted with exit code ", 18);
    EXPECT_EQ(diag.firstFatal(), "land use 6.5 in grid landuse.asc is not a whole number");

    // A second stream is needed because the first one already keeps its fatal entry for good.
    DiagnosticsStream named(console, dir.file("named.xml"), 4);
    // A level word that starts a name stays in the console text, not in the repeated one.
    writeEntry(&named, std::string("FATAL: error opening "), "zones.asc");
    EXPECT_EQ(named.firstFatal(), "error opening zones.asc");
}

// A held file is left as it is until it is released; then it holds every
// entry written before, in their order, and the later ones. A discarded
// file is never written; the console has every entry either way.
TEST(DiagnosticsStream, AHeldFileIsWrittenOnlyWhenReleased) {
    for (const bool release : {true, false}) {
        TempDir dir;
        // The file exists beforehand with other content, so any early write by the held stream
        // would show.
        const std::string name = dir.write("diag.xml", "an input of the same name\n");
        std::ostringstream console;
        {
            DiagnosticsStream diag(console, name, 4, DiagnosticsStream::FileStart::Held);
            writeEntry(&diag, "INFO: first");
            writeEntry(&diag, "WARNING: second");
            // Read while the stream is alive and two entries are already written: neither they nor
            // the start lines may have touched the file.
            EXPECT_EQ(readFile(name), "an input of the same name\n") << release;
            if (release)
                diag.releaseFile();
            else
                diag.discardFile();
            // Written after the decision, so it shows that a released stream keeps writing to the
            // file and a discarded one does not.
            writeEntry(&diag, "INFO: third");
        }
        EXPECT_EQ(console.str(), "first\nsecond\nthird\n") << release;
        if (release) {
            // Releasing replaces the former content completely: the start lines come first, then
            // the two entries kept back, then the later one, and the finish lines once the stream
            // has ended.
            EXPECT_TRUE(matchesLayout(readFile(name), std::string(kDiagFileStart) + line(3, "first") + "\n" +
                                                          line(2, "second") + "\n" + line(3, "third") + "\n" +
                                                          kDiagFileEnd))
                << readFile(name);
        } else {
            // The stream has ended by now, so this also shows that destroying it adds no finish
            // lines to a discarded file.
            EXPECT_EQ(readFile(name), "an input of the same name\n");
        }
    }
}
