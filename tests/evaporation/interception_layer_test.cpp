// The layer kernel of the interception on its own: hand-computed values and
// the water balance of one layer (input + S before = T + E + S after, the
// potential transpiration losing what the storage evaporates) over filling,
// overflow, partial cover and both limits of the evaporation.
#include "evaporation/interception_layer.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* what;
    double storage, input, capacity, cover;
    bool limitedByTranspiration;
    double P, Q;
    double T, E, S, PAfter;  // expected
};

}  // namespace

TEST(InterceptionLayer, FillsOverflowsAndEvaporatesInBalance) {
    const Case cases[] = {
        // Cover 1, capacity 2, empty, input 5, P 1: 2 held, 3 through, 1 evaporates.
        {"overflow, limited by P", 0.0, 5.0, 2.0, 1.0, true, 1.0, 0.0, 3.0, 1.0, 1.0, 0.0},
        {"overflow, limited by Q", 0.0, 5.0, 2.0, 1.0, false, 1.0, 0.5, 3.0, 0.5, 1.5, 0.5},
        // The storage equals P: it empties and P is used up.
        {"storage equals P", 0.0, 5.0, 2.0, 1.0, true, 2.0, 0.0, 3.0, 2.0, 0.0, 0.0},
        // Q above what is held: the storage empties; P loses at most what it has.
        {"Q above the storage", 0.0, 5.0, 2.0, 1.0, false, 0.3, 3.0, 3.0, 2.0, 0.0, 0.0},
        // Half cover: half the input passes untouched, the other half fills.
        {"half cover, no overflow", 0.5, 2.0, 4.0, 0.5, true, 0.0, 0.0, 1.0, 0.0, 1.5, 0.0},
        // A cover outside [0, 1] counts as 0 or 1.
        {"cover above 1", 0.0, 2.0, 4.0, 3.0, true, 0.0, 0.0, 0.0, 0.0, 2.0, 0.0},
        {"negative cover", 1.0, 2.0, 4.0, -1.0, true, 0.5, 0.0, 2.0, 0.5, 0.5, 0.0},
        // Capacity 0: what was held and the input leave as throughfall.
        {"no capacity", 1.5, 2.0, 0.0, 1.0, true, 1.0, 0.0, 3.5, 0.0, 0.0, 1.0},
        // A storage above a lowered capacity (LAI fell) spills its excess.
        {"capacity fell", 3.0, 0.0, 1.0, 1.0, false, 1.0, 0.2, 2.0, 0.2, 0.8, 0.8},
    };
    for (const Case& c : cases) {
        InterceptionLayer layer;
        layer.storage = c.storage;
        layer.potentialTranspiration = c.P;
        layer.potentialInterception = c.Q;
        const double drop = interceptInLayer(layer, c.input, c.capacity, c.cover, c.limitedByTranspiration);
        EXPECT_DOUBLE_EQ(layer.throughfall, c.T) << c.what;
        EXPECT_DOUBLE_EQ(layer.evaporation, c.E) << c.what;
        EXPECT_DOUBLE_EQ(layer.storage, c.S) << c.what;
        EXPECT_DOUBLE_EQ(layer.potentialTranspiration, c.PAfter) << c.what;
        EXPECT_NEAR(c.input + c.storage, layer.throughfall + layer.evaporation + layer.storage, 1e-12) << c.what;
        EXPECT_NEAR(drop, c.P - layer.potentialTranspiration, 1e-12) << c.what;
        EXPECT_LE(layer.storage, c.capacity > 0.0 ? c.capacity : 0.0) << c.what;
        EXPECT_GE(layer.potentialTranspiration, 0.0) << c.what;
    }
}

// A layer without vegetation passes its input and what it held; it neither
// evaporates nor touches the potential transpiration.
TEST(InterceptionLayer, LayerWithoutVegetationPassesEverything) {
    InterceptionLayer layer;
    layer.storage = 1.25;
    layer.potentialTranspiration = 0.7;
    layer.evaporation = 9.0;  // from an earlier step
    passThroughLayer(layer, 3.0);
    EXPECT_DOUBLE_EQ(layer.throughfall, 4.25);
    EXPECT_DOUBLE_EQ(layer.storage, 0.0);
    EXPECT_DOUBLE_EQ(layer.evaporation, 0.0);
    EXPECT_DOUBLE_EQ(layer.potentialTranspiration, 0.7);
}

// Many steps of varied input and potentials: the storage carried from step
// to step closes the balance of the whole sequence to rounding.
TEST(InterceptionLayer, BalanceOverManySteps) {
    for (const bool limited : {true, false}) {
        InterceptionLayer layer;
        double in = 0.0, out = 0.0;
        for (int step = 0; step < 200; ++step) {
            const double input = (step % 7) * 0.9;
            layer.potentialTranspiration = (step % 5) * 0.3;
            layer.potentialInterception = (step % 3) * 0.4;
            interceptInLayer(layer, input, 1.0 + (step % 4) * 0.5, 0.2 + (step % 9) * 0.1, limited);
            in += input;
            out += layer.throughfall + layer.evaporation;
        }
        EXPECT_NEAR(in, out + layer.storage, 1e-10) << limited;
    }
}
