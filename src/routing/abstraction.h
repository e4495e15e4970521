// One abstraction of a routing section (an AL element of its description):
// it takes water from the section's outflow or, fed by a reservoir, from the
// section's reservoirs, and either removes it from the model (extern modes,
// with a table file of the amounts) or hands it to the internal inflow (ZL
// of mode intern) of the same number.
//
//   AL 1 (mode = intern 2 0.5 10 m3/s)        threshold, fraction, maximum, unit
//   AL 2 (mode = extern al2.txt 0 1 1 mm)
//   AL 3 (mode = from_file input_file = q.txt column = 0 output = al3.txt)
//   AL 4 (mode = intern_with_rule)            rules in [abstraction_rule_abstraction_4]
//   AL 5 (mode = extern_with_rule al5.txt)
//   AL 6 (mode = intern_with_rule_from_reservoir)
//
// Amounts are [mm per step] over the section's TG area divided by its area
// divisor; rule values, caps and table values are [m3/s].
#ifndef KORVO_ROUTING_ABSTRACTION_H
#define KORVO_ROUTING_ABSTRACTION_H

#include <memory>
#include <string>
#include <vector>

#include "framework/output/buffered_table_writer.h"
#include "framework/run/calendar.h"
#include "framework/text/table_file_reader.h"
#include "routing/rule_table.h"

class DiagnosticsStream;
struct DescriptionItem;
struct RoutingFlowArrays;

class Abstraction {
public:
    static constexpr int kIntern = 3, kExtern = 4, kFromFile = 5, kInternWithRule = 6, kExternWithRule = 7,
                         kInternFromReservoir = 8;

    struct Context {
        DiagnosticsStream* diagnostics = nullptr;
        std::vector<std::string> tracerNames;  // tracers 1..t at 0..t-1
        int tgCode = 0;
        double tgArea = 0.0;  // [km2], as the section's area check left it
        double divisor = 1.0;
        double dt = 60.0;  // [min]
        std::string outputDirectory;
        StepDate start;  // first step
    };

    // `text` is the element behind its number, up to the next element.
    // Failures: FATAL entry, throws 44 (mode), 37 (a table that cannot be
    // opened or created), 38 (an item given twice, out of its place or too
    // many, a word too many; the start date not in a from_file table), 17 (a
    // number that is no whole word).
    Abstraction(const Context& context, int number, const std::string& text);
    ~Abstraction();
    Abstraction(const Abstraction&) = delete;
    Abstraction& operator=(const Abstraction&) = delete;

    int number() const { return number_; }
    int mode() const { return mode_; }
    bool usesRules() const { return mode_ >= kInternWithRule; }
    bool feedsInflow() const { return mode_ == kIntern || mode_ == kInternWithRule || mode_ == kInternFromReservoir; }
    bool writesTable() const { return mode_ == kExtern || mode_ == kFromFile || mode_ == kExternWithRule; }
    double threshold() const { return threshold_; }
    double fraction() const { return fraction_; }
    double maximum() const { return maximum_; }
    RuleTable& rules() { return rules_; }

    // The section's area as its area check adjusted it (threshold and
    // maximum stay the [mm per step] of the description).
    void setArea(double tgArea, double divisor);
    // The flow arrays, for the caps at the receiving section's first tributary.
    void bindFlows(const RoutingFlowArrays* flows) { flows_ = flows; }
    // The receiving section of an internal abstraction: its subbasin index,
    // the index of its first OL channel's tributary (0 none) and its area
    // [km2] over which that tributary's flow counts.
    void connectToInflow(int targetIndex, int targetTributary, double targetArea);
    int targetIndex() const { return targetIndex_; }

    // The amount taken this step [mm], at most available - abstracted
    // (never below 0); adds it to `abstracted`.
    double computeAbstraction(double& abstracted, double available, StepDate date);
    // Modes 6 and 7: the rule amount for the discharge Q [m3/s], in [mm].
    double evaluateRuleTable(double Q, StepDate date) const;
    // Mode 8: the rate [m3/s] for the reservoir's volume (or its running
    // mean) `key` [m3]; 0 outside the rule's window.
    double evaluateWeeklyRule(double key, StepDate date) const;
    // Mode 8: the rate [m3/s] the reservoir delivered in the step.
    double deliveredRate() const { return rate_; }
    void setDeliveredRate(double rate) { rate_ = rate; }

    // Buffers a row of the table (water [m3/s], then the tracer rows).
    void addOutputRow(StepDate date, const double* values);
    void flushBuffer();

    // [m3/s] <-> [mm per step] over TG area / divisor; the exact inverse of
    // each other, so that water handed on keeps its amount.
    double toMm(double q) const { return q * 0.06 * dt_ / (tgArea_ / divisor_); }
    double toM3s(double mm) const { return mm * (tgArea_ / divisor_) / (0.06 * dt_); }

private:
    // The parts of the description, in the order the constructor reads them:
    // the mode word (and the output file of the "extern" modes); for
    // "from_file" the input table, its column and the output file; for
    // "intern" and "extern" threshold, fraction, maximum and unit.
    void readMode(std::istream& in, std::string& word, std::string& output);
    void readFileSource(const std::vector<DescriptionItem>& items, const std::string& what, std::string& output);
    void readShareRule(std::istream& in, const std::string& word, const std::string& what);
    // The input table of "from_file", positioned at the row of the run's start.
    void openInputTable(const Context& c, const std::string& what);
    // The output table with its head lines, and its buffered writer.
    void createOutputTable(const Context& c, std::string output);
    double capAtTarget(double value, double tributaryFlow, const RuleBlend& b) const;

    DiagnosticsStream* diagnostics_ = nullptr;
    int number_ = 0;
    int mode_ = 0;
    int tracerCount_ = 0;
    double tgArea_ = 0.0, divisor_ = 1.0, dt_ = 60.0;
    double threshold_ = 0.0, fraction_ = 0.0, maximum_ = 0.0;  // [mm per step]
    std::string inputFile_;
    int inputColumn_ = 0;
    std::unique_ptr<TableFileReader> input_;
    RuleTable rules_;
    const RoutingFlowArrays* flows_ = nullptr;
    int targetIndex_ = -1;
    int targetTributary_ = 0;
    double targetArea_ = 0.0;
    double rate_ = 0.0;
    BufferedTableWriter writer_;
};

#endif
