// The vertical water balance of one soil-model cell in one step, after the
// TOPMODEL approach. Storages of a cell [mm unless noted]:
//   SB   relative soil moisture of the root zone (0..1 of nFK)
//   SUZ  unsaturated-zone storage (drains to the saturated zone)
//   SIF  interflow storage (at most SHmax)
//   SD   local saturation deficit (SDmean - TI'; negative: ponding saturation)
//   ISM  inactive soil moisture (0..1 of IFC), IFC inactive field capacity:
//        the part of the field capacity out of capillary reach
//   SSP  share of the soil in contact with the saturated zone
//   SBold  SB after the previous step's input (SBold - SB is what real
//        evapotranspiration took in between)
// Water is conserved: with the cell storage
//   S = SB x nFK + SUZ + SIF - SD - (1 - ISM) x IFC
// the step's input equals the change of S plus direct runoff, interflow and
// drainage, SD counting the capillary exchange with the saturated zone.
#ifndef KORVO_SOIL_SOIL_CELL_H
#define KORVO_SOIL_SOIL_CELL_H

#include <algorithm>
#include <cmath>

// The subbasin values a cell step reads.
struct SoilSubbasin {
    double SDmean = 0.0;           // mean saturation deficit [mm]
    double m = 1.0;                // recession parameter [mm]
    double Kkorr = 1.0;            // drainage scaling [-]
    double SHmax = 0.0;            // interflow storage capacity [mm]
    double kQI = 0.0;              // interflow step factor exp(-dt / k_ELS_QI) [-]
    double alpha = 0.0;            // delayed-baseflow recharge [mm/step]
    double Pgrenz = 0.0;           // macropore threshold [mm/step]
    double Rrueck = 0.0;           // reinfiltration share and capillary reach factor [-]
    double QDsnow = 0.0;           // direct share of input on snow [-]
    bool delayedBaseflow = false;  // method 2
};

struct SoilCell {
    double SB, SUZ, SIF, SD, ISM, IFC, SSP, SBold;
};

struct SoilCellFlows {
    double direct = 0.0;            // direct runoff [mm/step]
    double interflow = 0.0;         // [mm/step]
    double drainage = 0.0;          // to the saturated zone [mm/step]
    double recharge = 0.0;          // of delayed baseflow, from the saturated zone [mm/step]
    bool capillaryFailure = false;  // 1 - SSP was 0 in the rising branch (cell left as it was)
};

// The parts of a cell step, in their order (perNFK = 1 / nFK, 0 without
// field capacity; SD is the step's local saturation deficit).

// Interflow storage seeps back into the root zone as far as it has room.
inline void reinfiltrateInterflow(SoilCell& c, const SoilSubbasin& p, double nFK, double perNFK) {
    if (p.SHmax <= 0.001) return;
    const double S = c.SIF;
    const double D = (1.0 - c.SB) * nFK;
    double flux = S <= D ? S * (S / p.SHmax) * p.Rrueck : (S > 0.0 ? D * (S / p.SHmax) * p.Rrueck : 0.0);
    if (nFK <= 0.0) flux = 0.0;
    flux = std::min(flux, std::max(S, 0.0));
    c.SIF -= flux;
    c.SB += flux * perNFK;
}

// Capillary exchange with the saturated zone within the capillary reach G
// [mm]; false when the rising branch meets 1 - SSP = 0 (the cell is then
// left as it was).
inline bool exchangeWithSaturatedZone(SoilCell& c, double nFK, double perNFK, double G) {
    if (G > c.SD) {
        double flux;
        double s = 1.0;
        if (c.SD <= 0.1) {
            flux = (1.0 - c.SB) * nFK;
        } else {
            s = 1.0 - c.SD / G;
            if (s <= c.SSP) {
                flux = (c.SBold - c.SB) * s * nFK;
            } else {
                const double f0 = (c.SBold - c.SB) * c.SSP * nFK;
                if (1.0 - c.SSP == 0.0) return false;
                flux = ((1.0 - c.SB) * nFK - f0) * (s - c.SSP) / (1.0 - c.SSP) + f0;
            }
        }
        if (nFK <= 0.0) flux = 0.0;
        c.SSP = s;
        c.SD += flux;
        c.SB += flux * perNFK;
        // The inactive part comes back into reach: its empty pores join the deficit.
        c.SD += (1.0 - c.ISM) * c.IFC;
        c.IFC = 0.0;
        c.ISM = 1.0;
        return true;
    }
    const double s = G > 0.0 ? 1.0 - c.SD / G : 1.0;
    const double limit = nFK > 0.0 ? 1.0 - c.IFC / nFK : 1.0;
    if (s > limit) {
        // The inactive field capacity never goes below 0 (a capillary reach of 0).
        const double t = std::max(-(nFK * s), 0.0);
        c.SD += (1.0 - c.ISM) * (c.IFC - t);
        c.IFC = t;
    }
    c.SSP = s;
    return true;
}

// The step's input [mm/step] into the root zone and the macropores; returns
// the share that runs off at once on snow (input is reduced by it).
inline double takeInput(SoilCell& c, const SoilSubbasin& p, double nFK, double perNFK, double& input, bool onSnow) {
    double snowShare = 0.0;
    if (onSnow && input > 0.0) {
        snowShare = input * p.QDsnow;
        input -= snowShare;
    }
    // Up to Pgrenz the input enters the root zone, the rest the macropores (SUZ).
    const double intoSoil = nFK > 0.0 ? std::min(input, p.Pgrenz) : 0.0;
    c.SB += intoSoil * perNFK;
    c.SUZ += input - intoSoil;

    // Overflow of the root zone: into the inactive part while it has room, else to SUZ.
    if (c.SB > 1.0) {
        const double e = c.SB - 1.0;
        c.SB = 1.0;
        if (c.IFC < 1.0) {
            c.SUZ += e * nFK;
        } else {
            c.ISM += e * nFK / c.IFC;
            if (c.ISM > 1.0) {
                c.SUZ += (c.ISM - 1.0) * c.IFC;
                c.ISM = 1.0;
                c.IFC = 0.0;
            }
        }
    }
    c.SBold = c.SB;
    return snowShare;
}

// SUZ above the unsaturated room (SD - SHmax) moves to the interflow storage;
// returns the saturation excess above its capacity SHmax [mm/step].
inline double fillInterflowStorage(SoilCell& c, const SoilSubbasin& p) {
    if (c.SUZ > c.SD - p.SHmax) {
        if (c.SD >= p.SHmax) {
            c.SIF += c.SUZ - (c.SD - p.SHmax);
            c.SUZ = c.SD - p.SHmax;
        } else {
            c.SIF += c.SUZ;
            c.SUZ = 0.0;
        }
    }
    double excess = 0.0;
    if (c.SIF > p.SHmax) {
        excess = c.SIF - p.SHmax;
        c.SIF = p.SHmax;
    }
    return excess;
}

// One step of a cell that is neither glacier nor lake. nFK [mm], TIscaled
// the scaled topographic index m (TI - lambda) [mm], Ks [mm/step], G the
// capillary reach [mm], input [mm/step] (reduced in place by the share that
// runs off on snow when onSnow), infiltrationExcess [mm/step].
inline SoilCellFlows stepSoilCell(SoilCell& c, const SoilSubbasin& p, double nFK, double TIscaled, double Ks, double G,
                                  double& input, bool onSnow, double infiltrationExcess) {
    SoilCellFlows f;
    // A cell without field capacity has no root-zone store: SB stays as it
    // is and its input goes on to the unsaturated zone.
    const double perNFK = nFK > 0.0 ? 1.0 / nFK : 0.0;
    c.SD = p.SDmean - TIscaled;
    reinfiltrateInterflow(c, p, nFK, perNFK);
    if (!exchangeWithSaturatedZone(c, nFK, perNFK, G)) {
        f.capillaryFailure = true;
        return f;
    }
    const double snowShare = takeInput(c, p, nFK, perNFK, input, onSnow);
    const double excess = fillInterflowStorage(c, p);  // saturation excess
    f.interflow = (1.0 - p.kQI) * c.SIF;
    c.SIF -= f.interflow;
    f.direct = snowShare + excess + infiltrationExcess;

    const double depthFactor = c.SD < 0.0 ? 1.0 : std::exp(-c.SD / p.m);
    f.drainage = std::min(Ks * p.Kkorr * depthFactor, c.SUZ);
    c.SUZ -= f.drainage;
    if (p.delayedBaseflow) f.recharge = p.alpha * depthFactor;
    return f;
}

// The storages of a cell that follow its root zone.
struct RootZoneCell {
    double SB;     // relative soil moisture of the root zone [-]
    double nFK;    // plant-available water of the root zone [mm]
    double IFC;    // inactive field capacity below the root zone [mm]
    double ISM;    // inactive soil moisture [-]
    double SSP;    // share of the soil in contact with the saturated zone [-]
    double SBold;  // SB after the previous step's input [-]
};

// The root zone of a cell deepens or withdraws from depthBefore to
// depthAfter [m]; its plant-available water nFK scales with the depth, down
// to 0 for a root zone of no depth (a soil frozen to the surface) and back
// up from there by the soil's capacity per metre of depth [mm/m]. A deeper
// root zone takes in the soil below it with that soil's moisture; where the
// soil below holds less than the root zone gains, the missing capacity
// counts as saturated. Roots that withdraw leave their water below them.
// The water SB x nFK + ISM x IFC stays the same unless the saturated zone
// fills the missing capacity. Nothing moves without field capacity, for a
// depth without data, or where a storage holds nodata. True when the cell
// changed.
inline bool shiftRootZone(RootZoneCell& c, double depthBefore, double depthAfter, double capacityPerMetre,
                          double nodata) {
    const double g = c.nFK;  // of the old root zone [mm]
    if (!(depthBefore >= 0) || !(depthAfter >= 0)) return false;
    // An unchanged root zone moves nothing (g x d / d can miss g in the last digit).
    if (depthAfter == depthBefore) return false;
    // A soil without field capacity has no water to move (and 0 / 0 must not
    // enter the storages).
    if (depthBefore > 0 && !(g > 0)) return false;
    // Of the new root zone [mm]: from no depth the ratio of the depths is
    // lost, and the soil's capacity per metre sets it.
    const double h = depthBefore > 0 ? g * depthAfter / depthBefore : capacityPerMetre * depthAfter;
    if (!(h >= 0) || h == g) return false;
    if (!(c.SB > nodata) || !(c.IFC > nodata) || !(c.ISM > nodata) || !(c.SSP > nodata)) return false;
    if (h > g) {
        // The roots reach into the soil below: its water joins the root zone.
        if (g + c.IFC >= h) {
            c.SB = ((h - g) * c.ISM + g * c.SB) / h;
            c.IFC -= h - g;
        } else {
            // More than the soil below holds: the missing capacity counts as saturated.
            c.SB = ((c.ISM - 1.0) * c.IFC + (c.SB - 1.0) * g + h) / h;
            c.IFC = 0.0;
            c.ISM = 1.0;
        }
    } else {
        // The roots withdraw: the water of the abandoned part stays below them.
        const double below = g + c.IFC - h;
        if (below > 0) c.ISM = ((g - h) * c.SB + c.IFC * c.ISM) / below;
        c.IFC += g - h;
    }
    // The share in contact with the saturated zone, of the new root zone;
    // a root zone of no depth is all of it.
    c.SSP = h > 0 ? (c.SSP - 1.0) * g / h + 1.0 : 1.0;
    c.SBold = c.SB;
    c.nFK = h;
    return true;
}

// Slope-stability index of a cell (infinite-slope factor of safety): slope
// [deg], soil depth zs [m], wet density rho [kg/m3], friction angle phi
// [rad], cohesions [Pa], fillable porosity nf [-], SD [mm]. -1 outside
// 0 < slope < 90 deg or without depth or density.
inline double slopeStabilityIndex(double slopeDegrees, double zs, double rho, double phi, double soilCohesion,
                                  double rootCohesion, double nf, double SD) {
    const double beta = slopeDegrees * 3.14159265359 / 180.0;
    if (!(zs > 0.0 && rho > 0.0 && beta > 0.0 && beta < 1.570796326795)) return -1.0;
    const double h = SD < 0.0 || nf <= 0.0 ? 0.0 : std::min(zs, std::max(0.0, zs - SD / 1000.0 / nf));
    return (std::cos(beta) * (1.0 - (h / zs) * 999.7 / rho) * std::tan(phi) +
            (soilCohesion + rootCohesion) / (zs * 9.81 * rho)) /
           std::sin(beta);
}

#endif
