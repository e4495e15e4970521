#include "output/assimilation_list.h"

#include <sstream>
#include <vector>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/run/calendar.h"
#include "framework/run/run_files.h"
#include "framework/text/number_text.h"
#include "framework/text/stream_scan.h"
#include "framework/text/value_range.h"

namespace {

constexpr int kFirstYear = 1;  // the years of the calendar the model runs in
constexpr int kLastYear = 9999;
constexpr int kHeaderWords = 19;  // 3 x (4 words and a number) + 4 words and a word

// The whole number in columns first..last of a bafu line (blanks around it allowed).
bool fixedColumn(const std::string& line, std::size_t first, std::size_t last, int& value) {
    if (line.size() <= first) return false;
    return parseWholeNumber(line.substr(first, last - first + 1), value);
}

bool validDate(const AssimilationRecord& r) {
    return r.month >= 1 && r.month <= 12 && r.day >= 1 && r.day <= daysInMonth(r.year, r.month) && r.hour >= 0 &&
           r.hour <= 24;
}

}  // namespace

AssimilationList::AssimilationList(DiagnosticsStream* diagnostics, const std::string& fileName, Layout layout,
                                   double nodata)
    : diagnostics_(diagnostics), fileName_(fileName), layout_(layout), nodata_(nodata) {
    noteRunInput(fileName, "assimilation list");
    in_.open(fileName, std::ios::binary);
}

bool AssimilationList::readListLine(std::string& line) {
    if (!readLine(in_, line)) return false;
    ++line_;
    // Lines end with LF or CRLF: with bare CRs the whole list would be one
    // line, its title, and not a record would be read.
    if (line.find('\r') != std::string::npos)
        failWithEntry(diagnostics_, exit_code::kAssimilationList, "FATAL: data assimilation: line ", line_,
                      " of list file ", fileName_,
                      " ends with a bare CR: the lines of a list end with LF or CRLF (save the list with either)");
    return true;
}

void AssimilationList::refuseHeader(const char* what) const {
    failWithEntry(diagnostics_, exit_code::kAssimilationList, "FATAL: data assimilation: the list file ", fileName_,
                  " ", what,
                  layout_ == Layout::BafuLevels
                      ? " (a title line and two further lines come before the records)"
                      : " (line 1 a title, lines 2 to 5: \"YYYY MM DD HH\" and a number three times, then "
                        "\"YYYY MM DD HH\" and a word; then the records)");
}

void AssimilationList::readHeader() {
    std::string line;
    // An empty list or one without its header is no list of no records: it
    // would leave the grids and lakes of its rule untouched without a word.
    if (!readListLine(line)) refuseHeader("is empty");
    if (layout_ == Layout::BafuLevels) {
        skipLines(2);
        if (line_ < 3) refuseHeader(("ends after its line " + std::to_string(line_) + ", inside its header").c_str());
        headerLines_ = line_;
        return;
    }
    std::vector<std::string> words;
    while (words.size() < kHeaderWords && readListLine(line)) {
        std::istringstream fields(line);
        for (std::string word; words.size() < kHeaderWords && fields >> word;) words.push_back(word);
    }
    if (words.size() < kHeaderWords)
        refuseHeader(("ends after its line " + std::to_string(line_) + ", inside its header").c_str());
    headerLines_ = line_;
    double number = 0.0;
    for (std::size_t i = 4; i < words.size() && i < 15; i += 5) {
        if (!parseNumber(words[i], number))
            failWithEntry(diagnostics_, exit_code::kAssimilationList,
                          "FATAL: data assimilation: the header of list file ", fileName_, " holds \"", words[i],
                          "\" where a number belongs (lines 2 to 5: \"YYYY MM DD HH\" and a "
                          "number three times, then \"YYYY MM DD HH\" and a word)");
    }
}

void AssimilationList::skipLines(int count) {
    std::string line;
    for (int i = 0; i < count && readListLine(line);) ++i;
}

bool AssimilationList::next(AssimilationRecord& record) {
    std::string line;
    while (readListLine(line)) {
        AssimilationRecord read;
        read.line = line_;
        const bool parsed = layout_ == Layout::BafuLevels ? parseBafu(line, read) : parseKorvo(line, read);
        // A year the model cannot run in is no date to wait for: the list
        // would hold back every record behind it.
        if (parsed && (read.year < kFirstYear || read.year > kLastYear))
            failWithEntry(diagnostics_, exit_code::kAssimilationYear, "FATAL: data assimilation: line ", line_,
                          " of list file ", fileName_, " holds the year ", read.year,
                          "; the dates of a list lie in the years ", kFirstYear, "..", kLastYear);
        if (parsed && validDate(read)) {
            read.time = utcHours(StepDate{read.year, read.month, read.day, read.hour});
            // Records are applied as the model time reaches them: one dated
            // before the record above it would be applied late, over the
            // later one.
            if (previous_.line > 0 && read.time < previous_.time)
                failWithEntry(diagnostics_, exit_code::kAssimilationList, "FATAL: data assimilation: line ", read.line,
                              " of list file ", fileName_, " is dated ", read.day, ".", read.month, ".", read.year, " ",
                              read.hour, " h, before ", previous_.day, ".", previous_.month, ".", previous_.year, " ",
                              previous_.hour, " h of line ", previous_.line,
                              ": the records of a list follow each other in time");
            previous_ = read;
            record = read;
            return true;
        }
        writeEntry(diagnostics_, "WARNING: data assimilation: line ", line_, " of list file ", fileName_,
                   " holds no record (a date and a value) and is passed over: \"", line, "\"");
    }
    return false;
}

bool AssimilationList::parseKorvo(const std::string& line, AssimilationRecord& record) const {
    std::istringstream fields(line);
    std::string year, month, day, hour, value;
    if (!(fields >> year >> month >> day >> hour >> value)) return false;
    if (!parseWholeNumber(year, record.year) || !parseWholeNumber(month, record.month) ||
        !parseWholeNumber(day, record.day) || !parseWholeNumber(hour, record.hour))
        return false;
    if (layout_ == Layout::KorvoGrids) {
        record.gridFile = value;
        return true;
    }
    // A level like 1e308 would give a volume of inf.
    return parseNumber(value, record.level) && isUsableValue(record.level);
}

bool AssimilationList::parseBafu(const std::string& line, AssimilationRecord& record) const {
    if (!fixedColumn(line, 22, 25, record.year) || !fixedColumn(line, 27, 28, record.month) ||
        !fixedColumn(line, 30, 31, record.day) || !fixedColumn(line, 33, 34, record.hour))
        return false;
    // A record without a level is no observation: it is passed over when applied.
    const std::string level = line.size() > 39 ? trimBlanks(line.substr(39, 10)) : std::string();
    if (level.empty()) {
        record.level = nodata_;
        return true;
    }
    return parseNumber(level, record.level) && isUsableValue(record.level);
}
