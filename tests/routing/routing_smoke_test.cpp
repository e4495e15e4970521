/*
 * Routes 2000 steps of synthetic runoff through a small channel network and checks that water is
 * conserved: initial storage plus inflow must equal final storage plus outflow.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "routing_fixture.h"

using korvo_test::channelValues;
using korvo_test::RoutingFixture;
using korvo_test::RoutingHead;

TEST(RoutingSmoke, ChainRuns) {
    RoutingFixture f({1, 2, 3, 4, 5});
    const std::string ch = channelValues(2, 5, 4, 20, 0.3, 30, 15, 0.01, 30000, 1);
    RoutingHead head;
    head.ladder = "1 10000 20 3";
    const std::string text = head.text() + "TG 2 (AE = 2, AT = 1)\nOL 1 " + ch + "\nTG 4 (AE=4,AT=1)\nOL 2 " + ch +
                             "\nSUMTRIB 3 & 5 " + ch + "\n\n";
    ASSERT_EQ(f.start(text), -1) << f.console();
    auto& r = *f.routing;
    // Read before the first step, so water already stored after the start counts as supply.
    const double before = r.storedVolume();
    double in = 0.0, out = 0.0;
    const double share = 1.0 / 5.0;
    for (int s = 0; s < 2000; ++s) {
        // The sine term keeps runoff at or above zero; 30 wet steps in every 97 alternate with
        // near-dry ones.
        for (int i = 1; i <= 5; ++i) f.runoffOf(i) = 5.0 * (1.0 + std::sin(s * 0.05 * i)) * (s % 97 < 30 ? 3 : 0.1);
        for (int i = 1; i <= 5; ++i) in += f.runoffOf(i) * share;
        r.timeStep(s % 24 + 1, 1, 1, 2020);
        out += r.flows().I(0, 4) * 1.0;  // area fraction 1 over divisor 1
    }
    const double after = r.storedVolume();
    EXPECT_NEAR((after + out) / (before + in), 1.0, 1e-9) << before << " " << after << " " << in << " " << out;
}
