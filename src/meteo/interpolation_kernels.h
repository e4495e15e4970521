// The point kernels of the interpolation methods: pure functions of the
// stations of one file (or of one set of regression coefficients) and a
// point, without any grid or file. Every kernel works with the section's
// nodata bound N: a value counts when it is at least -N; a point that no
// station or coefficient can serve gets the missing marker -N-1.
#ifndef KORVO_METEO_INTERPOLATION_KERNELS_H
#define KORVO_METEO_INTERPOLATION_KERNELS_H

#include <cmath>

#include "meteo/interpolator_state.h"

// The stations of one file, numbered 1..count (element 0 unused).
struct StationPoints {
    int count = 0;
    const double* x = nullptr;       // [m], in the frame the point is given in
    const double* y = nullptr;       // [m]
    const double* z = nullptr;       // elevation [m]
    const double* values = nullptr;  // -N-1 where missing
    double bound = 0.0;              // N

    bool valid(int i) const { return values[i] >= -bound; }
    double missing() const { return -bound - 1.0; }
};

// Inverse distance weighting: the weight of a station is d^-power within
// `reach` [m] and 0 beyond. Weight code 2000 (power 2) compares squared
// distances, so that `reach` then holds the squared distance [m2]; code 1000
// (power 1) needs no power function either.
struct IdwWeighting {
    int code = 0;        // floor(1000 x power)
    double power = 0.0;  // the idw weight of the section
    double reach = 0.0;  // maximum distance [m], squared [m2] for code 2000
};

// The weighted mean of the valid stations at (x, y); x distances are
// multiplied by `ratio` (b/a of the anisotropy ellipse, 1 without). A
// station on the point counts as one at 1 m. `weights` (1..count, or none)
// receives each station's weight.
double inverseDistance(const StationPoints& stations, const IdwWeighting& weighting, double ratio, double x, double y,
                       double* weights);

// The value of the valid station nearest to (x, y) (of equally near ones the
// later); `distances` (1..count, or none) receives the squared distances
// [m2] of the valid stations.
double nearestStationValue(const StationPoints& stations, double x, double y, double* distances);

// Lapse rates [unit/m] of the nearest station carried to the elevation of
// the point; without an inversion (-9999) the lower rate holds everywhere.
struct LapseRates {
    double lower = 0.0;
    double inversionHeight = -9999.0;  // [m]
    double upper = -9999.0;
    bool precipitation = false;  // a station value of 0 stays 0 ("P-type")
};

// The value of the valid station nearest to (x, y) (of equally near ones the
// earlier) at elevation z [m]: each rate serves its own part of the path
// from the station's elevation to z.
double nearestStationWithLapseRates(const StationPoints& stations, const LapseRates& rates, double x, double y,
                                    double z);

// Bilinear value at (x, y) of the four look-up stations corner[1..4] (upper
// right, upper left, lower left, lower right, 0 for none) in the rotated
// frame the station coordinates are given in. A corner without a valid
// value drops out and the others' weights are scaled up to 1; where they
// carry (almost) no weight the nearest valid corner gives the value, and
// without any the point is missing. False (value untouched) where the
// corners make no mesh: the caller falls back to inverse distance weighting.
bool bilinearValue(const StationPoints& stations, const int corner[5], double x, double y, double& value);

// (1 - fraction) x regression + fraction x idw; either part missing: the
// other one alone (both missing: missing).
double mixRegressionAndIdw(double regression, double idw, double fraction, double bound);

// value [unit] + gradient [unit/m] x elevation z [m]; either missing: missing.
double combineWithGradient(double value, double gradient, double z, double bound);

// Scaling and limits of every interpolated value.
struct ValueLimits {
    double bound, factor, lower, lowerReplacement, upper, upperReplacement;
    // value scaled and limited; false (value untouched) when it is missing.
    bool apply(double& value) const {
        if (!(value >= -bound) || !std::isfinite(value)) return false;
        double v = value * factor;
        if (v < lower)
            v = lowerReplacement;
        else if (v > upper)
            v = upperReplacement;
        value = v;
        return true;
    }
};

// The elevation regression of one coefficient set, as one cell uses it.
struct RegressionLine {
    double a1, a2, a3, b1, b2, b3, c0, cx, cy, low, high, bound, nodata;

    RegressionLine(const RegressionSet& set, double bound, double nodata)
        : a1(set.intercepts[1]),
          a2(set.intercepts[2]),
          a3(set.intercepts[3]),
          b1(set.slopes[1]),
          b2(set.slopes[2]),
          b3(set.slopes[3]),
          c0(set.c0),
          cx(set.cx),
          cy(set.cy),
          low(set.bandLow),
          high(set.bandHigh),
          bound(bound),
          nodata(nodata) {}

    // The value at (x, y) and elevation z [m]; x and y count only with a
    // plane trend (nodata: a point without location).
    double at(double x, double y, double z) const {
        if (a1 < -bound) return -bound - 1.0;
        if (c0 >= -bound && x != nodata && y != nodata) {
            // The plane trend [unit] stands in for the lowest intercept.
            const double plane = c0 + cx * x + cy * y;
            if (z > high) return plane - a1 + a3 + b3 * z;
            if (z < low) return plane + b1 * z;
            return plane - a1 + a2 + b2 * z;
        }
        if (z > high) return a3 + b3 * z;
        if (z < low) return a1 + b1 * z;
        return a2 + b2 * z;
    }
};

#endif
