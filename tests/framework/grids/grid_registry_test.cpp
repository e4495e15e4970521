/*
 * Checks the table that keeps model grids under a name and an index, once through the services of
 * a model part and once on the registry itself. The part-side tests follow a write code into the
 * entry's output settings and accumulation data, while the direct tests cover lookup, range checks
 * and table-wide state. In both, grids are registered, found by name or index and unregistered,
 * and the entries only borrow the grid pointers. Failures are observed as a code from thrownCode
 * and as captured text. That text accumulates within a test, so several checks look only at what
 * was added since the last one.
 */
#include "framework/grids/grid_registry.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "framework/framework_test_support.h"
#include "framework/run/part_services.h"

namespace {

// The grid memory of a model part that counts the accumulation grids it frees.
class CountingMemory : public GridMemory {
public:
    using GridMemory::GridMemory;
    // A null matrix is passed on but not counted, so releasing an accumulation grid that was never
    // allocated leaves the count unchanged.
    void freeMatrix(Grid matrix, int first, int last, int firstColumn, int lastColumn) override {
        if (matrix) ++freedGrids;
        GridMemory::freeMatrix(matrix, first, last, firstColumn, lastColumn);
    }
    // The fixture's own grid also passes through this memory, but only in the destructor, after a
    // test has made its checks.
    int freedGrids = 0;
};

// The services of a part on a 4 x 3 grid that record the output calls of
// registerGrid.
class RecordingServices : public PartServices {
public:
    // The run settings have to be in place before the first registration. The 3 columns and 4 rows
    // match the grid the fixture allocates, and the module name is the one the expected messages
    // contain.
    RecordingServices(GridMemory& memory, GridRegistry& table) : PartServices(memory) {
        memory.moduleName = "snow_model";
        run.gridRegistry = &table;
        run.ncols = 3;
        run.nrows = 4;
    }
    // The base method is not called, so a registration under test is only recorded and writes no
    // output here. The flag becomes 1 or 0 to fit the row of integers: index 1, region 1 and false
    // give {1, 1, 0}.
    void accumulateOutputGrids(int index, int ownRegion, bool skipEndOutputs) override {
        outputCalls.push_back({index, ownRegion, skipEndOutputs ? 1 : 0});
    }
    // One row for each call in call order, so comparing the whole vector checks the number and the
    // order of the calls as well as their arguments.
    std::vector<std::vector<int>> outputCalls;
};

class GridRegistryTest : public ::testing::Test {
protected:
    // The grid is allocated in the body because its default initializer sets it to null first. It
    // spans rows 1 to 4 and columns 1 to 3.
    GridRegistryTest() : memory(diag.stream()), part(memory, table) { grid = memory.matrix(1, 4, 1, 3, 4); }
    // Releases what a case left registered, as the parts do when they are deleted.
    ~GridRegistryTest() override {
        // A name that is not empty marks an entry as registered. The entries are released while
        // the part and its memory still exist, and before the grid they point to is freed.
        for (int i = 1; i <= kLastSearchedGridIndex; ++i)
            if (!table.entry(i).gridName.empty()) part.unregisterGrid(i);
        memory.freeMatrix(grid, 1, 4, 1, 3);
    }
    // The declaration order matters: the memory is built on the stream of diag, and the part on
    // the memory and the table, so each must come after what it uses.
    CapturedDiagnostics diag;
    GridRegistry table;
    CountingMemory memory;
    RecordingServices part;
    // Owned by the fixture. Unregistering an entry only drops its pointer, which is why many
    // entries can share this one grid.
    Grid grid = nullptr;
};

}  // namespace

TEST(GridRegistry, CreatedValues) {
    GridRegistry table;
    for (int i : {1, 500, 1000}) {
        const GridTableEntry& e = table.entry(i);
        EXPECT_EQ(e.levels, 1);
        EXPECT_EQ(e.accumulation.stepsSummed(), 1.0);
        EXPECT_EQ(e.periodic.length, -1);
        EXPECT_EQ(e.periodic.periodCounter(), -1);
        EXPECT_TRUE(e.periodic.persistent);
        EXPECT_EQ(e.readCode, 1);
        EXPECT_TRUE(e.gridName.empty());
        EXPECT_EQ(e.grid, nullptr);
    }
    // Entry 0 can be accessed but does not get the created values, and the search for a free entry
    // starts behind it at 1.
    EXPECT_EQ(table.entry(0).levels, 0);
    EXPECT_EQ(table.firstFree(), 1);
    // The name alone decides whether an entry is taken. Naming 1 to 999 without registering
    // anything moves the first free index to 1000, and clearing one name makes that gap the answer
    // again.
    for (int i = 1; i <= 999; ++i) table.entry(i).gridName = "g" + std::to_string(i);
    EXPECT_EQ(table.firstFree(), 1000);  // full: the caller reports it
    table.entry(500).gridName.clear();
    EXPECT_EQ(table.firstFree(), 500);
}

// The write code is read digit by digit from the right: units give the output mode, tens the
// aggregation, hundreds the minimum and maximum flags, thousands the vegetation-period mode. For
// example, 1021 gives mode 1, aggregation 2, no extremes and vegetation-period mode 1.
TEST_F(GridRegistryTest, WriteCodeSplitAndAccumulationGrids) {
    struct Case {
        int writeCode;
        int outputMode, aggregation, writeMinimum, writeMaximum, vegetationPeriodMode;
    };
    // A hundreds digit of 1 asks for the minimum, 2 for the maximum and 3 for both, while 4 and 9
    // set neither flag. In 12345 the 3 therefore sets both, next to output mode 5, aggregation 4
    // and vegetation-period mode 2.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0},     {1, 1, 0, 0, 0, 0},   {9, 9, 0, 0, 0, 0},    {21, 1, 2, 0, 0, 0},
        {90, 0, 9, 0, 0, 0},    {101, 1, 0, 1, 0, 0}, {201, 1, 0, 0, 1, 0},  {301, 1, 0, 1, 1, 0},
        {401, 1, 0, 0, 0, 0},   {900, 0, 0, 0, 0, 0}, {1021, 1, 2, 0, 0, 1}, {2000, 0, 0, 0, 0, 2},
        {12345, 5, 4, 1, 1, 2},  // digits above the thousands are ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("write code " + std::to_string(c.writeCode));
        // Rows 2 to 3 are narrower than the grid's 1 to 4, so the checks below can tell an
        // allocation for the registered range from one for the whole grid. Index 7 is reused, so
        // each round also starts from what the last unregistering left.
        part.registerGrid(7, "out/temp.grd", grid, nullptr, 0, "temperature", c.writeCode, 2, 3);
        // The reference stays on the same table entry, so the checks after unregisterGrid read the
        // cleared fields through it.
        const GridTableEntry& e = table.entry(7);
        EXPECT_EQ(e.outputMode, c.outputMode);
        EXPECT_EQ(e.aggregation, c.aggregation);
        EXPECT_EQ(e.writeMinimum, c.writeMinimum);
        EXPECT_EQ(e.writeMaximum, c.writeMaximum);
        EXPECT_EQ(e.vegetationPeriodMode, c.vegetationPeriodMode);
        EXPECT_EQ(e.accumulation.stepsSummed(), 0.0);
        EXPECT_EQ(e.grid, grid);
        EXPECT_EQ(e.fileName, "out/temp.grd");
        // No output name was given, so the file name takes its place. Unregistering empties it
        // again, otherwise the next round would find a name already set.
        EXPECT_EQ(e.outName, "out/temp.grd");
        // Sums (never for aggregation 9, which nothing writes), minima and
        // maxima are kept per accumulation cell from the first accumulation
        // on: the registration allocates no grid for them.
        const std::string* names[] = {&e.accumulation.sumFileName(), &e.accumulation.minFileName(),
                                      &e.accumulation.maxFileName(), &e.accumulation.vegetationPeriodFileName()};
        // In the order of names above. An accumulator that is wanted carries the file name and one
        // that is not has an empty name: code 1021 gives true, false, false, true, so only the sum
        // and the vegetation period are named.
        const bool wanted[] = {c.aggregation >= 1 && c.aggregation <= 8, c.writeMinimum == 1, c.writeMaximum == 1,
                               c.vegetationPeriodMode != 0};
        for (int k = 0; k < 4; ++k) EXPECT_EQ(*names[k], wanted[k] ? "out/temp.grd" : "") << "accumulator " << k;
        EXPECT_TRUE(e.accumulation.sums().empty());
        EXPECT_TRUE(e.accumulation.minima().empty());
        EXPECT_TRUE(e.accumulation.maxima().empty());
        // The vegetation-period grid is the one accumulator that has memory from registration on.
        // A mismatch ends the test here, and the fixture's destructor then releases entry 7.
        ASSERT_EQ(e.accumulation.vegetationPeriodGrid() != nullptr, wanted[3]);
        if (e.accumulation.vegetationPeriodGrid()) {
            // Rows of the registered range only (pointer slots 0..nrows), zeroed.
            EXPECT_EQ(e.accumulation.vegetationPeriodGrid()[1], nullptr);
            // Row 4 has a pointer slot but no cells behind it, as has row 1, so code using this
            // grid must stay within the rows given at registration.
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
        // A freed entry has 0 levels, not the 1 of a created entry.
        EXPECT_EQ(e.levels, 0);
        EXPECT_EQ(e.aggregation, c.aggregation);  // the digits stay
    }
}

// A units digit of 8 triggers the output call during registerGrid, whatever the tens digit is: 8
// and 18 each cause one call, while 3 causes none.
TEST_F(GridRegistryTest, WriteCodeEightWritesTheGridOnceAtRegistration) {
    part.registerGrid(1, "zone.asc", grid, nullptr, 0, "zone", 8, 1, 4);
    part.registerGrid(2, "dem.asc", grid, nullptr, 0, "dem", 18, 1, 4);
    part.registerGrid(3, "slope.asc", grid, nullptr, 0, "slope", 3, 1, 4);
    EXPECT_EQ(part.outputCalls, (std::vector<std::vector<int>>{{1, 1, 0}, {2, 1, 0}}));
}

TEST_F(GridRegistryTest, StackEntries) {
    Stack stack = memory.matrix3d(1, 4, 1, 3, 5, 4);
    part.registerGrid(4, "snow.stk", grid, stack, 5, "snowstack", 0, 1, 4);
    EXPECT_EQ(table.entry(4).stack, stack);
    EXPECT_EQ(table.entry(4).levels, 5);
    // The entry only forgets the stack. The memory stays with the caller, which frees it after the
    // entry has let go of it.
    part.unregisterGrid(4);
    EXPECT_EQ(table.entry(4).stack, nullptr);
    memory.freeMatrix3d(stack, 1, 4);
}

// A grid another part may provide: the grid of the entry, or null for a name
// not registered, an entry that holds a stack only, or an entry freed again;
// a gap left before the entry hides nothing.
TEST_F(GridRegistryTest, OptionalGridIsTheRegisteredGridOrNull) {
    Stack stack = memory.matrix3d(1, 4, 1, 3, 2, 4);
    part.registerGrid(2, "gap.asc", grid, nullptr, 0, "gap", 0, 1, 4);
    part.registerGrid(3, "snow.stk", nullptr, stack, 2, "snowstack", 0, 1, 4);
    part.registerGrid(6, "q.asc", grid, nullptr, 0, "baseflow", 0, 1, 4);
    part.unregisterGrid(2);
    EXPECT_EQ(part.optionalGrid("baseflow"), grid);
    EXPECT_EQ(part.optionalGrid("snowstack"), nullptr);
    EXPECT_EQ(part.optionalGrid("gap"), nullptr);
    // Names are compared with regard to case.
    EXPECT_EQ(part.optionalGrid("Baseflow"), nullptr);
    part.unregisterGrid(6);
    EXPECT_EQ(part.optionalGrid("baseflow"), nullptr);
    // Entry 3 is released before its stack is freed, so the table never holds a pointer to freed
    // layers.
    part.unregisterGrid(3);
    memory.freeMatrix3d(stack, 1, 4);
}

TEST_F(GridRegistryTest, IndexLimits) {
    part.registerGrid(999, "last.asc", grid, nullptr, 0, "last", 0, 1, 4);
    EXPECT_EQ(part.findGrid("last", false), 999);

    // Index 1000 is what firstFree returns for a full table, so a part that passes that result
    // straight on ends with code 12 and this message.
    EXPECT_EQ(thrownCode([&] { part.registerGrid(1000, "x.asc", grid, nullptr, 0, "x", 10, 1, 4); }), 12);
    EXPECT_EQ(diag.console(), "no free grid in memory,(max. 1000)!\n");
    EXPECT_TRUE(table.entry(1000).gridName.empty());
    // Write code 10 asks for a sum, which would have named the sum file. The empty name shows that
    // the index is refused before the entry is filled.
    EXPECT_TRUE(table.entry(1000).accumulation.sumFileName().empty());

    for (int index : {0, -3, 1001}) {
        EXPECT_EQ(thrownCode([&] { part.registerGrid(index, "x.asc", grid, nullptr, 0, "x", 0, 1, 4); }), 12) << index;
    }
    for (int index : {0, -1, 1001}) EXPECT_EQ(thrownCode([&] { part.unregisterGrid(index); }), 12) << index;
    // Unregistering accepts indexes up to 1000, one more than registering does, so the range in
    // this message ends at 1000.
    EXPECT_NE(diag.console().find("grid index 1001 outside the grid table (1 to 1000) in snow_model\n"),
              std::string::npos);
    // Here -1 stands for a call that ended without a failure code.
    EXPECT_EQ(thrownCode([&] { part.unregisterGrid(1000); }), -1);  // nothing registered there, nothing freed
}

TEST_F(GridRegistryTest, UnregisterTwiceFreesOnce) {
    // Code 1310 asks for a sum, both extremes and the vegetation period, yet only the last
    // allocates a grid at registration, so one free is expected and not four.
    part.registerGrid(5, "a.asc", grid, nullptr, 0, "a", 1310, 1, 4);
    part.unregisterGrid(5);
    EXPECT_EQ(memory.freedGrids, 1);  // the vegetation-period grid
    part.unregisterGrid(5);
    EXPECT_EQ(memory.freedGrids, 1);
}

TEST_F(GridRegistryTest, RegisteringAgainReplacesTheAccumulationGrids) {
    part.registerGrid(5, "a.asc", grid, nullptr, 0, "a", 1110, 1, 4);
    // There is no unregisterGrid in between, so registering must itself release what the entry
    // held. Code 1110 kept a minimum and 2010 does not, so the old minimum file name has to go,
    // while the sum stays.
    part.registerGrid(5, "a.asc", grid, nullptr, 0, "a", 2010, 2, 3);
    EXPECT_EQ(memory.freedGrids, 1);  // the vegetation-period grid of the first registration
    EXPECT_TRUE(table.entry(5).accumulation.minFileName().empty());
    EXPECT_EQ(table.entry(5).accumulation.sumFileName(), "a.asc");
    // The first registration covered row 1 and the second starts at row 2, so a null slot here
    // proves that the grid was allocated anew.
    EXPECT_EQ(table.entry(5).accumulation.vegetationPeriodGrid()[1], nullptr);
    EXPECT_NE(table.entry(5).accumulation.vegetationPeriodGrid()[2], nullptr);
    part.unregisterGrid(5);
    EXPECT_EQ(memory.freedGrids, 2);
}

TEST_F(GridRegistryTest, OutNameFromTheControlFileIsKept) {
    // Set before registering. The entry then notes with ownsOutName 0 that the name is not the
    // registration's own, and unregistering leaves it alone.
    table.entry(6).outName = "results/temp_out";
    part.registerGrid(6, "temp.asc", grid, nullptr, 0, "temp", 1, 1, 4);
    EXPECT_EQ(table.entry(6).outName, "results/temp_out");
    EXPECT_EQ(table.entry(6).ownsOutName, 0);
    part.unregisterGrid(6);
    EXPECT_EQ(table.entry(6).outName, "results/temp_out");
}

TEST_F(GridRegistryTest, LongGridNamesAreKeptWhole) {
    const std::string name100(100, 'g');
    // The longer name starts with the whole of the shorter one. If names were cut at 100
    // characters, both would be found in entry 1, and the search for 101 characters below would
    // also hit instead of giving 0.
    const std::string name150 = name100 + std::string(50, 'h');
    part.registerGrid(1, "a.asc", grid, nullptr, 0, name100, 0, 1, 4);
    part.registerGrid(2, "b.asc", grid, nullptr, 0, name150, 0, 1, 4);
    EXPECT_EQ(part.findGrid(name100, false), 1);
    EXPECT_EQ(part.findGrid(name150, false), 2);
    EXPECT_EQ(part.findGrid(name100 + "h", false), 0);
}

TEST_F(GridRegistryTest, FindGridSearchesPastGapsAndGridlessEntries) {
    part.registerGrid(1, "zone.asc", grid, nullptr, 0, "[zone_grid]", 0, 1, 4);
    part.registerGrid(2, "dem.asc", grid, nullptr, 0, "[elevation_model]", 0, 1, 4);
    part.registerGrid(3, "", grid, nullptr, 0, "MPIRegions", 0, 1, 4);  // empty file name
    part.registerGrid(4, "gap.asc", grid, nullptr, 0, "gap", 0, 1, 4);
    // With neither a grid nor a stack, this entry is found only when entries without a grid are
    // included.
    part.registerGrid(5, "snow.stk", nullptr, nullptr, 3, "stack_only", 0, 1, 4);
    part.registerGrid(6, "late.asc", grid, nullptr, 0, "late", 0, 1, 4);
    // Written directly because registerGrid refuses index 1000. It shows that a search by name
    // does not reach the last entry.
    table.entry(1000).gridName = "beyond";
    part.unregisterGrid(4);

    struct Case {
        const char* name;
        bool includeWithoutGrid;
        int index;
    };
    // The empty name must give 0 although freed entry 4 has an empty name, or a search without a
    // name would return a gap.
    const Case cases[] = {
        {"[zone_grid]", false, 1}, {"MPIRegions", false, 3}, {"late", false, 6},
        {"late", true, 6},         {"stack_only", false, 0}, {"stack_only", true, 5},
        {"gap", true, 0},          {"Late", false, 0},       {"", true, 0},
        {"beyond", true, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(part.findGrid(c.name, c.includeWithoutGrid), c.index) << c.name;
    EXPECT_EQ(part.requireGrid("late"), 6);
    // Requiring a name also accepts an entry without a grid, so a caller that needs the cells
    // cannot rely on the index alone.
    EXPECT_EQ(part.requireGrid("stack_only"), 5);
    // Empty and unknown names are passed over until one is found. The call fails only if none of
    // them is.
    EXPECT_EQ(part.requireGridOf3("", "missing", "late"), 6);
    EXPECT_EQ(part.requireGridOf4("MPIRegions", "late", "", ""), 3);
    EXPECT_EQ(table.firstFree(), 4);
}

// After the connect stage every search by name counts, whatever it finds
// (none, an empty name, a grid) and whichever way a part searches; before
// it none does.
TEST_F(GridRegistryTest, SearchesAfterTheConnectStageAreCounted) {
    part.registerGrid(1, "zone.asc", grid, nullptr, 0, "[zone_grid]", 0, 1, 4);
    part.findGrid("[zone_grid]", false);
    EXPECT_EQ(table.nameSearchesAfterConnect(), 0);
    table.countNameSearchesFromNowOn();
    part.findGrid("[zone_grid]", false);
    part.findGrid("missing", true);
    part.findGrid("", true);
    part.optionalGrid("missing");
    part.requireGridOf3("missing", "[zone_grid]", "");
    EXPECT_EQ(table.find("[zone_grid]", false), 1);
    // The three findGrid calls, the optional grid and the direct find make five. The call with
    // three names adds two, because it stops at its hit and never searches the empty third name.
    EXPECT_EQ(table.nameSearchesAfterConnect(), 7);
}

TEST_F(GridRegistryTest, MissingGridMessages) {
    struct Case {
        // Kept as a callable so that the failure is raised inside thrownCode and not while the
        // table of cases is built.
        std::function<void()> call;
        std::string console;
    };
    // The texts are compared to the last character, blanks and line breaks included. An empty
    // third name still takes its place in the list, which leaves two blanks after "or".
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
    // The console text grows with every case, so this holds its length before the current one and
    // the comparison covers only the new part.
    std::size_t seen = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(thrownCode(c.call), 33);
        const std::string console = diag.console();
        EXPECT_EQ(console.substr(seen), c.console);
        seen = console.size();
    }
    // The failure also goes to the diagnostics file, as a line element of level 0.
    EXPECT_NE(diag.file().find("<line level=\"0\" description= \";-- !!! ERROR"), std::string::npos);
}

// The registry by itself, as the application owns it and every part reaches it.
namespace {

// Differs from the module name of the part-side tests. Messages get it from the requester, since
// no part is involved here.
const std::string kModule = "soil_model";

// A registry with a zone grid in entry 1, a stack-only entry in 2, a gap at
// 3 (registered, then freed) and a runoff grid in 4.
class RegistryOnItsOwn : public ::testing::Test {
protected:
    // The members declared below are already initialized when this body runs, so grid() and
    // stack() return valid pointers. The arrays belong to the fixture, hence there is no memory to
    // free afterwards.
    RegistryOnItsOwn() {
        registry.registerEntry(1, "zone.asc", grid(), nullptr, 0, "[zone_grid]", requester);
        registry.registerEntry(2, "snow.stk", nullptr, stack(), 3, "snowstack", requester);
        registry.registerEntry(3, "gap.asc", grid(), nullptr, 0, "gap", requester);
        registry.registerEntry(4, "q.asc", grid(), nullptr, 0, "runoff", requester);
        registry.unregisterEntry(3, requester);
    }
    Grid grid() { return cells; }
    Stack stack() { return layers; }

    CapturedDiagnostics diag;
    GridRequester requester{diag.stream(), kModule};
    GridRegistry registry;
    // The tests compare pointers and read no cells, so one row used twice and a single layer are
    // enough behind the grid and the stack.
    double row[2] = {};
    double* cellRows[2] = {row, row};
    Grid cells = cellRows;
    double** layerGrids[1] = {cellRows};
    Stack layers = layerGrids;
};

}  // namespace

TEST_F(RegistryOnItsOwn, FindOptionalAndRequireByName) {
    struct Case {
        const char* name;
        int found;          // find(name, true)
        int foundWithGrid;  // find(name, false)
        bool optionalGrid;  // optional(name) is the registered grid
        int requireCode;    // 0: require(name) gives `found`
    };
    const Case cases[] = {
        {"[zone_grid]", 1, 1, true, 0}, {"snowstack", 2, 0, false, 0}, {"gap", 0, 0, false, 33},
        {"runoff", 4, 4, true, 0},      {"Runoff", 0, 0, false, 33},   {"", 0, 0, false, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(registry.find(c.name, true), c.found);
        EXPECT_EQ(registry.find(c.name, false), c.foundWithGrid);
        EXPECT_EQ(registry.optional(c.name), c.optionalGrid ? cells : nullptr);
        if (c.requireCode == 0)
            EXPECT_EQ(registry.require(c.name, requester), c.found);
        else
            EXPECT_EQ(thrownCode([&] { registry.require(c.name, requester); }), c.requireCode);
    }
    const std::string names[] = {"gap", "snowstack", "runoff"};
    // The missing gap is skipped and snowstack is accepted although it has no grid.
    EXPECT_EQ(registry.requireFirstOf(names, 3, requester), 2);
    // With a count of 1 only "gap" is searched, although runoff stands later in the array. The
    // failure then uses the wording for a single name.
    EXPECT_EQ(thrownCode([&] { registry.requireFirstOf(names, 1, requester); }), 33);
    EXPECT_NE(diag.console().find("gap not found in memory,\nThese data are needed within soil_model \n"),
              std::string::npos);
    EXPECT_EQ(registry.firstFree(), 3);  // the gap is free again
}

// Checked access: an index from outside (a part's own bookkeeping) outside
// 1..limit ends the run with a FATAL entry naming the part, never a read
// beside the table; entry() itself refuses what lies outside 0..1000.
TEST_F(RegistryOnItsOwn, CheckedAccessAndItsFailures) {
    struct Case {
        // The limit comes from the caller: index 1000 passes with limit 1000 but is refused with
        // 999. The lower bound is 1 in both cases, so entry 0 is refused here although entry()
        // gives access to it.
        int index, limit;
        bool accepted;
    };
    const Case cases[] = {
        {1, 999, true},   {999, 999, true},  {1000, 1000, true},  {1000, 999, false},
        {0, 1000, false}, {-1, 1000, false}, {1001, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " of 1.." + std::to_string(c.limit));
        if (c.accepted) {
            // Comparing addresses proves that the caller gets the table's own entry and not a
            // copy, so changes made through it reach the table.
            EXPECT_EQ(&registry.checkedEntry(c.index, c.limit, requester), &registry.entry(c.index));
            continue;
        }
        EXPECT_EQ(thrownCode([&] { registry.checkedEntry(c.index, c.limit, requester); }), 12);
        EXPECT_NE(diag.console().find("grid index " + std::to_string(c.index) + " outside the grid table (1 to " +
                                      std::to_string(c.limit) + ") in soil_model\n"),
                  std::string::npos);
    }
    for (int index : {-1, 1001}) EXPECT_THROW(registry.entry(index), std::out_of_range) << index;
}

// Registering claims an entry under its name; the output name is the file
// name unless the control file gave one, and only an output name the
// registration made goes with the entry. Index 1000 is never given out, so a
// full table ends at it with its own entry.
TEST_F(RegistryOnItsOwn, RegisterAndUnregister) {
    registry.entry(6).outName = "results/given";
    struct Case {
        int index;
        std::string outNameAfterRegister, outNameAfterUnregister;
    };
    const Case cases[] = {{5, "t.asc", ""}, {6, "results/given", "results/given"}, {999, "t.asc", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        GridTableEntry& e = registry.registerEntry(c.index, "t.asc", grid(), stack(), 2, "temp", requester);
        EXPECT_EQ(&e, &registry.entry(c.index));
        EXPECT_EQ(e.gridName, "temp");
        EXPECT_EQ(e.fileName, "t.asc");
        EXPECT_EQ(e.outName, c.outNameAfterRegister);
        EXPECT_EQ(e.grid, cells);
        EXPECT_EQ(e.stack, layers);
        EXPECT_EQ(e.levels, 2);
        EXPECT_EQ(registry.find("temp", false), c.index);
        // Registration does not take these two values. They are set by hand so that the 0 and
        // false after unregistering show a real reset.
        e.outputMode = 3;
        e.usedInSteps = true;
        registry.unregisterEntry(c.index, requester);
        EXPECT_TRUE(e.gridName.empty());
        EXPECT_TRUE(e.fileName.empty());
        EXPECT_EQ(e.outName, c.outNameAfterUnregister);
        EXPECT_EQ(e.grid, nullptr);
        EXPECT_EQ(e.stack, nullptr);
        EXPECT_EQ(e.levels, 0);
        EXPECT_EQ(e.outputMode, 0);
        EXPECT_FALSE(e.usedInSteps);
        EXPECT_EQ(registry.find("temp", true), 0);
    }

    struct Refused {
        int index;
        const char* console;
    };
    // Too high an index counts as a full table, while one below 1 is reported as outside the
    // range, which for registering ends at 999.
    const Refused refused[] = {
        {1000, "no free grid in memory,(max. 1000)!\n"},
        {1001, "no free grid in memory,(max. 1000)!\n"},
        {0, "grid index 0 outside the grid table (1 to 999) in soil_model\n"},
        {-2, "grid index -2 outside the grid table (1 to 999) in soil_model\n"},
    };
    // The text present so far is skipped, so each refusal is compared with its own message only.
    std::size_t seen = diag.console().size();
    for (const Refused& r : refused) {
        EXPECT_EQ(thrownCode([&] { registry.registerEntry(r.index, "x.asc", grid(), nullptr, 0, "x", requester); }), 12)
            << r.index;
        EXPECT_EQ(diag.console().substr(seen), r.console);
        seen = diag.console().size();
    }
    EXPECT_TRUE(registry.entry(1000).gridName.empty());
    registry.unregisterEntry(1000, requester);  // the last entry may be freed
    for (int index : {0, 1001}) EXPECT_EQ(thrownCode([&] { registry.unregisterEntry(index, requester); }), 12) << index;
}

// What concerns the whole table lives beside the entries: the coordinate
// grids and the searches after the connect stage neither sit in nor are
// lost with an entry (the zone grid of entry 1 is registered anew, entries
// are reset) and count every way of searching by name.
TEST_F(RegistryOnItsOwn, TableWideBookkeepingIsNoEntry) {
    registry.coordinateGrids.latitudeGridFound = true;
    registry.coordinateGrids.latitudeGridIndex = 4;
    registry.unregisterEntry(1, requester);
    // Overwriting whole entries would wipe any table-wide value stored in them. The coordinate
    // grid values have to survive this.
    registry.entry(0) = GridTableEntry();
    registry.entry(1) = GridTableEntry::created();
    registry.registerEntry(1, "zone.asc", grid(), nullptr, 0, "[zone_grid]", requester);
    EXPECT_TRUE(registry.coordinateGrids.latitudeGridFound);
    EXPECT_EQ(registry.coordinateGrids.latitudeGridIndex, 4);
    EXPECT_FALSE(registry.coordinateGrids.longitudeGridFound);

    registry.find("runoff", false);
    registry.optional("runoff");
    EXPECT_EQ(registry.nameSearchesAfterConnect(), 0);
    registry.countNameSearchesFromNowOn();
    const std::string names[] = {"missing", "runoff"};
    registry.find("runoff", false);
    registry.find("", true);
    registry.optional("missing");
    registry.require("runoff", requester);
    registry.requireFirstOf(names, 2, requester);  // two names searched
    // Entry 0 is reset once more after the searches, so a counter kept in that entry would be lost
    // before the check.
    registry.entry(0) = GridTableEntry();
    // Two finds, one optional and one require make four, and requireFirstOf adds two because its
    // first name is missing. The two searches before counting began are left out.
    EXPECT_EQ(registry.nameSearchesAfterConnect(), 6);
}

TEST_F(RegistryOnItsOwn, GridsUsedInTheStepsAreMarked) {
    // A second grid with the same zero values as the fixture's, so only a comparison of pointers
    // can tell the two apart.
    double other[2] = {};
    double* otherRows[2] = {other, other};
    registry.registerEntry(5, "r2.asc", otherRows, nullptr, 0, "runoff2", requester);
    // The null in the list must match nothing, otherwise the stack-only entry 2, whose grid is
    // null, would be marked as used.
    registry.noteUsedInSteps({nullptr, otherRows});
    EXPECT_TRUE(registry.entry(5).usedInSteps);
    EXPECT_FALSE(registry.entry(4).usedInSteps);
    EXPECT_FALSE(registry.entry(2).usedInSteps);  // a stack-only entry has no grid to match
    registry.noteUsedInSteps({cells});
    EXPECT_TRUE(registry.entry(1).usedInSteps);  // every entry of that grid
    EXPECT_TRUE(registry.entry(4).usedInSteps);
}

// A part given no registry (a unit under test, a part built before the
// hand-over) finds nothing and fails with the registry's entries and codes.
TEST(GridRegistry, PartWithoutRegistry) {
    CapturedDiagnostics diag;
    GridMemory memory(diag.stream());
    // Only the memory is handed over and run.gridRegistry is not set, so searches must give 0 or
    // null instead of reaching for a table.
    PartServices part(memory);
    memory.moduleName = "routing_model";
    double row[2] = {};
    double* rows[2] = {row, row};
    EXPECT_EQ(part.findGrid("x", true), 0);
    EXPECT_EQ(part.optionalGrid("x"), nullptr);
    // Without a table there is nothing to mark, and the call has to return without a failure.
    part.noteGridsUsedInSteps({rows});
    struct Case {
        std::function<void()> call;
        int code;
        const char* console;
    };
    // For index 1000 the message about a full table comes even though there is no table, so that
    // check goes before the one for the table itself. Index 5 passes it and gets the message about
    // the missing table.
    const std::vector<Case> cases = {
        {[&] { part.requireGrid("soil_storage"); }, 33, "soil_storage not found in memory,"},
        {[&] { part.requireGridOf3("a", "b", ""); }, 33, "Wether a, b or  \nwhere found in memory,"},
        {[&] { part.registerGrid(5, "x.asc", rows, nullptr, 0, "x", 0, 1, 1); }, 12, "no grid table in routing_model"},
        {[&] { part.registerGrid(1000, "x.asc", rows, nullptr, 0, "x", 0, 1, 1); }, 12,
         "no free grid in memory,(max. 1000)!"},
        {[&] { part.unregisterGrid(5); }, 12, "no grid table in routing_model"},
    };
    std::size_t seen = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(thrownCode(c.call), c.code) << c.console;
        // The search starts behind the earlier output. The registration and the unregistration of
        // index 5 expect the same text, so without the offset the later case would be satisfied by
        // the earlier message.
        EXPECT_NE(diag.console().find(c.console, seen), std::string::npos) << c.console;
        seen = diag.console().size();
    }
}
