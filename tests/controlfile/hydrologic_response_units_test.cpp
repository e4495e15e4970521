// Spin-up settings and hydrologic response units on a small grid: the
// numbering in order of first appearance, the master cells, the classes with
// "sqrt" spacing and the limits.
#include "controlfile/hydrologic_response_units.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "controlfile/reader_fixture.h"
#include "controlfile/toy_catchment.h"
#include "framework/grids/grid_memory.h"
#include "support/held_cells.h"

using korvo_test::ReaderFixture;

namespace {

constexpr double N = -9999.0;

// A 3 x 4 catchment whose cells (1, 4) and (3, 1) lie outside.
class HruTest : public ::testing::Test {
protected:
    HruTest() {
        fixture.useGridTable(3, 4);
        PartServices& reader = fixture.reader;
        reader.run.firstRow = 1;
        reader.run.lastRow = 3;
        reader.run.output.InitialStateDirectory = fixture.dir.path() + "/";
        reader.run.output.WriteAsciiGrids = true;
        fixture.addGrid(1, "zones", "zones.asc", {{1, 1, 1, N}, {1, 1, 1, 1}, {N, 1, 1, 1}});
    }
    ~HruTest() override {
        // The grids the HRU set-up created.
        for (int i = 1; i < kGridTableSize; ++i) {
            GridTableEntry& entry = fixture.registry.entry(i);
            // Finds the grids made by the set-up through the name part they share. The grid at
            // hruIndex belongs to the fixture and is skipped; the default 0 skips nothing, as the
            // loop starts at 1.
            if (entry.gridName.find("HydrologicResponseUnits") == std::string::npos || i == hruIndex) continue;
            fixture.memory.freeMatrix(entry.grid, 1, fixture.reader.run.nrows, 1, fixture.reader.run.ncols);
            fixture.reader.unregisterGrid(i);
        }
    }

    // Gives the thrown code, or -1 when nothing was thrown. The settings and gridCount belong to
    // the fixture and carry over from one call to the next within a test.
    int read(const std::string& intern) {
        fixture.open(intern);
        return thrownCode([&] { readSpinUpSettings(fixture.reader, fixture.cursor, settings, gridCount); });
    }
    Grid grid(const std::string& name) {
        const int index = fixture.reader.findGrid(name, false);
        return index > 0 ? fixture.registry.entry(index).grid : nullptr;
    }
    void expectGrid(Grid grid, const std::vector<std::vector<double>>& expected, const std::string& what) {
        ASSERT_NE(grid, nullptr) << what;
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 4; ++c) EXPECT_EQ(grid[r][c], expected[r - 1][c - 1]) << what << " " << r << "," << c;
    }
    // Fatal entries add up over the reads of a test, so the last one belongs to the latest
    // failure; an empty text means there was none.
    std::string lastFatal() const {
        const std::vector<std::string> fatal = fixture.fatalEntries();
        return fatal.empty() ? std::string() : fatal.back();
    }

    ReaderFixture fixture;
    SpinUpSettings settings;
    int gridCount = 0;
    int hruIndex = 0;
};

}  // namespace

TEST_F(HruTest, RenumberedInOrderOfFirstAppearance) {
    hruIndex = 3;
    // Cells are visited row by row: 50 at (1, 1) becomes 1, 7 at (1, 3) becomes 2 and 3 at (2, 4)
    // becomes 3. The 7 at (1, 4) and the 99 at (3, 1) lie outside, so they are neither numbered
    // nor changed.
    fixture.addGrid(3, "HydrologicResponseUnits", "hru.asc", {{50, 50, 7, 7}, {7, N, 50, 3}, {99, 3, 3, 50}});
    ASSERT_EQ(read("[SpinUp]\n1 switch\n1 pre-spin-up\n4 repeats\n0 grids\n"), -1) << fixture.console.str();
    EXPECT_EQ(settings.spinUpSwitch, 1);
    EXPECT_EQ(settings.preSpinUp, 1);
    EXPECT_EQ(settings.repeatCount, 4);
    EXPECT_FALSE(fixture.cursor.stream.is_open());
    // Cells outside the catchment and cells without a value keep what they hold.
    expectGrid(grid("HydrologicResponseUnits"), {{1, 1, 2, 7}, {2, N, 1, 3}, {99, 3, 3, 1}}, "renumbered");
    // Each unit number stands once, at the cell where the unit first appeared; those cells are the
    // rows and columns checked in the records below.
    expectGrid(grid("MasterHydrologicResponseUnits"), {{1, N, 2, N}, {N, N, N, 3}, {N, N, N, N}}, "master");
    ASSERT_EQ(settings.hrus.size(), 3u);
    const char* keys[] = {"50", "7", "3"};
    const int masters[3][2] = {{1, 1}, {1, 3}, {2, 4}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(settings.hrus[i].number, i + 1);
        EXPECT_EQ(settings.hrus[i].key, keys[i]);
        EXPECT_EQ(settings.hrus[i].row, masters[i][0]);
        EXPECT_EQ(settings.hrus[i].column, masters[i][1]);
    }
    EXPECT_EQ(gridCount, 1);
    // Written beside the HRU file, which keeps the values as read.
    EXPECT_TRUE(std::filesystem::exists(fixture.dir.file("hru.intern.hru")));
    EXPECT_TRUE(std::filesystem::exists(fixture.dir.file("hru.intern.hrumaster")));
}

// A master grid the control file gives by a default value holds only the
// catchment's columns of each row: it is cleared and written there only.
TEST_F(HruTest, GivenMasterGridOfTheCatchmentsColumns) {
    // Columns held in each row, matching the zone mask; index 0 is a filler because rows count
    // from 1.
    static const RowRange held[4] = {{}, {1, 3}, {1, 4}, {2, 4}};
    hruIndex = 3;
    fixture.addGrid(3, "HydrologicResponseUnits", "hru.asc", {{50, 50, 7, 7}, {7, N, 50, 3}, {99, 3, 3, 50}});
    PartServices& reader = fixture.reader;
    const Grid master = fixture.memory.spanMatrix(held, reader.run.nrows, reader.run.ncols);
    // Neither nodata nor one of the three unit numbers, so a 5 left over would show a cell that
    // was not cleared.
    forEachHeldCell(master, 1, reader.run.nrows, reader.run.ncols, [&](int r, int c) { master[r][c] = 5.0; });
    // Entered by hand in place of addGrid(), so that the table holds this narrower grid; the
    // destructor of HruTest finds it by name and frees it.
    fixture.registry.entry(4).grid = master;
    fixture.registry.entry(4).gridName = "MasterHydrologicResponseUnits";
    fixture.registry.entry(4).fileName = "master.asc";
    ASSERT_EQ(read("[SpinUp]\n1 switch\n1 pre-spin-up\n4 repeats\n0 grids\n"), -1) << fixture.console.str();
    const std::vector<std::vector<double>> expected = {{1, N, 2, N}, {N, N, N, 3}, {N, N, N, N}};
    // Read through heldCell(), as (1, 4) and (3, 1) have no storage in this grid.
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c)
            EXPECT_EQ(korvo_test::heldCell(master, r, c, reader.run.ncols, N), expected[r - 1][c - 1]) << r << "," << c;
    EXPECT_EQ(settings.hrus.size(), 3u);
}

TEST_F(HruTest, ClassifiedByGridsWithSqrtSpacing) {
    fixture.addGrid(4, "elevation", "e.asc", {{150, 199, 250, 0}, {120, N, 260, 105}, {0, 180, 190, 110}});
    // Elevation 150 over 100 gives class 1. The slope is rooted first: 16 gives 4, which over 2 is
    // class 2, while 15.9 gives 3.99 and stays in class 1. So (1, 1) has the key 0001'0002' and
    // (3, 3) has 0001'0001'. At (2, 4) the slope has no data and the key ends after 0001'; at (2,
    // 2) the first grid has none, so the cell gets no unit.
    fixture.addGrid(5, "slope", "s.asc", {{16, 17, 16, 0}, {25, 9, 16, N}, {0, 3, 15.9, 16}});
    ASSERT_EQ(read("[SpinUp]\n1\n0\n2\n2\nelevation 100 linear\nslope 2 sqrt\n"), -1) << fixture.console.str();
    // Keys: the elevation class, then the class of the square root of the
    // slope; a cell stops at its first grid without data.
    expectGrid(grid("All_HydrologicResponseUnits"), {{1, 1, 2, N}, {1, N, 2, 3}, {N, 4, 5, 1}}, "all");
    expectGrid(grid("Master_HydrologicResponseUnits"), {{1, N, 2, N}, {N, N, N, 3}, {N, 4, 5, N}}, "master");
    ASSERT_EQ(settings.hrus.size(), 5u);
    const char* keys[] = {"0001'0002'", "0002'0002'", "0001'", "0001'0000'", "0001'0001'"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(settings.hrus[i].key, keys[i]);
    EXPECT_EQ(gridCount, 2);
    // Named after the zone grid's file, since no unit file was given.
    EXPECT_TRUE(std::filesystem::exists(fixture.dir.file("zones.intern.hruall")));
    EXPECT_TRUE(std::filesystem::exists(fixture.dir.file("zones.intern.hrumaster")));
}

TEST_F(HruTest, NoSectionOrSwitchOffMakesNoHrus) {
    // The second text holds 1 and 5 behind the switch, yet both settings must come out as 0: with
    // the switch off the rest is not taken over.
    for (const char* intern : {"[other]\n1\n", "[SpinUp]\n0\n1\n5\n"}) {
        ASSERT_EQ(read(intern), -1) << intern;
        EXPECT_EQ(settings.spinUpSwitch, 0);
        EXPECT_EQ(settings.preSpinUp, 0);
        EXPECT_EQ(settings.repeatCount, 0);
        EXPECT_TRUE(settings.hrus.empty());
        EXPECT_EQ(gridCount, 0);
    }
}

TEST_F(HruTest, Failures) {
    fixture.addGrid(4, "elevation", "e.asc", {{150, 199, 250, 0}, {120, N, 260, 105}, {0, 180, 190, 110}});
    struct Case {
        const char* what;
        const char* intern;
        int code;
        std::string fatal;
    };
    // The width of 0.01 turns elevation 150 at (1, 1) into class 15000, more than the four digits
    // of a key part can hold. Asking for 0 classification grids needs a given unit grid, and this
    // test has none, hence 1030. An empty fatal text means that just the code is checked.
    const Case cases[] = {
        {"no HRU grid", "[SpinUp]\n1\n0\n1\n0\n", 1030,
         "FATAL: standard grid with identifier HydrologicResponseUnits not found (Hydrologic Respond Units, HRU; used "
         "for SpinUp mode)"},
        {"class above 9999", "[SpinUp]\n1\n0\n1\n1\nelevation 0.01 linear\n", 1031,
         "FATAL: Creating HRUs resulted in a re-classify result of 15000 for grid elevation at row=1 and col=1. Only "
         "10'000 Classes are allowed for each grid. Choose a larger class width or use lg2 spacing to reduce the "
         "amount of HRUs."},
        {"no repeat count", "[SpinUp]\n1\n0\n", 17,
         "FATAL: error in control file, repeatCnt not found; defaultsnot found! [SpinUp] line 3 (repeat count) holds "
         "\"\" where a number belongs; accepted: 0..2147483647"},
        {"negative repeat count", "[SpinUp]\n1\n0\n-2\n0\n", 17,
         "FATAL: error in control file, [SpinUp] line 3 (repeat count): -2 is outside the accepted range "
         "0..2147483647"},
        {"negative grid count", "[SpinUp]\n1\n0\n1\n-1\n", 17,
         "FATAL: error in control file, [SpinUp]: the number of classification grids is -1; it must not be negative"},
        {"class width nan", "[SpinUp]\n1\n0\n1\n1\nelevation nan linear\n", 17,
         "FATAL: error in control file,  error reading HRU defintions ; defaultsnot found!"},
        {"definition cut short", "[SpinUp]\n1\n0\n1\n1\nelevation 100\n", 17,
         "FATAL: error in control file,  error reading HRU defintions ; defaultsnot found!"},
        {"class width 0", "[SpinUp]\n1\n0\n1\n1\nelevation 0 linear\n", 17,
         "FATAL: error in control file, [SpinUp]: the class width of elevation is 0; it must be above 0"},
        {"unknown grid", "[SpinUp]\n1\n0\n1\n1\naspect 10 linear\n", 33, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read(c.intern), c.code) << c.what;
        if (!c.fatal.empty()) {
            EXPECT_EQ(lastFatal(), ReaderFixture::fileForm(c.fatal)) << c.what;
        }
    }
    // The function is called directly below, since read() would first pass a text to open(); here
    // the name points to a file that does not exist.
    fixture.controlFileName = fixture.dir.file("gone.intern");
    EXPECT_EQ(thrownCode([&] { readSpinUpSettings(fixture.reader, fixture.cursor, settings, gridCount); }), 28);
}

// The reader's own operation after the staged reading of the toy catchment,
// whose soil grid serves as the HRU grid.
TEST(ControlFileReaderSpinUp, ReaderBuildsHrusFromItsGrids) {
    // Renaming the soil grid in the control text makes it the unit grid, so a section asking for 0
    // classification grids is enough.
    korvo_test::ToyRun run(korvo_test::replaced(korvo_test::ToyRun::toyControlText(), "$soilgrid   soil_types   1",
                                                "$soilgrid   HydrologicResponseUnits   1") +
                           "\n[SpinUp]\n1\n0\n2\n0\n");
    // The stages must have run first, as they load the grid that readSpinUp() looks up by name.
    ASSERT_EQ(run.runStages(), 0) << run.console();
    ControlFileReader& reader = *run.reader;
    const int before = reader.standardGridCount();
    // The start values differ from the expected 1, 0 and 2, so each check proves that the call
    // stored its result.
    int spinUpSwitch = 0;
    int preSpinUp = -1;
    int repeatCount = 0;
    std::vector<HruRecord> hrus;
    ASSERT_EQ(thrownCode([&] { reader.readSpinUp(spinUpSwitch, preSpinUp, repeatCount, hrus); }), -1) << run.console();
    EXPECT_EQ(spinUpSwitch, 1);
    EXPECT_EQ(preSpinUp, 0);
    EXPECT_EQ(repeatCount, 2);
    EXPECT_EQ(hrus.size(), 2u);  // the soil types 1 and 2
    EXPECT_EQ(reader.standardGridCount(), before + 1);
    EXPECT_GT(reader.services.findGrid("MasterHydrologicResponseUnits", false), 0);
}
