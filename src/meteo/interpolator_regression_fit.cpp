// The elevation regression of methods 10 and 11, fitted to the station
// values of each step.
//
// The stations are split at the lower inversion height h_L [m]; a straight
// line of value against elevation is fitted to each group, the band limits
// go where the two lines meet (or to the configured inversion heights), an
// optional fixed lapse rate takes over above the upper band limit, and a
// plane in x and y [m] takes up what the bands leave unexplained.
//
// Where the data would make the fit divide by zero (a group whose stations
// all share one elevation, a single station exactly at h_L, equal inversion
// heights, stations on one line in x-y) the fit takes a defined fallback
// and reports it once per interpolator with a WARNING entry.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/text/value_range.h"
#include "meteo/interpolator.h"

namespace {

// Sums of one group of stations: elevation z [m] and value v.
struct GroupSums {
    int n = 0;
    double z = 0.0, v = 0.0, zz = 0.0, vv = 0.0, zv = 0.0;
    double lowest = 0.0, highest = 0.0;

    void add(double elevation, double value) {
        widenRange(n == 0, elevation, lowest, highest);
        ++n;
        z += elevation;
        v += value;
        zz += elevation * elevation;
        vv += value * value;
        zv += elevation * value;
    }
    void add(const GroupSums& other) {
        n += other.n;
        z += other.z;
        v += other.v;
        zz += other.zz;
        vv += other.vv;
        zv += other.zv;
    }
    // The group becomes its mean point; returns the mean elevation.
    double collapse() {
        const double meanZ = z / n, meanV = v / n;
        n = 1;
        z = meanZ;
        v = meanV;
        zz = meanZ * meanZ;
        vv = meanV * meanV;
        zv = meanZ * meanV;
        return meanZ;
    }
    // Least-squares line v = a + b z; false when the elevations do not
    // spread (or the group has fewer than two stations).
    bool line(double& a, double& b) const {
        if (n < 2) return false;
        const double spread = zz - z * z / n;
        if (!(spread != 0.0)) return false;
        b = (zv - v * z / n) / spread;
        a = (v - z * b) / n;
        return true;
    }
};

enum FitWarning { kOneElevation = 1, kPointAtInversion = 2, kEqualInversions = 4, kNoPlane = 8 };

// Reports a fallback of the fit once per interpolator (kind: a FitWarning).
using FitWarner = std::function<void(int kind, const std::string& text)>;

// The settings of the fit and the stations of the step (index 1..n).
struct RegressionInput {
    double hL = 0.0, hU = 0.0;  // lower and upper inversion height [m]
    double tolerance = 0.0;     // of the band limit around the inversion heights [m]
    double clusterRange = 0.0;  // a group spanning less is one mean point [m]
    int overlap = 0;            // the nearest stations across h_L join both groups
    double lapseRate = 0.0;     // above the upper band limit (-9999: none)
    double nodataBound = 0.0;   // values at or below -N are missing
    double missing = 0.0;       // what an undefined coefficient holds
    int n = 0;
    const std::vector<double>* value = nullptr;
    const std::vector<double>* elevation = nullptr;
    const std::vector<double>* x = nullptr;
    const std::vector<double>* y = nullptr;

    bool counts(std::size_t i) const { return (*value)[i] > -nodataBound; }
};

// The coefficients of one fit: the lines a + b z of the lower band, the
// middle band and the upper band at 1..3, the band limits and the plane.
struct RegressionCoefficients {
    double* a;
    double* b;
    double& bandLow;
    double& bandHigh;
    double& c0;
    double& cx;
    double& cy;
};

double determinantOf3(const double* row1, const double* row2, const double* row3) {
    return row1[1] * (row2[2] * row3[3] - row2[3] * row3[2]) - row1[2] * (row2[1] * row3[3] - row2[3] * row3[1]) +
           row1[3] * (row2[1] * row3[2] - row2[2] * row3[1]);
}

// Steps 1 to 5: the stations below and above the lower inversion as two
// groups, each a line's worth of stations, a single point or empty.
void groupStations(const RegressionInput& in, const FitWarner& warn, GroupSums& lower, GroupSums& upper) {
    const std::vector<double>& value = *in.value;
    const std::vector<double>& elevation = *in.elevation;
    const double hL = in.hL;
    const std::size_t n = static_cast<std::size_t>(in.n);

    // 1. Groups below and above the lower inversion.
    for (std::size_t i = 1; i <= n; ++i)
        if (in.counts(i)) (elevation[i] > hL ? upper : lower).add(elevation[i], value[i]);

    // 2. Nearest elevations on both sides of h_L, whatever the values.
    double zAbove = 1e9, zBelow = -1e8;
    for (std::size_t i = 1; i <= n; ++i) {
        if (elevation[i] > hL && elevation[i] < zAbove) zAbove = elevation[i];
        if (elevation[i] < hL && elevation[i] > zBelow) zBelow = elevation[i];
    }

    // 3. The nearest stations across h_L also join the other group: always
    // with overlap, else only a group of a single station.
    for (std::size_t i = 1; i <= n; ++i) {
        if (!in.counts(i)) continue;
        if (elevation[i] == zBelow && (in.overlap > 0 || upper.n == 1)) upper.add(elevation[i], value[i]);
        if (elevation[i] == zAbove && (in.overlap > 0 || lower.n == 1)) lower.add(elevation[i], value[i]);
    }

    // 4. A group spanning less than the cluster range is one mean point; so
    // is one whose stations all share one elevation (a line through them
    // would be vertical).
    if (lower.n > 1 && lower.highest - lower.lowest < in.clusterRange) {
        lower.lowest = lower.collapse();
    }
    if (upper.n > 1 && upper.highest - upper.lowest < in.clusterRange) {
        upper.highest = upper.collapse();
    }
    for (GroupSums* group : {&lower, &upper}) {
        if (group->n < 2 || group->highest != group->lowest) continue;
        warn(kOneElevation, "the stations of a group all lie at one elevation; they count as their mean point");
        group->lowest = group->highest = group->collapse();
    }

    // 5. Two single points: one line through both when they lie far enough
    // apart (and at two elevations), else the lower point alone.
    if (lower.n == 1 && upper.n == 1) {
        if (upper.highest - lower.lowest >= in.clusterRange && upper.highest != lower.lowest) {
            lower.add(upper);
            upper = lower;
        } else {
            upper = GroupSums();
        }
    }
}

// Steps 6 to 9: the lines of the lower (1) and the upper (2) group and the
// band limits.
void fitGroupLines(const RegressionInput& in, const FitWarner& warn, const GroupSums& lower, const GroupSums& upper,
                   RegressionCoefficients& fit) {
    double* a = fit.a;
    double* b = fit.b;
    const double hL = in.hL;
    if (lower.n == 0 && upper.n == 0) {
        // 6. No data.
        a[1] = b[1] = a[2] = b[2] = fit.bandLow = fit.bandHigh = in.missing;
        return;
    }
    // 7. Line fits.
    if (!lower.line(a[1], b[1])) a[1] = b[1] = in.missing;
    if (!upper.line(a[2], b[2])) a[2] = b[2] = in.missing;

    // 8. Groups that cannot carry a line. The line s of a single point is
    // drawn to where the other group's line o passes h_L; a point exactly
    // at h_L cannot be joined there: its line takes the other line's slope.
    const auto joinSingle = [&](const GroupSums& single, int s, int o, const std::string& side,
                                const std::string& otherSide) {
        if (single.z != hL) {
            b[s] = (a[o] + b[o] * hL - single.v) / (hL - single.z);
            a[s] = (b[o] - b[s]) * hL + a[o];
        } else {
            warn(kPointAtInversion, "the single " + side +
                                        " station lies at the lower inversion height; its line takes the slope "
                                        "of the " +
                                        otherSide + " line");
            b[s] = b[o];
            a[s] = single.v - b[s] * single.z;
        }
    };
    if (lower.n == 0 && upper.n == 1) {
        a[1] = a[2] = upper.v;
        b[1] = b[2] = 0.0;
    } else if (lower.n == 0 && upper.n > 1) {
        a[1] = a[2];
        b[1] = b[2];
    } else if (lower.n == 1 && upper.n == 0) {
        a[1] = a[2] = lower.v;
        b[1] = b[2] = 0.0;
    } else if (lower.n == 1 && upper.n > 1) {
        joinSingle(lower, 1, 2, "lower", "upper");
    } else if (lower.n > 1 && upper.n == 0) {
        a[2] = a[1];
        b[2] = b[1];
    } else if (lower.n > 1 && upper.n == 1) {
        joinSingle(upper, 2, 1, "upper", "lower");
    }

    // 9. Band limits where the lines meet, or the configured heights
    // when the lines meet too far outside them.
    fit.bandHigh = a[2] > -in.nodataBound && b[2] != b[1] ? (a[2] - a[1]) / (b[1] - b[2]) : hL;
    fit.bandLow = 0.0;
    if (!(fit.bandHigh >= hL - in.tolerance && fit.bandHigh <= in.hU + in.tolerance)) {
        fit.bandHigh = in.hU;
        fit.bandLow = hL;
    }
}

// Steps 10 and 11: the three bands from the two lines; true when the fit
// has lines at all.
bool shapeBands(const RegressionInput& in, const FitWarner& warn, RegressionCoefficients& fit) {
    double* a = fit.a;
    double* b = fit.b;
    const double bandLow = fit.bandLow, bandHigh = fit.bandHigh;
    // 10. Bands: the upper band follows the upper line; with the configured
    // heights a straight middle band joins the lower and the upper band.
    a[3] = a[2];
    b[3] = b[2];
    if (bandLow > 0.0 && bandHigh != bandLow) {
        b[2] = (a[3] + b[3] * bandHigh - a[1] - b[1] * bandLow) / (bandHigh - bandLow);
        a[2] = (b[1] - b[2]) * bandLow + a[1];
    } else {
        if (bandLow > 0.0)
            warn(kEqualInversions,
                 "the lower and the upper inversion height are equal; the middle band takes the "
                 "lower line");
        a[2] = a[1];
        b[2] = b[1];
        if (!(bandLow > 0.0)) b[1] = 0.0;  // constant below 0 m
    }

    // 11. Fixed lapse rate above the upper band limit.
    const bool fitted = a[1] > -in.nodataBound;
    if (fitted && in.lapseRate > -9998.0) {
        a[3] = a[3] + b[3] * bandHigh - in.lapseRate * bandHigh;
        b[3] = in.lapseRate;
    }
    return fitted;
}

// Steps 12 and 13: the residuals of the bands (carrying a1) and their plane
// in x and y. The sums are taken about the mean position, which keeps the
// normal matrix well conditioned for coordinates of some 1e5 m.
void fitResidualPlane(const RegressionInput& in, const FitWarner& warn, RegressionCoefficients& fit) {
    const double* a = fit.a;
    const double* b = fit.b;
    const std::vector<double>& value = *in.value;
    const std::vector<double>& elevation = *in.elevation;
    std::vector<std::size_t> used;
    for (std::size_t i = 1; i <= static_cast<std::size_t>(in.n); ++i)
        if (in.counts(i)) used.push_back(i);
    const int m = static_cast<int>(used.size());
    if (m <= 3) return;
    const std::vector<double>& x = *in.x;
    const std::vector<double>& y = *in.y;
    double sumX = 0.0, sumY = 0.0;
    for (std::size_t i : used) {
        sumX += x[i];
        sumY += y[i];
    }
    const double meanX = sumX / m, meanY = sumY / m;
    double sumR = 0.0, xx = 0.0, yy = 0.0, xy = 0.0, xr = 0.0, yr = 0.0;
    for (std::size_t i : used) {
        const double z = elevation[i];
        const double band = z < fit.bandLow ? a[1] + b[1] * z : z > fit.bandHigh ? a[3] + b[3] * z : a[2] + b[2] * z;
        const double r = value[i] - band + a[1];
        const double dx = x[i] - meanX, dy = y[i] - meanY;
        sumR += r;
        xx += dx * dx;
        yy += dy * dy;
        xy += dx * dy;
        xr += dx * r;
        yr += dy * r;
    }
    const double row1[4] = {0.0, static_cast<double>(m), 0.0, 0.0};
    const double row2[4] = {0.0, 0.0, xx, xy};
    const double row3[4] = {0.0, 0.0, xy, yy};
    const double rhs[4] = {0.0, sumR, xr, yr};
    const double det = determinantOf3(row1, row2, row3);
    // Stations on one line (or one point) in x-y leave the plane undefined.
    if (!(xx > 0.0 && yy > 0.0 && det > 1e-10 * m * xx * yy)) {
        warn(kNoPlane, "the stations lie on one line in x-y; the plane trend is switched off");
        return;
    }
    const double cx = determinantOf3(row1, rhs, row3) / det;
    const double cy = determinantOf3(row1, row2, rhs) / det;
    fit.cx = cx;
    fit.cy = cy;
    fit.c0 = (sumR - cx * sumX - cy * sumY) / m;
}

}  // namespace

double Interpolator::determinant3(const double* row1, const double* row2, const double* row3) {
    return determinantOf3(row1, row2, row3);
}

void Interpolator::fitElevationRegression(int file) {
    if (file != 0) {
        failWithEntry(diagnostics, exit_code::kOtherFailure, "FATAL: no regression can be fitted to station file ",
                      file, " of ", moduleName, "; only the first file carries one");
    }
    const int k = file + 1;
    RegressionInput in;
    in.hL = parameters_->lowerInversion;
    in.hU = parameters_->upperInversion;
    in.tolerance = parameters_->tolerance;
    in.clusterRange = parameters_->clusterRange;
    in.overlap = parameters_->overlap;
    in.lapseRate = parameters_->lapseRate;
    in.nodataBound = parameters_->nodataBound;
    in.missing = missingMarker();
    in.n = state_.stations[file].count;
    in.value = &state_.stations[file].values;
    in.elevation = &state_.stations[file].elevation;
    in.x = &state_.stations[file].x;
    in.y = &state_.stations[file].y;
    const FitWarner warn = [&](int kind, const std::string& text) {
        if (state_.regressionWarnings & kind) return;
        state_.regressionWarnings |= kind;
        writeEntry(diagnostics, "WARNING: elevation regression of ", moduleName, " at ", services.currentDate.day, ".",
                   services.currentDate.month, ".", services.currentDate.year, " ", services.currentDate.hour,
                   " h: ", text, " (reported once)");
    };
    RegressionCoefficients fit{state_.regression[k].intercepts, state_.regression[k].slopes,
                               state_.regression[k].bandLow,    state_.regression[k].bandHigh,
                               state_.regression[k].c0,         state_.regression[k].cx,
                               state_.regression[k].cy};

    GroupSums lower, upper;
    groupStations(in, warn, lower, upper);
    fitGroupLines(in, warn, lower, upper, fit);
    const bool fitted = shapeBands(in, warn, fit);
    fit.c0 = fit.cx = fit.cy = in.missing;
    if (fitted) fitResidualPlane(in, warn, fit);
}
