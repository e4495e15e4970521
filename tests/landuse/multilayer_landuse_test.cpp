/*
 * Checks how a multilayer land-use table is read from control-file text and how land-use layer
 * grids are then built from it. The first half passes small texts through TableRead, which keeps
 * either the table or the thrown code, and compares entries, defaults and messages. The second
 * half works on a 2 x 3 grid model: each cell of the "landuse" grid holds a position in the
 * multilayer table, and setUpLanduseLayers turns it into one grid per layer. Grids, layers and
 * table entries count from 1, and slot 0 has a meaning of its own.
 */
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "controlfile/table_reader_support.h"
#include "framework/grids/grid_registry.h"
#include "landuse/landuse_layer_grids.h"
#include "landuse/multilayer_landuse_entry.h"
#include "landuse/services_fixture.h"

namespace {

using Table = std::unique_ptr<MultilayerLanduseEntry[], void (*)(MultilayerLanduseEntry*)>;

// Reads the table in the constructor and turns a thrown int into `code`, so a test can check
// success and failure alike. After a throw the reset never happens and `table` stays null, so
// check `code` before using an entry.
struct TableRead {
    explicit TableRead(const std::string& content) : file(content) {
        try {
            table.reset(readMultilayerLanduseTable(file.cursor));
        } catch (int thrown) {
            code = thrown;
        }
    }
    korvo_test::ServicesFixture file;
    // The array comes from the reader and goes back through its matching delete function, which
    // the pointer carries as its deleter.
    Table table{nullptr, deleteMultilayerLanduseTable};
    int code = 0;
};

// Builds a control-file text whose announced count equals the number of strings given: two types
// yield the line "2 types". Cases that need a wrong count or a missing section write their text by
// hand instead.
std::string section(const std::vector<std::string>& types) {
    std::string text = "[landuse_table]\n0\n[multilayer_landuse]\n" + std::to_string(types.size()) + " types\n";
    for (const std::string& type : types) text += type + "\n";
    return text;
}

std::vector<int> layerCodes(const MultilayerLanduseEntry& entry) {
    std::vector<int> codes;
    // Layers run from 1 up to and including the layer count; index 0 is not a layer.
    for (int i = 1; i <= entry.getLayerCount(); ++i) codes.push_back(entry.getLayerCode(i));
    return codes;
}

}  // namespace

TEST(MultilayerLanduse, ReadsTheLayerCodesOfEachType) {
    struct Case {
        std::string type;
        std::vector<int> codes;
        double kExtinct, laiScale;
    };
    // Items left out of a block must come back as the defaults, 0.3 for k_extinct and 10 for
    // LAI_scale. The layer list may be split by commas, blanks or tabs and may run over several
    // lines. A word in it is passed over, while -9999 counts as a layer: "3,-9999" gives two
    // layers.
    const Case cases[] = {
        {"1 beech_over_grass { Landuse_Layers = 3, 7; k_extinct = 0.4; LAI_scale = 8; }", {3, 7}, 0.4, 8.0},
        {"1 blanks { Landuse_Layers = 3 7; }", {3, 7}, 0.3, 10.0},
        {"1 semicolon_free { Landuse_Layers = 3\t7 ; }", {3, 7}, 0.3, 10.0},
        {"1 word { Landuse_Layers = 3, forest, 7; }", {3, 7}, 0.3, 10.0},
        {"1 no_second { Landuse_Layers = 3,-9999; }", {3, -9999}, 0.3, 10.0},
        {"1 over_lines {\n  Landuse_Layers = 3,\n  7;\n  LAI_scale = 12;\n}", {3, 7}, 0.3, 12.0},
        {"1 items_first { k_extinct = 0.5;\n Landuse_Layers = 3, 7; }", {3, 7}, 0.5, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TableRead read(section({c.type}));
        ASSERT_EQ(read.code, 0) << read.file.console();
        const MultilayerLanduseEntry& e = read.table[1];
        // Entry 0 is no type: its code holds the number of types, here 1, and the types themselves
        // start at entry 1.
        EXPECT_EQ(read.table[0].getCode(), 1);
        EXPECT_EQ(e.getCode(), 1);
        EXPECT_EQ(e.codeAsRead, 1);
        EXPECT_EQ(layerCodes(e), c.codes);
        // Element 0 of the stored codes holds the layer count, so "3, 7" is kept as 2, 3, 7.
        EXPECT_EQ(e.layerCodes[0], static_cast<int>(c.codes.size()));
        EXPECT_EQ(e.originalLayerCodes, e.layerCodes);
        EXPECT_EQ(e.k_extinct, c.kExtinct);
        EXPECT_EQ(e.LAI_scale, c.laiScale);
        EXPECT_EQ(read.file.console(), "");
    }
}

// The announced count refers to types, not lines: "meadow" must land in entry 2 although blank
// lines stand before it.
TEST(MultilayerLanduse, BlankLinesBetweenTypesAreSkipped) {
    // An indented comment line leaves a blank or white-space-only line in the intern file.
    TableRead read(
        "[multilayer_landuse]\n2 types\n  \n4 forest { Landuse_Layers = 3, 7; }\n\t\r\n\n"
        "9 meadow { Landuse_Layers = 5 -9999; }\n");
    ASSERT_EQ(read.code, 0) << read.file.console();
    EXPECT_EQ(read.table[1].getCode(), 4);
    EXPECT_EQ(layerCodes(read.table[2]), (std::vector<int>{5, -9999}));
}

TEST(MultilayerLanduse, LayerCodeAccessorsGuardTheirIndex) {
    TableRead read(section({"4 forest { Landuse_Layers = 3, 7; }", "9 meadow { Landuse_Layers = 5 -9999; }"}));
    ASSERT_EQ(read.code, 0) << read.file.console();
    MultilayerLanduseEntry& e = read.table[2];
    EXPECT_EQ(e.getCode(), 9);
    EXPECT_EQ(e.name, "meadow");
    // Only the working code changes from 5 to 2; the original code must still read 5 below.
    e.setLayerCode(1, 2);
    e.setLayerCode(3, 8);  // beyond the layers: ignored
    EXPECT_EQ(layerCodes(e), (std::vector<int>{2, -9999}));
    EXPECT_EQ(e.getOriginalLayerCode(1), 5);
    // Index 0 must give nodata and not the layer count that is stored in that element.
    EXPECT_EQ(e.getLayerCode(0), -9999);
    EXPECT_EQ(e.getLayerCode(3), -9999);
    EXPECT_EQ(e.getOriginalLayerCode(3), -9999);
}

// A missing section is no error: no throw, no message and a null table, which setUpLanduseLayers
// accepts as "one layer only".
TEST(MultilayerLanduse, NoSectionNoTable) {
    TableRead read("[landuse_table]\n0\n");
    EXPECT_EQ(read.code, 0);
    EXPECT_EQ(read.table, nullptr);
    EXPECT_EQ(read.file.console(), "");
}

TEST(MultilayerLanduse, BadTypesEndTheRunWithOneClearEntry) {
    struct Case {
        const char* what;
        std::string content;
        std::string fatal;
        int code;
    };
    // Shared by the input and the expected message, since the message repeats the block as it was
    // read.
    const std::string unclosed = "1 forest { Landuse_Layers = 3, 7;";
    // Differing layer counts end with 111, a type without Landuse_Layers with 112, and the other
    // cases with 110. The messages are compared in full, so a changed wording in the reader has to
    // be changed here too.
    const Case cases[] = {
        {"different layer counts",
         section({"1 forest { Landuse_Layers = 3, 7; }", "2 meadow { Landuse_Layers = 3, 7, 9; }"}),
         "FATAL: \nThe numbers of landuse layers has to be equal for all multilayer-landuse types\n(here: "
         "multilayer-landuse type 2: 3 layers, but multilayer-landuse type 1: 2 layers)\n\n",
         111},
        {"type without its layer list", section({"1 forest { k_extinct = 0.4; }"}),
         "FATAL: multiple landuse table: parameter Landuse_Layers not found 1 forest { k_extinct = 0.4; }\n", 112},
        {"type line without a block", section({"1 forest"}),
         "FATAL: multiple landuse table: parameter Landuse_Layers not found 1 forest\n", 112},
        {"empty layer list", section({"1 forest { Landuse_Layers = ; }"}),
         "FATAL: multilayer_landuse_table code 1: some parameters could not be read\n"
         "1 forest { Landuse_Layers = ; }\n",
         110},
        {"layer code not whole", section({"1 forest { Landuse_Layers = 3.5, 7; }"}),
         "FATAL: multilayer_landuse_table code 1: some parameters could not be read\n"
         "1 forest { Landuse_Layers = 3.5, 7; }\n",
         110},
        {"extinction holding text", section({"1 forest { Landuse_Layers = 3; k_extinct = low; }"}),
         "FATAL: multilayer_landuse_table code 1: some parameters could not be read\n"
         "parameter \"k_extinct\" holds \"low\", which is not a number; accepted: 0..1e+18\n"
         "1 forest { Landuse_Layers = 3; k_extinct = low; }\n",
         110},
        {"type code not whole", section({"1.5 forest { Landuse_Layers = 3; }"}),
         "FATAL: multilayer_landuse_table entry 1: code \"1.5\" is not a whole number\n"
         "1.5 forest { Landuse_Layers = 3; }\n",
         110},
        {"block not closed", "[multilayer_landuse]\n1\n" + unclosed + "\n",
         "FATAL: multilayer_landuse_table entry 1: the block is not closed by \"}\" before the end of the file\n" +
             unclosed + "\n",
         110},
        {"fewer types than counted", "[multilayer_landuse]\n2\n1 forest { Landuse_Layers = 3; }\n\n",
         "FATAL: multilayer_landuse_table: only 1 of 2 multilayer-landuse types found before the end of the file", 110},
        {"more types counted than lines follow", "[multilayer_landuse]\n3000000\n1 forest { Landuse_Layers = 3; }\n",
         "FATAL: multilayer_landuse_table: 3000000 multilayer-landuse types announced, but only 1 lines follow in "
         "the control file",
         110},
        {"code given twice", section({"4 forest { Landuse_Layers = 3, 7; }", "4 meadow { Landuse_Layers = 5, 7; }"}),
         "FATAL: multilayer_landuse_table: multilayer-landuse type code 4 is given twice (forest and meadow)", 110},
        {"no types", "[multilayer_landuse]\n0\n",
         "FATAL: multilayer_landuse_table: at least one multilayer-landuse type is needed, the count is 0", 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableRead read(c.content);
        EXPECT_EQ(read.code, c.code);
        // Comparing the whole console text also proves that no second message follows the fatal
        // one.
        EXPECT_EQ(read.file.console(), shownEntries({c.fatal}));
        EXPECT_NE(read.file.diag.file().find("<line level=\"0\""), std::string::npos);
    }
}

namespace {

// A 2 x 3 model grid: the zone grid in entry 1 with its north-east cell outside
// the catchment, and a "landuse" grid of table positions in entry 2.
class LayerGrids : public ::testing::Test {
protected:
    // The services are pointed at this fixture's own registry before any grid is added, because
    // registration and lookup go through them.
    LayerGrids() {
        file.services.run.gridRegistry = &registry;
        file.services.run.nrows = 2;
        file.services.run.ncols = 3;
        file.services.run.nodata = -9999;
        add(1, "zone", {{1, 1, -9999}, {1, 1, 1}});
        add(2, "landuse", {{1, 2, 1}, {2, 2, 1}});
    }
    // Frees every named entry, including the layer grids that setUpLanduseLayers registered. An
    // entry with an empty name counts as free and is skipped, so a test must not leave a name on
    // an entry that has no grid.
    ~LayerGrids() override {
        for (int i = 1; i < kGridTableLimit; ++i) {
            if (registry.entry(i).gridName.empty()) continue;
            file.memory.freeMatrix(registry.entry(i).grid, 1, 2, 1, 3);
            file.services.unregisterGrid(i);
        }
    }
    // Grid indices start at 1 and those of `values` at 0, so values[0][2] lands in grid[1][3], the
    // north-east cell. The bounds must match those the destructor frees with.
    Grid add(int index, const std::string& name, const std::vector<std::vector<double>>& values) {
        Grid grid = file.memory.matrix(1, 2, 1, 3, 2);
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 3; ++c) grid[r][c] = values[r - 1][c - 1];
        file.services.registerGrid(index, name, grid, nullptr, 0, name, 0, 1, 2);
        return grid;
    }
    std::vector<std::vector<double>> values(Grid grid) {
        return {{grid[1][1], grid[1][2], grid[1][3]}, {grid[2][1], grid[2][2], grid[2][3]}};
    }
    // Two types after the code check: layer codes hold land-use positions.
    Table twoTypes() {
        TableRead read(section({"10 forest { Landuse_Layers = 2, 3; }", "20 meadow { Landuse_Layers = 1 -9999; }"}));
        // EXPECT is used because a fatal ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(read.code, 0) << read.file.console();
        // The explicit move is needed: a member of a local object is not moved by itself on
        // return, and the pointer cannot be copied.
        return std::move(read.table);
    }
    // Declared before `file`, so it is destroyed after it and the services never hold a pointer to
    // a dead registry.
    GridRegistry registry;
    korvo_test::ServicesFixture file;
};

}  // namespace

// Cell (1, 1) holds 1, so it takes forest's codes: 2 in layer 1 and 3 in layer 2. Cell (1, 2)
// holds 2, meadow, and gets 1 and nodata. Cell (1, 3) also holds 1 but lies outside the catchment,
// so both layers get nodata.
TEST_F(LayerGrids, EachLayerGetsTheLandUsePositionsOfItsTypes) {
    Table table = twoTypes();
    const LanduseLayers layers = setUpLanduseLayers(file.services, table.get());
    ASSERT_EQ(layers.layerCount, 2);
    // Slot 0 stands for the land-use grid itself in entry 2; layers 1 and 2 follow in the first
    // free entries.
    EXPECT_EQ(layers.indices, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(layers.createdIndices, (std::vector<int>{3, 4}));
    EXPECT_EQ(registry.entry(3).gridName, "landuse1");
    EXPECT_EQ(registry.entry(3).fileName, "landuse1");
    EXPECT_EQ(registry.entry(4).gridName, "landuse2");
    EXPECT_EQ(layers.grids[0], registry.entry(2).grid);
    EXPECT_EQ(layers.grids[2], registry.entry(4).grid);
    EXPECT_EQ(values(layers.grids[1]), (std::vector<std::vector<double>>{{2, 1, -9999}, {1, 1, 2}}));
    EXPECT_EQ(values(layers.grids[2]), (std::vector<std::vector<double>>{{3, -9999, -9999}, {-9999, -9999, 3}}));
}

// An instance beyond every int (1e308) is another instance too: it is
// compared as the number it is, never cast.
TEST_F(LayerGrids, CellsOfOtherInstancesGetNodata) {
    // Cells with 0 belong to this instance. Cells (1, 2) and (2, 3) would otherwise get 1 and 2 in
    // layer 1. This grid takes entry 3, which moves the layer grids to entries 4 and 5.
    add(3, "MPIRegions", {{0, 1, 0}, {0, 0, 1e308}});
    Table table = twoTypes();
    const LanduseLayers layers = setUpLanduseLayers(file.services, table.get());
    EXPECT_EQ(layers.createdIndices, (std::vector<int>{4, 5}));
    EXPECT_EQ(values(layers.grids[1]), (std::vector<std::vector<double>>{{2, -9999, -9999}, {1, 1, -9999}}));
}

TEST_F(LayerGrids, LayerGridsTakeOnlyFreeEntries) {
    add(4, "occupied", {{0, 0, 0}, {0, 0, 0}});
    Table table = twoTypes();
    const LanduseLayers layers = setUpLanduseLayers(file.services, table.get());
    EXPECT_EQ(layers.createdIndices, (std::vector<int>{3, 5}));
    EXPECT_EQ(registry.entry(4).gridName, "occupied");
    EXPECT_EQ(registry.entry(5).gridName, "landuse2");
}

// With a null table no grid is created: the land-use grid is renamed "landuse1" and fills both
// slot 0 and slot 1. Its file name stays "landuse", but a search for the grid name "landuse" now
// finds nothing.
TEST_F(LayerGrids, WithoutAMultilayerTableTheLandUseGridIsTheOnlyLayer) {
    const LanduseLayers layers = setUpLanduseLayers(file.services, nullptr);
    EXPECT_EQ(layers.layerCount, 1);
    EXPECT_EQ(layers.grids, (std::vector<Grid>{registry.entry(2).grid, registry.entry(2).grid}));
    EXPECT_TRUE(layers.createdIndices.empty());
    EXPECT_EQ(registry.entry(2).gridName, "landuse1");
    EXPECT_EQ(registry.entry(2).fileName, "landuse");
    EXPECT_EQ(file.services.findGrid("landuse", false), 0);
}

TEST_F(LayerGrids, WithoutALandUseGridThereAreNoLayers) {
    // Renaming hides the grid from the search by name, yet the entry stays in use and is still
    // freed at the end.
    registry.entry(2).gridName = "elevation";
    Table table = twoTypes();
    const LanduseLayers layers = setUpLanduseLayers(file.services, table.get());
    EXPECT_EQ(layers.layerCount, 0);
    EXPECT_TRUE(layers.grids.empty());
    EXPECT_EQ(file.services.findGrid("landuse1", false), 0);
}

TEST_F(LayerGrids, FailuresEndTheRunWithOneClearEntry) {
    Table table = twoTypes();
    // The table has two types, so 3 is one past its last position. The failed call must leave no
    // "landuse1" registered.
    file.services.run.gridRegistry->entry(2).grid[2][2] = 3;  // no multilayer position
    EXPECT_EQ(thrownCode([&] { setUpLanduseLayers(file.services, table.get()); }), 311);
    EXPECT_EQ(file.console(),
              "landuse grid cell (row 2, column 2) holds 3, which is no position of the multilayer-landuse table "
              "(1 to 2)\n");
    EXPECT_EQ(file.services.findGrid("landuse1", false), 0);

    // Makes the cell valid again, so that the next call gets as far as looking for a free entry.
    file.services.run.gridRegistry->entry(2).grid[2][2] = 1;
    for (int i = 3; i < kGridTableLimit; ++i) registry.entry(i).gridName = "full";
    // A separate capture keeps the second message apart from the first one, already on the
    // fixture's console.
    CapturedDiagnostics fullDiag;
    file.memory.diagnostics = fullDiag.stream();
    EXPECT_EQ(thrownCode([&] { setUpLanduseLayers(file.services, table.get()); }), 12);
    EXPECT_EQ(fullDiag.console(), "no free grid found in memory (at position 1000)\n\n");
    // These names must go before the fixture ends, or its destructor would try to free entries
    // that have no grid. The stream is put back as well, because `fullDiag` dies before the
    // fixture does.
    for (int i = 3; i < kGridTableLimit; ++i) registry.entry(i).gridName.clear();
    file.memory.diagnostics = file.diag.stream();
}
