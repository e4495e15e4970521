// The routing step of one section: local runoff, then every channel through
// its delay lines and linear storages, summed into the section outflow.
#include <algorithm>
#include <cmath>

#include "framework/tracer_substance.h"
#include "routing/routing_section.h"

void RoutingSection::routeStep(int year, int month, int day, int hour) {
    RoutingFlowArrays& F = *flows_;
    const int T = tgIndex_;
    const std::size_t width = static_cast<std::size_t>(nSub_) + 1;
    const auto Y = [&](int t, int k) -> double& { return Y_[static_cast<std::size_t>(t) * width + k]; };

    // Local runoff of the section's own subbasin.
    for (int k = 1; k <= nSub_; ++k) {
        Y(0, k) = F.J(0, k, T) * weights_[0];
        for (int t = 1; t < rows_; ++t) Y(t, k) = F.J(t, k, T);
    }
    for (int ci = 1; ci <= channelCount(); ++ci) routeChannel(ci);
    writeSectionOutflow();
    abstract(year, month, day, hour);
    storeInReservoirs(year, month, day, hour);
}

void RoutingSection::routeChannel(int ci) {
    RoutingFlowArrays& F = *flows_;
    const int T = tgIndex_;
    const std::size_t width = static_cast<std::size_t>(nSub_) + 1;
    const auto Y = [&](int t, int k) -> double& { return Y_[static_cast<std::size_t>(t) * width + k]; };
    const auto X = [&](int t, int k) -> double& { return X_[static_cast<std::size_t>(t) * width + k]; };
    const std::vector<double>& A0 = *context_.area0;
    const std::vector<double>& A1 = *context_.area1;
    Channel& c = channels_[static_cast<std::size_t>(ci)];
    const int d = c.source;
    if (c.kind == kInflow && inflows_[static_cast<std::size_t>(ci - nOL_ - nSumtrib_)].mode == kInflowIntern) {
        // The abstraction that feeds the inflow delivered [m3/s].
        for (int k = 1; k <= nSub_; ++k) F.J(0, k, d) = convertM3sToMm(F.J(0, k, d), c.values.AE);
        for (int t = 0; t < rows_; ++t) F.I(t, d) = F.J(t, 1, d);
    }
    if (c.kind == kSumtrib) mixSumtribInput(c);
    // Channel input.
    double observed = 0.0;
    const bool preset = c.kind == kOL && observedValue(d, observed);
    for (int k = 1; k <= nSub_; ++k) {
        X(0, k) = preset ? observed : F.J(0, k, d);
        for (int t = 1; t < rows_; ++t) X(t, k) = F.J(t, k, d);
    }
    if (!c.bypassed)
        for (int s = c.table.subChannels(); s >= 1; --s) translateAndRetain(ci, s);

    // The channel's outflow joins the section outflow.
    double factor = 0.0;
    if (c.kind == kInflow)
        factor = c.values.AE / tgArea_ * divisor_;
    else if (c.kind == kOL)
        factor = weights_[static_cast<std::size_t>(ci)] / A1[static_cast<std::size_t>(d)];
    else
        factor = divisor_ / A0[static_cast<std::size_t>(T)] * c.shareSum;
    for (int k = 1; k <= nSub_; ++k) {
        const double a = X(0, k) * factor;
        for (int t = 1; t < rows_; ++t) Y(t, k) = mixConcentrations(Y(t, k), X(t, k), Y(0, k), a);
        Y(0, k) += a;
    }
}

void RoutingSection::mixSumtribInput(const Channel& c) {
    RoutingFlowArrays& F = *flows_;
    const std::vector<double>& A0 = *context_.area0;
    const std::vector<double>& A1 = *context_.area1;
    const int d = c.source;
    for (int k = 1; k <= nSub_; ++k) {
        double shares = 0.0, amounts = 0.0;
        std::fill(tracerSums_.begin(), tracerSums_.end(), 0.0);
        for (int i : c.entering) {
            const double share = A0[static_cast<std::size_t>(i)] / A1[static_cast<std::size_t>(i)];
            double v = 0.0;
            if (!observedValue(i, v)) v = F.J(0, k, i);
            const double a = v * share;
            shares += share;
            amounts += a;
            for (int t = 1; t < rows_; ++t) tracerSums_[static_cast<std::size_t>(t)] += F.J(t, k, i) * a;
        }
        F.J(0, k, d) = shares > 0.0 ? amounts / shares : 0.0;
        for (int t = 1; t < rows_; ++t)
            F.J(t, k, d) = amounts != 0.0 ? tracerSums_[static_cast<std::size_t>(t)] / amounts : 0.0;
    }
}

void RoutingSection::writeSectionOutflow() {
    RoutingFlowArrays& F = *flows_;
    const int T = tgIndex_;
    const std::size_t width = static_cast<std::size_t>(nSub_) + 1;
    const auto Y = [&](int t, int k) -> double& { return Y_[static_cast<std::size_t>(t) * width + k]; };
    double total = 0.0;
    for (int k = 1; k <= nSub_; ++k) {
        for (int t = 0; t < rows_; ++t) F.J(t, k, T) = Y(t, k);
        total += Y(0, k);
    }
    for (int t = 1; t < rows_; ++t) {
        double c = 0.0;
        if (total > 0.0)
            for (int k = 1; k <= nSub_; ++k) c += Y(0, k) / total * Y(t, k);
        F.I(t, T) = c;
    }
    F.I(0, T) = total / nSub_;
}

// Sub-channel s of channel k0: the input X passes the delay line (its segment
// of the translation buffer, whose delay follows the discharge) and the two
// linear storages; X then holds the sub-channel's outflow.
void RoutingSection::translateAndRetain(int k0, int s) {
    Channel& c = channels_[static_cast<std::size_t>(k0)];
    RoutingFlowArrays& F = *flows_;
    ChannelDischargeTable& w = c.table;
    const int d = c.source;
    const int G = w.segmentLength();
    const int base = G * (s - 1);
    const std::size_t width = static_cast<std::size_t>(nSub_) + 1;
    const auto X = [&](int t, int k) -> double& { return X_[static_cast<std::size_t>(t) * width + k]; };
    const auto B = [&](int t) { return F.B(t, d); };

    double largest = X(0, 1);
    for (int k = 2; k <= nSub_; ++k) largest = std::max(largest, X(0, k));
    const int D = w.ladder.delay[static_cast<std::size_t>(findTableLevel(k0, largest))];
    for (int t = 1; t < rows_; ++t) {
        TracerSpec& tracer = context_.tracers[t];
        tracer.decayPerRoutingInterval =
            tracer.half_time > 0.0 ? std::exp((D * dt_ / nSub_ / 60.0 / 24.0) / (tracer.half_time * -1.442695041111))
                                   : 0.0;
    }
    const int q = nSub_ + 1 + base + D;
    int& r = w.state.readPosition[static_cast<std::size_t>(s)];
    std::vector<double>& held = w.state.contents[0];
    double& S = held[static_cast<std::size_t>(s)];
    // The delay grew: the gap is filled with the smaller of the last
    // buffered value and the new input; the sub-channel lends that water.
    if (r + 1 < q) {
        const bool fromBuffer = B(0)[r] < X(0, 1);
        const double fill = fromBuffer ? B(0)[r] : X(0, 1);
        S -= (q - r - 1) * fill;
        for (int t = 0; t < rows_; ++t) {
            const double value = fromBuffer ? B(t)[r] : X(t, 1);
            for (int p = r + 1; p < q; ++p) B(t)[p] = value;
        }
    }
    // The new input; where the delay shortened it overwrites water still in
    // the line, which the sub-channel keeps.
    for (int p = q; p < q + nSub_; ++p) {
        const int k = p - q + 1;
        if (p <= r) {
            const double old = B(0)[p];
            for (int t = 1; t < rows_; ++t)
                w.state.contents[static_cast<std::size_t>(t)][static_cast<std::size_t>(s)] =
                    mixConcentrations(w.state.contents[static_cast<std::size_t>(t)][static_cast<std::size_t>(s)], B(t)[p],
                                      S, old);
            S += old;
        }
        for (int t = 0; t < rows_; ++t) B(t)[p] = X(t, k);
    }
    // Advance by one step.
    for (int t = 0; t < rows_; ++t) {
        double* b = B(t);
        const double decay = t > 0 ? context_.tracers[t].decayPerRoutingInterval : 1.0;
        for (int p = base + 1; p <= base + G; ++p) b[p] = b[p + nSub_] * decay;
    }
    r = q - 1;

    // Retention: main channel and flood plain, each a linear storage per
    // sub-interval; the flood-plain share follows the discharge that enters.
    double entering = B(0)[base + 2];
    for (int p = base + 3; p <= base + nSub_ + 1; ++p) entering = std::max(entering, B(0)[p]);
    const double f = w.ladder.share[static_cast<std::size_t>(findTableLevel(k0, entering))];
    for (int k = 1; k <= nSub_; ++k) {
        const double in = B(0)[base + k];
        const double floodStore = w.floodOutflow(s, k);
        const double mainStore = w.outflow(s, k) - floodStore;
        const double mainOut = (1.0 - c.rm) * (1.0 - f) * in + c.rm * mainStore;
        const double floodOut = (1.0 - c.rf) * f * in + c.rf * floodStore;
        X(0, k) = mainOut + floodOut;
        w.outflow(s, k) = X(0, k);
        w.floodOutflow(s, k) = floodOut;
    }
    w.state.qvzuq[static_cast<std::size_t>(s)] = f;
}

double RoutingSection::storedVolume() const {
    const std::vector<double>& A0 = *context_.area0;
    const std::vector<double>& A1 = *context_.area1;
    const double sectionArea = A0[static_cast<std::size_t>(tgIndex_)] / A1[static_cast<std::size_t>(tgIndex_)];
    double volume = 0.0;
    for (int ci = 1; ci <= channelCount(); ++ci) {
        const Channel& c = channels_[static_cast<std::size_t>(ci)];
        if (c.bypassed) continue;
        const ChannelDischargeTable& w = c.table;
        double factor = 0.0;  // [mm over the catchment] per [mm of the channel's water]
        if (c.kind == kInflow)
            factor = c.values.AE / tgArea_ * A0[static_cast<std::size_t>(tgIndex_)];
        else if (c.kind == kOL)
            factor = weights_[static_cast<std::size_t>(ci)] / A1[static_cast<std::size_t>(c.source)] * sectionArea;
        else
            factor = c.shareSum;
        const double* b = flows_->B(0, c.source);
        const double cm = c.rm / (1.0 - c.rm);
        const double cf = c.rf / (1.0 - c.rf);
        double held = 0.0;
        for (int s = 1; s <= w.subChannels(); ++s) {
            const int base = w.segmentLength() * (s - 1);
            for (int p = base + nSub_ + 1; p <= w.state.readPosition[static_cast<std::size_t>(s)]; ++p) held += b[p];
            held += w.state.contents[0][static_cast<std::size_t>(s)];
            for (int k = 1; k <= nSub_; ++k) {
                const double flood = w.floodOutflow(s, k);
                held += cm * (w.outflow(s, k) - flood) + cf * flood;
            }
        }
        volume += factor * held / nSub_;
    }
    // Reservoirs [m3] as [mm] over the catchment.
    for (const auto& r : reservoirs_) volume += r->volume() / (A0[0] * 1000.0);
    return volume;
}
