// The routing step against hand-computed values: a single linear storage, a
// pure delay, the area weights of a section, and the water balance of a long
// run.
#include <cmath>
#include <gtest/gtest.h>

#include "routing/channel_discharge_table.h"
#include "routing_fixture.h"

using korvo_test::channelValues;
using korvo_test::RoutingFixture;
using korvo_test::RoutingHead;

// One sub-interval, one sub-channel, no flood plain and no delay (a channel of
// 1 m): the channel is a linear storage, outflow X_n = 1 - r^n for a unit
// input switched on at step 1, r = exp(-dt / kh), at hourly and daily steps.
TEST(RoutingStep, SingleLinearStorageAgainstItsClosedForm) {
    for (int dt : {60, 1440}) {
        RoutingFixture f({1, 2});
        RoutingHead head;
        head.step = dt;
        head.ladder = "1 10000 20 1";
        const std::string text = head.text() + "TG 2 (AE = 2, AT = 1)\nOL 1 " +
                                 channelValues(10, 10, 5, 5, 100, 30, 30, 0.01, 1, 1) + "\n\n";
        ASSERT_EQ(f.start(text), -1) << f.console();
        RoutingSection& section = f.routing->section(1);
        ASSERT_EQ(section.channel(1).table.u, 1.0);
        ASSERT_EQ(section.channel(1).table.ladder.delay[1], 0);
        const double r = std::exp(-dt / 60.0 / 10.0);
        f.runoffOf(1) = 1.0;
        for (int n = 1; n <= 30; ++n) {
            f.routing->timeStep(StepDate{2020, 1, 1, 0});
            // Subbasin 1 is half of the section's area.
            EXPECT_NEAR(f.routing->flows().I(0, 2), 0.5 * (1.0 - std::pow(r, n)), 1e-12) << dt << " " << n;
        }
    }
}

// Without retention (storage constants of 0.01 h) a pulse leaves the channel
// exactly D steps later, D the table's delay for the discharge.
TEST(RoutingStep, PureTranslationByTheTableDelay) {
    ChannelValues c;
    c.Bm = 5;
    c.Tm = 100;
    c.Mm = 30;
    c.slope = 0.0025;
    c.L = 1;
    c.AE = 1e6;
    const ChannelDischargeTable probe = buildChannelTable(c, 0.001, 0.0011, 1, 1, 60.0, 1.0);
    const double length = 3.5 * 3600 * probe.ladder.v[2];  // 3.5 h at the top row

    RoutingFixture f({1, 2});
    RoutingHead head;
    head.ladder = "0.001 0.0011 1 1";  // every runoff lands on the top row
    const std::string text = head.text() + "TG 2 (AE = 2, AT = 1)\nOL 1 " +
                             channelValues(0, 0, 5, 5, 100, 30, 30, 0.0025, length, 1e6) + "\n\n";
    f.runoffOf(1) = 1.0;
    ASSERT_EQ(f.start(text), -1) << f.console();
    const ChannelDischargeTable& w = f.routing->section(1).channel(1).table;
    ASSERT_EQ(w.u, 1.0);
    ASSERT_EQ(w.ladder.delay[2], 3);
    std::vector<double> input;
    for (int n = 0; n < 20; ++n) {
        input.push_back(n == 5 ? 4.0 : n == 6 ? 2.0 : 1.0);
        f.runoffOf(1) = input.back();
        f.routing->timeStep(StepDate{2020, 1, 1, 0});
        const double expected = n >= 3 ? input[static_cast<std::size_t>(n - 3)] : 1.0;
        EXPECT_NEAR(f.routing->flows().I(0, 2), 0.5 * expected, 1e-12) << n;
    }
}

// Subbasin areas 2, 1, 3, 4 and 1 km2 (codes 1..5). Section 4 collects
// subbasin 1; section 5 collects section 4 (OL), subbasins 2 and 3 (SUMTRIB)
// and has the area divisor 2. The weights are the same in either order of the
// descriptions.
TEST(RoutingStep, AreaWeightsOfOlAndSumtribChannels) {
    const std::string ch = channelValues(1, 1, 5, 5, 1, 30, 30, 0.01, 1000, 1);
    const std::string tg4 = "TG 4 (AE = 5, AT = 1)\nOL 1 " + ch + "\n";
    const std::string tg5 = "TG 5 (AE = 11, AT = 2)\nOL 4 " + ch + "\nSUMTRIB 2 & 3 " + ch + "\n";
    for (const std::string& descriptions : {tg4 + tg5, tg5 + tg4}) {
        RoutingFixture f({1, 1, 2, 3, 3, 3, 4, 4, 4, 4, 5});
        ASSERT_EQ(f.start(RoutingHead().text() + descriptions + "\n"), -1) << f.console();
        const int first = descriptions == tg4 + tg5 ? 1 : 2;
        RoutingSection& s4 = f.routing->section(first);
        RoutingSection& s5 = f.routing->section(3 - first);
        ASSERT_EQ(s4.tgCode(), 4);
        EXPECT_NEAR(s4.weight(0), 4.0 / 6.0, 1e-12);
        EXPECT_NEAR(s4.weight(1), 2.0 / 6.0, 1e-12);
        EXPECT_NEAR(s5.weight(0), 2.0 / 11.0, 1e-12);
        EXPECT_NEAR(s5.weight(1), 12.0 / 11.0, 1e-12);
        EXPECT_NEAR(s5.weight(2), 8.0 / 11.0, 1e-12);
        EXPECT_NEAR(s4.tgArea(), 6.0, 1e-9);  // adjusted to the zone grid
        EXPECT_NEAR(s5.tgArea(), 11.0, 1e-12);
        EXPECT_EQ(
            korvo_test::countOf(f.console(), "Basin 4: area in contr.file: 5 <-> zone-grid 6 (adjusted to the latter)"),
            1)
            << f.console();
        EXPECT_EQ(korvo_test::countOf(f.console(), "Basin 5: area"), 0);
    }
}

// Over a long run with changing runoff, delays that grow and shrink, flood
// plains and a constant inflow, the water that left the outlet plus the
// water still in the channels equals the water delivered.
TEST(RoutingStep, WaterIsConservedOverALongRun) {
    RoutingFixture f({1, 2, 3, 4, 5});
    const std::string ch = channelValues(2, 5, 4, 20, 0.3, 30, 15, 0.01, 30000, 1);
    RoutingHead head;
    head.ladder = "1 10000 20 3";
    const std::string text = head.text() + "TG 2 (AE = 2, AT = 1)\nOL 1 " + ch + "\nTG 4 (AE = 5, AT = 2)\nOL 2 " + ch +
                             "\nSUMTRIB 3 & 5 " + ch + "\nZL 1 (mode = constant 0.5) " +
                             channelValues(1, 3, 4, 20, 0.3, 30, 15, 0.01, 20000, 3) + "\n\n";
    ASSERT_EQ(f.start(text), -1) << f.console();
    RoutingModel& r = *f.routing;
    // Channels of several sub-channels, each reading its own segment.
    EXPECT_GT(r.section(1).channel(1).table.u, 1.0);
    const double before = r.storedVolume();
    // The catchment is 5 km2 of 1 km2 subbasins; the inflow's water is
    // [mm per step] over its channel's 3 km2; the outlet's over its routed
    // area (all of it) divided by the area divisor 2.
    const double inflow = r.flows().I(0, 6) * 3.0 / 5.0;
    EXPECT_NEAR(inflow, 0.5 * 0.06 * 60 / 3.0 * 3.0 / 5.0, 1e-12);
    double in = 0.0, out = 0.0;
    for (int s = 0; s < 3000; ++s) {
        for (int i = 1; i <= 5; ++i) f.runoffOf(i) = 5.0 * (1.0 + std::sin(s * 0.05 * i)) * (s % 97 < 30 ? 3 : 0.02);
        for (int i = 1; i <= 5; ++i) in += f.runoffOf(i) / 5.0;
        in += inflow;
        r.timeStep(StepDate{2020, 1, 1, 0});
        out += r.flows().I(0, 4) / 2.0;
    }
    const double after = r.storedVolume();
    EXPECT_NEAR((after + out) / (before + in), 1.0, 1e-9) << before << " " << after << " " << in << " " << out;
    // The run did move water through flooded, changing channels.
    EXPECT_GT(out, 0.5 * in);
}

// Tracers ride with the water, mixed by mass. The soil model's runoff array
// holds one tracer row: a second tracer is taken as 0, never read beyond
// the array.
TEST(RoutingStep, TracerRowsMixedByMassAndBeyondTheRunoffArrayZero) {
    RoutingFixture f({1, 2});
    f.tracers.resize(3);
    f.tracers[1].half_time = -9999;
    f.tracers[2].half_time = 10;  // [d]
    const std::string text = RoutingHead().text() + "TG 2 (AE = 2, AT = 1)\nOL 1 " +
                             channelValues(0, 0, 5, 5, 100, 30, 30, 0.01, 1, 1) + "\n\n";
    ASSERT_EQ(f.start(text), -1) << f.console();
    Grid runoff = f.runoff();
    runoff[0][1] = 3.0;  // water [mm per step] with concentration 2
    runoff[1][1] = 2.0;
    runoff[0][2] = 1.0;  // with concentration 6
    runoff[1][2] = 6.0;
    for (int n = 0; n < 3; ++n) f.routing->timeStep(StepDate{2020, 1, 1, 0});
    RoutingFlowArrays& flows = f.routing->flows();
    // Equal areas: the section's water is (3 + 1) / 2, its concentration (3 * 2 + 1 * 6) / 4.
    EXPECT_NEAR(flows.I(0, 2), 2.0, 1e-12);
    EXPECT_NEAR(flows.I(1, 2), 3.0, 1e-12);
    EXPECT_EQ(flows.I(2, 1), 0.0);
    EXPECT_EQ(flows.I(2, 2), 0.0);
    // The decay of the delay line: only the radioactive tracer decays, and
    // the tracer records of the run are left as they were.
    const RoutingSection& section = *f.routing->state().sections[0];
    EXPECT_GT(section.tracerDecay(2), 0.0);
    EXPECT_LE(section.tracerDecay(2), 1.0);
    EXPECT_EQ(section.tracerDecay(1), 0.0);
}

// The head and comparison lines land in the read-only parameter record, the
// soil model's runoff and the zone grid in the grid list, and the sections
// and flow rows in the state: a value read into the wrong field would route
// with another table ladder or compare another column.
TEST(RoutingStep, SettingsGridsAndStateHeldWhereTheyAreListed) {
    for (int unit : {0, 1}) {
        RoutingFixture f({1, 2, 3});
        f.settings.outputValue3 = unit;
        RoutingHead head;
        head.ladder = "0.5 5000 40 3";
        head.statistic = "routed.txt 2001";
        head.columns = {{2, 4}, {3, -2}};
        head.offset = 7;
        const std::string text = head.text() + "TG 3 (AE = 3, AT = 1)\nOL 1 " +
                                 channelValues(10, 10, 5, 5, 100, 30, 30, 0.01, 1, 1) + "\nOL 2 " +
                                 channelValues(10, 10, 5, 5, 100, 30, 30, 0.01, 1, 1) + "\n\n";
        ASSERT_EQ(f.start(text), -1) << f.console();
        const RoutingParameters& p = f.routing->parameters();
        EXPECT_EQ(p.qmin, 0.5);
        EXPECT_EQ(p.qmax, 5000.0);
        EXPECT_EQ(p.intervals, 40.0);
        EXPECT_EQ(p.nSub, 3);
        EXPECT_EQ(p.statisticFile, f.settings.DefaultOutputDirectory + "routed.txt");  // in the output directory
        EXPECT_EQ(p.statisticCode, 2001);
        EXPECT_EQ(p.observedFile, "none.txt");
        EXPECT_EQ(p.rSquareOffset, 7);
        EXPECT_EQ(p.outputUnit, unit);
        // Per subbasin index: code 2 compares column 4, a column below 1 none.
        ASSERT_EQ(p.columns.size(), 4u);
        EXPECT_EQ(p.columns[static_cast<std::size_t>(f.routing->indexOf(1))], 0);
        EXPECT_EQ(p.columns[static_cast<std::size_t>(f.routing->indexOf(2))], 4);
        EXPECT_EQ(p.columns[static_cast<std::size_t>(f.routing->indexOf(3))], 0);

        const RoutingGrids& g = f.routing->grids();
        EXPECT_EQ(g.runoff, f.runoff());
        EXPECT_NE(g.subbasinCodes, nullptr);
        EXPECT_EQ(g.lakeCodesIndex, 0);  // no lakes

        const RoutingModelState& s = f.routing->state();
        EXPECT_EQ(static_cast<int>(s.sections.size()), f.routing->sectionCount());
        EXPECT_EQ(&s.flows, &f.routing->flows());
        EXPECT_EQ(s.comparisonSteps, 0);
        // A step with runoff on subbasin 1 reaches the section's outlet.
        EXPECT_EQ(s.flows.I(0, f.routing->indexOf(3)), 0.0);
        f.runoffOf(f.routing->indexOf(1)) = 1.0;
        f.routing->timeStep(StepDate{2020, 1, 1, 0});
        EXPECT_GT(s.flows.I(0, f.routing->indexOf(3)), 0.0);
    }
}
