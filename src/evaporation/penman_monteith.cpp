#include "evaporation/penman_monteith.h"

#include <algorithm>

namespace penman_monteith {

Saturation saturation(double t) {
    // exp(17.26 x) and exp(17.269 x) for x = T / (T + 237.3) from one exp and a
    // short series for exp(0.009 x) (|0.009 x| < 0.005 for any air
    // temperature, so the series is exact to rounding): the saturation vapour
    // pressure of magnus::kWaterEvapotranspiration and its slope factor.
    const MagnusFit& fit = magnus::kWaterEvapotranspiration;
    const double x = t / (t + fit.c);
    const double e1 = std::exp(17.26 * x);
    const double y = 0.009 * x;
    const double correction = 1.0 + y * (1.0 + y * (0.5 + y * (1.0 / 6.0 + y / 24.0)));
    return {fit.a * e1 * correction, e1};
}

PartTerms partTerms(const Air& air, const Saturation& s) {
    const double t = air.temperature;
    const double tShift = t + 237.3;
    const double delta = 25029.0 * s.slopeFactor / (tShift * tShift);   // [hPa/K]
    const double gamma = 1.6158 * air.pressure / (2500.8 - 2.372 * t);  // [hPa/K]
    const double deficit = std::max(0.0, s.pressure - air.vapourPressure);
    PartTerms part;
    part.w = delta / gamma;
    part.dryingPower = air.fraction * air.stepMinutes * 60.0 * 0.216876 * deficit / (t + kKelvin);
    part.isDay = air.isDay;
    return part;
}

LayerTerms layerTerms(const Layer& layer) {
    LayerTerms terms;
    if (layer.openWater) return terms;  // no leaves, no cover
    terms.absorbedShare = (1.0 - std::exp(-layer.kExtinct * layer.lai)) * layer.cover;
    // A layer without leaves has no stomata: it transpires nothing. Canopy
    // resistance with the stomata nearly closed at night; a canopy without
    // resistance transpires like a wet surface.
    terms.leafy = layer.lai > 0.0 && layer.cover > 0.0;
    if (terms.leafy && layer.rsc > 0.0) {
        terms.dayCanopyResistance = layer.rsc / (1.0 - std::pow(0.6, layer.lai * layer.cover));
        terms.nightCanopyResistance = 1.0 / (layer.lai * layer.cover * 4e-4);
    }
    return terms;
}

double aerodynamicResistance(double z0, double windSpeed) {
    double neutral = 25.0;
    if (z0 <= 2.0) {
        const double l = std::log(20.0 / z0);
        neutral = 4.72 * l * l;
    }
    return neutral / (1.0 + 0.54 * windSpeed);
}

LayerEvaporation evaporateLayer(const PartTerms& part, const Layer& layer, const LayerTerms& terms, double netRadiation,
                                LayerCarry& carry) {
    // Radiation absorbed by the layer (Beer's law over its leaves) and the rest below [mm].
    const double incoming = layer.number == 1 ? netRadiation : carry.radiation;
    const double absorbed = terms.absorbedShare * incoming;
    const double rest = std::max(0.0, incoming - absorbed);
    carry.radiation = rest;
    // The resistance grows with the leaf area above for the layers below.
    const double ra = layer.number == 1 ? carry.ra : carry.ra + layer.laiScale * layer.laiAbove;
    const double w = part.w;
    const double ea = part.dryingPower / ra;  // [mm]

    LayerEvaporation out;
    if (layer.lowest && layer.openWater) {
        // Open water takes all radiation left; nothing for a soil below.
        carry.radiation = 0.0;
        out.transpiration = (w * (absorbed + rest) + ea) / (w + 1.0);
        return out;
    }
    if (layer.lowest) out.soil = (w * rest + ea) / (layer.rse / ra + w + 1.0);
    out.interception = (w * absorbed + ea) / (layer.ri / ra + w + 1.0);
    if (terms.leafy) {
        const double rs = part.isDay ? terms.dayCanopyResistance : terms.nightCanopyResistance;
        out.transpiration = (w * absorbed + ea) / (rs / ra + w + 1.0);
    }
    return out;
}

LayerEvaporation evaporateLayer(const Air& air, const Layer& layer, double netRadiation, LayerCarry& carry) {
    if (layer.number == 1) carry.ra = aerodynamicResistance(layer.z0, air.windSpeed);
    return evaporateLayer(partTerms(air, saturation(air.temperature)), layer, layerTerms(layer), netRadiation, carry);
}

}  // namespace penman_monteith
