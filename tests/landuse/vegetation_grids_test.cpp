#include "landuse/vegetation_grids.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "framework/grids/grid_registry.h"
#include "landuse/landuse_code_check.h"
#include "landuse/landuse_entry.h"
#include "landuse/landuse_layer_grids.h"
#include "landuse/services_fixture.h"
#include "soil/soil_cell.h"
#include "support/test_files.h"

namespace {

using Values = std::vector<std::vector<double>>;
constexpr double kNodata = -9999;

// The items every block needs besides its method, fix points and curves.
const std::string kEntryItems = "RootDist = 1; TReduWet = 0.95; HReduDry = 3; ";

// A model grid of 2 x 2 cells with a grid table and the services of the
// control-file reader; every grid registered by the test or by the set-up is
// freed at the end.
class VegetationModel : public korvo_test::ServicesFixture {
public:
    VegetationModel() {
        services.run.gridRegistry = &table;
        services.run.nrows = 2;
        services.run.ncols = 2;
        services.run.firstRow = 1;
        services.run.lastRow = 2;
        services.run.nodata = kNodata;
        services.setLogInterval(1);
        services.period.end = StepDate{2100, 12, 31, 23};  // no end-of-run output during the tests
        add("zone", {{1, 1}, {1, kNodata}});
        add("elevation", {{400, 500}, {400, 400}});
        add("albedo", {{0.25, 0.25}, {0.25, 0.25}});
    }
    ~VegetationModel() {
        for (int i = 1; i < kGridTableLimit; ++i) {
            GridTableEntry& entry = table.entry(i);
            if (entry.gridName.empty()) continue;
            memory.freeMatrix(entry.grid, entry.firstRow, entry.lastRow, 1, services.run.ncols);
            memory.freeMatrix3d(entry.stack, entry.firstRow, entry.lastRow);
            services.unregisterGrid(i);
        }
    }

    // Registers a grid of rows 1..2 in the first free entry.
    Grid add(const std::string& name, const Values& values, int writeCode = 0) {
        Grid grid = memory.matrix(1, 2, 1, 2, 2);
        services.registerGrid(services.run.gridRegistry->firstFree(), name, grid, nullptr, 0, name, writeCode, 1, 2);
        set(grid, values);
        return grid;
    }
    static void set(Grid grid, const Values& values) {
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 2; ++c) grid[r][c] = values[r - 1][c - 1];
    }
    Grid grid(const std::string& name) {
        const int index = services.findGrid(name, true);
        EXPECT_GT(index, 0) << name;
        return index > 0 ? table.entry(index).grid : nullptr;
    }
    Values values(const std::string& name) {
        const Grid g = grid(name);
        if (!g) return {};
        return {{g[1][1], g[1][2]}, {g[2][1], g[2][2]}};
    }
    // The land-use table of the blocks "<code> <name> { method = ...; ... }".
    void useEntries(const std::vector<std::string>& blocks) {
        landuse.reset(new LanduseEntry[blocks.size() + 1]);
        landuse[0].code = static_cast<int>(blocks.size());
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const std::size_t at = blocks[i].find("method = ") + 9;
            const std::string method = blocks[i].substr(at, blocks[i].find(';', at) - at);
            landuse[i + 1].parseBlock(*diag.stream(), blocks[i], method);
        }
    }
    // Layer grids "landuse<i>" of table positions.
    LanduseLayers useLayers(const std::vector<Values>& layerValues) {
        LanduseLayers layers;
        layers.layerCount = static_cast<int>(layerValues.size());
        layers.grids.push_back(nullptr);
        for (std::size_t i = 0; i < layerValues.size(); ++i)
            layers.grids.push_back(add("landuse" + std::to_string(i + 1), layerValues[i]));
        layers.grids[0] = layers.grids[1];
        return layers;
    }
    // A grid of a part whose write code asks for vegetation-period sums.
    void askForVegetationPeriodSums() { add("real_evaporation", {{0, 0}, {0, 0}}, 1000); }
    // The soil model is on in every update.
    void useSoilModel() { soilModelOn = true; }
    void step(VegetationGrids& grids, int hour, int day, int month, int year, int minutes) {
        grids.update(StepDate{year, month, day, hour}, minutes, soilModelOn);
    }
    // Days first..last of a month in hourly steps (data stamped at the start of the hour).
    void hourlyDays(VegetationGrids& grids, int first, int last, int month, int year) {
        services.period.minToIntEnd = 60;
        services.period.hourShift = 1;
        for (int day = first; day <= last; ++day)
            for (int hour = 0; hour < 24; ++hour) step(grids, hour, day, month, year, 60);
    }
    // One daily step (data stamped at the start of the day).
    void dailyStep(VegetationGrids& grids, int day, int month, int year) {
        services.period.minToIntEnd = 1440;
        services.period.hourShift = 24;
        step(grids, 0, day, month, year, 1440);
    }

    GridRegistry& table = registry;
    std::unique_ptr<LanduseEntry[]> landuse;
    int readerGridCount = 0;
    bool soilModelOn = false;
};

class VegetationFixture : public ::testing::Test, public VegetationModel {};

void expectNear(const Values& actual, const Values& expected, const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t r = 0; r < expected.size(); ++r)
        for (std::size_t c = 0; c < expected[r].size(); ++c)
            EXPECT_NEAR(actual[r][c], expected[r][c], 1e-9) << what << " row " << r + 1 << ", column " << c + 1;
}

// Grass whose fix points move 10 days later at 500 m (0.1 day per m above 400 m).
const std::string kGrass = "1 grass { method = VariableDayCount; " + kEntryItems +
                           "JulDays = 1 101 201 366; Albedo = 0.1 0.3 0.3 0.1; rsc = 80 40 40 80; "
                           "rs_evaporation = 100 200 200 100; LAI = 1 3 3 1; Z0 = 0 0.2 0.2 0; "
                           "VCF = 0.6 1.2 1.2 0.6; RootDepth = 0.2 0.6 0.6 0.2; AltDep = 0.1 0.1 0.1 0; "
                           "StartVegetationPeriodForBalance = 2; StopVegetationPeriodForBalance = 3; }";
// Moss: root depth and leaf area index are not taken from its curves at the start.
const std::string kMoss = "2 moss { method = VariableDayCount; " + kEntryItems +
                          "useInternalParameters = 10101111; JulDays = 1 366; Albedo = 0.5 0.5; rsc = 30 30; "
                          "LAI = 4 4; Z0 = 0.3 0.3; VCF = 2 2; RootDepth = 0.8 0.8; AltDep = 0 0; }";

}  // namespace

TEST_F(VegetationFixture, ParameterGridsOfTheStartDate) {
    // Layer 1: grass at 400 m and at 500 m, no land use in the south-west cell;
    // the south-east cell lies outside the catchment. Layer 2: moss in the
    // north-west cell only, with a leaf area index given as a standard grid.
    add("leaf_area_index2", {{7, 7}, {7, 7}});
    askForVegetationPeriodSums();
    useEntries({kGrass, kMoss});
    const LanduseLayers layers = useLayers({{{1, 1}, {kNodata, kNodata}}, {{2, kNodata}, {kNodata, kNodata}}});
    VegetationGrids grids(services, cursor);
    // 20 February 2001, day 51: halfway from day 1 to 101 at 400 m, 40 % from
    // day 11 to 111 at 500 m.
    grids.generate(layers, landuse.get(), 20, 2, 2001, readerGridCount);
    EXPECT_EQ(diag.console(), "");

    const double nd = kNodata;
    struct Case {
        std::string name;
        Values expected;
    };
    const Case cases[] = {
        {"root_depth1", {{0.4, 0.36}, {nd, nd}}},
        {"leaf_area_index1", {{2, 1.8}, {nd, nd}}},
        {"vegetation_coverage_degree1", {{0.9, 0.84}, {nd, nd}}},
        {"SurfaceCanopyResistance1", {{60, 64}, {nd, nd}}},
        {"SurfaceIntercepResistance1", {{20, 20}, {nd, nd}}},  // the default curve
        {"RoughnessLength1", {{0.1, 0.08}, {nd, nd}}},
        {"VegetationStart1", {{-1, -1}, {nd, nd}}},  // the period opens at fix point 2
        {"VegetationStop1", {{-1, -1}, {nd, nd}}},
        {"VegetationDuration1", {{0, 0}, {nd, nd}}},
        {"albedo", {{0.2, 0.18}, {nd, 0.25}}},  // kept outside the catchment
        {"SurfaceEvaporationResistance", {{150, 140}, {nd, nd}}},
        {"root_depth2", {{0.01, nd}, {nd, nd}}},               // not from the curve: 0 raised to the least depth
        {"leaf_area_index2", {{7, nd}, {nd, nd}}},             // not from the curve: the standard grid's value
        {"vegetation_coverage_degree2", {{1, nd}, {nd, nd}}},  // 2 limited to 1
        {"RoughnessLength2", {{0.3, nd}, {nd, nd}}},
        {"VegetationStart2", {{0, nd}, {nd, nd}}},  // the land use sets no vegetation period
    };
    for (const Case& c : cases) expectNear(values(c.name), c.expected, c.name);

    // Without dynamic phenology: one grid for the cell and nine per layer, the
    // standard grid adopted; each created grid is registered under its name.
    EXPECT_FALSE(grids.hasDynamicPhenology());
    EXPECT_EQ(readerGridCount, 1 + 9 + 8);
    EXPECT_EQ(services.findGrid("TemperatureAVG", true), 0);
    EXPECT_EQ(services.findGrid("Pheno_start1", true), 0);
    const GridTableEntry& created = table.entry(grids.getLayerGridIndex(VegetationGrids::Roughness, 2));
    EXPECT_EQ(created.fileName, "RoughnessLength2");
    EXPECT_EQ(created.outputMode, 0);
    EXPECT_EQ(created.firstRow, 1);
    EXPECT_EQ(created.lastRow, 2);
    EXPECT_EQ(grids.getLayerGridIndex(VegetationGrids::LeafAreaIndex, 2), services.findGrid("leaf_area_index2", true));
}

TEST_F(VegetationFixture, FromLandUseCodesToTheGridsOfOneLayer) {
    // Without a multilayer table the checked land-use grid itself is layer 1.
    useEntries({"7" + kGrass.substr(1), "9" + kMoss.substr(1)});
    add("landuse", {{7, 9}, {7, 9}});
    checkLanduseCodes(services, services.findGrid("landuse", false), landuse.get(), nullptr);
    const LanduseLayers layers = setUpLanduseLayers(services, nullptr);
    VegetationGrids grids(services, cursor);
    grids.generate(layers, landuse.get(), 20, 2, 2001, readerGridCount);
    EXPECT_EQ(grids.getLayerCount(), 1);
    expectNear(values("landuse1"), {{1, 2}, {1, 2}}, "landuse1");
    expectNear(values("root_depth1"), {{0.4, 0.01}, {0.4, kNodata}}, "root_depth1");
    for (const char* name : {"vegetation_coverage_degree1", "leaf_area_index1", "SurfaceCanopyResistance1",
                             "SurfaceIntercepResistance1", "RoughnessLength1", "SurfaceEvaporationResistance"})
        EXPECT_GT(services.findGrid(name, false), 0) << name;
    EXPECT_EQ(services.findGrid("root_depth2", true), 0);
    // No output asks for vegetation-period sums.
    for (const char* name : {"VegetationStart1", "VegetationStop1", "VegetationDuration1"})
        EXPECT_EQ(services.findGrid(name, true), 0) << name;
}

TEST_F(VegetationFixture, WithoutTheSoilModelTheStartValuesStayAndTheVegetationPeriodIsCounted) {
    askForVegetationPeriodSums();
    useEntries({kGrass, kMoss});
    const LanduseLayers layers = useLayers({{{1, 2}, {1, kNodata}}});
    VegetationGrids grids(services, cursor);
    grids.generate(layers, landuse.get(), 20, 2, 2001, readerGridCount);
    for (int day = 21; day <= 23; ++day) dailyStep(grids, day, 2, 2001);
    // The grass's vegetation period has not begun; the moss sets none, so it counts every step.
    expectNear(values("root_depth1"), {{0.4, 0.01}, {0.4, kNodata}}, "root_depth1");
    expectNear(values("VegetationDuration1"), {{0, 3}, {0, kNodata}}, "VegetationDuration1");
    EXPECT_EQ(diag.console(),
              "   actual parameters 21.2.2001 0. h\n   actual parameters 22.2.2001 0. h\n"
              "   actual parameters 23.2.2001 0. h\n");
}

TEST_F(VegetationFixture, TheDailyUpdateFollowsTheCurvesAndTheVegetationPeriod) {
    askForVegetationPeriodSums();
    useEntries({kGrass, kMoss});
    const LanduseLayers layers = useLayers({{{1, 1}, {2, kNodata}}});
    useSoilModel();
    VegetationGrids grids(services, cursor);
    // From 9 to 12 April 2001 (days 99 to 102) the grass at 400 m passes fix
    // point 2 on day 101 and its vegetation period begins there.
    grids.generate(layers, landuse.get(), 9, 4, 2001, readerGridCount);
    for (int day = 9; day <= 12; ++day) {
        dailyStep(grids, day, 4, 2001);
        if (day == 10) expectNear(values("leaf_area_index1"), {{2.98, 2.78}, {4, kNodata}}, "LAI on day 100");
    }
    // The moss's leaf area index, kept from the standard grid at the start, follows its curve now.
    expectNear(values("leaf_area_index1"), {{3, 2.82}, {4, kNodata}}, "LAI on day 102");
    expectNear(values("VegetationStart1"), {{101, -1}, {0, kNodata}}, "VegetationStart1");
    // Steps from day 101 on; the moss's period runs from the start.
    expectNear(values("VegetationDuration1"), {{2, 0}, {4, kNodata}}, "VegetationDuration1");
}

// The start, stop and duration of the vegetation period serve only its
// output. Made at the start when the control file names them or a grid
// registered by then asks; made at the first step when a part's grid asks
// then, with the values the start would have given them; else never.
TEST(VegetationPeriodGrids, MadeOnlyWhenAnOutputOrTheControlFileNeedsThem) {
    enum class Asker { None, BeforeStart, AtFirstStep, ControlFile, FreedEntry };
    struct Case {
        const char* what;
        Asker asker;
        bool atStart;  // made by the start-up, among the reader's own grids
        bool made;
    };
    const Case cases[] = {
        {"nobody asks", Asker::None, false, false},
        {"a grid registered before the start-up", Asker::BeforeStart, true, true},
        {"a part's grid registered after the start-up", Asker::AtFirstStep, false, true},
        {"a name in the control file", Asker::ControlFile, true, true},
        {"a freed entry that kept the digits of its write code", Asker::FreedEntry, false, false},
    };
    const double nd = kNodata;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VegetationModel model;
        korvo_test::TempDir dir;
        if (c.asker == Asker::ControlFile)
            model.controlFileName = dir.write("run.ctl.intern", "[special_output]\nVegetationDuration1\n");
        if (c.asker == Asker::BeforeStart || c.asker == Asker::FreedEntry) model.askForVegetationPeriodSums();
        if (c.asker == Asker::FreedEntry) {
            const int index = model.services.findGrid("real_evaporation", false);
            model.memory.freeMatrix(model.table.entry(index).grid, 1, 2, 1, 2);
            model.services.unregisterGrid(index);
            ASSERT_EQ(model.table.entry(index).vegetationPeriodMode, 1);
        }
        model.useEntries({kGrass, kMoss});
        const LanduseLayers layers = model.useLayers({{{1, 2}, {1, kNodata}}});
        model.useSoilModel();
        VegetationGrids grids(model.services, model.cursor);
        // Day 100 of 2001: the grass at 400 m begins its period on day 101.
        grids.generate(layers, model.landuse.get(), 10, 4, 2001, model.readerGridCount);
        EXPECT_EQ(grids.hasPeriodGrids(), c.atStart);
        EXPECT_EQ(model.readerGridCount, c.atStart ? 10 : 7);
        if (c.asker == Asker::AtFirstStep) model.askForVegetationPeriodSums();
        for (int day = 10; day <= 12; ++day) model.dailyStep(grids, day, 4, 2001);
        EXPECT_EQ(grids.hasPeriodGrids(), c.made);
        EXPECT_EQ(model.services.findGrid("VegetationStart1", true) > 0, c.made);
        EXPECT_EQ(grids.getLayerGridIndex(VegetationGrids::VegetationDuration, 1) > 0, c.made);
        if (!c.made) continue;
        expectNear(model.values("VegetationStart1"), {{101, 0}, {101, nd}}, "VegetationStart1");
        expectNear(model.values("VegetationStop1"), {{-1, 0}, {-1, nd}}, "VegetationStop1");
        // The moss counts every step of the three; the grass from day 101 on.
        expectNear(model.values("VegetationDuration1"), {{2, 3}, {2, nd}}, "VegetationDuration1");
    }
}

namespace {

// A flat curve of every parameter but the root depth, over the fix points 1, 101, 366.
std::string rootDepthEntry(int code, const std::string& rootDepth) {
    return std::to_string(code) + " crop { method = VariableDayCount; " + kEntryItems +
           "JulDays = 1 101 366; Albedo = 0.2 0.2 0.2; rsc = 50 50 50; LAI = 1 1 1; Z0 = 0.1 0.1 0.1; "
           "VCF = 1 1 1; RootDepth = " +
           rootDepth + "; AltDep = 0 0 0; }";
}

// Growing-season start at fix point 2; fix point 3 follows 30 days later.
const std::string kPhenologyCurves =
    "Albedo = 0.2 0.2 0.2 0.2; rsc = 50 50 50 50; LAI = 1 1 5 5; Z0 = 0.1 0.1 0.1 0.1; VCF = 1 1 1 1; "
    "RootDepth = 0.2 0.2 0.5 0.5; AltDep = 0 0 0 0; JulDays = 1 -1 30 366; ";
const std::string kDp1Keys = "F* = 20; DP1_t1_dorm = 100; DP1_T_Bf = 4; JDReset_TStart = 330; maxStartJDforDP1 = 160; ";

}  // namespace

TEST_F(VegetationFixture, TheRootZonesOfTheDayAreHandedToTheSoilModel) {
    // Roots 0.01 m deeper each day in three cells, 0.01 m shallower in one:
    // 0.30 -> 0.31 m and 1.10 -> 1.09 m from 11 to 12 January.
    set(grid("zone"), {{1, 1}, {1, 1}});
    useEntries({rootDepthEntry(1, "0.2 1.2 0.2"), rootDepthEntry(2, "1.2 0.2 1.2")});
    const LanduseLayers layers = useLayers({{{1, 1}, {2, 1}}});
    useSoilModel();
    VegetationGrids grids(services, cursor);
    grids.generate(layers, landuse.get(), 11, 1, 2001, readerGridCount);

    struct Case {
        int day;
        std::vector<RootZoneChange> expected;
    };
    const Case cases[] = {
        // The root depth of the start date: every root zone stays.
        {11, {{1, 1, 0.30, 0.30}, {1, 2, 0.30, 0.30}, {2, 1, 1.10, 1.10}, {2, 2, 0.30, 0.30}}},
        {12, {{1, 1, 0.30, 0.31}, {1, 2, 0.30, 0.31}, {2, 1, 1.10, 1.09}, {2, 2, 0.30, 0.31}}},
    };
    for (const Case& c : cases) {
        dailyStep(grids, c.day, 1, 2001);
        const RootZoneChanges& changes = grids.getRootZoneChanges();
        ASSERT_EQ(changes.size(), c.expected.size()) << "day " << c.day;
        for (std::size_t i = 0; i < changes.size(); ++i) {
            EXPECT_EQ(changes[i].row, c.expected[i].row) << "day " << c.day << ", change " << i;
            EXPECT_EQ(changes[i].column, c.expected[i].column) << "day " << c.day << ", change " << i;
            EXPECT_NEAR(changes[i].depthBefore, c.expected[i].depthBefore, 1e-9) << "day " << c.day << ", " << i;
            EXPECT_NEAR(changes[i].depthAfter, c.expected[i].depthAfter, 1e-9) << "day " << c.day << ", " << i;
        }
    }
    // A step that ends no day sets no root zone.
    services.period.minToIntEnd = 60;
    services.period.hourShift = 1;
    step(grids, 5, 13, 1, 2001, 60);
    EXPECT_TRUE(grids.getRootZoneChanges().empty());
}

// Permafrost cuts the root zone of layer 1 (a forest of 1.0 m) to the thaw
// depth in the day's steps, and the soil moves the field capacity with the
// cut (250 mm for 1.0 m); the day's end must bring it back by layer 1's
// change, also where the understorey of layer 2 (0.3 m) is then the deeper
// root zone. A thaw depth of 0 cuts the whole root zone (no field capacity
// left), one as deep as the roots nothing. Each day's field capacity and
// water end where they began.
TEST_F(VegetationFixture, AFieldCapacityCutByPermafrostComesBackAtTheDaysEnd) {
    set(grid("zone"), {{1, 1}, {1, 1}});
    useEntries({rootDepthEntry(1, "1.0 1.0 1.0"), rootDepthEntry(2, "0.3 0.3 0.3")});
    // Cell (1, 1) forest over understorey, cell (1, 2) forest alone.
    const LanduseLayers layers = useLayers({{{1, 1}, {1, 1}}, {{2, kNodata}, {2, 2}}});
    useSoilModel();
    VegetationGrids grids(services, cursor);
    grids.generate(layers, landuse.get(), 11, 1, 2001, readerGridCount);
    grids.followLayerOne(true);  // as the connect stage sets it when the snow model has permafrost
    const Grid rootDepth1 = grid("root_depth1");
    const double thawDepths[] = {0.02, 0.05, 0.0, 0.2, 1.0, 0.01, 0.5};  // [m], one a day
    for (const int column : {1, 2}) {
        RootZoneCell cell{0.5, 250, 0, 1, 1, 0.5};
        const double water = cell.SB * cell.nFK + cell.ISM * cell.IFC;
        int day = 12;
        for (const double thaw : thawDepths) {
            SCOPED_TRACE("column " + std::to_string(column) + ", thaw depth " + std::to_string(thaw));
            // The snow step's cut: the root depth of layer 1 down to the thaw depth.
            double& depth = rootDepth1[1][column];
            if (thaw < depth) {
                shiftRootZone(cell, depth, thaw, 250.0, kNodata);
                depth = thaw;
            }
            EXPECT_NEAR(cell.nFK, 250 * std::min(thaw, 1.0), 1e-9);
            dailyStep(grids, day++, 1, 2001);
            for (const RootZoneChange& change : grids.getRootZoneChanges())
                if (change.row == 1 && change.column == column)
                    shiftRootZone(cell, change.depthBefore, change.depthAfter, 250.0, kNodata);
            EXPECT_NEAR(rootDepth1[1][column], 1.0, 1e-12);
            EXPECT_NEAR(cell.nFK, 250, 1e-9);
            EXPECT_NEAR(cell.SB * cell.nFK + cell.ISM * cell.IFC, water, 1e-9);
        }
    }
}

TEST_F(VegetationFixture, WithoutTheSoilModelNoRootZoneIsSet) {
    set(grid("zone"), {{1, 1}, {1, 1}});
    useEntries({rootDepthEntry(1, "0.2 1.2 0.2")});
    const LanduseLayers layers = useLayers({{{1, 1}, {1, 1}}});
    VegetationGrids grids(services, cursor);
    grids.generate(layers, landuse.get(), 11, 1, 2001, readerGridCount);
    dailyStep(grids, 12, 1, 2001);
    EXPECT_TRUE(grids.getRootZoneChanges().empty());
}

TEST_F(VegetationFixture, DynamicPhenologyStartsTheGrowingSeasonByForcing) {
    useEntries({"1 beech { method = DynamicPhenology_1; " + kEntryItems + kPhenologyCurves + kDp1Keys + "}"});
    const LanduseLayers layers = useLayers({{{1, 1}, {1, kNodata}}});
    Grid temperature = add("temperature", {{20, 20}, {20, 20}});
    useSoilModel();
    VegetationGrids grids(services, cursor);
    grids.generate(layers, landuse.get(), 1, 5, 2001, readerGridCount);  // day 121
    ASSERT_TRUE(grids.hasDynamicPhenology());
    // A new growing-season start is open (not day 0), so the leaves wait for it.
    expectNear(values("Pheno_start1"), {{-1, -1}, {-1, kNodata}}, "Pheno_start1 at the start");
    expectNear(values("FStar_ForcingThreshold1"), {{20, 20}, {20, kNodata}}, "F* at the start");
    expectNear(values("leaf_area_index1"), {{1, 1}, {1, kNodata}}, "LAI at the start");
    expectNear(values("TemperatureMOVAVG7"), {{0, 0}, {0, kNodata}}, "moving mean at the start");

    // Hourly model steps under a daily evapotranspiration step (the 1440
    // minutes handed over): every hour still weighs 1/24 of the day's mean.
    services.period.minToIntEnd = 60;
    services.period.hourShift = 1;
    set(temperature, {{26, 26}, {26, 26}});
    for (int hour = 0; hour < 6; ++hour) step(grids, hour, 1, 5, 2001, 1440);
    set(temperature, {{18, 18}, {18, 18}});
    for (int hour = 6; hour < 12; ++hour) step(grids, hour, 1, 5, 2001, 1440);
    expectNear(values("TemperatureAVG"), {{22, 22}, {22, 0}}, "mean of the first half day");
    for (int hour = 12; hour < 24; ++hour) step(grids, hour, 1, 5, 2001, 1440);
    expectNear(values("TemperatureAVG"), {{0, 0}, {0, 0}}, "reset after the day's last step");
    expectNear(values("TemperatureMOVAVG7"), {{20, 20}, {20, kNodata}}, "moving mean of one day");
    EXPECT_NEAR(grid("SumOfForcingUnits1")[1][1], 11.0984, 1e-4);

    set(temperature, {{10, 10}, {10, 10}});
    hourlyDays(grids, 2, 2, 5, 2001);
    expectNear(values("TemperatureMOVAVG7"), {{15, 15}, {15, kNodata}}, "moving mean of two days");
    EXPECT_NEAR(grid("SumOfForcingUnits1")[1][1], 13.7004, 1e-4);
    expectNear(values("Pheno_start1"), {{-1, -1}, {-1, kNodata}}, "F* not reached yet");

    // Day 123: the forcing sum passes F* = 20 and the growing season begins.
    set(temperature, {{30, 30}, {30, 30}});
    hourlyDays(grids, 3, 3, 5, 2001);
    EXPECT_NEAR(grid("SumOfForcingUnits1")[1][1], 36.5094, 1e-4);
    expectNear(values("Pheno_start1"), {{123, 123}, {123, kNodata}}, "growing season begun");
    expectNear(values("leaf_area_index1"), {{1, 1}, {1, kNodata}}, "LAI on the start day");
    hourlyDays(grids, 4, 4, 5, 2001);
    expectNear(values("leaf_area_index1"), {{1 + 4.0 / 30, 1 + 4.0 / 30}, {1 + 4.0 / 30, kNodata}}, "LAI a day later");
    expectNear(values("root_depth1"), {{0.21, 0.21}, {0.21, kNodata}}, "root depth a day later");
    const Stack days = table.entry(services.findGrid("TemperatureMOVAVG7", true)).stack;
    const double newestFirst[] = {30, 30, 10, 20};
    for (int level = 1; level <= 4; ++level) EXPECT_NEAR(days[1][1][level], newestFirst[level - 1], 1e-9) << level;
}

TEST_F(VegetationFixture, ForcingSumsReachTheFixPointsOfDynamicPhenology3) {
    // Fix points 2 and 3 are reached by forcing sums of 150 and 300; fix points
    // 1 and 4 (threshold 0) keep their days, 1 and 366.
    useEntries({"1 rye { method = DynamicPhenology_3; " + kEntryItems +
                "JulDays = 1 100 200 366; ForcingThreshold = 0 150 300 0; Albedo = 0.2 0.2 0.2 0.2; "
                "rsc = 50 50 50 50; LAI = 1 3 5 1; Z0 = 0.1 0.1 0.1 0.1; VCF = 1 1 1 1; "
                "RootDepth = 0.5 0.5 0.5 0.5; AltDep = 0 0 0 0; DP1_t1_dorm = 1; DP1_T_Bf = 0; "
                "JDReset_TStart = 330; maxStartJDforDP1 = 160; }"});
    const LanduseLayers layers = useLayers({{{1, 1}, {1, kNodata}}});
    add("temperature", {{10, 10}, {10, 10}});  // 10 degree-days a day
    useSoilModel();
    VegetationGrids grids(services, cursor);
    grids.generate(layers, landuse.get(), 1, 1, 2001, readerGridCount);
    const Stack stack = table.entry(grids.getStartTimesIndex()).stack;
    const auto levels = [&]() { return std::vector<double>(stack[1][1], stack[1][1] + 5); };
    EXPECT_EQ(levels(), (std::vector<double>{0, 1, -1, -1, 366}));

    const int monthLengths[] = {31, 28, 31, 30, 31, 30, 31};
    int dayOfYear = 0;
    for (int month = 1; month <= 7; ++month) {
        for (int day = 1; day <= monthLengths[month - 1]; ++day) {
            dailyStep(grids, day, month, 2001);
            if (++dayOfYear == 20) {
                // The sum of 190 lies 40/150 of the way from fix point 2 to 3.
                EXPECT_EQ(levels(), (std::vector<double>{150, 1, 16, -1, 366}));
                EXPECT_NEAR(grid("leaf_area_index1")[1][1], (40.0 * 5 + 110.0 * 3) / 150, 1e-9);
            }
        }
    }
    // Fix point 3 reached on day 31; from there the days lead to fix point 4 on day 366.
    EXPECT_EQ(levels(), (std::vector<double>{300, 1, 16, 31, 366}));
    EXPECT_NEAR(grid("leaf_area_index1")[1][1], ((212.0 - 31) * 1 + (366.0 - 212) * 5) / 335, 1e-9);
}

TEST_F(VegetationFixture, ChillingUnitsFormATriangle) {
    set(grid("zone"), {{1, 1}, {1, 1}});
    useEntries({"1 oak { method = DynamicPhenology_2; " + kEntryItems + kPhenologyCurves + kDp1Keys +
                "DP2_t0_dorm = 300; DP2_t1_dorm = 60; DP2_T_Bf = 5; DP2_T_Bc = 2; DP2_Par_a = 100; "
                "DP2_Par_b = -0.01; DP2_Offset_1 = -3.4; DP2_Offset_2 = 12; }"});
    const LanduseLayers layers = useLayers({{{1, 1}, {1, 1}}});
    // At the chilling base temperature, at the lower and upper offsets, halfway down.
    add("temperature", {{2, -3.4}, {12, 7}});
    useSoilModel();
    VegetationGrids grids(services, cursor);
    grids.generate(layers, landuse.get(), 10, 1, 2001, readerGridCount);
    dailyStep(grids, 10, 1, 2001);
    expectNear(values("SumOfChillingUnits1"), {{1, 0}, {0, 0.5}}, "one day of chilling");
    for (int day = 11; day <= 31; ++day) dailyStep(grids, day, 1, 2001);
    for (int day = 1; day <= 28; ++day) dailyStep(grids, day, 2, 2001);
    // Day 59, the day before the forcing begins: 50 days of chilling set the cell's F*.
    expectNear(values("SumOfChillingUnits1"), {{50, 0}, {0, 25}}, "chilling until day 59");
    expectNear(values("FStar_ForcingThreshold1"), {{100 * std::exp(-0.5), 100}, {100, 100 * std::exp(-0.25)}},
               "F* from the chilling");
    expectNear(values("Pheno_start1"), {{-1, -1}, {-1, -1}}, "no forcing before day 60");
}

TEST_F(VegetationFixture, LeafFallStartsOnTheFifthColdDayInEveryLayer) {
    // Two layers of the same larch; the run starts after the latest growing-season
    // start (day 160), so the season is taken as begun on day 160 - 30.
    useEntries({"1 larch { method = DynamicPhenology_4; " + kEntryItems +
                "JulDays = 1 -1 30 300 366; Albedo = 0.2 0.2 0.2 0.2 0.2; rsc = 50 50 50 50 50; "
                "LAI = 1 1 5 5 1; Z0 = 0.1 0.1 0.1 0.1 0.1; VCF = 1 1 1 1 1; RootDepth = 0.5 0.5 0.5 0.5 0.5; "
                "AltDep = 0 0 0 0 0; " +
                kDp1Keys +
                "DP4_t0_dorm = 300; DP4_t1_dorm = 60; DP4_T0 = 5; DP4_T1 = 5; DP4_Par_a = 100; DP4_Par_b = -10; "
                "DP4_T_xylstop = 5; DP4_t_xs1 = 200; DP4_SPSLF = 4; }"});
    const LanduseLayers layers = useLayers({{{1, 1}, {1, kNodata}}, {{1, 1}, {1, kNodata}}});
    add("temperature", {{0, 0}, {0, 0}});
    useSoilModel();
    VegetationGrids grids(services, cursor);
    grids.generate(layers, landuse.get(), 7, 9, 2001, readerGridCount);  // day 250
    expectNear(values("Pheno_start2"), {{130, 130}, {130, kNodata}}, "growing season of the start");
    const Stack startTimes[] = {table.entry(grids.getStartTimesIndex()).stack,
                                table.entry(services.findGrid("MultipleStartTimes2", true)).stack};
    EXPECT_EQ(table.entry(grids.getStartTimesIndex()).gridName, "MultipleStartTimes1");
    EXPECT_EQ(table.entry(grids.getStartTimesIndex()).outputMode, 3);
    EXPECT_EQ((std::vector<double>(startTimes[1][1][2], startTimes[1][1][2] + 6)),
              (std::vector<double>{0, 1, -1, 30, 300, 366}));

    for (int day = 7; day <= 10; ++day) dailyStep(grids, day, 9, 2001);
    expectNear(values("StartDayOfLeaveFall"), {{0, 0}, {0, 0}}, "four cold days");
    dailyStep(grids, 11, 9, 2001);  // day 254
    expectNear(values("StartDayOfLeaveFall"), {{254, 254}, {254, 0}}, "the fifth cold day");
    const Stack coldDays = table.entry(services.findGrid("TemperatureMOVAVG7", true)).stack;
    EXPECT_EQ(coldDays[1][1][0], 5);
    // Leaf fall moves fix point 4 to the day and fix point 5 with it, in both layers.
    for (const Stack stack : startTimes) {
        EXPECT_EQ(stack[1][1][4], 254);
        EXPECT_EQ(stack[1][1][5], 254 + 366 - 300);
    }

    // The last step of the run writes each layer's fix points (write code 3);
    // the first layer's are saved again for a later start.
    korvo_test::TempDir output;
    services.run.output.DefaultOutputDirectory = output.path() + "/";
    services.run.output.WriteAsciiGrids = true;
    services.period.end = StepDate{2001, 9, 12, 0};
    dailyStep(grids, 12, 9, 2001);
    grids.writeFinalStartTimes();
    for (const char* name : {"MultipleStartTimes1", "MultipleStartTimes2", "MultipleStartTimes1_End"}) {
        std::ifstream saved(output.path() + "/" + name);
        std::string word;
        saved >> word;
        EXPECT_EQ(word, "stack_ncols") << name;
    }
}

TEST(VegetationGrids, TheLastStepOfADayReachesHour24WithTheShift) {
    struct Case {
        int hour;
        double minToIntEnd;  // [min]
        bool last;
    };
    const Case cases[] = {{23, 60, true}, {22, 60, false}, {0, 1440, true}, {7, 1440, true},
                          {24, 0, true},  {23, 30, false}, {12, 720, true}, {11, 720, false}};
    for (const Case& c : cases) {
        VegetationModel model;
        model.services.period.minToIntEnd = c.minToIntEnd;
        model.services.period.hourShift = c.minToIntEnd / 60;
        VegetationGrids grids(model.services, model.cursor);
        grids.update(StepDate{2001, 5, 1, c.hour}, 60, false);
        EXPECT_EQ(model.diag.console(),
                  c.last ? "   actual parameters 1.5.2001 " + std::to_string(c.hour) + ". h\n" : "")
            << c.hour << " h + " << c.minToIntEnd << " min";
    }
}

// Line 1 of "[output_interval]" counts steps: the parameters, updated once
// a day, report a day one of whose steps was due (the first step, then every
// logInterval-th), in hourly and in daily steps.
TEST(VegetationGrids, ProgressLinesEveryLogIntervalSteps) {
    struct Case {
        int logInterval;
        int stepsPerDay;
        int lines;  // over six days
    };
    for (const Case& c : {Case{2, 1, 3}, Case{4, 1, 2}, Case{48, 24, 3}, Case{24, 24, 6}, Case{5, 24, 6}}) {
        VegetationModel model;
        model.services.setLogInterval(c.logInterval);
        VegetationGrids grids(model.services, model.cursor);
        for (int day = 1; day <= 6; ++day)
            for (int step = 1; step <= c.stepsPerDay; ++step)
                grids.update(StepDate{2001, 5, day, step * 24 / c.stepsPerDay}, 1440 / c.stepsPerDay, false);
        EXPECT_EQ(korvo_test::countOf(model.diag.console(), "   actual parameters "), c.lines)
            << c.logInterval << " " << c.stepsPerDay << "\n"
            << model.diag.console();
    }
}

// The grids with a vegetation-period write code are written at the end of
// the table's write day and start anew after the day before its reset day
// (defaults 365 and 1); grids without such a code are left alone.
TEST(VegetationGrids, BalanceDaysAskForTheVegetationPeriodOutputs) {
    struct Case {
        const char* what;
        int writeDay, resetDay;  // entry 0 of the table; -1: none given
        int day, month, year;
        bool write, reset;
    };
    const Case cases[] = {
        {"default write day", -1, -1, 31, 12, 2001, true, true},
        {"day before the defaults", -1, -1, 30, 12, 2001, false, false},
        {"first day of the year", -1, -1, 1, 1, 2002, false, false},
        {"day 365 of a leap year", -1, -1, 30, 12, 2004, true, false},
        {"last day of a leap year", -1, -1, 31, 12, 2004, false, true},
        {"write day beyond a common year", 366, 1, 31, 12, 2001, true, true},
        {"own write day", 200, 100, 19, 7, 2001, true, false},
        {"day before the own reset day", 200, 100, 9, 4, 2001, false, true},
        {"own reset day itself", 200, 100, 10, 4, 2001, false, false},
    };
    for (const Case& c : cases) {
        VegetationModel model;
        model.useEntries({kGrass});
        model.landuse[0].setJDVegetationWriteForBalance(c.writeDay);
        model.landuse[0].setJDVegetationResetForBalance(c.resetDay);
        const LanduseLayers layers = model.useLayers({{{1, 1}, {1, kNodata}}});
        VegetationGrids grids(model.services, model.cursor);
        grids.generate(layers, model.landuse.get(), 1, 1, 2001, model.readerGridCount);
        model.add("summed", {{1, 1}, {1, 1}});
        model.add("plain", {{1, 1}, {1, 1}});
        GridTableEntry& summed = model.table.entry(model.services.findGrid("summed", true));
        GridTableEntry& plain = model.table.entry(model.services.findGrid("plain", true));
        summed.vegetationPeriodMode = 1;
        model.dailyStep(grids, c.day, c.month, c.year);
        EXPECT_EQ(summed.accumulation.vegetationPeriodWriteRequested(), c.write ? 1 : 0) << c.what;
        EXPECT_EQ(summed.accumulation.vegetationPeriodRestartRequested(), c.reset ? 1 : 0) << c.what;
        EXPECT_EQ(
            plain.accumulation.vegetationPeriodWriteRequested() + plain.accumulation.vegetationPeriodRestartRequested(),
            0)
            << c.what;
    }
}

TEST(VegetationGrids, FailuresEndTheRunWithOneClearEntry) {
    struct Case {
        std::string what;
        std::function<void(VegetationModel&)> prepare;
        double layerValue;
        bool dynamic;
        int code;
        std::string console;
    };
    const Case cases[] = {
        {"no albedo grid", [](VegetationModel& m) { m.table.entry(3).gridName = "surface_albedo"; }, 1, false, 12,
         "Albedo Grid not found for use within Landuse-Table.\n This grid must be read in as standard or variable "
         "grid (there, it can be created automatically)\n"},
        {"a full grid table",
         [](VegetationModel& m) {
             for (int i = 1; i < kGridTableLimit; ++i)
                 if (m.table.entry(i).gridName.empty()) m.table.entry(i).gridName = "taken";
         },
         1, false, 12, "no free grid found in memory (at position 1000)\n\n"},
        {"a layer cell holding no table position", [](VegetationModel&) {}, 2, false, 31,
         "land use layer 1 holds 2 at row 1, column 1, which is no position of the land use table (1 to 1)\n"},
        {"no temperature with dynamic phenology", [](VegetationModel&) {}, 1, true, 33,
         "could not find grid with label \"temperature\". \nThis grid must be present (either by interpolating or "
         "by reading or as standard grid) for using dynamic phenology\n"},
    };
    for (const Case& c : cases) {
        VegetationModel model;
        model.useEntries(
            {c.dynamic ? "1 beech { method = DynamicPhenology_1; " + kEntryItems + kPhenologyCurves + kDp1Keys + "}"
                       : kGrass});
        const LanduseLayers layers = model.useLayers({{{c.layerValue, 1}, {1, kNodata}}});
        c.prepare(model);
        VegetationGrids grids(model.services, model.cursor);
        const int code = thrownCode([&] {
            grids.generate(layers, model.landuse.get(), 1, 5, 2001, model.readerGridCount);
            model.dailyStep(grids, 1, 5, 2001);
        });
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(model.diag.console(), c.console) << c.what;
        for (int i = 1; i < kGridTableLimit; ++i)
            if (model.table.entry(i).gridName == "taken") model.table.entry(i).gridName.clear();
    }
}
