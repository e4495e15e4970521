// Abstractions of a routing section: the amounts of each mode on a short
// series, their tables, their rules and the hand-over to intern inflows.
#include <cmath>
#include <gtest/gtest.h>
#include <sstream>

#include "framework/diagnostics/exit_codes.h"
#include "routing/abstraction.h"
#include "routing_fixture.h"

using korvo_test::channelValues;
using korvo_test::countOf;
using korvo_test::RoutingFixture;
using korvo_test::RoutingHead;

namespace {

// [m3/s] of x [mm per step] over 1 km2 in an hour.
double m3s(double mm) { return mm / 3.6; }

// The numbers of the table rows after its three header lines.
std::vector<std::vector<double>> tableRows(const std::string& file) {
    std::istringstream in(korvo_test::readFile(file));
    std::string line;
    std::vector<std::vector<double>> rows;
    for (int i = 0; std::getline(in, line); ++i) {
        if (i < 3) continue;
        std::istringstream values(line);
        std::vector<double> row;
        for (double v; values >> v;) row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

// threshold 1 mm, fraction 0.5, maximum 2 mm: below the threshold nothing,
// above it half the excess, never below the threshold, never above the
// maximum; the table lists the amounts in m3/s under its three header lines.
TEST(RoutingAbstraction, ExternThresholdFractionMaximum) {
    RoutingFixture f({1});
    ASSERT_EQ(f.start(RoutingHead().text() + "TG 1 (AE = 1, AT = 1)\nAL 1 (mode = extern al1.txt 1 0.5 2 mm)\n\n"), -1)
        << f.console();
    const double runoff[] = {0.5, 2.0, 3.0, 10.0, 1.2};
    const double taken[] = {0.0, 0.5, 1.0, 2.0, 0.1};
    for (int h = 0; h < 5; ++h) {
        f.runoffOf(1) = runoff[h];
        f.routing->timeStep(StepDate{2020, 1, 1, h});
        EXPECT_NEAR(f.routing->flows().I(0, 1), runoff[h] - taken[h], 1e-12) << h;
        EXPECT_NEAR(f.routing->section(1).getAbstractedAmount(), taken[h], 1e-12) << h;
    }
    f.routing->flushOutputs();
    const std::string text = korvo_test::readFile(f.dir.file("al1.txt"));
    EXPECT_EQ(text.rfind("YY\tMM\tDD\tHH\tm^3/s\nabstraction_1\nYY\tMM\tDD\tHH\tm^3/s\n", 0), 0u) << text;
    const auto rows = tableRows(f.dir.file("al1.txt"));
    ASSERT_EQ(rows.size(), 5u);
    for (int h = 0; h < 5; ++h) {
        EXPECT_EQ(rows[static_cast<std::size_t>(h)][3], h);
        EXPECT_NEAR(rows[static_cast<std::size_t>(h)][4], m3s(taken[h]), 1e-12) << h;
    }
}

// Thresholds and maxima in m3/s are converted with the section's area: 1
// m3/s over 1 km2 in an hour is 3.6 mm.
TEST(RoutingAbstraction, UnitWordConvertsDischarges) {
    Abstraction::Context c;
    c.tgArea = 1.0;
    const Abstraction a(c, 1, "(mode = intern 1 0.5 2 m3/s)");
    EXPECT_NEAR(a.threshold(), 3.6, 1e-6);
    EXPECT_NEAR(a.maximum(), 7.2, 1e-6);
    EXPECT_EQ(a.fraction(), 0.5);
    const Abstraction mm(c, 2, "(mode = intern 1 0.5 2 mm)");
    EXPECT_EQ(mm.threshold(), 1.0);
}

// A from_file abstraction takes one table row per step in m3/s, at most the
// water there is; a missing value takes nothing; a row of another date ends
// the run naming the file and the date.
TEST(RoutingAbstraction, FromFileSeries) {
    RoutingFixture f({1});
    korvo_test::writeFile(f.dir.file("q.txt"),
                          "yy mm dd hh a b\n2019 12 31 23 9 9\n2020 1 1 0 9 0.1\n"
                          "2020 1 1 1 9 -9999\n2020 1 1 2 9 5\n2020 1 1 4 9 0.1\n");
    ASSERT_EQ(f.start(RoutingHead().text() + "TG 1 (AE = 1, AT = 1)\nAL 1 (mode = from_file input_file = " +
                      f.dir.file("q.txt") + " column = 1 output = al1.txt)\n\n"),
              -1)
        << f.console();
    const double taken[] = {0.1 * 3.6, 0.0, 2.0};
    for (int h = 0; h < 3; ++h) {
        f.runoffOf(1) = 2.0;
        f.routing->timeStep(StepDate{2020, 1, 1, h});
        EXPECT_NEAR(f.routing->section(1).getAbstractedAmount(), taken[h], 1e-6) << h;
        EXPECT_NEAR(f.routing->flows().I(0, 1), 2.0 - taken[h], 1e-6) << h;
    }
    EXPECT_EQ(thrownCode([&] { f.routing->timeStep(StepDate{2020, 1, 1, 3}); }), exit_code::kFromFileGap);
    EXPECT_EQ(countOf(f.console(), "q.txt (abstraction 1):\n     read: 2020.1.1, 4. h,\nshould be: 2020.1.1, 3. h."), 1)
        << f.console();
}

// An internal abstraction hands its water to the intern inflow of its
// number: what the first section lost arrives at the second's outlet.
TEST(RoutingAbstraction, InternFeedsItsInflow) {
    RoutingFixture f({1, 2});
    const std::string ch = channelValues(0, 0, 5, 5, 10, 30, 30, 0.01, 1, 1);
    ASSERT_EQ(f.start(RoutingHead().text() + "TG 1 (AE = 1, AT = 1)\nAL 1 (mode = intern 0 0.25 100 mm)\n" +
                      "TG 2 (AE = 1, AT = 1)\nZL 1 (mode = intern) " + ch + "\n\n"),
              -1)
        << f.console();
    f.runoffOf(1) = 4.0;
    f.runoffOf(2) = 0.0;
    for (int h = 0; h < 30; ++h) f.routing->timeStep(StepDate{2020, 1, 1 + h / 24, h % 24});
    EXPECT_NEAR(f.routing->flows().I(0, 1), 3.0, 1e-12);
    EXPECT_NEAR(f.routing->flows().I(0, 2), 1.0, 1e-6);
}

// A rule abstraction takes the rule's amount for the section's discharge,
// capped so that the flow at the receiving section's first tributary plus
// the delivery stays within TargetCap.
TEST(RoutingAbstraction, RuleWithTargetCap) {
    RoutingFixture f({1, 2, 3});
    const std::string ch = channelValues(0, 0, 5, 5, 10, 30, 30, 0.01, 1, 1);
    const std::string text = RoutingHead().text() + "TG 1 (AE = 1, AT = 1)\nAL 1 (mode = intern_with_rule)\n" +
                             "TG 3 (AE = 2, AT = 1)\nOL 2 " + ch + "\nZL 1 (mode = intern) " + ch + "\n\n" +
                             "[abstraction_rule_abstraction_1]\n2\n0 0\n100 100\nTargetCap = 1.5\n\n";
    ASSERT_EQ(f.start(text), -1) << f.console();
    Abstraction& a = f.routing->section(1).abstraction(1);
    // Rule: the abstraction equals the discharge; 1 m3/s at the tributary
    // (counted over the receiving section's 2 km2) leaves 0.5 m3/s below the cap.
    f.routing->flows().I(0, 2) = 1.8;
    EXPECT_NEAR(a.toM3s(a.evaluateRuleTable(0.4, StepDate{2020, 1, 1, 1})), 0.4, 1e-6);
    EXPECT_NEAR(a.toM3s(a.evaluateRuleTable(2.0, StepDate{2020, 1, 1, 1})), 0.5, 1e-6);
    f.routing->flows().I(0, 2) = 3.6;
    EXPECT_EQ(a.evaluateRuleTable(2.0, StepDate{2020, 1, 1, 1}), 0.0);
}
