#include "framework/output/zone_statistic.h"

#include <algorithm>
#include <new>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/grids/grid_reader.h"
#include "framework/run/ctrl_c_handler.h"

namespace {

constexpr int kCatchmentOnlyLayoutColumns = 2;  // values a catchment-only row is laid out for

}  // namespace

void requireStatisticCode(DiagnosticsStream* diagnostics, const std::string& owner, int code) {
    const int mode = code / 1000;
    if (code <= 1000 || (mode >= 1 && mode <= 6 && code % 1000 >= 1)) return;
    failWithEntry(diagnostics, exit_code::kControlFileError, "FATAL: error in control file, statistic code ", code,
                  " of ", owner,
                  ": it must be 1000 or less (off) or mode 1..6 (thousands) with an interval of 1..999 steps");
}

ZoneStatistic::ZoneStatistic(DiagnosticsStream* diagnostics, Grid weightGrid, int weightRows, int weightColumns,
                             ZoneRecord*& zoneTable, int zoneCount, int statcode, int precision, std::string& fileName,
                             const std::string& directory, int listedCount, const int* listedCodes)
    : ZoneStatistic(diagnostics, weightGrid, weightRows, weightColumns, zoneTable, zoneCount, statcode, precision,
                    fileName, directory, listedCount, listedCodes, true) {}

ZoneStatistic::ZoneStatistic(DiagnosticsStream* diagnostics, Grid weightGrid, int weightRows, int weightColumns,
                             ZoneRecord*& zoneTable, int zoneCount, int statcode, int precision, std::string& fileName,
                             const std::string& directory, int listedCount, const int* listedCodes,
                             bool withTotalColumn)
    : diagnostics_(diagnostics),
      hasTotalColumn_(withTotalColumn),
      zoneTable_(&zoneTable),
      weightGrid_(weightGrid),
      weightRows_(weightRows),
      weightColumns_(weightColumns) {
    if (statcode <= 1000) return;  // off

    prefixPath(directory, fileName);
    table_.configure(diagnostics_, fileName, 0, 0, 0, precision);
    table_.setRole("statistics table");
    zoneCount_ = std::max(zoneCount, 0);
    precision_ = precision;
    mode_ = statcode / 1000;
    interval_ = statcode % 1000;

    // Listed codes must come in the order of the zone codes: code j is
    // searched among the zones from index j upward.
    const int listed = listedCodes ? std::clamp(listedCount, 0, zoneCount_) : 0;
    std::vector<int> listedZones(static_cast<std::size_t>(listed) + 1, 0);
    const ZoneRecord* table = zoneTable;
    for (int j = 1; j <= listed; ++j) {
        for (int k = j; table && k <= zoneCount_ && listedZones[static_cast<std::size_t>(j)] == 0; ++k)
            if (table[k].code == listedCodes[j]) listedZones[static_cast<std::size_t>(j)] = k;
        if (listedZones[static_cast<std::size_t>(j)] == 0) {
            failWithEntry(diagnostics_, exit_code::kNoMemory,
                          "FATAL: there is a code in the output list which no zone exists for (", listedCodes[j], ")");
        }
    }

    // Zone columns, then the catchment column; modes 1, 3 and others: the catchment only.
    // A buffered row is laid out for `layoutColumns` values and its date:
    // every zone or every listed zone and the catchment, or two values for the
    // catchment-only modes 1 and 3 (65536 rows in the buffer).
    int layoutColumns = listed + 1;
    if (mode_ == 2 || mode_ == 4) {
        for (int k = 1; k <= zoneCount_; ++k) columnZones_.push_back(k);
        layoutColumns = zoneCount_ + 1;
    } else if (mode_ == 5 || mode_ == 6) {
        columnZones_.assign(listedZones.begin() + 1, listedZones.end());
    } else if (mode_ == 1 || mode_ == 3) {
        layoutColumns = kCatchmentOnlyLayoutColumns;
    }
    valueColumns_ = static_cast<int>(columnZones_.size()) + (hasTotalColumn_ ? 1 : 0);
    // The discharge statistic lays out one value less (no catchment column).
    table_.configure(diagnostics_, fileName, valueColumns_, layoutColumns, layoutColumns - (hasTotalColumn_ ? 0 : 1),
                     precision_);

    try {
        const std::size_t columns = static_cast<std::size_t>(valueColumns_);
        latestValues_.assign(columns, 0.0);
        secondValues_.assign(columns, 0.0);
        areaFractions_.assign(columns, 1.0);
        columnCodes_.assign(columns, 0.0);
        if (interval_ > 1) {
            const std::size_t zones = static_cast<std::size_t>(zoneCount_) + 1;
            carryWeights_.assign(zones, 0.0);
            carryValues_.assign(zones, 0.0);
            carryAreas_.assign(zones, 0.0);
        }
    } catch (const std::bad_alloc&) {
        failWithEntry(diagnostics_, exit_code::kNoMemory, "FATAL: no free memory in zonalstatistik::zonalstatistik ");
    }
    if (ZoneRecord* zones = zoneTable)
        for (int k = 0; k <= zoneCount_; ++k) zones[k].area = zones[k].cellCount = zones[k].zoneArea = 0.0;
    active_ = true;
}

ZoneStatistic::~ZoneStatistic() {
    if (active_ && !table_.failed()) {
        try {
            flushRows();
            // The run ended inside an interval: a row of its steps would
            // stand for the whole interval, so none is written, and the log
            // says which steps are in no row. A run that failed says why in
            // its FATAL entry, which stays its last word.
            if (stepCounter_ > 0 && diagnostics_ != nullptr && diagnostics_->firstFatal().empty())
                writeEntry(diagnostics_, "WARNING: the run ends before the end of its interval of ", interval_,
                           " steps: the last row of the statistics table ", table_.fileName(), " is not written, ",
                           stepCounter_, " steps of it were summed");
        } catch (int) {
            // Reported by its FATAL entry; a destructor cannot end the run.
        }
    }
    for (StatisticFileRecord* record : records_) *record = StatisticFileRecord{};
}

void ZoneStatistic::openFile(const char* mode) { table_.openFile(mode); }

void ZoneStatistic::closeFile() { table_.closeFile(); }

void ZoneStatistic::flushRows() {
    if (active_) table_.flush();
}

void ZoneStatistic::appendBufferedRows() {
    if (active_) table_.appendRows();
}

void ZoneStatistic::resetStep() {
    ZoneRecord* table = zones();
    if (!active_ || !table) return;
    ++stepCounter_;
    for (int k = 0; k <= zoneCount_; ++k) table[k].area = table[k].cellCount = table[k].zoneArea = 0.0;
}

void ZoneStatistic::endStep(StepDate date) { closeStep(date); }

bool ZoneStatistic::closeStep(StepDate date) {
    ZoneRecord* table = zones();
    if (!active_ || !table) return false;
    const bool carry = interval_ > 1;
    if (carry) {
        for (int k = 1; k <= zoneCount_; ++k) {
            table[k].cellCount += carryValues_[static_cast<std::size_t>(k)];
            if (meanOverInterval()) {
                table[k].area += carryWeights_[static_cast<std::size_t>(k)];
                table[k].zoneArea += carryAreas_[static_cast<std::size_t>(k)];
            }
        }
    }
    const bool rowStep = stepCounter_ == interval_;

    // A zone whose cells carry no area (no valid cell in the step, or
    // relative areas 0) has no value: it is written as missing, never as 0.
    double valueSum = 0.0, areaSum = 0.0;
    for (int k = 1; k <= zoneCount_; ++k) {
        valueSum += table[k].cellCount;
        areaSum += table[k].zoneArea;
    }
    if (rowStep) {
        // Filled in place: the statistic-file records point into it.
        std::vector<double>& values = latestValues_;
        for (std::size_t c = 0; c < columnZones_.size(); ++c) {
            const ZoneRecord& z = table[columnZones_[c]];
            values[c] = z.area > 0.0 && z.zoneArea > 0.0 ? z.cellCount / z.zoneArea : kMissingValue;
        }
        if (hasTotalColumn_) values.back() = areaSum > 0.0 ? valueSum / areaSum : kMissingValue;
        latest_ = date;
        if (!records_.empty()) records_.front()->setDate(date);
        table_.addRow(date, values.data());
    }
    if (carry) {
        for (int k = 1; k <= zoneCount_; ++k) {
            const std::size_t i = static_cast<std::size_t>(k);
            carryWeights_[i] = rowStep ? 0.0 : table[k].area;
            carryValues_[i] = rowStep ? 0.0 : table[k].cellCount;
            carryAreas_[i] = rowStep ? 0.0 : table[k].zoneArea;
        }
    }
    if (rowStep) {
        stepCounter_ = 0;
        if (table_.full()) flushRows();
    }
    return rowStep;
}

int ZoneStatistic::writeHeader(const std::string& variable, const std::string& module, StatisticFileRecord* records,
                               int number) {
    if (!active_) return -1;
    return writeHeaderLines(variable, module, records, number, nullptr);
}

int ZoneStatistic::writeHeaderLines(const std::string& variable, const std::string& module,
                                    StatisticFileRecord* records, int number, const double* lineThreeValues) {
    CtrlCIgnored ctrlC(restoreDefaultCtrlC);  // the header is written at start-up
    ZoneRecord* table = zones();
    const std::size_t zoneColumns = columnZones_.size();
    for (std::size_t c = 0; c < zoneColumns; ++c) {
        columnCodes_[c] = table ? table[columnZones_[c]].code : 0.0;
        areaFractions_[c] = table ? table[columnZones_[c]].areaFraction : 0.0;
    }
    title_ = variable + "_submodel:" + module;
    std::fill(latestValues_.begin(), latestValues_.end(), 0.0);
    std::fill(secondValues_.begin(), secondValues_.end(), 0.0);

    openFile("wt");
    std::fputs("YY\tMM\tDD\tHH", file());
    for (std::size_t c = 0; c < zoneColumns; ++c) std::fprintf(file(), "\t\"%.0lf\"", columnCodes_[c]);
    std::fputs(hasTotalColumn_ ? "\ttot_average\n" : "\n", file());
    std::fprintf(file(), "%s\n", title_.c_str());
    std::fputs("--\t--\t--\t--", file());
    for (std::size_t c = 0; c < zoneColumns; ++c)
        std::fprintf(file(), "\t%.7lf", lineThreeValues ? lineThreeValues[columnZones_[c]] : areaFractions_[c]);
    std::fputs(hasTotalColumn_ ? "\t1.0000\n" : "\n", file());
    closeFile();

    const int index = firstFreeStatisticFileRecord(records, number);
    if (index >= 0) registerIn(records[index], latestValues_.data(), secondValues_.data(), &title_);
    return index;
}

void ZoneStatistic::registerIn(StatisticFileRecord& record, const double* values, double* secondValues,
                               const std::string* title) {
    record.setDate(latest_);
    record.columnCount = valueColumns_;
    // A statistic without columns still marks its record as taken.
    static const double kNoValues[1] = {0.0};
    record.latestValues = values ? values : kNoValues;
    record.secondValues = secondValues;
    record.areaFractions = areaFractions_.data();
    record.title = title;
    record.zoneCodes = columnCodes_.data();
    record.lastColumnIsTotal = hasTotalColumn_;
    records_.push_back(&record);
}
