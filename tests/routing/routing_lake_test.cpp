// Lakes in the routing: the precipitation on lake cells each step, and the
// warm-up that lake grids read from files leave out.
#include <gtest/gtest.h>

#include "routing_fixture.h"

using korvo_test::countOf;
using korvo_test::RoutingFixture;
using korvo_test::RoutingHead;

TEST(RoutingLakes, PrecipitationOnLakesAndTheWarmUp) {
    for (int readGrids : {0, 1}) {
        RoutingFixture f({1, 2, 3});
        std::vector<std::vector<double>> lakes = {{0, 0, 0, 0}, {0, -9999, 5, -9999}};
        std::vector<std::vector<double>> rain = {{0, 0, 0, 0}, {0, 1.5, 2.5, 3.5}};
        std::vector<double*> lakeRows = {lakes[0].data(), lakes[1].data()};
        std::vector<double*> rainRows = {rain[0].data(), rain[1].data()};
        const char* names[] = {"lake_codes", "ponding_storage", "real_transpiration0", "precipitation"};
        for (int k = 0; k < 4; ++k) {
            f.table[10 + k].grid = k == 3 ? rainRows.data() : lakeRows.data();
            f.table[10 + k].gridName = names[k];
        }
        const std::string lake = "[lake_model]\n1 switch\n1 method\n0.1\n0.001\n" + std::to_string(readGrids) + "\n";
        ASSERT_EQ(f.start(RoutingHead().text() + "TG 3 (AE = 1, AT = 1)\n\n" + lake), -1) << f.console();
        EXPECT_EQ(countOf(f.console(), "routing the initialization discharges"), readGrids ? 0 : 1) << f.console();
        f.routing->timeStep(0, 1, 1, 2020);
        const int index = f.routing->findGrid("PrecOnLakes", true);
        ASSERT_GT(index, 0);
        Grid onLakes = f.table[index].grid;
        EXPECT_EQ(onLakes[1][1], 0.0);
        EXPECT_EQ(onLakes[1][2], 2.5);
        EXPECT_EQ(onLakes[1][3], 0.0);
        f.routing.reset();
        EXPECT_EQ(f.table[index].gridName, "");
    }
}

// Without a lake grid the warm-up runs whatever the soil model's read code.
TEST(RoutingLakes, WithoutLakeGridTheWarmUpRuns) {
    RoutingFixture f({1, 2, 3});
    ASSERT_EQ(f.start(RoutingHead().text() + "TG 3 (AE = 1, AT = 1)\n\n"), -1) << f.console();
    EXPECT_EQ(countOf(f.console(), "no LAKE-grid was found in routing_model"), 1);
    EXPECT_EQ(countOf(f.console(), "routing the initialization discharges (1 times)"), 1) << f.console();
}
