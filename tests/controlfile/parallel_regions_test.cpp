/*
 * Builds ParallelRegions on a 4 x 5 grid with 12 catchment cells and checks how the cells are
 * shared out among instances. create() works from the zone grid and, where there is one, a river
 * link grid; it fills the region grid, the ordered links, the send and receive lists and the cell
 * counts. A test therefore sets the control text, the extra grids and the number of instances
 * before create(), and release() must follow while the reader still exists. The last test covers
 * RiverLink and the order of its cells alone.
 */
#include "controlfile/parallel_regions.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "controlfile/derived_grid_fixture.h"

using korvo_test::DerivedGridFixture;
using korvo_test::N;

namespace {

// Row 1 lies outside the catchment; row 2 has a hole ("cell, nodata, cell").
const korvo_test::Rows kZone = {{N, N, N, N, N}, {1, N, 1, 1, 1}, {1, 1, 1, 1, 1}, {N, 1, 1, 1, N}};
const korvo_test::Rows kElevation = {{0, 0, 0, 0, 0}, {60, 0, 60, 60, 60}, {30, 50, 10, 40, 20}, {0, 5, 7, 6, 0}};

class ParallelRegionsTest : public ::testing::Test {
protected:
    ParallelRegionsTest() : f(kZone, kElevation) {}
    // Runs before the members are destroyed, so f.reader is still alive when the grids are given
    // back.
    ~ParallelRegionsTest() override { regions.release(f.reader); }

    // Row `row` of "MPIHelper" over all its positions, 0 included.
    std::vector<double> helperRow(int row) const {
        // Needs a control text that names MPIHelper, as helper is null without it. The end pointer
        // adds 1 because helperWidth is the last position, not the count.
        return std::vector<double>(regions.helper[row], regions.helper[row] + regions.helperWidth + 1);
    }

    DerivedGridFixture f;
    ParallelRegions regions;
};

std::vector<int> columnsOf(RiverLink& link) {
    std::vector<int> columns;
    for (const RiverLinkCell& cell : link.getCells()) columns.push_back(cell.column);
    return columns;
}

}  // namespace

TEST_F(ParallelRegionsTest, OneInstanceComputesEveryCellAndEveryLink) {
    // Link 2: the five cells of row 3; link 1: three cells of row 4.
    f.addGrid(3, "river_links", "links.asc", {{N, N, N, N, N}, {0, N, 0, 0, 0}, {2, 2, 2, 2, 2}, {N, 1.7, 1, 1, N}});
    // A link number is cut to a whole number, so the 1.7 joins link 1, and a 0 means no link. That
    // leaves the four cells of row 2 as regular cells beside 5 + 3 river cells.
    regions.create(f.reader, f.controlFileName, f.gridCount);

    EXPECT_EQ(f.values("MPIRegions"),
              (std::vector<double>{N, N, N, N, N, 0, N, 0, 0, 0, 0, 0, 0, 0, 0, N, 0, 0, 0, N}));
    EXPECT_EQ(f.registry.entry(regions.regionsIndex).fileName, "");
    // The regions are the only grid: no part reads a run-length code or a halo.
    EXPECT_EQ(f.reader.findGrid("MPIHelper", true), 0);
    EXPECT_EQ(f.reader.findGrid("MPIHalo", true), 0);

    ASSERT_EQ(regions.links.size(), 2u);  // the larger link first
    EXPECT_EQ(regions.links[0].linkNumber, 2);
    EXPECT_EQ(regions.links[0].cellCount, 5);
    EXPECT_EQ(columnsOf(regions.links[0]), (std::vector<int>{2, 4, 1, 5, 3}));  // downstream by elevation
    EXPECT_EQ(regions.links[1].linkNumber, 1);
    EXPECT_EQ(columnsOf(regions.links[1]), (std::vector<int>{3, 4, 2}));
    // Positions count from 0, so the third cell is at 2. It lies in column 2 and is the lowest of
    // its link, with elevation 5.
    const RiverLinkCell* last = regions.links[1].getLastCell();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->position, 2);
    EXPECT_EQ(last->row, 4);
    EXPECT_EQ(last->ownerInstance, 0);
    EXPECT_EQ(last->regionInstance, 0);
    EXPECT_EQ(regions.sendCells.at(0).cells.size(), 8u);
    EXPECT_EQ(regions.receiveCells.at(0).cells.size(), 8u);

    EXPECT_EQ(f.reader.run.firstRow, 1);
    EXPECT_EQ(f.reader.run.lastRow, 4);
    // 4 regular and 8 river cells; the list has one entry more than there are instances, here 0.
    EXPECT_EQ(regions.cellsPerInstance, (std::vector<int>{12, 0}));
    ASSERT_NE(regions.cellListA, nullptr);
    ASSERT_NE(regions.cellListB, nullptr);
    EXPECT_TRUE(regions.cellListA->cells.empty());
    EXPECT_TRUE(regions.cellListB->cells.empty());
    EXPECT_EQ(f.gridCount, 1);

    const std::string console = f.consoleText();
    for (const char* entry :
         {"MPI regular cells: 4\nMPI river cells: 8", "MPI num cells: 4 for instance: 0",
          " + link cells: 5 for river link 2", " + link cells: 3 for river link 1", "        total: 12 for instance 0"})
        EXPECT_NE(console.find(entry), std::string::npos) << entry << "\n" << console;
}

TEST_F(ParallelRegionsTest, WithoutRiverLinksEveryCellIsRegular) {
    regions.create(f.reader, f.controlFileName, f.gridCount);
    EXPECT_TRUE(regions.links.empty());
    EXPECT_NE(f.consoleText().find("MPI regular cells: 12\nMPI river cells: 0"), std::string::npos);
    EXPECT_EQ(regions.cellsPerInstance.at(0), 12);
}

// The run-length code and the halo are grids of the whole rectangle that no
// part reads: made when the control file names them (a point output, a write
// code), else never.
TEST_F(ParallelRegionsTest, HelperAndHaloAreMadeWhenTheControlFileNamesThem) {
    struct Case {
        const char* controlText;
        bool helper, halo;
    };
    for (const Case& c : {Case{"", false, false}, Case{"[special_output]\nMPIHelper\n", true, false},
                          Case{"[special_output]\nMPIHalo\n", false, true},
                          Case{"[special_output]\nMPIHalo MPIHelper\n", true, true}}) {
        SCOPED_TRACE(c.controlText);
        // A fresh model gives each case its own grid table and grid count.
        DerivedGridFixture model(kZone, kElevation);
        model.open(c.controlText);
        ParallelRegions made;
        made.create(model.reader, model.controlFileName, model.gridCount);
        EXPECT_EQ(model.reader.findGrid("MPIHelper", true) > 0, c.helper);
        EXPECT_EQ(model.reader.findGrid("MPIHalo", true) > 0, c.halo);
        EXPECT_EQ(made.helper != nullptr, c.helper);
        EXPECT_EQ(made.halo != nullptr, c.halo);
        EXPECT_EQ(model.gridCount, 1 + (c.helper ? 1 : 0) + (c.halo ? 1 : 0));
        for (int index : {made.helperIndex, made.haloIndex}) {
            if (index == 0) continue;
            const GridTableEntry& entry = model.registry.entry(index);
            EXPECT_EQ(entry.fileName, "");
            EXPECT_EQ(entry.outputMode, 0);
            EXPECT_EQ(entry.firstRow, 1);
            EXPECT_EQ(entry.lastRow, 4);
        }
        made.release(model.reader);
    }
}

// One instance: the code of each row's mask (leading nodata cells, then
// value and length of each run) and a halo without cells; row 2 needs 7
// positions in a grid of 5 columns, row 1 lies outside the catchment.
TEST_F(ParallelRegionsTest, HelperCodesTheRowsAndTheHaloOfOneInstanceIsEmpty) {
    f.open("[special_output]\nMPIHelper\nMPIHalo\n");
    regions.create(f.reader, f.controlFileName, f.gridCount);
    ASSERT_EQ(regions.helperIndex, regions.regionsIndex + 1);
    ASSERT_EQ(regions.haloIndex, regions.regionsIndex + 2);
    ASSERT_EQ(regions.helperWidth, 6);
    EXPECT_EQ(helperRow(1), (std::vector<double>{5, 0, 0, 0, 0, 0, 0}));
    // Row 2 reads cell, nodata, three cells: 0 leading nodata, then 0 for 1, nodata for 1 and 0
    // for 3. One position plus two for each of three runs makes 7, numbered 0 to 6, hence the
    // width of 6; shorter rows are filled up with 0.
    EXPECT_EQ(helperRow(2), (std::vector<double>{0, 0, 1, N, 1, 0, 3}));
    EXPECT_EQ(helperRow(3), (std::vector<double>{0, 0, 5, 0, 0, 0, 0}));
    // The nodata in front is counted in position 0, while the one behind is a run of its own.
    EXPECT_EQ(helperRow(4), (std::vector<double>{1, 0, 3, N, 1, 0, 0}));
    EXPECT_EQ(f.values("MPIHalo"), std::vector<double>(20, N));
}

// Two instances, seen from instance 0: instance 1 takes the first six cells
// from the north; the halo holds its cells next to a cell of instance 0.
TEST_F(ParallelRegionsTest, HaloHoldsTheNeighboursOfAnotherInstance) {
    f.open("[special_output]\nMPIHelper MPIHalo\n");
    // Set before create(), which shares the 12 cells as 6 and 6: instance 1 gets the four of row 2
    // and the first two of row 3.
    f.reader.run.instances.count = 2;
    f.reader.run.instances.rank = 0;
    regions.create(f.reader, f.controlFileName, f.gridCount);
    EXPECT_EQ(f.values("MPIRegions"),
              (std::vector<double>{N, N, N, N, N, 1, N, 1, 1, 1, 1, 1, 0, 0, 0, N, 0, 0, 0, N}));
    // Diagonal neighbours count: (3, 1) is in the halo because of (4, 2). The cell (2, 1) touches
    // nothing but its own instance and nodata, so it stays out.
    EXPECT_EQ(f.values("MPIHalo"), (std::vector<double>{N, N, N, N, N, N, N, 1, 1, 1, 1, 1, N, N, N, N, N, N, N, N}));
    EXPECT_EQ(helperRow(2), (std::vector<double>{0, 1, 1, N, 1, 1, 3}));
    EXPECT_EQ(helperRow(3), (std::vector<double>{0, 1, 2, 0, 3, 0, 0}));
}

TEST_F(ParallelRegionsTest, FailuresEndTheRun) {
    // 3e9 is above 2147483647, the largest 32-bit int, and is refused as a link number.
    f.addGrid(3, "river_links", "links.asc", {{N, N, N, N, N}, {0, N, 0, 0, 0}, {3e9, 0, 0, 0, 0}, {N, 0, 0, 0, N}});
    EXPECT_EQ(thrownCode([&] { regions.create(f.reader, f.controlFileName, f.gridCount); }), 3);
    EXPECT_NE(f.consoleText().find("invalid river link 3e+09 in links.asc at row 3, column 1"), std::string::npos)
        << f.consoleText();

    DerivedGridFixture full({{1}});
    // The fixture fills entries 1 and 2; naming the rest leaves no free entry for the region grid.
    for (int i = 3; i < kGridTableLimit; ++i) full.registry.entry(i).gridName = "taken";
    ParallelRegions none;
    EXPECT_EQ(thrownCode([&] { none.create(full.reader, full.controlFileName, full.gridCount); }), 12);
    EXPECT_NE(full.consoleText().find("when trying to create MPI-Regions: no free grid found in memory (at position "
                                      "1000)"),
              std::string::npos);
    // Cleared before the fixture's destructor, which unregisters each entry that still has a name.
    for (int i = 3; i < kGridTableLimit; ++i) full.registry.entry(i).gridName.clear();
}

TEST(RiverLink, CellsAndCount) {
    RiverLink link(4, 0);
    EXPECT_EQ(link.getLastCell(), nullptr);
    link.appendCell(RiverLinkCell(1, 2, 100.0, 4));
    link.appendCell(RiverLinkCell(2, 2, 90.0, 4));
    EXPECT_EQ(link.cellCount, 2);
    EXPECT_EQ(link.getLastCell()->row, 2);
    // Replaces the cells instead of adding to them, and the count follows: 2 becomes 1.
    link.setCells({RiverLinkCell(5, 5, 1.0, 4)});
    EXPECT_EQ(link.cellCount, 1);
    EXPECT_EQ(link.getLastCell()->row, 5);
    // The link number decides first, so link 3 goes before link 4 despite its lower elevation;
    // within a link the higher cell comes first. With both equal a cell is not before the other,
    // whatever its row and column, as a strict order for sorting requires.
    EXPECT_TRUE(RiverLinkCell::isBefore(RiverLinkCell(9, 9, 0.0, 3), RiverLinkCell(1, 1, 9.0, 4)));
    EXPECT_TRUE(RiverLinkCell::isBefore(RiverLinkCell(9, 9, 9.0, 4), RiverLinkCell(1, 1, 1.0, 4)));
    EXPECT_FALSE(RiverLinkCell::isBefore(RiverLinkCell(1, 1, 1.0, 4), RiverLinkCell(9, 9, 1.0, 4)));
}
