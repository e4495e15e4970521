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

WarmStartFile::WarmStartFile(DiagnosticsStream* diagnostics, const std::string& name,
                             const std::string& initialStateDirectory, const std::string& defaultOutputDirectory)
    : diagnostics_(diagnostics), name_(name), readPath_(name), writePath_(name) {
    prefixPath(initialStateDirectory, readPath_);
    prefixPath(defaultOutputDirectory, writePath_);
}

WarmStartFile::~WarmStartFile() {
    if (out_) std::fclose(out_);
}

bool WarmStartFile::readsSection(WarmStartModel model, int readCode) {
    if (readCode == 0) return false;
    if (model == WarmStartModel::Soil) return true;
    return readCode != 2 && readCode != 4;
}

bool WarmStartFile::storedDiffers(double stored, double current) {
    if (stored == 0.0) return current != 0.0;
    return std::fabs((stored - current) / stored) > 1e-5;
}

bool WarmStartFile::openForReading(bool required) {
    in_.close();
    in_.clear();
    noteRunInput(readPath_, "warm-start file read", RunFileKind::WarmStart);
    in_.open(readPath_, std::ios::binary);
    if (in_.is_open()) return true;
    if (required)
        failWithEntry(diagnostics_, exit_code::kWarmStartOpen, "FATAL: error opening storage content file ", readPath_);
    return false;
}

bool WarmStartFile::findSection(const std::string& keyWord, bool required) {
    std::string line;
    while (::readLine(in_, line))
        if (line.find(keyWord) != std::string::npos) return true;
    if (required)
        failWithEntry(diagnostics_, exit_code::kWarmStartContent, "FATAL: error locking for the section ", keyWord,
                      " in ", name_);
    return false;
}

int WarmStartFile::wholeNumber(double value, const std::string& label) {
    if (!(value >= INT_MIN && value <= INT_MAX) || value != std::floor(value)) {
        std::ostringstream text;  // every digit of a value just beyond the range
        text.precision(15);
        text << value;
        failWithEntry(diagnostics_, exit_code::kWarmStartContent, "FATAL: error in storage file content reading ",
                      label, ":\nthe value ", text.str(), " in storage file ", name_, " is no whole number of ",
                      INT_MIN, " to ", INT_MAX, "\nKorvo throws...");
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

void WarmStartFile::refuseList(long long line, const std::string& label, const std::string& what) {
    failWithEntry(diagnostics_, exit_code::kWarmStartContent, "FATAL: ", readPath_, " line ", line, ": the list ",
                  label, " ", what);
}

int WarmStartFile::listCount(const std::string& line, const std::string& label) {
    std::istringstream words(line);
    int count = 0;
    if (scanStream(words, "%d", {&count}) == 1) return count;
    std::istringstream again(line);
    std::string word;
    again >> word;
    // The head line was just read: it ends before the current position.
    in_.clear();
    const std::streampos at = in_.tellg();
    const long long number = at == std::streampos(-1) ? 0 : lineAt(at) - 1;
    word = word.substr(0, word.find('('));
    refuseList(number, label,
               "has the count \"" + word + "\", no whole number of " + std::to_string(INT_MIN) + " to " +
                   std::to_string(INT_MAX));
}

namespace {

// A word of the file as a number: the whole word, read as "%lf" reads it
// (so that a value written with round-trip precision comes back exactly);
// "0x10" or "1.5abc" is none.
bool fileNumber(const std::string& word, double& value) {
    std::istringstream field(word);
    return scanWholeNumber(field, value);
}

constexpr const char* kLineBlanks = " \t\v\f";

// A shortened copy of a line for messages.
std::string shownLine(const std::string& line) { return line.size() <= 100 ? line : line.substr(0, 100) + "..."; }

}  // namespace

bool WarmStartFile::nextLine(std::string& line, bool skipBlank) {
    for (;;) {
        in_.clear();
        lastLineAt_ = in_.tellg();
        if (!::readLine(in_, line)) return false;
        if (!skipBlank || line.find_first_not_of(kLineBlanks) != std::string::npos) return true;
    }
}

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

void WarmStartFile::refuseLastLine(const std::string& problem) {
    failWithEntry(diagnostics_, exit_code::kWarmStartContent, "FATAL: ", readPath_, " line ", lineAt(lastLineAt_), ": ",
                  problem, layoutHint_);
}

std::vector<double> WarmStartFile::numbersOf(const std::string& text, const std::string& what) {
    std::vector<double> values;
    std::size_t pos = 0;
    while ((pos = text.find_first_not_of(kLineBlanks, pos)) != std::string::npos) {
        const std::size_t end = std::min(text.find_first_of(kLineBlanks, pos), text.size());
        const std::string word = text.substr(pos, end - pos);
        double value = 0.0;
        if (!fileNumber(word, value))
            refuseLastLine(what + " holds \"" + word + "\" as value " + std::to_string(values.size() + 1) +
                           ", where a number belongs");
        checkUsable(what, value);
        values.push_back(value);
        pos = end;
    }
    return values;
}

std::vector<double> WarmStartFile::readLabelled(const std::string& label, std::size_t count, LabelMatch match) {
    std::string line;
    if (!nextLine(line, true)) refuseLastLine("the file ends where the line \"" + label + "\" belongs");
    const std::size_t open = line.find('(');
    const std::string found = open == std::string::npos ? std::string() : trimBlanks(line.substr(open));
    const bool fits = match == LabelMatch::Whole ? found == label : found.compare(0, label.size(), label) == 0;
    if (!fits) refuseLastLine("\"" + shownLine(line) + "\" where the line \"" + label + "\" belongs");
    std::vector<double> values = numbersOf(line.substr(0, open), "the line \"" + label + "\"");
    if (values.size() != count)
        refuseLastLine("the line \"" + label + "\" holds " + std::to_string(values.size()) +
                       " values before its label, it takes " + std::to_string(count));
    return values;
}

std::vector<double> WarmStartFile::readValueLines(const std::string& what, std::size_t count) {
    std::vector<double> values;
    values.reserve(count);
    std::string line;
    while (values.size() < count) {
        const auto tooFew = [&](const std::string& where) {
            refuseLastLine(what + " holds " + std::to_string(values.size()) + " values, it takes " +
                           std::to_string(count) + " (" + where + ")");
        };
        if (!nextLine(line, true)) tooFew("the file ends");
        if (line.find('(') != std::string::npos) tooFew("the labelled line \"" + shownLine(line) + "\" follows");
        for (double value : numbersOf(line, what)) {
            if (values.size() == count)
                refuseLastLine(what + " holds more than its " + std::to_string(count) + " values");
            values.push_back(value);
        }
    }
    return values;
}

std::vector<double> WarmStartFile::readLineValues(const std::string& what) {
    std::string line;
    if (!nextLine(line, false)) refuseLastLine("the file ends where " + what + " belongs");
    return numbersOf(line, what);
}

std::vector<double> WarmStartFile::valuesOfLastLine(const std::string& line, std::size_t end, const std::string& what) {
    return numbersOf(line.substr(0, end), what);
}

void WarmStartFile::compare(const std::string& label, double stored, double current) {
    if (storedDiffers(stored, current)) reportMismatch(label, current, stored);
}

std::vector<double> WarmStartFile::readList(const std::string& label, long long count) {
    in_.clear();
    const std::streampos at = in_.tellg();
    std::string line;
    const bool read = ::readLine(in_, line);
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
    std::size_t pos = 0;
    while (read) {
        pos = line.find_first_not_of(" \t\v\f", pos);
        if (pos == std::string::npos) break;
        const std::size_t end = std::min(line.find_first_of(" \t\v\f", pos), line.size());
        const std::string word = line.substr(pos, end - pos);
        double value = 0.0;
        if (!fileNumber(word, value))
            refuseList(
                lineAt(at), label,
                "holds \"" + word + "\" as value " + std::to_string(values.size() + 1) + ", where a number belongs");
        if (static_cast<long long>(values.size()) == count)
            refuseList(
                lineAt(at), label,
                "holds more than its count of " + std::to_string(count) + " values (\"" + word + "\" is one more)");
        checkUsable(label, value);
        values.push_back(value);
        pos = end;
    }
    if (static_cast<long long>(values.size()) != count)
        refuseList(lineAt(at), label,
                   "holds " + std::to_string(values.size()) + " values where its count is " + std::to_string(count));
    return values;
}

double WarmStartFile::amount(const std::string& label, double stored, double missing) {
    if (stored < 0.0 && stored != missing)
        failWithEntry(diagnostics_, exit_code::kWarmStartContent, "FATAL: ", readPath_, ": ", label, " = ", stored,
                      " is below 0; it holds an amount (0 to ", kLargestUsableValue, ")");
    return stored;
}

void WarmStartFile::checkUsable(const std::string& label, double value) {
    // "nan", "inf" and values like 1e308 would turn the states into nan or
    // inf after the first step.
    if (!isUsableValue(value))
        failWithEntry(diagnostics_, exit_code::kWarmStartContent, "FATAL: ", readPath_, ": ", label, " = ", value,
                      " is no usable number (finite, from ", -kLargestUsableValue, " to ", kLargestUsableValue, ")");
}

bool WarmStartFile::readLine(std::string& line) { return nextLine(line, false); }

void WarmStartFile::reportMismatch(const std::string& label, double current, double stored) {
    failWithEntry(diagnostics_, exit_code::kWarmStartContent, "FATAL: error in storage file content reading ", label,
                  ":\nvalue in actual control is:   ", current, "\nbut value in storage file is: ", stored,
                  "\nKorvo throws...");
}

void WarmStartFile::closeReading() { in_.close(); }

void WarmStartFile::openForWriting(bool append) {
    if (out_) std::fclose(out_);
    out_ = std::fopen(
        outputTarget(writePath_, "warm-start file written", RunFileKind::WarmStart, append, kWarmStartOwner).c_str(),
        append ? "a" : "wt");
    if (!out_)
        failWithEntry(diagnostics_, exit_code::kWarmStartOpen, "FATAL: error opening storage content file ", writePath_,
                      " for writing");
}

void WarmStartFile::print(const char* format, ...) {
    if (!out_) return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(out_, format, arguments);
    va_end(arguments);
}

void WarmStartFile::printState(double value, char separator) {
    if (!out_) return;
    char text[40];
    char* end = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::general, 17).ptr;
    *end++ = separator;
    std::fwrite(text, 1, static_cast<std::size_t>(end - text), out_);
}

void WarmStartFile::closeWriting() {
    if (!out_) return;
    const bool written = std::fflush(out_) == 0 && !std::ferror(out_);
    const bool closed = std::fclose(out_) == 0;
    out_ = nullptr;
    if (!written || !closed)
        failWithEntry(diagnostics_, exit_code::kWriteError, "FATAL: error writing storage content file ", writePath_);
}
