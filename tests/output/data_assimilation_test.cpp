/*
 * Checks how DataAssimilation overwrites snow storages with observed grids. A control section,
 * list files and observation grids are written into the run's directory, the state grids are
 * registered by name, the object is built, and timeStep is called with ascending dates. The grids
 * handed to the run share their cells with the test's own, so results are read straight from them.
 * Bad input is checked through the thrown code and the logged text, mostly with a new run per case
 * so that log entries and altered grid tables do not carry over.
 */
#include "output/data_assimilation.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "output/output_fixture.h"

namespace {

using korvo_test::countOf;
using korvo_test::readFile;

// A text grid of the fixture's geometry.
std::string textGrid(const std::string& rows) {
    // The rows must supply 3 lines of 4 values. A cell of -9999 counts as having no data and
    // leaves the model's state there untouched.
    return "ncols 4\nnrows 3\nxllcorner 1000\nyllcorner 2000\ncellsize 100\nnodata_value -9999\n" + rows;
}

const char kListHeader[] =
    "snow water equivalent\nYYYY MM DD HH 0\nYYYY MM DD HH 0\nYYYY MM DD HH 0\nYYYY MM DD HH swe\n";

// The snow storages of the fixture [mm], registered as the snow model would.
struct SnowStates {
    // The run works on the cells of these members, not on copies, so this object has to live as
    // long as anything that reads or writes the registered grids. The names must match those the
    // rules look up.
    explicit SnowStates(OutputRun& run) {
        run.registerGrid(10, "snow_storage_total", total.grid());
        run.registerGrid(11, "snowstorage_liquid", liquid.grid());
        run.registerGrid(12, "snowstorage_solid", solid.grid());
        run.registerGrid(13, "TotalSnowStorage_onGlacier", glacierTotal.grid());
        run.registerGrid(14, "SolidSnowStorage_onGlacier", glacierSolid.grid());
        run.registerGrid(15, "LiquidSnowStorage_onGlacier", glacierLiquid.grid());
        run.registerGrid(16, "GlacierizedCells", glacierized.grid());
    }
    // Zero everywhere at the start, so any other value in this grid was put there by a rule.
    TestGrid total{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    // Together with the solid storage this gives each row its own liquid share: 1/(1+3) = 0.25 in
    // row 1, 1/(1+0) = 1 in row 2 and 1/(1+1) = 0.5 in row 3. Row 2 has no solid part and
    // therefore takes the default percentage.
    TestGrid liquid{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    TestGrid solid{{3, 3, 3, 3}, {0, 0, 0, 0}, {1, 1, 1, 1}};
    TestGrid glacierTotal{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    // Rows 1 and 2 hold as much solid as liquid snow on the glacier, a share of 0.5. Row 3 holds
    // none, so it has no old share to split by.
    TestGrid glacierSolid{{2, 2, 2, 2}, {2, 2, 2, 2}, {0, 0, 0, 0}};
    TestGrid glacierLiquid{{2, 2, 2, 2}, {2, 2, 2, 2}, {0, 0, 0, 0}};
    // One row for each kind of cell: wholly glacierized, free of ice, and half and half.
    TestGrid glacierized{{1, 1, 1, 1}, {0, 0, 0, 0}, {0.5, 0.5, 0.5, 0.5}};
};

// The members are built in the order they are declared: the run first, since the snow states
// register themselves with it, and the assimilation last, so that it is destroyed before the grids
// and the reservoir list it was given.
class DataAssimilationTest : public ::testing::Test {
protected:
    // Builds the data assimilation of `rules` (count first); the thrown code, -1 when built.
    int build(const std::string& rules) {
        run.control("[data_assimilation]\n1\n1440\n" + rules);
        // Dropping the old object first leaves the pointer null when the new build throws, so a
        // test cannot go on with the rules of an earlier build.
        part.reset();
        return thrownCode(
            [&] { part = std::make_unique<DataAssimilation>(run.diag.stream(), run.settings, reservoirs); });
    }
    // Gives one rule without the leading count, which the caller puts in front ("1\n" + ...). The
    // list name becomes a path in the fixture's directory, and the options land inside the rule's
    // braces, so they must bring their own block or be empty.
    std::string gridRule(const std::string& options, const std::string& listName = "swe_list.txt") {
        return "grid {\n grid-ID = snow_storage_total;\n listfilename = " + run.dir.file(listName) + ";\n" + options +
               "}\n";
    }
    OutputRun run;
    SnowStates snow{run};
    ReservoirList reservoirs;
    std::unique_ptr<DataAssimilation> part;
};

}  // namespace

// Daily steps at hour 24 from 1 January 2020: the record before the start
// and the one after the last step are never read, the record between two
// model times is applied at the next one, and only cells of the catchment
// where the file has data change.
TEST_F(DataAssimilationTest, GridRuleReplacesAndSplitsTheSnowStorageOnItsDates) {
    run.dir.write("swe_list.txt", std::string(kListHeader) +
                                      "2019 12 31 24 missing_before.asc\n"
                                      "2020 1 2 24 day2.asc\n"
                                      "\n"
                                      "2020 1 3 12 between.asc\n"
                                      "2020 1 9 24 missing_after.asc\n");
    // The last cell of row 2 has no data, while row 1, column 4 does hold 40 but lies outside the
    // catchment. These are two separate reasons for a cell to keep its state.
    run.dir.write("day2.asc", textGrid("40 40 40 40\n10 10 10 -9999\n8 8 8 8\n"));
    run.dir.write("between.asc", textGrid("20 20 20 20\n20 20 20 20\n20 20 20 20\n"));
    // The default of 20 % differs from the liquid shares of all three rows (25, 100 and 50 %), so
    // the results show which of the two was used.
    ASSERT_EQ(build("1\n" + gridRule(" options = {\n  split-into-liquid-and-solid = true;\n"
                                     "  default-liquid-percentage = 20;\n"
                                     "  weighing-by-glacierized-fraction = false;\n };\n")),
              -1)
        << run.console();
    EXPECT_EQ(part->gridRuleCount(), 1);
    // The record of 31 December lies before this first step and must be skipped, not caught up on;
    // the total stays 0.
    part->timeStep(StepDate{2020, 1, 1, 24});
    EXPECT_EQ(snow.total.grid()[1][1], 0.0);
    part->timeStep(StepDate{2020, 1, 2, 24});
    // These three handles see the cells themselves. They are taken once and still show the new
    // values after the later time steps.
    const Grid t = snow.total.grid();
    const Grid l = snow.liquid.grid();
    const Grid s = snow.solid.grid();
    // A solid storage keeps the liquid share of the storages replaced ...
    EXPECT_DOUBLE_EQ(t[1][1], 40.0);
    // The old share is 1/(1+3) = 0.25, so 40 mm become 10 liquid and 30 solid.
    EXPECT_DOUBLE_EQ(l[1][1], 10.0);
    EXPECT_DOUBLE_EQ(s[1][1], 30.0);
    // Row 3 held 1 liquid and 1 solid, so its 8 mm are halved.
    EXPECT_DOUBLE_EQ(l[3][2], 4.0);
    EXPECT_DOUBLE_EQ(s[3][2], 4.0);
    // ... without one the default liquid percentage splits.
    EXPECT_DOUBLE_EQ(l[2][1], 2.0);
    // The old liquid share would have been 1 here, as the solid storage was 0. Instead 20 % of 10
    // mm is liquid and 8 mm stay solid.
    EXPECT_DOUBLE_EQ(s[2][1], 8.0);
    // Outside the catchment and where the file has no data the state stays.
    EXPECT_EQ(t[1][4], 0.0);
    // The 1 mm is the starting value: in a skipped cell the split storages are left alone along
    // with the total.
    EXPECT_EQ(l[1][4], 1.0);
    EXPECT_EQ(t[2][4], 0.0);
    EXPECT_EQ(s[2][4], 0.0);
    // The split neither loses nor makes water.
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c)
            if (t[r][c] > 0.0) {
                // Cells with a total of 0 are passed over because they were never assimilated: at
                // row 1, column 4 the parts still add up to 1 + 3 = 4 against a total of 0.
                EXPECT_NEAR(l[r][c] + s[r][c], t[r][c], 1e-12) << r << "," << c;
            }
    // The record of 2 January fell exactly on a model time, so there has been no shift to report
    // yet.
    EXPECT_FALSE(contains(run.console(), "INFO"));

    // The record of 12 h lies after the step of 2 January 24 h and before this one, so it takes
    // effect here.
    part->timeStep(StepDate{2020, 1, 3, 24});
    EXPECT_DOUBLE_EQ(t[1][1], 20.0);
    // The share now comes from the state the previous record left: 10/(10+30) = 0.25, hence 5 of
    // 20 mm.
    EXPECT_DOUBLE_EQ(l[1][1], 5.0);
    EXPECT_DOUBLE_EQ(s[1][1], 15.0);
    EXPECT_DOUBLE_EQ(t[2][4], 20.0);
    // This cell had no data on 2 January and still holds 1 liquid and 0 solid, so its first
    // observation is split by the default: 20 % of 20 mm.
    EXPECT_DOUBLE_EQ(l[2][4], 4.0);
    EXPECT_TRUE(contains(run.console(), "data assimilation: the record of 3.1.2020 12 h (line 9 of list file " +
                                            run.dir.file("swe_list.txt") +
                                            ") lies between two model times; it is applied at 3.1.2020 24 h\n"))
        << run.console();
    // The blank line is reported with its file and line and passed over.
    EXPECT_TRUE(contains(run.console(), "data assimilation: line 8 of list file " + run.dir.file("swe_list.txt") +
                                            " holds no record (a date and a value) and is passed over: \"\"\n"))
        << run.console();
    // No record is due until 9 January, after the last step. As nothing else changes the grids in
    // this test, the value must stand still.
    for (int day = 4; day <= 8; ++day) part->timeStep(StepDate{2020, 1, day, 24});
    EXPECT_DOUBLE_EQ(t[1][1], 20.0);
}

// With the weighing on, each observed depth is written to the glacier-free storages where the
// glacierized fraction is below 1 and to the glacier storages where it is above 0; a part without
// area is set to 0. Each part is then split by its own old share, or by the default where it had
// no solid snow.
TEST_F(DataAssimilationTest, GridRuleSharesTheStorageBetweenGlacierAndGlacierFreeParts) {
    run.dir.write("swe_list.txt", std::string(kListHeader) + "2020 1 1 24 day1.asc\n");
    run.dir.write("day1.asc", textGrid("10 10 10 10\n10 10 10 10\n10 10 10 10\n"));
    ASSERT_EQ(build("1\n" + gridRule(" options = { split-into-liquid-and-solid = true; default-liquid-percentage = "
                                     "50; weighing-by-glacierized-fraction = true; };\n")),
              -1)
        << run.console();
    part->timeStep(StepDate{2020, 1, 1, 24});
    // The expected storages of one row, read in column 2. The total is not listed because it is
    // the observed 10 mm in every row.
    struct Expected {
        int row;
        double liquid, solid, glacierTotal, glacierLiquid, glacierSolid;
    };
    // In row 2 the old share of 1:0 would give 10 liquid and 0 solid; 5 and 5 show that the
    // default of 50 % was taken. Its 2 + 2 mm on the glacier are cleared. The glacier part of row
    // 3 was empty, so only the default can split it.
    const Expected expected[] = {
        // wholly glacierized: no glacier-free snow; the glacier storages split by their old share
        {1, 0, 0, 10, 5, 5},
        // no glacier: no snow on a glacier; the old share of 1:0 liquid by the default percentage
        {2, 5, 5, 0, 0, 0},
        // half glacierized: both parts hold the observed depth over their area
        {3, 5, 5, 10, 5, 5},
    };
    for (const Expected& e : expected) {
        // Column 2 lies in the catchment in all three rows, unlike column 4, which is outside it
        // in row 1.
        const int c = 2;
        EXPECT_DOUBLE_EQ(snow.total.grid()[e.row][c], 10.0) << e.row;
        EXPECT_DOUBLE_EQ(snow.liquid.grid()[e.row][c], e.liquid) << e.row;
        EXPECT_DOUBLE_EQ(snow.solid.grid()[e.row][c], e.solid) << e.row;
        EXPECT_DOUBLE_EQ(snow.glacierTotal.grid()[e.row][c], e.glacierTotal) << e.row;
        EXPECT_DOUBLE_EQ(snow.glacierLiquid.grid()[e.row][c], e.glacierLiquid) << e.row;
        EXPECT_DOUBLE_EQ(snow.glacierSolid.grid()[e.row][c], e.glacierSolid) << e.row;
        // The cell holds the observed depth: glacier-free part (1 - g) plus glacier part g.
        const double g = snow.glacierized.grid()[e.row][c];
        // Row 3 by numbers: 0.5 * (5 + 5) + 0.5 * (5 + 5) = 10. The depths are per area of their
        // part, so adding the two parts without the weights would count 20.
        EXPECT_DOUBLE_EQ((1 - g) * (e.liquid + e.solid) + g * (e.glacierLiquid + e.glacierSolid), 10.0) << e.row;
    }
}

// Without a split the observation goes into the named grid alone, so the total and its parts may
// differ afterwards (here 7 against 1 + 1).
TEST_F(DataAssimilationTest, GridRuleWithoutSplitOnlyReplacesItsGrid) {
    run.dir.write("swe_list.txt", std::string(kListHeader) + "2020 1 1 24 day1.asc\n");
    run.dir.write("day1.asc", textGrid("7 7 7 7\n7 7 7 7\n7 7 7 7\n"));
    // The second set spells the switch "True", which does not count as true: no split takes place,
    // and the absent default-liquid-percentage, which a split requires, is not asked for. The
    // weighing then changes nothing either.
    for (const char* options :
         {"", " options = { split-into-liquid-and-solid = True; weighing-by-glacierized-fraction = true; };\n"}) {
        // Cleared in each round, otherwise the 7 left by the first set would let the second one
        // pass without any assimilation.
        snow.total.grid()[3][3] = 0.0;
        ASSERT_EQ(build("1\n" + gridRule(options)), -1) << options << run.console();
        part->timeStep(StepDate{2020, 1, 1, 24});
        EXPECT_EQ(snow.total.grid()[3][3], 7.0) << options;
        EXPECT_EQ(snow.liquid.grid()[3][3], 1.0) << options;
        EXPECT_EQ(snow.glacierTotal.grid()[3][3], 0.0) << options;
    }
}

// A survey value that no storage can hold (below 0, or beyond any physical
// amount) leaves the cell's state as it was, with one WARNING for the grid
// naming its file, the first such cell and its value; the other cells take
// their values.
TEST_F(DataAssimilationTest, GridRuleTakesValuesNoStorageCanHoldAsMissing) {
    // One grid of observations and the warning it must cause. The text is matched as a part of the
    // log, so it may stop before the end of the entry.
    struct Case {
        const char* what;
        const char* rows;
        std::string warning;
    };
    // In the first grid -5 and -1 both fall below 0, so the count is 2 while only the first in
    // reading order, row 2, column 2, is named. The second shows the upper limit: 1e308 is a valid
    // number but lies beyond 1e18.
    const Case cases[] = {
        {"negative snow water equivalent", "7 7 7 7\n7 -5 7 -1\n7 7 7 7\n",
         "day1.asc: 2 cell(s) hold no usable value of snow_storage_total (an amount from 0 to 1e18), first row 2, "
         "column 2: -5; taken as missing (the model keeps its state there)"},
        {"1e308", "7 7 7 7\n7 1e308 7 7\n7 7 7 7\n",
         "day1.asc: 1 cell(s) hold no usable value of snow_storage_total (an amount from 0 to 1e18), first row 2, "
         "column 2: 1e+308; taken as missing"},
    };
    for (const Case& c : cases) {
        run.dir.write("swe_list.txt", std::string(kListHeader) + "2020 1 1 24 day1.asc\n");
        run.dir.write("day1.asc", textGrid(c.rows));
        // 3 is neither the observed value, nor the 7 of the neighbours, nor 0, so finding it again
        // proves that the state was kept and not replaced or cleared.
        snow.total.grid()[2][2] = 3.0;
        // The neighbour is reset so that its 7 must come from this round's file.
        snow.total.grid()[2][3] = 0.0;
        ASSERT_EQ(build("1\n" + gridRule("")), -1) << c.what << run.console();
        part->timeStep(StepDate{2020, 1, 1, 24});
        EXPECT_EQ(snow.total.grid()[2][2], 3.0) << c.what;
        EXPECT_EQ(snow.total.grid()[2][3], 7.0) << c.what;
        // The console keeps the entries of both rounds. They do not mix because the counts in the
        // two texts differ.
        EXPECT_EQ(countOf(run.console(), c.warning), 1) << c.what << run.console();
    }
}

// A list with a header and no records is enough to build a rule, so this test needs no observation
// grids.
TEST_F(DataAssimilationTest, RulesOfOtherKindsAreReportedAndNotApplied) {
    run.dir.write("swe_list.txt", std::string(kListHeader));
    // The count of 3 covers every block, whatever its kind. The word "gridded" begins like "grid",
    // so this also shows that the kind is compared as a whole word.
    ASSERT_EQ(build("3\n  " + gridRule("") + "snow {\n a = 1;\n}\ngridded { }\n"), -1) << run.console();
    // An indented rule is a rule; the other two count but are not built.
    EXPECT_EQ(part->gridRuleCount(), 1);
    // The number in the message is the position among all blocks, the applied grid rule being
    // number 1.
    EXPECT_EQ(countOf(run.console(),
                      "data assimilation: rule 2 of [data_assimilation] is neither a grid nor a "
                      "reservoir rule (it begins with \"snow\") and is not applied\n"),
              1);
    EXPECT_EQ(countOf(run.console(), "it begins with \"gridded\""), 1);
}

// Every case must stop the construction with its own code and leave exactly one FATAL entry. The
// cases cover the rule count, the syntax of the blocks, the grids a rule needs, its list file and
// the reservoir rules.
TEST_F(DataAssimilationTest, EndsTheRunOnABadSection) {
    run.dir.write("swe_list.txt", std::string(kListHeader));
    run.dir.write("bad_header.txt", "x\nYYYY MM DD HH 0\nYYYY MM DD HH zero\nYYYY MM DD HH 0\nYYYY MM DD HH w\n");
    // The rulers before and after the framed messages; they are compared character by character,
    // including the trailing blanks.
    const std::string h = "---------------------- error in data assimilation model ------------------- \n";
    const std::string z = "\n-----------------------------------------------------------------------\n";
    const std::string n1 = " not available as grid in the actual model configuration" + z;
    const std::string n2 =
        " not available as grid in the actual model configuration\nset "
        "\"weighing-by-glacierized-fraction\" to false when glacier model is inactive " +
        z;
    // The weighing is off, so the only further grids this rule needs are the liquid and solid
    // storages.
    const std::string split =
        " options = { split-into-liquid-and-solid = true; default-liquid-percentage = 5; "
        "weighing-by-glacierized-fraction = false; };\n";
    // Here the split is off, and yet the glacier grids are required as soon as the weighing is on.
    const std::string weigh =
        " options = { split-into-liquid-and-solid = false; "
        "weighing-by-glacierized-fraction = true; };\n";
    // A complete reservoir rule. The fixture's reservoir list is never filled, so lake 3 cannot be
    // found; that is the last case of the table.
    const std::string reservoir = "reservoir { lake-ID = 3; AverageWaterTable = 612; listfilename = l.txt; }\n";
    struct Case {
        const char* what;
        std::string rules;
        const char* unregistered;  // grid taken out of the table for this case
        int code;
        std::string text;  // of the FATAL entry, after "FATAL: "
    };
    // The order of the checks shows in some cases: a key given twice ends the run before the list
    // file is opened, as a.txt and b.txt do not exist, and the unknown format "csv" is reported
    // before the lake is looked up, though lake 3 is missing there too. Two keys on one line make
    // the message quote that same line twice.
    const Case cases[] = {
        {"no rule count", "", nullptr, 17,
         "error in control file, number of data-assimilation rules ; data_assimilationnot found! [data_assimilation] "
         "line 3 (rules) holds \"\" where a number belongs; accepted: 0..2147483647"},
        {"rule count a word", "one\n", nullptr, 17,
         "error in control file, number of data-assimilation rules ; data_assimilationnot found! [data_assimilation] "
         "line 3 (rules) holds \"one\" where a number belongs; accepted: 0..2147483647"},
        {"negative rule count", "-1\n", nullptr, 1299,
         "error in control file, [data_assimilation] line 3 (rules): -1 is outside the accepted range 0..2147483647"},
        {"fewer rules than counted", "2\n" + gridRule(""), nullptr, 1299,
         "error in control file, [data_assimilation]: the control file ends before block 2 of 2"},
        {"rule without braces", "1\ngrid }\n", nullptr, 1299,
         "error in control file, [data_assimilation], rule 1: the rule has no block in braces"},
        // Of two values of an item one would be used and the other dropped.
        {"listfilename twice",
         "1\ngrid {\n grid-ID = snow_storage_total;\n listfilename = a.txt;\n listfilename = b.txt;\n}\n", nullptr,
         1299,
         "error in control file, [data_assimilation], rule 1: the key listfilename is given twice, in the lines "
         "\"listfilename = a.txt;\" and \"listfilename = b.txt;\""},
        {"grid-ID twice", "1\ngrid { grid-ID = snow_storage_total; grid-ID = snowstorage_solid; listfilename = a; }\n",
         nullptr, 1299,
         "error in control file, [data_assimilation], rule 1: the key grid-ID is given twice, in the lines \"grid { "
         "grid-ID = snow_storage_total; grid-ID = snowstorage_solid; listfilename = a; }\" and \"grid { grid-ID = "
         "snow_storage_total; grid-ID = snowstorage_solid; listfilename = a; }\""},
        {"an option twice",
         "1\n" + gridRule(" options = { split-into-liquid-and-solid = false;\n  split-into-liquid-and-solid = true; "
                          "};\n"),
         nullptr, 1299,
         "error in control file, [data_assimilation], rule 1: the key split-into-liquid-and-solid is given twice, in "
         "the lines \"options = { split-into-liquid-and-solid = false;\" and \"split-into-liquid-and-solid = true; "
         "};\""},
        {"no grid-ID", "1\ngrid { listfilename = a; }\n", nullptr, 1299,
         "error in control file, [data_assimilation], rule 1: item \"grid-ID\" is missing"},
        {"no listfilename", "1\ngrid { grid-ID = snow_storage_total; }\n", nullptr, 1299,
         "error in control file, [data_assimilation], rule 1: item \"listfilename\" is missing"},
        {"grid-ID no grid", "1\ngrid { grid-ID = swe; listfilename = a; }\n", nullptr, 1210, h + "entity swe" + n1},
        {"split without the switch", "1\n" + gridRule(" options = { weighing-by-glacierized-fraction = true; };\n"),
         nullptr, 1299,
         "error in control file, [data_assimilation], rule 1: item \"split-into-liquid-and-solid\" is missing"},
        {"split without liquid percentage",
         "1\n" + gridRule(" options = { split-into-liquid-and-solid = true; weighing-by-glacierized-fraction = "
                          "false; };\n"),
         nullptr, 1299,
         "error in control file, [data_assimilation], rule 1: item \"default-liquid-percentage\" is missing"},
        {"liquid percentage above 100",
         "1\n" + gridRule(" options = { split-into-liquid-and-solid = true; default-liquid-percentage = 150; "
                          "weighing-by-glacierized-fraction = false; };\n"),
         nullptr, 1299,
         "error in control file, [data_assimilation], rule 1: item \"default-liquid-percentage\" is 150, outside "
         "the accepted range 0..100 [%]"},
        {"liquid percentage below 0",
         "1\n" + gridRule(" options = { split-into-liquid-and-solid = true; default-liquid-percentage = -0.5; "
                          "weighing-by-glacierized-fraction = false; };\n"),
         nullptr, 1299,
         "error in control file, [data_assimilation], rule 1: item \"default-liquid-percentage\" is -0.5, outside "
         "the accepted range 0..100 [%]"},
        {"liquid percentage nan",
         "1\n" + gridRule(" options = { split-into-liquid-and-solid = true; default-liquid-percentage = nan; "
                          "weighing-by-glacierized-fraction = false; };\n"),
         nullptr, 1299,
         "error in control file, [data_assimilation], rule 1: item \"default-liquid-percentage\" holds no number "
         "(\"nan\"); accepted: 0..100 [%]"},
        {"liquid percentage with letters",
         "1\n" + gridRule(" options = { split-into-liquid-and-solid = true; default-liquid-percentage = 0abc; "
                          "weighing-by-glacierized-fraction = false; };\n"),
         nullptr, 1299,
         "error in control file, [data_assimilation], rule 1: item \"default-liquid-percentage\" holds no number "
         "(\"0abc\"); accepted: 0..100 [%]"},
        {"split without liquid storage", "1\n" + gridRule(split), "snowstorage_liquid", 1211,
         h + "entity snowstorage_liquid" + n1},
        {"split without solid storage", "1\n" + gridRule(split), "snowstorage_solid", 1212,
         h + "entity snowstorage_solid" + n1},
        {"weighing without glacier total", "1\n" + gridRule(weigh), "TotalSnowStorage_onGlacier", 1214,
         h + "entity TotalSnowStorage_onGlacier" + n2},
        {"weighing without glacier solid", "1\n" + gridRule(weigh), "SolidSnowStorage_onGlacier", 1215,
         h + "entity SolidSnowStorage_onGlacier" + n2},
        {"weighing without glacier liquid", "1\n" + gridRule(weigh), "LiquidSnowStorage_onGlacier", 1216,
         h + "entity LiquidSnowStorage_onGlacier" + n2},
        {"weighing without glacierized fraction", "1\n" + gridRule(weigh), "GlacierizedCells", 1214,
         h + "entity GlacierizedCells" + n2},
        {"list cannot be opened", "1\n" + gridRule("", "no_list.txt"), nullptr, 1200,
         h + "error opening input list file " + run.dir.file("no_list.txt") +
             " for grid-type data assimilation in entity snow_storage_total" + z},
        {"list header without its numbers", "1\n" + gridRule("", "bad_header.txt"), nullptr, 1200,
         "data assimilation: the header of list file " + run.dir.file("bad_header.txt") +
             " holds \"zero\" where a number belongs (lines 2 to 5: \"YYYY MM DD HH\" and a number three times, "
             "then \"YYYY MM DD HH\" and a word)"},
        {"list dated in the year -2^31", "1\n" + gridRule("", "year_list.txt"), nullptr, 1205,
         "data assimilation: line 6 of list file " + run.dir.file("year_list.txt") +
             " holds the year -2147483648; the dates of a list lie in the years 1..9999"},
        {"reservoir rule without ponding storage", "1\n" + reservoir, "ponding_storage", 33, ""},
        {"reservoir rule without lake-ID", "1\nreservoir { listfilename = l.txt; }\n", nullptr, 1299,
         "error in control file, [data_assimilation], rule 1: item \"lake-ID\" is missing"},
        {"reservoir rule of an unknown format",
         "1\nreservoir { lake-ID = 3; AverageWaterTable = 612; listfilename = l.txt;\n options = { format = csv; "
         "skiprows = 0; };\n}\n",
         nullptr, 1220, h + "for reservoir 3: format csvnot defined " + z},
        {"reservoir rule of a lake the routing does not have", "1\n" + reservoir, nullptr, 1220,
         h + "reservoir 3 as defined for data assimilation not found in the actual model configuration" + z},
    };
    // Serves as both the ponding storage and the lake codes of every case: the reservoir rules
    // need these grids to be registered.
    TestGrid ponding{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    // A run of its own for each case keeps the counts of log entries at one and confines the
    // removal of a grid to that case.
    for (const Case& c : cases) {
        OutputRun fresh;
        SnowStates states(fresh);
        fresh.registerGrid(20, "ponding_storage", ponding.grid());
        fresh.registerGrid(21, "lake_codes", ponding.grid());
        // Blanking the name makes the lookup by name fail as if the grid had never been
        // registered. This has to happen before the assimilation is built, since the lookups are
        // made in its constructor. Null leaves the table whole.
        for (int i = 1; i < kGridTableLimit; ++i)
            if (c.unregistered && fresh.table.entry(i).gridName == c.unregistered) fresh.table.entry(i).gridName = "";
        // The rules were put together with paths of the fixture's directory, but this case runs in
        // another one. The expected text gets the same replacement below.
        std::string rules = korvo_test::replacedAll(c.rules, run.dir.path(), fresh.dir.path());
        fresh.dir.write("swe_list.txt", std::string(kListHeader));
        fresh.dir.write("bad_header.txt", readFile(run.dir.file("bad_header.txt")));
        fresh.dir.write("year_list.txt", std::string(kListHeader) + "-2147483648 1 1 24 day1.asc\n");
        fresh.control("[data_assimilation]\n1\n1440\n" + rules);
        const int code = thrownCode([&] { DataAssimilation da(fresh.diag.stream(), fresh.settings, reservoirs); });
        EXPECT_EQ(code, c.code) << c.what << fresh.console();
        const std::string text = korvo_test::replacedAll(c.text, run.dir.path(), fresh.dir.path());
        // An empty text means that only the code is compared, as for the reservoir rule without
        // ponding storage.
        if (!text.empty()) {
            // The added line break makes the match run to the end of the entry, so nothing may
            // follow the expected text.
            EXPECT_EQ(countOf(fresh.console(), text + "\n"), 1) << c.what << fresh.console();
        }
        // Level 0 marks the FATAL entries. The count also covers the case without a text and rules
        // out a second one written on the way out.
        EXPECT_EQ(countOf(fresh.diag.file(), "<line level=\"0\""), 1) << c.what << fresh.diag.file();
    }
}

// The object is built directly here, because build() would write the section whose absence is
// tested.
TEST_F(DataAssimilationTest, StaysOffWithoutItsSection) {
    run.control("[other]\n1\n");
    DataAssimilation off(run.diag.stream(), run.settings, reservoirs);
    EXPECT_EQ(off.getModuleSwitch(), 0);
    // With the switch at 0 a time step must do nothing, although no rule or list has been read.
    off.timeStep(StepDate{2020, 1, 1, 24});
    EXPECT_FALSE(contains(run.console(), "time of meteo data"));
}

// A word before an "=" of a rule that is none of its items (a misspelt
// option would silently stay off) gets a WARNING with the nearest item; a
// missing required item is named.
TEST_F(DataAssimilationTest, UnknownItemsAreNamedWithTheNearestItem) {
    run.dir.write("swe_list.txt", std::string(kListHeader));
    // The middle part shared by the warnings; the unknown key goes before it and the nearest one
    // after it.
    const std::string skipped = " is unknown and skipped with its value (the nearest key is ";
    // The warnings are compared as a whole list, so an extra one, a missing one or another order
    // fails the case.
    struct Case {
        const char* what;
        std::string rules;
        int code;
        std::vector<std::string> warnings;
    };
    // The first case has every known key and expects no warning at all. In the other two the
    // misspelt word is only warned about, and the run ends with 1299 because the item it stood for
    // is then missing. The quoted line keeps its indentation, hence the additional blanks after
    // "in the line:".
    const Case cases[] = {
        {"every item and option",
         "1\n" + gridRule(" options = { split-into-liquid-and-solid = true; default-liquid-percentage = 5;\n"
                          "  weighing-by-glacierized-fraction = false; };\n"),
         -1,
         {}},
        {"a misspelt option",
         "1\n" + gridRule(" options = { split-into-liquid-and-solid = false;\n"
                          "  weighing-by-glacierised-fraction = true; };\n"),
         1299,
         {"[data_assimilation], rule 1: the key weighing-by-glacierised-fraction" + skipped +
          "weighing-by-glacierized-fraction) in the line:   weighing-by-glacierised-fraction = true; };"}},
        {"a misspelt required item",
         "1\ngrid {\n grid-ID = snow_storage_total;\n listfile = swe_list.txt;\n}\n",
         1299,
         {"[data_assimilation], rule 1: the key listfile" + skipped +
          "listfilename) in the line:  listfile = "
          "swe_list.txt;"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OutputRun fresh;
        SnowStates states(fresh);
        // The first case is built to the end and opens this list, so it must exist in the new
        // directory.
        fresh.dir.write("swe_list.txt", std::string(kListHeader));
        fresh.control("[data_assimilation]\n1\n1440\n" +
                      korvo_test::replacedAll(c.rules, run.dir.path(), fresh.dir.path()));
        const int code = thrownCode([&] { DataAssimilation da(fresh.diag.stream(), fresh.settings, reservoirs); });
        EXPECT_EQ(code, c.code) << fresh.console();
        // Level 2 holds the warnings; the FATAL entry of the failing cases is at level 0 and does
        // not appear in this list.
        EXPECT_EQ(fresh.diag.entries(2), c.warnings);
    }
}
