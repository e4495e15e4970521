// Names of output grid files.
//
// Every name is built from a base file name: its directory part (up to and
// including the last "/" or "\") stays in front, and the stem of the rest
// (the text before its first ".") is followed by an ending. A file name
// without "." or starting with "." is a stem as a whole:
//   "res/temper.grd" + ".sum" -> "res/temper.sum", ".runoff.grd" + ".sum" ->
//   ".runoff.grd.sum".
#ifndef KORVO_FRAMEWORK_OUTPUT_NAMES_H
#define KORVO_FRAMEWORK_OUTPUT_NAMES_H

#include <string>

#include "framework/run/calendar.h"

// Directory part and stem of `baseFileName` followed by `ending`.
std::string outputName(const std::string& baseFileName, const std::string& ending);

// Instantaneous grid of a date: stem + "_YYYYMMDD.HHH" (hour with three
// digits); the n-th further grid of the same date and hour (n >= 1) gets
// "_nnn" appended: "temper_20200115.012", "temper_20200115.012_001".
std::string datedOutputName(const std::string& baseFileName, StepDate date, int sameHourCount);

// Ending of the sum (aggregation digit 1 to 4) or mean (5 to 8) of a period
// that ends at the given date: run ".sum"/".mit", year "_YY00.sum"/".mit"
// (YY = year modulo 100), month "_YYYYMM.sum"/".mit", day "_YYMM.DDs"/"m".
// Empty for other digits.
std::string aggregationEnding(int aggregation, int year, int month, int day);

// Ending of a vegetation-period grid: "_00YY_vegper.mit" for mode 2 (means),
// "_00YY_vegper.sum" for every other mode (YY = year modulo 100).
std::string vegetationPeriodEnding(int mode, int year);

#endif
