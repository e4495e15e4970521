// The single-layer methods and the radiation relations against values
// computed by hand.
#include "evaporation/potential_evaporation_formulas.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

TEST(PotentialEvaporationFormulas, HamonWendlingHaudeOnADailyStep) {
    EXPECT_NEAR(hamonEvaporation(20.0, 0.5, 1.0, 1440.0), 2.851955, 1e-6);
    EXPECT_NEAR(wendlingEvaporation(5000.0, 0.2, 1.0, 15.0, 1440.0), 3.061884, 1e-6);
    EXPECT_NEAR(haudeEvaporation(25.0, 0.5, 0.3, 1440.0), 4.738534, 1e-6);
    // Below 0 degC Haude's saturation pressure is over ice.
    EXPECT_NEAR(haudeSaturationVapourPressure(-5.0), 6.11 * std::exp(22.46 * -5.0 / 267.46), 1e-12);
}

TEST(PotentialEvaporationFormulas, HaudeIsCappedAt7MmPerDay) {
    // es fh (1 - rh) = 9 mm: 7 mm on a day, 7/4 on six hours.
    const double es = haudeSaturationVapourPressure(25.0);
    EXPECT_DOUBLE_EQ(haudeEvaporation(25.0, 0.0, 9.0 / es, 1440.0), 7.0);
    EXPECT_DOUBLE_EQ(haudeEvaporation(25.0, 0.0, 9.0 / es, 360.0), 1.75);
}

// On a step shorter than a day the radiation is already the step's sum: only
// the advection term is scaled to the step.
TEST(PotentialEvaporationFormulas, WendlingScalesTheRadiationTermOnce) {
    const double hourly = wendlingEvaporation(500.0, 0.2, 1.0, 15.0, 60.0);
    EXPECT_NEAR(hourly, (500.0 * 0.36 * 0.9 + 93.0 / 24.0) * 37.0 / (138.0 * 150.0), 1e-12);
}

TEST(PotentialEvaporationFormulas, ClearSkyRadiationAndCloudiness) {
    // Sun 30 degrees above the horizon for one hour, tau 0.8, sea level:
    // 0.8^(1/0.5) x 1367 x 0.5 = 437.44 Wh/m2.
    const std::vector<double> oneHour = {0.0, 0.5};
    EXPECT_NEAR(clearSkyRadiation(oneHour, std::log(0.8), 1.0, 1.0), 437.44, 1e-9);
    // A sub-step with the sun at the horizon adds nothing (no power of a
    // division by 0, no NaN).
    const std::vector<double> withHorizon = {0.0, 0.0, 0.5, 0.0};
    EXPECT_NEAR(clearSkyRadiation(withHorizon, std::log(0.8), 1.0, 1.0), 437.44, 1e-9);
    // Half the air mass at a relative pressure of 0.5.
    EXPECT_NEAR(clearSkyRadiation(oneHour, std::log(0.8), 0.5, 2.0), 2.0 * 0.8 * 1367.0 * 0.5, 1e-9);

    EXPECT_DOUBLE_EQ(cloudinessOfRatio(0.0), 0.997);
    EXPECT_DOUBLE_EQ(cloudinessOfRatio(1.0), 0.997 + 0.4473 - 1.4059);
    EXPECT_NEAR(cloudinessOfRatio(0.5), 0.869175, 1e-12);
    EXPECT_DOUBLE_EQ(cloudinessOfRatio(0.1), 1.0);  // capped
    EXPECT_DOUBLE_EQ(cloudinessOfRatio(1.2), 0.0);
}

TEST(PotentialEvaporationFormulas, SunshineThreshold) {
    struct Case {
        double cs[4];
        ThresholdStatus status;
        double threshold;
    };
    const Case cases[] = {
        // The smaller stationary point of the cubic; the larger (4.64) lies outside 0..1.
        {{0.072, -0.808, 1.749, -0.239}, ThresholdStatus::Found, 0.243103},
        {{0.0, 0.5, 0.0, 0.0}, ThresholdStatus::Found, 0.0},
        {{0.6, -0.5, 0.0, 0.0}, ThresholdStatus::NoRootInRange, 0.0},  // -CS0/CS1 = 1.2
        {{-0.25, 0.0, 1.0, 0.0}, ThresholdStatus::Found, 0.5},         // root of the quadratic
        {{1.0, 0.0, 1.0, 0.0}, ThresholdStatus::NoRootInRange, 0.0},   // no real root
        {{0.3, 0.0, 0.0, 0.0}, ThresholdStatus::NoRelation, 0.0},
    };
    for (const Case& c : cases) {
        double threshold = -1.0;
        EXPECT_EQ(sunshineThreshold(c.cs, threshold), c.status) << c.cs[0] << " " << c.cs[1];
        if (c.status == ThresholdStatus::Found) {
            EXPECT_NEAR(threshold, c.threshold, 1e-6);
        }
    }
}

TEST(PotentialEvaporationFormulas, LayerFileNames) {
    EXPECT_EQ(layerFileName("etp.asc", 1), "etp_Layer_1.asc");
    EXPECT_EQ(layerFileName("etp.stat.txt", 2), "etp.stat_Layer_2.txt");
    EXPECT_EQ(layerFileName("etp", 1), "etp_Layer_1");
    // A dot of a directory is no extension.
    EXPECT_EQ(layerFileName("../out/etp", 3), "../out/etp_Layer_3");
    EXPECT_EQ(layerFileName("out.d\\etp", 3), "out.d\\etp_Layer_3");
}
