// The routing step of one section: local runoff, then every channel through
// its delay lines and linear storages, summed into the section outflow.
#include <algorithm>
#include <cmath>

#include "framework/hydrology/tracer_substance.h"
#include "routing/routing_section.h"
#include "routing/sub_channel.h"

// Routes one step of a section and sums up what its channels hold. Local runoff starts the sum in
// Y_; routeChannel then takes each channel's input from the flow arrays into X_, passes it through
// the sub-channels and mixes it into Y_. Row 0 is water, the other rows are concentrations, and
// column 0 stays unused. The abstractions work on the section outflow, so it must be in the flow
// arrays before they run, and the reservoirs come last because they need the abstracted amount.
void RoutingSection::routeStep(StepDate date) {
    RoutingFlowArrays& F = *flows_;
    const int T = tgIndex_;
    const std::size_t width = static_cast<std::size_t>(nSub_) + 1;
    const auto Y = [&](int t, int k) -> double& { return Y_[static_cast<std::size_t>(t) * width + k]; };

    // Local runoff of the section's own subbasin.
    for (int k = 1; k <= nSub_; ++k) {
        // Assigning here, not adding, clears the previous step's sum. Only water is weighted;
        // concentrations do not depend on the area.
        Y(0, k) = F.J(0, k, T) * weights_[0];
        for (int t = 1; t < rows_; ++t) Y(t, k) = F.J(t, k, T);
    }
    for (int ci = 1; ci <= channelCount(); ++ci) routeChannel(ci);
    writeSectionOutflow();
    abstract(date);
    storeInReservoirs(date);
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
        // deliver sets the same rate in each sub-interval, so the first one stands for the whole
        // step.
        for (int t = 0; t < rows_; ++t) F.I(t, d) = F.J(t, 1, d);
    }
    // Must precede the input loop, which reads the mixture from the flow arrays at index d.
    if (c.kind == kSumtrib) mixSumtribInput(c);
    // Channel input.
    double observed = 0.0;
    // SUMTRIB channels are left out because mixSumtribInput already applies observed values per
    // subbasin.
    const bool preset = c.kind == kOL && observedValue(d, observed);
    for (int k = 1; k <= nSub_; ++k) {
        X(0, k) = preset ? observed : F.J(0, k, d);
        for (int t = 1; t < rows_; ++t) X(t, k) = F.J(t, k, d);
    }
    // When bypassed, X still holds the input, which joins the section outflow as it is.
    if (!c.bypassed) routeSubChannels(ci);

    // The channel's outflow joins the section outflow.
    double factor = 0.0;
    // The factor converts mm over the channel's area to mm over the TG area / divisor: an inflow
    // area of 5 with TG area 20 and divisor 2 gives 0.5.
    if (c.kind == kInflow)
        factor = c.values.AE / tgArea_ * divisor_;
    else if (c.kind == kOL)
        factor = weights_[static_cast<std::size_t>(ci)] / A1[static_cast<std::size_t>(d)];
    else
        factor = divisor_ / A0[static_cast<std::size_t>(T)] * c.shareSum;
    for (int k = 1; k <= nSub_; ++k) {
        const double a = X(0, k) * factor;
        // Mixing needs the water amount from before this channel; adding a to Y(0, k) first would
        // count it twice.
        for (int t = 1; t < rows_; ++t) Y(t, k) = mixConcentrations(Y(t, k), X(t, k), Y(0, k), a);
        Y(0, k) += a;
    }
}

// Water is averaged by area share, concentrations by water amount. Shares 0.2 and 0.3 with 5 and
// 10 mm give (1 + 3) / 0.5 = 8 mm; concentrations 2 and 6 give (2 * 1 + 6 * 3) / 4 = 5.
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
        // Written only after the loop over the subbasins, so an entering index equal to d is still
        // read with its own outflow.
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
        // Weighted by flow: water 1 and 3 with concentrations 10 and 20 gives 17.5. Without
        // outflow the concentration is 0.
        if (total > 0.0)
            for (int k = 1; k <= nSub_; ++k) c += Y(0, k) / total * Y(t, k);
        F.I(t, T) = c;
    }
    // Sub-interval values are in mm per step, so the step value is their mean, not their sum.
    F.I(0, T) = total / nSub_;
}

void RoutingSection::routeSubChannels(int ci) {
    Channel& c = channels_[static_cast<std::size_t>(ci)];
    SubChannelRecords r;
    r.table = &c.table;
    r.mainFactor = c.rm;
    r.floodFactor = c.rf;
    r.qmin = context_.qmin;
    r.ladderStep = c.step;
    r.dt = dt_;
    r.nSub = nSub_;
    r.rows = rows_;
    for (int t = 0; t < rows_; ++t) lineRows_[static_cast<std::size_t>(t)] = flows_->B(t, c.source);
    r.buffer = lineRows_.data();
    // The kernel works in place on X_, which is how the outflow gets back to routeChannel.
    r.flow = X_.data();
    r.halfTime = halfTimes_.data();
    r.decay = decay_.data();
    // The outflow of a sub-channel is the input of the next one downstream.
    for (int s = c.table.subChannels(); s >= 1; --s) routeSubChannel(r, s);
}

double RoutingSection::storedVolume() const {
    const std::vector<double>& A0 = *context_.area0;
    const std::vector<double>& A1 = *context_.area1;
    const double sectionArea = A0[static_cast<std::size_t>(tgIndex_)] / A1[static_cast<std::size_t>(tgIndex_)];
    double volume = 0.0;
    for (int ci = 1; ci <= channelCount(); ++ci) {
        const Channel& c = channels_[static_cast<std::size_t>(ci)];
        // A bypassed channel is not routed, so its delay line must not count as stored water.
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
        double held = 0.0;
        for (int s = 1; s <= w.subChannels(); ++s) held += subChannelStorage(w, b, s, c.rm, c.rf, nSub_);
        // As with the step outflow, the sum over sub-intervals is divided by their number to get
        // mm.
        volume += factor * held / nSub_;
    }
    // Reservoirs [m3] as [mm] over the catchment.
    for (const auto& r : reservoirs_) volume += r->volume() / (A0[0] * 1000.0);
    // 1 mm over 1 km2 is 1000 m3, so 50000 m3 in a reservoir adds 0.5 mm for a catchment of 100
    // km2.
    return volume;
}
