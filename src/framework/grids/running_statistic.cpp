/*
 * Keeps running weighted totals, so that the mean and standard deviation need no stored series.
 */
#include "framework/grids/running_statistic.h"

#include <cmath>

#include "framework/text/value_range.h"

void RunningStatistic::add(double value, double weight) {
    // Negated so that NaN, which fails every comparison, is skipped too; with nodata -9999, -9998
    // is skipped and -9997.5 counts.
    if (!(value > nodata_ + 1)) return;
    weight_ += weight;
    sum_ += value * weight;
    sumOfSquares_ += value * value * weight;
    widenRange(!started_, value, minimum_, maximum_);
    started_ = true;
}

void RunningStatistic::get(double& weight, double& minimum, double& maximum, double& sum, double& mean,
                           double& standardDeviation) const {
    weight = weight_;
    minimum = minimum_;
    maximum = maximum_;
    sum = sum_;
    mean = weight_ > 0 ? sum_ / weight_ : -9999.0;
    standardDeviation = -9999.0;
    if (weight_ > 2) {
        // Values 1, 2, 3 of weight 1 give (14 - 36 / 3) / 2 = 1.
        const double variance = (sumOfSquares_ - sum_ * sum_ / weight_) / (weight_ - 1);
        // Rounding can leave a tiny negative variance for equal values.
        standardDeviation = variance > 0 ? std::sqrt(variance) : 0.0;
    }
}
