// Comparison of routed and observed discharge at 21 lags, the observed
// column of the routed-discharge statistic, and channels preset from
// observed discharge.
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "framework/output/routed_discharge_statistic.h"
#include "routing_fixture.h"

using korvo_test::channelValues;
using korvo_test::countOf;
using korvo_test::RoutingFixture;
using korvo_test::RoutingHead;

namespace {

// Observed discharge of subbasin 1 for the hours 0..5 of 1 January 2020.
const double kObserved[] = {2, 4, 6, 8, 4, 2};

void writeObserved(RoutingFixture& f) {
    std::string text = "observed discharge\nyyyy mm dd hh q1 q2\n";
    for (int h = 0; h < 6; ++h) text += "2020 1 1 " + std::to_string(h) + " " + std::to_string(kObserved[h]) + " 1\n";
    korvo_test::writeFile(f.dir.file("obs.txt"), text);
}

// Starts the routing with an observed file of `rows` (after its two header
// lines) whose first column is compared with subbasin 1; the code of the start.
int startWithObserved(RoutingFixture& f, const std::string& rows) {
    korvo_test::writeFile(f.dir.file("obs.txt"), "observed discharge\nyyyy mm dd hh q1\n" + rows);
    RoutingHead head;
    head.observed = f.dir.file("obs.txt");
    head.columns = {{1, 1}};
    return f.start(head.text() + "TG 3 (AE = 1, AT = 1)\n\n");
}

}  // namespace

// Subbasin 1 is routed nowhere, so its routed discharge is its runoff. Eight
// steps against six observations: lag 0 pairs the step with the observation
// of its own date, lag +1 with the next one; after the end of the file no
// observation enters.
TEST(RoutingObserved, LaggedComparisonWithNashSutcliffeByHand) {
    RoutingFixture f({1, 2, 3});
    writeObserved(f);
    RoutingHead head;
    head.observed = f.dir.file("obs.txt");
    head.columns = {{1, 1}};
    ASSERT_EQ(f.start(head.text() + "TG 3 (AE = 1, AT = 1)\n\n"), -1) << f.console();
    int observedRecord = -1;
    for (int i = 0; i < kStatisticFileRecordNumber; ++i)
        if (f.records[static_cast<std::size_t>(i)].title &&
            *f.records[static_cast<std::size_t>(i)].title == "observed Runoff")
            observedRecord = i;
    ASSERT_GE(observedRecord, 0);
    const double simulated[] = {3, 4, 5, 7, 5, 2, 9, 9};
    for (int h = 0; h < 8; ++h) {
        f.runoffOf(1) = simulated[h];
        f.routing->timeStep(StepDate{2020, 1, 1, h});
        EXPECT_EQ(f.records[static_cast<std::size_t>(observedRecord)].latestValues[0], h < 6 ? kObserved[h] : -9999.0)
            << h;
    }
    const std::vector<double>& lag0 = f.routing->lagSums(false, 10);
    EXPECT_EQ(lag0[6], 6.0);      // pairs: the hours 0..5 only
    EXPECT_EQ(lag0[6 + 2], 4.0);  // sum of squared differences 1 + 0 + 1 + 1 + 1 + 0
    // Nash-Sutcliffe 1 - 4 / (140 - 26^2 / 6) = 35 / 41.
    EXPECT_NEAR(RoutedDischargeStatistic::goodnessOfFit(lag0.data() + 6, false), 35.0 / 41.0, 1e-12);
    // Lag +1: (3,4) (4,6) (5,8) (7,4) (5,2): 1 - 32 / (136 - 24^2 / 5).
    const std::vector<double>& lag1 = f.routing->lagSums(false, 11);
    EXPECT_EQ(lag1[6], 5.0);
    EXPECT_NEAR(RoutedDischargeStatistic::goodnessOfFit(lag1.data() + 6, false), 1.0 - 32.0 / 20.8, 1e-12);
    EXPECT_EQ(f.routing->lagSums(true, 10)[6], 6.0);
    // Subbasins without a column are never compared.
    EXPECT_EQ(lag0[12], 0.0);

    bool started = false;
    f.routing->finishRun(started);
    const std::string table = korvo_test::readFile(f.dir.file("qstat.txt"));
    EXPECT_NE(table.find("LIN. R-SQUARE\t0\t0.8537\t-9999.0000\t-9999.0000\n"), std::string::npos) << table;
    EXPECT_NE(table.find("lin. R-square\t1\t-0.5385\t"), std::string::npos) << table;
    EXPECT_EQ(countOf(f.console(), "end of discharge file reached!"), 8) << f.console();
}

// An observed file whose last row is the last step of the run: every step
// is compared with the observation of its own date, and a step beyond the
// file's end is reported as not found.
TEST(RoutingObserved, EveryRowOfTheFileIsCompared) {
    RoutingFixture f({1, 2, 3});
    std::string text = "observed discharge\nyyyy mm dd hh q1\n";
    for (int h = 0; h < 24; ++h) text += "2020 1 1 " + std::to_string(h) + " " + std::to_string(h + 1) + "\n";
    korvo_test::writeFile(f.dir.file("obs.txt"), text);
    RoutingHead head;
    head.observed = f.dir.file("obs.txt");
    head.columns = {{1, 1}};
    ASSERT_EQ(f.start(head.text() + "TG 3 (AE = 1, AT = 1)\n\n"), -1) << f.console();
    for (int h = 0; h < 24; ++h) {
        f.runoffOf(1) = h + 1;  // the observed discharge of the step's own date
        f.routing->timeStep(StepDate{2020, 1, 1, h});
    }
    const std::vector<double>& lag0 = f.routing->lagSums(false, 10);
    EXPECT_EQ(lag0[6], 24.0);
    EXPECT_EQ(lag0[6 + 2], 0.0);  // no squared difference: no step met another date's observation
    EXPECT_EQ(countOf(f.console(), "not found"), 0) << f.console();
    f.routing->timeStep(StepDate{2020, 1, 2, 0});
    EXPECT_EQ(lag0[6], 24.0);
    EXPECT_EQ(countOf(f.console(),
                      "observed runoff: actual date 2.1.2020 0h not found (end of discharge file at "
                      "1.1.2020, 23h)"),
              1)
        << f.console();
}

TEST(RoutingObserved, WithoutObservedFileNoComparison) {
    RoutingFixture f({1, 2, 3});
    ASSERT_EQ(f.start(RoutingHead().text() + "TG 3 (AE = 1, AT = 1)\n\n"), -1) << f.console();
    EXPECT_EQ(f.routing->observedState(), 10);
    EXPECT_EQ(countOf(f.console(),
                      "error opening none.txt (the observed discharge of [routing_model])\n"
                      "Routing will be done without comparison"),
              1)
        << f.console();
    // The comparison the control file asks for is left out: a WARNING.
    const std::vector<std::string> warnings = f.diag.entries(2);
    ASSERT_EQ(warnings.size(), 1u) << f.diag.file();
    EXPECT_EQ(warnings[0].rfind("error opening none.txt (the observed discharge of [routing_model])", 0), 0u)
        << warnings[0];
    f.routing->timeStep(StepDate{2020, 1, 1, 0});
    bool started = false;
    f.routing->finishRun(started);
    EXPECT_EQ(korvo_test::readFile(f.dir.file("qstat.txt")).find("R-SQUARE"), std::string::npos);
}

// An observed file that holds no data row, or whose first row has no date,
// ends the start-up with 203 naming the file.
TEST(RoutingObserved, UnreadableObservedFileEndsWith203) {
    for (const char* text : {"observed discharge\nyyyy mm dd hh q1\n", "observed discharge\n2020 1 x 0 2\n"}) {
        RoutingFixture f({1, 2, 3});
        korvo_test::writeFile(f.dir.file("obs.txt"), text);
        RoutingHead head;
        head.observed = f.dir.file("obs.txt");
        head.columns = {{1, 1}};
        EXPECT_EQ(f.start(head.text() + "TG 3 (AE = 1, AT = 1)\n\n"), 203) << text << f.console();
        EXPECT_EQ(countOf(f.console(), "error analysing or reading " + f.dir.file("obs.txt")), 1) << f.console();
    }
}

// A start date the observed file does not hold: the window holds no stale
// rows and nothing is compared.
TEST(RoutingObserved, StartDateNotInTheFile) {
    RoutingFixture f({1, 2, 3});
    writeObserved(f);
    f.settings.start.day = 2;
    RoutingHead head;
    head.observed = f.dir.file("obs.txt");
    head.columns = {{1, 1}};
    ASSERT_EQ(f.start(head.text() + "TG 3 (AE = 1, AT = 1)\n\n"), -1) << f.console();
    EXPECT_GE(f.routing->observedState(), 10);
    for (const auto& row : f.routing->observedWindow().rows) EXPECT_EQ(row[1], -9999.0);
    f.runoffOf(1) = 2;
    f.routing->timeStep(StepDate{2020, 1, 2, 0});
    EXPECT_EQ(f.routing->lagSums(false, 10)[6], 0.0);
    EXPECT_EQ(countOf(f.console(), "observed runoff: actual date 2.1.2020 0h not found"), 1) << f.console();
}

// Switch 2: the channel of subbasin 1 starts from its observed discharge,
// which the output unit m3/s gives as 2 m3/s over its 1 km2: 2 * 0.06 * 60
// = 7.2 mm per hour.
TEST(RoutingObserved, PresetFromObservedDischargeInM3PerSecond) {
    for (int unit : {0, 1}) {
        RoutingFixture f({1, 2, 3});
        writeObserved(f);
        f.settings.outputValue3 = unit;
        RoutingHead head;
        head.moduleSwitch = 2;
        head.observed = f.dir.file("obs.txt");
        head.columns = {{1, 1}};
        f.runoffOf(1) = 0.5;
        ASSERT_EQ(f.start(head.text() + "TG 3 (AE = 3, AT = 1)\nOL 1 " +
                          channelValues(0, 0, 5, 5, 1, 30, 30, 0.01, 1, 1) + "\n\n"),
                  -1)
            << f.console();
        const double expected = unit == 1 ? 2.0 * 0.06 * 60 : 2.0;
        EXPECT_NEAR(f.routing->flows().B(0, 1)[1], expected, 1e-12) << unit;
    }
}

// Observations are paired with the step of their own date: a date the file
// lacks is a missing observation, not the next row moved up by a step.
TEST(RoutingObserved, ObservationsMatchedByDate) {
    struct Case {
        const char* what;
        std::string rows;  // after the header lines
        double pairs;      // lag 0
        double squares;    // lag 0: sum of squared differences
        double observedAtHour2;
    };
    const auto rowOf = [](int hour, double q) {
        return "2020 1 1 " + std::to_string(hour) + " " + std::to_string(q) + "\n";
    };
    const std::string before = rowOf(0, 2) + rowOf(1, 4);
    const std::string after = rowOf(3, 8) + rowOf(4, 4) + rowOf(5, 2);
    // Simulated 3 4 5 7 5 2 against observed 2 4 (missing) 8 4 2.
    const Case cases[] = {
        {"hour 2 missing", before + after, 5, 3, -9999},
        {"hour 2 written as -9999", before + rowOf(2, -9999) + after, 5, 3, -9999},
        {"hour 2 present", before + rowOf(2, 6) + after, 6, 4, 6},
        {"a row before the start date is passed over", "2019 12 31 23 5\n" + before + after, 5, 3, -9999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoutingFixture f({1, 2, 3});
        ASSERT_EQ(startWithObserved(f, c.rows), -1) << f.console();
        EXPECT_EQ(f.routing->observedWindow().rows[12][1], c.observedAtHour2);
        const double simulated[] = {3, 4, 5, 7, 5, 2};
        for (int h = 0; h < 6; ++h) {
            f.runoffOf(1) = simulated[h];
            f.routing->timeStep(StepDate{2020, 1, 1, h});
        }
        const std::vector<double>& lag0 = f.routing->lagSums(false, 10);
        EXPECT_EQ(lag0[6], c.pairs);
        EXPECT_EQ(lag0[6 + 2], c.squares);
        EXPECT_EQ(countOf(f.console(), "not found"), 0) << f.console();
    }
}

// A date that is no calendar date, one written twice or one out of order
// would pair an observation with another step: the run ends with 52 naming
// file, line and date, as for the meteorological input.
TEST(RoutingObserved, BrokenDatesEndWith52) {
    struct Case {
        const char* what;
        std::string rows;
        std::string message;  // after "<file>, line "
    };
    const Case cases[] = {
        {"date twice", "2020 1 1 0 2\n2020 1 1 1 4\n2020 1 1 1 6\n",
         "5: the date 1.1.2020 1 h does not follow the date 1.1.2020 1 h of the row before (not later)"},
        {"rows swapped", "2020 1 1 0 2\n2020 1 1 2 4\n2020 1 1 1 6\n2020 1 1 3 8\n",
         "5: the date 1.1.2020 1 h does not follow the date 1.1.2020 2 h of the row before (not later)"},
        {"out of order before the start date", "2019 12 31 22 1\n2019 12 31 21 1\n2020 1 1 0 2\n",
         "4: the date 31.12.2019 21 h does not follow the date 31.12.2019 22 h of the row before (not later)"},
        {"32 January", "2020 1 1 0 2\n2020 1 32 0 4\n",
         "4: 32.1.2020 0 h is no calendar date (year 1..9999, month 1..12, a day of the month, hour 0..24)"},
        {"30 February", "2020 1 1 0 2\n2020 2 30 0 4\n",
         "4: 30.2.2020 0 h is no calendar date (year 1..9999, month 1..12, a day of the month, hour 0..24)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoutingFixture f({1, 2, 3});
        EXPECT_EQ(startWithObserved(f, c.rows), 52) << f.console();
        EXPECT_EQ(countOf(f.console(), "error in date columns of " + f.dir.file("obs.txt") + ", line " + c.message), 1)
            << f.console();
    }
}

// A date beyond the first eleven steps is checked when the window reaches it.
TEST(RoutingObserved, BrokenDateLaterInTheFileEndsWith52) {
    RoutingFixture f({1, 2, 3});
    std::string rows;
    for (int h = 0; h < 14; ++h) rows += "2020 1 1 " + std::to_string(h) + " 1\n";
    ASSERT_EQ(startWithObserved(f, rows + "2020 1 1 12 1\n"), -1) << f.console();
    int code = 0;
    for (int h = 0; h < 6 && code == 0; ++h) {
        try {
            f.routing->timeStep(StepDate{2020, 1, 1, h});
        } catch (int thrown) {
            code = thrown;
        }
    }
    EXPECT_EQ(code, 52);
    EXPECT_EQ(countOf(f.console(), ", line 17: the date 1.1.2020 12 h does not follow the date 1.1.2020 13 h"), 1)
        << f.console();
}
