// The snow cover of one cell (or one part of a cell) over one time step or
// over the night or day part of a step: rain/snow partition, deposition,
// accumulation and the potential melt of the fourteen snow methods, with
// refreezing and, for the energy-balance methods, snow and surface
// temperature and sublimation. Pure arithmetic on the values handed in: the
// snow model gathers them from its grids.
//
// Water balance of one call with weight a (storages [mm] over the part of the
// cell they belong to):
//   a x (rainfall + snowfall) = change of (solid + liquid) + sublimated
// where `sublimated` is the water the call took off by sublimation (negative
// for deposition of rime). The returned melt only moves water from solid to
// liquid; the caller limits it to the solid storage and lets the part above
// the liquid holding capacity flow out.
#ifndef KORVO_SNOW_SNOW_CELL_H
#define KORVO_SNOW_SNOW_CELL_H

#include "framework/hydrology/snow_fraction.h"

// How a snow method computes the melt: the one table of the method numbers
// of each kind.
enum class MeltKind {
    none,               // no snow method
    degreeDay,          // temperature index
    temperatureWind,    // temperature-wind index
    combinationIce,     // combination formula, vapour pressure over ice at the air temperature
    combinationVapour,  // combination formula with the vapour pressure of the air
    energyBalance,      // energy balance of the snow cover
};

inline MeltKind meltKind(int m) {
    switch (m) {
        case 1:
        case 8:
        case 9:
        case 10:
            return MeltKind::degreeDay;
        case 2:
        case 12:
        case 13:
        case 14:
            return MeltKind::temperatureWind;
        case 3:
            return MeltKind::combinationIce;
        case 4:
            return MeltKind::combinationVapour;
        case 5:
        case 6:
        case 7:
        case 11:
            return MeltKind::energyBalance;
        default:
            return MeltKind::none;
    }
}

// The sets of snow methods.
inline bool isEnergyBalanceMethod(int m) { return meltKind(m) == MeltKind::energyBalance; }
inline bool isCombinationMethod(int m) {
    return meltKind(m) == MeltKind::combinationIce || meltKind(m) == MeltKind::combinationVapour;
}
inline bool isSlideMethod(int m) { return m == 6 || m == 7 || m == 8 || m == 9 || m == 12 || m == 14; }
inline bool isDepositionMethod(int m) { return m == 7 || m == 9 || m == 10 || m == 11 || m == 13 || m == 14; }
inline bool usesWind(int m) { return meltKind(m) != MeltKind::degreeDay; }

// Saturation vapour pressure over ice [hPa] at t [degC] (2.60 hPa at -10 degC).
double iceSaturationPressure(double t);
// Saturation vapour pressure over water [hPa] at t [degC].
double waterSaturationPressure(double t);

struct SnowCellParameters {
    int method = 0;
    bool energyBalance = false;  // isEnergyBalanceMethod(method)
    double transzone = 0.0;      // half width of the rain/snow transition [K]
    double T0R = 0.0;            // rain/snow threshold [degC]
    double T0 = 0.0;             // melt threshold [degC]
    double CRFR = 0.0;           // refreezing coefficient (methods 3, 4)
    double C0 = 0.0;             // degree-day factor [mm/(K day)]
    double C1 = 0.0, C2 = 0.0;   // temperature-wind factors [mm/(K day)], [mm s/(K day m)]
    double LWINcorr = 1.0, LWOUTcorr = 1.0;
    double EnBalScaling = 1.0;
    double stepMinutes = 60.0;  // dt [min]
    double stepsPerDay = 24.0;  // n
    double nodata = -9999.0;
};

// What the call reads of the cell besides the storages. Values of grids the
// model does not have stay at their defaults.
struct SnowCellForcing {
    double precipitation = 0.0;    // P [mm/step] as it fell, before any deposition
    double wind = 0.0;             // u [m/s]
    double humidity = 0.0;         // rh [1/1]
    double globalRadiation = 0.0;  // Rg; x 60 / dt gives [W/m2]
    double cloudiness = 0.0;       // N [1/1]
    double albedo = 0.0;
    double elevation = 0.0;        // [m]
    double vapourPressure = 0.0;   // e [hPa] (method 4)
    double depositionIndex = 0.0;  // DI (deposition methods)
    double extraSnow = 0.0;        // snow unloaded from the canopy [mm]
    double meltFactor = 0.0;       // seasonal radiation melt factor RMF of the date
    bool lakeWithWater = false;    // a lake cell holding water gets rain only
    bool hasRadiationCorrection = false;
    double radiationCorrection = 1.0;  // c: r = (c + 1) / 2
    bool hasCanopyLongwave = false;
    double canopyLongwave = 0.0;  // [W/m2]
    bool hasSurfaceTemperature = false;
    double surfaceTemperature = 0.0;  // [degC] or [K] (values of 100 and more are K)
};

struct SnowCellState {
    double solid = 0.0, liquid = 0.0;  // [mm]
    double total = 0.0;                // solid + liquid after the call [mm]
    double snowTemperature = 0.0;      // [K]; nodata or 0: unknown (energy balance only)
    double surfaceTemperature = 0.0;   // [K]
    double sublimation = 0.0;          // [mm], loss positive; written by the energy balance
    double energy = 0.0;               // [W/m2], energy balance
    // Outputs of the call.
    double snowFraction = 0.0;  // of P
    double snowfall = 0.0;      // [mm/step] of the whole step, deposition and canopy snow included
    // The snowfall of the precipitation alone (deposition included, the
    // canopy's unloaded snow not) [mm/step]: what the glacier part of a
    // cell receives, which has no canopy above it.
    double precipitationSnowfall = 0.0;
    double rainfall = 0.0;  // [mm/step]
    // The snow the wind deposited on the snowfall of the call [mm/step]:
    // DI x the snowfall of P, included in `snowfall`. Each part of a split
    // step deposits on its own snowfall; rain is never raised.
    double deposited = 0.0;
    double sublimated = 0.0;  // [mm] taken off (negative: added) by this call
};

// One call: partition (unless keepPartition: the snowfall and rainfall of
// `state` are used), accumulation with weight a and the potential melt [mm]
// of the call (already x a); 0 when nothing melts.
double computeCellSnowCover(const SnowCellParameters& p, const SnowCellForcing& f, double T, double a,
                            bool keepPartition, SnowCellState& s);

// Melt M [mm] moves from solid to liquid (at most the solid storage); the
// liquid above the holding capacity CWH x solid flows out. Returns the outflow.
double meltAndDrainSnow(double M, double CWH, double& solid, double& liquid);

#endif
