// Frozen-soil operations of the soil-type entries: freezing curves, their
// look-ups, the conductivity and the unfrozen fraction of partly frozen soil
// and the thermal property of a layer.
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "controlfile/reader_fixture.h"
#include "controlfile/soil_entry.h"

using korvo_test::ReaderFixture;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// With alpha 1, n 2 (m 0.5) and a suction of 1 per degree of frost, a layer
// at T [degC] holds Se(t) = (1 + t^2)^-0.5 and dSe/dT = t (1 + t^2)^-1.5,
// t = |T|. The derivative peaks at t = 1/sqrt(2); the nearest step of 0.01 K
// is t = 0.71, so Tmax = -0.71.
double se(double t, double alpha = 1.0) { return 1.0 / std::sqrt(1.0 + alpha * alpha * t * t); }
double dse(double t, double alpha = 1.0) {
    const double at = alpha * t;
    return at * std::pow(1.0 + at * at, -1.5) * alpha;
}

class SoilFreezingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two one-layer horizons; layer 2 has alpha 2, everything else alike.
        fixture.open(
            "[soil_table]\n1\n"
            "5 loess MultipleHorizons {\n"
            "  layers = 1 1; thickness = 0.1 0.2; ksat = 1e-5 2e-5;\n"
            "  theta_sat = 0.4; theta_res = 0.1; alpha = 1 2; Par_n = 2;\n"
            "  KMinFrozenSoil = 1e-9; DryHeatCapacity = 800 900; DryDensity = 1500 1000;\n"
            "}\n");
        table = readSoilTable(fixture.cursor, 1);
        for (int l = 1; l <= 2; ++l) soil().buildFreezingCurves(l, 1.0);
    }
    void TearDown() override { deleteSoilTable(table); }
    SoilEntry& soil() { return table[1]; }

    ReaderFixture fixture;
    SoilEntry* table = nullptr;
};

// Water content of layer 1 at the suction step 0.2: Se = 1.04^-0.5.
const double kTheta14 = 0.1 + 0.3 / std::sqrt(1.04);
// k_r there with tau 0.5: Se^0.5 (1 - (1 - Se^2)^0.5)^2.
const double kKr14 = std::pow(1.04, -0.25) * std::pow(1.0 - std::sqrt(0.04 / 1.04), 2.0);

}  // namespace

TEST_F(SoilFreezingTest, FreezingCurvesOfEachLayer) {
    const std::vector<double>& saturation = soil().freezingCurves().saturation[1];
    const std::vector<double>& derivative = soil().freezingCurves().derivative[1];
    ASSERT_EQ(saturation.size(), 1001u);
    EXPECT_DOUBLE_EQ(saturation[0], 1.0);
    EXPECT_DOUBLE_EQ(derivative[0], 0.0);
    EXPECT_DOUBLE_EQ(saturation[100], std::sqrt(0.5));  // -1 degC
    EXPECT_DOUBLE_EQ(derivative[100], std::pow(2.0, -1.5));
    EXPECT_DOUBLE_EQ(saturation[250], 1.0 / std::sqrt(7.25));  // -2.5 degC
    EXPECT_DOUBLE_EQ(derivative[250], 2.5 * std::pow(7.25, -1.5));
    EXPECT_DOUBLE_EQ(saturation[1000], 1.0 / std::sqrt(101.0));  // -10 degC
    // Layer 2, alpha 2, at -1 degC: alpha t = 2.
    EXPECT_DOUBLE_EQ(soil().freezingCurves().saturation[2][100], 1.0 / std::sqrt(5.0));
    EXPECT_DOUBLE_EQ(soil().freezingCurves().derivative[2][100], 4.0 * std::pow(5.0, -1.5));

    const std::vector<double>& inverse = soil().freezingCurves().inverse[1];
    // j = 0: the target 0 is met at the cold end, T = -10, below 1.3 Tmax:
    // T - 1.15 Tmax.
    EXPECT_NEAR(inverse[0], -10.0 + 1.15 * 0.71, 1e-12);
    // j = 500: t (1 + t^2)^-1.5 falls to Dmax/2 at t = 1.89641 (between the
    // steps 189 and 190), again below 1.3 Tmax.
    EXPECT_NEAR(inverse[500], -1.8964078 + 1.15 * 0.71, 1e-6);
    // j = 999: T = -0.73465 lies between 1.3 Tmax and Tmax, where the offset
    // is (T - Tmax) / 2.
    EXPECT_NEAR(inverse[999], (-0.7346479 + 0.71) / 2.0, 1e-6);
    // j = 1000: the target is Dmax itself, reached at Tmax.
    EXPECT_DOUBLE_EQ(inverse[1000], 0.0);
    for (double value : inverse) EXPECT_LE(value, 0.0);
}

TEST_F(SoilFreezingTest, FreezingCurveLookup) {
    const std::vector<double>& inverse = soil().freezingCurves().inverse[1];
    struct Case {
        double s;
        double expected;
    };
    const Case cases[] = {
        {-0.5, -inverse[0]},                           // below 0: first value
        {0.0, -inverse[0]},                            //
        {0.5, -inverse[500]},                          // at a step
        {0.5005, -(inverse[500] + inverse[501]) / 2},  // between steps
        {1.0, 0.0},                                    // at 1: last value
        {3.0, 0.0},                                    // above 1
        {kNaN, -inverse[0]},                           // no saturation known: first value
    };
    for (const Case& c : cases) EXPECT_NEAR(soil().lookupFreezingCurve(1, c.s), c.expected, 1e-12) << c.s;
    EXPECT_NEAR(soil().lookupFreezingCurve(1, 0.0), 9.1835, 1e-12);
}

TEST_F(SoilFreezingTest, FrozenConductivity) {
    // Layer 1: ksat 1e-5, KMinFrozenSoil 1e-9. Layer 2 stays saturated and unfrozen.
    struct Case {
        const char* what;
        double unfrozen, water, pores;
        double expected;
    };
    const Case cases[] = {
        {"unfrozen, saturated", 1.0, 0.4, 0.4, 1e-5},
        {"unfrozen: k_r(theta) ksat", 1.0, kTheta14, 0.4, kKr14 * 1e-5},
        {"unfrozen, water content above 1 counts as 1", 1.0, 1.5, 0.4, 1e-5},
        {"frozen, saturated pores: KMinFrozenSoil", 0.0, 0.4, 0.4, 1e-9},
        {"frozen, pores overfilled: taken as full", 0.0, 0.4, 0.2, 1e-9},
        {"half frozen, half filled pores: weight 0.25", 0.5, 0.4, 0.8, 1e-6},
        {"dry: k_r 0 becomes 1e-23", 1.0, 0.1, 0.4, 1e-23},
        {"no pore volume, dry: filled 0.001", 0.0, 0.0, 0.0, std::pow(10.0, -(23 * 0.999 + 9 * 0.001))},
        {"no pore volume, wet: filled 1", 0.0, 0.4, 0.0, 1e-9},
    };
    for (const Case& c : cases) {
        const double unfrozen[] = {-7, c.unfrozen, 1.0};
        const double water[] = {-7, c.water, 0.4};
        const double pores[] = {-7, c.pores, 0.4};
        double k[] = {-7, -7, -7};
        soil().computeFrozenConductivity(k, unfrozen, water, pores);
        EXPECT_NEAR(k[1] / c.expected, 1.0, 1e-9) << c.what;
        EXPECT_DOUBLE_EQ(k[2], 2e-5) << c.what;
        EXPECT_EQ(k[0], -7) << c.what;
    }
    // Without unfrozen fractions every layer conducts at ksat.
    const double water[] = {0, 0.1, 0.1};
    double k[] = {-7, -7, -7};
    soil().computeFrozenConductivity(k, nullptr, water, water);
    EXPECT_EQ(k[1], 1e-5);
    EXPECT_EQ(k[2], 2e-5);
}

TEST_F(SoilFreezingTest, UnfrozenAndIceFractions) {
    // Layer 1: theta_sat 0.4, theta_res 0.1; a saturated layer has no
    // freezing-point depression, a dry one 9.1835 K. Layer 2 stays saturated
    // at -1 degC.
    struct Case {
        const char* what;
        double water, temperature;
        double unfrozen, ice;
        double iceAtLimit;  // computeIceFraction; computeFreezingFractions gives 0 at the limit
    };
    // Dry layer at -9.5 degC: 0.3165 K below its depressed freezing point,
    // step 31.65 of the curves.
    const double dryUnfrozen = se(0.31) + 0.65 * (se(0.32) - se(0.31));
    const double dryIce = dse(0.31) + 0.65 * (dse(0.32) - dse(0.31));
    const Case cases[] = {
        {"above 0 degC", 0.25, 2.0, 1.0, 0.0, 0.0},
        {"saturated at 0 degC", 0.4, 0.0, 1.0, 0.0, 0.0},
        {"saturated at -1 degC", 0.4, -1.0, se(1.0), dse(1.0), dse(1.0)},
        {"saturated at -2.5 degC", 0.4, -2.5, se(2.5), dse(2.5), dse(2.5)},
        {"oversaturated counts as saturated", 0.5, -1.0, se(1.0), dse(1.0), dse(1.0)},
        {"dry at -5 degC stays liquid", 0.1, -5.0, 1.0, 0.0, 0.0},
        {"dry at -9.5 degC", 0.1, -9.5, dryUnfrozen, dryIce, dryIce},
        {"saturated at the freezing limit", 0.4, -10.0, 0.0, 0.0, dse(10.0)},
        {"below the freezing limit", 0.4, -12.0, 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        const double temperature[] = {99, c.temperature, -1.0};
        const double water[] = {99, c.water, 0.4};
        double unfrozen[] = {-7, -7, -7};
        double ice[] = {-7, -7, -7};
        soil().computeUnfrozenFraction(unfrozen, temperature, water);
        soil().computeIceFraction(ice, temperature, water);
        EXPECT_NEAR(unfrozen[1], c.unfrozen, 1e-12) << c.what;
        EXPECT_NEAR(ice[1], c.iceAtLimit, 1e-12) << c.what;
        EXPECT_NEAR(unfrozen[2], se(1.0, 2.0), 1e-12) << c.what;
        EXPECT_NEAR(ice[2], dse(1.0, 2.0), 1e-12) << c.what;
        EXPECT_EQ(unfrozen[0], -7) << c.what;

        // Both in one pass, written from element 3 on.
        double both[2][5] = {{-7, -7, -7, -7, -7}, {-7, -7, -7, -7, -7}};
        soil().computeFreezingFractions(3, both[0], both[1], temperature, water);
        EXPECT_NEAR(both[0][3], c.unfrozen, 1e-12) << c.what;
        EXPECT_NEAR(both[1][3], c.ice, 1e-12) << c.what;
        EXPECT_NEAR(both[0][4], se(1.0, 2.0), 1e-12) << c.what;
        EXPECT_NEAR(both[1][4], dse(1.0, 2.0), 1e-12) << c.what;
        EXPECT_EQ(both[0][2], -7) << c.what;
        EXPECT_EQ(both[1][2], -7) << c.what;
    }
}

TEST_F(SoilFreezingTest, ThermalProperty) {
    // a 2, b 4, c 2, d 1; water fraction 0.5 and content 0.3 give
    // (0.5 f + 2) * 0.6. Dry soil: 1500 * 800 (layer 1), 1000 * 900 (layer 2).
    // Layer 2 stays at -5 degC: f = 0.75 c + 0.25 d = 1.75.
    struct Case {
        double temperature, f;
    };
    const Case cases[] = {{5.0, 2.0}, {0.0, 2.0}, {-10.0, 1.5}, {-20.0, 1.0}, {-30.0, 1.0}};
    for (const Case& c : cases) {
        const double temperature[] = {99, 99, 99, c.temperature, -5.0};
        const double water[] = {9, 9, 9, 0.5, 0.5};
        const double addend[] = {9, 9, 9, 10.0, 20.0};
        const double content[] = {9, 9, 9, 0.3, 0.3};
        double result[] = {-7, -7, -7, -7, -7};
        soil().computeThermalProperty(2, temperature, result, water, addend, content, 2.0, 4.0, 2.0, 1.0);
        EXPECT_NEAR(result[3], (0.5 * c.f + 2.0) * 0.6 + 1.2e6 + 10.0, 1e-8) << c.temperature;
        EXPECT_NEAR(result[4], (0.5 * 1.75 + 2.0) * 0.6 + 9e5 + 20.0, 1e-8) << c.temperature;
        EXPECT_EQ(result[2], -7) << c.temperature;
    }
}

TEST(SoilFreezing, UnsoundInputsGiveFiniteValues) {
    // theta_sat equal to theta_res, a factor of 0 (no frost suction) and
    // alpha 0 with n below 1 (Par_m given).
    ReaderFixture fixture;
    fixture.open(
        "[soil_table]\n2\n"
        "1 rock MultipleHorizons { layers = 1; thickness = 0.1; ksat = 1e-7; theta_sat = 0.1;\n"
        "  theta_res = 0.1; alpha = 1; Par_n = 2; }\n"
        "2 odd MultipleHorizons { layers = 1; thickness = 0.1; ksat = 1e-7; theta_sat = 0.4;\n"
        "  theta_res = 0.1; alpha = 0; Par_n = 0.5; Par_m = 0.5; }\n");
    SoilEntry* table = readSoilTable(fixture.cursor, 1);

    // No pore space above theta_res: whatever water the layer holds counts
    // as residual water (relative saturation 0), as in a dry layer.
    SoilEntry& rock = table[1];
    rock.buildFreezingCurves(1, 1.0);
    const double temperature[] = {0, -9.5};
    const double water[] = {0, 0.2};
    double unfrozen[2], ice[2];
    rock.computeUnfrozenFraction(unfrozen, temperature, water);
    rock.computeIceFraction(ice, temperature, water);
    EXPECT_NEAR(unfrozen[1], se(0.31) + 0.65 * (se(0.32) - se(0.31)), 1e-12);
    EXPECT_TRUE(std::isfinite(ice[1]));

    // Factor 0: no curve falls, the water never freezes above the limit.
    rock.buildFreezingCurves(1, 0.0);
    for (double value : rock.freezingCurves().derivative[1]) ASSERT_EQ(value, 0.0);
    for (double value : rock.freezingCurves().inverse[1]) ASSERT_EQ(value, -10.0);
    rock.computeUnfrozenFraction(unfrozen, temperature, water);
    EXPECT_EQ(unfrozen[1], 1.0);

    // A temperature that is not a number gives no index outside the curves.
    const double unknown[] = {0, kNaN};
    rock.computeFreezingFractions(1, unfrozen, ice, unknown, water);
    EXPECT_EQ(unfrozen[1], 1.0);
    EXPECT_EQ(ice[1], 0.0);

    // alpha 0 with n 0.5: the power of n - 1 of 0 would be infinite.
    table[2].buildFreezingCurves(1, 1.0);
    for (const auto* curve : {&table[2].freezingCurves().saturation[1], &table[2].freezingCurves().derivative[1],
                              &table[2].freezingCurves().inverse[1]})
        for (double value : *curve) ASSERT_TRUE(std::isfinite(value));
    EXPECT_EQ(table[2].freezingCurves().saturation[1][500], 1.0);
    deleteSoilTable(table);
}

TEST(SoilFreezing, LayersOutsideTheEntry) {
    ReaderFixture fixture;
    fixture.open("[soil_table]\n1\n3 sand 20 40 1e-5 300\n");
    SoilEntry* table = readSoilTable(fixture.cursor, 1);
    SoilEntry& sand = table[1];
    EXPECT_EQ(thrownCode([&] { sand.buildFreezingCurves(1, 1.0); }), 29);
    EXPECT_EQ(fixture.fatalEntries().back(),
              ReaderFixture::fileForm("FATAL: Soil table code 3: freezing curves of layer 1 asked for, but the soil "
                                      "type has layers 0 to 0"));
    EXPECT_EQ(thrownCode([&] { sand.lookupFreezingCurve(0, 0.5); }), 29);
    // An entry without layers leaves every out array alone.
    double out[] = {-7, -7};
    const double in[] = {-1, -1};
    sand.computeUnfrozenFraction(out, in, in);
    sand.computeFrozenConductivity(out, nullptr, in, in);
    EXPECT_EQ(out[1], -7);
    deleteSoilTable(table);
}
