/*
 * Checks how a region grid becomes ranked regions and blended weights, and which bad input ends
 * the run. A test lays out a small catchment, adds a region or weight grid if the case has one,
 * opens the control text and calls makeRegionWeightGrids, or rankRegions for the ranking alone.
 * Results are read back from the grids by name, from the files written and from the run's zone
 * tables. Those zone tables point into the RegionTables object, which therefore has to outlive
 * their use.
 */
#include "controlfile/region_grids.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "controlfile/derived_grid_fixture.h"

using korvo_test::DerivedGridFixture;
using korvo_test::N;

namespace {

// The size check is an ASSERT so that a wrong size leaves the helper before the loop can index
// past the shorter vector; the calling test itself goes on.
void expectNear(const std::vector<double>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < actual.size(); ++k) EXPECT_NEAR(actual[k], expected[k], 1e-6) << "cell " << k;
}

std::string transition(const std::string& metres) {
    return "[other]\n1\n[region_transition_distance]\n" + metres + "  transition distance [m]\n";
}

}  // namespace

TEST(RegionGrids, WithoutRegionGridTheCatchmentIsOneRegion) {
    DerivedGridFixture f({{1, 1}, {N, 1}});
    f.open(transition("20"));
    RegionTables tables;
    // With one region there is nothing to blend: the distance of 20 m is returned, the weight is 1
    // in the three catchment cells, and nodata stays nodata. No grid for a second region is made,
    // so gridCount ends at 2, the region grid and its weights.
    EXPECT_EQ(makeRegionWeightGrids(f.reader, f.cursor, tables, f.gridCount), 20.0);
    EXPECT_EQ(f.values("regression_regions"), (std::vector<double>{1, 1, N, 1}));
    EXPECT_EQ(f.values("regression_weights1"), (std::vector<double>{1, 1, N, 1}));
    EXPECT_EQ(f.reader.findGrid("regression_regions2", true), 0);
    EXPECT_EQ(f.reader.run.zoneTables.regionCount, 1);
    // The weights are named after the region grid, itself a derived grid.
    EXPECT_TRUE(f.written("zone.intern.r1"));
    EXPECT_TRUE(f.written("zone.intern.intern.w1"));
    EXPECT_EQ(f.gridCount, 2);
}

// Only the regional superposition reads the region and weight grids during
// the run: with its switch 0 the grids made here go once written, unless a
// section names them; a given grid stays in any case.
TEST(RegionGrids, WithoutTheSuperpositionTheMadeGridsGoOnceWritten) {
    const struct {
        const char* what;
        std::string superposition;
        bool regionsKept, weightsKept;
    } cases[] = {
        {"switched off", "[RegionalSuperposition]\n0 switch\n1440\n", false, false},
        {"switched on", "[RegionalSuperposition]\n1 switch\n1440\n", true, true},
        {"no section: reported by the superposition", "", true, true},
        {"a switch that is no whole number", "[RegionalSuperposition]\non\n", true, true},
        {"switched off, the weights named", "[RegionalSuperposition]\n0\n1440\n[special_output]\nregression_weights1\n",
         false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DerivedGridFixture f({{1, 1}, {N, 1}});
        f.open(transition("20") + c.superposition);
        RegionTables tables;
        makeRegionWeightGrids(f.reader, f.cursor, tables, f.gridCount);
        EXPECT_TRUE(f.written("zone.intern.r1"));
        EXPECT_TRUE(f.written("zone.intern.intern.w1"));
        // findGrid gives 0 for a grid that has gone, although its entry keeps the name and
        // gridCount stays 2.
        EXPECT_EQ(f.reader.findGrid("regression_regions", false) > 0, c.regionsKept);
        EXPECT_EQ(f.reader.findGrid("regression_weights1", false) > 0, c.weightsKept);
        // The entries stay the reader's; the region table stays.
        EXPECT_EQ(f.registry.entry(3).gridName, "regression_regions");
        EXPECT_EQ(f.registry.entry(4).gridName, "regression_weights1");
        EXPECT_EQ(f.gridCount, 2);
        EXPECT_EQ(f.reader.run.zoneTables.regionCount, 1);
        EXPECT_FALSE(f.cursor.stream.is_open());
    }
    // A region grid the control file gives is not the reader's to free.
    DerivedGridFixture f({{1, 1}, {N, 1}});
    f.addGrid(3, "regression_regions", "regions.asc", {{1, 1}, {5, 1}});
    f.open(transition("20") + "[RegionalSuperposition]\n0\n1440\n");
    RegionTables tables;
    makeRegionWeightGrids(f.reader, f.cursor, tables, f.gridCount);
    EXPECT_GT(f.reader.findGrid("regression_regions", false), 0);
    // The weights were still made by the reader, so they go even though the region grid stays.
    EXPECT_EQ(f.reader.findGrid("regression_weights1", false), 0);
}

TEST(RegionGrids, TwoRegionsBlendAcrossTheirBorder) {
    // Transition distance 30 m = 3 cells; row 2 lies outside the catchment.
    DerivedGridFixture f({{1, 1, 1, 1, 1, 1, 1}, {N, N, N, N, N, N, N}});
    f.addGrid(3, "regression_regions", "regions.asc", {{1, 1, 1, 1, 2, 2, 2}, {5, 5, 5, 5, 5, 5, 5}});
    f.open(transition("30"));
    RegionTables tables;
    makeRegionWeightGrids(f.reader, f.cursor, tables, f.gridCount);
    // The first weight grows with the distance d to the other region as d / (2 * 3 cells) + 0.5:
    // 0.667 at one cell, 0.833 at two, and 1 from three cells on. The second weight is the rest to
    // 1, so the blend is symmetric about the border.
    const double next = 1.0 / 6 + 0.5;  // one cell from the border
    const double second = 2.0 / 6 + 0.5;
    expectNear(f.values("regression_weights1"), {1, 1, second, next, next, second, 1, N, N, N, N, N, N, N});
    expectNear(f.values("regression_weights2"),
               {0, 0, 1 - second, 1 - next, 1 - next, 1 - second, 0, N, N, N, N, N, N, N});
    // Column 2 lies exactly 3 cells from region 2 and still names it, with weight 0; column 1 is 4
    // cells away and gets 0 for no second region. The 5s of row 2 lie outside the catchment and do
    // not count as a third region.
    EXPECT_EQ(f.values("regression_regions2"), (std::vector<double>{0, 2, 2, 2, 1, 1, 1, N, N, N, N, N, N, N}));
    EXPECT_EQ(f.values("regression_regions"), (std::vector<double>{1, 1, 1, 1, 2, 2, 2, N, N, N, N, N, N, N}));
    EXPECT_EQ(f.reader.findGrid("regression_regions3", true), 0);
    for (const char* file : {"regions.intern.w1", "regions.intern.r2", "regions.intern.w2"})
        EXPECT_TRUE(f.written(file)) << file;
    EXPECT_FALSE(f.written("zone.intern.r1"));
    // Counted are the first weights and the second regions and weights, not the region grid that
    // was given.
    EXPECT_EQ(f.gridCount, 3);
}

TEST(RegionGrids, ThreeRegionsShareTheWeights) {
    // Regions 1, 2, 3 side by side, transition distance 2 cells.
    DerivedGridFixture f({{1, 1, 1}});
    f.addGrid(3, "regression_regions", "regions.asc", {{1, 2, 3}});
    f.open(transition("20"));
    RegionTables tables;
    makeRegionWeightGrids(f.reader, f.cursor, tables, f.gridCount);
    // The number in a grid name is a rank within the cell, not a region code: weights1 belongs to
    // the cell's own region, weights2 and weights3 to the regions named in regions2 and regions3.
    // The three weights of a cell add up to 1, as in 0.7357 + 0.1676 + 0.0966.
    expectNear(f.values("regression_weights1"), {0.7357388503, 0.6869562088, 0.7357388503});
    expectNear(f.values("regression_weights2"), {0.1676369440, 0.1565218956, 0.0966242057});
    expectNear(f.values("regression_weights3"), {0.0966242057, 0.1565218956, 0.1676369440});
    // The nearer region comes first, so cell 3 lists 2 before 1. The middle cell is equally far
    // from both neighbours, gives them equal weights and lists the lower code first.
    EXPECT_EQ(f.values("regression_regions2"), (std::vector<double>{2, 1, 1}));
    EXPECT_EQ(f.values("regression_regions3"), (std::vector<double>{3, 3, 2}));
    EXPECT_EQ(f.gridCount, 5);
}

TEST(RegionGrids, GivenWeightGridAndTinyTransitionDistance) {
    DerivedGridFixture f({{1, 1}});
    f.addGrid(3, "regression_regions", "regions.asc", {{4, 9}});
    f.addGrid(4, "regression_weights1", "w1.asc", {{0.3, 0.3}});
    f.open(transition("0"));  // taken as 0.01 m: no blending
    RegionTables tables;
    makeRegionWeightGrids(f.reader, f.cursor, tables, f.gridCount);
    // A given weight grid is neither recomputed nor written, even though 0.3 and the second weight
    // 0 do not add up to 1.
    EXPECT_EQ(f.values("regression_weights1"), (std::vector<double>{0.3, 0.3}));
    EXPECT_EQ(f.values("regression_weights2"), (std::vector<double>{0, 0}));
    EXPECT_EQ(f.values("regression_regions2"), (std::vector<double>{0, 0}));
    EXPECT_FALSE(f.written("regions.intern.w1"));
    EXPECT_EQ(f.gridCount, 2);
}

TEST(RankRegions, TablesInAscendingOrderOfCodes) {
    DerivedGridFixture f({{1, 1, 1}, {1, 1, N}});
    f.addGrid(3, "regression_regions", "regions.asc", {{7, 7, 3}, {7, 3, 3}});
    RegionTables tables;
    rankRegions(f.reader, 3, tables);
    ASSERT_EQ(f.reader.run.zoneTables.regionCount, 2);
    EXPECT_EQ(f.reader.run.zoneTables.maxRegionCode, 7);
    // Indexed by region code: code 3 has rank 1, code 7 has rank 2, and codes that do not occur
    // map to 0.
    EXPECT_EQ(tables.codeMap, (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 2}));
    // The run holds pointers into these vectors, so resizing or destroying tables would leave them
    // dangling.
    EXPECT_EQ(f.reader.run.zoneTables.regionCodeMap, tables.codeMap.data());
    EXPECT_EQ(f.reader.run.zoneTables.regionTable, tables.regions.data());
    // Records are indexed by rank, from 1. Cell (2,3) also carries code 3 but lies outside the
    // catchment, so it does not count.
    const RegionRecord& three = tables.regions[1];  // cells (1,3) and (2,2)
    EXPECT_EQ(three.cellCount, 2);
    EXPECT_DOUBLE_EQ(three.meanRowExact, 1.5);
    EXPECT_DOUBLE_EQ(three.meanColumnExact, 2.5);
    // The whole-number means are cut, not rounded up: 1.5 gives row 1 and 2.5 gives column 2.
    EXPECT_EQ(three.meanRow, 1);
    EXPECT_EQ(three.meanColumn, 2);
    const RegionRecord& seven = tables.regions[2];  // cells (1,1), (1,2), (2,1)
    EXPECT_EQ(seven.cellCount, 3);
    EXPECT_DOUBLE_EQ(seven.meanRowExact, 4.0 / 3);
    EXPECT_DOUBLE_EQ(seven.meanColumnExact, 4.0 / 3);
    EXPECT_NE(f.consoleText().find("ranking regions from regions.asc for defaults"), std::string::npos);
}

TEST(RegionGrids, BadRegionGridsAndSectionsEndTheRun) {
    std::vector<double> codes31;
    for (int k = 1; k <= 31; ++k) codes31.push_back(k);
    const struct {
        const char* what;
        // As 0 is the marker for the 31 codes, the case named code 0 puts 0.5 in the cell, which
        // is below the lowest valid code 1.
        double badCode;  // at cell (1,1); 0: the 31 codes below
        std::string intern;
        int code;
        const char* message;
    } cases[] = {
        {"code 0", 0.5, transition("20"), 3,
         "invalid region code in regions.asc!\n (codes has to be between 1 and 32767)!\n"},
        {"nodata inside", N, transition("20"), 3, "invalid region code in regions.asc!"},
        {"code too large", 32768, transition("20"), 3, "invalid region code in regions.asc!"},
        {"31 regions", 0, transition("20"), 4, "too much zones in regions.asc, (max. 30)!\n"},
        {"no section", 1, "[other]\n1\n", 17, "[region_transition_distance]; (EOF)not found!"},
        {"no value", 1, "[region_transition_distance]\nfar\n", 17,
         "transition distance (if or if not using a region grid) ; defaultsnot found!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DerivedGridFixture f({std::initializer_list<double>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                            1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}});
        Grid regions = f.addGrid(3, "regression_regions", "regions.asc", {{}});
        // Grid columns start at 1 and the vector at 0. The 31 distinct codes pass the limit of 30
        // by one.
        for (int j = 1; j <= 31; ++j) regions[1][j] = c.badCode == 0 ? codes31[static_cast<std::size_t>(j - 1)] : 1;
        if (c.badCode != 0) regions[1][1] = c.badCode;
        f.open(c.intern);
        RegionTables tables;
        EXPECT_EQ(thrownCode([&] { makeRegionWeightGrids(f.reader, f.cursor, tables, f.gridCount); }), c.code);
        EXPECT_NE(f.consoleText().find(c.message), std::string::npos) << f.consoleText();
    }
}

TEST(RegionGrids, MissingInternFileEndsTheRun) {
    DerivedGridFixture f({{1}});
    f.controlFileName = f.dir.file("missing.intern");
    RegionTables tables;
    EXPECT_EQ(thrownCode([&] { makeRegionWeightGrids(f.reader, f.cursor, tables, f.gridCount); }), 28);
    EXPECT_NE(f.consoleText().find("error opening " + f.dir.file("missing.intern")), std::string::npos);
}
