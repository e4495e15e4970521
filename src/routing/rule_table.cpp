/*
 * Turns the text of a rule section into a table and answers, for a day and a key value, what the
 * rules yield. Reading goes through the head line, the rows and the keyword lines, and then checks
 * the numbers and derives the slopes that the later lookups rely on. A lookup has two stages: a
 * day of the year becomes a blend of two rule columns, and that blend is applied to a key value.
 * Rows, rules and days are counted from 1, so element 0 of the vectors is only a filler. Whether
 * the first column or the rule columns are searched hangs on one flag, which the keyword lines
 * set.
 */
#include "routing/rule_table.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/run/calendar.h"
#include "framework/text/number_text.h"
#include "framework/text/text_format.h"
#include "framework/text/value_definition.h"
#include "routing/routing_definitions.h"

namespace {

const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Drops a trailing carriage return, so a control file with Windows line ends reads the same;
// otherwise the last word of a line would carry it into the number parser.
bool nextLine(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// The numbers of a text separated by blanks, tabs and commas; false at the
// first word that is no number (`bad` then holds it).
bool numbersOf(const std::string& text, std::vector<double>& numbers, std::string& bad) {
    // On failure the numbers before the bad word stay in the vector, so callers must go by the
    // return value.
    numbers.clear();
    std::size_t pos = 0;
    for (;;) {
        // A run of separators counts as one, so "1,,2" gives two numbers; a decimal comma splits a
        // number, "2,5" giving 2 and 5.
        pos = text.find_first_not_of(" \t,", pos);
        if (pos == std::string::npos) return true;
        // At the last word the search finds no separator and returns npos; the minimum turns that
        // into the text length, which ends the loop on the next pass.
        const std::size_t end = std::min(text.find_first_of(" \t,", pos), text.size());
        const std::string word = text.substr(pos, end - pos);
        double v = 0.0;
        if (!parseNumber(word, v)) {
            bad = word;
            return false;
        }
        numbers.push_back(v);
        pos = end;
    }
}

}  // namespace

// February counts 28 days, so 1 March is 31 + 28 + 1 = 60, and 29 February gives 60 as well. This
// matches the 365-day year of the rule days.
int dayOfYearWithoutLeap(int month, int day) {
    int d = day;
    for (int m = 1; m < month && m <= 12; ++m) d += kMonthDays[m - 1];
    return d;
}

int weekDayOfStep(StepDate date) {
    // One hour is taken off because a step belongs to the day in which it runs: a step ending at
    // hour 0 on Monday still counts as Sunday.
    const long long hours = utcHours(date) - 1;
    // Rounds down before 1970 too, where integer division would round towards zero: hour -1 gives
    // day -1, not day 0.
    long long days = hours >= 0 ? hours / 24 : -((-hours + 23) / 24);
    // 1 January 1970 was a Thursday.
    long long w = (days + 3) % 7;
    // The remainder takes the sign of the dividend, so days before 1970 can give a negative one.
    // Day 0 gives 3 and hence 4, Thursday.
    if (w < 0) w += 7;
    return static_cast<int>(w) + 1;
}

// Does not return, and the readers depend on it: they index into vectors right after a check that
// ends here.
void RuleTable::Source::fail(const std::string& what) const {
    failWithEntry(diagnostics, exit_code::kBadRuleSection, "FATAL: section ", section, ": ", what);
}

int RuleTable::read(std::istream& in, const std::string& section, DiagnosticsStream* diagnostics) {
    // Holds references only, so it must not outlive this call.
    const Source source{in, section, diagnostics};
    const int n = readHead(source);
    // Without rows the function leaves before any member is changed, and the following lines stay
    // unread in the stream.
    if (n <= 0) return n;
    readRows(source);
    // Must come before the two checks and the slopes, since TableIndex decides which column holds
    // rates and which volumes.
    readRuleKeys(source);
    // Reading to the end of the file sets the stream's end and fail flags; they are cleared so
    // that the caller can go on using the stream.
    in.clear();
    requireRatesNotNegative(source);
    requireVolumesAscend(source);
    computeSlopes();
    return n;
}

int RuleTable::readHead(const Source& source) {
    std::string line, bad;
    std::vector<double> numbers;
    if (!nextLine(source.in, line)) source.fail("no head line (rows and rule days) before the end of the control file");
    if (!numbersOf(line, numbers, bad))
        source.fail("the head line holds \"" + bad + "\", which is no number (rows and rule days only)");
    if (numbers.empty()) source.fail("the head line holds no number (rows and rule days)");
    // Tested before the cast to int, which is undefined for values outside the range of int.
    if (numbers[0] != std::floor(numbers[0]) || std::fabs(numbers[0]) > 100000.0)
        source.fail("the row count " + std::to_string(numbers[0]) + " is no whole number of rows");
    const int n = static_cast<int>(numbers[0]);
    if (n <= 0) return n;
    // The first number is the row count and the others are rule days: "4 1 182" gives 4 rows and 2
    // rules, while "4" alone still gives one rule.
    const int k = std::max(1, static_cast<int>(numbers.size()) - 1);
    rows_ = n;
    rules_ = k;
    days_.assign(static_cast<std::size_t>(k) + 1, 1);
    // With a single rule there is nothing to blend, so a day written for it is neither checked nor
    // stored and day 1 stays.
    if (k > 1)
        for (int i = 1; i <= k; ++i) {
            const double d = numbers[static_cast<std::size_t>(i)];
            // Equal neighbouring days pass; only a descending day fails. The ascending order is
            // what the search in blend() needs.
            if (d != std::floor(d) || d < 1.0 || d > 365.0 || (i > 1 && d < days_[static_cast<std::size_t>(i - 1)]))
                source.fail("rule day " + std::to_string(i) + " is " + std::to_string(d) +
                            " (whole days of the year 1..365 in ascending order)");
            days_[static_cast<std::size_t>(i)] = static_cast<int>(d);
        }
    return n;
}

void RuleTable::readRows(const Source& source) {
    const int n = rows_, k = rules_;
    std::string line, bad;
    std::vector<double> numbers;
    keys_.assign(static_cast<std::size_t>(n) + 1, 0.0);
    values_.assign(static_cast<std::size_t>(k) + 1, std::vector<double>(static_cast<std::size_t>(n) + 1, 0.0));
    // Copied for its shape and zeros; the slope of the last row is never computed and stays 0.
    slopes_ = values_;
    for (int r = 1; r <= n; ++r) {
        if (!nextLine(source.in, line))
            source.fail("the control file ends after " + std::to_string(r - 1) + " of " + std::to_string(n) + " rows");
        if (!numbersOf(line, numbers, bad))
            source.fail("row " + std::to_string(r) + " holds \"" + bad + "\", which is no number");
        // Requires exactly one key and one value per rule, so a short row fails as well as a long
        // one.
        if (static_cast<int>(numbers.size()) != k + 1)
            source.fail("row " + std::to_string(r) + " holds " + std::to_string(numbers.size()) + " numbers, not " +
                        std::to_string(k + 1));
        keys_[static_cast<std::size_t>(r)] = numbers[0];
        for (int i = 1; i <= k; ++i)
            values_[static_cast<std::size_t>(i)][static_cast<std::size_t>(r)] = numbers[static_cast<std::size_t>(i)];
    }
}

void RuleTable::readRuleKeys(const Source& source) {
    const int k = rules_;
    std::string line, bad;
    std::vector<double> numbers;
    // -1 stands for "not given", and it remains for rules that a keyword line does not reach.
    targetCap_.assign(static_cast<std::size_t>(k) + 1, -1.0);
    weekDays_.assign(static_cast<std::size_t>(k) + 1, -1);
    startHour_ = weekDays_;
    stopHour_ = weekDays_;
    const SectionDefinition& declared = ruleKeys();
    // The line that gave each key: a second one would silently win over it.
    std::string given[5];
    while (nextLine(source.in, line)) {
        // A blank line or one with a bracket ends the section; that line has then already been
        // taken from the stream.
        if (line.find('[') != std::string::npos || line.find_first_not_of(" \t") == std::string::npos) break;
        const char* keys[] = {"TargetCap", "WeekDays", "start_hour", "stop_hour", "TableIndex"};
        int which = -1;
        // The name may stand anywhere in the line, and the first match in the order of the list
        // wins. The index found also selects the branch below, so the list order must stay in step
        // with it.
        for (int j = 0; j < 5 && which < 0; ++j)
            if (line.find(declared.at(keys[j]).name) != std::string::npos) which = j;
        // A misspelt key ("Weekdays", "Start_hour") would leave its rule
        // without window or cap: it is named with the nearest key.
        if (which < 0) {
            warnUnknownKeys(source.diagnostics, source.section, line, declared);
            continue;
        }
        std::string& earlier = given[which];
        if (!earlier.empty())
            source.fail(std::string(keys[which]) + " is given twice, in the lines \"" + earlier + "\" and \"" +
                        trimBlanks(line) + "\"");
        earlier = trimBlanks(line);
        const std::size_t eq = line.find('=');
        // Without an equals sign the rest is empty: a number key then leaves its defaults, while
        // TableIndex is refused.
        const std::string rest = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        if (which == 4) {
            readTableIndex(source, rest);
            continue;
        }
        if (!numbersOf(rest, numbers, bad))
            source.fail(std::string(keys[which]) + " holds \"" + bad + "\", which is no number");
        // One value per rule column: more were written with a decimal comma
        // or belong to no column.
        if (static_cast<int>(numbers.size()) > k)
            source.fail(std::string(keys[which]) + " holds " + std::to_string(numbers.size()) + " values for " +
                        std::to_string(k) + (k == 1 ? " rule column" : " rule columns") +
                        " (blanks or commas separate them, a decimal point is \".\")");
        // Fewer values than rules are accepted: "TargetCap = 5" with two rules caps the first and
        // leaves the second at -1.
        for (int i = 1; i <= k && i <= static_cast<int>(numbers.size()); ++i) {
            const double v = numbers[static_cast<std::size_t>(i - 1)];
            if (which == 0) {
                targetCap_[static_cast<std::size_t>(i)] = v;
                continue;
            }
            // -1 is allowed so that a column can be skipped explicitly; the upper limit leaves
            // room for the seven digits of 1234567.
            if (v != std::floor(v) || v < -1.0 || v > 9999999.0)
                source.fail(std::string(keys[which]) + " value " + std::to_string(i) + " (" + std::to_string(v) +
                            ") is no whole number of its range");
            std::vector<int>& target = which == 1 ? weekDays_ : which == 2 ? startHour_ : stopHour_;
            target[static_cast<std::size_t>(i)] = static_cast<int>(v);
        }
    }
}

void RuleTable::readTableIndex(const Source& source, const std::string& text) {
    // The one word "Flow", in any case; any other word would read the table
    // the other way round without a word.
    std::istringstream words(text);
    std::string word;
    // Only the first word is looked at; on empty text it stays empty and fails the comparison
    // below.
    words >> word;
    std::string lower = word;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower != "flow")
        source.fail("TableIndex holds \"" + word + "\"; accepted: " + ruleKeys().at("TableIndex").accepted.describe());
    flowIndex_ = true;
}

void RuleTable::requireRatesNotNegative(const Source& source) const {
    // The rates [m3/s] of the table are releases or withdrawals: a negative
    // one would pour water into the river that no balance holds. (Volumes
    // and discharges of the other column may lie below 0: a key below any
    // reachable volume lets the first segment start there.)
    const auto number = [](double v) { return formatText("%g", v); };
    // The rates are in the key column with Flow and in the rule columns without it, so each row is
    // tested on one side only.
    for (int r = 1; r <= rows_; ++r) {
        if (flowIndex_ && keys_[static_cast<std::size_t>(r)] < 0.0)
            source.fail("row " + std::to_string(r) + ": the rate " + number(keys_[static_cast<std::size_t>(r)]) +
                        " is below 0 (with TableIndex = Flow the first column holds the rates in m3/s, 0 or more)");
        for (int i = 1; i <= rules_ && !flowIndex_; ++i)
            if (values_[static_cast<std::size_t>(i)][static_cast<std::size_t>(r)] < 0.0)
                source.fail("row " + std::to_string(r) + ", rule " + std::to_string(i) + ": the rate " +
                            number(values_[static_cast<std::size_t>(i)][static_cast<std::size_t>(r)]) +
                            " is below 0 (the rule columns hold the rates in m3/s, 0 or more)");
    }
}

void RuleTable::requireVolumesAscend(const Source& source) const {
    const auto number = [](double v) { return formatText("%g", v); };
    for (int r = 2; r <= rows_; ++r) {
        const std::size_t row = static_cast<std::size_t>(r);
        // Without Flow the volumes are the keys, with Flow each rule column has its own, so there
        // each column must ascend by itself.
        if (!flowIndex_ && keys_[row] < keys_[row - 1])
            source.fail("row " + std::to_string(r) + ": the volume " + number(keys_[row]) + " is below the volume " +
                        number(keys_[row - 1]) +
                        " of the row before (the first column holds the volumes in m3 in ascending order)");
        for (int i = 1; i <= rules_ && flowIndex_; ++i) {
            const std::vector<double>& volumes = values_[static_cast<std::size_t>(i)];
            if (volumes[row] < volumes[row - 1])
                source.fail("row " + std::to_string(r) + ", rule " + std::to_string(i) + ": the volume " +
                            number(volumes[row]) + " is below the volume " + number(volumes[row - 1]) +
                            " of the row before (with TableIndex = Flow the rule columns hold the volumes in m3 in "
                            "ascending order)");
        }
    }
}

void RuleTable::computeSlopes() {
    for (int i = 1; i <= rules_; ++i)
        for (int r = 1; r < rows_; ++r) {
            const double dv = values_[static_cast<std::size_t>(i)][static_cast<std::size_t>(r + 1)] -
                              values_[static_cast<std::size_t>(i)][static_cast<std::size_t>(r)];
            const double dk = keys_[static_cast<std::size_t>(r + 1)] - keys_[static_cast<std::size_t>(r)];
            // The slope is result per unit of the searched quantity. Without Flow, keys 0 and 2
            // with values 0 and 0.5 give 0.25; with Flow, rates 0 and 10 at volumes 1000 and 3000
            // give 10 / 2000 = 0.005.
            const double num = flowIndex_ ? dk : dv;
            const double den = flowIndex_ ? dv : dk;
            // Two rows with equal search values form a step, where a division would fail; the
            // slope is set to 0.
            slopes_[static_cast<std::size_t>(i)][static_cast<std::size_t>(r)] = den != 0.0 ? num / den : 0.0;
        }
}

RuleBlend RuleTable::blend(int d) const {
    RuleBlend b;
    // The default blend is rule 1 with weight 0 for the second, which is what holds up to and
    // including the first rule day.
    if (rules_ <= 1 || d <= day(1)) return b;
    const int k = rules_;
    if (d > day(k)) {
        // Towards the first rule of the next year.
        b.first = k;
        b.second = 1;
        b.governing = k;
        // The divisor is the span from the last rule day over the year's end to the first. With
        // days 1 and 182, day 274 gives 92 / 184 = 0.5. It is at least 1, since rule days lie in
        // 1..365.
        b.weight = static_cast<double>(d - day(k)) / static_cast<double>(365 + day(1) - day(k));
        return b;
    }
    // Finds the first rule day not before d; it ends within the table because d is at most the
    // last rule day here.
    int i = 2;
    while (day(i) < d) ++i;
    b.first = i - 1;
    b.second = i;
    // Cap and window come from the later rule during the whole transition, even while its weight
    // is still small; they are not blended.
    b.governing = i;
    // Two rules of the same day: the later one holds.
    b.weight = day(i) > day(i - 1) ? static_cast<double>(d - day(i - 1)) / (day(i) - day(i - 1)) : 1.0;
    return b;
}

double RuleTable::evaluate(double x, const RuleBlend& b) const {
    if (rows_ == 0) return 0.0;
    const double w = b.weight;
    const auto mixed = [&](const std::vector<std::vector<double>>& table, int r) {
        return (1.0 - w) * table[static_cast<std::size_t>(b.first)][static_cast<std::size_t>(r)] +
               w * table[static_cast<std::size_t>(b.second)][static_cast<std::size_t>(r)];
    };
    const int n = rows_;
    if (!flowIndex_) {
        // Holds the last row's value above the table; extrapolate() is the variant that continues
        // the line.
        if (x > key(n)) return mixed(values_, n);
        // Searches from the top for the highest row strictly below x. At keys 0 and 2 with values
        // 0 and 0.5, x = 1 gives 1 * 0.25 + 0 = 0.25. On a step of equal keys, x at that key still
        // gets the value below the step.
        for (int r = n - 1; r >= 1; --r)
            if (key(r) < x) return (x - key(r)) * mixed(slopes_, r) + mixed(values_, r);
        return 0.0;
    }
    // Here the volumes depend on the blend, so each row's volume is mixed before it is compared.
    // Volumes 1000 and 3000 with rates 0 and 10 give 5 at x = 2000.
    for (int r = n - 1; r >= 1; --r) {
        const double c = mixed(values_, r);
        if (c < x) return (x - c) * mixed(slopes_, r) + key(r);
    }
    return 0.0;
}

double RuleTable::extrapolate(double x, const RuleBlend& b) const {
    if (rows_ == 0) return 0.0;
    const int n = rows_;
    const auto mixed = [&](const std::vector<std::vector<double>>& table, int r) {
        return (1.0 - b.weight) * table[static_cast<std::size_t>(b.first)][static_cast<std::size_t>(r)] +
               b.weight * table[static_cast<std::size_t>(b.second)][static_cast<std::size_t>(r)];
    };
    // Does not test that x lies above the last key; the caller has to. Keys 0 and 2 with values 0
    // and 0.5 give 2 * 0.25 + 0.5 = 1 at x = 4. A single row has no segment, so its value stays
    // constant.
    return (x - key(n)) * (n > 1 ? mixed(slopes_, n - 1) : 0.0) + mixed(values_, n);
}

bool RuleTable::active(int rule, StepDate date) const {
    if (date.month < 1) return false;
    const int days = weekDays_[static_cast<std::size_t>(rule)];
    // Without WeekDays the hours are not looked at, so start_hour and stop_hour alone restrict
    // nothing.
    if (days == -1) return true;
    // Both ends belong to the window: with 6 and 18, the steps of hour 6 and hour 18 are active.
    if (date.hour < startHour_[static_cast<std::size_t>(rule)] || date.hour > stopHour_[static_cast<std::size_t>(rule)])
        return false;
    // The week day is one of the decimal digits of WeekDays.
    const int weekDay = weekDayOfStep(date);
    // Strips digits from the right: 12345 on a Wednesday (3) tests 5, 4 and then 3, which matches.
    // A value of 0 has no digit to test and matches no day.
    for (int rest = days; rest > 0; rest /= 10)
        if (rest % 10 == weekDay) return true;
    return false;
}
