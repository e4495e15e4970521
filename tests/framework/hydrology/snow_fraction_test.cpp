// The share of precipitation falling as snow, which the snow model and the
// snow held in the canopy both split the precipitation by.
#include "framework/hydrology/snow_fraction.h"

#include <gtest/gtest.h>

TEST(SnowFraction, RainSnowPartition) {
    struct Case {
        double T, T0R, transzone, snow;
    };
    const Case cases[] = {
        {0.5, 0.0, 1.0, 0.25},                                                // inside the transition
        {1.0, 0.0, 1.0, 0.0},                                                 // at its upper edge: rain
        {-1.0, 0.0, 1.0, 1.0},                                                // at its lower edge: snow
        {0.0, 0.0, 0.0, 1.0},   {-3.0, 0.0, 0.0, 1.0},                        // no transition: snow at T0R
        {0.001, 0.0, 0.0, 0.0}, {0.5, 0.0, 0.0, 0.0},                         // and rain just above it
        {3.0, 1.0, 2.0, 0.0},   {-1.0, 1.0, 2.0, 1.0}, {1.0, 1.0, 2.0, 0.5},  // ends and middle
        {2.0, 1.0, 2.0, 0.25},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(snowFractionAt(c.T, c.T0R, c.transzone), c.snow) << c.T << " " << c.T0R << " " << c.transzone;
}
