// The weighted statistic of a series of values with data, as the header of
// a binary grid file gives it: weight, minimum, maximum, sum, mean and
// standard deviation.
#ifndef KORVO_FRAMEWORK_RUNNING_STATISTIC_H
#define KORVO_FRAMEWORK_RUNNING_STATISTIC_H

class RunningStatistic {
public:
    // Empty; values not above nodata + 1 (nodata and NaN) are skipped.
    explicit RunningStatistic(double nodata) : nodata_(nodata) {}

    // Counts value x weight when value > nodata + 1.
    void add(double value, double weight);
    // Mean -9999 without weight; standard deviation -9999 up to a weight of 2.
    // Minimum and maximum are 0 while nothing has been counted.
    void get(double& weight, double& minimum, double& maximum, double& sum, double& mean,
             double& standardDeviation) const;

private:
    double nodata_;
    double weight_ = 0.0;
    double minimum_ = 0.0;
    double maximum_ = 0.0;
    double sum_ = 0.0;
    double sumOfSquares_ = 0.0;
    bool started_ = false;  // a value has been counted (minimum and maximum are set)
};

#endif
