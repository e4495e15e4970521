/*
 * Pins the text of the warm-start file, the reading rules and the errors that end a start on bad
 * content. A test writes a small file into a temporary directory, through the file object or as
 * literal text, and reads it back in a fixed order: open, find the section, then take its lines,
 * since reading goes on from where the section search ended. Failures are checked twice, as the
 * exit code thrown (-1 stands for nothing thrown) and as text in the captured diagnostics. The
 * later tests put a declaration on top, which writes and reads a whole section from one
 * description.
 */
#include "framework/run/warm_start_file.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "framework/framework_test_support.h"
#include "support/test_files.h"

// The directories carry their closing slash, so "/in/" and "storage.ftz" join to
// "/in/storage.ftz". A name that begins with a slash is taken as it stands for both reading and
// writing, whatever the directories are.
TEST(WarmStartFile, PathsPutTheDirectoriesInFrontOfRelativeNames) {
    WarmStartFile relative(nullptr, "storage.ftz", "/in/", "/out/");
    EXPECT_EQ(relative.readPath(), "/in/storage.ftz");
    EXPECT_EQ(relative.writePath(), "/out/storage.ftz");
    WarmStartFile absolute(nullptr, "/data/storage.ftz", "/in/", "/out/");
    EXPECT_EQ(absolute.readPath(), "/data/storage.ftz");
    EXPECT_EQ(absolute.writePath(), "/data/storage.ftz");
}

// Codes 2 and 4 read the soil section alone and 0 reads nothing. The other codes tried here, among
// them 7 and -1, read everything, so a code outside the usual small range must not fall through to
// "nothing".
TEST(WarmStartFile, ReadCodeTable) {
    struct Case {
        int code;
        bool soil, routing, snow;
    };
    for (const Case& c : {Case{0, false, false, false}, Case{1, true, true, true}, Case{2, true, false, false},
                          Case{3, true, true, true}, Case{4, true, false, false}, Case{7, true, true, true},
                          Case{-1, true, true, true}}) {
        // The code is streamed into the message because the rows share these lines, and a failure
        // would not tell which row it came from.
        EXPECT_EQ(WarmStartFile::readsSection(WarmStartModel::Soil, c.code), c.soil) << c.code;
        EXPECT_EQ(WarmStartFile::readsSection(WarmStartModel::Routing, c.code), c.routing) << c.code;
        EXPECT_EQ(WarmStartFile::readsSection(WarmStartModel::Snow, c.code), c.snow) << c.code;
        // The day's relative sunshine and the day's vegetation follow the
        // routing and the snow.
        EXPECT_EQ(WarmStartFile::readsSection(WarmStartModel::Evapotranspiration, c.code), c.routing) << c.code;
        EXPECT_EQ(WarmStartFile::readsSection(WarmStartModel::Landuse, c.code), c.routing) << c.code;
    }
}

// The tolerance grows with the size of the values. For 1000 a difference of 0.005 (5e-6 of the
// value) passes and 0.02 (2e-5) does not, while 0 against 1e-12 differs in either order, because a
// relative bound at 0 leaves no room. The equal pair of -2 guards the sign: a bound taken from the
// signed value would be negative, and even a difference of 0 would exceed it.
TEST(WarmStartFile, Tolerance) {
    struct Case {
        double stored, current;
        bool differs;
    };
    for (const Case& c : {Case{0.0, 1e-12, true}, Case{0.0, 0.0, false}, Case{1000.0, 1000.005, false},
                          Case{1000.0, 1000.02, true}, Case{-2.0, -2.0, false}, Case{1e-12, 0.0, true}})
        EXPECT_EQ(WarmStartFile::storedDiffers(c.stored, c.current), c.differs) << c.stored << " " << c.current;
}

TEST(WarmStartFile, WritesNewOrAppendedSectionsAndReadsTheFirstOne) {
    korvo_test::TempDir dir;
    CapturedDiagnostics diag;
    WarmStartFile file(diag.stream(), "storage.ftz", dir.path() + "/", dir.path() + "/");
    // The old content must be gone from the final text, which proves that opening with false
    // starts the file anew instead of adding to it.
    korvo_test::writeFile(file.writePath(), "[soil_model]\nstale\n");
    file.openForWriting(false);
    file.print("[routing_model]\n%d\n", 4);
    file.closeWriting();
    // True keeps what is there, so this section lands behind the routing section written before.
    file.openForWriting(true);
    // Seventeen significant digits are enough to bring any finite double back unchanged: 0.1 + 0.2
    // is written as 0.30000000000000004 and compares equal when read below.
    file.print("[soil_model]\n%d (number of subasins)\n%.17g\t(m)\n", 2, 0.1 + 0.2);
    file.closeWriting();
    EXPECT_EQ(korvo_test::readFile(file.writePath()),
              "[routing_model]\n4\n[soil_model]\n2 (number of subasins)\n0.30000000000000004\t(m)\n");

    ASSERT_TRUE(file.openForReading(true));
    // The soil section stands second in the file, so the search has to pass the routing section
    // and its value first.
    ASSERT_TRUE(file.findSection("[soil_model]", true));
    EXPECT_EQ(file.readLabelled("(number of subasins)", 1), std::vector<double>{2.0});
    EXPECT_EQ(file.readLabelled("(m)", 1), std::vector<double>{0.1 + 0.2});  // round trip
    // Both lines of the section are used up and the file ends here, which shows as an empty label
    // and not as an error.
    EXPECT_EQ(file.nextLabel(), "");
    file.closeReading();
}

TEST(WarmStartFile, FailuresEndTheRunWithTheirCodes) {
    korvo_test::TempDir dir;
    CapturedDiagnostics diag;
    // Neither the file to read nor the directory to write into exists, so one object serves the
    // failures of both directions.
    WarmStartFile missing(diag.stream(), "none.ftz", dir.path() + "/", dir.path() + "/no/such/");
    // With false a missing file is an answer for the caller to act on. With true, on the next
    // line, the same file ends the run with 64.
    EXPECT_FALSE(missing.openForReading(false));
    EXPECT_EQ(thrownCode([&] { missing.openForReading(true); }), 64);
    EXPECT_NE(diag.console().find("error opening storage content file " + dir.path() + "/none.ftz"), std::string::npos);
    // Opening for writing creates the file but not its directory, so even the appending mode fails
    // here.
    EXPECT_EQ(thrownCode([&] { missing.openForWriting(true); }), 64);

    korvo_test::writeFile(dir.file("s.ftz"), "[routing_model]\n3\n[soil_model]\n3\n1000\nx\n");
    WarmStartFile file(diag.stream(), "s.ftz", dir.path() + "/", dir.path() + "/");
    file.openForReading(true);
    // False makes the section optional: its absence is returned and nothing is thrown.
    EXPECT_FALSE(file.findSection("[snow_model]", false));
    // Opened again so that the next search starts at the top, whatever the one before has
    // consumed.
    file.openForReading(true);
    EXPECT_EQ(thrownCode([&] { file.findSection("[snow_model]", true); }), 71);
    // This message gives the section without its brackets and the file without its directory,
    // unlike the line messages further down, which show the path.
    EXPECT_NE(diag.console().find("error locking for the section snow_model in s.ftz"), std::string::npos);

    file.openForReading(true);
    file.findSection("[soil_model]", true);
    // The value of the run comes first and the stored one second. Swapping them would still end
    // with 71 but would turn the two lines of the message around.
    EXPECT_EQ(thrownCode([&] { file.reportMismatch("number of subbasins", 4, 3); }), 71);
    EXPECT_NE(diag.console().find("error in storage file content reading number of subbasins:\nvalue in actual "
                                  "control is:   4\nbut value in storage file is: 3\nKorvo throws..."),
              std::string::npos)
        << diag.console();
    // The same two differences as in the tolerance test, now through the call that ends the run:
    // 0.005 on 1000 passes and returns normally, 0.02 ends with 71.
    EXPECT_EQ(thrownCode([&] { file.compare("m", 1000.0, 1000.005); }), -1);
    EXPECT_EQ(thrownCode([&] { file.compare("m", 1000.0, 1000.02); }), 71);
}

// Every line of values is read as exactly its values before its label, and
// a list of values over lines against its count: a value put in front of a
// line, one too many or too few, a decimal comma or another label ends the
// start with 71 naming the line, instead of shifting the values behind it.
TEST(WarmStartFile, LabelledLinesHoldExactlyTheirValues) {
    struct Case {
        const char* what;
        const char* text;  // after "[routing_model]\n"
        // Chooses the reading call below, and for accepted cases also how many values are
        // expected.
        int read;          // 0 readLabelled "(reservoir 1)" of 1, 1 readValueLines of 12, 2 readLineValues
        int code;          // -1: read
        std::string entry;
    };
    const Case cases[] = {
        {"the line as written", "\n123971.5  (reservoir 1)\n", 0, -1, ""},
        {"a number in front of the line", "5000 123971.5  (reservoir 1)\n", 0, 71,
         "/s.ftz line 2: the line \"(reservoir 1)\" holds 2 values before its label, it takes 1"},
        {"a decimal comma", "123971,5  (reservoir 1)\n", 0, 71,
         "/s.ftz line 2: the line \"(reservoir 1)\" holds \"123971,5\" as value 1, where a number belongs"},
        {"the label of another line", "123971.5  (reservoir 2)\n", 0, 71,
         "/s.ftz line 2: \"123971.5  (reservoir 2)\" where the line \"(reservoir 1)\" belongs"},
        {"no label", "123971.5\n", 0, 71, "/s.ftz line 2: \"123971.5\" where the line \"(reservoir 1)\" belongs"},
        {"the file ends", "\n", 0, 71, "the file ends where the line \"(reservoir 1)\" belongs"},
        {"values over two lines", "1 2 3 4 5 6 7 8 9 10\n11 12\n\n", 1, -1, ""},
        {"a value too many on the first line", "1 2 3 4 5 6 7 8 9 10 10.5\n11 12\n", 1, 71,
         "/s.ftz line 3: the buffer holds more than its 12 values"},
        {"a value too many on the last line", "1 2 3 4 5 6 7 8 9 10\n11 12 13\n", 1, 71,
         "/s.ftz line 3: the buffer holds more than its 12 values"},
        {"a value too few", "1 2 3 4 5 6 7 8 9 10\n11\n0.5 (reservoir 1)\n", 1, 71,
         "/s.ftz line 4: the buffer holds 11 values, it takes 12 (the labelled line \"0.5 (reservoir 1)\" follows)"},
        {"hexadecimal", "1 2 3 4 5 6 7 8 9 0x10\n11 12\n", 1, 71,
         "/s.ftz line 2: the buffer holds \"0x10\" as value 10, where a number belongs"},
        {"a list on its line", "26000 29000 32000\n", 2, -1, ""},
        {"an empty list", "\n5 (reservoir 2)\n", 2, -1, ""},
        {"a list with a word", "26000 x 32000\n", 2, 71,
         "/s.ftz line 2: the list holds \"x\" as value 2, where a number belongs"},
        {"nan", "nan (reservoir 1)\n", 0, 71, "holds \"nan\" as value 1, where a number belongs"},
        {"1e308", "1e308 (reservoir 1)\n", 0, 71,
         "/s.ftz line 2: the line \"(reservoir 1)\" = 1e+308 is no usable number (finite, from -1e+18 to 1e+18)"},
    };
    // Each case gets its own directory and diagnostics, so an entry found below can't stem from an
    // earlier case.
    for (const Case& c : cases) {
        korvo_test::TempDir dir;
        CapturedDiagnostics diag;
        korvo_test::writeFile(dir.file("s.ftz"), std::string("[routing_model]\n") + c.text);
        WarmStartFile file(diag.stream(), "s.ftz", dir.path() + "/", dir.path() + "/");
        file.openForReading(true);
        file.findSection("[routing_model]", true);
        std::vector<double> values;
        // One of the three calls runs. When it throws, the assignment does not take place and the
        // values stay empty, so they are looked at for accepted cases only.
        const int code = thrownCode([&] {
            if (c.read == 0) values = file.readLabelled("(reservoir 1)", 1);
            if (c.read == 1) values = file.readValueLines("the buffer", 12);
            if (c.read == 2) values = file.readLineValues("the list");
        });
        EXPECT_EQ(code, c.code) << c.what << diag.console();
        if (c.code == -1) {
            // A labelled line holds 1 value and the buffer 12. For the list the first character
            // decides: a line break means the empty list with 0 values, otherwise the three
            // numbers 26000, 29000 and 32000 are expected.
            EXPECT_EQ(values.size(), c.read == 0                      ? 1u
                                     : c.read == 1                    ? 12u
                                     : std::string(c.text)[0] == '\n' ? 0u
                                                                      : 3u)
                << c.what;
            if (c.read == 0) {
                EXPECT_EQ(values[0], 123971.5) << c.what;
            }
        } else {
            // The entry is searched for as a part of the console text, since the temporary
            // directory in front of "/s.ftz" is different from run to run.
            EXPECT_NE(diag.console().find(c.entry), std::string::npos) << c.what << diag.console();
        }
    }
}

// Every value read must be a finite number within +-1e18, and an amount 0 or
// more (or the cell's missing marker): anything else ends the start with 71,
// naming the file, the value's label and the value.
TEST(WarmStartFile, ValuesThatCannotBeStates) {
    // The value is kept as text and put in front of the label "(SD)", so a case can hold something
    // that is no number at all.
    struct Case {
        const char* what;
        const char* value;
        int read;  // 0 a value, 2 an amount, 3 an amount with -9999 missing
        int code;  // -1: read
        std::string entry;
    };
    // Two checks follow each other. Reading the line already refuses nan and numbers beyond 1e18
    // in size, whichever sign they have; the amount check then refuses what is below 0. So -3.5
    // passes as a plain value and -0.5 fails as an amount, while -9999 passes as an amount only
    // because the caller names it as the missing marker.
    const Case cases[] = {
        {"nan", "nan", 0, 71, "s.ftz line 2: the line \"(SD)\" holds \"nan\" as value 1, where a number belongs"},
        {"1e308", "1e308", 0, 71,
         "/s.ftz line 2: the line \"(SD)\" = 1e+308 is no usable number (finite, from -1e+18 to 1e+18)"},
        {"-1e300", "-1e300", 0, 71, "s.ftz line 2: the line \"(SD)\" = -1e+300 is no usable number"},
        {"negative value of a state that may be negative", "-3.5", 0, -1, ""},
        {"negative amount", "-0.5", 2, 71, "s.ftz line 2: SD = -0.5 is below 0; it holds an amount (0 to 1e+18)"},
        {"missing marker of a cell", "-9999", 3, -1, ""},
        {"amount of 0", "0", 2, -1, ""},
    };
    for (const Case& c : cases) {
        korvo_test::TempDir dir;
        CapturedDiagnostics diag;
        korvo_test::writeFile(dir.file("s.ftz"), std::string("[soil_model]\n") + c.value + " (SD)\n");
        WarmStartFile file(diag.stream(), "s.ftz", dir.path() + "/", dir.path() + "/");
        file.openForReading(true);
        file.findSection("[soil_model]", true);
        const int code = thrownCode([&] {
            // A refused value throws inside the read, before the first element is taken, so the
            // index is used only on a line that held its one value.
            const double value = file.readLabelled("(SD)", 1)[0];
            if (c.read == 2) file.amount("SD", value);
            if (c.read == 3) file.amount("SD", value, -9999.0);
        });
        EXPECT_EQ(code, c.code) << c.what << diag.console();
        if (!c.entry.empty()) {
            EXPECT_NE(diag.console().find(c.entry), std::string::npos) << c.what << diag.console();
        }
    }
}

// The state values have to equal the C library's "%.17g" byte for byte, so the library's own
// output serves as the reference instead of a list of literals.
TEST(WarmStartFile, StateValuesHaveTheBytesOfPercent17g) {
    korvo_test::TempDir dir;
    CapturedDiagnostics diag;
    WarmStartFile file(diag.stream(), "storage.ftz", dir.path() + "/", dir.path() + "/");
    const double inf = std::numeric_limits<double>::infinity();
    // Chosen around the places where the notation changes. With 17 digits "%g" turns to an
    // exponent below 0.0001 and from 1e17 on, so 0.0001 and 1e16 are plain while 1e-5 and 1e17 are
    // not. The rest covers the sign of zero, the smallest subnormal and normal numbers, the
    // largest double, the infinities and nan with either sign.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  -9999.0,
                                  0.1 + 0.2,
                                  1.0 / 3.0,
                                  -2.0 / 3.0,
                                  1e-5,
                                  0.0001,
                                  123456789012345678.0,
                                  1e16,
                                  1e17,
                                  9.9999999999999995e-5,
                                  1e-300,
                                  -5e-324,
                                  2.2250738585072014e-308,
                                  std::numeric_limits<double>::max(),
                                  inf,
                                  -inf,
                                  std::nan(""),
                                  -std::nan("")};
    // The seed is fixed and the standard prescribes the generator's sequence, so a value that
    // fails once fails again in the next run.
    std::mt19937_64 random(17);
    for (int i = 0; i < 20000; ++i) {  // any bit pattern, and everyday storages [mm]
        const std::uint64_t bits = random();
        double value;
        // Copying the bytes gives the double with exactly these bits, including subnormals and odd
        // nan patterns; a cast would convert the integer's value instead.
        std::memcpy(&value, &bits, sizeof value);
        values.push_back(value);
        // The remainder is at most 99999999, so these values lie between 0 and about 100301, and
        // the division by 997 gives most of them a long fraction.
        values.push_back(static_cast<double>(bits % 100000000) / 997.0);
    }
    std::string expected;
    file.openForWriting(false);
    // The longest result, such as -1.7976931348623157e+308, takes 24 characters, so it fits with
    // its tab and the closing zero.
    char text[64];
    for (double value : values) {
        file.printState(value, '\t');
        std::snprintf(text, sizeof text, "%.17g\t", value);
        expected += text;
    }
    // The separator is the caller's choice: a line break here ends the row that the tabs have
    // built.
    file.printState(1.5, '\n');
    expected += "1.5\n";
    file.closeWriting();
    EXPECT_EQ(korvo_test::readFile(file.writePath()), expected);
}

// A section starts at the line that holds its key and nothing else: a line
// that only mentions the key word is no section, and a key line given twice
// leaves two states to choose from, which ends the start with 71.
TEST(WarmStartFile, SectionKeyLinesAreMatchedWholeAndOnlyOnce) {
    struct Case {
        const char* what;
        const char* text;
        int found;  // 1 found, 0 not found, 71 refused
        std::string entry;
    };
    const Case cases[] = {
        {"the key line", "[routing_model]\n1\n[soil_model]\n2 (n)\n", 1, ""},
        {"the key line with blanks and CR", "  [soil_model] \r\n2 (n)\n", 1, ""},
        {"the key word in another line", "[routing_model]\n1 soil_model melt\n", 0, ""},
        {"the key with more text", "[soil_model] old\n2 (n)\n", 0, ""},
        {"the key line twice", "[soil_model]\n2 (n)\n[routing_model]\n[soil_model]\n3 (n)\n", 71,
         "/s.ftz line 4: the section [soil_model] is given twice (first on line 1)"},
    };
    for (const Case& c : cases) {
        korvo_test::TempDir dir;
        CapturedDiagnostics diag;
        korvo_test::writeFile(dir.file("s.ftz"), c.text);
        WarmStartFile file(diag.stream(), "s.ftz", dir.path() + "/", dir.path() + "/");
        file.openForReading(true);
        bool found = false;
        // The section is optional here, so a missing one returns false. A key given twice still
        // ends with 71, since that is no question of presence.
        const int code = thrownCode([&] { found = file.findSection("[soil_model]", false); });
        if (c.found == 71) {
            EXPECT_EQ(code, 71) << c.what;
            EXPECT_NE(diag.console().find(c.entry), std::string::npos) << c.what << diag.console();
            continue;
        }
        EXPECT_EQ(code, -1) << c.what << diag.console();
        EXPECT_EQ(found, c.found == 1) << c.what;
        if (found) {
            // Checking for a second key must not move the reading place: the next line read is the
            // one behind the key, with the value 2.
            EXPECT_EQ(file.readLabelled("(n)", 1), std::vector<double>{2.0}) << c.what;
        }
    }
}

namespace {

// A section's state as a declaration: a line of doubles, a line of whole
// numbers with a range each, a count the run must repeat, a cell list of
// three cells (an amount), then an optional line.
struct DeclaredState {
    double mean = 0.0, sum = 0.0;
    int steps = 0, phase = 0;
    std::vector<double> cells = std::vector<double>(3, 0.0);
    double later = 0.0;

    // The declaration holds the addresses of this object's members, so the object has to outlive
    // it and must not be moved meanwhile. The number of layers is the run's own count: it is
    // written as it is and compared when read, never stored.
    WarmStartState declaration(int layers = 2) {
        WarmStartState state;
        state.line("(mean and sum)", {&mean, &sum})
            .wholeLine("(steps and phase)", {&steps, &phase},
                       {WarmStartState::between(0, 1e9), WarmStartState::between(0, 1)})
            .sameAs("(layers)", "number of layers", layers)
            .cells(
                "storage",
                [this](const std::function<void(double&)>& visit) {
                    // The cells are handed out by reference, so one walk serves both directions:
                    // writing looks at each value and reading replaces it. Its order is the order
                    // of the values in the file.
                    for (double& v : cells) visit(v);
                },
                WarmStartState::amount())
            .optionalFromHere()
            .line("(later)", {&later});
        return state;
    }
};

}  // namespace

TEST(WarmStartState, OneDeclarationWritesAndReadsTheSection) {
    korvo_test::TempDir dir;
    CapturedDiagnostics diag;
    WarmStartFile file(diag.stream(), "s.ftz", dir.path() + "/", dir.path() + "/");
    DeclaredState written;
    written.mean = 1.0 / 3.0;
    written.sum = -2.5;
    written.steps = 7;
    written.phase = 1;
    written.cells = {0.1 + 0.2, 0.0, 12.0};
    written.later = 4.0;
    file.openForWriting(false);
    file.print("[state]\n");
    // The declaration writes its own lines only. The section key before it and the blank line
    // after it are the caller's, just as the caller finds the section before reading.
    written.declaration().write(file);
    file.print("\n");
    file.closeWriting();
    const std::string text = korvo_test::readFile(file.writePath());
    // The list has a line of its own for the count, 3, followed by the values, each with a tab
    // behind it, the last one too.
    EXPECT_EQ(text,
              "[state]\n0.33333333333333331 -2.5 (mean and sum)\n7 1 (steps and phase)\n2 (layers)\n"
              "3\t(cell values of storage)\n0.30000000000000004\t0\t12\t\n4 (later)\n\n");

    // A fresh object with zeros, so the values compared below can only come from the file.
    DeclaredState read;
    file.openForReading(true);
    file.findSection("[state]", true);
    // True tells that the optional line was there as well; the shortened file below gives false.
    EXPECT_TRUE(read.declaration().read(file));
    EXPECT_EQ(read.mean, written.mean);
    EXPECT_EQ(read.sum, written.sum);
    EXPECT_EQ(read.steps, 7);
    EXPECT_EQ(read.phase, 1);
    EXPECT_EQ(read.cells, written.cells);
    EXPECT_EQ(read.later, 4.0);

    // A file written before the optional line existed still reads.
    korvo_test::writeFile(dir.file("old.ftz"), text.substr(0, text.find("4 (later)")));
    WarmStartFile old(diag.stream(), "old.ftz", dir.path() + "/", dir.path() + "/");
    old.openForReading(true);
    old.findSection("[state]", true);
    DeclaredState partly;
    // A value the file does not hold, to show that a missing optional line leaves the member
    // untouched instead of setting it to 0.
    partly.later = -1.0;
    EXPECT_FALSE(partly.declaration().read(old));
    EXPECT_EQ(partly.steps, 7);
    EXPECT_EQ(partly.later, -1.0);
}

// What a declared section refuses: one entry with exit 71 naming the file,
// the line, the label and the value.
TEST(WarmStartState, RefusesWhatTheDeclarationDoesNotHold) {
    const std::string head = "[state]\n0.5 2 (mean and sum)\n";
    const std::string steps = "7 1 (steps and phase)\n";
    const std::string layers = "2 (layers)\n";
    const std::string cells = "3\t(cell values of storage)\n1\t2\t3\t\n";
    struct Case {
        const char* what;
        std::string text;
        std::string entry;  // after "s.ftz line "
    };
    const Case cases[] = {
        {"a phase outside its range", head + "7 2 (steps and phase)\n" + layers + cells,
         "3: the line \"(steps and phase)\" holds 2 as value 2; accepted: 0 to 1"},
        {"steps that are no whole number", head + "7.5 1 (steps and phase)\n" + layers + cells,
         "3: error in storage file content reading (steps and phase): the value 7.5 is no whole number"},
        {"another count of layers", head + steps + "3 (layers)\n" + cells,
         "4: error in storage file content reading number of layers:\nvalue in actual control is:   2\nbut value in "
         "storage file is: 3"},
        {"another count of cells", head + steps + layers + "4\t(cell values of storage)\n1\t2\t3\t4\t\n",
         "5: error in storage file content reading number of cells of storage:\nvalue in actual control is:   3"},
        {"a storage below 0", head + steps + layers + "3\t(cell values of storage)\n1\t-2\t3\t\n",
         "6: the list storage holds -2 as value 2; accepted: 0 to 1e+18"},
        {"a value too few", head + steps + layers + "3\t(cell values of storage)\n1\t2\t\n",
         "6: the list storage holds 2 values where its count is 3"},
        {"the items out of their order", head + layers + steps + cells,
         "3: \"2 (layers)\" where the line \"(steps and phase)\" belongs"},
        {"a label matched only by its start", head + "7 1 (steps and phase) old\n" + layers + cells,
         "3: \"7 1 (steps and phase) old\" where the line \"(steps and phase)\" belongs"},
        {"a line given twice", head + steps + steps + layers + cells,
         "4: the line \"(steps and phase)\" is given twice: a warm start takes one state"},
        {"a list given twice at the end", head + steps + layers + cells + cells,
         "7: the line \"(cell values of storage)\" is given twice"},
    };
    for (const Case& c : cases) {
        korvo_test::TempDir dir;
        CapturedDiagnostics diag;
        korvo_test::writeFile(dir.file("s.ftz"), c.text);
        WarmStartFile file(diag.stream(), "s.ftz", dir.path() + "/", dir.path() + "/");
        file.openForReading(true);
        file.findSection("[state]", true);
        DeclaredState state;
        // The declaration is built with its default of 2 layers, which is why a stored 3 is
        // another count.
        EXPECT_EQ(thrownCode([&] { state.declaration().read(file); }), 71) << c.what << diag.console();
        EXPECT_NE(diag.console().find("s.ftz line " + c.entry), std::string::npos) << c.what << "\n" << diag.console();
    }
}
