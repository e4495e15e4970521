#include "evaporation/penman_monteith.h"

#include <algorithm>

namespace penman_monteith {

namespace {

// exp(17.26 x) and exp(17.269 x) for x = T / (T + 237.3): one exp and a short
// series for exp(0.009 x) (|0.009 x| < 0.005 for any air temperature, so the
// series is exact to rounding). Saves one exp per layer and part.
struct VapourTerms {
    double slopeFactor;  // exp(17.26 x)
    double saturation;   // 6.1078 exp(17.269 x) [hPa]
};

VapourTerms vapourTerms(double t) {
    const double x = t / (t + 237.3);
    const double e1 = std::exp(17.26 * x);
    const double y = 0.009 * x;
    const double correction = 1.0 + y * (1.0 + y * (0.5 + y * (1.0 / 6.0 + y / 24.0)));
    return {e1, 6.1078 * e1 * correction};
}

}  // namespace

LayerEvaporation evaporateLayer(const Air& air, const Layer& layer, double netRadiation, LayerCarry& carry) {
    const double t = air.temperature;
    const double lai = layer.openWater ? 0.0 : layer.lai;
    const double cover = layer.openWater ? 0.0 : layer.cover;
    const double rsc = layer.openWater ? 0.0 : layer.rsc;

    // Radiation absorbed by the layer (Beer's law over its leaves) and the rest below [mm].
    const double absorbedShare = (1.0 - std::exp(-layer.kExtinct * lai)) * cover;
    const double incoming = layer.number == 1 ? netRadiation : carry.radiation;
    const double absorbed = absorbedShare * incoming;
    const double rest = std::max(0.0, incoming - absorbed);
    carry.radiation = rest;

    const VapourTerms vapour = vapourTerms(t);
    const double tShift = t + 237.3;
    const double delta = 25029.0 * vapour.slopeFactor / (tShift * tShift);   // [hPa/K]
    const double gamma = 1.6158 * air.pressure / (2500.8 - 2.372 * t);        // [hPa/K]
    const double w = delta / gamma;
    const double deficit = std::max(0.0, vapour.saturation - air.vapourPressure);

    // Aerodynamic resistance [s/m]: from the roughness of layer 1, growing
    // with the leaf area above for the layers below.
    double ra;
    if (layer.number == 1) {
        const double z0 = layer.z0;
        double neutral = 25.0;
        if (z0 <= 2.0) {
            const double l = std::log(20.0 / z0);
            neutral = 4.72 * l * l;
        }
        ra = neutral / (1.0 + 0.54 * air.windSpeed);
        carry.ra = ra;
    } else {
        ra = carry.ra + layer.laiScale * layer.laiAbove;
    }


    // Drying power of the air [mm]: absolute humidity deficit over ra.
    const double ea = air.fraction * air.stepMinutes * 60.0 * 0.216876 * deficit / (t + kKelvin) / ra;

    LayerEvaporation out;
    if (layer.lowest && layer.openWater) {
        // Open water takes all radiation left; nothing for a soil below.
        carry.radiation = 0.0;
        out.transpiration = (w * (absorbed + rest) + ea) / (w + 1.0);
        return out;
    }
    if (layer.lowest) out.soil = (w * rest + ea) / (layer.rse / ra + w + 1.0);
    out.interception = (w * absorbed + ea) / (layer.ri / ra + w + 1.0);
    // A layer without leaves has no stomata: it transpires nothing. Canopy
    // resistance [s/m] with the stomata nearly closed at night; a canopy
    // without resistance transpires like a wet surface.
    if (lai > 0.0 && cover > 0.0) {
        double rs = 0.0;
        if (rsc > 0.0) rs = air.isDay ? rsc / (1.0 - std::pow(0.6, lai * cover)) : 1.0 / (lai * cover * 4e-4);
        out.transpiration = (w * absorbed + ea) / (rs / ra + w + 1.0);
    }
    return out;
}

}  // namespace penman_monteith
