// The abstractions of a section's step: each takes its share of the
// section outflow (or, behind reservoirs, of the last reservoir's volume)
// and removes it from the model or hands it to its internal inflow.
#include <algorithm>

#include "routing/routing_section.h"

void RoutingSection::abstract(StepDate date) {
    abstracted_ = 0.0;
    if (abstractions_.empty()) return;
    RoutingFlowArrays& F = *flows_;
    const int T = tgIndex_;
    // Behind reservoirs the abstractions take from the last one's volume.
    const double available = reservoirs_.empty()
                                 ? F.I(0, T)
                                 : convertM3sToMm(reservoirs_.back()->volume() / (dt_ * 60.0), tgArea_ / divisor_);
    // (0.06 dt / area per m3/s: exactly the volume over the area in mm.)
    for (auto& owned : abstractions_) {
        Abstraction& a = *owned;
        if (a.mode() == Abstraction::kInternFromReservoir) continue;
        const double x = a.computeAbstraction(abstracted_, available, date);
        U_[0] = a.toM3s(x);
        for (int t = 1; t < rows_; ++t)
            U_[static_cast<std::size_t>(t)] = reservoirs_.empty() ? F.I(t, T) : reservoirs_.back()->concentration(t);
        if (date.month > 0) a.addOutputRow(date, U_.data());
        if (a.feedsInflow()) deliver(a.number(), U_[0]);
        if (!reservoirs_.empty()) continue;
        // Taken from every sub-interval in proportion to its flow, so that
        // none turns negative.
        const double before = F.I(0, T);
        const double keep = before > 0.0 ? std::max(0.0, before - x) / before : 0.0;
        for (int k = 1; k <= nSub_; ++k) F.J(0, k, T) *= keep;
        F.I(0, T) = before * keep;
    }
}

void RoutingSection::deliver(int number, double rate) {
    RoutingFlowArrays& F = *flows_;
    const int e = context_.n + number;
    for (int k = 1; k <= nSub_; ++k) {
        F.J(0, k, e) = rate;
        for (int t = 1; t < rows_; ++t) F.J(t, k, e) = F.I(t, tgIndex_);
    }
    F.I(0, e) = rate;
}

void RoutingSection::storeInReservoirs(StepDate date) {
    if (reservoirs_.empty()) return;
    RoutingFlowArrays& F = *flows_;
    const int T = tgIndex_;
    const double area = tgArea_ / divisor_;
    // [mm per step] <-> [m3/s], each the exact inverse of the other.
    const double perMm = area / (0.06 * dt_);
    for (std::size_t r = 0; r < reservoirs_.size(); ++r) {
        Reservoir& sp = *reservoirs_[r];
        const double inflow = F.I(0, T) * perMm;
        const bool last = r + 1 == reservoirs_.size();
        const double withdrawn = last && date.month > 0 ? dt_ * 60.0 * abstracted_ * perMm : 0.0;
        for (int t = 1; t < rows_; ++t) tracerSums_[static_cast<std::size_t>(t)] = F.I(t, T);
        // The abstractions fed by a reservoir take from the last one, as the others do.
        sp.computeBalance(dt_, 0.0, withdrawn, tracerSums_.data(), inflow, abstractionList_.data(),
                          last ? static_cast<int>(abstractionList_.size()) : 0, date);
        for (Abstraction* a : abstractionList_) {
            if (!last || a->mode() != Abstraction::kInternFromReservoir) continue;
            U_[0] = a->deliveredRate();
            for (int t = 1; t < rows_; ++t) U_[static_cast<std::size_t>(t)] = sp.concentration(t);
            deliver(a->number(), U_[0]);
            if (date.year > 0) a->addOutputRow(date, U_.data());
        }
        F.I(0, T) = sp.release() / perMm;
        for (int t = 1; t < rows_; ++t) F.I(t, T) = sp.concentration(t);
        for (int k = 1; k <= nSub_; ++k)
            for (int t = 0; t < rows_; ++t) F.J(t, k, T) = F.I(t, T);
        if (date.month > 0) sp.addOutputRow(date);
    }
}

void RoutingSection::bypassChannelsFrom(int i) {
    for (int k = 1; k <= channelCount(); ++k) {
        Channel& c = channels_[static_cast<std::size_t>(k)];
        if (c.kind != kInflow && c.source == i) c.bypassed = true;
    }
}

void RoutingSection::flushOutputs() {
    for (auto& a : abstractions_) a->flushBuffer();
    for (auto& r : reservoirs_) r->flushBuffer();
}
