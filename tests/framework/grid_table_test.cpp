/*
 * Checks how a model part registers grids in the shared grid table, finds them again by name and
 * releases them. A recording part works on the same entries the tests read directly, so each call
 * on the part can be compared with the state it leaves in the table. Registration splits the write
 * code into its digits and sets up the accumulators, the searches then go by the grid name, and
 * unregistering empties the entry for reuse. The registered grids and stacks stay with the caller,
 * who frees them; the entry owns only its accumulation data. Errors are checked by the integer
 * thrown and the console text.
 */
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "framework/grids/grid_table_entry.h"
#include "framework/run/model_object.h"
#include "framework_test_support.h"

namespace {

// A model part on a 4 x 3 grid that records the output calls of registerGrid
// and the accumulation grids it frees.
class RecordingPart : public ModelObject {
public:
    // The part gets the entries of the caller's table and not a table of its own, so the table has
    // to outlive it. The module name set here appears in the error messages checked below.
    RecordingPart(DiagnosticsStream* diag, GridTable& table) : ModelObject(diag, "") {
        moduleName = "snow_model";
        gridTable = table.entries();
        ncols = 3;
        nrows = 4;
    }
    // Records the call and does not pass it on to ModelObject, so no output is made when a
    // registration asks for it. The flag is kept as 0 or 1 to fit the row of integers.
    void accumulateOutputGrids(int index, int ownRegion, bool skipEndOutputs) override {
        outputCalls.push_back({index, ownRegion, skipEndOutputs ? 1 : 0});
    }
    // Null grids are passed on but not counted, so freedGrids gives the number of grids really
    // released through this part.
    void freeMatrix(Grid matrix, int first, int last, int firstColumn, int lastColumn) override {
        if (matrix) ++freedGrids;
        ModelObject::freeMatrix(matrix, first, last, firstColumn, lastColumn);
    }
    std::vector<std::vector<int>> outputCalls;
    int freedGrids = 0;
};

// Member order matters: the part uses the stream and the table, so both are built before it and
// destroyed after it. The grid has rows 1 to 4 and columns 1 to 3, and many entries may point to
// it at once because unregistering does not free it.
class GridTableTest : public ::testing::Test {
protected:
    GridTableTest() : part(diag.stream(), table) { grid = part.matrix(1, 4, 1, 3, 4); }
    // Releases what a case left registered, as the parts do when they are deleted.
    ~GridTableTest() override {
        // An entry with an empty name is free, so the name alone decides what is left to release.
        // This must happen while the part still exists, since it frees the accumulation grids.
        for (int i = 1; i <= kLastSearchedGridIndex; ++i)
            if (!table[i].gridName.empty()) part.unregisterGrid(i);
        part.freeMatrix(grid, 1, 4, 1, 3);
    }
    CapturedDiagnostics diag;
    GridTable table;
    RecordingPart part;
    Grid grid = nullptr;
};

}  // namespace

TEST(GridTable, CreatedValues) {
    GridTable table;
    // The first, a middle and the last index stand for the whole table.
    for (int i : {1, 500, 1000}) {
        const GridTableEntry& e = table[i];
        EXPECT_EQ(e.levels, 1);
        EXPECT_EQ(e.accumulation.stepsSummed(), 1.0);
        EXPECT_EQ(e.periodic.length, -1);
        EXPECT_EQ(e.periodic.periodCounter(), -1);
        EXPECT_TRUE(e.periodic.persistent);
        EXPECT_EQ(e.readCode, 1);
        EXPECT_TRUE(e.gridName.empty());
        EXPECT_EQ(e.grid, nullptr);
    }
    // Entry 0 stands apart: it starts with 0 levels where the others have 1, and the search for a
    // free index begins at 1.
    EXPECT_EQ(table[0].levels, 0);
    EXPECT_EQ(firstFreeGridIndex(table.entries()), 1);
    for (int i = 1; i <= 999; ++i) table[i].gridName = "g" + std::to_string(i);
    EXPECT_EQ(firstFreeGridIndex(table.entries()), 1000);  // full: the caller reports it
    // The lowest free index is returned, so a gap is filled before the end of the table is used.
    table[500].gridName.clear();
    EXPECT_EQ(firstFreeGridIndex(table.entries()), 500);
}

TEST_F(GridTableTest, WriteCodeSplitAndAccumulationGrids) {
    struct Case {
        int writeCode;
        int outputMode, aggregation, writeMinimum, writeMaximum, vegetationPeriodMode;
    };
    // The code is read digit by digit: units give the output mode, tens the aggregation, hundreds
    // the extremes (1 minimum, 2 maximum, 3 both, others none) and thousands the vegetation-period
    // mode. So 1021 means output 1, aggregation 2, no extremes and mode 1, and 12345 means output
    // 5, aggregation 4, both extremes and mode 2.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0},     {1, 1, 0, 0, 0, 0},   {9, 9, 0, 0, 0, 0},    {21, 1, 2, 0, 0, 0},
        {90, 0, 9, 0, 0, 0},    {101, 1, 0, 1, 0, 0}, {201, 1, 0, 0, 1, 0},  {301, 1, 0, 1, 1, 0},
        {401, 1, 0, 0, 0, 0},   {900, 0, 0, 0, 0, 0}, {1021, 1, 2, 0, 0, 1}, {2000, 0, 0, 0, 0, 2},
        {12345, 5, 4, 1, 1, 2},  // digits above the thousands are ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("write code " + std::to_string(c.writeCode));
        // All cases reuse entry 7 and register rows 2 to 3 of the four-row grid, so digits left
        // over from the case before would show, and so would rows outside the range.
        part.registerGrid(7, "out/temp.grd", grid, nullptr, 0, "temperature", c.writeCode, 2, 3);
        const GridTableEntry& e = table[7];
        EXPECT_EQ(e.outputMode, c.outputMode);
        EXPECT_EQ(e.aggregation, c.aggregation);
        EXPECT_EQ(e.writeMinimum, c.writeMinimum);
        EXPECT_EQ(e.writeMaximum, c.writeMaximum);
        EXPECT_EQ(e.vegetationPeriodMode, c.vegetationPeriodMode);
        // Registration sets the step count to 0; a newly created entry has 1.
        EXPECT_EQ(e.accumulation.stepsSummed(), 0.0);
        EXPECT_EQ(e.grid, grid);
        EXPECT_EQ(e.fileName, "out/temp.grd");
        EXPECT_EQ(e.outName, "out/temp.grd");
        // Sums (never for aggregation 9, which nothing writes), minima and
        // maxima are kept per accumulation cell from the first accumulation
        // on: the registration allocates no grid for them.
        const std::string* names[] = {&e.accumulation.sumFileName(), &e.accumulation.minFileName(),
                                      &e.accumulation.maxFileName(), &e.accumulation.vegetationPeriodFileName()};
        const bool wanted[] = {c.aggregation >= 1 && c.aggregation <= 8, c.writeMinimum == 1, c.writeMaximum == 1,
                               c.vegetationPeriodMode != 0};
        // A file name in an accumulator marks it as wanted and an empty one as unused. Code 12345
        // sets all four, code 90 none.
        for (int k = 0; k < 4; ++k) EXPECT_EQ(*names[k], wanted[k] ? "out/temp.grd" : "") << "accumulator " << k;
        EXPECT_TRUE(e.accumulation.sums().empty());
        EXPECT_TRUE(e.accumulation.minima().empty());
        EXPECT_TRUE(e.accumulation.maxima().empty());
        // This is the one accumulator with a grid allocated at registration. Its row pointers
        // outside the registered range are null, so a loop over it has to keep to that range.
        ASSERT_EQ(e.accumulation.vegetationPeriodGrid() != nullptr, wanted[3]);
        if (e.accumulation.vegetationPeriodGrid()) {
            // Rows of the registered range only (pointer slots 0..nrows), zeroed.
            EXPECT_EQ(e.accumulation.vegetationPeriodGrid()[1], nullptr);
            EXPECT_EQ(e.accumulation.vegetationPeriodGrid()[4], nullptr);
            for (int r = 2; r <= 3; ++r)
                for (int col = 1; col <= 3; ++col) EXPECT_EQ(e.accumulation.vegetationPeriodGrid()[r][col], 0.0);
        }
        EXPECT_EQ(part.findGrid("temperature", false), 7);

        part.unregisterGrid(7);
        EXPECT_TRUE(e.gridName.empty());
        EXPECT_TRUE(e.fileName.empty());
        EXPECT_TRUE(e.outName.empty());
        EXPECT_EQ(e.grid, nullptr);
        EXPECT_TRUE(e.accumulation.sumFileName().empty());
        EXPECT_TRUE(e.accumulation.minFileName().empty());
        EXPECT_TRUE(e.accumulation.maxFileName().empty());
        EXPECT_EQ(e.accumulation.vegetationPeriodGrid(), nullptr);
        EXPECT_EQ(e.outputMode, 0);
        // A released entry is not the same as a new one: its levels are 0, not 1.
        EXPECT_EQ(e.levels, 0);
        EXPECT_EQ(e.aggregation, c.aggregation);  // the digits stay
    }
}

TEST_F(GridTableTest, WriteCodeEightWritesTheGridOnceAtRegistration) {
    // The units digit 8 triggers the output, whatever the tens digit is: codes 8 and 18 each make
    // one call, code 3 makes none. Each recorded row is the index, ownRegion 1 and skipEndOutputs
    // false.
    part.registerGrid(1, "zone.asc", grid, nullptr, 0, "zone", 8, 1, 4);
    part.registerGrid(2, "dem.asc", grid, nullptr, 0, "dem", 18, 1, 4);
    part.registerGrid(3, "slope.asc", grid, nullptr, 0, "slope", 3, 1, 4);
    EXPECT_EQ(part.outputCalls, (std::vector<std::vector<int>>{{1, 1, 0}, {2, 1, 0}}));
}

TEST_F(GridTableTest, StackEntries) {
    Stack stack = part.matrix3d(1, 4, 1, 3, 5, 4);
    part.registerGrid(4, "snow.stk", grid, stack, 5, "snowstack", 0, 1, 4);
    EXPECT_EQ(table[4].stack, stack);
    EXPECT_EQ(table[4].levels, 5);
    // Unregistering drops the pointer but does not free the stack, which the test still has to
    // release.
    part.unregisterGrid(4);
    EXPECT_EQ(table[4].stack, nullptr);
    part.freeMatrix3d(stack, 1, 4);
}

// A grid another part may provide: the grid of the entry, or null for a name
// not registered, an entry that holds a stack only, or an entry freed again;
// a gap left before the entry hides nothing.
TEST_F(GridTableTest, OptionalGridIsTheRegisteredGridOrNull) {
    // Entry 2 is registered only to be released again, which leaves a gap before entries 3 and 6.
    // Entry 3 has a stack but a null grid. The search for "Baseflow" shows that names are compared
    // with their case.
    Stack stack = part.matrix3d(1, 4, 1, 3, 2, 4);
    part.registerGrid(2, "gap.asc", grid, nullptr, 0, "gap", 0, 1, 4);
    part.registerGrid(3, "snow.stk", nullptr, stack, 2, "snowstack", 0, 1, 4);
    part.registerGrid(6, "q.asc", grid, nullptr, 0, "baseflow", 0, 1, 4);
    part.unregisterGrid(2);
    EXPECT_EQ(part.optionalGrid("baseflow"), grid);
    EXPECT_EQ(part.optionalGrid("snowstack"), nullptr);
    EXPECT_EQ(part.optionalGrid("gap"), nullptr);
    EXPECT_EQ(part.optionalGrid("Baseflow"), nullptr);
    part.unregisterGrid(6);
    EXPECT_EQ(part.optionalGrid("baseflow"), nullptr);
    part.unregisterGrid(3);
    part.freeMatrix3d(stack, 1, 4);
}

TEST_F(GridTableTest, IndexLimits) {
    // Index 999 is the last one that can be registered and found.
    part.registerGrid(999, "last.asc", grid, nullptr, 0, "last", 0, 1, 4);
    EXPECT_EQ(part.findGrid("last", false), 999);

    // Index 1000 is what firstFreeGridIndex returns for a full table, so a caller that hands the
    // result on unchecked ends up here. Write code 10 would ask for sums; the empty sum file name
    // shows that the call is refused before the entry is changed.
    EXPECT_EQ(thrownCode([&] { part.registerGrid(1000, "x.asc", grid, nullptr, 0, "x", 10, 1, 4); }), 12);
    EXPECT_EQ(diag.console(), "no free grid in memory,(max. 1000)!\n");
    EXPECT_TRUE(table[1000].gridName.empty());
    EXPECT_TRUE(table[1000].accumulation.sumFileName().empty());

    for (int index : {0, -3, 1001}) {
        EXPECT_EQ(thrownCode([&] { part.registerGrid(index, "x.asc", grid, nullptr, 0, "x", 0, 1, 4); }), 12) << index;
    }
    for (int index : {0, -1, 1001}) EXPECT_EQ(thrownCode([&] { part.unregisterGrid(index); }), 12) << index;
    EXPECT_NE(diag.console().find("grid index 1001 outside the grid table (1 to 1000) in snow_model\n"),
              std::string::npos);
    // The limits differ: index 1000 cannot be registered, but it can be unregistered. The -1 is
    // what thrownCode gives for a normal return.
    EXPECT_EQ(thrownCode([&] { part.unregisterGrid(1000); }), -1);  // nothing registered there, nothing freed
}

TEST_F(GridTableTest, UnregisterTwiceFreesOnce) {
    // Code 1310 asks for sums, minimum, maximum and a vegetation-period grid. Only the last is
    // allocated at registration, so one grid is freed; the second call finds an empty entry and
    // frees nothing.
    part.registerGrid(5, "a.asc", grid, nullptr, 0, "a", 1310, 1, 4);
    part.unregisterGrid(5);
    EXPECT_EQ(part.freedGrids, 1);  // the vegetation-period grid
    part.unregisterGrid(5);
    EXPECT_EQ(part.freedGrids, 1);
}

TEST_F(GridTableTest, RegisteringAgainReplacesTheAccumulationGrids) {
    // The second registration comes without an unregister in between, so it has to release the
    // first vegetation-period grid itself. Code 1110 wants a minimum and 2010 does not, so that
    // file name is cleared, and the new grid covers rows 2 to 3 instead of 1 to 4.
    part.registerGrid(5, "a.asc", grid, nullptr, 0, "a", 1110, 1, 4);
    part.registerGrid(5, "a.asc", grid, nullptr, 0, "a", 2010, 2, 3);
    EXPECT_EQ(part.freedGrids, 1);  // the vegetation-period grid of the first registration
    EXPECT_TRUE(table[5].accumulation.minFileName().empty());
    EXPECT_EQ(table[5].accumulation.sumFileName(), "a.asc");
    EXPECT_EQ(table[5].accumulation.vegetationPeriodGrid()[1], nullptr);
    EXPECT_NE(table[5].accumulation.vegetationPeriodGrid()[2], nullptr);
    part.unregisterGrid(5);
    EXPECT_EQ(part.freedGrids, 2);
}

TEST_F(GridTableTest, OutNameFromTheControlFileIsKept) {
    // A name set before the registration is neither replaced by the file name nor cleared on
    // release, and ownsOutName stays 0. With an empty outName the entry takes the file name and
    // loses it on release.
    table[6].outName = "results/temp_out";
    part.registerGrid(6, "temp.asc", grid, nullptr, 0, "temp", 1, 1, 4);
    EXPECT_EQ(table[6].outName, "results/temp_out");
    EXPECT_EQ(table[6].ownsOutName, 0);
    part.unregisterGrid(6);
    EXPECT_EQ(table[6].outName, "results/temp_out");
}

TEST_F(GridTableTest, LongGridNamesAreKeptWhole) {
    // Both names share their first 100 characters, so cutting them at that length would make them
    // the same. The 101-character name checks that a common beginning is not enough for a match.
    const std::string name100(100, 'g');
    const std::string name150 = name100 + std::string(50, 'h');
    part.registerGrid(1, "a.asc", grid, nullptr, 0, name100, 0, 1, 4);
    part.registerGrid(2, "b.asc", grid, nullptr, 0, name150, 0, 1, 4);
    EXPECT_EQ(part.findGrid(name100, false), 1);
    EXPECT_EQ(part.findGrid(name150, false), 2);
    EXPECT_EQ(part.findGrid(name100 + "h", false), 0);
}

TEST_F(GridTableTest, FindGridSearchesPastGapsAndGridlessEntries) {
    part.registerGrid(1, "zone.asc", grid, nullptr, 0, "[zone_grid]", 0, 1, 4);
    part.registerGrid(2, "dem.asc", grid, nullptr, 0, "[elevation_model]", 0, 1, 4);
    part.registerGrid(3, "", grid, nullptr, 0, "MPIRegions", 0, 1, 4);  // empty file name
    part.registerGrid(4, "gap.asc", grid, nullptr, 0, "gap", 0, 1, 4);
    part.registerGrid(5, "snow.stk", nullptr, nullptr, 3, "stack_only", 0, 1, 4);
    part.registerGrid(6, "late.asc", grid, nullptr, 0, "late", 0, 1, 4);
    // Written directly into the table because registerGrid refuses this index; the search must not
    // reach it.
    table[1000].gridName = "beyond";
    part.unregisterGrid(4);

    struct Case {
        const char* name;
        bool includeWithoutGrid;
        int index;
    };
    // Index 0 means not found. The empty name gives 0 although the released entry 4 has an empty
    // name too, and "stack_only" is found only when entries without a grid are included.
    const Case cases[] = {
        {"[zone_grid]", false, 1}, {"MPIRegions", false, 3}, {"late", false, 6},
        {"late", true, 6},         {"stack_only", false, 0}, {"stack_only", true, 5},
        {"gap", true, 0},          {"Late", false, 0},       {"", true, 0},
        {"beyond", true, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(part.findGrid(c.name, c.includeWithoutGrid), c.index) << c.name;
    // requireGrid accepts an entry without a grid, as "stack_only" shows. The calls with several
    // names pass over empty and unknown ones: "" and "missing" are skipped and "late" gives 6.
    EXPECT_EQ(part.requireGrid("late"), 6);
    EXPECT_EQ(part.requireGrid("stack_only"), 5);
    EXPECT_EQ(part.requireGridOf3("", "missing", "late"), 6);
    EXPECT_EQ(part.requireGridOf4("MPIRegions", "late", "", ""), 3);
    EXPECT_EQ(firstFreeGridIndex(table.entries()), 4);
}

// After the connect stage every search by name counts, whatever it finds
// (none, an empty name, a grid) and whichever way a part searches; before
// it none does.
TEST_F(GridTableTest, SearchesAfterTheConnectStageAreCounted) {
    part.registerGrid(1, "zone.asc", grid, nullptr, 0, "[zone_grid]", 0, 1, 4);
    part.findGrid("[zone_grid]", false);
    EXPECT_EQ(table[0].nameSearches.sinceConnect, 0);
    // The flag and the counter sit in entry 0, which holds no grid, and serve the whole table. The
    // search made before the flag was set stays uncounted.
    table[0].nameSearches.afterConnect = true;
    part.findGrid("[zone_grid]", false);
    part.findGrid("missing", true);
    part.findGrid("", true);
    part.optionalGrid("missing");
    part.requireGridOf3("missing", "[zone_grid]", "");
    EXPECT_EQ(findGridIndex(table.entries(), "[zone_grid]", false), 1);
    // Three findGrid calls, one optionalGrid and one findGridIndex make 5. requireGridOf3 adds 2,
    // for "missing" and "[zone_grid]"; its third name is not searched once the second is found.
    EXPECT_EQ(table[0].nameSearches.sinceConnect, 7);
}

TEST_F(GridTableTest, MissingGridMessages) {
    struct Case {
        std::function<void()> call;
        std::string console;
    };
    // The texts are compared exactly. An unused name still keeps its place in the message, which
    // is why the call with an empty third name has two blanks after "or".
    const std::vector<Case> cases = {
        {[&] { part.requireGrid("soil_storage"); },
         "\n---------------- !!! ERROR !!!  --------------------------\n"
         "soil_storage not found in memory,\nThese data are needed within snow_model \n"
         "if they are interpolated data, please specify an interpolator for\n"
         "soil_storage in the control file or read it in as a standardfile,\n"
         "-----------------------------------------------------------\n\n"},
        {[&] { part.requireGridOf3("snowcover_outflow", "precipitation", ""); },
         "\n---------------- !!! ERROR !!!  ------------------------------------\n"
         "Wether snowcover_outflow, precipitation or  \nwhere found in memory,\n"
         "One of these data sets has to be present within snow_model \n"
         "If the data are to be interpolated, please specify an interpolatior for\n"
         "snowcover_outflow, precipitation or  in the control file,\n"
         "or read it as a standard grid \n"
         "-----------------------------------------------------------------------\n\n"},
        {[&] { part.requireGridOf4("a", "b", "c", "d"); },
         "\n---------------- !!! ERROR !!!  ------------------------------------\n"
         "Wether a, b, c or d \nwhere found in memory,\n"
         "One of these data sets has to be present within snow_model \n"
         "If the data are to be interpolated, please specify an interpolatior for\n"
         "a, b, c or d in the control file,\n"
         "or read it as a standard grid \n"
         "-----------------------------------------------------------------------\n\n"},
    };
    // The console text grows from case to case, so each comparison starts where the previous
    // message ended.
    std::size_t seen = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(thrownCode(c.call), 33);
        const std::string console = diag.console();
        EXPECT_EQ(console.substr(seen), c.console);
        seen = console.size();
    }
    // The diagnostics file has the same message at level 0 in another form: the leading line end
    // becomes ";" and the row of dashes is shortened to two.
    EXPECT_NE(diag.file().find("<line level=\"0\" description= \";-- !!! ERROR"), std::string::npos);
}
