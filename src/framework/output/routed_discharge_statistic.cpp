/*
 * Extends a zone statistic by an observed series and a closing goodness-of-fit table. The header
 * must be written before the steps are closed, since it finds the record whose date each closed
 * step then updates. At the end the summary turns sums gathered by the caller into one value per
 * shift and zone. A statistic that is off allocates no observed arrays and writes neither header
 * nor summary.
 */
#include "framework/output/routed_discharge_statistic.h"

#include <cstdio>

#include "framework/run/ctrl_c_handler.h"

RoutedDischargeStatistic::RoutedDischargeStatistic(DiagnosticsStream* diagnostics, ZoneRecord*& zoneTable,
                                                   const double* lineThreeValues, int zoneCount, int statcode,
                                                   std::string& fileName, const std::string& directory, int listedCount,
                                                   const int* listedCodes)
    : ZoneStatistic(diagnostics, nullptr, 1, 1, zoneTable, zoneCount, statcode, 5, fileName, directory, listedCount,
                    listedCodes, false),
      lineThreeValues_(lineThreeValues) {
    if (!active_) return;
    // Sized once here: writeHeader hands out raw pointers to both arrays, so callers may fill the
    // observed values but must not resize them.
    observedValues_.assign(static_cast<std::size_t>(valueColumns_), 0.0);
    observedSecond_.assign(static_cast<std::size_t>(valueColumns_), 0.0);
    observedTitle_ = "observed Runoff";
}

RoutedDischargeStatistic::~RoutedDischargeStatistic() = default;

int RoutedDischargeStatistic::writeHeader(const std::string& variable, const std::string& module,
                                          StatisticFileRecord* records, int number) {
    if (!active_) return 0;
    int index = writeHeaderLines(variable, module, records, number, lineThreeValues_);
    // Only the record directly after the statistic's own is tried. With number 200 and index 199
    // there is none, and the observed series stays unregistered.
    if (index >= 0 && index + 1 < number && records[index + 1].isFree()) {
        ++index;
        registerIn(records[index], observedValues_.data(), observedSecond_.data(), &observedTitle_);
        observedRecord_ = &records[index];
    }
    return index;
}

void RoutedDischargeStatistic::endStepWithoutTotal(StepDate date) {
    if (!closeStep(date) || !observedRecord_) return;
    observedRecord_->setDate(date);
}

double RoutedDischargeStatistic::goodnessOfFit(const double* s, bool biasCorrected) {
    const double pairs = s[0], errorSum = s[1], squaredErrors = s[2];
    const double observations = s[3], observedSum = s[4], squaredObserved = s[5];
    if (pairs <= 2 || observations <= 2) return kUndefined;
    // Sample variance from running sums: observations 1, 2, 3 give (14 - 6 * 6 / 3) / 2 = 1.
    const double observedVariance = (squaredObserved - observedSum * observedSum / observations) / (observations - 1);
    // The negated test also rejects NaN, besides zero and a slightly negative rounding result.
    if (!(observedVariance > 0.0)) return kUndefined;
    // Three errors of 1 against an observed variance of 1 give 3 / 2 = 1.5 and a result of -0.5;
    // with bias correction the variance is 0 and the result 1.
    const double errorVariance =
        (biasCorrected ? squaredErrors - errorSum * errorSum / pairs : squaredErrors) / (pairs - 1);
    return 1.0 - errorVariance / observedVariance;
}

void RoutedDischargeStatistic::writeSummary(const double* const* linear, const double* const* logarithmic) {
    if (!active_) return;
    // Pending rows must reach the file before the summary is appended below them.
    flushRows();
    struct Block {
        const char* label;
        const char* shiftZeroLabel;
        const double* const* sets;
        bool biasCorrected;
    };
    const Block blocks[] = {
        {"lin. R-square", "LIN. R-SQUARE", linear, false},
        {"log. R-square", "LOG. R-SQUARE", logarithmic, false},
        {"coeff.var.lin", "COEFF.VAR.LIN", linear, true},
        {"coeff.var.log", "COEFF.VAR.LOG", logarithmic, true},
    };
    const char* dashes = "----------------------\n";
    const std::vector<int>& zones = columnZones();
    ZoneRecord* table = this->zones();

    CtrlCIgnored ctrlC(installCtrlCHandler);
    openFile("a+");
    for (const Block& block : blocks) {
        // Recognised by position, so reordering the blocks requires changing this index.
        const bool linearBiasCorrected = &block == &blocks[2];
        std::fputs(dashes, file());
        for (int s = 0; s < kShifts; ++s) {
            // s = 0, 10 and 20 give shifts -10, 0 and 10.
            const int shift = s - (kShifts - 1) / 2;
            std::fprintf(file(), "%s\t%d", shift == 0 ? block.shiftZeroLabel : block.label, shift);
            for (int zone : zones) {
                // A missing block or shift array prints kUndefined for each zone and keeps the
                // table complete.
                const double* sets = block.sets ? block.sets[s] : nullptr;
                const double value = sets ? goodnessOfFit(sets + 6 * zone, block.biasCorrected) : kUndefined;
                std::fprintf(file(), "\t%.*lf", precision_ - 1, value);
                if (shift == 0 && linearBiasCorrected && table) {
                    // Replaces the sums held in the zone's record; kUndefined is stored too when
                    // no measure could be formed.
                    table[zone].area = 1.0;
                    table[zone].cellCount = value;
                }
            }
            std::fputs("\n", file());
        }
    }
    std::fputs(dashes, file());
    closeFile();
}
