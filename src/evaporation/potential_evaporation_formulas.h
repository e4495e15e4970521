// The single-layer methods of potential evapotranspiration (Hamon, Wendling,
// Haude) and the relations of the radiation model between relative sunshine
// duration, the ratio of global to clear-sky radiation and cloudiness.
#ifndef KORVO_EVAPORATION_POTENTIAL_EVAPORATION_FORMULAS_H
#define KORVO_EVAPORATION_POTENTIAL_EVAPORATION_FORMULAS_H

#include <string>
#include <vector>

// Hamon [mm per step]: T [degC], daylight share d of the day, monthly factor
// pec, step [min].
double hamonEvaporation(double t, double d, double pec, double stepMinutes);

// Wendling [mm per step]: global radiation rg [Wh/m2 per step], albedo, coast
// factor fk, T [degC]. The radiation is the step's sum and enters once; the
// advection term 93 fk is per day and scales with the step.
double wendlingEvaporation(double rg, double albedo, double fk, double t, double stepMinutes);

// Haude [mm per step]: the 14 h temperature [degC] and relative humidity
// [1/1], the monthly factor fh; at most 7 mm per day.
double haudeEvaporation(double t14, double rh14, double fh, double stepMinutes);
// Saturation vapour pressure [hPa] of Haude's method (over ice below 0 degC).
double haudeSaturationVapourPressure(double t);

// Clear-sky radiation [Wh/m2 per step] of the daylight sub-steps with the
// cosines of the sun's zenith angle cosZenith[1..n] (0: sun at or below the
// horizon), each subStepHours long: the solar constant through the
// transmissivity tau = exp(logTau) over the air mass relativePressure / cos Z.
double clearSkyRadiation(const std::vector<double>& cosZenith, double logTau, double relativePressure,
                         double subStepHours);

// Cloudiness [0..1] from the ratio x of global to clear-sky radiation.
double cloudinessOfRatio(double x);

// Cubic c[0] + c[1] s + c[2] s^2 + c[3] s^3.
inline double cubic(const double c[4], double s) { return c[0] + s * (c[1] + s * (c[2] + s * c[3])); }

// Real roots of x^2 + p x + q: r1 <= r2 and their count (0: both set to 0).
int solveQuadratic(double p, double q, double& r1, double& r2);

// The ratio x of global to clear-sky radiation at or below which the
// sunshine relation CS0 + CS1 x + CS2 x^2 + CS3 x^3 gives no sunshine.
enum class ThresholdStatus { Found, NoRelation, NoRootInRange };
ThresholdStatus sunshineThreshold(const double cs[4], double& threshold);

// The file name of vegetation layer k > 0 from the name of layer 0:
// "_Layer_<k>" before the last "." (or at the end without one).
std::string layerFileName(const std::string& name, int layer);

#endif
