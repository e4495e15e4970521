// Abstractions of a routing section: the amounts of each mode on a short
// series, their tables, their rules and the hand-over to intern inflows.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "routing/al_class.h"
#include "routing_fixture.h"

using korvo_test::channelValues;
using korvo_test::countOf;
using korvo_test::RoutingFixture;
using korvo_test::RoutingHead;

namespace {

// [m3/s] of x [mm per step] over 1 km2 in an hour.
double m3s(double mm) { return mm * 16.6666667 / 60.0; }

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
        f.routing->timeStep(h, 1, 1, 2020);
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
