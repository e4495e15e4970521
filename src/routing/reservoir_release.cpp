// The release of a reservoir in one step, in sub-steps of dTmin: by its
// operating rules, or through the channel of a hydraulic connection.
#include <algorithm>
#include <cmath>

#include "routing/abstraction.h"
#include "routing/reservoir.h"

double Reservoir::manningStrickler(double W, double y, double J, double kst) {
    if (!(y > 0.0) || J == 0.0) return 0.0;
    const double area = W * y;
    const double Q = kst * area * std::pow(area / (2.0 * y + W), 2.0 / 3.0) * std::sqrt(std::fabs(J));
    return J < 0.0 ? -Q : Q;
}

double Reservoir::computeRelease(Abstraction* const* abstractions, int count, double inflow, double dt, StepDate date) {
    accumulated_.assign(static_cast<std::size_t>(count), 0.0);
    const double mean = connection_ ? releaseByConnection(abstractions, count, inflow, dt, date)
                                    : releaseByRules(abstractions, count, inflow, dt, date);
    for (int a = 0; a < count; ++a)
        if (abstractions[a]->mode() == Abstraction::kInternFromReservoir)
            abstractions[a]->setDeliveredRate(accumulated_[static_cast<std::size_t>(a)] / (60.0 * dt));
    return mean;
}

double Reservoir::releaseByRules(Abstraction* const* abstractions, int count, double inflow, double dt, StepDate date) {
    const double step = dTmin_;
    const int S = static_cast<int>(60.0 * dt / step);
    const RuleBlend b = rules_.blend(dayOfYearWithoutLeap(date.month, date.day));
    // Running mean of the volume over the window.
    const int window = static_cast<int>(recent_.size());
    recent_[static_cast<std::size_t>(recentNext_)] = state_[0];
    recentNext_ = (recentNext_ + 1) % window;
    recentCount_ = std::min(recentCount_ + 1, window);
    double E = state_[0];
    if (recentCount_ >= 2) {
        double sum = 0.0;
        for (int j = 0; j < recentCount_; ++j)
            sum += recent_[static_cast<std::size_t>((recentNext_ - 1 - j + window) % window)];
        E = sum / recentCount_;
    }
    const bool active = !rules_.empty() && rules_.active(b.governing, date);
    const double cap = rules_.empty() ? -1.0 : rules_.cap(b);
    double V = state_[0];
    double mean = 0.0;
    for (int s = 0; s < S; ++s) {
        V += inflow * step;
        const double L = runningAvg_ > 1 ? E : V;
        double release = 0.0;
        if (rules_.empty())
            release = 0.0;
        else if (!rules_.flowIndex() && V > rules_.key(rules_.rows()))
            release = lake_ ? spill(V, inflow, b) : inflow;  // above the table the inflow passes on
        else if (active)
            release = rules_.evaluate(L, b);
        if (cap > 0.0) release = std::min(release, cap);
        // Never below 0, never more than the water there is.
        release = std::max(0.0, std::min(release, std::max(0.0, V) / step));
        V -= step * release;
        mean += release / S;
        for (int a = 0; a < count; ++a) {
            Abstraction& al = *abstractions[a];
            if (al.mode() != Abstraction::kInternFromReservoir) continue;
            const double before = runningAvg_ > 1 ? E : V;
            double amount = al.evaluateWeeklyRule(before, date) * step;
            // An abstraction leaves at least 90 % of the volume it saw.
            amount = std::max(0.0, std::min(amount, V - 0.9 * before));
            V -= amount;
            accumulated_[static_cast<std::size_t>(a)] += amount;
        }
    }
    return mean;
}

double Reservoir::spill(double V, double inflow, const RuleBlend& b) const {
    // A lake above its rule table releases along the table's last slope,
    // and at least its inflow once it stands 0.5 m above the spill level
    // (the table level of the entry numbered like the rule rows).
    const double release = rules_.extrapolate(V, b);
    const double spillLevel = table_.level(std::min(rules_.rows(), table_.size() - 1));
    return inflow > release && volumeToLevel(V) > spillLevel + 0.5 ? inflow : release;
}

double Reservoir::releaseByConnection(Abstraction* const* abstractions, int count, double inflow, double dt,
                                      StepDate date) {
    const double step = dTmin_;
    const int S = static_cast<int>(60.0 * dt / step);
    const double A = area_;
    const double Ht = target_ ? target_->level() : 0.0;
    const double h0 = level_;
    const double z = bottom_;
    double h = level_;
    double V = state_[0];
    double mean = 0.0;
    for (int s = 0; s < S; ++s) {
        V += inflow * step;
        if (A > 0.0) h += inflow * step / A;
        double y = 0.0, J = 0.0;
        if (h > z && Ht > z) {
            J = (h - Ht) / length_;
            y = J > 0.0 ? h - z : Ht - z;
        } else if (h > z) {
            J = (h - z) / length_;
            y = h - z;
        } else if (Ht > z) {
            J = (z - Ht) / length_;
            y = Ht - z;
        }
        // Water flowing back from the target is not taken from it: the
        // connection only releases.
        double Q = std::max(0.0, manningStrickler(width_, y, J, kst_));
        if (A > 0.0) h -= step * Q / A;
        if (A > 0.0 && h < z && h0 > z) {
            Q = std::max(0.0, Q - (z - h) * A / step);
            h = z;
        }
        // Never more than the water there is; the deficit is not carried on.
        Q = std::min(Q, std::max(0.0, V) / step);
        V -= Q * step;
        mean += Q / S;
        for (int a = 0; a < count; ++a) {
            Abstraction& al = *abstractions[a];
            if (al.mode() != Abstraction::kInternFromReservoir) continue;
            double amount = al.evaluateWeeklyRule(V, date) * step;
            amount = std::max(0.0, std::min(amount, V));
            V -= amount;
            accumulated_[static_cast<std::size_t>(a)] += amount;
        }
    }
    return mean;
}
