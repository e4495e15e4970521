// One vegetation layer of one cell in one step: the layer's storage fills
// from its input up to its capacity, the rest falls through, and the storage
// evaporates within the layer's potential.
//
// Water of the layer [mm per step]: input + S before = T + E + S after. The
// potential transpiration P loses what the storage evaporates (by the
// method's unit digit 1 the evaporation is limited by P itself, by 2 by the
// potential interception evaporation Q).
#ifndef KORVO_EVAPORATION_INTERCEPTION_LAYER_H
#define KORVO_EVAPORATION_INTERCEPTION_LAYER_H

#include <algorithm>

struct InterceptionLayer {
    double storage = 0.0;                 // S: water held by the layer [mm], carried from step to step
    double potentialTranspiration = 0.0;  // P [mm/step], loses what the storage evaporates
    double potentialInterception = 0.0;   // Q [mm/step], read (unit digit 2)
    double throughfall = 0.0;             // T: what leaves the layer downwards [mm/step]
    double evaporation = 0.0;             // E: evaporated from the storage [mm/step]
};

// A layer without vegetation holds nothing: its input and what its storage
// still held fall through; P stays as it is.
inline void passThroughLayer(InterceptionLayer& layer, double input) {
    layer.throughfall = input + layer.storage;
    layer.storage = 0.0;
    layer.evaporation = 0.0;
}

// A vegetated layer: capacity = LAI times the capacity per unit LAI [mm];
// cover: the covered share of the cell [-] (clamped to [0, 1]), which alone
// catches the input. Returns by how much P fell [mm/step].
inline double interceptInLayer(InterceptionLayer& layer, double input, double capacity, double cover,
                               bool limitedByTranspiration) {
    const double V = std::clamp(cover, 0.0, 1.0);
    double& S = layer.storage;
    double& T = layer.throughfall;
    double& E = layer.evaporation;
    double& P = layer.potentialTranspiration;
    T = (1.0 - V) * input;
    S += input * V;
    if (S > capacity) {
        T += S - capacity;
        S = capacity;
    }
    const double before = P;
    if (limitedByTranspiration) {
        if (P < S) {
            E = P;
            P = 0.0;
            S -= E;
        } else {
            E = S;
            P -= E;
            S = 0.0;
        }
    } else {
        const double Q = layer.potentialInterception;
        if (Q < S) {
            E = Q;
            S -= E;
        } else {
            E = S;
            S = 0.0;
        }
        P -= std::min(P, E);
    }
    return before - P;
}

#endif
