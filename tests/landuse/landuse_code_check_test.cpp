/*
 * Checks how the codes of a 2 x 3 land-use grid are compared with small hand-made tables and
 * replaced in place by table positions. A test fills the tables and the grid, runs the check
 * through the fixture and compares the cells, the layer codes, the code thrown and the console
 * text. The check has to run first, because it also turns the layer codes of the multilayer table
 * into positions, once; the layer grids and later re-reads of the grid build on that. Since the
 * cells are overwritten, a test that plays a new reading puts codes into the same grid again.
 */
#include "landuse/landuse_code_check.h"

#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "controlfile/table_reader_support.h"
#include "framework/grids/grid_file_options.h"
#include "framework/grids/grid_registry.h"
#include "landuse/landuse_entry.h"
#include "landuse/landuse_layer_grids.h"
#include "landuse/multilayer_landuse_entry.h"
#include "landuse/services_fixture.h"

namespace {

using Values = std::vector<std::vector<double>>;

// The rule of 71 dashes that frames the error messages.
const std::string kRule(71, '-');

// One multilayer type: its code and its layer codes as read.
struct Type {
    int code;
    // A layer code of -9999 means no layer at that place, but it still counts as one of the type's
    // layers.
    std::vector<int> layers;
};

// A 2 x 3 model grid: the zone grid in entry 1 with its north-east cell outside
// the catchment, the land-use grid "landuse" (file "landuse.asc") in entry 2.
class LanduseCodeCheck : public ::testing::Test {
protected:
    // The registry and the grid size are put into the run before the first grid is added. The
    // handle of the land-use grid is kept: it shares its cells with registry entry 2, so the tests
    // see what the check writes.
    LanduseCodeCheck() {
        services().run.gridRegistry = &registry;
        services().run.nrows = 2;
        services().run.ncols = 3;
        services().run.nodata = -9999;
        add(1, "zone", "zone.asc", {{1, 1, -9999}, {1, 1, 1}});
        landuse = add(2, "landuse", "landuse.asc", {{0, 0, 0}, {0, 0, 0}});
    }
    // Each matrix is freed through its registry entry, so this has to come before the entry is
    // unregistered. Only entries 1 and 2 are covered; a test that creates further grids releases
    // them itself.
    ~LanduseCodeCheck() override {
        for (int i = 1; i <= 2; ++i) {
            file.memory.freeMatrix(registry.entry(i).grid, 1, 2, 1, 3);
            file.services.unregisterGrid(i);
        }
    }
    PartServices& services() { return file.services; }
    Grid add(int index, const std::string& name, const std::string& fileName, const Values& values) {
        Grid grid = file.memory.matrix(1, 2, 1, 3, 2);
        file.services.registerGrid(index, fileName, grid, nullptr, 0, name, 0, 1, 2);
        set(grid, values);
        return grid;
    }
    // The grids count rows and columns from 1, the nested vectors from 0.
    static void set(Grid grid, const Values& values) {
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 3; ++c) grid[r][c] = values[r - 1][c - 1];
    }
    Values values() const {
        return {{landuse[1][1], landuse[1][2], landuse[1][3]}, {landuse[2][1], landuse[2][2], landuse[2][3]}};
    }
    // Entry 0 carries the number of land uses in its code and the land uses follow from 1. An
    // empty list still gives a table of one entry with the count 0, not a null pointer.
    void useLanduseCodes(const std::vector<int>& codes) {
        landuseTable.reset(new LanduseEntry[codes.size() + 1]);
        landuseTable[0].code = static_cast<int>(codes.size());
        for (std::size_t i = 0; i < codes.size(); ++i) landuseTable[i + 1].code = codes[i];
    }
    void useTypes(const std::vector<Type>& types) {
        multilayerTable.reset(new MultilayerLanduseEntry[types.size() + 1]);
        multilayerTable[0].code = static_cast<int>(types.size());
        for (std::size_t j = 0; j < types.size(); ++j) {
            MultilayerLanduseEntry& type = multilayerTable[j + 1];
            type.code = types[j].code;
            type.layerCount = static_cast<int>(types[j].layers.size());
            // The layer codes have the same form as the tables, with the count in front: {4, 5} is
            // stored as {2, 4, 5}. The original codes are a copy, because the check overwrites the
            // working ones.
            type.layerCodes.assign(1, type.layerCount);
            type.layerCodes.insert(type.layerCodes.end(), types[j].layers.begin(), types[j].layers.end());
            type.originalLayerCodes = type.layerCodes;
        }
    }
    // The land-use table and, unless there are no types, the multilayer table.
    void useTables(const std::vector<int>& codes, const std::vector<Type>& types) {
        useLanduseCodes(codes);
        // Without types the pointer becomes null, which is how the check is told that there is no
        // multilayer table. The reset also removes the table of a preceding case.
        if (types.empty())
            multilayerTable.reset();
        else
            useTypes(types);
    }
    // Gives the code thrown, or -1 if the check returns normally.
    int check() {
        return thrownCode([&] { checkLanduseCodes(services(), 2, landuseTable.get(), multilayerTable.get()); });
    }
    std::vector<int> layerCodes(int type) const {
        std::vector<int> codes;
        for (int k = 1; k <= multilayerTable[type].getLayerCount(); ++k)
            codes.push_back(multilayerTable[type].getLayerCode(k));
        return codes;
    }

    // Declared before the services that point to it, so it is destroyed after them.
    GridRegistry registry;
    korvo_test::ServicesFixture file;
    Grid landuse = nullptr;
    std::unique_ptr<LanduseEntry[]> landuseTable;
    std::unique_ptr<MultilayerLanduseEntry[]> multilayerTable;
};

// Builds the message for a cell value that cannot be used. The value is a double so that fractions
// appear as they are, 6 as "6" and 3.5 as "3.5". The text in `table` has to bring its own line
// end.
std::string missing(double value, const std::string& table) {
    std::ostringstream text;
    text << "\n" << kRule << "\nland use " << value << " in grid landuse.asc (landuse)\n" << table << kRule << "\n\n\n";
    return text.str();
}

}  // namespace

TEST_F(LanduseCodeCheck, CodesBecomeTablePositionsOrEndTheRun) {
    struct Case {
        std::string what;
        std::vector<int> landuseCodes;
        std::vector<Type> types;  // empty: no multilayer table
        Values grid;
        int exitCode;
        Values after;         // the grid after the check
        std::string console;  // the entries, each followed by a line end
    };
    const std::string checking = "1.: checking codes in land use grid\n";
    // Logged only after every cell has passed the check, so its presence in an expected text shows
    // how far the run came.
    const std::string replacing = "2.:replacing codes in land use grid landuse.asc\n";
    const std::string notInLanduse = "is not present in the land use table in the control file \n";
    // Code 31 stands for a cell value that is no land-use code, 311 for one that is no multilayer
    // code and 312 for a layer code that cannot be used. With 31 and 311 the grid keeps its codes,
    // as nothing is replaced before the check is through. In the multilayer case the replacement
    // goes through the land-use table first and the types second: 5 becomes 1 in both types before
    // 4 becomes 2, hence the order of the console lines.
    const Case cases[] = {
        {"codes 1, 2, 3 in table order",
         {1, 2, 3},
         {},
         {{1, 2, 3}, {3, 2, 1}},
         -1,
         {{1, 2, 3}, {3, 2, 1}},
         checking + replacing},
        {"codes 5 and 7; an earlier 1 outside is not replaced",
         {5, 7},
         {},
         {{5, 7, 1}, {7, 7, 5}},
         -1,
         {{1, 2, 1}, {2, 2, 1}},
         checking + replacing + "5 replaced by 1 ...\n7 replaced by 2 ...\n"},
        {"cells outside the catchment are replaced but not checked",
         {5, 7},
         {},
         {{5, 5, 7}, {5, 5, 5}},
         -1,
         {{1, 1, 2}, {1, 1, 1}},
         checking + replacing + "5 replaced by 1 ...\n7 replaced by 2 ...\n"},
        {"outside cells need no code",
         {5},
         {},
         {{5, 5, 4.5}, {5, 5, 5}},
         -1,
         {{1, 1, 4.5}, {1, 1, 1}},
         checking + replacing + "5 replaced by 1 ...\n"},
        {"a code without an entry",
         {5, 7},
         {},
         {{5, 7, 5}, {5, 6, 5}},
         31,
         {{5, 7, 5}, {5, 6, 5}},
         checking + missing(6, notInLanduse)},
        {"a code with a fraction is never taken as another code",
         {3, 5},
         {},
         {{3, 5, 3}, {3.5, 3, 3}},
         31,
         {{3, 5, 3}, {3.5, 3, 3}},
         checking + missing(3.5, "is not a whole number \n")},
        {"an empty table",
         {},
         {},
         {{1, 1, 1}, {1, 1, 1}},
         31,
         {{1, 1, 1}, {1, 1, 1}},
         checking + missing(1, notInLanduse)},
        {"multilayer codes become multilayer positions",
         {5, 4},
         {{20, {4, 5}}, {10, {5, -9999}}},
         {{10, 20, -9999}, {20, 10, 10}},
         -1,
         {{2, 1, -9999}, {1, 2, 2}},
         checking + replacing + "20 replaced by 1 ...\n10 replaced by 2 ...\n" +
             "Code replacement in MultiLayer-Landuse 1: changed Layer-Code #2 from 5 to 1\n"
             "Code replacement in MultiLayer-Landuse 2: changed Layer-Code #1 from 5 to 1\n"
             "Code replacement in MultiLayer-Landuse 1: changed Layer-Code #1 from 4 to 2\n"},
        {"a code that is no multilayer code",
         {5, 4},
         {{20, {4, 5}}},
         {{20, 20, 20}, {20, 5, 20}},
         311,
         {{20, 20, 20}, {20, 5, 20}},
         checking + missing(5, "is not present in the multilayer-landuse-table in the control file \n")},
        {"a layer code that is no land-use code",
         {5, 4},
         {{1, {4, 5}}, {2, {5, 6}}},
         {{1, 2, 1}, {1, 1, 1}},
         312,
         {{1, 2, 1}, {1, 1, 1}},
         checking + replacing + "\n" + kRule +
             "\nError: not all layer codes from landuse 2 from "
             "MultiLayer_Landuse-Table\nare present in the landuse-table in the control file: Here, code 6 is "
             "missing.\n" +
             kRule + "\n\n\n"},
        {"a type without a first layer",
         {5, 4},
         {{1, {4, 5}}, {2, {-9999, 5}}},
         {{1, 1, 1}, {1, 1, 1}},
         312,
         {{1, 1, 1}, {1, 1, 1}},
         checking + replacing + "\n\n" + kRule +
             "\nError: the first Layer code of each MultiLayer-Landuse Entry "
             "\nmust be a valid entry (not 9999 or larger):\nHere, line 2 contains -9999 as first layer code.\n" +
             kRule + "\n\n\n"},
    };
    // The loop uses EXPECT and not ASSERT, so a failing case still reaches the line that puts the
    // diagnostics back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A log of its own for each case, so the console text can be compared as a whole.
        CapturedDiagnostics log;
        file.memory.diagnostics = log.stream();
        useTables(c.landuseCodes, c.types);
        set(landuse, c.grid);
        EXPECT_EQ(check(), c.exitCode);
        EXPECT_EQ(values(), c.after);
        EXPECT_EQ(log.console(), c.console);
        // The log ends with this pass of the loop, so the services must not keep pointing to its
        // stream.
        file.memory.diagnostics = file.diag.stream();
    }
}

// A land-use grid resampled from another cell size holds means of codes:
// the refusal of a fraction names that cause and the file's cell size.
TEST_F(LanduseCodeCheck, AFractionOfAResampledGridNamesTheResampling) {
    services().run.cellsize = 100;
    // The resampled grids are looked up by directory and file name together, so this has to give
    // the key "input/landuse.asc" used below.
    services().run.output.InitialStateDirectory = "input/";
    useLanduseCodes({3, 5});
    // The same grid is refused both times. Only the entry in the list of resampled grids decides
    // whether the message names a cause, so a fraction from the file itself is not blamed on
    // resampling.
    for (const bool resampled : {false, true}) {
        SCOPED_TRACE(resampled);
        services().resampledGrids.clear();
        // The value is the cell size of the file; the message sets it against the model's 100.
        if (resampled) services().resampledGrids["input/landuse.asc"] = 25;
        CapturedDiagnostics log;
        file.memory.diagnostics = log.stream();
        set(landuse, {{3, 5, 3}, {3.5, 3, 3}});
        EXPECT_EQ(check(), 31);
        const std::string cause = resampled ? "because the grid was resampled from its cell size 25 to the model's "
                                              "100: a cell then holds a mean of neighbouring codes; give the grid of "
                                              "codes in the cell size and extent of the zone grid\n"
                                            : "";
        // The cause follows the usual text inside the same frame and does not replace it.
        EXPECT_EQ(log.console(),
                  "1.: checking codes in land use grid\n" + missing(3.5, "is not a whole number \n" + cause));
        file.memory.diagnostics = file.diag.stream();
    }
}

TEST_F(LanduseCodeCheck, LayerCodesBecomeLandusePositionsOnce) {
    // Land use 5 at position 1 and 4 at position 2: layer codes 4 and 5 become 2
    // and 1, and the 1 written for a 5 is not taken for a code afterwards.
    useLanduseCodes({5, 4});
    useTypes({{1, {4, 5}}, {2, {5, -9999}}});
    set(landuse, {{1, 2, 1}, {2, 2, 1}});
    ASSERT_EQ(check(), -1) << file.console();
    EXPECT_EQ(layerCodes(1), (std::vector<int>{2, 1}));
    EXPECT_EQ(layerCodes(2), (std::vector<int>{1, -9999}));
    // The working code of this layer is 2 by now, while the original code still holds what was
    // read.
    EXPECT_EQ(multilayerTable[1].getOriginalLayerCode(1), 4);
}

TEST_F(LanduseCodeCheck, NoLandUseGridOrAnotherInstanceDoesNothing) {
    // The value 3 in the grid is not in this table, so a check that did run would throw 31. A
    // result of -1 therefore means that the grid was not looked at.
    useLanduseCodes({5});
    set(landuse, {{3, 3, 3}, {3, 3, 3}});
    // Grid index 0 means that the run has no land-use grid.
    EXPECT_EQ(thrownCode([&] { checkLanduseCodes(services(), 0, landuseTable.get(), nullptr); }), -1);
    // From here the run is an instance other than the one of rank 0, and the check leaves the work
    // alone even though grid and tables are present.
    services().run.instances.rank = 1;
    EXPECT_EQ(check(), -1);
    // Not even the heading of the check has been written.
    EXPECT_EQ(file.console(), "");
}

TEST_F(LanduseCodeCheck, AGridReadAgainHoldsPositionsBeforeItIsUsed) {
    useLanduseCodes({5, 4});
    useTypes({{20, {4, 5}}, {10, {5, -9999}}});
    set(landuse, {{10, 20, 10}, {20, 10, 10}});
    // Needed before the re-read: it turns the layer codes into positions, which the replacement
    // below takes as done.
    ASSERT_EQ(check(), -1) << file.console();

    // The periodic file holds multilayer codes again.
    set(landuse, {{20, 20, -9999}, {10, 10, 20}});
    EXPECT_EQ(thrownCode([&] { replaceLanduseGridCodes(services(), 2, landuseTable.get(), multilayerTable.get()); }),
              -1);
    // 20 is the first type and 10 the second, so they become 1 and 2. The -9999 lies outside the
    // catchment, matches no code and stays.
    EXPECT_EQ(values(), (Values{{1, 1, -9999}, {2, 2, 1}}));
    EXPECT_EQ(layerCodes(1), (std::vector<int>{2, 1}));  // replaced at start-up, not again

    // Without a multilayer table the codes are land-use codes; a bad file ends the run.
    set(landuse, {{4, 5, -9999}, {4, 4, 5}});
    // With a null multilayer table the same values are looked up among the land uses, where 4 is
    // at position 2 and 5 at position 1.
    EXPECT_EQ(thrownCode([&] { replaceLanduseGridCodes(services(), 2, landuseTable.get(), nullptr); }), -1);
    EXPECT_EQ(values(), (Values{{2, 1, -9999}, {2, 2, 1}}));
    set(landuse, {{4, 5, 5}, {4, 4, 7}});
    // The 7 is inside the catchment and in no table, so a re-read ends with the same code as the
    // check at start-up.
    EXPECT_EQ(thrownCode([&] { replaceLanduseGridCodes(services(), 2, landuseTable.get(), nullptr); }), 31);
}

TEST_F(LanduseCodeCheck, AReReadLandUseGridRebuildsItsLayers) {
    useLanduseCodes({5, 4});
    useTypes({{20, {4, 5}}, {10, {5, -9999}}});
    set(landuse, {{10, 20, 10}, {20, 10, 10}});
    ASSERT_EQ(check(), -1) << file.console();
    // Comes after the check because the layer grids take their values from the layer codes, which
    // have to be positions by then.
    const LanduseLayers layers = setUpLanduseLayers(services(), multilayerTable.get());
    // The number of layers is that of the type with the most places; the second type has -9999 as
    // its second layer and still shares both grids.
    ASSERT_EQ(layers.layerCount, 2);

    set(landuse, {{20, 20, -9999}, {10, 10, 20}});
    // Does both steps for a re-read grid: the new codes become positions, then the layer grids are
    // filled from them again.
    refreshLanduseGrid(services(), 2, layers, landuseTable.get(), multilayerTable.get());
    auto layerValues = [&](int j) {
        const Grid g = layers.grids[j];
        return Values{{g[1][1], g[1][2], g[1][3]}, {g[2][1], g[2][2], g[2][3]}};
    };
    EXPECT_EQ(values(), (Values{{1, 1, -9999}, {2, 2, 1}}));
    // Code 20 is position 1 with the layers 2 and 1, and code 10 is position 2 with the layers 1
    // and -9999. The north-west cell went from 10 to 20, so it now holds 2 in the first layer and
    // 1 in the second.
    EXPECT_EQ(layerValues(1), (Values{{2, 2, -9999}, {1, 1, 2}}));
    EXPECT_EQ(layerValues(2), (Values{{1, 1, -9999}, {-9999, -9999, 1}}));

    // Another periodic grid is left alone.
    const std::string before = file.console();
    // Entry 1 is the zone grid. A replacement would log its heading, so an unchanged console shows
    // that none took place.
    refreshLanduseGrid(services(), 1, layers, landuseTable.get(), multilayerTable.get());
    EXPECT_EQ(file.console(), before);
    // The set-up has created and registered these grids, and the fixture's destructor does not
    // know them.
    for (int index : layers.createdIndices) {
        file.memory.freeMatrix(registry.entry(index).grid, 1, 2, 1, 3);
        file.services.unregisterGrid(index);
    }
}

// The run works on table positions; a land-use grid written back by its
// write code holds the codes it was read with, whatever the table's order,
// and so reads again as the same grid.
TEST_F(LanduseCodeCheck, AWrittenGridHoldsTheCodesRead) {
    // The output name is appended directly to the directory, so the slash at the end is needed.
    services().run.output.DefaultOutputDirectory = file.dir.path() + "/";
    services().run.cellsize = 100;
    registry.entry(2).outputMode = 1;  // every step
    registry.entry(2).outName = "landuse_out.asc";
    struct Case {
        const char* what;
        std::vector<int> landuseCodes;
        std::vector<Type> types;  // empty: no multilayer table
        Values grid;
    };
    // In the second case the table lists 31 before 11, so the run holds 1 for 31 and 2 for 11.
    // Writing has to go back through the table, since the order of the positions is not the order
    // of the codes.
    const Case cases[] = {
        {"land-use codes", {11, 21, 31, 41}, {}, {{41, 21, -9999}, {11, 31, 41}}},
        {"codes in another order than the table's", {31, 11}, {}, {{11, 31, 11}, {31, 31, 11}}},
        {"multilayer codes", {5, 4}, {{20, {4, 5}}, {10, {5, -9999}}}, {{10, 20, 10}, {20, 10, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, because the check has already overwritten the layer codes of
        // the tables it was given.
        useTables(c.landuseCodes, c.types);
        set(landuse, c.grid);
        ASSERT_EQ(check(), -1) << file.console();
        // Proves that the grid really was changed; otherwise a plain copy of the cells would pass
        // the comparison with the file as well.
        ASSERT_NE(values(), c.grid);  // positions while the run steps
        services().accumulateOutputGrids(2, 0, false);
        // The file is read into a matrix of its own, so the run's grid stays as it was for the
        // last comparison.
        Grid written = file.memory.matrix(1, 2, 1, 3, 2);
        services().readGrid(file.dir.file("landuse_out.asc"), written, GridReadOptions());
        const Values read{{written[1][1], written[1][2], written[1][3]}, {written[2][1], written[2][2], written[2][3]}};
        file.memory.freeMatrix(written, 1, 2, 1, 3);
        EXPECT_EQ(read, c.grid);
        EXPECT_NE(values(), c.grid);  // the run's grid keeps its positions
    }
}
