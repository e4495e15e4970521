// The schedule rules of irrigation method 2: schemes of the form
// "starting from MM DD with XX mm to MM DD with YY mm every ZZ days" or
// "starting from MM DD with XX mm AA times every ZZ days", expanded into the
// irrigation events of the entry.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/exit_codes.h"
#include "landuse/irrigation_entry.h"

const char kIrrigationRuleHelp[] =
    "there are 4 possible ways to define irrigation rules:\ntwo schedule variants:\n"
    "1.: \"starting from MM DD with XX mm to MM DD with YY mm every ZZ day\"\n"
    "2.: \"starting from MM DD with XX mm AA times every ZZ days\"\n"
    " where MM and DD are Month and day, XX is the first irrigation amount \n"
    " per irrigation event in mm/day, ZZ is the time step (e.g. every 4 days..),\n"
    " YY is the last irrigation amount in mm/day (it is linearly interpolated)\n"
    " and AA is a repeat counter (only in the secound format).\n"
    " The model recognises both formats by the different formats by analysing the\n"
    " key-words \"starting from\", \"to\" and \"times\"\n"
    " note: there may be defined multiple irrigation schemes in one row,\n"
    " but they have to be of the same type (1. or 2.) \n"
    " and they have to be seperated by a semicolon (;)\n"
    " 3.: irrigation control by demand (1): suction (psi) for start and end of irrigation must be provided\n"
    " 4.: irrigation control by demand (2): ratio between ETR and ETP for irrigation start must be provided\n";

void reportIrrigationRuleError(DiagnosticsStream& diag, int row) {
    failWithEntry(&diag, exit_code::kTableEntryError, "FATAL: irrigation description for irrigation type ", row,
                  " is wrong ", kIrrigationRuleHelp);
}

void IrrigationEntry::addEvent(int month, int day, double amount) {
    months.push_back(month);
    days.push_back(day);
    amounts.push_back(amount);
    ++scheduleCount;
}

namespace {

constexpr char kStart[] = "starting from";

// One scheme of the rule text, read from left to right: keywords are looked
// for from the current position up to the end of the scheme.
class Scheme {
public:
    Scheme(const std::string& text, std::size_t begin, std::size_t end) : text_(text), pos_(begin), end_(end) {}

    bool has(const char* word) const { return locate(word) != std::string::npos; }
    // Moves behind the next occurrence of word.
    bool skipTo(const char* word) {
        const std::size_t at = locate(word);
        if (at == std::string::npos) return false;
        pos_ = at + std::strlen(word);
        return true;
    }
    bool readInt(int& value) {
        const char* start = text_.c_str() + pos_;
        char* stop = nullptr;
        errno = 0;
        const long read = std::strtol(start, &stop, 10);
        if (stop == start || errno == ERANGE || read < INT_MIN || read > INT_MAX || !within(stop)) return false;
        value = static_cast<int>(read);
        pos_ += static_cast<std::size_t>(stop - start);
        return true;
    }
    bool readDouble(double& value) {
        const char* start = text_.c_str() + pos_;
        char* stop = nullptr;
        const double read = std::strtod(start, &stop);
        if (stop == start || !std::isfinite(read) || !within(stop)) return false;
        value = read;
        pos_ += static_cast<std::size_t>(stop - start);
        return true;
    }
    std::size_t position() const { return pos_; }

private:
    std::size_t locate(const char* word) const {
        const std::size_t at = text_.find(word, pos_);
        return at < end_ ? at : std::string::npos;
    }
    bool within(const char* stop) const { return static_cast<std::size_t>(stop - text_.c_str()) <= end_; }

    const std::string& text_;
    std::size_t pos_;
    std::size_t end_;
};

struct MonthDay {
    int month = 1;
    int day = 1;
};

// Day of a 365-day year (0-based) with the model's month lengths.
int dayOfYear(const MonthDay& date, const int* monthLength) {
    int day = date.day - 1;
    for (int m = 1; m < date.month; ++m) day += monthLength[m];
    return day;
}

// interval days later; a day beyond its month's length moves into the next
// month, December is followed by January.
MonthDay advance(MonthDay date, int interval, const int* monthLength) {
    date.day += interval;
    while (date.day > monthLength[date.month]) {
        date.day -= monthLength[date.month];
        date.month = date.month % 12 + 1;
    }
    return date;
}

}  // namespace

void expandIrrigationSchedule(DiagnosticsStream& diag, const std::string& text, int row, const int* monthLength,
                              IrrigationEntry& entry) {
    if (text.find(kStart) == std::string::npos) reportIrrigationRuleError(diag, row);
    // A month into 1..12, a day into 1..the month's length.
    auto readDate = [&](Scheme& scheme) {
        MonthDay date;
        if (!scheme.readInt(date.month) || !scheme.readInt(date.day)) reportIrrigationRuleError(diag, row);
        date.month = std::clamp(date.month, 1, 12);
        date.day = std::clamp(date.day, 1, monthLength[date.month]);
        return date;
    };
    auto readAfter = [&](Scheme& scheme, const char* word, auto& value) {
        if (!scheme.skipTo(word)) reportIrrigationRuleError(diag, row);
        bool read = false;
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, int>)
            read = scheme.readInt(value);
        else
            read = scheme.readDouble(value);
        if (!read) reportIrrigationRuleError(diag, row);
    };

    std::size_t next = text.find(kStart);
    while (next != std::string::npos) {
        const std::size_t begin = next + std::strlen(kStart);
        const std::size_t end = std::min(text.find(kStart, begin), text.size());
        Scheme scheme(text, begin, end);
        if (!scheme.has("to") && !scheme.has("times")) reportIrrigationRuleError(diag, row);
        const MonthDay first = readDate(scheme);
        double firstAmount = 0.0;
        readAfter(scheme, "with", firstAmount);
        int interval = 0;
        if (scheme.has("to")) {
            // From the first date every `interval` days up to the last date,
            // the amounts running linearly from the first to the last one.
            scheme.skipTo("to");
            const MonthDay last = readDate(scheme);
            double lastAmount = 0.0;
            readAfter(scheme, "with", lastAmount);
            readAfter(scheme, "every", interval);
            if (interval < 1) reportIrrigationRuleError(diag, row);
            // A period that runs over the end of the year ends in the next one.
            const int span = (dayOfYear(last, monthLength) - dayOfYear(first, monthLength) + 365) % 365;
            const int count = span / interval + 1;
            MonthDay date = first;
            for (int k = 0; k < count; ++k) {
                const double amount =
                    count == 1 ? firstAmount : firstAmount + (lastAmount - firstAmount) * k / (count - 1);
                entry.addEvent(date.month, date.day, amount);
                date = advance(date, interval, monthLength);
            }
        } else if (scheme.has("times")) {
            int repeats = 0;
            readAfter(scheme, "mm", repeats);
            readAfter(scheme, "every", interval);
            if (interval < 1 || repeats < 1 || repeats > kIrrigationEventsPerScheme)
                reportIrrigationRuleError(diag, row);
            MonthDay date = first;
            for (int k = 0; k < repeats; ++k) {
                entry.addEvent(date.month, date.day, firstAmount);
                date = advance(date, interval, monthLength);
            }
        } else {
            writeEntry(&diag, "FATAL: none of the keywords \"to\" or \"times\" could be found!\n");
            reportIrrigationRuleError(diag, row);
        }
        next = text.find(kStart, scheme.position());
    }
}
