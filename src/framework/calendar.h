// Gregorian month lengths for the periods of the output aggregation.
#ifndef KORVO_FRAMEWORK_CALENDAR_H
#define KORVO_FRAMEWORK_CALENDAR_H

bool isLeapYear(int year);
// Days of `month` (1..12) in `year`: 29 for February of a leap year; 0 for
// a month outside 1..12.
int daysInMonth(int year, int month);

#endif
