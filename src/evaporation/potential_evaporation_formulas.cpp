/*
 * Empirical formulas for potential evaporation and the radiation, cloudiness and sunshine
 * relations around them, as functions without shared state that work only on their arguments. The
 * evaporation formulas give an amount for the step, scaling daily values by stepMinutes / 1440.
 * The sunshine threshold rests on the quadratic solver, and a last helper builds file names per
 * layer.
 */
#include "evaporation/potential_evaporation_formulas.h"

#include <algorithm>
#include <cmath>

#include "evaporation/penman_monteith.h"
#include "framework/hydrology/saturation_vapour_pressure.h"

double hamonEvaporation(double t, double d, double pec, double stepMinutes) {
    // 216.7 es / (T + 273.3): saturated absolute humidity [g/m3].
    const double es = penman_monteith::saturationVapourPressure(t);
    return 0.1651 * 2.0 * pec * d * 216.7 * es / (t + 273.3) * stepMinutes / 1440.0;
}

// Only the fk term is scaled to the step; rg enters unscaled and so must already belong to the
// step.
double wendlingEvaporation(double rg, double albedo, double fk, double t, double stepMinutes) {
    return (rg * 0.36 * (1.1 - albedo) + fk * 93.0 * stepMinutes / 1440.0) * (t + 22.0) / ((t + 123.0) * 150.0);
}

double haudeSaturationVapourPressure(double t) {
    return magnusPressure(t >= 0.0 ? magnus::kWaterHaude : magnus::kIceHaude, t);
}

double haudeEvaporation(double t14, double rh14, double fh, double stepMinutes) {
    const double es = haudeSaturationVapourPressure(t14);
    // The cap of 7 applies to the daily value before scaling, so an hourly step yields at most 7 /
    // 24, about 0.29.
    return std::min(7.0, es * fh * (1.0 - rh14)) * stepMinutes / 1440.0;
}

double clearSkyRadiation(const std::vector<double>& cosZenith, double logTau, double relativePressure,
                         double subStepHours) {
    const double exponent = logTau * relativePressure;
    double sum = 0.0;
    // Entry 0 is skipped, so n + 1 values cover n sub-steps. A sun at or below the horizon adds
    // nothing, which also avoids dividing by zero.
    for (std::size_t i = 1; i < cosZenith.size(); ++i) {
        const double cz = cosZenith[i];
        if (cz > 0.0) sum += std::exp(exponent / cz) * cz;
    }
    return sum * subStepHours * 1367.0;  // solar constant [W/m2]
}

double cloudinessOfRatio(double x) {
    const double c = x <= 1.0 ? 0.997 + 0.4473 * x - 1.4059 * x * x : 0.0;
    // The parabola slightly exceeds 1 near x = 0.16, hence the limit.
    return std::min(c, 1.0);
}

// Solves x * x + p * x + q = 0 with r1 <= r2: p = -5 and q = 6 give 2 and 3.
int solveQuadratic(double p, double q, double& r1, double& r2) {
    const double disc = p * p / 4.0 - q;
    if (disc > 0.0) {
        r1 = -p / 2.0 - std::sqrt(disc);
        r2 = std::sqrt(disc) - p / 2.0;
        return 2;
    }
    if (disc == 0.0) {
        r1 = r2 = -p / 2.0;
        return 1;
    }
    r1 = r2 = 0.0;
    return 0;
}

ThresholdStatus sunshineThreshold(const double cs[4], double& threshold) {
    const auto inRange = [](double x) { return x >= 0.0 && x <= 1.0; };
    if (cs[3] == 0.0 && cs[2] == 0.0) {
        if (cs[1] == 0.0) return ThresholdStatus::NoRelation;
        threshold = -cs[0] / cs[1];
        return inRange(threshold) ? ThresholdStatus::Found : ThresholdStatus::NoRootInRange;
    }
    double r1 = 0.0, r2 = 0.0;
    // A cubic: its stationary points; a quadratic: its roots.
    const int count = cs[3] != 0.0 ? solveQuadratic(2.0 * cs[2] / (3.0 * cs[3]), cs[1] / (3.0 * cs[3]), r1, r2)
                                   : solveQuadratic(cs[1] / cs[2], cs[0] / cs[2], r1, r2);
    // The larger solution is preferred; the smaller counts only if the larger is outside 0 to 1.
    if (count == 2 && inRange(r2)) {
        threshold = r2;
        return ThresholdStatus::Found;
    }
    if (count >= 1 && inRange(r1)) {
        threshold = r1;
        return ThresholdStatus::Found;
    }
    return ThresholdStatus::NoRootInRange;
}

std::string layerFileName(const std::string& name, int layer) {
    const std::string insert = "_Layer_" + std::to_string(layer);
    // A dot of a directory ("../out/etp") is no extension.
    const std::size_t dot = name.rfind('.');
    // "out/etp.dat" becomes "out/etp_Layer_2.dat" for layer 2, and "../out/etp" becomes
    // "../out/etp_Layer_2".
    const std::size_t slash = name.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + insert;
    return name.substr(0, dot) + insert + name.substr(dot);
}
