/*
 * Checks how makeSoilGrids turns a grid of soil table positions into grids of available soil
 * moisture, hydraulic conductivity and fillable porosity. The fixture registers the soil types of
 * a 2 x 2 catchment; a test then adds or alters input grids, makes one call and reads the results
 * back by grid name, row by row, with N where a cell has no value. gridCount and the written files
 * tell derived grids from those that were skipped or already there.
 */
#include "controlfile/soil_grids.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "controlfile/derived_grid_fixture.h"
#include "controlfile/soil_entry.h"
#include "framework/diagnostics/exit_codes.h"

using korvo_test::DerivedGridFixture;
using korvo_test::N;

namespace {

// Two soil types: FCap [vol-%], mSB [vol-%], ksat_topmodel [m/s].
std::vector<SoilEntry> twoSoils() {
    // The values in soil_types index this vector directly, so the entry at position 0 is what puts
    // sand at 1 and loam at 2.
    return {SoilEntry(2), SoilEntry(1, "sand", 20, 40, 1e-5, 0.0), SoilEntry(2, "loam", 30, 50, 2e-6, 0.0)};
}

// 2 x 2 catchment with one cell outside; "soil_types" holds table positions.
class SoilGridsTest : public ::testing::Test {
protected:
    SoilGridsTest() : f({{1, 1}, {N, 1}}) { f.addGrid(3, "soil_types", "soil.asc", {{1, 2}, {N, 2}}); }
    DerivedGridFixture f;
    std::vector<SoilEntry> table = twoSoils();
};

}  // namespace

TEST_F(SoilGridsTest, ValuesOfTheSoilEntryOfEachCell) {
    // Root depth [m]; the last catchment cell has none.
    f.addGrid(4, "root_depth1", "root_depth1", {{1.5, 0.5}, {N, N}});
    makeSoilGrids(f.reader, table.data(), f.gridCount);
    // 1.5 * 20 * 10 = 300 for sand and 0.5 * 30 * 10 = 150 for loam. The third cell lies outside
    // the catchment; the fourth has a soil but no root depth, so it is N here and filled in the
    // two grids below.
    EXPECT_EQ(f.values("available_soil_moisture"), (std::vector<double>{300, 150, N, N}));
    EXPECT_EQ(f.values("hydraulic_conductivity"), (std::vector<double>{1e-5, 2e-6, N, 2e-6}));
    EXPECT_EQ(f.values("fillable_porosity"), (std::vector<double>{0.4, 0.5, N, 0.5}));
    EXPECT_EQ(f.fileName("available_soil_moisture"), "soil.intern.fk");
    for (const char* file : {"soil.intern.fk", "soil.intern.k", "soil.intern.na"}) EXPECT_TRUE(f.written(file)) << file;
    EXPECT_EQ(f.gridCount, 3);
}

TEST_F(SoilGridsTest, WithoutRootDepthTheAvailableSoilMoistureIsSkipped) {
    f.addGrid(4, "hydraulic_conductivity", "k.asc", {{7, 7}, {7, 7}});
    makeSoilGrids(f.reader, table.data(), f.gridCount);
    EXPECT_EQ(f.reader.findGrid("available_soil_moisture", true), 0);
    EXPECT_NE(f.consoleText().find("available_soil_moisture is not computed: the grid root_depth1 does not exist"),
              std::string::npos);
    // A conductivity grid that is already registered keeps its values, so only the porosity is
    // derived and counted.
    EXPECT_EQ(f.values("hydraulic_conductivity"), (std::vector<double>{7, 7, 7, 7}));
    EXPECT_EQ(f.values("fillable_porosity"), (std::vector<double>{0.4, 0.5, N, 0.5}));
    EXPECT_FALSE(f.written("soil.intern.k"));
    EXPECT_EQ(f.gridCount, 1);
}

TEST_F(SoilGridsTest, CellWithoutTablePositionEndsTheRun) {
    // Grid indices start at 1; position 3 is one past loam, the last entry.
    f.registry.entry(3).grid[2][2] = 3;
    EXPECT_EQ(thrownCode([&] { makeSoilGrids(f.reader, table.data(), f.gridCount); }), exit_code::kSoilTypeCode);
    EXPECT_NE(f.consoleText().find("soil type 3 in grid soil.asc at row 2, column 2 is no entry of the soil table"),
              std::string::npos);
}

TEST(SoilGrids, NothingWithoutSoilTypes) {
    DerivedGridFixture f({{1}});
    std::vector<SoilEntry> table = twoSoils();
    makeSoilGrids(f.reader, table.data(), f.gridCount);
    EXPECT_EQ(f.gridCount, 0);
}
