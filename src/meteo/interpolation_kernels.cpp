/*
 * Computes the value of one point from the stations of a file or from values already interpolated
 * there, and keeps nothing between calls. A value is tested as being at least -N, which a NaN
 * fails too, so NaN counts as missing like the marker. The station searches run over 1..count, and
 * a point nobody can serve gets -N-1, which the next kernel or the limits recognise by the same
 * test.
 */
#include "meteo/interpolation_kernels.h"

namespace {

// Starting distance of the nearest-station searches [m2]: stations farther
// away are never chosen.
constexpr double kStationSearchStart = 1e20;

}  // namespace

// Sums weight times value and divides by the weight sum. With power 2, a value of 10 at 100 m and
// one of 20 at 200 m have weights 1 to 0.25, which gives 15 / 1.25 = 12.
double inverseDistance(const StationPoints& stations, const IdwWeighting& weighting, double ratio, double x, double y,
                       double* weights) {
    double weightSum = 0.0;
    double valueSum = 0.0;
    for (int i = 1; i <= stations.count; ++i) {
        double weight = 0.0;
        const double value = stations.values[i];
        if (value >= -stations.bound) {
            const double dx = (stations.x[i] - x) * ratio;
            const double dy = stations.y[i] - y;
            double s = dx * dx + dy * dy;
            // A station on the point counts as one at a distance of 1 m.
            if (weighting.code == 2000) {
                if (s == 0.0) s = 1.0;
                weight = s <= weighting.reach ? 1.0 / s : 0.0;
            } else if (weighting.code == 1000) {
                if (s == 0.0) s = 1.0;
                const double d = std::sqrt(s);
                weight = d <= weighting.reach ? 1.0 / d : 0.0;
            } else {
                // Distance 0 has to be replaced before the power is taken, as 0 to a negative
                // power is infinite.
                const double d = s <= 0.0 ? 1.0 : std::sqrt(s);
                weight = d <= weighting.reach ? std::pow(d, -weighting.power) : 0.0;
            }
        }
        // Missing and too distant stations are recorded with weight 0, so the caller finds an
        // entry for every station.
        if (weights) weights[i] = weight;
        if (weight > 0.0) {
            weightSum += weight;
            valueSum += weight * value;
        }
    }
    // The weight sum is 0 when each station is missing or beyond the reach; dividing would then
    // give NaN.
    if (stations.count <= 0 || !(weightSum > 0.0)) return stations.missing();
    const double result = valueSum / weightSum;
    return std::isfinite(result) ? result : stations.missing();
}

// Entries of `distances` that belong to missing stations are left as they were, so a caller must
// check validity before using them.
double nearestStationValue(const StationPoints& stations, double x, double y, double* distances) {
    double best = kStationSearchStart;
    double result = stations.missing();
    for (int i = 1; i <= stations.count; ++i) {
        if (!stations.valid(i)) continue;
        const double dx = stations.x[i] - x;
        const double dy = stations.y[i] - y;
        const double s = dx * dx + dy * dy;
        if (distances) distances[i] = s;
        if (s <= best) {  // of equally near stations the later one
            best = s;
            result = stations.values[i];
        }
    }
    return result;
}

// Crossing upwards: station at 500 m with 10, inversion at 800 m, rates -0.006 and -0.01, point at
// 1000 m gives 10 - 1.8 - 2 = 6.2.
double nearestStationWithLapseRates(const StationPoints& stations, const LapseRates& rates, double x, double y,
                                    double z) {
    double best = kStationSearchStart;
    int chosen = 0;
    for (int i = 1; i <= stations.count; ++i) {
        if (!stations.valid(i)) continue;
        const double dx = stations.x[i] - x;
        const double dy = stations.y[i] - y;
        const double s = dx * dx + dy * dy;
        if (s < best) {  // of equally near stations the earlier one
            best = s;
            chosen = i;
        }
    }
    if (chosen == 0) return stations.missing();
    const double v = stations.values[chosen];
    const double zs = stations.z[chosen];
    const double h = rates.inversionHeight;
    // No precipitation at the station: none anywhere it stands for.
    if (rates.precipitation && v == 0.0) return 0.0;
    // The marker is -9999; testing against -9998 leaves a margin for rounding.
    if (!(h > -9998.0)) return v + rates.lower * (z - zs);
    // Below the inversion the lower rate [unit/m], above it the upper one;
    // a path crossing the inversion takes each rate for its own part.
    if (zs <= h) {
        if (z <= h) return v + rates.lower * (z - zs);
        return v + rates.lower * (h - zs) + rates.upper * (z - h);
    }
    // The station lies above the inversion here, so the upper rate comes first on the way down.
    if (z > h) return v + rates.upper * (z - zs);
    return v + rates.upper * (h - zs) + rates.lower * (z - h);
}

bool bilinearValue(const StationPoints& stations, const int corner[5], double x, double y, double& value) {
    const int* c = corner;
    const auto valid = [&](int k) { return stations.valid(c[k]); };
    // Four equal corners mean that one station alone stands for the point. If its value is missing
    // the result is still true, with the marker as value, so the caller does not fall back.
    if (c[1] == c[2] && c[1] == c[3] && c[1] == c[4]) {
        if (c[1] == 0) return false;
        value = valid(1) ? stations.values[c[1]] : stations.missing();
        return true;
    }
    if (c[1] == 0 || c[2] == 0 || c[3] == 0 || c[4] == 0) return false;
    const double* xr = stations.x;
    const double* yr = stations.y;
    const double x1 = xr[c[1]], x2 = xr[c[2]];
    const double y2 = yr[c[2]], y3 = yr[c[3]];
    // A mesh without width or height would divide by zero below.
    if (x1 == x2 || y3 == y2) return false;
    const double u = (x - x2) / (x1 - x2);
    const double t = (y - y2) / (y3 - y2);
    // u runs from 0 at the left to 1 at the right, t from 0 at the top to 1 at the bottom. With u
    // = 0.25 and t = 0.5 the weights of corners 1 to 4 are 0.125, 0.375, 0.375 and 0.125, which
    // add up to 1.
    const double weight[5] = {0.0, (1.0 - t) * u, (1.0 - u) * (1.0 - t), (1.0 - u) * t, t * u};

    double sum = 0.0, weights = 0.0;
    int nearest = 0;
    double nearestDistance = 0.0;
    for (int k = 1; k <= 4; ++k) {
        if (!valid(k)) continue;
        sum += weight[k] * stations.values[c[k]];
        weights += weight[k];
        const double dx = xr[c[k]] - x, dy = yr[c[k]] - y;
        const double d = dx * dx + dy * dy;
        if (nearest == 0 || d < nearestDistance) nearest = k, nearestDistance = d;
    }
    if (nearest == 0) {
        value = stations.missing();
    } else if (valid(1) && valid(2) && valid(3) && valid(4)) {
        value = sum;
    } else if (weights > 1e-6) {
        value = sum / weights;
    } else {
        // The valid corners carry (almost) no weight where the point sits on
        // a missing corner or on the line between two of them.
        value = stations.values[c[nearest]];
    }
    return true;
}

// With fraction 0.3 a regression value of 10 and an idw value of 20 give 7 + 6 = 13.
double mixRegressionAndIdw(double regression, double idw, double fraction, double bound) {
    if (!(regression >= -bound)) return idw;
    if (!(idw >= -bound)) return regression;
    return (1.0 - fraction) * regression + fraction * idw;
}

// The gradient is tested against the same bound as the value, because it is interpolated from
// stations and carries the same marker.
double combineWithGradient(double value, double gradient, double z, double bound) {
    if (!(value >= -bound) || !(gradient >= -bound)) return -bound - 1.0;
    return value + gradient * z;
}
