#include "meteo/interpolation_definitions.h"

namespace {

using A = AcceptedValues;

}  // namespace

SectionDefinition interpolationMethodLine(const std::string& section) {
    return {section,
            1,
            {
                {"1 [idw], 2 [regress], [3] [idw+regr], 4 [thiessen] 5 [bilinear] 6 [BIGRES] 7 [bicubic spline] 8 "
                 "[SPLINERES] 9 [ReadGrid] 10 [EDR from station data] 11 [IDW + EDR from station data] 12 [Thiessen "
                 "combines with elevation gradient] for ",
                 "%d", "method", "", A::described("1..12 (exit 53)"), "",
                 "1 inverse distance weighting, 2 elevation regression from a regression file, 3 both weighted, 4 "
                 "nearest station (Thiessen), 5 bilinear, 6 bilinear with regression (two station files), 7 bicubic "
                 "spline, 8 spline with regression (two station files), 9 read from grids, 10 elevation regression "
                 "fitted to the station data, 11 inverse distance plus fitted regression, 12 nearest station with "
                 "elevation gradient"},
            }};
}

SectionDefinition interpolationValues(const std::string& section, int firstLine) {
    return {section,
            firstLine,
            {
                fileNameValue("name of the result grid in ", "result grid", "result grid file"),
                writeCodeValue("grid write code for result grid in ", "result code", "its write code"),
                {"scaling factor for ", "%lf", "scaling factor", "-", A::any(), "",
                 "factor applied to the station values"},
                statisticValue("name of the statistic result file in ", "statistic", "statistic of the result"),
                {"nodata value in ", "%lf", "nodata bound", "", A::described("above 0, below 2^53"), "",
                 "station values outside [-N, N] are missing"},
                {"idw-weight in ", "%lf", "idw weight", "-", A::atLeast(0.0), "",
                 "power of the inverse distance (2: squared distances)"},
                {"fraction of idw on weighted interpolation (method 3)", "%lf", "idw fraction", "1/1", A::share(), "",
                 "share of inverse distance in method 3"},
                {"maximum distance in ", "%lf", "maximum distance", "m", A::aboveZero(), "",
                 "largest distance of a station that counts"},
                {"slope of the main axis of the anisotropy ellipse in ", "%lf", "anisotropy slope", "deg",
                 A::described("-90..90 (exit 54)"), "", "slope of the main axis of the anisotropy ellipse"},
                {"anisotropy b/a in ", "%lf", "anisotropy ratio", "-", A::described("above 0, at most 1 (exit 54)"),
                 "", "anisotropy ratio b/a"},
                {"lower limit of results in ", "%lf", "lower limit", "", A::any(), "", "lower limit of the results"},
                {"lower replacement for limit-exceeding results in ", "%lf", "lower replacement", "", A::any(), "",
                 "value that replaces results below the lower limit"},
                {"upper limit of results in ", "%lf", "upper limit", "", A::any(), "", "upper limit of the results"},
                {"upper replacement for limit-exceeding results in ", "%lf", "upper replacement", "", A::any(), "",
                 "value that replaces results above the upper limit"},
                {"SzenUse in ", "%d", "scenarios", "", A::any(), "",
                 "1: a scenario method and its values follow (exit 48); any other value: none"},
            }};
}
