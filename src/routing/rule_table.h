// The operating rules of an abstraction or a reservoir: a table whose first
// column is the key (a discharge [m3/s] or a stored volume [m3]) and whose
// further columns are one rule each, valid fully from its day of the year
// and blended linearly with its neighbour in between. Per rule a cap on the
// delivery (TargetCap [m3/s]) and a window of week days and hours may be
// given. "TableIndex = Flow" turns the table round: the rule columns then
// hold the key values and the key column the result.
//
//   [abstraction_rule_abstraction_3]
//   4 1 182                  rows, then the rule days
//   0    0    0              key, rule 1, rule 2
//   2    0.5  0.2
//   ...
//   TargetCap = 5 -1
//   WeekDays = 12345 1234567
//   start_hour = 6 0
//   stop_hour = 18 24
#ifndef KORVO_ROUTING_RULE_TABLE_H
#define KORVO_ROUTING_RULE_TABLE_H

#include <istream>
#include <string>
#include <vector>

#include "framework/run/calendar.h"

class DiagnosticsStream;

// The two rules that hold on a day and the weight of the second.
struct RuleBlend {
    int first = 1;  // rule index 1..k
    int second = 1;
    double weight = 0.0;  // 0..1: share of `second`
    int governing = 1;    // the rule whose cap and window count
};

class RuleTable {
public:
    // Reads the rest of a rule section from `in`, which stands behind the
    // section's name line: the head line, then (rows > 0) the table and its
    // keyword lines. Returns the row count of the head line; for a count of
    // 0 or less nothing more is read. A head line without a number or with a
    // word, a table that ends early or holds a word, a row or keyword line
    // with more values than columns, days out of order or outside 1..365, a
    // TableIndex other than Flow: FATAL naming the section, throws
    // exit_code::kBadRuleSection. A line of none of the keys (ruleKeys()) gets
    // a WARNING naming the nearest key.
    int read(std::istream& in, const std::string& section, DiagnosticsStream* diagnostics);

    bool empty() const { return rows_ == 0; }
    int rows() const { return rows_; }
    int rules() const { return rules_; }
    bool flowIndex() const { return flowIndex_; }
    double key(int r) const { return keys_[static_cast<std::size_t>(r)]; }
    double value(int i, int r) const { return values_[static_cast<std::size_t>(i)][static_cast<std::size_t>(r)]; }
    int day(int i) const { return days_[static_cast<std::size_t>(i)]; }
    double targetCap(int i) const { return targetCap_[static_cast<std::size_t>(i)]; }

    // The rules of day of the year d (1..365): from the last rule day on the
    // rules blend towards the first rule of the next year; before the first
    // rule day the first rule holds alone.
    RuleBlend blend(int d) const;
    // The table's result for key value x under the blend. Without Flow: the
    // rows' values interpolated between the keys (above the last key the
    // last row's value, not above the first key 0); with Flow: the key
    // column interpolated between the blended rule values.
    double evaluate(double x, const RuleBlend& b) const;
    // Above the last key (without Flow): the last row's value continued
    // along the slope of the last segment.
    double extrapolate(double x, const RuleBlend& b) const;
    // Whether the rule acts at the date: always without WeekDays; else on the
    // listed week days between start_hour and stop_hour.
    bool active(int rule, StepDate date) const;
    // TargetCap of the blend's governing rule, -1 when none.
    double cap(const RuleBlend& b) const { return targetCap(b.governing); }

private:
    // The rule section being read; a failure ends the run with one entry
    // naming the section (exit_code::kBadRuleSection).
    struct Source {
        std::istream& in;
        const std::string& section;
        DiagnosticsStream* diagnostics;
        [[noreturn]] void fail(const std::string& what) const;
    };
    // The parts of the section in their order: the head line (row count and
    // rule days; returns the row count), the rows, the keyword lines; then
    // the check that no rate lies below 0 and the slopes between the rows.
    int readHead(const Source& source);
    void readRows(const Source& source);
    void readRuleKeys(const Source& source);
    // "TableIndex = Flow" (the word in any case); another word ends the run.
    void readTableIndex(const Source& source, const std::string& text);
    void requireRatesNotNegative(const Source& source) const;
    // The volumes [m3] must not descend from row to row (equal volumes make
    // a step of the release): the search for the row below a volume
    // assumes them in order, and a descending one would release from the
    // wrong row.
    void requireVolumesAscend(const Source& source) const;
    void computeSlopes();

    int rows_ = 0;
    int rules_ = 0;
    bool flowIndex_ = false;
    std::vector<double> keys_;                          // 1..rows
    std::vector<std::vector<double>> values_;           // [rule 1..k][row 1..rows]
    std::vector<std::vector<double>> slopes_;           // the same, slope to the next row
    std::vector<int> days_;                             // 1..k
    std::vector<double> targetCap_;                     // 1..k, -1 none
    std::vector<int> weekDays_, startHour_, stopHour_;  // 1..k, -1 none
};

// Day of the year without leap days (1..365).
int dayOfYearWithoutLeap(int month, int day);
// Week day of a date, Monday 1 .. Sunday 7, counted for the hour before it
// (the step that ends at `hour`).
int weekDayOfStep(StepDate date);

#endif
