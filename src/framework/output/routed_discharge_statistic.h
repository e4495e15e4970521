// Zone statistic of routed discharge: one column per subbasin and no
// catchment column; a second statistic-file record carries the observed
// discharge; at the end a goodness-of-fit summary (R-square and its
// bias-corrected variant of linear and logarithmic discharge, for time
// shifts of -10 to +10 steps) is appended to the file.
#ifndef KORVO_FRAMEWORK_ROUTED_DISCHARGE_STATISTIC_H
#define KORVO_FRAMEWORK_ROUTED_DISCHARGE_STATISTIC_H

#include <string>
#include <vector>

#include "framework/output/zone_statistic.h"
#include "framework/run/calendar.h"

class RoutedDischargeStatistic : public ZoneStatistic {
public:
    static constexpr int kShifts = 21;             // time shifts -10..+10 [steps]
    static constexpr double kUndefined = -9999.0;  // a measure without pairs or variance to compare

    // A ZoneStatistic without weight grid and with precision 5.
    // lineThreeValues: per zone index 0..zoneCount (the routing passes its
    // area values), written in the third header line; read at writeHeader.
    RoutedDischargeStatistic(DiagnosticsStream* diagnostics, ZoneRecord*& zoneTable, const double* lineThreeValues,
                             int zoneCount, int statcode, std::string& fileName, const std::string& directory,
                             int listedCount, const int* listedCodes);
    // Pending rows are written by the ZoneStatistic destructor.
    ~RoutedDischargeStatistic() override;

    // Header without the catchment column; registers the statistic and, in
    // the next record when that one is free too, the observed discharge.
    // Result: the index of the record registered last; 0 when off, -1 when
    // no record was free.
    int writeHeader(const std::string& variable, const std::string& module, StatisticFileRecord* records,
                    int number) override;
    // Appends the pending rows and the summary. Each argument holds kShifts
    // arrays (shift -10 first); array s holds for zone index l (1..zoneCount)
    // the six sums at 6l..6l+5: pairs, sum of errors, sum of squared errors,
    // observations, sum of observations, sum of squared observations.
    // The bias-corrected linear value of shift 0 also goes into each column
    // zone's record: `area` 1, `cellCount` the value.
    virtual void writeSummary(const double* const* linear, const double* const* logarithmic);
    // endStep without the catchment column; a row's date is also the date of
    // the observed-discharge record.
    virtual void endStepWithoutTotal(StepDate date);

    // Observed discharge per column, registered for others to read and fill.
    std::vector<double>& observedValues() { return observedValues_; }

    // 1 - (error variance) / (observed variance) of six sums as above; with
    // biasCorrected the error variance is taken about the mean error.
    // kUndefined with 2 pairs or fewer, or without observed variance
    // (2 observations or fewer, or all equal).
    static double goodnessOfFit(const double* sums, bool biasCorrected);

private:
    const double* lineThreeValues_ = nullptr;
    std::vector<double> observedValues_;
    std::vector<double> observedSecond_;
    std::string observedTitle_;
    StatisticFileRecord* observedRecord_ = nullptr;
};

#endif
