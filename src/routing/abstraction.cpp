/*
 * Takes water from a routing section step by step and, in the modes that keep a table, records it
 * there. The constructor reads the mode word, then the items or words this mode needs, and creates
 * the output table last, so that a malformed description fails before that file is made. In each
 * step computeAbstraction finds the amount from a share rule, a table row or the rule table and
 * limits it to what is left; the reservoir mode goes through evaluateWeeklyRule instead. toMm and
 * toM3s convert between the two units with the current area, divisor and step length.
 */
#include "routing/abstraction.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/grids/grid_reader.h"
#include "framework/run/run_files.h"
#include "framework/text/section_rows.h"
#include "framework/text/value_range.h"
#include "routing/flow_arrays.h"
#include "routing/routing_definitions.h"
#include "routing/routing_description.h"
#include "routing/table_flush.h"

Abstraction::Abstraction(const Context& c, int number, const std::string& text)
    : diagnostics_(c.diagnostics),
      number_(number),
      tracerCount_(static_cast<int>(c.tracerNames.size())),
      tgArea_(c.tgArea),
      divisor_(c.divisor),
      dt_(c.dt) {
    const std::string what = "abstraction " + std::to_string(number);
    const std::vector<DescriptionItem> items = descriptionItems(text);
    // The mode word and its data, separated by blanks.
    std::istringstream in(items.empty() ? std::string() : items[0].value);
    std::string word;
    std::string output;
    // The mode must be known first, because it decides which items are allowed. An empty
    // description gives an empty word, which readMode rejects like an unknown mode.
    readMode(in, word, output);
    // The items by their key: the mode, from a file then the input table,
    // its column and the output table, in this order.
    const std::vector<std::string> keys = mode_ == kFromFile
                                              ? std::vector<std::string>{"mode", "input_file", "column", "output"}
                                              : std::vector<std::string>{"mode"};
    // Passing this check is what lets readFileSource address the items by their positions 1 to 3.
    const std::string fault = orderedItemsFault(items, keys);
    if (!fault.empty()) failWithEntry(diagnostics_, exit_code::kRoutingDescription, "FATAL: ", what, " ", fault);
    if (mode_ == kFromFile) readFileSource(items, what, output);
    // One check serves both sources of the name: readMode for the extern modes and readFileSource
    // for from_file.
    if (writesTable() && output.empty())
        failWithEntry(diagnostics_, exit_code::kRoutingDescription, "FATAL: ", what,
                      ": no output file name after the mode");
    if (mode_ == kIntern || mode_ == kExtern) readShareRule(in, word, what);
    // Nothing more belongs to the mode.
    std::string more;
    // The stream now stands behind the last word the mode has used, so a leftover such as the 7 in
    // "intern 2 0.5 10 mm 7" ends the run.
    if (in >> more)
        failWithEntry(diagnostics_, exit_code::kRoutingDescription, "FATAL: ", what, ": mode ", word,
                      " holds the further word \"", more, "\"");
    if (mode_ == kFromFile) openInputTable(c, what);
    if (writesTable()) createOutputTable(c, output);
}

// Leaves the stream behind the mode word, or behind the output name in the two extern modes, where
// readShareRule goes on reading. A missing output name stays empty here and is caught by the
// constructor.
void Abstraction::readMode(std::istream& in, std::string& word, std::string& output) {
    in >> word;
    if (word == "intern") {
        mode_ = kIntern;
    } else if (word == "extern") {
        mode_ = kExtern;
        in >> output;
    } else if (word == "from_file") {
        mode_ = kFromFile;
    } else if (word == "intern_with_rule") {
        mode_ = kInternWithRule;
    } else if (word == "extern_with_rule") {
        mode_ = kExternWithRule;
        in >> output;
    } else if (word == "intern_with_rule_from_reservoir") {
        mode_ = kInternFromReservoir;
    } else {
        failWithEntry(diagnostics_, exit_code::kUnknownMode, "FATAL: the modus \"", word,
                      "\" is not supported for abstraction ", number_);
    }
}

void Abstraction::readFileSource(const std::vector<DescriptionItem>& items, const std::string& what,
                                 std::string& output) {
    // input_file = <name> column = <c> output = <name>, each one word.
    const auto oneWord = [&](const DescriptionItem& item) {
        // An empty value passes as an empty string; only a second word is an error here. Missing
        // names are caught by the checks that follow.
        std::istringstream words(item.value);
        std::string first, more;
        words >> first;
        if (words >> more)
            failWithEntry(diagnostics_, exit_code::kRoutingDescription, "FATAL: ", what, ": ", item.key, " holds \"",
                          item.value, "\" where one word belongs");
        return first;
    };
    inputFile_ = oneWord(items[1]);
    output = oneWord(items[3]);
    // The column is its whole word: "1.5", "1abc" or "0)1" is no column 1.
    std::istringstream column(oneWord(items[2]));
    std::string found;
    // The result is kept in a variable because the message below needs it again, to quote the
    // faulty word only when the number was not read.
    const bool columnRead = scanValueOrWord(column, "%d", &inputColumn_, found);
    if (!columnRead || inputFile_.empty() || inputColumn_ < 0)
        failWithEntry(diagnostics_, exit_code::kRoutingDescription, "FATAL: ", what,
                      ": mode from_file needs \"input_file = <file>\", then \"column = <column>\" (0 the first "
                      "value column) and \"output = <output file>\"",
                      columnRead ? std::string() : "; the column holds \"" + found + "\"");
}

void Abstraction::readShareRule(std::istream& in, const std::string& word, const std::string& what) {
    std::string words[3], unit;
    if (!(in >> words[0] >> words[1] >> words[2] >> unit))
        failWithEntry(diagnostics_, exit_code::kRoutingDescription, "FATAL: ", what, ": mode ", word,
                      " needs a threshold, a fraction, a maximum and a unit (mm or m3/s)");
    // Each number is its whole word: "1abc" or "1,5" is none.
    const SectionDefinition& values = abstractionValues();
    // Targets, words and definition rows are matched by position, so abstractionValues() has to
    // list threshold, fraction and maximum in this order and no further row.
    double* read[] = {&threshold_, &fraction_, &maximum_};
    for (std::size_t i = 0; i < values.rows.size(); ++i) {
        readNumberWord(diagnostics_, values.section + " " + what, values.rows[i], words[i], read[i]);
        // The limits are checked before the unit is applied, so they hold for the numbers as they
        // are written in the description.
        checkDefinedValue(diagnostics_, values.section + " " + what, 0, values.rows[i], *read[i]);
    }
    // The unit of threshold and maximum: mm per step, or m3/s, which become
    // mm per step of the subbasin. Any other word (another unit, "M3/S" or
    // a fourth number) would silently take m3/s for mm.
    const bool cubicMetres = unit == "m3/s" || unit == "m^3/s" || unit == "m3s";
    if (!cubicMetres && unit != "mm")
        failWithEntry(diagnostics_, exit_code::kRoutingDescription, "FATAL: ", values.section, " ", what, ": mode ",
                      word, " holds the unit \"", unit,
                      "\" after its threshold, fraction and maximum; accepted: mm (per step) or m3/s (also written "
                      "m^3/s or m3s)");
    // The fraction has no unit and stays as it is. Example for toMm: 10 m3/s at a step of 60 min
    // over 36 km2 with divisor 1 is 10 x 0.06 x 60 / 36 = 1 mm.
    if (cubicMetres) {
        threshold_ = toMm(threshold_);
        maximum_ = toMm(maximum_);
    }
}

void Abstraction::openInputTable(const Context& c, const std::string& what) {
    input_ = std::make_unique<TableFileReader>();
    input_->open(inputFile_, TableFileReader::kDefaultBlockBytes);
    if (input_->getStatus() == TableFileReader::kCannotOpen)
        failWithEntry(diagnostics_, exit_code::kRoutingTableOpen, "FATAL: error opening ", inputFile_,
                      " for abstraction ", number_);
    failOnUnreadableRow(*input_, diagnostics_, exit_code::kRoutingDescription, "abstraction", number_);
    if (inputColumn_ >= input_->getColumnCount())
        failWithEntry(diagnostics_, exit_code::kRoutingDescription, "FATAL: ", what, ": column = ", inputColumn_,
                      " of ", inputFile_, " does not exist: the table has ", input_->getColumnCount(),
                      " value columns behind its date, numbered from 0 (0..", input_->getColumnCount() - 1, ")");
    input_->previousRow();
    // Reads forward to the row of the first step and stops on it, since computeAbstraction uses
    // the current row and only then moves on. Earlier rows are skipped; a table that ends before
    // the start is fatal.
    for (;;) {
        input_->nextRow();
        failOnUnreadableRow(*input_, diagnostics_, exit_code::kRoutingDescription, "abstraction", number_);
        if (input_->getStatus() >= TableFileReader::kEndOfData)
            failWithEntry(diagnostics_, exit_code::kRoutingDescription, "FATAL: starting date ", c.start.day, ".",
                          c.start.month, ".", c.start.year, ", ", c.start.hour, ". h in ", inputFile_, " not found.");
        // Hour 24 of a day and 0 h of the next are one instant: the table may
        // stamp its rows either way, whatever the station files do.
        if (sameInstant(rowDate(*input_), c.start)) break;
    }
}

void Abstraction::createOutputTable(const Context& c, std::string output) {
    prefixPath(c.outputDirectory, output);  // absolute names stay as they are
    // The role goes into outputTarget below, so it is set before the file is opened.
    writer_.setRole("table of abstraction " + std::to_string(number_));
    std::FILE* file =
        std::fopen(outputTarget(output, writer_.role(), RunFileKind::Other, false, writer_.owner()).c_str(), "w");
    bool written = file != nullptr;
    if (file) {
        std::string head = "YY\tMM\tDD\tHH\tm^3/s";
        for (const std::string& name : c.tracerNames) head += "\t" + name;
        // The column names stand above and below the line with the abstraction's number, which
        // makes three head lines.
        written = std::fprintf(file, "%s\nabstraction_%d\n%s\n", head.c_str(), number_, head.c_str()) > 0;
        // fclose comes first in the condition so that the file is closed even when the write has
        // failed.
        written = std::fclose(file) == 0 && written;
    }
    if (!written)
        failWithEntry(diagnostics_, exit_code::kRoutingTableOpen, "FATAL: error opening ", output, " for abstraction ",
                      number_);
    // A row holds the water and one value per tracer, hence tracerCount_ + 1. With 17 significant
    // digits a double can be read back exactly.
    writer_.configure(diagnostics_, output, tracerCount_ + 1, tracerCount_ + 1, tracerCount_ + 1, 99,
                      [](std::FILE* f, const int* date, const double* values, int count) {
                          std::fprintf(f, "%2d\t%2d\t%2d\t%2d", date[0], date[1], date[2], date[3]);
                          for (int v = 0; v < count; ++v) std::fprintf(f, "\t%.17g", values[v]);
                          std::fprintf(f, "\n");
                      });
}

Abstraction::~Abstraction() = default;

void Abstraction::setArea(double tgArea, double divisor) {
    tgArea_ = tgArea;
    divisor_ = divisor;
}

void Abstraction::connectToInflow(int targetIndex, int targetTributary, double targetArea) {
    targetIndex_ = targetIndex;
    targetTributary_ = targetTributary;
    targetArea_ = targetArea;
}

// Cuts the amount so that it and the tributary's flow together stay within the cap: with cap 10
// and flow 8 a value of 5 becomes 2, and with flow 12 it becomes 0. A cap of 0 or less means no
// limit. All three are in m3/s.
double Abstraction::capAtTarget(double value, double tributaryFlow, const RuleBlend& b) const {
    const double cap = rules_.cap(b);
    if (cap > 0.0 && tributaryFlow + value > cap) return std::max(0.0, cap - tributaryFlow);
    return value;
}

// `available` is the full amount of the step and `abstracted` the running total already taken from
// it; the difference R bounds every mode. The total is raised by the amount returned, so several
// abstractions can share it one after the other.
double Abstraction::computeAbstraction(double& abstracted, double available, StepDate date) {
    const double R = std::max(0.0, available - abstracted);
    double x = 0.0;
    if (mode_ == kIntern || mode_ == kExtern) {
        // The share is taken from the full amount above the threshold, then reduced so that the
        // threshold remains. With available 10, threshold 4 and fraction 0.5, the share is 3. If 2
        // is already taken, R is 8 and all 3 are allowed; if 4 is taken, R is 6 and only 2 are
        // left above the threshold. Below the threshold D turns negative and becomes 0.
        double D = R >= threshold_ ? (available - threshold_) * fraction_ : 0.0;
        if (R - D < threshold_) D = R - threshold_;
        x = std::min(maximum_, std::max(0.0, D));
    } else if (mode_ == kFromFile) {
        failOnUnreadableRow(*input_, diagnostics_, exit_code::kRoutingDescription, "abstraction", number_);
        if (date.month > 0) {
            if (input_->getStatus() >= TableFileReader::kEndOfData)
                failWithEntry(diagnostics_, exit_code::kRoutingTableEnd, "FATAL: error reading from ", inputFile_,
                              " for abstraction ", number_, "\nreached end of file!");
            const StepDate read = rowDate(*input_);
            // Every step needs its own row: the table is not interpolated, and a gap or a shifted
            // date ends the run.
            if (!sameInstant(read, date))
                failWithEntry(diagnostics_, exit_code::kFromFileGap, "FATAL: error comparing dates in ", inputFile_,
                              " (abstraction ", number_, "):\n     read: ", read.year, ".", read.month, ".", read.day,
                              ", ", read.hour, ". h,\nshould be: ", date.year, ".", date.month, ".", date.day, ", ",
                              date.hour, ". h.\n");
        }
        double v = input_->getValue(inputColumn_);
        // The warm-up (month 0) reads the start row that the first step reads
        // again, so only the step warns of a negative value.
        if (v <= -9998.0)
            v = 0.0;
        else
            v = date.month > 0 ? dischargeOfRow(*input_, diagnostics_, "abstraction", number_, v) : std::max(0.0, v);
        x = std::min(R, toMm(v));
        // The warm-up does not advance the table, so the first real step still finds the start
        // row.
        if (date.month > 0) input_->nextRow();
    } else if (mode_ == kInternWithRule || mode_ == kExternWithRule) {
        // The rule is looked up with the full discharge, not with what is left of it; only the
        // result is limited to R.
        x = std::min(R, evaluateRuleTable(toM3s(available), date));
    }
    // This last limit holds for all modes. The reservoir mode has no branch above, so x is still 0
    // and nothing is taken here.
    x = std::max(0.0, std::min(x, R));
    abstracted += x;
    return x;
}

double Abstraction::evaluateRuleTable(double Q, StepDate date) const {
    const RuleBlend b = rules_.blend(dayOfYearWithoutLeap(date.month, date.day));
    double value = rules_.evaluate(Q, b);
    // The cap needs a connected target, a tributary and bound flow arrays. With the defaults, -1
    // and 0, the rule value stays uncapped.
    if (targetIndex_ > 0 && targetTributary_ > 0 && flows_) {
        // Turns the tributary's mm per step into m3/s over the target's area: 1 mm over 36 km2 in
        // 60 min is 36 / 3.6 = 10 m3/s.
        const double qt = flows_->I(0, targetTributary_) * targetArea_ / (0.06 * dt_);
        value = capAtTarget(value, qt, b);
    }
    return toMm(std::max(0.0, value));
}

// Unlike evaluateRuleTable, it tests the rule's window first, takes the flow at the target from
// the B array and returns m3/s without converting to mm.
double Abstraction::evaluateWeeklyRule(double key, StepDate date) const {
    const RuleBlend b = rules_.blend(dayOfYearWithoutLeap(date.month, date.day));
    if (!rules_.active(b.governing, date)) return 0.0;
    double value = rules_.evaluate(key, b);
    // The entry of B is tested for null before its element 1 is read.
    if (targetIndex_ > 0 && targetTributary_ > 0 && flows_ && flows_->B(0, targetTributary_)) {
        const double qt = flows_->B(0, targetTributary_)[1] * targetArea_ / (0.06 * dt_);
        value = capAtTarget(value, qt, b);
    }
    return std::max(0.0, value);
}

// `values` must hold tracerCount_ + 1 numbers. A full buffer is emptied before the new row is
// added, and modes without a table ignore the call.
void Abstraction::addOutputRow(StepDate date, const double* values) {
    if (!writesTable()) return;
    if (writer_.full()) flushTableRows(writer_, diagnostics_);
    writer_.addRow(date, values);
}

void Abstraction::flushBuffer() {
    if (writesTable()) flushTableRows(writer_, diagnostics_);
}
