#include "evaporation/snow_canopy_record.h"

#include <algorithm>
#include <cmath>

#include "framework/saturation_vapour_pressure.h"

namespace {

constexpr double kStefanBoltzmann = 5.67e-8;  // [W/(m2 K4)]
constexpr double kMelting = 273.16;           // [K]
constexpr double kSecondsPerDay = 86400.0;
constexpr double kFreshSnowRate = 1.389e-4;   // snowfall [mm/s] that renews the albedo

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
    double k = 0.17;
    if (P != 0.0)
        k = 0.24;
    else if (n >= 0.6)
        k = 0.2;
    else if (n <= 0.2)
        k = 0.08;
    return (0.61 + 0.05 * std::sqrt(e)) * kStefanBoltzmann * fourth(T) * (1.0 + k * n * n);
}

double snowFraction(double t, double T0R, double transzone) {
    if (t > T0R + transzone) return 0.0;
    if (t <= T0R - transzone) return 1.0;
    return (T0R + transzone - t) / (2.0 * transzone);
}

bool SnowCanopyRecord::computeSnowInterception() {
    // Fresh snow brightens the canopy snow, which then darkens with age,
    // faster when it melts.
    if (Sf / dt > kFreshSnowRate) {
        a = amin + arange;
        age = 0.0;
    }
    if (a > amin && age > 0.0) a = amin + (a - amin) * std::exp(-(T >= kMelting ? kw : kc) * dt / kSecondsPerDay);
    age += dt / kSecondsPerDay;

    // Radiation absorbed by an ice particle, above the canopy.
    const double Qs = (1.0 - a) * 7.853975000000001e-7 * SW;
    SW *= std::exp(-0.41 * LAI);
    const double C = canopyCover(LAI, 0.55);
    L = computeIncomingLongwave(T, rh, P, n) * (1.0 - C) + kStefanBoltzmann * C * fourth(T);

    // Wind at 0.6 of the canopy height; ventilation of the particles.
    ua = u;
    u = u * std::exp(0.9 * LAI * (0.6 * h / h - 1.0));
    const double Re = std::clamp(u * 0.001 / 1.3e-5, 0.7, 10.0);
    const double Sh = 1.79 + 0.606 * std::sqrt(Re);

    rha = rh;
    rh = std::min(100.0, (1.0 + 0.1 * C) * rh);
    Ta = T;
    T = T - C * (T - (0.8 * (T - Tm) + Tm - dTm));

    const double omega = (51067.355 / (8.313 * T) - 1.0) / (0.024 * T * Sh);
    const double Imax = 4.4 * LAI;
    I = I0 + 0.7 * (Imax - I0) * (1.0 - std::exp(-Sf / Imax));
    const double dI = I - I0;

    Qsub = 0.0;
    if (I > 0.0) {
        const double q = 0.00314159 * (rh / 100.0 - 1.0) - omega * Qs;
        // Saturated vapour density over ice [kg/m3]: 0.622 e_s / (R T) with
        // e_s = 611.15 exp(22.452 t / (t + 272.54)) [Pa], the Magnus form
        // written in kelvin (t + 272.54 = T - 0.61).
        const double rhov = 0.622 * 611.15 * std::exp(22.452 * (T - kMelting) / (T - 0.61)) / (287.0 * T);
        const double D = 2.06e-5 * std::pow(T / 273.0, 1.75);
        const double Vs = q / (1.0 / (D * rhov * Sh) + 2835500.0 * omega) / 4.801396716666667e-7;
        const double Ce = 0.01 * std::pow(I / Imax, -0.4);
        Qsub = std::min(I, -(Vs * Ce * I * dt));
        I -= Qsub;
    }

    // Melt unloads 2.3 times as much snow as it melts.
    double Q = 0.0;
    if (T > kMelting) {
        const double M = (mT / 3600.0 * (T - kMelting) + mR / 3600.0 * (1.0 - a) * SW) * std::trunc(dt);
        Q = std::min(I, 3.3 * M);
        if (Q > 0.0) rh = 100.0;
        I -= Q;
    }
    Ml = 0.30303030303030304 * Q;
    Ms = 0.6969696969696969 * Q;
    Rf += Ml;
    Sf = Sf - dI + Ms;
    if (I == 0.0) {
        a = amin;
        age = 0.0;
    }
    return true;
}

double SnowCanopyRecord::computeCanopyEnergyBalance() {
    const double Lin = computeIncomingLongwave(Ta, rha, P, n);
    L = Lin;
    const double e = 1.0 - std::exp(-0.41 * LAI);
    // Short-wave absorbed with multiple reflection between canopy and ground.
    const double Kc = ((1.0 - e) * as / (1.0 - e * ac * as) + 1.0) * (1.0 - ac) * SWa * e;
    const double surface = Ts > -9999.0 ? Ts : T - 0.5;
    const double Lc = (kStefanBoltzmann * fourth(surface) + Lin - 2.0 * kStefanBoltzmann * fourth(Tc)) * e;
    const double wind = ua == 0.0 ? 0.01 : ua;
    const double logTerm = std::log((15.0 - 0.67 * h) / (0.123 * h));
    const double ra = logTerm * logTerm / (0.16 * wind);
    const double Hs = rho * cp * (Tc - Ta) / ra;
    const double G = (LAI * 0.001 * 900.0 * 2800.0 + h * 0.0015 * 900.0 * 2800.0) * (Tc - Tco) / dt;
    return Lc + Kc - Hs - G;
}

bool SnowCanopyRecord::solveCanopyTemperature() {
    Tc = 240.0;
    const double r240 = computeCanopyEnergyBalance();
    Tc = 350.0;
    const double r350 = computeCanopyEnergyBalance();
    if (r240 * r350 >= 0.0) {
        Tc = T;
        Rc = 666.0;
    } else {
        double lo = 240.0, hi = 350.0;
        for (int i = 0; i < 300 && hi - lo > 1e-8; ++i) {
            Tc = 0.5 * (lo + hi);
            Rc = computeCanopyEnergyBalance();
            if (std::fabs(Rc) < 1.0) break;
            if (Rc * r240 < 0.0)
                hi = Tc;
            else
                lo = Tc;
        }
    }
    dTc = Tc - Ta;
    const double Ce = canopyCover(LAI, 0.35);
    L = 5.5565999999999996e-8 * fourth(Tc) * Ce + (1.0 - Ce) * L;
    return true;
}
