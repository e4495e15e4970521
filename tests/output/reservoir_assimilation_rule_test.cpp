/*
 * Checks how a rule that sets a lake's level from a dated list reads its items, applies the
 * records during the time steps and refuses bad lists. The fixture turns a reservoir block into
 * items, the test writes the list into the run's temporary directory, and the rule built from both
 * is stepped day by day. A fake lake records what the rule sets, while the console text and the
 * thrown code show what it reports. The constructor already opens the list, so the list has to be
 * written first, and the lake has to outlive the rule.
 */
#include "output/reservoir_assimilation_rule.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "framework/run/calendar.h"
#include "output/output_fixture.h"
#include "output/rule_items.h"

namespace {

using korvo_test::countOf;

// A lake whose volume is 1000 m3 per metre above 600 m a.s.l.
class FakeLake : public LakeLevelTarget {
public:
    // With `table` false the lake reports no level-volume table, which the rule answers by ending
    // the run with code 1220.
    explicit FakeLake(bool table = true) : table_(table) {}
    bool hasLevelVolumeTable() const override { return table_; }
    // The expected volumes in the tests come from this line: 612.5 m gives (612.5 - 600) * 1000 =
    // 12500 m3.
    double levelToVolume(double level) override { return (level - 600.0) * 1000.0; }
    // Both vectors grow in the same call, so equal positions belong together. A record that is
    // passed over leaves no entry, which lets the tests compare whole vectors instead of single
    // values.
    void setLevelAndVolume(double level, double volume) override {
        levels.push_back(level);
        volumes.push_back(volume);
    }
    std::vector<double> levels, volumes;

private:
    bool table_;
};

// A bafu record line: station text in columns 0-21, the date in 22-34, the level from 39.
std::string bafuLine(const char* date, const char* level) {
    // The station text is exactly 22 characters, so the date starts at column 22. A date such as
    // "2020.01.02 24:00" fills columns 22 to 37 and four blanks follow, so the digits of the level
    // start at column 42, inside the level field. Changing the text's length or the blanks shifts
    // both fields.
    return std::string("2019 Brienzersee  Ring") + date + "    " + level + "\n";
}

// googletest builds a new object for each test, so every test starts with its own directory and an
// empty console, and message counts of 1 are not disturbed by another test.
class ReservoirRuleTest : public ::testing::Test {
protected:
    // Parses a complete reservoir block with fixed lake and water table. `options` is inserted
    // before the closing brace and needs its own semicolon and line end; `list` is a bare file
    // name that is completed with the run's directory. The list need not exist here, since only
    // the rule opens it.
    ReservoirRuleItems items(const std::string& options, const std::string& list) {
        // 1299 is the code thrown for an unusable item, which keeps item errors apart from the
        // rule's own 1200 and 1220.
        const RuleItems reader(run.diag.stream(), "[data_assimilation], rule 1", 1299);
        return readReservoirRuleItems("reservoir { lake-ID = 3; AverageWaterTable = 612.5; listfilename = " +
                                          run.dir.file(list) + ";\n" + options + "}\n",
                                      reader);
    }
    // Steps of one day at hour 24 from 1 to `days` January 2020.
    void stepDays(ReservoirAssimilationRule& rule, int days) {
        // The month stays January, so day 3 means 3.1.2020 24 h. Records at other hours fall
        // between two steps.
        for (int day = 1; day <= days; ++day) rule.apply(StepDate{2020, 1, day, 24});
    }
    OutputRun run;
    // The rule takes its start as hours. It equals the first step of stepDays, so a record dated
    // 1.1.2020 24 h is still applied, while older ones are passed over.
    const long long start = utcHours(StepDate{2020, 1, 1, 24});
};

}  // namespace

TEST_F(ReservoirRuleTest, ReadsItsItems) {
    struct Case {
        const char* what;
        std::string options;
        std::string format;
        bool bafu;
        int skiprows;
    };
    // Without options the format stays empty, whereas a blank format inside options gives "korvo";
    // bafu() is false for both. It is true as soon as the format contains "bafu", as in "xbafux".
    const Case cases[] = {
        {"no options: korvo", "", "", false, 0},
        {"korvo", " options = { format = korvo; skiprows = 2; };\n", "korvo", false, 2},
        {"a format that contains bafu", " options = { format = xbafux; skiprows = 0; };\n", "xbafux", true, 0},
        {"blank format keeps korvo", " options = { format = ; skiprows = 0; };\n", "korvo", false, 0},
    };
    for (const Case& c : cases) {
        const ReservoirRuleItems read = items(c.options, "l.txt");
        EXPECT_EQ(read.lakeId, 3) << c.what;
        EXPECT_DOUBLE_EQ(read.averageWaterTable, 612.5) << c.what;
        EXPECT_EQ(read.listFile, run.dir.file("l.txt")) << c.what;
        EXPECT_EQ(read.format, c.format) << c.what;
        EXPECT_EQ(read.bafu(), c.bafu) << c.what;
        EXPECT_EQ(read.skiprows, c.skiprows) << c.what;
    }
    // Once options are given, skiprows is required: leaving it out ends in the same code as a
    // negative value.
    EXPECT_EQ(thrownCode([&] { items(" options = { format = korvo; };\n", "l.txt"); }), 1299);
    EXPECT_EQ(thrownCode([&] { items(" options = { format = korvo; skiprows = -1; };\n", "l.txt"); }), 1299);
    EXPECT_TRUE(
        contains(run.console(),
                 "[data_assimilation], rule 1: item \"skiprows\" is -1, outside the accepted range 0..2147483647\n"));
}

TEST_F(ReservoirRuleTest, SetsLevelAndVolumeFromAKorvoList) {
    run.dir.write("levels.txt",
                  "lake 3 levels\nYYYY MM DD HH 0\nYYYY MM DD HH 0\nYYYY MM DD HH 0\nYYYY MM DD HH level\n"
                  "2019 12 30 24 611.0\n"  // before the start
                  "2020 1 2 24 612.5\n"
                  "2020 1 3 24 -9999\n"    // no observation: the lake stays
                  "2020 13 1 24 612\n"     // no such date
                  "2020 1 4 6 613.0\n"     // between two model times
                  "2020 1 9 24 614.0\n");  // after the end
    FakeLake lake;
    ReservoirAssimilationRule rule(items("", "levels.txt"), lake, run.diag.stream(), -9999.0, start);
    stepDays(rule, 5);
    // Of six records two reach the lake. The one of 4 January 6 h meets no step exactly, yet its
    // 613.0 is still set at a later step and the console tells of it.
    EXPECT_EQ(lake.levels, (std::vector<double>{612.5, 613.0}));
    EXPECT_EQ(lake.volumes, (std::vector<double>{12500.0, 13000.0}));
    EXPECT_EQ(countOf(run.console(), "line 9 of list file " + run.dir.file("levels.txt") + " holds no record"), 1)
        << run.console();
    EXPECT_EQ(countOf(run.console(), "the record of 4.1.2020 6 h (line 10"), 1) << run.console();
    // The steps end on 5 January, so the record of 9 January is still waiting and has not been
    // dropped.
    ASSERT_NE(rule.nextRecord(), nullptr);
    EXPECT_EQ(rule.nextRecord()->day, 9);
}

TEST_F(ReservoirRuleTest, PassesOverSkiprowsLinesAfterEachAppliedRecord) {
    // The 699.0 records are markers that must never reach the lake. With skiprows = 1, applying
    // 612.0 passes over the first 699.0, and applying 613.0 passes over the second. The header's
    // words are spread over three lines here instead of five, and the list is still accepted.
    run.dir.write("levels.txt",
                  "lake 3 levels\nYYYY MM DD HH 0 YYYY MM DD HH 0\nYYYY MM DD HH 0 YYYY MM DD HH level\n"
                  "2020 1 1 24 612.0\n2020 1 1 24 699.0\n2020 1 2 24 613.0\n2020 1 2 24 699.0\n");
    FakeLake lake;
    ReservoirAssimilationRule rule(items(" options = { format = korvo; skiprows = 1; };\n", "levels.txt"), lake,
                                   run.diag.stream(), -9999.0, start);
    stepDays(rule, 3);
    EXPECT_EQ(lake.levels, (std::vector<double>{612.0, 613.0}));
    // The line passed over after 613.0 was the last one, so no record is left.
    EXPECT_EQ(rule.nextRecord(), nullptr);
}

TEST_F(ReservoirRuleTest, SetsLevelAndVolumeFromABafuList) {
    run.dir.write("levels.txt", "Brienzersee - Ringgenberg, water level [m a.s.l.]\nstation  date  level\n-----\n" +
                                    bafuLine("2019.12.31 24:00", "611.00") + bafuLine("2020.01.02 24:00", "612.25") +
                                    bafuLine("2020.01.03 24:00", "      ") +                  // no level
                                    "short line\n" + bafuLine("2020.01.04 12:00", "1e308") +  // no usable level
                                    bafuLine("2020.01.04 24:00", "613.75"));
    FakeLake lake;
    ReservoirAssimilationRule rule(items(" options = { format = bafu; skiprows = 0; };\n", "levels.txt"), lake,
                                   run.diag.stream(), -9999.0, start);
    stepDays(rule, 4);
    EXPECT_EQ(lake.levels, (std::vector<double>{612.25, 613.75}));
    EXPECT_EQ(lake.volumes, (std::vector<double>{12250.0, 13750.0}));
    EXPECT_EQ(countOf(run.console(), "line 7 of list file " + run.dir.file("levels.txt") +
                                         " holds no record (a date and a value) and is passed over: \"short line\"\n"),
              1)
        << run.console();
    EXPECT_EQ(countOf(run.console(), "line 8 of list file " + run.dir.file("levels.txt") +
                                         " holds no record (a date and a value) and is passed over: "),
              1)
        << run.console();
}

TEST_F(ReservoirRuleTest, EndsTheRunForALakeWithoutLevelVolumeTableOrWithoutList) {
    // The list exists and has its full header, so the lake without a table is what ends the first
    // run.
    run.dir.write("levels.txt", "x\nYYYY MM DD HH 0\nYYYY MM DD HH 0\nYYYY MM DD HH 0\nYYYY MM DD HH l\n");
    FakeLake plain(false);
    EXPECT_EQ(thrownCode([&] {
                  ReservoirAssimilationRule rule(items("", "levels.txt"), plain, run.diag.stream(), -9999.0, start);
              }),
              1220);
    EXPECT_EQ(countOf(run.console(),
                      "error in data assimilation model ------------------- \nreservoir 3 has no lake "
                      "modelling: a water level cannot be turned into its volume\n"),
              1)
        << run.console();
    FakeLake lake;
    // Here the lake has its table and the list file is absent, which gives 1200 instead of 1220.
    // Both errors come from the constructor, before any step.
    EXPECT_EQ(thrownCode([&] {
                  ReservoirAssimilationRule rule(items("", "none.txt"), lake, run.diag.stream(), -9999.0, start);
              }),
              1200);
    EXPECT_EQ(countOf(run.console(), "error opening input list file " + run.dir.file("none.txt") +
                                         " for reservoir-type data assimilation for reservoir 3\n"),
              1);
    EXPECT_TRUE(lake.levels.empty());
}

// A list that holds no header, no lines the model can tell apart or records
// that go back in time would assimilate nothing, or apply a level late over
// a later one: each ends the run naming the list.
TEST_F(ReservoirRuleTest, RefusesListsWithoutHeaderOrOutOfTimeOrder) {
    const std::string korvoHeader =
        "lake 3 levels\nYYYY MM DD HH 0\nYYYY MM DD HH 0\nYYYY MM DD HH 0\nYYYY MM DD HH l\n";
    const std::string bafuHeader = "Brienzersee - Ringgenberg\nstation  date  level\n-----\n";
    const std::string bafu = " options = { format = bafu; skiprows = 0; };\n";
    const std::string korvoLayout =
        " (line 1 a title, lines 2 to 5: \"YYYY MM DD HH\" and a number three times, then "
        "\"YYYY MM DD HH\" and a word; then the records)";
    const std::string bafuLayout = " (a title line and two further lines come before the records)";
    const struct {
        const char* what;
        std::string options;
        std::string list;
        std::string entry;  // after the list file's name
    } cases[] = {
        {"an empty list", "", "", " is empty" + korvoLayout},
        {"only the title line", "", "lake 3 levels\n", " ends after its line 1, inside its header" + korvoLayout},
        {"the header cut short", "", "lake 3 levels\nYYYY MM DD HH 0\nYYYY MM DD HH 0\n",
         " ends after its line 3, inside its header" + korvoLayout},
        {"an empty bafu list", bafu, "", " is empty" + bafuLayout},
        {"a bafu list of its title line", bafu, "Brienzersee\n",
         " ends after its line 1, inside its header" + bafuLayout},
        {"bare CR line ends", "",
         "lake 3 levels\rYYYY MM DD HH 0\rYYYY MM DD HH 0\rYYYY MM DD HH 0\rYYYY MM DD HH l\r2020 1 2 24 612.5\r",
         " ends with a bare CR: the lines of a list end with LF or CRLF (save the list with either)"},
        {"12 February before 5 February", "", korvoHeader + "2020 2 12 24 612.5\n2020 2 5 24 613.0\n",
         " is dated 5.2.2020 24 h, before 12.2.2020 24 h of line 6: the records of a list follow each other in time"},
        {"a bafu list going back by an hour", bafu,
         bafuHeader + bafuLine("2020.01.02 12:00", "612.25") + bafuLine("2020.01.02 11:00", "612.50"),
         " is dated 2.1.2020 11 h, before 2.1.2020 12 h of line 4: the records of a list follow each other in time"},
    };
    for (const auto& c : cases) {
        // A run of its own for each case keeps the console and the diagnostics file free of
        // earlier errors, on which the counts of 1 depend. The fixture's items() cannot be used,
        // as it is tied to the shared `run`.
        OutputRun fresh;
        fresh.dir.write("levels.txt", c.list);
        const RuleItems reader(fresh.diag.stream(), "[data_assimilation], rule 1", 1299);
        const ReservoirRuleItems read = readReservoirRuleItems(
            "reservoir { lake-ID = 3; AverageWaterTable = 612.5; listfilename = " + fresh.dir.file("levels.txt") +
                ";\n" + c.options + "}\n",
            reader);
        FakeLake lake;
        EXPECT_EQ(thrownCode([&] {
                      ReservoirAssimilationRule rule(read, lake, fresh.diag.stream(), -9999.0, start);
                      // Construction and steps share one lambda, so the error may come from
                      // either. The day runs on past 31 without changing the month: counted from 1
                      // January, 12 February is day 43, which 45 steps pass.
                      for (int day = 1; day <= 45; ++day) rule.apply(StepDate{2020, 1, day, 24});
                  }),
                  1200)
            << c.what << fresh.console();
        const std::string file = fresh.dir.file("levels.txt");
        // Header errors are compared from "the list file" on. For the time order and bare CR cases
        // only the file name and what follows it are compared, so the words before the name are
        // left open.
        const bool header = c.entry.find(" is dated") == std::string::npos && c.entry.find("CR") == std::string::npos;
        EXPECT_EQ(countOf(fresh.console(), header ? "the list file " + file + c.entry : file + c.entry), 1)
            << c.what << fresh.console();
        // The refusal must appear as exactly one level 0 entry in the diagnostics file, not once
        // per step or per caller.
        EXPECT_EQ(countOf(fresh.diag.file(), "<line level=\"0\""), 1) << c.what;
    }
}
