// Infiltration excess of one cell in one step (Green-Ampt type): when the
// input v exceeds the saturated conductivity Ks, the soil surface saturates
// after the time to ponding and from then on infiltrates at most F; the rest
// is infiltration excess, of which the macropore share P still enters the
// soil.
#ifndef KORVO_SOIL_INFILTRATION_CELL_H
#define KORVO_SOIL_INFILTRATION_CELL_H

#include <algorithm>
#include <cmath>

// v: input [mm/step], changed in place to what enters the soil; Ks
// [mm/step]; f the effective fillable porosity [-]; psi the suction at the
// wetting front [mm]; P the macropore share [-]; marker 1 when the surface
// was saturated at the end of the last step (ponding starts at once), set
// for this step. Returns the infiltration excess [mm/step].
inline double infiltrateCell(double& v, double Ks, double f, double psi, double P, double& marker) {
    if (v <= Ks || Ks <= 0.0 || f <= 0.0) {
        marker = 0.0;
        return 0.0;
    }
    const double B = f * psi;  // suction times fillable porosity [mm]
    // Time to ponding as a share of the step.
    const double C = marker >= 0.5 ? 0.0 : B / v / (v / Ks - 1.0);
    if (C > 1.0) {
        marker = 0.0;
        return 0.0;
    }
    const double D = (1.0 - C) * Ks;
    const double vC = v * C;
    const double F = std::min(std::sqrt(D * D / 4.0 + (2.0 * B + vC) * D + vC * vC) + D / 2.0, v);
    const double excess = (v - F) * (1.0 - P);
    v = (v - F) * P + F;
    marker = 1.0;
    return excess;
}

#endif
