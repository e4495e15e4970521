// Saturation vapour pressure of the air in the Magnus form
//   e_s = a exp(b t / (t + c))   [hPa], t [degC],
// the one formula behind every saturation vapour pressure of Korvo. The
// parts were laid out with different fits of its constants (over water and
// over ice, and of differing precision); each part keeps the fit its
// parameters were calibrated with, so the fits are named here by what they
// serve rather than merged.
#ifndef KORVO_FRAMEWORK_SATURATION_VAPOUR_PRESSURE_H
#define KORVO_FRAMEWORK_SATURATION_VAPOUR_PRESSURE_H

#include <cmath>

struct MagnusFit {
    double a;  // e_s at 0 degC [hPa]
    double b;  // [-]
    double c;  // [degC]
};

inline double magnusPressure(const MagnusFit& fit, double t) { return fit.a * std::exp(fit.b * t / (t + fit.c)); }

namespace magnus {

// Over water, as the Penman-Monteith and Hamon evapotranspiration use it.
constexpr MagnusFit kWaterEvapotranspiration{6.1078, 17.269, 237.3};
// The Haude evaporation: over water from 0 degC, over ice below.
constexpr MagnusFit kWaterHaude{6.11, 17.62, 243.12};
constexpr MagnusFit kIceHaude{6.11, 22.46, 272.46};
// The snow on the canopy (incoming long-wave radiation): over water from
// 0 degC, over ice below.
constexpr MagnusFit kWaterSnowCanopy{6.112, 17.62, 243.12};
constexpr MagnusFit kIceSnowCanopy{6.112, 22.46, 272.62};
// The energy balance of the snow cover: the air over water above the melting
// point, over ice at and below it, and the snow surface over ice.
constexpr MagnusFit kWaterSnowCover{6.1078, 17.08085, 234.175};
constexpr MagnusFit kIceSnowCover{6.1071, 22.4429, 272.44};
// The combination melt of snow method 3 (over ice, at the air temperature).
constexpr MagnusFit kIceCombinationMelt{6.1078, 21.874, 265.5};
// The wet-bulb temperature of the rain/snow decision (over ice), found by
// search from the dew point of the air.
constexpr MagnusFit kIceWetBulb{6.1115, 22.46, 272.62};
constexpr MagnusFit kIceDewPoint{6.112, 22.46, 272.62};

}  // namespace magnus

#endif
