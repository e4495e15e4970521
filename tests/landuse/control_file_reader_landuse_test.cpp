// The land use of the toy catchment through the staged reader: the tables of
// stage 3, the code check and the layers of stage 13, the vegetation parameter
// grids of stage 14 and the plant-available water that follows the root depth.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "controlfile/toy_catchment.h"
#include "landuse/landuse_entry.h"
#include "landuse/multilayer_landuse_entry.h"
#include "support/held_cells.h"

using korvo_test::readFile;
using korvo_test::replaced;
using korvo_test::toyDirectory;
using korvo_test::ToyRun;

namespace {

constexpr double nd = -9999.0;
using Rows = std::vector<std::vector<double>>;

// The grid of the name after the stages, rows 1..5 and columns 1..6.
Rows gridValues(ToyRun& run, const std::string& name) {
    const int index = run.reader->services.findGrid(name, true);
    EXPECT_GT(index, 0) << name;
    if (index == 0) return {};
    const Grid grid = run.table.entry(index).grid;
    Rows rows;
    for (int r = 1; r <= 5; ++r) {
        rows.emplace_back();
        for (int c = 1; c <= 6; ++c) rows.back().push_back(korvo_test::heldCell(grid, r, c, 6, nd));
    }
    return rows;
}

void expectGrid(ToyRun& run, const std::string& name, const Rows& expected) {
    const Rows actual = gridValues(run, name);
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (std::size_t r = 0; r < expected.size(); ++r)
        for (std::size_t c = 0; c < expected[r].size(); ++c)
            EXPECT_NEAR(actual[r][c], expected[r][c], 1e-9) << name << " row " << r + 1 << ", column " << c + 1;
}

// Land-use positions of the toy's land-use grid: codes 10 forest, 20
// grassland, 30 crop and 40 water stand at positions 1 to 4 of the table.
const Rows kPositions = {
    {nd, 1, 1, 2, nd, nd}, {1, 1, 2, 3, 3, nd}, {nd, 2, 3, 3, 4, 3}, {nd, nd, 3, 4, 4, nd}, {nd, nd, nd, nd, nd, nd}};

// A value per land use (index 1..4 = position) on the cells of kPositions.
Rows perLanduse(const std::vector<double>& value) {
    Rows rows = kPositions;
    for (auto& row : rows)
        for (double& cell : row)
            if (cell != nd) cell = value[static_cast<int>(cell)];
    return rows;
}

}  // namespace

TEST(ControlFileReaderLanduse, ToyCatchmentGetsOneVegetationLayerForTheStartDate) {
    ToyRun run;
    ASSERT_EQ(run.runStages(), 0) << run.console();
    const LanduseEntry* table = run.reader->parameterTables().landuse;
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table[0].code, 4);
    const char* names[] = {"", "forest", "grassland", "crop", "water"};
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(table[i].getCode(), 10 * i);
        EXPECT_STREQ(table[i].getName(), names[i]);
    }
    EXPECT_EQ(table[3].getMethod(), kLanduseLineForm);
    EXPECT_EQ(run.reader->parameterTables().multilayerLanduse, nullptr);
    EXPECT_NE(run.console().find("10 replaced by 1 ...\n20 replaced by 2 ...\n30 replaced by 3 ...\n"
                                 "40 replaced by 4 ...\n"),
              std::string::npos);

    // 1 January 2001: every curve is at its first fix point's value; the
    // crop's resistances come from its monthly values (80 s/m in December and
    // January), the water's root depth and roughness are raised to 0.01 m.
    expectGrid(run, "landuse1", kPositions);
    expectGrid(run, "albedo", perLanduse({0, 0.12, 0.25, 0.2, 0.08}));
    expectGrid(run, "leaf_area_index1", perLanduse({0, 9, 0.5, 0.5, 0}));
    expectGrid(run, "root_depth1", perLanduse({0, 1.0, 0.3, 0.2, 0.01}));
    expectGrid(run, "RoughnessLength1", perLanduse({0, 1.5, 0.02, 0.02, 0.01}));
    expectGrid(run, "SurfaceCanopyResistance1", perLanduse({0, 80, 80, 80, 0}));
    expectGrid(run, "SurfaceIntercepResistance1", perLanduse({0, 20, 20, 20, 20}));
    expectGrid(run, "SurfaceEvaporationResistance", perLanduse({0, 200, 200, 80, 0}));
    // No output of the toy asks for vegetation-period sums: the period's
    // grids are not made.
    for (const char* name : {"VegetationStart1", "VegetationStop1", "VegetationDuration1"})
        EXPECT_EQ(run.reader->services.findGrid(name, true), 0) << name;

    // The plant-available water [mm] joins with the root depth of layer 1:
    // field capacity [vol-%] x root depth [m] x 10.
    const Rows soils = {{nd, 20, 20, 25, nd, nd},
                        {20, 20, 25, 25, 25, nd},
                        {nd, 20, 25, 25, 25, 25},
                        {nd, nd, 25, 25, 25, nd},
                        {nd, nd, nd, nd, nd, nd}};
    const Rows depths = gridValues(run, "root_depth1");
    Rows water = soils;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 6; ++c)
            if (water[r][c] != nd) water[r][c] = soils[r][c] * depths[r][c] * 10.0;
    expectGrid(run, "available_soil_moisture", water);
}

TEST(ControlFileReaderLanduse, ToyCatchmentWithMultilayerLandUseGetsTwoLayers) {
    const std::string multilayer = readFile(toyDirectory() + "/multilayer_landuse.ctl");
    ToyRun run(replaced(ToyRun::toyControlText(), "[landuse_table]", multilayer + "[landuse_table]"));
    ASSERT_EQ(run.runStages(), 0) << run.console();
    const MultilayerLanduseEntry* types = run.reader->parameterTables().multilayerLanduse;
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types[0].code, 4);
    EXPECT_EQ(types[1].k_extinct, 0.4);
    EXPECT_EQ(types[1].LAI_scale, 8.0);
    EXPECT_EQ(types[2].k_extinct, 0.3);
    EXPECT_EQ(run.landuse->layerCount(), 2);
    // Layer codes as land-use positions; "20 -9999" are two layers.
    EXPECT_EQ(types[1].getLayerCode(1), 1);
    EXPECT_EQ(types[1].getLayerCode(2), 2);
    EXPECT_EQ(types[2].getLayerCode(1), 2);
    EXPECT_EQ(types[2].getLayerCode(2), -9999);
    EXPECT_NE(run.console().find("Code replacement in MultiLayer-Landuse 1: changed Layer-Code #2 from 20 to 2\n"),
              std::string::npos);

    // "landuse" keeps its name and holds the multilayer positions; the layers
    // are grids of their own.
    expectGrid(run, "landuse", kPositions);
    expectGrid(run, "landuse1", kPositions);
    Rows secondLayer = kPositions;
    for (auto& row : secondLayer)
        for (double& cell : row) cell = cell == 1 ? 2 : nd;  // grass under the forest only
    expectGrid(run, "landuse2", secondLayer);
    expectGrid(run, "leaf_area_index1", perLanduse({0, 9, 0.5, 0.5, 0}));
    Rows grassUnderForest = secondLayer;
    for (auto& row : grassUnderForest)
        for (double& cell : row)
            if (cell != nd) cell = 0.5;
    expectGrid(run, "leaf_area_index2", grassUnderForest);
    EXPECT_GT(run.reader->services.findGrid("RoughnessLength2", true), 0);
}

TEST(ControlFileReaderLanduse, LandUseGridReadAgainHoldsPositionsBeforeTheStepUsesIt) {
    ToyRun run(replaced(ToyRun::toyControlText(), "landuse.asc   landuse   0",
                        "landuse.asc   landuse   0   periodicity = 1 D 1"));
    ASSERT_EQ(run.runStages(), 0) << run.console();
    // The file of the first day: the two forest cells of row 1 are crop now.
    korvo_test::writeFile(run.file("input/landuse.asc_2001010100"),
                          "ncols 6\nnrows 5\nxllcorner 1000\nyllcorner 2000\ncellsize 100\nNODATA_value -9999\n"
                          "-9999 30 30 20 -9999 -9999\n10 10 20 30 30 -9999\n-9999 20 30 30 40 30\n"
                          "-9999 -9999 30 40 40 -9999\n-9999 -9999 -9999 -9999 -9999 -9999\n");
    run.reader->updatePeriodicGrids(StepDate{2001, 1, 1, 0}, 60);
    Rows expected = kPositions;
    expected[0][1] = expected[0][2] = 3;
    expectGrid(run, "landuse1", expected);
}
