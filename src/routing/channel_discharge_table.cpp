/*
 * Tabulates how a channel carries a range of discharges and sets up the delay lines for routing.
 * buildChannelTable goes through a logarithmic ladder, solves depth and velocity for each row,
 * lets high water spill onto the flood plains and turns velocity into travel time. From these
 * times follow the number of sub-channels, the delays and the size of the state arrays.
 * findTableLevel maps a flow back to a row and therefore needs the qmin and step of that ladder.
 * Rows run from 1 to K, and index 0 is only a placeholder.
 */
#include "routing/channel_discharge_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/run/run_files.h"

double& ChannelValues::operator[](int i) {
    // The order of this list defines the index, from 0 for kh to 9 for AE; code that goes by index
    // depends on it, and i must stay below kCount.
    double* fields[kCount] = {&kh, &kv, &Bm, &Bv, &Tm, &Mm, &Mv, &slope, &L, &AE};
    return *fields[i];
}

// Works on a copy and leaves the slope alone, because rootOfSlope has its own fallback.
ChannelValues ChannelValues::withDefaults() const {
    ChannelValues c = *this;
    const auto orDefault = [](double& value, double fallback) {
        // The negated test also replaces a NaN, which a plain "value <= 0.0" would let through.
        if (!(value > 0.0)) value = fallback;
    };
    orDefault(c.kh, 0.01);
    orDefault(c.kv, 0.01);
    orDefault(c.Bm, 0.1);
    orDefault(c.Bv, 0.1);
    orDefault(c.Tm, 0.1);
    orDefault(c.Mm, 1.0);
    orDefault(c.Mv, 1.0);
    orDefault(c.L, 1.0);
    orDefault(c.AE, 0.000001);
    return c;
}

// The fallback is about the root of a slope of 0.001.
double ChannelValues::rootOfSlope() const { return slope > 0.0 ? std::sqrt(slope) : 0.0316; }

// Repeats velocity to area to depth to hydraulic radius to velocity until two velocities differ by
// at most tol, or maxIter is reached. `v` is also the first guess: at 0 or below, the area and all
// results become 0. One round with Q 2, B 2, v 1, M 30 and s 0.0316: A 2, h 1, R 0.5, new v about
// 0.6.
void solveDepth(double Q, double B, double& h, double& R, double& v, double M, double s, int maxIter, double tol) {
    double vOld = v;
    for (int i = 1;; ++i) {
        const double A = vOld > 0.0 ? Q / vOld : 0.0;  // wetted cross-section [m2]
        h = A / B;
        R = 2.0 * h + B > 0.0 ? A / (2.0 * h + B) : 0.0;
        const double vNew = R > 0.0 ? std::pow(R, 0.66667) * M * s : 0.0;
        v = vNew;
        if (i >= maxIter || std::fabs(vOld - vNew) <= tol) return;
        vOld = vNew;
    }
}

namespace {

// A discharge [m3/s] shared between the main channel (m) and the flood
// plains (f): depths [m], hydraulic radii [m] and the flood plains' velocity [m/s].
struct ChannelFlow {
    double Qm = 0.0, Qf = 0.0, dm = 0.0, df = 0.0, Rm = 0.0, Rf = 0.0, vf = 0.0;
};

// Water above the bank spills onto the flood plains until both water
// surfaces stand at the same level; vm is the main channel's velocity [m/s].
void spillOntoFloodPlains(const ChannelValues& c, double rootSlope, double& vm, ChannelFlow& f) {
    // The flood plains start with the main channel's velocity, since a velocity of 0 would keep
    // `move` at 0 and no water would ever spill.
    f.vf = vm;
    for (int i = 0; i < 50; ++i) {
        // The level is the mean of the two water surfaces, measured from the main channel's bed.
        // With Tm 2, dm 3 and df 0 it is 2.5, so delta is 0.5.
        const double level = (f.dm + f.df + c.Tm) * 0.5;
        const double delta = std::fabs(f.dm - level);
        // The smaller of the two sides' flows is moved, which dampens the exchange. What one side
        // loses the other gains, so Qm + Qf stays the same.
        const double move = std::min(delta * c.Bm * vm, delta * c.Bv * f.vf);
        if (f.dm > level) {
            f.Qm -= move;
            f.Qf += move;
        } else {
            f.Qm += move;
            f.Qf -= move;
        }
        f.dm = level;
        f.df = level - c.Tm;
        solveDepth(f.Qm, c.Bm, f.dm, f.Rm, vm, c.Mm, rootSlope, 50, 0.005);
        solveDepth(f.Qf, c.Bv, f.df, f.Rf, f.vf, c.Mv, rootSlope, 50, 0.005);
        if (std::fabs(f.dm - f.df - c.Tm) <= 0.01) break;
    }
}

}  // namespace

double ladderStep(double qmin, double qmax, double intervals) {
    // A step of 0 stands for a ladder that cannot be formed; findTableLevel then answers with row
    // 1.
    if (!(qmin > 0.0) || !(qmax > 0.0) || !(intervals > 0.0)) return 0.0;
    return std::log(qmax / qmin) / intervals;
}

ChannelDischargeTable buildChannelTable(const ChannelValues& given, double qmin, double qmax, double intervals,
                                        int nSub, double dt, double divisor) {
    const ChannelValues c = given.withDefaults();
    const double rootSlope = c.rootOfSlope();
    ChannelDischargeTable w;
    w.ladder.K = static_cast<int>(intervals) + 1;
    w.nSub = nSub;
    const std::size_t size = static_cast<std::size_t>(w.ladder.K) + 1;
    for (std::vector<double>* a :
         {&w.ladder.q, &w.ladder.qmm, &w.ladder.Q, &w.ladder.v, &w.ladder.vm, &w.ladder.vf, &w.ladder.t, &w.ladder.Rm,
          &w.ladder.Rf, &w.ladder.dm, &w.ladder.df, &w.ladder.share})
        a->assign(size, 0.0);
    w.ladder.delay.assign(size, 0);

    const double step = ladderStep(qmin, qmax, intervals);
    double vm = 1.0;  // velocity guess, kept from row to row
    // Starts one step too high because the loop subtracts first. With qmin 1, qmax 100 and 2
    // intervals, rows 3, 2 and 1 get 100, 10 and 1.
    double x = std::log(qmax) + step;
    // From the largest discharge to the smallest.
    for (int k = w.ladder.K; k >= 1; --k) {
        x -= step;
        const double q = std::exp(x);
        w.ladder.q[k] = q;
        // From l/s/km2 to mm per step: 100 at a step of 60 min is 0.36 mm.
        w.ladder.qmm[k] = q * 0.0036 * dt / 60.0;
        double Q = q / 1000.0 * c.AE;
        Q /= divisor;
        w.ladder.Q[k] = Q;
        ChannelFlow f;
        f.Qm = Q;
        solveDepth(f.Qm, c.Bm, f.dm, f.Rm, vm, c.Mm, rootSlope, 50, 0.005);
        if (f.dm > c.Tm) spillOntoFloodPlains(c, rootSlope, vm, f);
        const double Qm = f.Qm, Qf = f.Qf, dm = f.dm, df = f.df, Rm = f.Rm, Rf = f.Rf, vf = f.vf;
        const double total = Qm + Qf;
        w.ladder.vm[k] = vm;
        w.ladder.vf[k] = vf;
        // The mean velocity is weighted by discharge; a row without water takes the main channel's
        // value.
        w.ladder.v[k] = total > 0.0 ? Qm / total * vm + Qf / total * vf : vm;
        w.ladder.Rm[k] = Rm;
        w.ladder.Rf[k] = Rf;
        w.ladder.dm[k] = dm;
        w.ladder.df[k] = df;
        w.ladder.share[k] = total > 0.0 ? Qf / total : 0.0;
        w.ladder.t[k] = w.ladder.v[k] > 0.0 ? c.L / w.ladder.v[k] / 3600.0 : 0.0;
    }

    // With u sub-channels and the longest travel time T steps the delay
    // lines take at most (nSub + 2) (2T + 3) positions (u stays below T + 1):
    // the longest channel follows from the slowest velocity of the ladder.
    double slowest = 0.0;  // [m/s]
    for (int k = 1; k <= w.ladder.K; ++k)
        if (w.ladder.v[k] > 0.0 && (slowest == 0.0 || w.ladder.v[k] < slowest)) slowest = w.ladder.v[k];
    // Solves (nSub + 2) (2T + 3) = kMaxChannelPositions for T, the longest travel time in steps.
    const double longestSteps = std::max(0.0, (kMaxChannelPositions / (nSub + 2.0) - 3.0) / 2.0);
    w.longestLength = slowest > 0.0 ? longestSteps * dt * 60.0 * slowest : HUGE_VAL;
    w.fits = c.L <= w.longestLength;
    // A channel that is too long returns with the ladder but without sub-channels, delays or state
    // arrays, so callers must look at `fits` first.
    if (!w.fits) return w;

    // Sub-channels: within one of them the travel times of the smallest and
    // the largest discharge differ by at most one time step.
    int u = 1;
    while (w.ladder.t[w.ladder.K] / u + dt / 60.0 < w.ladder.t[1] / u) ++u;
    w.u = u;

    int longest = 0;
    for (int k = 1; k <= w.ladder.K; ++k) {
        // The delay of one sub-channel in sub-intervals, cut to a whole number: 9 h, u 8, a step
        // of 60 min and nSub 4 give 4.5, stored as 4.
        w.ladder.delay[k] = static_cast<int>(w.ladder.t[k] / u / dt * 60.0 * nSub);
        longest = std::max(longest, w.ladder.delay[k]);
    }
    w.E = (longest + nSub) * u;

    const std::size_t channels = static_cast<std::size_t>(u) + 2;
    w.state.readPosition.assign(channels, 0);
    w.state.qvzuq.assign(channels, 0.0);
    w.state.Qaus.assign(channels * static_cast<std::size_t>(nSub + 2), 0.0);
    w.state.QausFlood.assign(w.state.Qaus.size(), 0.0);
    return w;
}

int findTableLevel(const ChannelDischargeTable& table, double qmin, double step, double x, double dt) {
    if (!(step > 0.0)) return 1;
    // The lower bound keeps the logarithm defined when there is no flow. At 60 min, 0.36 mm is 100
    // l/s/km2, the inverse of the qmm column.
    const double q = std::max(1e-7, 16666.668 / dt * x);  // mm per step to l/s/km2
    if (table.ladder.K >= 2 && q > table.ladder.q[static_cast<std::size_t>(table.ladder.K - 1)]) return table.ladder.K;
    // Counts the steps above qmin and rounds up; as row 1 is qmin itself, this is the row just
    // below q. With qmin 1, tenfold steps and K 5, q 50 gives 1.7 and so row 2, which holds 10.
    const double row = std::ceil(std::log(q / qmin) / step);
    // Catches flows up to qmin as well as a NaN.
    if (!(row >= 1.0)) return 1;
    // The comparison is made in double, before the cast, so a huge row number cannot overflow the
    // int.
    return row < table.ladder.K ? static_cast<int>(row) : table.ladder.K;
}

bool writeWqTableFile(const std::string& fileName, const std::string& headLine, const ChannelDischargeTable& w,
                      const ChannelValues& c, double qmin, double qmax, double intervals) {
    std::FILE* f = std::fopen(outputTarget(fileName, "water-level/discharge table").c_str(), "wt");
    if (!f) return false;
    const double root = c.rootOfSlope();
    std::fputs(headLine.c_str(), f);
    std::fputs("input parameters from the control file:\n", f);
    std::fputs("------------------------------------------\n", f);
    std::fprintf(f, "storage constant mean channel [h] : %7.2f\n", c.kh);
    std::fprintf(f, "storage constant flood plain [h]  : %7.2f\n", c.kv);
    std::fprintf(f, "width of the mean channel [m]     : %7.2f\n", c.Bm);
    std::fprintf(f, "width of flood plains  [m]        : %7.2f\n", c.Bv);
    std::fprintf(f, "depth of mean channel  [m]        : %7.2f\n", c.Tm);
    std::fprintf(f, "Manning-coef. mean chan[m^(1/3)/s]: %7.2f\n", c.Mm);
    std::fprintf(f, "Manning-ceof. flood pl.[m^(1/3)/s]: %7.2f\n", c.Mv);
    // Squaring the root prints the slope the calculation used, including the fallback.
    std::fprintf(f, "slope angle            [1/1]      : %7.4f\n", root * root);
    std::fprintf(f, "channel length         [m]        : %7.1f\n", c.L);
    std::fprintf(f, "catchment area         [km^2]     : %7.2f\n", c.AE);
    std::fprintf(f, "min. spec. discharge   [l/s/km^2] : %7.1f\n", qmin);
    std::fprintf(f, "max. spec. discharge   [l/s/km^2] : %7.1f\n", qmax);
    std::fprintf(f, "intervals for w-q-table[-]        : %7.0f\n", intervals + 1.0);
    std::fprintf(f, "sub-intervals (time)   [-]        : %7d  \n", w.nSub);
    std::fprintf(f, "number of sub-channels            : %7.0f\n", w.u);
    std::fprintf(f, "total number of storage elements  : %7d  \n", w.E + w.nSub);
    const std::string rule(79, '-');
    std::fprintf(f, "%s\n", rule.c_str());
    std::fputs("  #    q      q       Q     dm    df     v      vm     vf     t   delta   Qm/Q \n", f);
    std::fputs("     [mm]  l/s/km2 [m^3/s]  [m]   [m]   [m/s]  [m/s]  [m/s]  [h]  [Int]   [1/1]\n", f);
    std::fprintf(f, "%s\n", rule.c_str());
    for (int k = 1; k <= w.ladder.K; ++k)
        std::fprintf(f, "%3d  %5.3f %6.1f %7.2f  %5.2f %5.2f %5.2f  %5.2f  %5.2f  %5.2f  %3d   %5.3f\n", k,
                     w.ladder.qmm[k], w.ladder.q[k], w.ladder.Q[k], w.ladder.dm[k], w.ladder.df[k], w.ladder.v[k],
                     w.ladder.vm[k], w.ladder.vf[k], w.ladder.t[k], w.ladder.delay[k], w.ladder.share[k]);
    // The result is true only if both the writes and the close succeeded; the error flag has to be
    // read before the stream is closed.
    const bool written = !std::ferror(f);
    return std::fclose(f) == 0 && written;
}
