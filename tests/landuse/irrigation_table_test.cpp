// The irrigation table of model variant 2: its four methods, the schedule
// rules with their errors, and the check of the grid of irrigation types.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "controlfile/toy_catchment.h"
#include "landuse/irrigation_entry.h"
#include "landuse/services_fixture.h"

namespace {

// One irrigation event as a single value. An entry keeps months, days and amounts in three
// parallel arrays, and gathering them lets a test write its expected schedule as one braced list.
struct Event {
    int month;
    int day;
    double amount;
};

// The arrays are used from index 1, so the events stand at 1..scheduleCount and slot 0 is skipped.
// An entry with a count of 0 gives an empty list.
std::vector<Event> eventsOf(const IrrigationEntry& entry) {
    std::vector<Event> events;
    for (int k = 1; k <= entry.scheduleCount; ++k) events.push_back({entry.months[k], entry.days[k], entry.amounts[k]});
    return events;
}

// The sizes are asserted first, so the loop cannot index past the end of the shorter list. A
// failed assertion leaves only this helper and the calling test goes on. Amounts get a tolerance
// because interpolated ones such as 20 - 10/3 have no exact binary value.
void expectEvents(const IrrigationEntry& entry, const std::vector<Event>& expected, const std::string& what) {
    const std::vector<Event> events = eventsOf(entry);
    ASSERT_EQ(events.size(), expected.size()) << what;
    for (std::size_t k = 0; k < events.size(); ++k) {
        EXPECT_EQ(events[k].month, expected[k].month) << what << " event " << k + 1;
        EXPECT_EQ(events[k].day, expected[k].day) << what << " event " << k + 1;
        EXPECT_NEAR(events[k].amount, expected[k].amount, 1e-12) << what << " event " << k + 1;
    }
}

// The table comes from the reader as a raw pointer to its entry 0 and has to go back through
// deleteIrrigationTable, so the default delete of unique_ptr does not fit.
struct TableDeleter {
    void operator()(IrrigationEntry* table) const { deleteIrrigationTable(table); }
};
using Table = std::unique_ptr<IrrigationEntry, TableDeleter>;

// The diagnostics file's form of a FATAL entry's text (given with its "FATAL: ").
std::string fileForm(const std::string& fatalText) {
    // The text must contain ": ", because everything up to and including its first occurrence is
    // cut off. Later ones stay: "FATAL: for irrigation code 2: the name" becomes "for irrigation
    // code 2: the name" before it is escaped.
    return DiagnosticsStream::escape(fatalText.substr(fatalText.find(": ") + 2));
}

// Each test writes a control text, reads it through read() and then looks at the table, the switch
// and the diagnostics left behind. One test may call read() many times: each call replaces the
// table, while the logged entries pile up.
class IrrigationTableTest : public ::testing::Test {
protected:
    // Reads the table of model variant 2 from the intern text; the code thrown, or -1.
    int read(const std::string& intern, int variant = 2) {
        fixture.open(intern);
        // Stays null when the reader throws, so the reset below also drops the table of an earlier
        // call. After a refused text the tests therefore see no table instead of an old one.
        IrrigationEntry* read = nullptr;
        const int code = thrownCode([&] { read = readIrrigationTable(fixture.cursor, variant, irrigationSwitch); });
        table.reset(read);
        return code;
    }
    // Returns the newest of the collected fatal entries, which belongs to the latest failing read.
    // With no entry it gives an empty string, so a comparison fails normally instead of calling
    // back() on an empty vector.
    std::string lastFatal() const {
        const std::vector<std::string> fatal = fixture.diag.entries(0);
        return fatal.empty() ? std::string() : fatal.back();
    }

    // Declared before the table, so the table is deleted first and the fixture is still alive at
    // that moment.
    korvo_test::ServicesFixture fixture;
    Table table;
    // Starts at a value that is neither on nor off, so a test that finds 0 knows the reader has
    // set it.
    int irrigationSwitch = -1;
};

// One row for each method, with codes 11 to 14 at positions 1 to 4, so that a mix-up of code and
// position shows. The row of code 11 announces two events and carries the second one on the next
// line: a row's values may run over a line end.
const char kFourMethods[] =
    "[irrigation]\n1  on\n"
    "[irrigation_table]\n4  types\n"
    "11 tabulated 1 0 300 100 2 5 1 20.5\n  6 15 25\n"
    "12 rules 2 7 250 80 starting from 04 27 with 20 mm to 05 12 with 10 mm every 5 days\n"
    "13 suction 3 1 400 150\n"
    "14 ratio 4 2 0.7\n";

}  // namespace

// Rows are addressed by position from 1, and the code of entry 0 holds the number of rows.
TEST_F(IrrigationTableTest, EveryMethodOfTheTable) {
    ASSERT_EQ(read(kFourMethods), -1) << fixture.console();
    ASSERT_TRUE(table);
    EXPECT_EQ(irrigationSwitch, 1);
    ASSERT_EQ(table.get()[0].code, 4);
    const IrrigationEntry* rows = table.get();

    EXPECT_EQ(rows[1].code, 11);
    EXPECT_EQ(rows[1].name, "tabulated");
    EXPECT_EQ(rows[1].method, 1);
    EXPECT_EQ(rows[1].origin, 0);
    EXPECT_EQ(rows[1].psiDry, 300.0);
    EXPECT_EQ(rows[1].psiWet, 100.0);
    expectEvents(rows[1], {{5, 1, 20.5}, {6, 15, 25.0}}, "method 1");

    // The dates go over the end of April: day 27 + 5 is 32, less 30 days gives 2 May, then 7 and
    // 12 May. Four events have three steps between them, so each amount is (20 - 10) / 3 lower
    // than the one before.
    EXPECT_EQ(rows[2].method, 2);
    EXPECT_EQ(rows[2].origin, 7);
    EXPECT_EQ(rows[2].psiWet, 80.0);
    // 27.4. to 12.5. every 5 days: four events, 20 mm down to 10 mm.
    expectEvents(rows[2], {{4, 27, 20.0}, {5, 2, 20.0 - 10.0 / 3}, {5, 7, 20.0 - 20.0 / 3}, {5, 12, 10.0}}, "method 2");

    EXPECT_EQ(rows[3].method, 3);
    EXPECT_EQ(rows[3].psiDry, 400.0);
    EXPECT_EQ(rows[3].psiWet, 150.0);
    // A suction row ends after its two psi values and so leaves the schedule empty.
    EXPECT_EQ(rows[3].scheduleCount, 0);

    EXPECT_EQ(rows[4].method, 4);
    EXPECT_EQ(rows[4].minEtrEtp, 0.7);
    // The row of method 4 gives only the ratio 0.7. The two psi values are not in the text, so the
    // reader has to fill them in itself.
    EXPECT_EQ(rows[4].psiDry, 20.0);
    EXPECT_EQ(rows[4].psiWet, 3.45);
    EXPECT_TRUE(fixture.diag.entries(0).empty());
}

TEST_F(IrrigationTableTest, VariantOneOrSwitchOffReadsNoTable) {
    // Variant 1 reads nothing at all: not even a missing section is noticed.
    EXPECT_EQ(read("[other]\n1\n", 1), -1);
    EXPECT_FALSE(table);
    EXPECT_EQ(irrigationSwitch, 0);
    // The switch is off and the table section is absent, yet nothing is thrown: the section is
    // needed only when the switch is on.
    EXPECT_EQ(read("[irrigation]\n0\n", 2), -1);
    EXPECT_FALSE(table);
    EXPECT_EQ(irrigationSwitch, 0);
    // Variant 2 needs both sections.
    EXPECT_EQ(read("[irrigation_table]\n0\n", 2), 17);
    // The mirror case of the line above: the switch section is there and on, but the table section
    // is absent. Both end with code 17.
    EXPECT_EQ(read("[irrigation]\n1\n", 2), 17);
}

// Calls the expansion directly, without a control file, so each rule text is checked on its own
// against the events it yields.
TEST_F(IrrigationTableTest, ScheduleRules) {
    // Index 0 is unused so that months index the array directly. February has 28 days, so these
    // schedules know no leap day.
    const int monthLength[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    struct Case {
        const char* text;
        std::vector<Event> events;
    };
    // Dates carry over month by month: 20 January + 45 days is day 65, less 31 and 28 leaves 6
    // March. In the "to" form the amounts run linearly from first to last: 30 December to 3
    // January every 2 days is three events, so 8 mm falls by 3 to 5 and then 2. If the end date
    // comes before the first interval is over, only the start event with its full amount is left.
    // Schemes separated by a semicolon add their events one after the other.
    const Case cases[] = {
        // Over the turn of the year; the month carries on.
        {"starting from 12 25 with 10 mm 3 times every 7 days", {{12, 25, 10}, {1, 1, 10}, {1, 8, 10}}},
        // A day beyond its month is its last day, a month beyond 1..12 its limit.
        {"starting from 2 31 with 5 mm 2 times every 1 days", {{2, 28, 5}, {3, 1, 5}}},
        {"starting from 13 40 with 5 mm 1 times every 3 days", {{12, 31, 5}}},
        {"starting from 0 0 with 5 mm 1 times every 3 days", {{1, 1, 5}}},
        // An interval longer than a month.
        {"starting from 1 20 with 4 mm 2 times every 45 days", {{1, 20, 4}, {3, 6, 4}}},
        // The "to" form over the turn of the year, and with only one event.
        {"starting from 12 30 with 8 mm to 1 3 with 2 mm every 2 days", {{12, 30, 8}, {1, 1, 5}, {1, 3, 2}}},
        {"starting from 6 1 with 8 mm to 6 2 with 2 mm every 5 days", {{6, 1, 8}}},
        // Several schemes in one row.
        {"starting from 5 1 with 10 mm 2 times every 10 days; starting from 8 1 with 30 mm to 8 3 with 10 mm every 2 "
         "days",
         {{5, 1, 10}, {5, 11, 10}, {8, 1, 30}, {8, 3, 10}}},
    };
    for (const Case& c : cases) {
        // A fresh entry for each case, so that its count holds the events of this text alone.
        IrrigationEntry entry;
        ASSERT_EQ(thrownCode([&] { expandIrrigationSchedule(*fixture.diag.stream(), c.text, 1, monthLength, entry); }),
                  -1)
            << c.text << fixture.console();
        expectEvents(entry, c.events, c.text);
    }
}

TEST_F(IrrigationTableTest, WrongScheduleRulesEndWithTheHelpText) {
    // The first row is correct and the faulty rules stand in the second. The error names
    // irrigation type 2, which is the row's position, not its code 12.
    const std::string head = "[irrigation]\n1\n[irrigation_table]\n2\n11 a 3 1 300 100\n12 rules 2 0 300 100 ";
    const std::string ruleError = "FATAL: irrigation description for irrigation type 2 is wrong ";
    struct Case {
        const char* what;
        const char* rules;
    };
    // Each text breaks one part of the rule and keeps the others valid. The last one shows that a
    // correct first scheme does not save a row whose second scheme is incomplete.
    const Case cases[] = {
        {"no \"starting from\"", "every 7 days from 5 1"},
        {"neither \"to\" nor \"times\"", "starting from 5 1 with 10 mm every 7 days"},
        {"no date", "starting from May with 10 mm 3 times every 7 days"},
        {"no \"with\"", "starting from 5 1 at 10 mm 3 times every 7 days"},
        {"no amount", "starting from 5 1 with mm 3 times every 7 days"},
        {"no count", "starting from 5 1 with 10 mm thrice times every 7 days"},
        {"no \"every\"", "starting from 5 1 with 10 mm 3 times each 7 days"},
        {"no end date", "starting from 5 1 with 10 mm to June with 5 mm every 7 days"},
        {"no last amount", "starting from 5 1 with 10 mm to 6 1 with many mm every 7 days"},
        {"interval 0", "starting from 5 1 with 10 mm to 6 1 with 5 mm every 0 days"},
        {"count 0", "starting from 5 1 with 10 mm 0 times every 7 days"},
        {"count beyond a year", "starting from 5 1 with 10 mm 367 times every 1 days"},
        {"second scheme wrong", "starting from 5 1 with 10 mm 3 times every 7 days; starting from 6 1 with 3 mm"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read(head + c.rules + "\n"), 29) << c.what;
        EXPECT_EQ(lastFatal(), fileForm(ruleError + kIrrigationRuleHelp)) << c.what;
    }
    // The help text of the schedule rules, as the console shows it.
    EXPECT_NE(fixture.console().find("irrigation description for irrigation type 2 is wrong there are 4 possible "
                                     "ways to define irrigation rules:\ntwo schedule variants:\n1.: \"starting "
                                     "from MM DD with XX mm to MM DD with YY mm every ZZ day\"\n"),
              std::string::npos);
}

TEST_F(IrrigationTableTest, RowsThatCannotBeRead) {
    // A correct row comes first, so the number 2 in the messages can only be the position of the
    // row under test.
    const std::string head = "[irrigation]\n1\n[irrigation_table]\n2\n11 a 3 1 300 100\n";
    struct Case {
        const char* what;
        std::string row;
        std::string fatal;
    };
    // One character more than the 50 that a name may have.
    const std::string longName(51, 'n');
    // A negative event count gets the same message as one that is no number. In the row cut short,
    // two events are announced but the second ends after "6 15", so the message carries the index
    // 2. The table is stricter than the schedule rules: 29 February is refused here, while a rule
    // starting on 2 31 is moved to 2 28.
    const Case cases[] = {
        {"no origin", "12 b 3\n", ": code, name, method, or origin could not be read correctly\n"},
        {"name too long", "12 " + longName + " 3 1 300 100\n",
         ": the name " + longName + " is longer than 50 characters\n"},
        {"unknown method", "12 b 5 1 300 100\n",
         ": the method 5 is none of 1 (schedule table), 2 (schedule rules), 3 (suction) and 4 (ETR/ETP)\n"},
        {"no ratio", "12 b 4 1 high\n", ": min(ETR/ETP) could not be read correctly\n"},
        {"no psi_wet", "12 b 3 1 300\n", ": psi_dry or psi_wet could not be read correctly\n"},
        {"no event count", "12 b 1 1 300 100 x\n", ": tabcnt could not be read correctly\n"},
        {"negative event count", "12 b 1 1 300 100 -1\n", ": tabcnt could not be read correctly\n"},
        {"event cut short", "12 b 1 1 300 100 2 5 1 20 6 15\n", " month[2] or day[2] or amount[2] could not be read\n"},
        {"month beyond a year", "12 b 1 1 300 100 1 13 1 20\n",
         ": month[1] = 13 and day[1] = 1 give no day of the year\n"},
        {"day beyond its month", "12 b 1 1 300 100 1 2 29 20\n",
         ": month[1] = 2 and day[1] = 29 give no day of the year\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read(head + c.row), 29) << c.what;
        EXPECT_EQ(lastFatal(), fileForm("FATAL: for irrigation code 2" + c.fatal)) << c.what;
    }
}

// These numbers can be read but lie outside their range. The code is 29 as for unreadable rows,
// but the message names the section, the type and the key, and the unit where there is one.
TEST_F(IrrigationTableTest, ValuesOutsideTheirRanges) {
    const std::string head = "[irrigation]\n1\n[irrigation_table]\n2\n11 a 3 1 300 100\n";
    const std::pair<std::string, std::string> cases[] = {
        {"12 b 3 1 -300 100\n", "psi_dry: -300 is outside the accepted range 0..1e+18"},
        {"12 b 4 1 1.5\n", "min(ETR/ETP): 1.5 is outside the accepted range 0..1 [1/1]"},
        {"12 b 1 1 300 100 1 5 1 -20\n", "amount: -20 is outside the accepted range 0..1e+18 [mm/d]"},
        {"12 b 2 1 300 100 starting from 5 1 with -10 mm 3 times every 7 days\n",
         "amount: -10 is outside the accepted range 0..1e+18 [mm/d]"},
    };
    for (const auto& [row, fatal] : cases) {
        EXPECT_EQ(read(head + row), 29) << row;
        EXPECT_EQ(lastFatal(),
                  fileForm("FATAL: error in control file, [irrigation_table] irrigation type 2 key " + fatal))
            << row;
    }
}

TEST_F(IrrigationTableTest, CodeCheckReplacesCodesByPositions) {
    ASSERT_EQ(read(kFourMethods), -1);
    fixture.useGridTable(2, 3);
    // The cell in row 2, column 3 is outside the catchment, which is why the unknown code 77 can
    // stand there below.
    fixture.addGrid(1, "zones", "zones.asc", {{1, 1, 1}, {1, 1, -9999}});
    // 0 and below carry no irrigation; outside the catchment nothing is checked.
    Grid codes = fixture.addGrid(5, "irrigation_codes", "irr.asc", {{14, 0, -3}, {11, 12, 77}});
    ASSERT_EQ(thrownCode([&] { checkIrrigationCodes(fixture.services, 5, table.get()); }), -1) << fixture.console();
    // 14 is at position 4 of the table, 11 at position 1 and 12 at position 2. The values 0 and -3
    // stay as they are, and so does 77, which matches no row.
    const double expected[2][3] = {{4, 0, -3}, {1, 2, 77}};
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 3; ++c) EXPECT_EQ(codes[r][c], expected[r - 1][c - 1]) << r << "," << c;
    EXPECT_NE(fixture.console().find("1.: checking codes in irrigation grid\n2.:replacing codes in irrigation grid "
                                     "irr.asc\n11 replaced by 1 ...\n"),
              std::string::npos)
        << fixture.console();

    // A code missing from the table ends the run before any cell changes.
    setGridRows(codes, {{14, 15, -3}, {11, 12, 77}});
    EXPECT_EQ(thrownCode([&] { checkIrrigationCodes(fixture.services, 5, table.get()); }), 31);
    EXPECT_EQ(lastFatal(), fileForm("FATAL: \n-----------------------------------------------------------------------"
                                    "\nirrigation type 15 in grid irr.asc (irrigation_codes)\nis not present in the "
                                    "irrigation table in the control file \n-----------------------------------------"
                                    "------------------------------\n\n"));
    // Still the code and not position 4. This cell comes before the one with 15 and would have
    // changed already if checking and replacing went on cell by cell.
    EXPECT_EQ(codes[1][1], 14);
    // No grid: nothing to check.
    EXPECT_EQ(thrownCode([&] { checkIrrigationCodes(fixture.services, 0, table.get()); }), -1);
}

// The reader of a run is of model variant 1: stage 5 reads no irrigation
// section, even a present one, and hands over no table.
TEST(ControlFileReaderIrrigation, RunReaderReadsNoIrrigation) {
    // The table body is unreadable on purpose: if the stages read it, the run would not end with
    // 0.
    korvo_test::ToyRun run(korvo_test::ToyRun::toyControlText() + "\n[irrigation]\n1\n[irrigation_table]\nbroken\n");
    ASSERT_EQ(run.runStages(), 0) << run.console();
    EXPECT_EQ(run.reader->irrigationSwitch(), 0);
    EXPECT_EQ(run.reader->parameterTables().irrigation, nullptr);
    EXPECT_EQ(run.console().find("check_irrig_Codes"), std::string::npos);
}

// Variant 2 through the reader's own operations.
TEST(ControlFileReaderIrrigation, VariantTwoReadsAndChecksTheTable) {
    korvo_test::ReaderOnFile file;
    file.open(kFourMethods);
    file.reader.readIrrigation(2);
    EXPECT_EQ(file.reader.irrigationSwitch(), 1);
    ASSERT_NE(file.reader.parameterTables().irrigation, nullptr);
    EXPECT_EQ(file.reader.parameterTables().irrigation[2].scheduleCount, 4);
    // The number in the message is the one passed in. Type 3 is a suction row here, so the report
    // does not depend on the row's method.
    EXPECT_EQ(file.thrown([&] { file.reader.reportIrrigationRuleError(3); }), 29);
    EXPECT_TRUE(korvo_test::lastEntryIs(file.console.str(), std::string("irrigation description for irrigation type 3 "
                                                                        "is wrong ") +
                                                                kIrrigationRuleHelp));
}
