/*
 * Saves model state as labelled text lines and reads it back for a warm start. A line holds
 * numbers followed by a label in parentheses; a cell list is such a line with its count, then one
 * line of values. Reading first looks for a section line and then takes the lines behind it in
 * order, keeping the start of the last line taken so that a refusal can name its number.
 * WarmStartState drives both directions from one declared list of items that point into the
 * caller's variables, so order and labels agree. Writing must end with closeWriting, because the
 * prints do not check their results.
 */
#include "framework/run/warm_start_file.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <sstream>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/grids/grid_reader.h"
#include "framework/run/run_files.h"
#include "framework/text/number_text.h"
#include "framework/text/stream_scan.h"
#include "framework/text/value_range.h"

// Opens nothing yet. Reading and writing get separate paths from the same name, so a run can start
// from one directory and leave its own state in another.
WarmStartFile::WarmStartFile(DiagnosticsStream* diagnostics, const std::string& name,
                             const std::string& initialStateDirectory, const std::string& defaultOutputDirectory)
    : diagnostics_(diagnostics), name_(name), readPath_(name), writePath_(name) {
    prefixPath(initialStateDirectory, readPath_);
    prefixPath(defaultOutputDirectory, writePath_);
}

// A file still open here, for instance after a thrown failure, is closed without a check of the
// writes; closeWriting does that check.
WarmStartFile::~WarmStartFile() {
    if (out_) std::fclose(out_);
}

// Code 0 reads nothing. For the soil model any other code reads its section; for the other models
// codes 2 and 4 leave it out as well.
bool WarmStartFile::readsSection(WarmStartModel model, int readCode) {
    if (readCode == 0) return false;
    if (model == WarmStartModel::Soil) return true;
    return readCode != 2 && readCode != 4;
}

// The difference is taken relative to the stored value, so a stored 0 needs its own case to avoid
// a division by 0. Example: stored 1000 against 1000.005 gives 5e-6 and counts as equal, against
// 1000.02 it gives 2e-5 and differs.
bool WarmStartFile::storedDiffers(double stored, double current) {
    if (stored == 0.0) return current != 0.0;
    return std::fabs((stored - current) / stored) > 1e-5;
}

bool WarmStartFile::openForReading(bool required) {
    in_.close();
    // Closing a stream that was not open sets its fail flag, which is cleared before the stream is
    // used again.
    in_.clear();
    noteRunInput(readPath_, "warm-start file read", RunFileKind::WarmStart);
    // Binary mode keeps stream positions equal to byte counts. lineAt relies on that when it reads
    // as many characters as the position says.
    in_.open(readPath_, std::ios::binary);
    if (in_.is_open()) return true;
    if (required)
        failWithEntry(diagnostics_, exit_code::kWarmStartOpen, "FATAL: error opening storage content file ", readPath_);
    return false;
}

namespace {

// The carriage return counts as a blank, because the binary stream does not turn CR LF line ends
// into plain newlines.
constexpr const char* kLineBlanks = " \t\v\f\r";

// A word of the file as a number: the whole word, read as "%lf" reads it
// (so that a value written with round-trip precision comes back exactly);
// "0x10" or "1.5abc" is none.
bool fileNumber(const std::string& word, double& value) {
    std::istringstream field(word);
    return scanWholeNumber(field, value);
}

// A shortened copy of a line for messages.
std::string shownLine(const std::string& line) { return line.size() <= 100 ? line : line.substr(0, 100) + "..."; }

// The early return covers lines of blanks alone; after it a last filled character surely exists.
std::string trimmed(const std::string& line) {
    const std::size_t first = line.find_first_not_of(kLineBlanks);
    if (first == std::string::npos) return std::string();
    return line.substr(first, line.find_last_not_of(kLineBlanks) - first + 1);
}

// The label of a line: from its first "(" on, blanks trimmed ("" without one).
std::string labelOf(const std::string& line) {
    const std::size_t open = line.find('(');
    return open == std::string::npos ? std::string() : trimmed(line.substr(open));
}

// Shared by the writer, the reader and the declared items, so that the label of a cell list is
// spelled the same in all of them.
std::string cellsLabel(const std::string& name) { return "(cell values of " + name + ")"; }

}  // namespace

// Searches from the start of the file, so sections may stand in any order. On success reading
// stands at the line after the key; on a tolerated miss it stands at the end, and another search
// is needed before anything can be read.
bool WarmStartFile::findSection(const std::string& key, bool required) {
    std::string line;
    long long number = 0, found = 0;
    std::streampos behind = std::streampos(-1);
    in_.clear();
    in_.seekg(0);
    while (::readLine(in_, line)) {
        ++number;
        // The whole trimmed line must equal the key. The scan goes on to the end of the file after
        // a hit, since a second section of the same name would leave open which state counts.
        if (trimmed(line) != key) continue;
        if (found > 0) {
            lastLineAt_ = std::streampos(-1);
            failWithEntry(diagnostics_, exit_code::kWarmStartContent, "FATAL: ", readPath_, " line ", number,
                          ": the section ", key, " is given twice (first on line ", found,
                          "): a warm start takes one state");
        }
        found = number;
        // When the key is on the last line without a newline, the end-of-file flag is set and
        // tellg would fail, so the flags are cleared first.
        in_.clear();
        behind = in_.tellg();
    }
    in_.clear();
    if (found > 0) {
        in_.seekg(behind);
        return true;
    }
    if (required) {
        const std::string word =
            key.size() > 2 && key.front() == '[' && key.back() == ']' ? key.substr(1, key.size() - 2) : key;
        failWithEntry(diagnostics_, exit_code::kWarmStartContent, "FATAL: error locking for the section ", word, " in ",
                      name_);
    }
    return false;
}

// The range is tested before the cast, because converting a double outside the range of int is
// undefined. The negated form also refuses nan, which fails both comparisons; 3.5 is refused
// because its floor is 3.
int WarmStartFile::wholeNumber(double value, const std::string& label) {
    if (!(value >= INT_MIN && value <= INT_MAX) || value != std::floor(value)) {
        std::ostringstream text;  // every digit of a value just beyond the range
        text.precision(15);
        text << value;
        refuse("error in storage file content reading " + label + ": the value " + text.str() +
               " is no whole number of " + std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX));
    }
    return static_cast<int>(value);
}

long long WarmStartFile::lineAt(std::streampos at) {
    if (at == std::streampos(-1)) return 0;
    const std::streampos back = in_.tellg();
    in_.clear();
    in_.seekg(0);
    long long line = 1;
    for (std::streamoff i = 0; i < at && in_; ++i)
        if (in_.get() == '\n') ++line;
    in_.clear();
    in_.seekg(back);
    return line;
}

// Stores the start of each line before reading it, so that a later refusal points at this line.
// Without skipBlank an empty line is returned as it is, which lists of no cells depend on.
bool WarmStartFile::nextLine(std::string& line, bool skipBlank) {
    for (;;) {
        in_.clear();
        lastLineAt_ = in_.tellg();
        if (!::readLine(in_, line)) return false;
        if (!skipBlank || line.find_first_not_of(kLineBlanks) != std::string::npos) return true;
    }
}

// Looks at the next filled line without taking it. Both the reading position and lastLineAt_ are
// put back, otherwise a refusal after a peek would name the wrong line.
bool WarmStartFile::peekFilledLine(std::string& line) {
    in_.clear();
    const std::streampos back = in_.tellg();
    const std::streampos last = lastLineAt_;
    const bool found = nextLine(line, true);
    in_.clear();
    in_.seekg(back);
    lastLineAt_ = last;
    return found;
}

// Empty both at the end of the file and for a line without a "(", so callers cannot tell these two
// apart.
std::string WarmStartFile::nextLabel() {
    std::string line;
    return peekFilledLine(line) ? labelOf(line) : std::string();
}

bool WarmStartFile::nextLabelIs(const std::string& label) { return nextLabel() == label; }

// Takes the line only when all of its trimmed text matches, together with the blank lines before
// it; otherwise the reading position stays unchanged.
bool WarmStartFile::skipLineIf(const std::string& text) {
    std::string line;
    if (!peekFilledLine(line) || trimmed(line) != text) return false;
    nextLine(line, true);
    return true;
}

// Must not return: wholeNumber, for example, casts the value right after this call, and the other
// checks also go on as if the input were good.
void WarmStartFile::refuse(const std::string& problem) {
    failWithEntry(diagnostics_, exit_code::kWarmStartContent, "FATAL: ", readPath_, " line ", lineAt(lastLineAt_), ": ",
                  problem, layoutHint_);
}

// For a problem found by peeking: the line is taken first so that the message carries its number
// and not that of the line before.
void WarmStartFile::refuseNextLine(const std::string& problem) {
    std::string line;
    nextLine(line, true);
    refuse(problem);
}

// Splits the text at blanks and takes each word as a number; text without words gives an empty
// result. One bad word refuses the whole line, and its place is reported counted from 1.
std::vector<double> WarmStartFile::numbersOf(const std::string& text, const std::string& what) {
    std::vector<double> values;
    std::size_t pos = 0;
    while ((pos = text.find_first_not_of(kLineBlanks, pos)) != std::string::npos) {
        // For the last word find_first_of returns npos, and the minimum turns this into the end of
        // the text.
        const std::size_t end = std::min(text.find_first_of(kLineBlanks, pos), text.size());
        const std::string word = text.substr(pos, end - pos);
        double value = 0.0;
        if (!fileNumber(word, value))
            refuse(what + " holds \"" + word + "\" as value " + std::to_string(values.size() + 1) +
                   ", where a number belongs");
        checkUsable(what, value);
        values.push_back(value);
        pos = end;
    }
    return values;
}

// The label must start with "(" and carry no blanks at its end, since it is compared with the
// line's text from the first "(" on. "3 0.5 (x)" gives the label "(x)" and the values 3 and 0.5,
// and count must then be 2.
std::vector<double> WarmStartFile::readLabelled(const std::string& label, std::size_t count) {
    std::string line;
    if (!nextLine(line, true)) refuse("the file ends where the line \"" + label + "\" belongs");
    if (labelOf(line) != label) refuse("\"" + shownLine(line) + "\" where the line \"" + label + "\" belongs");
    std::vector<double> values = numbersOf(line.substr(0, line.find('(')), "the line \"" + label + "\"");
    if (values.size() != count)
        refuse("the line \"" + label + "\" holds " + std::to_string(values.size()) +
               " values before its label, it takes " + std::to_string(count));
    return values;
}

// Two counts are checked: the one in the label line against the model's cells, then the number of
// values really present, so a shortened list is noticed even when its count is right.
std::vector<double> WarmStartFile::readCells(const std::string& name, long long cells) {
    const std::string label = cellsLabel(name);
    const std::vector<double> head = readLabelled(label, 1);
    const int count = wholeNumber(head[0], "the count of the list " + name);
    if (count != cells) reportMismatch("number of cells of " + name, static_cast<double>(cells), count);
    std::string line;
    // A blank line is accepted here: a list of 0 cells is written as an empty line, and skipping
    // it would take the next item's line as the list.
    if (!nextLine(line, false)) refuse("the file ends where the list " + name + " belongs");
    std::vector<double> values = numbersOf(line, "the list " + name);
    if (static_cast<long long>(values.size()) != cells)
        refuse("the list " + name + " holds " + std::to_string(values.size()) + " values where its count is " +
               std::to_string(cells));
    return values;
}

// The values may be spread over several lines, with blank lines between them. With count 0 no line
// is taken.
std::vector<double> WarmStartFile::readValueLines(const std::string& what, std::size_t count) {
    std::vector<double> values;
    values.reserve(count);
    std::string line;
    while (values.size() < count) {
        const auto tooFew = [&](const std::string& where) {
            refuse(what + " holds " + std::to_string(values.size()) + " values, it takes " + std::to_string(count) +
                   " (" + where + ")");
        };
        if (!nextLine(line, true)) tooFew("the file ends");
        // A "(" marks the line of another item, so the values have ended too early.
        if (line.find('(') != std::string::npos) tooFew("the labelled line \"" + shownLine(line) + "\" follows");
        for (double value : numbersOf(line, what)) {
            // Refuses surplus values on the line that completes the count; lines after it are left
            // for the next reader.
            if (values.size() == count) refuse(what + " holds more than its " + std::to_string(count) + " values");
            values.push_back(value);
        }
    }
    return values;
}

// Takes exactly one line, so a blank line gives an empty result and leaves the number of values
// for the caller to judge.
std::vector<double> WarmStartFile::readLineValues(const std::string& what) {
    std::string line;
    if (!nextLine(line, false)) refuse("the file ends where " + what + " belongs");
    return numbersOf(line, what);
}

void WarmStartFile::compare(const std::string& label, double stored, double current) {
    if (storedDiffers(stored, current)) reportMismatch(label, current, stored);
}

// Refuses negative amounts except one exactly equal to `missing`, the marker for no value.
double WarmStartFile::amount(const std::string& label, double stored, double missing) {
    if (stored < 0.0 && stored != missing) {
        std::ostringstream text;
        text << label << " = " << stored << " is below 0; it holds an amount (0 to " << kLargestUsableValue << ")";
        refuse(text.str());
    }
    return stored;
}

void WarmStartFile::checkUsable(const std::string& label, double value) {
    // "nan", "inf" and values like 1e308 would turn the states into nan or
    // inf after the first step.
    if (!isUsableValue(value)) {
        std::ostringstream text;
        text << label << " = " << value << " is no usable number (finite, from " << -kLargestUsableValue << " to "
             << kLargestUsableValue << ")";
        refuse(text.str());
    }
}

void WarmStartFile::reportMismatch(const std::string& label, double current, double stored, const std::string& prefix) {
    std::ostringstream text;
    text << prefix << "error in storage file content reading " << label
         << ":\nvalue in actual control is:   " << current << "\nbut value in storage file is: " << stored
         << "\nKorvo throws...";
    refuse(text.str());
}

void WarmStartFile::closeReading() { in_.close(); }

// A file still open from an earlier call is closed first, so its handle is not lost. Without
// append the old content is discarded.
void WarmStartFile::openForWriting(bool append) {
    if (out_) std::fclose(out_);
    out_ = std::fopen(
        outputTarget(writePath_, "warm-start file written", RunFileKind::WarmStart, append, kWarmStartOwner).c_str(),
        append ? "a" : "wt");
    if (!out_)
        failWithEntry(diagnostics_, exit_code::kWarmStartOpen, "FATAL: error opening storage content file ", writePath_,
                      " for writing");
}

// Does nothing while no file is open, so callers need not test for it.
void WarmStartFile::print(const char* format, ...) {
    if (!out_) return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(out_, format, arguments);
    va_end(arguments);
}

// `values` is handed a function and calls it once per cell. It must do so exactly `count` times,
// because readCells refuses a list whose length differs from its count. The tab after the last
// value is skipped on reading.
void WarmStartFile::printCells(const std::string& name, long long count,
                               const std::function<void(const std::function<void(double)>&)>& values) {
    print("%lld\t%s\n", count, cellsLabel(name).c_str());
    values([&](double value) { printState(value, '\t'); });
    print("\n");
}

void WarmStartFile::printState(double value, char separator) {
    if (!out_) return;
    char text[40];
    // 17 significant digits bring any finite double back exactly: 0.1 is written as
    // 0.10000000000000001. Such a text has at most 24 characters, and one place of the buffer is
    // kept for the separator.
    char* end = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::general, 17).ptr;
    *end++ = separator;
    std::fwrite(text, 1, static_cast<std::size_t>(end - text), out_);
}

void WarmStartFile::closeWriting() {
    if (!out_) return;
    // Output is buffered, so a full disk may show up only at the flush; ferror also catches
    // failures of earlier prints.
    const bool written = std::fflush(out_) == 0 && !std::ferror(out_);
    const bool closed = std::fclose(out_) == 0;
    // Cleared before the failure is raised, otherwise the destructor would close the same handle
    // again.
    out_ = nullptr;
    if (!written || !closed)
        failWithEntry(diagnostics_, exit_code::kWriteError, "FATAL: error writing storage content file ", writePath_);
}

// Both limits are included and nan is refused. The limits are captured by value, so the rule stays
// valid after this call.
WarmStartState::Accepted WarmStartState::between(double lowest, double highest) {
    std::ostringstream text;
    text << lowest << " to " << highest;
    return {[=](double v) { return v >= lowest && v <= highest; }, text.str()};
}

// Nodata is compared exactly, so it must come back from the file unchanged; it may lie outside the
// limits.
WarmStartState::Accepted WarmStartState::betweenOrNodata(double lowest, double highest, double nodata) {
    std::ostringstream text;
    text << nodata << " (nodata) or " << lowest << " to " << highest;
    return {[=](double v) { return v == nodata || (v >= lowest && v <= highest); }, text.str()};
}

// Keeps the pointers, not the values: write reads through them and read stores through them, so
// the variables must outlive this object. The one rule applies to all values of the line.
WarmStartState& WarmStartState::line(const std::string& label, std::vector<double*> values, Accepted accepted) {
    Item item{Kind::Values, label, label, std::move(values), {}, 0, nullptr, {std::move(accepted)}, optional_};
    items_.push_back(std::move(item));
    return *this;
}

// With more than one rule, each belongs to the value at the same position, so there must be as
// many rules as values. The list must not be empty, since check takes element 0 of a shorter one.
WarmStartState& WarmStartState::line(const std::string& label, std::vector<double*> values,
                                     std::vector<Accepted> accepted) {
    Item item{Kind::Values, label, label, std::move(values), {}, 0, nullptr, std::move(accepted), optional_};
    items_.push_back(std::move(item));
    return *this;
}

WarmStartState& WarmStartState::wholeLine(const std::string& label, std::vector<int*> values, Accepted accepted) {
    Item item{Kind::Whole, label, label, {}, std::move(values), 0, nullptr, {std::move(accepted)}, optional_};
    items_.push_back(std::move(item));
    return *this;
}

WarmStartState& WarmStartState::wholeLine(const std::string& label, std::vector<int*> values,
                                          std::vector<Accepted> accepted) {
    Item item{Kind::Whole, label, label, {}, std::move(values), 0, nullptr, std::move(accepted), optional_};
    items_.push_back(std::move(item));
    return *this;
}

// For a quantity that must agree with the current model: `current` is copied now, written as it
// is, and on reading only compared, never replaced.
WarmStartState& WarmStartState::sameAs(const std::string& label, const std::string& what, int current) {
    Item item{Kind::Same, label, what, {}, {}, current, nullptr, {anyValue()}, optional_};
    items_.push_back(std::move(item));
    return *this;
}

// `values` calls the function it is given for each cell. It runs once to count and again to write
// or store, so it must visit the same cells in the same order each time.
WarmStartState& WarmStartState::cells(const std::string& name, CellValues values, Accepted accepted) {
    Item item{Kind::Cells, cellsLabel(name), name, {}, {}, 0, std::move(values), {std::move(accepted)}, optional_};
    items_.push_back(std::move(item));
    return *this;
}

// Affects the items declared after this call. There is no way back to required items, so optional
// ones form the tail of the list.
WarmStartState& WarmStartState::optionalFromHere() {
    optional_ = true;
    return *this;
}

void WarmStartState::write(WarmStartFile& file) const {
    for (const Item& item : items_) {
        switch (item.kind) {
            case Kind::Values:
                for (const double* v : item.values) file.printState(*v, ' ');
                break;
            case Kind::Whole:
                for (const int* v : item.whole) file.print("%d ", *v);
                break;
            case Kind::Same:
                file.print("%d ", item.current);
                break;
            case Kind::Cells: {
                long long count = 0;
                item.cells([&](double&) { ++count; });
                file.printCells(item.name, count, [&](const std::function<void(double)>& put) {
                    item.cells([&](double& v) { put(v); });
                });
                // Skips the label print below, because printCells has already written the label in
                // front of the values.
                continue;
            }
        }
        file.print("%s\n", item.label.c_str());
    }
}

void WarmStartState::check(WarmStartFile& file, const Item& item, double value, std::size_t position) const {
    // A single rule serves every position; several rules are chosen by position, which counts from
    // 0 here and from 1 in the message.
    const Accepted& accepted = item.accepted[item.accepted.size() > 1 ? position : 0];
    if (!accepted.admits || accepted.admits(value)) return;
    std::ostringstream text;
    if (item.kind == Kind::Cells)
        text << "the list " << item.name;
    else
        text << "the line \"" << item.label << "\"";
    text << " holds " << value << " as value " << position + 1 << "; accepted: " << accepted.text;
    file.refuse(text.str());
}

// Returns false when an optional item does not come next; its line stays unread and the variables
// of it and all later items keep their values. A refusal can leave earlier items already stored,
// so the caller must not go on with a half-read state.
bool WarmStartState::read(WarmStartFile& file) const {
    std::vector<std::string> read;
    const auto givenTwice = [&](const std::string& label) {
        if (std::find(read.begin(), read.end(), label) != read.end())
            file.refuseNextLine("the line \"" + label + "\" is given twice: a warm start takes one state");
    };
    for (const Item& item : items_) {
        const std::string next = file.nextLabel();
        // Tested before the label is compared: if (a) is followed by (a) where (b) belongs, the
        // message says that (a) is given twice and not merely that (b) is missing.
        givenTwice(next);
        if (item.optional && next != item.label) return false;
        switch (item.kind) {
            case Kind::Values: {
                const std::vector<double> values = file.readLabelled(item.label, item.values.size());
                // All values of the line are checked before the first is stored, so a refused line
                // changes none of its variables.
                for (std::size_t k = 0; k < values.size(); ++k) check(file, item, values[k], k);
                for (std::size_t k = 0; k < values.size(); ++k) *item.values[k] = values[k];
                break;
            }
            case Kind::Whole: {
                const std::vector<double> values = file.readLabelled(item.label, item.whole.size());
                std::vector<int> whole;
                for (double v : values) {
                    whole.push_back(file.wholeNumber(v, item.label));
                    check(file, item, v, whole.size() - 1);
                }
                for (std::size_t k = 0; k < whole.size(); ++k) *item.whole[k] = whole[k];
                break;
            }
            case Kind::Same: {
                const int stored = file.wholeNumber(file.readLabelled(item.label, 1)[0], item.label);
                if (stored != item.current) file.reportMismatch(item.name, item.current, stored);
                break;
            }
            case Kind::Cells: {
                long long count = 0;
                item.cells([&](double&) { ++count; });
                const std::vector<double> values = file.readCells(item.name, count);
                for (std::size_t k = 0; k < values.size(); ++k) check(file, item, values[k], k);
                // Stores in the order of the visit; the count above came from the same visitor, so
                // the index ends exactly at the size of the list.
                std::size_t next = 0;
                item.cells([&](double& v) { v = values[next++]; });
                break;
            }
        }
        read.push_back(item.label);
    }
    // Catches a repeated line right behind the last item, which the loop no longer looks at.
    givenTwice(file.nextLabel());
    return true;
}
