/*
 * Checks how the external coupling reads its [ExternalCoupling] section: the settings of a full
 * section, the defaults when coupling is off, and the messages and exit codes of faulty sections.
 * The fixture writes the intern file and provides the zone grid, readSettings opens that file
 * again through the cursor, and the getters and entry lists show the result. The zone grid must be
 * registered before the call, because the accumulation grids take their shape and nodata cells
 * from it.
 */
#include "coupling/external_coupling.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "controlfile/reader_fixture.h"

using korvo_test::ReaderFixture;

namespace {

// The layout is uneven on purpose: the second read entry runs over a line break, and two write
// entries share a line. Entries are therefore taken word by word, while the single settings leave
// the rest of their line as a remark.
const char kFullSection[] =
    "[ExternalCoupling]\n"
    "1        coupling mode\n"
    "sem.txt  semaphore file\n"
    "250      wait interval\n"
    "   D     external grid mode\n"
    "60       time step of the external model\n"
    "2        grids to read\n"
    "gw.asc GWTableExtern 0 1 rain.asc\n"
    "  precipitation 2 0\n"
    "2        grids to write\n"
    "se.asc soil_storage Mean sb.asc snow_storage SumTotal_DM\n"
    "0        statistics to write\n"
    "inform.sem\n"
    "ready\n";

// A reader with a 2 x 2 zone grid whose cell (2, 2) lies outside.
class CouplingTest : public ::testing::Test {
protected:
    // Column 2 lies outside in both rows: -9999 is the nodata value itself, and -10000 is below
    // it, which a test for equality with nodata would take as inside.
    CouplingTest() {
        fixture.useGridTable(2, 2);
        fixture.addGrid(1, "zones", "zones.asc", {{3, -10000}, {3, -9999}});
    }
    // The stream is closed again so that readSettings has to open the file by its name. The
    // section in front makes it search for its own heading. Returns the thrown code, or -1 when
    // nothing was thrown.
    int read(const std::string& intern) {
        fixture.open("[zone_grid]\nz.asc\n" + intern);
        fixture.cursor.stream.close();
        return thrownCode([&] { coupling.readSettings(fixture.reader, fixture.cursor); });
    }

    ReaderFixture fixture;
    ExternalCoupling coupling;
};

}  // namespace

TEST_F(CouplingTest, FullSection) {
    ASSERT_EQ(read(kFullSection), -1) << fixture.console.str();
    EXPECT_TRUE(coupling.isCouplingOn());
    // With coupling on, the stream stays open after the section has been read.
    EXPECT_TRUE(fixture.cursor.stream.is_open());
    EXPECT_EQ(coupling.getSemaphoreFileName(), "sem.txt");
    EXPECT_EQ(coupling.getCouplingWaitInterval(), 250);
    // The blanks before the letter in the section are skipped.
    EXPECT_EQ(coupling.getExternalGridMode(), 'D');
    EXPECT_EQ(coupling.getExternalTimeStep(), 60);
    ASSERT_EQ(coupling.readEntries.size(), 2u);
    // Unlike grid rows and columns, the entries are numbered from 0, so this is the second one.
    EXPECT_EQ(coupling.readEntries[1].externalName, "rain.asc");
    EXPECT_EQ(coupling.readEntries[1].internalName, "precipitation");
    EXPECT_EQ(coupling.readEntries[1].fillCode, 2);
    EXPECT_EQ(coupling.readEntries[1].renameCode, 0);
    // Follows from the first read entry, whose internal name is GWTableExtern.
    EXPECT_TRUE(coupling.hasExternalGroundwaterTable());
    ASSERT_EQ(coupling.writeEntries.size(), 2u);
    EXPECT_EQ(coupling.writeEntries[1].writeCode, "SumTotal_DM");
    EXPECT_TRUE(coupling.statisticEntries.empty());
    EXPECT_EQ(coupling.getInformSemaphoreFileName(), "inform.sem");
    EXPECT_EQ(coupling.getInformSemaphoreContent(), "ready");
    // Accumulation grids: 0 inside the zone grid, nodata outside, also where
    // the zone grid holds a value below its nodata value.
    for (const ExternalWriteEntry& entry : coupling.writeEntries) {
        // Both write codes, Mean and SumTotal_DM, gather values over time and so need a grid of
        // their own that starts at 0.
        ASSERT_NE(entry.accumulation, nullptr) << entry.writeCode;
        EXPECT_EQ(entry.accumulation[2][1], 0.0);
        EXPECT_EQ(entry.accumulation[1][2], -9999.0);
        EXPECT_EQ(entry.accumulation[2][2], -9999.0);
    }
    EXPECT_TRUE(fixture.fatalEntries().empty());
}

// Both ways of switching coupling off leave the defaults in place: wait interval 100 and grid mode
// I. After mode 0 the text that follows is not parsed, so it cannot cause an error.
TEST_F(CouplingTest, OffWithoutSectionOrWithModeZero) {
    for (const char* intern : {"[other]\n1\n", "[ExternalCoupling]\n0\nnothing else is read\n"}) {
        ASSERT_EQ(read(intern), -1) << intern;
        EXPECT_FALSE(coupling.isCouplingOn());
        EXPECT_EQ(coupling.getCouplingWaitInterval(), 100);
        EXPECT_EQ(coupling.getExternalGridMode(), 'I');
        EXPECT_FALSE(coupling.hasExternalGroundwaterTable());
    }
}

// Current hands over the present state, so nothing is summed up and the pointer stays null. The
// statistics entry with Sum does not change that.
TEST_F(CouplingTest, OnlyCurrentGridsNeedNoAccumulation) {
    ASSERT_EQ(read("[ExternalCoupling]\n1\ns\n1\nY\n15\n0\n1\nout.asc soil_storage Current\n1\n"
                   "st.txt Snow_Model Sum\ni.sem\nc\n"),
              -1)
        << fixture.console.str();
    EXPECT_EQ(coupling.writeEntries[0].accumulation, nullptr);
    ASSERT_EQ(coupling.statisticEntries.size(), 1u);
    EXPECT_EQ(coupling.statisticEntries[0].statisticName, "Snow_Model");
}

TEST_F(CouplingTest, SettingErrorsEndWithExit10) {
    // Closing text that many of the messages share. It ends with a line end, which the first case
    // below cuts off because its message has none.
    const std::string reason =
        "defaults\npossible reason: parameter missing or a linefeed \nbefore the end of the parameter block\n";
    const std::string head = "FATAL: -----------------error------------\n";
    // The section up to a given value, then the faulty rest.
    const std::string upToMode = "[ExternalCoupling]\n1\nsem.txt\n100\n";
    // Valid up to the time step, so the fault of a case built on it lies in the counts, the
    // entries or the semaphore lines.
    const std::string upToCounts = upToMode + "H\n60\n";
    // label: the value's label in the reader's entry before the coupling's
    // entry; empty when the value was read but is invalid.
    struct Case {
        const char* what;
        std::string section;
        std::string fatal;
        std::string label;
    };
    // There are two kinds of fault: a value that cannot be read gets the general reason, while a
    // number outside its range is named with the range. Time step 0 fails because the range begins
    // above 0; its upper end is the largest 32-bit signed integer.
    const Case cases[] = {
        {"mode not a number", "[ExternalCoupling]\nx\n",
         head + "error reading coupling mode for " + reason.substr(0, reason.size() - 1), "Coupling mode "},
        {"mode other than 0 and 1", "[ExternalCoupling]\n2\n",
         head + "error reading coupling mode for defaults\npossible reason: the coupling mode must be 0 or 1 (read: 2)",
         ""},
        {"wait interval not a number", "[ExternalCoupling]\n1\nsem.txt\nsoon\n",
         head + "error reading of wait interval for scanning for external gw table grid " + reason,
         "wait interval for scanning for external grids "},
        {"unknown grid mode", upToMode + "X\n",
         head + "error reading Coupling Mode (I, H, D, M or Y) for external gw table grid " + reason, ""},
        {"no time step", upToMode + "M\n",
         head + "error reading time step of the external model (should be given in minutes after coupling mode) " +
             reason,
         "the external model's timestep in minutes "},
        {"negative read count", upToCounts + "-1\n",
         head + "error reading number of external grids to read in defaults\npossible reason: the number must not "
                "be negative\n",
         ""},
        {"fill code not a number", upToCounts + "1\ngw.asc GWTableExtern x 1\n",
         head + "error reading external (read) grid name/entity/fill code/rename code " + reason, ""},
        {"write entry cut short", upToCounts + "0\n1\nse.asc soil_storage\n",
         head + "error reading external (write) grid name/entity/Writecode" + reason, ""},
        {"statistic entry cut short", upToCounts + "0\n0\n2\nst.txt snow Mean\n",
         head + "error reading external (write) Statfile name/entity/writecode" + reason, ""},
        {"no inform semaphore", upToCounts + "0\n0\n0\n",
         head + "error reading semaphore file name for file to be written by korvo " + reason,
         "semaphore file name for informing the external model "},
        {"no count of grids to write", upToCounts + "0\n",
         head + "error reading number of external grids to write in " + reason, "number external grids (to write)"},
        // Values read but outside their declared ranges.
        {"negative wait interval", "[ExternalCoupling]\n1\nsem.txt\n-5\nH\n60\n",
         head + "error reading of wait interval for scanning for external gw table grid defaults\npossible reason: "
                "wait interval -5 is outside the accepted range 0..1e+18\n",
         ""},
        {"time step 0", upToMode + "H\n0\n",
         head + "error reading time step of the external model (should be given in minutes after coupling mode) "
                "defaults\npossible reason: external time step 0 is outside the accepted range above 0, at most "
                "2147483647 "
                "[min]\n",
         ""},
        {"fill code 3", upToCounts + "1\ngw.asc GWTableExtern 3 1\n",
         head + "error reading external (read) grid name/entity/fill code/rename code defaults\npossible reason: "
                "fill code 3 is outside the accepted range 0, 1 or 2\n",
         ""},
        {"no semaphore content", upToCounts + "0\n0\n0\ninform.sem\n",
         head + "error reading semaphore Content for file to be written by korvo " + reason,
         "semaphore Content for informing the external model "},
    };
    // The cases share one fixture and one coupling object, so a case must not depend on settings
    // left by the one before.
    for (const Case& c : cases) {
        EXPECT_EQ(read(c.section), 10) << c.what;
        const std::vector<std::string> fatal = fixture.fatalEntries();
        ASSERT_FALSE(fatal.empty()) << c.what;
        // The coupling's own entry comes last; looking at the end of the list leaves entries
        // before it out of the comparison.
        EXPECT_EQ(fatal.back(), ReaderFixture::fileForm(c.fatal)) << c.what;
        // With an empty label the entry before the last is not examined.
        if (c.label.empty()) continue;
        // Two entries are needed here: first the reader names the value it did not find, then the
        // coupling adds its own message. The first is compared by its beginning only, since the
        // word found and its line follow.
        ASSERT_GE(fatal.size(), 2u) << c.what;
        // A word where the value belongs is named after this, with its line.
        EXPECT_EQ(fatal[fatal.size() - 2].rfind(
                      ReaderFixture::fileForm("FATAL: error in control file, " + c.label + "; defaultsnot found!"), 0),
                  0u)
            << c.what << ": " << fatal[fatal.size() - 2];
    }
}

// The name is changed before anything is written, so the file does not exist. The code is 14,
// apart from the 10 of a faulty setting, and the failed opening is the sole fatal entry.
TEST_F(CouplingTest, InternFileThatCannotBeReopenedEndsWithExit14) {
    fixture.controlFileName = fixture.dir.file("gone.intern");
    EXPECT_EQ(thrownCode([&] { coupling.readSettings(fixture.reader, fixture.cursor); }), 14);
    EXPECT_EQ(fixture.fatalEntries(),
              std::vector<std::string>{ReaderFixture::fileForm("FATAL: error opening " + fixture.controlFileName)});
}
