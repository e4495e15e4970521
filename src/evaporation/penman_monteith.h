// Penman-Monteith evaporation of one vegetation layer for one part (day or
// night) of a time step: potential transpiration, potential evaporation of
// intercepted water and, below the lowest layer, potential soil evaporation,
// all in [mm] for that part.
//
// The layers are computed from the top (layer 1) down. Layer 1 receives the
// part's net radiation and computes the aerodynamic resistance; each layer
// absorbs its share of the radiation by Beer's law and hands the rest, and the
// resistance, to the layer below (LayerCarry). The lowest layer of a lake cell
// is open water: all radiation left reaches the water surface and the whole
// evaporation counts as "transpiration" of that layer.
//
// The constants are Korvo's own set (vapour-pressure slope with 17.26 while
// the saturation vapour pressure uses 17.269, energy per mm 694.67 - 0.6589 T,
// long-wave emission 0.48 - 0.065 sqrt(e)); they are kept as they are.
#ifndef KORVO_EVAPORATION_PENMAN_MONTEITH_H
#define KORVO_EVAPORATION_PENMAN_MONTEITH_H

#include <cmath>

#include "framework/hydrology/saturation_vapour_pressure.h"

namespace penman_monteith {

constexpr double kStandardPressure = 1013.0;  // [hPa]
constexpr double kKelvin = 273.15;
constexpr double kSoilHeatShare = 0.9;        // of the daytime net radiation left after the soil heat flux
constexpr double kStefanBoltzmann = 5.67e-8;  // [W/(m2 K4)]

// Saturation vapour pressure [hPa] over water at T [degC].
inline double saturationVapourPressure(double t) { return magnusPressure(magnus::kWaterEvapotranspiration, t); }

// Air pressure [hPa] at elevation z [m] and temperature T [degC].
inline double barometricPressure(double z, double t) { return kStandardPressure * std::exp(-z / (7991.0 + 29.33 * t)); }

// Energy that evaporates 1 mm of water [Wh/m2] at T [degC].
inline double latentEnergyPerMm(double t) { return 694.67 - 0.6589 * t; }

// The air of one part of the step at one cell.
struct Air {
    double temperature = 0.0;     // [degC]
    double pressure = 0.0;        // [hPa]
    double vapourPressure = 0.0;  // [hPa]
    double windSpeed = 0.0;       // [m/s]
    double fraction = 0.0;        // share of the step
    double stepMinutes = 0.0;     // [min]
    bool isDay = false;
};

// The vegetation of one layer at one cell.
struct Layer {
    int number = 1;          // k, 1 the top layer
    bool lowest = true;      // no layer with leaves below it: it yields the soil evaporation
    bool openWater = false;  // the lowest layer of a lake cell
    double lai = 0.0;        // leaf area index [m2/m2]
    double cover = 0.0;      // vegetation coverage degree [-]
    double rsc = 0.0;        // canopy resistance [s/m]
    double ri = 0.0;         // interception resistance [s/m]
    double rse = 0.0;        // soil evaporation resistance [s/m] (lowest layer)
    double z0 = 0.0;         // roughness length [m] (layer 1)
    double kExtinct = 0.3;   // radiation extinction per unit leaf area
    double laiScale = 10.0;  // added resistance per unit leaf area above [s/m]
    double laiAbove = 0.0;   // leaf area index of the layers above
};

// Handed from one layer to the next within one part of the step.
struct LayerCarry {
    double ra = 0.0;         // aerodynamic resistance of layer 1 [s/m]
    double radiation = 0.0;  // net radiation not absorbed by the layers above [mm]
};

struct LayerEvaporation {
    double transpiration = 0.0;  // [mm]
    double interception = 0.0;   // [mm]
    double soil = 0.0;           // [mm]
};

// Net radiation of one part of the step in [mm] of evaporated water, for layer 1.
// measured: the step's net radiation [Wh/m2] is shared by the parts by their
// fractions (the day part less the soil heat flux, as the computed one).
// Otherwise the long-wave loss from e [hPa], the relative sunshine s and the
// diffuse share c0, and by day the net short-wave radiation rsn [Wh/m2 per
// step]; sigmaStep is the Stefan-Boltzmann constant for the step [Wh/(m2 K4)].
inline double netRadiationOfPart(bool measured, double measuredRadiation, const Air& air, double s, double c0,
                                 double rsn, double sigmaStep) {
    const double perMm = latentEnergyPerMm(air.temperature);
    if (measured) return (air.isDay ? kSoilHeatShare : 1.0) * air.fraction * measuredRadiation / perMm;
    const double tk = air.temperature + kKelvin;
    const double longWave = (0.48 - 0.065 * std::sqrt(air.vapourPressure)) * ((1.0 - c0) * s + c0) * (tk * tk) *
                            (tk * tk) * air.fraction * sigmaStep;
    if (!air.isDay) return -longWave / perMm;
    return kSoilHeatShare * (rsn - longWave) / perMm;
}

// Saturation vapour pressure [hPa] and exp(17.26 T / (T + 237.3)), the
// factor of the slope of the saturation curve, from one exp.
struct Saturation {
    double pressure = 0.0;
    double slopeFactor = 0.0;
};
Saturation saturation(double t);

// What every layer shares of one part of the step at one cell.
struct PartTerms {
    double w = 0.0;            // slope of the saturation curve / psychrometric constant
    double dryingPower = 0.0;  // absolute humidity deficit over the part [mm s/m]; / ra gives [mm]
    bool isDay = false;
};
PartTerms partTerms(const Air& air, const Saturation& s);

// What both parts share of one layer at one cell.
struct LayerTerms {
    double absorbedShare = 0.0;          // of the radiation reaching the layer
    double dayCanopyResistance = 0.0;    // [s/m]
    double nightCanopyResistance = 0.0;  // [s/m]
    bool leafy = false;                  // leaves and cover: the layer transpires
};
LayerTerms layerTerms(const Layer& layer);

// Aerodynamic resistance of layer 1 [s/m] from its roughness length [m].
double aerodynamicResistance(double z0, double windSpeed);

// Evaporation of one layer in one part. For layer 1 carry.ra holds the
// aerodynamic resistance and netRadiation [mm] the part's net radiation; the
// layers below take what `carry` holds.
LayerEvaporation evaporateLayer(const PartTerms& part, const Layer& layer, const LayerTerms& terms, double netRadiation,
                                LayerCarry& carry);

// The same from the air of the part alone (layer 1 computes carry.ra).
LayerEvaporation evaporateLayer(const Air& air, const Layer& layer, double netRadiation, LayerCarry& carry);

}  // namespace penman_monteith

#endif
