/*
 * Carries the snow of one cell through the canopy for one step, working in place on the record.
 * computeSnowInterception overwrites the air above the canopy with that below it and keeps the old
 * temperature, humidity and wind in energy.Ta, rha and ua. The energy balance reads those copies,
 * so it has to run afterwards. solveCanopyTemperature evaluates that balance for trial values of
 * Tc and then replaces air.L with the radiation below the canopy.
 */
#include "evaporation/snow_canopy_record.h"

#include <algorithm>
#include <cmath>

#include "framework/hydrology/saturation_vapour_pressure.h"

namespace {

constexpr double kStefanBoltzmann = 5.67e-8;  // [W/(m2 K4)]
constexpr double kMelting = 273.16;           // [K]
constexpr double kSecondsPerDay = 86400.0;
constexpr double kFreshSnowRate = 1.389e-4;  // snowfall [mm/s] that renews the albedo

double fourth(double x) {
    const double x2 = x * x;
    return x2 * x2;
}

// Share of the ground that the canopy covers.
double canopyCover(double lai, double offset) { return std::clamp(0.29 * std::log(lai) + offset, 0.0, 1.0); }

}  // namespace

double computeVapourPressure(double T, double rh) {
    const double t = T - 273.15;
    const double saturation = magnusPressure(T >= 273.15 ? magnus::kWaterSnowCanopy : magnus::kIceSnowCanopy, t);
    return saturation * rh / 100.0;
}

double computeIncomingLongwave(double T, double rh, double P, double n) {
    const double e = computeVapourPressure(T, rh);
    // Non-zero precipitation decides before cloudiness does; a dry sky with n between 0.2 and 0.6
    // keeps 0.17.
    double k = 0.17;
    if (P != 0.0)
        k = 0.24;
    else if (n >= 0.6)
        k = 0.2;
    else if (n <= 0.2)
        k = 0.08;
    return (0.61 + 0.05 * std::sqrt(e)) * kStefanBoltzmann * fourth(T) * (1.0 + k * n * n);
}

bool SnowCanopyRecord::computeSnowInterception() {
    // Fresh snow brightens the canopy snow, which then darkens with age,
    // faster when it melts.
    if (water.Sf / canopy.dt > kFreshSnowRate) {
        snow.a = canopy.amin + canopy.arange;
        snow.age = 0.0;
    }
    if (snow.a > canopy.amin && snow.age > 0.0) {
        const double decay = air.T >= kMelting ? canopy.kw : canopy.kc;  // [1/d]
        // Only the excess over amin decays: from 0.8 with amin 0.1 and kw 0.3, one day gives 0.1 +
        // 0.7 exp(-0.3) = 0.62.
        snow.a = canopy.amin + (snow.a - canopy.amin) * std::exp(-decay * canopy.dt / kSecondsPerDay);
    }
    snow.age += canopy.dt / kSecondsPerDay;

    // Radiation absorbed by an ice particle, above the canopy.
    const double Qs = (1.0 - snow.a) * 7.853975000000001e-7 * air.SW;
    // Qs needs the radiation above the canopy, so the attenuation comes after it; LAI 4 lets 19
    // percent through.
    air.SW *= std::exp(-0.41 * canopy.LAI);
    const double C = canopyCover(canopy.LAI, 0.55);
    air.L = computeIncomingLongwave(air.T, air.rh, water.P, air.n) * (1.0 - C) + kStefanBoltzmann * C * fourth(air.T);

    // Wind at 0.6 of the canopy height; ventilation of the particles.
    energy.ua = air.u;
    air.u = air.u * std::exp(0.9 * canopy.LAI * (0.6 * canopy.h / canopy.h - 1.0));
    const double Re = std::clamp(air.u * 0.001 / 1.3e-5, 0.7, 10.0);
    const double Sh = 1.79 + 0.606 * std::sqrt(Re);

    energy.rha = air.rh;
    air.rh = std::min(100.0, (1.0 + 0.1 * C) * air.rh);
    energy.Ta = air.T;
    // Equals T - C (0.2 (T - Tm) + dTm): under full cover with dTm 0, air 5 K above the daily mean
    // cools by 1 K.
    air.T = air.T - C * (air.T - (0.8 * (air.T - air.Tm) + air.Tm - air.dTm));

    const double omega = (51067.355 / (8.313 * air.T) - 1.0) / (0.024 * air.T * Sh);
    const double Imax = 4.4 * canopy.LAI;
    // The load approaches Imax by saturation: an empty canopy with LAI 4 (Imax 17.6) takes up 3.05
    // of 5 mm snowfall; without snowfall it stays I0.
    snow.I = snow.I0 + 0.7 * (Imax - snow.I0) * (1.0 - std::exp(-water.Sf / Imax));
    const double dI = snow.I - snow.I0;

    water.Qsub = 0.0;
    if (snow.I > 0.0) {
        const double q = 0.00314159 * (air.rh / 100.0 - 1.0) - omega * Qs;
        // Saturated vapour density over ice [kg/m3]: 0.622 e_s / (R T) with
        // e_s = 611.15 exp(22.452 t / (t + 272.54)) [Pa], the Magnus form
        // written in kelvin (t + 272.54 = T - 0.61).
        const double rhov = 0.622 * 611.15 * std::exp(22.452 * (air.T - kMelting) / (air.T - 0.61)) / (287.0 * air.T);
        const double D = 2.06e-5 * std::pow(air.T / 273.0, 1.75);
        const double Vs = q / (1.0 / (D * rhov * Sh) + 2835500.0 * omega) / 4.801396716666667e-7;
        const double Ce = 0.01 * std::pow(snow.I / Imax, -0.4);
        // Vs is negative for a loss, hence the minus sign; the limit keeps the load from falling
        // below zero.
        water.Qsub = std::min(snow.I, -(Vs * Ce * snow.I * canopy.dt));
        snow.I -= water.Qsub;
    }

    // Melt unloads 2.3 times as much snow as it melts.
    double Q = 0.0;
    if (air.T > kMelting) {
        const double M = (canopy.mT / 3600.0 * (air.T - kMelting) + canopy.mR / 3600.0 * (1.0 - snow.a) * air.SW) *
                         std::trunc(canopy.dt);
        // 3.3 M is melt plus unloading: with mT 0.025, 2 K above melting for an hour without sun
        // gives M = 0.05 and Q = 0.165 mm, split into Ml 0.05 and Ms 0.115.
        Q = std::min(snow.I, 3.3 * M);
        if (Q > 0.0) air.rh = 100.0;
        snow.I -= Q;
    }
    water.Ml = 0.30303030303030304 * Q;
    water.Ms = 0.6969696969696969 * Q;
    water.Rf += water.Ml;
    water.Sf = water.Sf - dI + water.Ms;
    // An exact comparison works because the limits above subtract the load itself when all of it
    // goes.
    if (snow.I == 0.0) {
        snow.a = canopy.amin;
        snow.age = 0.0;
    }
    return true;
}

double SnowCanopyRecord::computeCanopyEnergyBalance() {
    const double Lin = computeIncomingLongwave(energy.Ta, energy.rha, water.P, air.n);
    air.L = Lin;
    const double e = 1.0 - std::exp(-0.41 * canopy.LAI);
    // Short-wave absorbed with multiple reflection between canopy and ground.
    const double Kc =
        ((1.0 - e) * energy.as / (1.0 - e * energy.ac * energy.as) + 1.0) * (1.0 - energy.ac) * energy.SWa * e;
    // A Ts at or below -9999 marks a missing value and is replaced by 0.5 K below air.T.
    const double surface = energy.Ts > -9999.0 ? energy.Ts : air.T - 0.5;
    // The canopy gains from ground and sky but emits both upwards and downwards, hence the factor
    // 2.
    const double Lc = (kStefanBoltzmann * fourth(surface) + Lin - 2.0 * kStefanBoltzmann * fourth(energy.Tc)) * e;
    const double wind = energy.ua == 0.0 ? 0.01 : energy.ua;
    const double logTerm = std::log((15.0 - 0.67 * canopy.h) / (0.123 * canopy.h));
    const double ra = logTerm * logTerm / (0.16 * wind);
    const double Hs = air.rho * air.cp * (energy.Tc - energy.Ta) / ra;
    const double G = (canopy.LAI * 0.001 * 900.0 * 2800.0 + canopy.h * 0.0015 * 900.0 * 2800.0) *
                     (energy.Tc - energy.Tco) / canopy.dt;
    return Lc + Kc - Hs - G;
}

bool SnowCanopyRecord::solveCanopyTemperature() {
    energy.Tc = 240.0;
    const double r240 = computeCanopyEnergyBalance();
    energy.Tc = 350.0;
    const double r350 = computeCanopyEnergyBalance();
    if (r240 * r350 >= 0.0) {
        energy.Tc = air.T;
        energy.Rc = 666.0;
    } else {
        double lo = 240.0, hi = 350.0;
        // Halving 110 K down to 1e-8 takes 34 steps, so the width ends the loop well before the
        // cap of 300.
        for (int i = 0; i < 300 && hi - lo > 1e-8; ++i) {
            energy.Tc = 0.5 * (lo + hi);
            energy.Rc = computeCanopyEnergyBalance();
            if (std::fabs(energy.Rc) < 1.0) break;
            // lo keeps the sign of r240, so the root stays between lo and hi.
            if (energy.Rc * r240 < 0.0)
                hi = energy.Tc;
            else
                lo = energy.Tc;
        }
    }
    energy.dTc = energy.Tc - energy.Ta;
    const double Ce = canopyCover(canopy.LAI, 0.35);
    // The air.L on the right is the sky radiation left by the last computeCanopyEnergyBalance
    // call.
    air.L = 5.5565999999999996e-8 * fourth(energy.Tc) * Ce + (1.0 - Ce) * air.L;
    return true;
}
