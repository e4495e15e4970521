// The fits of the Magnus form that the parts use must all describe the same
// air: a constant mistyped in one of them shows as a fit that leaves the
// band the others keep.
#include "framework/hydrology/saturation_vapour_pressure.h"

#include <gtest/gtest.h>

namespace {

struct FitCase {
    const char* name;
    MagnusFit fit;
};

const FitCase kWaterFits[] = {
    {"evapotranspiration", magnus::kWaterEvapotranspiration},
    {"Haude", magnus::kWaterHaude},
    {"snow canopy", magnus::kWaterSnowCanopy},
    {"snow cover", magnus::kWaterSnowCover},
};

const FitCase kIceFits[] = {
    {"Haude", magnus::kIceHaude},          {"snow canopy", magnus::kIceSnowCanopy},
    {"snow cover", magnus::kIceSnowCover}, {"combination melt", magnus::kIceCombinationMelt},
    {"wet bulb", magnus::kIceWetBulb},     {"dew point", magnus::kIceDewPoint},
};

}  // namespace

TEST(SaturationVapourPressure, EveryFitGivesItsValueAtZeroAndTheTabulatedPressures) {
    // Saturation over water: 12.27 hPa at 10 degC, 23.39 hPa at 20 degC,
    // 42.47 hPa at 30 degC; over ice: 2.60 hPa at -10 degC, 1.03 hPa at -20 degC.
    for (const FitCase& c : kWaterFits) {
        EXPECT_EQ(magnusPressure(c.fit, 0.0), c.fit.a) << c.name;
        EXPECT_NEAR(magnusPressure(c.fit, 10.0), 12.27, 0.05) << c.name;
        EXPECT_NEAR(magnusPressure(c.fit, 20.0), 23.39, 0.1) << c.name;
        EXPECT_NEAR(magnusPressure(c.fit, 30.0), 42.47, 0.25) << c.name;
    }
    for (const FitCase& c : kIceFits) {
        EXPECT_EQ(magnusPressure(c.fit, 0.0), c.fit.a) << c.name;
        EXPECT_NEAR(magnusPressure(c.fit, -10.0), 2.60, 0.02) << c.name;
        EXPECT_NEAR(magnusPressure(c.fit, -20.0), 1.03, 0.01) << c.name;
    }
}

TEST(SaturationVapourPressure, IceLiesBelowWaterBelowFreezing) {
    // Supercooled water holds more vapour than ice at the same temperature.
    for (const FitCase& w : kWaterFits)
        for (const FitCase& i : kIceFits)
            EXPECT_LT(magnusPressure(i.fit, -10.0), magnusPressure(w.fit, -10.0)) << i.name << " / " << w.name;
}
