#include "routing/sub_channel.h"

#include <algorithm>
#include <cmath>

double mixByMass(double c1, double c2, double a1, double a2) {
    const double sum = std::fabs(a1) + std::fabs(a2);
    return sum > 0.0 ? (c1 * std::fabs(a1) + c2 * std::fabs(a2)) / sum : 0.0;
}

namespace {

// Writes the step's input X[0..rows)[1..nSub] of sub-channel s into its delay
// line at the positions write .. write + nSub - 1 and returns the last
// position that then holds water. Before, the line holds water at
// base + nSub + 1 .. read (read the read position; the positions before it
// were taken by the last outflow). Every value written keeps its water: the
// sum over the line grows by the step's input exactly.
int translate(const SubChannelRecords& r, int s, int write) {
    const int nSub = r.nSub;
    const int read = r.table->state.readPosition[static_cast<std::size_t>(s)];
    const std::size_t width = static_cast<std::size_t>(nSub) + 1;
    const auto flow = [&](int t, int k) { return r.flow[static_cast<std::size_t>(t) * width + k]; };
    double* const* line = r.buffer;
    // The delay grew: the positions between the water in the line and the
    // new input take water of that input, shaped as the smaller of the last
    // buffered value and the first new one; the new values shrink so that
    // gap and input together hold what entered, nothing more.
    double scale = 1.0;
    if (read + 1 < write) {
        const int gap = write - read - 1;
        double input = 0.0;
        for (int k = 1; k <= nSub; ++k) input += flow(0, k);
        const double shape = std::min(line[0][read], flow(0, 1));
        double fill = 0.0;
        if (shape > 0.0 && input > 0.0) {
            scale = input / (input + gap * shape);
            fill = shape * scale;
        }
        for (int p = read + 1; p < write; ++p) {
            line[0][p] = fill;
            for (int t = 1; t < r.rows; ++t) line[t][p] = flow(t, 1);
        }
    }
    // The new input. Where the delay shortened, water still at a position
    // leaves with the value written there (tracers mixed by mass); water
    // beyond the new input stays where it is.
    for (int p = write; p < write + nSub; ++p) {
        const int k = p - write + 1;
        const double value = flow(0, k) * scale;
        const double old = p <= read ? line[0][p] : 0.0;
        for (int t = 1; t < r.rows; ++t)
            line[t][p] = p <= read ? mixByMass(flow(t, k), line[t][p], value, old) : flow(t, k);
        line[0][p] = value + old;
    }
    return std::max(read, write + nSub - 1);
}

}  // namespace

void routeSubChannel(const SubChannelRecords& r, int s) {
    ChannelDischargeTable& table = *r.table;
    const int nSub = r.nSub;
    const int segment = table.segmentLength();
    const int base = segment * (s - 1);
    const std::size_t width = static_cast<std::size_t>(nSub) + 1;
    const auto flow = [&](int t, int k) -> double& { return r.flow[static_cast<std::size_t>(t) * width + k]; };
    const auto level = [&](double discharge) {
        return static_cast<std::size_t>(findTableLevel(table, r.qmin, r.ladderStep, discharge, r.dt));
    };
    double* const* line = r.buffer;

    // The delay of the step follows the largest input.
    double largest = flow(0, 1);
    for (int k = 2; k <= nSub; ++k) largest = std::max(largest, flow(0, k));
    const int delay = table.ladder.delay[level(largest)];
    for (int t = 1; t < r.rows; ++t) {
        const double halfTime = r.halfTime[t];
        r.decay[t] =
            halfTime > 0.0 ? std::exp((delay * r.dt / nSub / 60.0 / 24.0) / (halfTime * -1.442695041111)) : 0.0;
    }
    // Translation, then the line advances by one step.
    const int last = translate(r, s, base + nSub + 1 + delay);
    for (int t = 0; t < r.rows; ++t) {
        double* b = line[t];
        const double decay = t > 0 ? r.decay[t] : 1.0;
        for (int p = base + 1; p <= base + segment; ++p) b[p] = b[p + nSub] * decay;
    }
    table.state.readPosition[static_cast<std::size_t>(s)] = last - nSub;

    // Retention: main channel and flood plain, each a linear storage per
    // sub-interval; the flood-plain share follows the discharge that enters.
    double entering = line[0][base + 2];
    for (int p = base + 3; p <= base + nSub + 1; ++p) entering = std::max(entering, line[0][p]);
    const double share = table.ladder.share[level(entering)];
    for (int k = 1; k <= nSub; ++k) {
        const double in = line[0][base + k];
        const double floodStore = table.floodOutflow(s, k);
        const double mainStore = table.outflow(s, k) - floodStore;
        const double mainOut = (1.0 - r.mainFactor) * (1.0 - share) * in + r.mainFactor * mainStore;
        const double floodOut = (1.0 - r.floodFactor) * share * in + r.floodFactor * floodStore;
        flow(0, k) = mainOut + floodOut;
        table.outflow(s, k) = flow(0, k);
        table.floodOutflow(s, k) = floodOut;
    }
    table.state.qvzuq[static_cast<std::size_t>(s)] = share;
}

double subChannelStorage(const ChannelDischargeTable& table, const double* waterBuffer, int s, double mainFactor,
                         double floodFactor, int nSub) {
    // A linear storage with outflow Q and factor r holds Q r / (1 - r).
    const double cm = mainFactor / (1.0 - mainFactor);
    const double cf = floodFactor / (1.0 - floodFactor);
    const int base = table.segmentLength() * (s - 1);
    double held = 0.0;
    for (int p = base + nSub + 1; p <= table.state.readPosition[static_cast<std::size_t>(s)]; ++p)
        held += waterBuffer[p];
    for (int k = 1; k <= nSub; ++k) {
        const double flood = table.floodOutflow(s, k);
        held += cm * (table.outflow(s, k) - flood) + cf * flood;
    }
    return held;
}
