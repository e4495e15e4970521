/*
 * Checks how the [variable_grids] section is read into the grid table: where the grids are placed,
 * how their cells are filled and which sections end the run. A test writes an intern file, calls
 * readVariableGrids with the number of standard grids and inspects the table, the recorded reads
 * and the console. That number is passed by reference: it grows by the variable grids on success
 * and must stay as it was on failure. Zones and standard grids have to be in place before the
 * call, because they decide which cells count and which entry comes next.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "controlfile/control_file_grids.h"
#include "controlfile/control_file_grids_fixture.h"
#include "framework/framework_test_support.h"

using korvo_test::ControlFileGridsFixture;

namespace {

constexpr double kNodata = ControlFileGridsFixture::kNodata;

// One standard grid (entry 3) before the variable grids.
class VariableGridsTest : public ::testing::Test {
protected:
    // With one standard grid at entry 3, the variable grids start at entry 4.
    VariableGridsTest() { f.addGrid(3, "soil_types", "soil.asc", {{1, 1, 2}, {1, kNodata, 2}}); }
    // Returns the thrown code, or -1 when nothing was thrown. A successful call also raises
    // standardGridCount.
    int read(const std::string& intern) {
        f.writeInternFile(intern);
        return thrownCode([&] { f.grids.readVariableGrids(standardGridCount); });
    }
    // The cells of the 2 x 3 grid row by row, so that a whole grid can be compared with one list.
    std::vector<double> cells(int index) {
        Grid grid = f.table.entry(index).grid;
        return {grid[1][1], grid[1][2], grid[1][3], grid[2][1], grid[2][2], grid[2][3]};
    }

    ControlFileGridsFixture f;
    int standardGridCount = 1;
};

}  // namespace

TEST_F(VariableGridsTest, ReadAndCreatedGridsAreRegisteredAfterTheStandardGrids) {
    // Cell (1, 2) of the file is a hole inside the catchment; the zone grid
    // has no zone at (2, 2).
    f.writeGridFile("storage.asc", {{10, -9999, 12}, {13, 14, 15}});
    // A grid takes three lines: file, identifier, fill code and default value; then the write
    // code; then the read flag.
    ASSERT_EQ(read("[variable_grids]\n"
                   "3  number of variable grids\n"
                   "storage.asc soil_storage 2 7.5  read, holes filled\n"
                   "1   write code\n"
                   "1   read flag\n"
                   "snow.asc snow_cover 0 3\n"
                   "0\n"
                   "0\n"
                   "ice.asc ice_depth 0 -1\n"
                   "21\n"
                   "2   anything but 1 creates the grid\n"),
              -1)
        << f.console.str();

    // One standard grid plus three variable grids.
    EXPECT_EQ(standardGridCount, 4);
    EXPECT_EQ(f.grids.variableGridCount(), 3);
    EXPECT_EQ(f.grids.firstVariableGridIndex(), 4);
    // Element 0 is a filler, since variable grids are numbered from 1. The flag 2 is kept as read,
    // although it creates the grid just as 0 does.
    EXPECT_EQ(f.grids.readFlags(), (std::vector<int>{0, 1, 0, 2}));
    EXPECT_FALSE(f.cursor.stream.is_open());

    EXPECT_EQ(f.reader.gridsRead, std::vector<std::string>{"storage.asc"});
    EXPECT_EQ(f.table.entry(4).gridName, "soil_storage");
    EXPECT_EQ(f.table.entry(4).fileName, "storage.asc");
    EXPECT_EQ(f.grids.soilStorage(), f.table.entry(4).grid);
    // Fill code 2 replaces the hole at (1, 2) by the default 7.5. Cell (2, 2) becomes nodata
    // although the file holds 14 there, because it has no zone.
    EXPECT_EQ(cells(4), (std::vector<double>{10, 7.5, 12, 13, kNodata, 15}));
    EXPECT_EQ(f.table.entry(4).outputMode, 1);

    EXPECT_EQ(f.table.entry(5).gridName, "snow_cover");
    EXPECT_EQ(f.table.entry(5).fileName, "snow.asc");
    EXPECT_EQ(cells(5), (std::vector<double>{3, 3, 3, 3, kNodata, 3}));
    EXPECT_EQ(f.table.entry(5).outputMode, 0);

    EXPECT_EQ(f.table.entry(6).gridName, "ice_depth");
    EXPECT_EQ(cells(6), (std::vector<double>{-1, -1, -1, -1, kNodata, -1}));
    // Write code 21 is split into its digits: output mode 1 and aggregation 2.
    EXPECT_EQ(f.table.entry(6).outputMode, 1);
    EXPECT_EQ(f.table.entry(6).aggregation, 2);
    EXPECT_EQ(f.table.entry(6).firstRow, 1);
    EXPECT_EQ(f.table.entry(6).lastRow, 2);
}

TEST_F(VariableGridsTest, NoVariableGrids) {
    ASSERT_EQ(read("[variable_grids]\n0\n"), -1) << f.console.str();
    EXPECT_EQ(standardGridCount, 1);
    EXPECT_EQ(f.grids.variableGridCount(), 0);
    // Without variable grids there is no first index, and 0 says so; the next free entry, 4, is
    // not reported.
    EXPECT_EQ(f.grids.firstVariableGridIndex(), 0);
    EXPECT_EQ(f.grids.soilStorage(), nullptr);
    EXPECT_TRUE(f.table.entry(4).gridName.empty());
}

TEST_F(VariableGridsTest, BadSectionsEndTheRun) {
    struct Case {
        const char* name;
        const char* intern;
        int standardGridCount;
        int code;
        const char* message;
    };
    // The two cases with code 12 come from the starting count. With 996 standard grids the first
    // variable grid belongs at entry 999, so a second one finds no place below 1000. With 0 the
    // section would begin at entry 3, which soil_types already holds.
    const Case cases[] = {
        {"section missing", "[standard_grids]\n0\n", 1, 17, "error in control file, [variable_grids]; (EOF)not found!"},
        {"count missing", "[variable_grids]\nmany\n", 1, 17,
         "error in control file,  number of variable grids ; defaultsnot found!"},
        {"grid line without default value", "[variable_grids]\n1\na.asc grid_a 0\n0\n0\n", 1, 17,
         "file for vargrid 1 or the identifier or the fillcode or the defaultvalue"},
        {"write code missing", "[variable_grids]\n1\na.asc grid_a 0 1\n\n", 1, 17,
         "error in control file, Writegrid for a variable grid ; defaultsnot found!"},
        {"read flag missing", "[variable_grids]\n1\na.asc grid_a 0 1\n0\nyes\n", 1, 17,
         "error in control file, Readgrid for a variable grid ; defaultsnot found!"},
        {"no room below entry 1000", "[variable_grids]\n2\na.asc a 0 1\n0\n0\nb.asc b 0 1\n0\n0\n", 996, 12,
         "no free grid found in memory (an Position 1000)"},
        {"next entry in use", "[variable_grids]\n1\na.asc a 0 1\n0\n0\n", 0, 12,
         "no free grid found in memory (an Position 4)"},
        {"a grid the run makes itself", "[variable_grids]\n1\nr.asc MPIRegions 0 1\n0\n0\n", 1, 17,
         "[variable_grids] line 2: the identifier \"MPIRegions\" names a grid that the run makes itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps grids and console text of one case out of the next.
        ControlFileGridsFixture fixture;
        fixture.addGrid(3, "soil_types", "soil.asc", {{1, 1, 2}, {1, kNodata, 2}});
        fixture.writeInternFile(c.intern);
        int count = c.standardGridCount;
        EXPECT_EQ(thrownCode([&] { fixture.grids.readVariableGrids(count); }), c.code);
        EXPECT_TRUE(fixture.consoleHas(c.message)) << fixture.console.str();
        // The count must not move even when the failure comes after the section's first lines were
        // accepted.
        EXPECT_EQ(count, c.standardGridCount);
    }
}

TEST_F(VariableGridsTest, InternFileMissing) {
    f.controlFileName = f.dir.file("none.intern");
    EXPECT_EQ(thrownCode([&] { f.grids.readVariableGrids(standardGridCount); }), 28);
    EXPECT_TRUE(f.consoleHas("error opening " + f.dir.file("none.intern")));
}

// A scaling grid multiplies its variable cell by cell after the limits: a
// cell of 1e300 ran the routed discharge to -inf and nan, a negative factor
// made negative precipitation. Its declared range holds whether the grid is
// read or made of its default value; nodata scales nothing.
TEST_F(VariableGridsTest, ScalingGridsHoldFactorsFrom0To100) {
    struct Case {
        const char* what;
        const char* rows;  // of the file; empty: the grid is made of the default
        const char* defaultValue;
        int code;
        const char* message;
    };
    // Both limits belong to the range, as 0 and 100 pass in the first case. The hole there stays
    // nodata under fill code 0 and is not taken for a negative factor.
    const Case cases[] = {
        {"factors and a hole", "0.88 1 -9999\n0 7 100\n", "1", -1, ""},
        {"a factor of 1e300", "0.88 1e300 1\n1 1 1\n", "1", 22,
         "the grid scale.asc (ScalingGrid_precipitation) holds 1e+300 at row 1, column 2; accepted: a scaling "
         "factor from 0 to 100 [-], or the nodata value"},
        {"a negative factor", "0.88 1 1\n-0.5 1 1\n", "1", 22, "holds -0.5 at row 2, column 1"},
        {"a default of 1e300", "", "1e300", 22, "(ScalingGrid_precipitation) holds 1e+300 at row 1, column 1"},
        // Outside the catchment (cell 2, 2) any value stays unread.
        {"1e300 outside the catchment", "1 1 1\n1 1e300 1\n", "1", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControlFileGridsFixture fixture;
        fixture.addGrid(3, "soil_types", "soil.asc", {{1, 1, 2}, {1, kNodata, 2}});
        // Without rows no file is written and the read flag is 0, so the default value fills the
        // grid. A bad default is then reported at the first cell, row 1, column 1.
        const bool read = *c.rows != '\0';
        if (read)
            korvo_test::writeFile(fixture.dir.file("scale.asc"),
                                  std::string("ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n"
                                              "nodata_value -9999\n") +
                                      c.rows);
        // The file name has to match the one written above; the zero after the default value is
        // the write code.
        fixture.writeInternFile(std::string("[variable_grids]\n1\nscale.asc ScalingGrid_precipitation 0 ") +
                                c.defaultValue + "\n0\n" + (read ? "1" : "0") + "\n");
        int count = 1;
        EXPECT_EQ(thrownCode([&] { fixture.grids.readVariableGrids(count); }), c.code) << fixture.console.str();
        EXPECT_TRUE(fixture.consoleHas(c.message)) << fixture.console.str();
    }
}
