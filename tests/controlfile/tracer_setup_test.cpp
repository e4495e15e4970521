/*
 * Checks how the tracer set-up turns a [substance_transport] section into tracer records, and
 * which code and message it ends with on bad input. A TracerRun writes the section to an intern
 * file, constructs the set-up over it and keeps the thrown code together with the count and the
 * pointer handed on. The tests then compare these results with the expected ones. On failure the
 * count must still hold its starting value, so a half-read section never reaches the caller.
 */
#include "controlfile/tracer_setup.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "controlfile/reader_fixture.h"
#include "framework/diagnostics/failure_code.h"

using korvo_test::ReaderFixture;

namespace {

// Key part shared by the tracer lines. It starts with a blank so that it can be appended directly
// to a keyword or a unit.
const std::string kKeys =
    " min_conc = 0.1 max_conc = 2 mg/l soilini = 0.5 gwini = 0.25 statcode = 5 gridcode = 7 path = out/ "
    "statext = .stat gridext = .grd";

// A tracer set-up over an intern file holding the given section text.
struct TracerRun {
    // Declared before the set-up and therefore destroyed after it, as the set-up is given a
    // pointer to the fixture's diagnostics stream.
    ReaderFixture fixture;
    std::unique_ptr<TracerSetup> setup;
    int code = -1;  // thrown by the construction, 0 when none
    // A start value that none of the sections contains, so a count that was not handed on can be
    // told from one that was.
    int count = -5;
    TracerSpec* tracers = nullptr;

    // The text goes to run.ctl.intern whatever the name is; another name makes the set-up look for
    // a file that does not exist. The [meteo] section in front means that the tracer section has
    // to be searched for.
    explicit TracerRun(const std::string& section, const std::string& name = "run.ctl.intern") {
        const std::string file = fixture.dir.file(name);
        korvo_test::writeFile(fixture.dir.file("run.ctl.intern"), "[meteo]\n1\n[substance_transport]\n" + section);
        // When the constructor throws, setup stays empty, while count and tracers keep whatever
        // they held at that moment.
        code = failureCode(&fixture.diag, [&] {
            setup = std::make_unique<TracerSetup>(&fixture.diag, file, 0, count, tracers, HandOverSettings{});
        });
    }
};

}  // namespace

// The third line gives its keys in another order than kKeys, which shows that each key is found by
// its word and not by its position.
TEST(TracerSetup, ReadsEveryTracerLine) {
    TracerRun run("3 tracers\nChloride non_radioactive evaporating" + kKeys +
                  "\nH3 radioactive half_time = 4500 d non_evaporating" + kKeys +
                  "\nsilica radioactive half_time = 0.5 d evaporating min_conc = 0 soilini = 1 gwini = 2 "
                  "statcode = 1 gridcode = 0 path = p/ statext = .s gridext = .g max_conc = 3\n");
    ASSERT_EQ(run.code, 0) << run.fixture.console.str();
    ASSERT_EQ(run.count, 3);
    // The pointer leads into the vector owned by the set-up, so it is valid only while setup
    // lives. Tracer numbers start at 1, which makes tracers[1] the first line of the section.
    ASSERT_EQ(run.tracers, run.setup->tracers.data());
    const TracerSpec& chloride = run.tracers[1];
    // Names are cut to three lowercase characters, and shorter ones are padded with underscores:
    // Chloride becomes chl, H3 becomes h3_.
    EXPECT_EQ(chloride.name, "chl");
    EXPECT_EQ(chloride.radioactive, 0);
    EXPECT_EQ(chloride.evaporating, 1);
    // A tracer that does not decay carries -9999 as its half time.
    EXPECT_DOUBLE_EQ(chloride.half_time, -9999.0);
    EXPECT_DOUBLE_EQ(chloride.min_conc, 0.1);
    EXPECT_DOUBLE_EQ(chloride.max_conc, 2.0);
    EXPECT_DOUBLE_EQ(chloride.soilini, 0.5);
    EXPECT_DOUBLE_EQ(chloride.gwini, 0.25);
    EXPECT_EQ(chloride.statcode, 5);
    EXPECT_EQ(chloride.gridcode, 7);
    EXPECT_EQ(chloride.path, "out/");
    EXPECT_EQ(chloride.statext, ".stat");
    EXPECT_EQ(chloride.gridext, ".grd");
    EXPECT_EQ(run.tracers[2].name, "h3_");
    EXPECT_EQ(run.tracers[2].radioactive, 1);
    EXPECT_EQ(run.tracers[2].evaporating, 0);
    EXPECT_DOUBLE_EQ(run.tracers[2].half_time, 4500.0);
    // max_conc without a unit at the end of the line counts as kg/kg.
    EXPECT_DOUBLE_EQ(run.tracers[3].max_conc, 3.0);
    EXPECT_DOUBLE_EQ(run.tracers[3].half_time, 0.5);
    EXPECT_NE(run.fixture.console.str().find("reading parameters for tracer 3 ...\ndone.\n"), std::string::npos);
}

// A count of zero or less is no error and needs no tracer lines, but it leaves the tracer pointer
// null.
TEST(TracerSetup, CountsWithoutTracerLines) {
    struct Case {
        const char* section;
        int error;
        int count;  // handed on (unchanged -5 on failure)
    };
    const Case cases[] = {
        {"0\n", 0, 0},
        {"-2\n", 0, -2},    // handed on; the application replaces it by 0
        {"010\n", 58, -5},  // decimal: ten tracers are too many
        {"x\n", 17, -5},
    };
    for (const Case& c : cases) {
        TracerRun run(c.section);
        EXPECT_EQ(run.code, c.error) << c.section;
        EXPECT_EQ(run.count, c.count) << c.section;
        EXPECT_EQ(run.tracers, nullptr) << c.section;
    }
    // Read as octal, 010 would be 8 and pass the limit of 9; the message proves that the limit
    // stopped it.
    TracerRun tooMany("010\n");
    EXPECT_EQ(tooMany.fixture.fatalEntries(),
              std::vector<std::string>{ReaderFixture::fileForm(
                  "FATAL: not more than 9 tracer species are allowed at one time (they need a very lot of memory!)")});

    TracerRun missing("1\n", "other.intern");
    EXPECT_EQ(missing.code, 28);
    EXPECT_EQ(missing.fixture.fatalEntries(), std::vector<std::string>{ReaderFixture::fileForm(
                                                  "FATAL: error opening " + missing.fixture.dir.file("other.intern"))});
}

TEST(TracerSetup, BadTracerLines) {
    const std::string tritium = "tritium radioactive evaporating";
    // The text to replace must occur in kKeys: otherwise find returns npos and replace throws
    // std::out_of_range. Only the first occurrence changes.
    auto keysWith = [](const std::string& from, const std::string& to) {
        std::string keys = kKeys;
        keys.replace(keys.find(from), from.size(), to);
        return keys;
    };
    struct Case {
        const char* what;
        std::string lines;  // after the count 2
        int error;
        std::string fatal;
    };
    // Each line is faulty in one place, so its message can be tied to that fault. Keywords and
    // units must match exactly: "days", "mg/L" and "statcode=" are refused. Without its equals
    // sign soilini must not pick up the 0.25 that follows "gwini =". Chloride and Chlorine both
    // shorten to chl, which would make them indistinguishable by name.
    const Case cases[] = {
        {"half time 0", tritium + " half_time = 0 d" + kKeys, 56,
         "FATAL: error in half_time for tracer 1: must be greater than 0!"},
        {"negative half time", tritium + " half_time = -1 d" + kKeys, 56,
         "FATAL: error in half_time for tracer 1: must be greater than 0!"},
        {"half time in days", tritium + " half_time = 5 days" + kKeys, 56,
         "FATAL: error reading half_time for tracer 1: no \"d\" for measure found!"},
        {"half time without unit", tritium + " half_time = 5", 56, "FATAL: error reading half_time for tracer 1"},
        {"radioactive without half time", tritium + kKeys, 56,
         "FATAL: error in tracer_info_table tracer 1: need a \"half_time = xxxx d\" sequence!"},
        {"half time without =", tritium + " half_time 5 d" + kKeys, 56,
         "FATAL: error reading half_time for tracer 1: no \"half_time =\" found!"},
        {"no radioactive keyword", "nitrate evaporating" + kKeys, 56,
         "FATAL: error reading parameters for tracer 1:\n need a key word \"radioactive\" or \"non_radioactive\"\n"
         "(may be, the number of tracers (2) is wrong?\n"},
        {"no evaporating keyword", "nitrate non_radioactive" + kKeys, 56,
         "FATAL: error reading parameters for tracer 1:\n need a key word \"evaporating\" or \"non_evaporating\"\n"
         "(may be, the number of tracers (2) is wrong?"},
        {"min_conc not a number", "nitrate non_radioactive evaporating" + keysWith("min_conc = 0.1", "min_conc = x"),
         56, "FATAL: error reading min_conc for tracer 1"},
        {"max_conc not a number", "nitrate non_radioactive evaporating" + keysWith("max_conc = 2", "max_conc = x"), 56,
         "FATAL: error reading max_conc for tracer 1"},
        {"max_conc in mg/L", "nitrate non_radioactive evaporating" + keysWith("mg/l", "mg/L"), 56,
         "FATAL: error reading max_conc for tracer 1:\nwrong measure (only mg/l, g/l or kg/kg resp. no measure are "
         "allowed!)\nread here: mg/L"},
        {"soilini takes no later value", "nitrate non_radioactive evaporating" + keysWith("soilini =", "soilini"), 56,
         "FATAL: error reading soilini for tracer 1: no \"soilini =\" found!"},
        {"gwini missing", "nitrate non_radioactive evaporating" + keysWith("gwini", "gw"), 56,
         "FATAL: error reading parameters for tracer 1:\nneed a key word \"gwini = xxxx\""},
        {"statcode without blank before =", "nitrate non_radioactive evaporating" + keysWith("statcode =", "statcode="),
         56, "FATAL: error reading statcode for tracer 1:\nneed a key word \"statcode = xxxx\""},
        {"gridcode not a number", "nitrate non_radioactive evaporating" + keysWith("gridcode = 7", "gridcode = g"), 56,
         "FATAL: error reading gridcode for tracer 1!"},
        {"path without word", "nitrate non_radioactive evaporating" + kKeys.substr(0, kKeys.find("path")) + "path =",
         56, "FATAL: error reading path for tracer 1!"},
        {"same short name",
         "chloride non_radioactive evaporating" + kKeys + "\nChlorine non_radioactive evaporating" + kKeys, 59,
         "FATAL: \n----------- ERROR in substance_transport ---------\n\nsubstance #2 and substance #1 have the "
         "same\nfirst 3 chars (lowercase) in its name (chl <-> chl)\n\n"
         "--------------------------------------------------\n"},
        {"fewer lines than tracers", "chloride non_radioactive evaporating" + kKeys, 56,
         "FATAL: error reading parameters for tracer 2:\nno tracer line (may be, the number of tracers (2) is wrong?"},
    };
    for (const Case& c : cases) {
        // The count is 2 even where one line is given: a fault in tracer 1 ends the reading before
        // a second line is needed.
        TracerRun run("2\n" + c.lines + "\n");
        EXPECT_EQ(run.code, c.error) << c.what;
        // Holds also for the last two cases, where the first tracer line is in order and the
        // failure comes with the second.
        EXPECT_EQ(run.count, -5) << c.what;
        // Comparing the whole list also shows that a failure leaves exactly one fatal entry.
        EXPECT_EQ(run.fixture.fatalEntries(), std::vector<std::string>{ReaderFixture::fileForm(c.fatal)}) << c.what;
    }
}
