/*
 * Computes the snow cover of one cell for one time step, with the storages, fluxes and
 * temperatures carried in SnowCellState. computeCellSnowCover adds precipitation to the solid and
 * liquid storage, then either returns a melt amount or refreezes liquid water, depending on the
 * air temperature and the method. The returned melt has not yet left the solid storage:
 * meltAndDrainSnow limits it to the snow there is, moves it to the liquid storage and releases
 * what the pack cannot hold. The energy balance methods share energyTerms and also change the
 * storage themselves through sublimation or rime. Temperatures arrive in degC and are turned into
 * K for the energy balance.
 */
#include "snow/snow_cell.h"

#include <algorithm>
#include <cmath>

#include "framework/hydrology/saturation_vapour_pressure.h"

namespace {

constexpr double kMeltPoint = 273.16;           // [K]
constexpr double kSigma = 5.67e-8;              // Stefan-Boltzmann [W/(m2 K4)]
constexpr double kSublimationHeat = 2835500.0;  // [J/kg]
constexpr double kFusionHeat = 337500.0;        // [J/kg]
constexpr double kHeatCapacityWater = 4180.0;   // [J/(kg K)]
constexpr double kHeatCapacityIce = 2100.0;     // [J/(kg K)]
constexpr double kGroundHeat = 1.0;             // G [W/m2]

// The terms of the energy balance that do not depend on the surface
// temperature [W/m2], the vapour pressure of the air [hPa] and the wind
// function.
struct EnergyTerms {
    double shortwave = 0.0;
    double longwaveIn = 0.0;
    // Holds the wind function 0.18 + 0.098 * wind, not the wind speed; both turbulent fluxes are
    // multiplied by it.
    double wind = 0.0;
    double vapourPressure = 0.0;
    double precipitationHeat = 0.0;  // rain and snow brought in at air temperature
};

EnergyTerms energyTerms(const SnowCellParameters& p, const SnowCellForcing& f, const SnowCellState& s, double TK) {
    EnergyTerms e;
    const double t = TK - kMeltPoint;
    // Saturation is taken over ice up to the melting point and over water above it. Humidity
    // scales it directly, so it is a fraction: 0.5 gives half the saturation pressure.
    const double es = TK <= kMeltPoint ? iceSaturationPressure(t) : waterSaturationPressure(t);
    e.vapourPressure = f.humidity * es;
    const double seconds = p.stepMinutes * 60.0;
    // Turns the radiation sum of the step [Wh/m2] into a mean flux: 2400 in a step of 1440 minutes
    // gives 100 W/m2 before the albedo is taken off.
    e.shortwave = (1.0 - f.albedo) * f.globalRadiation * 60.0 / p.stepMinutes;
    const double N = f.cloudiness;
    // Any precipitation overrides the cloud classes. A dry step with N = 0.5 takes 0.17 and raises
    // the longwave radiation by the factor 1 + 0.17 * 0.25 = 1.0425.
    const double k = f.precipitation != 0.0 ? 0.24 : (N <= 0.2 ? 0.08 : (N >= 0.6 ? 0.2 : 0.17));
    e.longwaveIn = (0.61 + 0.05 * std::sqrt(std::max(e.vapourPressure, 0.0))) * p.LWINcorr * kSigma * std::pow(TK, 4) *
                   (1.0 + k * N * N);
    // A canopy value replaces the estimate from air temperature and cloud only if it is positive
    // after the correction.
    if (f.hasCanopyLongwave && p.LWINcorr * f.canopyLongwave > 0.0) e.longwaveIn = p.LWINcorr * f.canopyLongwave;
    e.wind = 0.18 + 0.098 * f.wind;
    // Uses the rainfall and snowfall in the state, so precipitation must be partitioned before.
    // 3.6 mm of rain at 5 degC above melting within an hour bring 20.9 W/m2; precipitation below
    // the melting point takes heat away.
    e.precipitationHeat = t * (kHeatCapacityWater * s.rainfall + kHeatCapacityIce * s.snowfall) / seconds;
    return e;
}

// Latent heat flux [W/m2] towards a surface whose vapour pressure is es.
double latentHeat(const EnergyTerms& e, double es) { return e.wind * 32.82 * (e.vapourPressure - es); }

// Energy balance of a surface at Ts [K] (without scaling).
double surfaceBalance(const SnowCellParameters& p, const EnergyTerms& e, double TK, double Ts) {
    // Positive means the surface gains energy. A warmer surface emits more and receives less
    // sensible and latent heat, so the balance falls as Ts rises; the search in energyBalanceCold
    // steps by that.
    return -p.LWOUTcorr * kSigma * std::pow(Ts, 4) + e.shortwave + e.longwaveIn + (TK - Ts) * e.wind * 18.85 +
           latentHeat(e, iceSaturationPressure(Ts - kMeltPoint)) + e.precipitationHeat + kGroundHeat;
}

// Wet-bulb temperature [degC] at T [degC], vapour pressure ea [hPa] and elevation z [m].
double wetBulbTemperature(double T, double ea, double z) {
    // Air pressure [hPa] at the elevation: 1013.25 at sea level, about 899 at 1000 m.
    const double p = 1013.25 * std::pow(1.0 - 0.0065 * z / 288.15, 5.255);
    const double e = std::max(ea, 1e-6);  // dry air: the dew point stays finite
    const double q = 0.622 * e / (p - e);
    // Dew point: the Magnus form solved for t.
    const MagnusFit& dew = magnus::kIceDewPoint;
    // The quotient of q and p gives back the vapour pressure e, so x is ln(e / a) of the Magnus
    // form.
    const double x = std::log(q * p / ((q + 0.622) * dew.a));
    const double Td = dew.c * x / (dew.b - x);
    double Tw = (Td + 2.0 * T) / 3.0;
    double step = (Tw + T) / 2.0;
    for (int i = 0; i < 15; ++i) {
        // Vapour pressure the air would have if its wet-bulb temperature were Tw; above ea, the
        // trial Tw is too warm.
        const double ec = magnusPressure(magnus::kIceWetBulb, Tw) - 0.00066 * p * (T - Tw) * (1.0 + 0.00115 * Tw);
        step = ec > ea ? -step : std::fabs(step) / 2.0;
        Tw += step;
        if (std::fabs(step) <= 0.025) break;
    }
    return Tw;
}

// Temperatures are kept in K, so 0 can only be a value that was never set. The margin of 1 above
// nodata avoids an exact comparison.
bool unknown(double value, double nodata) { return value <= nodata + 1.0 || value == 0.0; }

// With the temperatures at nodata, the next call starts the pack from the air temperature again.
void clearTemperatures(const SnowCellParameters& p, SnowCellState& s) {
    s.surfaceTemperature = p.nodata;
    s.snowTemperature = p.nodata;
}

// Melt [mm] of the call above the melt threshold: the temperature energy
// balance. The warming of the snow pack carries the weight a, so the melt
// that follows from it is not weighted again.
double energyBalanceMelt(const SnowCellParameters& p, const SnowCellForcing& f, double TK, double Tsi, double Tsn,
                         double a, SnowCellState& s) {
    const double seconds = p.stepMinutes * 60.0;
    // A given surface temperature was already capped at the melting point by computeCellSnowCover.
    const double Ts = f.hasSurfaceTemperature ? Tsi : kMeltPoint;
    const EnergyTerms e = energyTerms(p, f, s, TK);
    const double L = latentHeat(e, iceSaturationPressure(0.0));
    double D = (e.shortwave + e.longwaveIn - p.LWOUTcorr * kSigma * std::pow(Ts, 4) + (TK - Ts) * e.wind * 18.85 + L +
                e.precipitationHeat + kGroundHeat) *
               p.EnBalScaling;
    double S = L * seconds * a / kSublimationHeat;  // condensation (+) or sublimation (-) [mm]
    // The check on the storage prevents a division by zero. 100 W/m2 over 3600 s with a = 1 warm
    // 100 mm of dry snow by 1.71 K.
    if (D > 0.0 && (s.liquid > 0.0 || s.solid > 0.0))
        Tsn += seconds * a * D / (kHeatCapacityWater * s.liquid + kHeatCapacityIce * s.solid);
    double R = 0.0;
    if (wetBulbTemperature(TK - kMeltPoint, e.vapourPressure, f.elevation) <= 0.0) {
        // Too dry to melt: the energy goes into sublimation.
        S -= seconds * a * D / kSublimationHeat;
        D = 0.0;
    } else {
        // Only warmth above the melting point melts snow, so a cold pack must be warmed up first.
        // The 1.71 K above, starting at the melting point, give 1.07 mm.
        R = std::max((Tsn - kMeltPoint) * kHeatCapacityIce * s.solid / kFusionHeat, 0.0);
    }
    // The excess warmth has gone into melt, so the pack is left at the melting point.
    Tsn = kMeltPoint;
    if (S < 0.0) {
        // Sublimation cannot take more than the solid storage; total must follow the change
        // because it is tested below.
        const double loss = std::min(-S, s.solid);
        s.solid -= loss;
        s.total = s.solid + s.liquid;
        s.sublimation = loss;
        s.sublimated = loss;
    }
    s.surfaceTemperature = Ts;
    s.snowTemperature = Tsn;
    if (s.total <= 0.0) clearTemperatures(p, s);
    s.energy = D;
    return R;
}

// Below the melt threshold with snow: the surface temperature that closes
// the energy balance, the snow temperature following it, rime or
// sublimation and refreezing of liquid water by the energy deficit.
void energyBalanceCold(const SnowCellParameters& p, const SnowCellForcing& f, double TK, double Tsi, double Tsn,
                       double a, SnowCellState& s) {
    const double seconds = p.stepMinutes * 60.0;
    const EnergyTerms e = energyTerms(p, f, s, TK);
    // Liquid water pins the surface to the melting point even if a surface temperature is given.
    // Without water, warm air or a given value the search starts 2 K below the air.
    double Ts = (s.liquid > 0.0 || TK > kMeltPoint + 2.0) ? kMeltPoint : (f.hasSurfaceTemperature ? Tsi : TK - 2.0);
    double E = surfaceBalance(p, e, TK, Ts);
    // Searches the surface temperature only where it is neither given nor fixed by liquid water.
    if (!f.hasSurfaceTemperature && s.liquid <= 0.0) {
        double delta = -10.0;
        double Ep = 0.0;
        bool bracketed = false;
        for (int pass = 0; pass < 150 && std::fabs(E) > 0.25; ++pass) {
            double factor;
            // While the balance keeps its sign the search goes on in the same direction: full
            // steps until the root is enclosed, halved steps afterwards.
            if ((E < 0.0 && Ep <= 0.0) || (E >= 0.0 && Ep > 0.0)) {
                factor = bracketed ? 0.5 : 1.0;
            } else if (pass == 0) {
                // The first step is -10 K, right for a deficit; a surplus on the first pass turns
                // it into +10 K.
                factor = bracketed ? -0.5 : -1.0;
            } else {
                // The sign changed, so the root lies within the last step and is interpolated
                // linearly. From 40 to -10 W/m2 over +10 K the ratio is 0.2, and Ts goes back 2 K.
                const double ratio = std::fabs(E / (E - Ep));
                factor = ratio >= 1.0 ? -0.5 : -ratio;
                bracketed = true;
            }
            delta *= factor;
            Ts = std::max(Ts + delta, kMeltPoint - 100.0);
            Ep = E;
            E = surfaceBalance(p, e, TK, Ts);
        }
        // Limits the result to at most 13 K below the air and not above melting, also when the
        // search ended without closing the balance.
        if (TK - Ts > 13.0) Ts = TK - 13.0;
        if (Ts > kMeltPoint) Ts = kMeltPoint;
    }
    const double L = latentHeat(e, iceSaturationPressure(Ts - kMeltPoint));
    s.energy = 0.0;
    const double total = s.solid + s.liquid;
    // The change shrinks with the square of the pack's water equivalent. For 3600 s, a = 1 and a
    // surface 5 K colder, 100 mm cool by 0.15 K, while 10 mm would overshoot and are stopped at
    // Ts. The caller ensures solid > 0, so total is not 0.
    double Tn = Tsn + (0.6 * seconds * a * 1000.0 / (kHeatCapacityIce * total * total)) * 0.3 * (Ts - Tsn);
    if ((Ts - Tsn) * (Tn - Ts) > 0.0) Tn = Ts;  // does not pass the surface
    Tn = std::min(Tn, kMeltPoint);
    double H = seconds * L / kSublimationHeat * a;
    s.solid += H;
    if (s.solid < 0.0) {
        // Reduces the loss to what was there: 0.2 mm of snow with H = -0.5 leaves solid at -0.3,
        // so H becomes -0.2 and solid 0.
        H -= s.solid;
        s.solid = 0.0;
    }
    // Water the energy deficit can freeze; a surplus makes K negative and freezes nothing. -50
    // W/m2 over 3600 s with a = 1 freeze 0.53 mm. With liquid water present, E is the balance at
    // the melting point.
    const double K = a * seconds * E / (-kFusionHeat);
    if (K > 0.0 && s.liquid > 0.0) {
        if (s.liquid >= K) {
            s.liquid -= K;
            s.solid += K;
        } else {
            const double frozen = s.liquid;
            s.solid += frozen;
            s.liquid = 0.0;
            // The latent heat of the refrozen water warms the pack.
            Tn += frozen * kFusionHeat / (s.solid * kHeatCapacityIce);
            // Ts is the melting point here, so the pack ends between 3 K below melting and
            // melting.
            Tn = Ts - 3.0 > Tn ? Ts - 3.0 : std::min(Tn, kMeltPoint);
        }
    }
    s.total = s.solid + s.liquid;
    // Loss counts as positive, so rime is reported as a negative sublimation.
    s.sublimation = -H;
    s.sublimated = -H;
    s.surfaceTemperature = Ts;
    s.snowTemperature = Tn;
    if (s.total <= 0.0) clearTemperatures(p, s);
}

// Combination formula of methods 3 and 4 with the vapour pressure es [hPa].
double combinationMelt(const SnowCellParameters& p, const SnowCellForcing& f, double T, double es) {
    const double n = p.stepsPerDay;
    const double windFactor = p.C1 + p.C2 * f.wind;
    // The limit is 2.4 mm per day spread over the steps, 0.1 mm for hourly steps. Above it the wet
    // formula applies, otherwise a temperature index; both give melt per step, not yet weighted by
    // a.
    if (f.precipitation > 2.4 / n)
        return windFactor * (es - 6.11) / (0.662 * n) + windFactor * T / n + 0.6 * T / n + 0.006 * f.precipitation * T;
    // Halves the deviation of the correction from 1: a correction of 1.4 gives the factor 1.2.
    const double r = f.hasRadiationCorrection ? (f.radiationCorrection + 1.0) / 2.0 : 1.0;
    return r * f.meltFactor * (T - p.T0) / n;
}

}  // namespace

// Takes degC, so callers holding K subtract kMeltPoint first.
double iceSaturationPressure(double t) { return magnusPressure(magnus::kIceSnowCover, t); }

double waterSaturationPressure(double t) { return magnusPressure(magnus::kWaterSnowCover, t); }

// Returns the melt of the call, weighted by a and not yet limited to the snow present. With
// keepPartition the snowfall and rainfall already in the state are used again, so an earlier call
// must have set them.
double computeCellSnowCover(const SnowCellParameters& p, const SnowCellForcing& f, double T, double a,
                            bool keepPartition, SnowCellState& s) {
    const int m = p.method;
    s.sublimated = 0.0;
    if (!keepPartition) {
        // On a lake with water all precipitation counts as rain.
        s.snowFraction = f.lakeWithWater ? 0.0 : snowFractionAt(T, p.T0R, p.transzone);
        s.snowfall = s.snowFraction * f.precipitation;
        s.rainfall = (1.0 - s.snowFraction) * f.precipitation;
        s.deposited = isDepositionMethod(m) ? s.snowfall * f.depositionIndex : 0.0;
        s.snowfall += s.deposited;
        // Taken before extraSnow is added, so it holds the snowfall with its deposition share but
        // not the extra snow.
        s.precipitationSnowfall = s.snowfall;
        s.snowfall += f.extraSnow;
    }
    // Only the storages receive the weighted amounts; snowfall and rainfall in the state stay
    // unweighted for later calls.
    s.solid += a * s.snowfall;
    s.liquid += a * s.rainfall;
    s.total = s.solid + s.liquid;

    const bool energyBalance = isEnergyBalanceMethod(m);
    const double TK = T + kMeltPoint;
    double Tsi = kMeltPoint;
    double Tsn = s.snowTemperature;
    if (energyBalance) {
        // Values below 100 are read as degC and converted, larger ones as K: -3 becomes 270.16.
        // Snow cannot be warmer than the melting point.
        if (f.hasSurfaceTemperature)
            Tsi = std::min(kMeltPoint, f.surfaceTemperature + (f.surfaceTemperature < 100.0 ? kMeltPoint : 0.0));
        if (unknown(Tsn, p.nodata)) Tsn = std::min(TK, kMeltPoint);
    }
    const double n = p.stepsPerDay;
    // At exactly T0 nothing melts; the refreezing branch below applies.
    if (T > p.T0) {
        if (s.solid <= 0.0) {
            if (energyBalance) clearTemperatures(p, s);
            return 0.0;
        }
        switch (meltKind(m)) {
            case MeltKind::degreeDay:
                // With C0 = 3, 2 K above T0, 24 steps per day and a = 1 this gives 0.25 mm.
                return a * (T - p.T0) * p.C0 / n;
            case MeltKind::temperatureWind:
                return a * (p.C1 + p.C2 * f.wind) * (T - p.T0) / n;
            case MeltKind::combinationIce:
                return a * combinationMelt(p, f, T, magnusPressure(magnus::kIceCombinationMelt, T));
            case MeltKind::combinationVapour:
                return a * combinationMelt(p, f, T, f.vapourPressure);
            case MeltKind::energyBalance:
                // Already weighted by a inside, and unlike the other cases it also changes
                // storages and temperatures.
                return energyBalanceMelt(p, f, TK, Tsi, Tsn, a, s);
            case MeltKind::none:
                return 0.0;
        }
        return 0.0;
    }
    if (isCombinationMethod(m)) {
        // T - T0 is zero or negative here, so the absolute value makes an amount to freeze. Moving
        // it between the storages leaves total unchanged.
        const double F = std::fabs(f.meltFactor * p.CRFR * (T - p.T0) / n) * a;
        const double frozen = std::min(F, s.liquid);
        s.liquid -= frozen;
        s.solid += frozen;
    } else if (energyBalance) {
        // energyBalanceCold divides by the pack's water equivalent, so it must not run without
        // snow.
        if (s.solid <= 0.0)
            clearTemperatures(p, s);
        else
            energyBalanceCold(p, f, TK, Tsi, Tsn, a, s);
    }
    return 0.0;
}

// Returns the outflow; solid, liquid and outflow together keep the water of the two storages. 10
// mm solid, 0.5 mm liquid, M = 2 and CWH = 0.1 give 8 mm solid, a capacity of 0.8 mm and 1.7 mm
// outflow. Once the snow is gone the capacity is 0 and all water leaves. A total kept elsewhere
// must be updated by the caller.
double meltAndDrainSnow(double M, double CWH, double& solid, double& liquid) {
    M = std::min(M, solid);
    liquid += M;
    solid -= M;
    const double capacity = solid * CWH;
    if (liquid <= capacity) return 0.0;
    const double out = liquid - capacity;
    liquid = capacity;
    return out;
}
