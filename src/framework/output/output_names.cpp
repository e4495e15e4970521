/*
 * Builds file names from a base name by cutting it at the first dot of its last path component and
 * adding an ending. The dated name goes through the same cut; the two ending functions return only
 * the ending, for the caller to combine.
 */
#include "framework/output/output_names.h"

#include "framework/text/text_format.h"

namespace {

int twoDigitYear(int year) { return year % 100; }

}  // namespace

std::string outputName(const std::string& baseFileName, const std::string& ending) {
    const std::size_t separator = baseFileName.find_last_of("/\\");
    const std::size_t baseStart = separator == std::string::npos ? 0 : separator + 1;
    // The search starts after the directory part, so "run.1/temper" keeps its dot and is a stem as
    // a whole.
    const std::size_t dot = baseFileName.find('.', baseStart);
    const std::size_t stemEnd = dot == std::string::npos || dot == baseStart ? baseFileName.size() : dot;
    return baseFileName.substr(0, stemEnd) + ending;
}

std::string datedOutputName(const std::string& baseFileName, StepDate date, int sameHourCount) {
    std::string ending = formatText("_%04d%02d%02d.%03d", date.year, date.month, date.day, date.hour);
    if (sameHourCount > 0) ending += formatText("_%03d", sameHourCount);
    return outputName(baseFileName, ending);
}

std::string aggregationEnding(int aggregation, int year, int month, int day) {
    switch (aggregation) {
        case 1:
            return ".sum";
        case 5:
            return ".mit";
        case 2:
            // The "00" is literal text: 2020 gives "_2000.sum", 2005 gives "_0500.sum".
            return formatText("_%02d00.sum", twoDigitYear(year));
        case 6:
            return formatText("_%02d00.mit", twoDigitYear(year));
        case 3:
            return formatText("_%04d%02d.sum", year, month);
        case 7:
            return formatText("_%04d%02d.mit", year, month);
        case 4:
            return formatText("_%02d%02d.%02ds", twoDigitYear(year), month, day);
        case 8:
            return formatText("_%02d%02d.%02dm", twoDigitYear(year), month, day);
        default:
            return std::string();
    }
}

std::string vegetationPeriodEnding(int mode, int year) {
    // The shortened year is padded to four digits: 2020 gives "_0020_vegper.sum".
    return formatText(mode == 2 ? "_%04d_vegper.mit" : "_%04d_vegper.sum", twoDigitYear(year));
}
