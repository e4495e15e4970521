// The date of a model step, Gregorian month lengths for the periods of the
// output aggregation, and the UTC hour count of data dates.
#ifndef KORVO_FRAMEWORK_CALENDAR_H
#define KORVO_FRAMEWORK_CALENDAR_H

// The date and hour stamp of a step or of a row of data. Hour runs 0..24,
// hour 24 being the end of the day.
//
// Two orderings exist, and they differ at the end of a day:
// - the operators order the fields in turn (year, month, day, hour), so
//   hour 24 of a day comes BEFORE hour 0 of the next day and the two are
//   not equal; the run period, the data rows and the step dates are
//   compared so;
// - sameInstant (and utcHours, hoursSinceYearOne) counts hours of the
//   calendar, so hour 24 of a day is the same instant as hour 0 of the
//   next.
struct StepDate {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;

    // Position in the field order: year*93000 + month*7750 + day*250 + hour.
    // Held in 64 bits, so that no year overflows it.
    constexpr long long orderKey() const {
        return static_cast<long long>(year) * 93000 + static_cast<long long>(month) * 7750 +
               static_cast<long long>(day) * 250 + hour;
    }
};

// Equal fields. Within the calendar's ranges (month 1..12, day 1..31, hour
// 0..24) the order key is equal exactly then.
constexpr bool operator==(StepDate a, StepDate b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour;
}
constexpr bool operator!=(StepDate a, StepDate b) { return !(a == b); }
constexpr bool operator<(StepDate a, StepDate b) { return a.orderKey() < b.orderKey(); }
constexpr bool operator>(StepDate a, StepDate b) { return a.orderKey() > b.orderKey(); }
constexpr bool operator<=(StepDate a, StepDate b) { return a.orderKey() <= b.orderKey(); }
constexpr bool operator>=(StepDate a, StepDate b) { return a.orderKey() >= b.orderKey(); }

bool isLeapYear(int year);
// Days of `month` (1..12) in `year`: 29 for February of a leap year; 0 for
// a month outside 1..12.
int daysInMonth(int year, int month);
// Days of month 1..12 with February always 28 (element 0 is not used): the
// month lengths of the parameter tables and schedules that give a date by
// day and month alone.
inline constexpr int kMonthLengthWithoutLeapDay[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Straight line through (x1, y1) and (x2, y2) at x, extrapolating outside;
// y1 when x1 == x2: a monthly value of the parameter tables read on a day
// between two mid-months.
double interpolateLinear(double x1, double y1, double x2, double y2, double x);
// Whether year (1..9999), month, day and hour (0..24, hour 24 being the end
// of the day) form a date of the Gregorian calendar.
bool isCalendarDate(StepDate date);
// Hours from 1 January of year 1, 0 h, to a calendar date; hour 24 of a day
// is hour 0 of the next.
long long hoursSinceYearOne(StepDate date);

// Hours from 1970-01-01 00:00 UTC to hour `hour` of a calendar date
// (Gregorian calendar, no time zone or daylight saving): equal dates give
// equal hours, and hour 24 of a day equals hour 0 of the next.
long long utcHours(StepDate date);

// Whether two calendar dates are the same hour of the calendar (hour 24 of a
// day and hour 0 of the next are).
bool sameInstant(StepDate a, StepDate b);

// Whether `date` is `bound` or lies after it, in either spelling of the end
// of a day (hour 24 of a day is hour 0 of the next): a step reaches the end
// of the run so.
bool reaches(StepDate date, StepDate bound);

// The step a data stamp marks, dated on the day it belongs to. A step ends
// at its stamp plus the shift min_to_int_end [h]; one that ends at 0 h is
// the last step of the day before, whose sun and day it has: a stamp of 0 h
// of day d+1 without a shift is hour 24 of day d, so both spellings of that
// instant give the same step. With a shift (stamps at the start of their
// step) hour 24 of day d is 0 h of day d+1, the step of day d+1. Every other
// stamp stays as it is.
StepDate stepOfItsDay(StepDate stamp, double hourShift);

#endif
