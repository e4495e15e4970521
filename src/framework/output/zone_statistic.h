// Zone statistic: turns a grid into one table row per output interval, the
// area-weighted mean over every zone (subbasin) of a zone table and over the
// whole catchment. Rows are buffered (two megabytes) and appended to a
// tab-separated text file.
//
// Per step: resetStep; addCell for every valid cell with its zone (or the
// owner adds to the zone records itself); endStep with the step's date.
// writeHeader is called once after construction.
//
// The statistic code: 1000 or less switches the statistic off (every
// operation then does nothing and no file is made). Otherwise
// mode = code / 1000 and interval = code % 1000 steps per row (0: no row):
//   1 catchment mean, mean over the interval    2 every zone + catchment, mean
//   3 catchment mean, sum over the interval     4 every zone + catchment, sum
//   5 listed zones + catchment, mean            6 listed zones + catchment, sum
//   other modes: catchment mean, sum.
// "Mean" divides the value sums of the interval by its area sums; "sum"
// divides them by the area of the last step (the sum of the step means).
//
// Inside a statistic the zone records serve as step accumulators: `area`
// holds the sum of weights, `cellCount` the sum of value x area x weight and
// `zoneArea` the sum of area x weight; `code` and `areaFraction` are read.
#ifndef KORVO_FRAMEWORK_ZONE_STATISTIC_H
#define KORVO_FRAMEWORK_ZONE_STATISTIC_H

#include <cstdio>
#include <string>
#include <vector>

#include "framework/grids/grid.h"
#include "framework/output/buffered_table_writer.h"
#include "framework/output/statistic_file_record.h"
#include "framework/output/zone_tables.h"
#include "framework/run/calendar.h"

class DiagnosticsStream;

// A statistic code written in the control file for `owner`: 1000 or less
// (off), or mode 1..6 with an interval of at least one step; any other code
// would write no row or columns nobody asked for, and ends the run with a
// FATAL entry (exit 17).
void requireStatisticCode(DiagnosticsStream* diagnostics, const std::string& owner, int code);

class ZoneStatistic {
public:
    static constexpr int kBufferBytes = BufferedTableWriter::kBufferBytes;  // row buffer [bytes]
    static constexpr double kMissingValue = -9999.0;                        // value of a zone without a valid cell

    // weightGrid: relative cell areas (rows 1..weightRows, columns
    // 1..weightColumns) or none. zoneTable: the owner's table pointer, read
    // through this reference in every step (records 0..zoneCount).
    // fileName: a relative name is changed in place to directory + name.
    // listedCodes: the output list, codes 1..listedCount in ascending order.
    // Failures (entry, throws 1): a listed code without a zone, no memory.
    ZoneStatistic(DiagnosticsStream* diagnostics, Grid weightGrid, int weightRows, int weightColumns,
                  ZoneRecord*& zoneTable, int zoneCount, int statcode, int precision, std::string& fileName,
                  const std::string& directory, int listedCount, const int* listedCodes);
    // When the statistic is on and was constructed: appends the pending rows;
    // frees the records it registered. A failure is reported but not thrown.
    virtual ~ZoneStatistic();

    ZoneStatistic(const ZoneStatistic&) = delete;
    ZoneStatistic& operator=(const ZoneStatistic&) = delete;

    // Virtual operations in their fixed order.

    // Opens the file with the mode text ("wt" or "a+").
    // Failure: "FATAL: error opening \n<file>", throws 15.
    virtual void openFile(const char* mode);
    // Failure: "FATAL: cannot close <file>", throws 16; a failed write shows
    // up here at the latest: "FATAL: error writing <file>", throws 18.
    virtual void closeFile();
    // Appends the buffered rows (SIGINT ignored meanwhile); the buffer is
    // empty afterwards.
    virtual void flushRows();
    // The per-cell form of addCell for hot loops: the zone records and the
    // weight grid's row are looked up once per row (rowSums; a statistic that
    // is off gives no records), then addToRow adds a cell without a virtual
    // call, with exactly the sums of addCell.
    struct RowSums {
        ZoneRecord* zones = nullptr;
        int zoneCount = -1;
        const double* weights = nullptr;  // the weight grid's row, or none
        int weightColumns = 0;
    };
    RowSums rowSums(int row) const {
        RowSums sums;
        if (!active_ || !*zoneTable_) return sums;
        sums.zones = *zoneTable_;
        sums.zoneCount = zoneCount_;
        if (weightGrid_ && row >= 1 && row <= weightRows_) sums.weights = weightGrid_[row];
        sums.weightColumns = weightColumns_;
        return sums;
    }
    static void addToRow(const RowSums& sums, int column, int zone, double value, double weight) {
        if (zone < 0 || zone > sums.zoneCount) return;
        ZoneRecord& z = sums.zones[zone];
        z.area += weight;
        if (sums.weights && column >= 1 && column <= sums.weightColumns && sums.weights[column] > -9999.0) {
            const double area = sums.weights[column];
            z.zoneArea += area * weight;
            z.cellCount += value * area * weight;
        } else {
            z.zoneArea += weight;
            z.cellCount += value * weight;
        }
    }
    // Adds one cell of zone index `zone` (0..zoneCount; others are not
    // counted) with its weight, times the weight grid's value at (row,
    // column) where that grid has data. Inline and not virtual: the cell
    // loops of the submodels call it for every cell and table.
    void addCell(int row, int column, int zone, double value, double weight) {
        addToRow(rowSums(row), column, zone, value, weight);
    }
    // Starts a step: clears the step sums of zones 0..zoneCount.
    virtual void resetStep();
    // Ends a step; buffers a row when the interval is complete.
    virtual void endStep(StepDate date);
    // Writes the three header lines into a new file (an existing one is
    // replaced) and registers the statistic in the first free record of
    // 0..number-1. Result: the record's index; -1 when off or none was free.
    virtual int writeHeader(const std::string& variable, const std::string& module, StatisticFileRecord* records,
                            int number);

    bool isActive() const { return active_; }
    int mode() const { return mode_; }
    int interval() const { return interval_; }
    int valueColumns() const { return valueColumns_; }
    int rowCapacity() const { return table_.rowCapacity(); }
    int bufferedRows() const { return table_.bufferedRows(); }
    // Bytes of the row buffer in use: (values + 2) x rows x 8.
    long long bufferedBytes() const { return table_.bufferedBytes(); }
    // Appends the buffered rows to the file ("a+") and empties the buffer,
    // without an entry and without touching SIGINT (flushRows does both).
    void appendBufferedRows();
    const std::string& fileName() const { return table_.fileName(); }
    const std::string& title() const { return title_; }
    // The latest row's values, valueColumns() of them.
    const std::vector<double>& latestValues() const { return latestValues_; }

protected:
    ZoneStatistic(DiagnosticsStream* diagnostics, Grid weightGrid, int weightRows, int weightColumns,
                  ZoneRecord*& zoneTable, int zoneCount, int statcode, int precision, std::string& fileName,
                  const std::string& directory, int listedCount, const int* listedCodes, bool withTotalColumn);

    // endStep with or without the catchment column; true in a row step.
    bool closeStep(StepDate date);
    // Header of a new file: line 1 with the zone codes (and "tot_average"),
    // line 2 the title, line 3 per zone column `columnValue` of its zone
    // (and "1.0000"); then registers the statistic. Result as writeHeader.
    int writeHeaderLines(const std::string& variable, const std::string& module, StatisticFileRecord* records,
                         int number, const double* lineThreeValues);
    // Fills `record` with this statistic's latest row; it is freed again by
    // the destructor.
    void registerIn(StatisticFileRecord& record, const double* values, double* secondValues, const std::string* title);
    // Zone index of every zone column (the catchment column has none).
    const std::vector<int>& columnZones() const { return columnZones_; }
    ZoneRecord* zones() const { return *zoneTable_; }
    // The open file (between openFile and closeFile).
    std::FILE* file() const { return table_.file(); }

    bool active_ = false;
    DiagnosticsStream* diagnostics_ = nullptr;
    int zoneCount_ = 0;
    int precision_ = 0;
    int valueColumns_ = 0;
    StepDate latest_;
    std::vector<double> latestValues_;
    std::vector<double> secondValues_;
    std::vector<double> areaFractions_;  // per column
    std::vector<double> columnCodes_;    // per column; the catchment column has none (0)
    std::string title_;
    bool hasTotalColumn_ = true;

private:
    bool meanOverInterval() const { return mode_ == 1 || mode_ == 2 || mode_ == 5; }

    ZoneRecord** zoneTable_ = nullptr;
    Grid weightGrid_ = nullptr;
    int weightRows_ = 0;
    int weightColumns_ = 0;
    int mode_ = 0;
    int interval_ = 0;
    int stepCounter_ = 0;
    std::vector<int> columnZones_;
    BufferedTableWriter table_;                                    // the file and its buffered rows
    std::vector<double> carryWeights_, carryValues_, carryAreas_;  // zones 0..n, interval above 1
    std::vector<StatisticFileRecord*> records_;                    // registered records
};

#endif
