#include "snow/dynamic_glacier_cell.h"

#include <algorithm>

double initialFirnLayer(double elevation, double firnBase, double deltaPer100m) {
    return std::max(0.0, (elevation - firnBase) / 100.0 * deltaPer100m);
}

double meltFirnLayers(double* layers, int levels, double F, double nodata, double& iceMelt) {
    double taken = 0.0;
    double rest = F;
    double sum = 0.0;
    for (int i = 1; i <= levels; ++i) {
        double& layer = layers[i];
        if (layer == nodata) layer = 0.0;
        const double take = std::min(layer, rest);
        layer -= take;
        rest -= take;
        taken += take;
        sum += layer;
    }
    if (rest > 0.0) iceMelt += rest;
    layers[0] = sum;
    return taken;
}

double shiftFirnLayers(double* layers, int levels, double newFirn) {
    if (levels < 1) return newFirn;
    const double toIce = layers[levels];
    for (int i = levels; i >= 2; --i) layers[i] = layers[i - 1];
    layers[1] = newFirn;
    double sum = 0.0;
    for (int i = 1; i <= levels; ++i) sum += layers[i];
    layers[0] = sum;
    return toIce;
}

void moveSnowOntoGlacier(double W, double maxPack, SnowParts& free, SnowParts& glacier, double& gmb) {
    const double X = free.total;
    if (!(W > 0.0 && W < 1.0) || !(X > maxPack)) return;
    const double d = X - maxPack;
    const double solidShare = free.solid / X;
    const double liquidShare = free.liquid / X;
    const double received = (1.0 - W) / W * d;
    glacier.total += received;
    glacier.solid += received * solidShare;
    glacier.liquid += received * liquidShare;
    free.total -= d;
    free.solid -= d * solidShare;
    free.liquid -= d * liquidShare;
    gmb += received;
}

bool endsTheDay(int hour, double hourShift) {
    // A thousandth of an hour of tolerance for shifts given in minutes.
    return hour + hourShift > 24.0 - 1e-3;
}
