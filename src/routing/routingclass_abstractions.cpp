// The abstractions of a section's step: each takes its share of the
// section outflow (or, behind reservoirs, of the last reservoir's volume)
// and removes it from the model or hands it to its internal inflow.
#include <algorithm>

#include "routing/routingclass.h"

void routingclass::abstract(int year, int month, int day, int hour) {
    abstracted_ = 0.0;
    if (abstractions_.empty()) return;
    RoutingFlowArrays& F = *flows_;
    const int T = tgIndex_;
    const double available = F.I(0, T);
    for (auto& owned : abstractions_) {
        AL_class& a = *owned;
        if (a.mode() == AL_class::kInternFromReservoir) continue;
        const double x = a.computeAbstraction(abstracted_, available, year, month, day, hour);
        U_[0] = a.toM3s(x);
        for (int t = 1; t < rows_; ++t) U_[static_cast<std::size_t>(t)] = F.I(t, T);
        if (month > 0) a.addOutputRow(year, month, day, hour, U_.data());
        // Taken from every sub-interval in proportion to its flow, so that
        // none turns negative.
        const double before = F.I(0, T);
        const double keep = before > 0.0 ? std::max(0.0, before - x) / before : 0.0;
        for (int k = 1; k <= nSub_; ++k) F.J(0, k, T) *= keep;
        F.I(0, T) = before * keep;
        if (a.feedsInflow()) {
            const int e = context_.n + a.number();
            for (int k = 1; k <= nSub_; ++k) {
                F.J(0, k, e) = U_[0];
                for (int t = 1; t < rows_; ++t) F.J(t, k, e) = F.I(t, T);
            }
            F.I(0, e) = U_[0];
        }
    }
}

void routingclass::flushOutputs() {
    for (auto& a : abstractions_) a->flushBuffer();
}
