// Penman-Monteith of one and two vegetation layers and of open water, against
// values computed by hand from the formulas (T 20 degC, p 1013 hPa, e 14 hPa,
// u 2 m/s, an hourly step in daylight).
#include "evaporation/penman_monteith.h"

#include <gtest/gtest.h>

namespace {

using namespace penman_monteith;

Air hourlyDay() {
    Air air;
    air.temperature = 20.0;
    air.pressure = 1013.0;
    air.vapourPressure = 14.0;
    air.windSpeed = 2.0;
    air.fraction = 1.0;
    air.stepMinutes = 60.0;
    air.isDay = true;
    return air;
}

Layer grassLayer() {
    Layer layer;
    layer.lai = 3.0;
    layer.cover = 1.0;
    layer.rsc = 60.0;
    layer.ri = 10.0;
    layer.rse = 100.0;
    layer.z0 = 0.1;
    return layer;
}

// 500 Wh/m2 of net radiation in the part [mm].
const double kNetRadiation = 500.0 / latentEnergyPerMm(20.0);

}  // namespace

TEST(PenmanMonteith, OneLayerOnAnHourlyDayStep) {
    LayerCarry carry;
    const LayerEvaporation out = evaporateLayer(hourlyDay(), grassLayer(), kNetRadiation, carry);
    EXPECT_NEAR(out.transpiration, 0.305778, 1e-6);
    EXPECT_NEAR(out.interception, 0.401835, 1e-6);
    EXPECT_NEAR(out.soil, 0.219268, 1e-6);
    // The cell total "pot_transpiration0": transpiration and soil evaporation.
    EXPECT_NEAR(out.transpiration + out.soil, 0.525046, 1e-6);
    EXPECT_NEAR(carry.ra, 63.702225, 1e-6);
    EXPECT_NEAR(carry.radiation, 0.298294, 1e-6);
}

TEST(PenmanMonteith, TwoLayersHandOverRadiationAndResistance) {
    LayerCarry carry;
    Layer top = grassLayer();
    top.lowest = false;
    const LayerEvaporation upper = evaporateLayer(hourlyDay(), top, kNetRadiation, carry);
    EXPECT_NEAR(upper.transpiration, 0.305778, 1e-6);
    EXPECT_EQ(upper.soil, 0.0);  // only the lowest layer yields soil evaporation

    Layer below;
    below.number = 2;
    below.lai = 2.0;
    below.cover = 0.8;
    below.rsc = 100.0;
    below.ri = 20.0;
    below.rse = 100.0;
    below.z0 = 5.0;  // not used below layer 1
    below.laiAbove = 3.0;
    // The net radiation argument is for layer 1 only.
    const LayerEvaporation lower = evaporateLayer(hourlyDay(), below, 99.0, carry);
    EXPECT_NEAR(lower.transpiration, 0.098448, 1e-6);
    EXPECT_NEAR(lower.interception, 0.147883, 1e-6);
    EXPECT_NEAR(lower.soil, 0.160530, 1e-6);
    EXPECT_NEAR(carry.radiation, 0.190624, 1e-6);
    EXPECT_NEAR(carry.ra, 63.702225, 1e-6);  // layer 1's resistance is kept for further layers
}

TEST(PenmanMonteith, OpenWaterTakesAllRadiationAndHasNoInterceptionOrSoil) {
    LayerCarry carry;
    Layer lake = grassLayer();
    lake.openWater = true;
    lake.z0 = 0.001;
    const LayerEvaporation out = evaporateLayer(hourlyDay(), lake, kNetRadiation, carry);
    EXPECT_NEAR(out.transpiration, 0.537502, 1e-6);
    EXPECT_EQ(out.interception, 0.0);
    EXPECT_EQ(out.soil, 0.0);
    EXPECT_EQ(carry.radiation, 0.0);
}

// A layer without leaves (or without cover) has no stomata: it must not take
// the formula of a wet surface and "transpire" the drying power of the air.
TEST(PenmanMonteith, LeaflessLayerTranspiresNothing) {
    for (const auto& [lai, cover] : {std::pair{0.0, 1.0}, std::pair{3.0, 0.0}}) {
        Layer layer = grassLayer();
        layer.lai = lai;
        layer.cover = cover;
        layer.rsc = 0.0;
        LayerCarry carry;
        const LayerEvaporation out = evaporateLayer(hourlyDay(), layer, kNetRadiation, carry);
        EXPECT_EQ(out.transpiration, 0.0) << lai << " " << cover;
        EXPECT_GT(out.soil, 0.0);
        EXPECT_NEAR(carry.radiation, kNetRadiation, 1e-12);  // nothing absorbed
    }
}

TEST(PenmanMonteith, NetRadiationOfThePartsOfAStep) {
    Air day = hourlyDay();
    // Measured net radiation: shared by the parts' fractions, the day part
    // less the soil heat flux; never the whole amount in each part.
    day.fraction = 0.6;
    Air night = day;
    night.isDay = false;
    night.fraction = 0.4;
    const double perMm = latentEnergyPerMm(20.0);
    EXPECT_NEAR(netRadiationOfPart(true, 1000.0, day, 0, 0, 0, 0), 0.9 * 600.0 / perMm, 1e-12);
    EXPECT_NEAR(netRadiationOfPart(true, 1000.0, night, 0, 0, 0, 0), 400.0 / perMm, 1e-12);

    // Computed: long-wave loss at night (T 10 degC, e 8 hPa, s 0.5, c0 0.2,
    // half of a daily step): 777.1357 Wh/m2.
    Air cold;
    cold.temperature = 10.0;
    cold.vapourPressure = 8.0;
    cold.fraction = 0.5;
    const double sigmaStep = kStefanBoltzmann * 1440.0 / 60.0;
    EXPECT_NEAR(netRadiationOfPart(false, 0.0, cold, 0.5, 0.2, 0.0, sigmaStep), -1.129425, 1e-6);
    cold.isDay = true;
    EXPECT_NEAR(netRadiationOfPart(false, 0.0, cold, 0.5, 0.2, 2000.0, sigmaStep),
                0.9 * (2000.0 - 777.135658) / latentEnergyPerMm(10.0), 1e-6);
}
