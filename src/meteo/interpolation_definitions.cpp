/*
 * Builds the tables that describe the lines of an interpolation section: for each value its label,
 * read format, unit, accepted range, default and meaning. Nothing is read here; a reader walks a
 * table and applies it to the text. The two tables that carry the name of their section are built
 * anew for each call and returned by value. The others are the same for every section, so they are
 * built once, on the first call, and handed out by reference. Entries are filled by position, so
 * the order within an entry and the order of the entries both matter.
 */
#include "meteo/interpolation_definitions.h"

#include "framework/diagnostics/exit_codes.h"

namespace {

using A = AcceptedValues;

// Shortens the entries for values that share a line with others. The name fills the first and the
// third field, as such a value has no label text of its own, and each entry gets the exit code for
// a station file that cannot be opened, so a bad value ends the run like a bad line.
ValueDefinition methodValue(const char* format, const char* name, const char* unit, AcceptedValues accepted,
                            const char* defaultValue, const char* meaning, const char* note = "") {
    return {name, format, name, unit, accepted, defaultValue, meaning, note, exit_code::kStationFileOpen};
}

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
    // The nodata bound stays below 2^53 because a double holds every whole number up to there, so
    // the missing marker -N-1 still differs from -N. At 2^53 both would round to the same number
    // and a missing value would count as valid.
    return {
        section,
        firstLine,
        {
            fileNameValue("name of the result grid in ", "result grid", "result grid file"),
            writeCodeValue("grid write code for result grid in ", "result code", "its write code"),
            {"scaling factor for ", "%lf", "scaling factor", "-", A::any(), "", "factor applied to the station values"},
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
            {"anisotropy b/a in ", "%lf", "anisotropy ratio", "-", A::described("above 0, at most 1 (exit 54)"), "",
             "anisotropy ratio b/a"},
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

// The first line is 0 because the values share a line whose number depends on the method. The
// static table is built on the first call and the reference stays good until the program ends. The
// file name has no default, whereas a line without the column key skips 0 columns.
const SectionDefinition& stationLineValues() {
    static const SectionDefinition section{
        "station line",
        0,
        {
            methodValue("%s", "station file", "", A::described("file name"), "",
                        "station data file (methods 6 and 8: a second line with the second file; method 9: the list "
                        "of input grids; method 2: may stay empty)"),
            methodValue("%d", "AdditionalColumns", "", A::between(0.0, 1000.0), "0",
                        "`AdditionalColumns=<n>` anywhere on the line: columns of the file to skip"),
        }};
    return section;
}

// The entries follow the order on the method line. With f1 = 2, x1 = 0.01 and threshold 120 a
// pixel of 100 gives 2 exp(1) = 5.44; a pixel of 130 uses f2 and x2 instead. Both factors must be
// above 0, which keeps each mapped value positive.
const SectionDefinition& gifMappingValues() {
    static const SectionDefinition section{
        "method 9: f1 x1 threshold f2 x2",
        0,
        {
            methodValue("%lf", "f1", "", A::aboveZero(), "",
                        "factor of the pixel values up to the threshold: f1 exp(x1 v)"),
            methodValue("%lf", "x1", "", A::any(), "", "exponent factor of the pixel values up to the threshold"),
            methodValue("%d", "threshold", "", A::any(), "", "largest pixel value of the first mapping"),
            methodValue("%lf", "f2", "", A::aboveZero(), "",
                        "factor of the pixel values above it, up to 250: f2 exp(x2 v)"),
            methodValue("%lf", "x2", "", A::any(), "", "exponent factor of the pixel values above the threshold"),
        }};
    return section;
}

// The first five values must be given, as they have no default; the last may be left out. With a
// lower inversion of 800 m a station at 800 m belongs to the lower group and one at 801 m to the
// upper. With a cluster range of 100 m a group between 400 and 480 m spans only 80 m and becomes
// one mean point, since a line through such close elevations would have an unreliable slope.
const SectionDefinition& regressionFitValues() {
    static const SectionDefinition section{
        "methods 10 and 11: the fit of the elevation regression",
        0,
        {
            methodValue("%lf", "lower inversion", "m", A::any(), "",
                        "stations at or below it form the lower group, the others the upper group"),
            methodValue("%lf", "upper inversion", "m", A::any(), "",
                        "upper end of the middle band when the lines meet outside the inversion"),
            methodValue("%lf", "tolerance", "m", A::atLeast(0.0), "",
                        "how far the meeting point of the two lines may lie outside the inversion"),
            methodValue("%d", "overlap", "", A::any(), "",
                        "above 0: the nearest stations across the lower inversion join both groups"),
            methodValue("%lf", "cluster range", "m", A::atLeast(0.0), "",
                        "a group whose elevations span less collapses into its mean point"),
            methodValue("%lf", "upper lapse rate", "", A::any(), "-9999 (none)",
                        "slope above the upper band (in the unit of the variable per m)", "-9999: none"),
        }};
    return section;
}

// Only the first rate is required. The inversion height and the upper rate belong together: with
// both left at -9999 the first rate holds at every elevation.
const SectionDefinition& lapseRateValues() {
    static const SectionDefinition section{
        "method 12: the lapse rate",
        0,
        {
            methodValue("%lf", "lapse rate", "", A::any(), "",
                        "change of the nearest station's value with elevation (in the unit of the variable per m)"),
            methodValue("%lf", "inversion height", "m", A::any(), "-9999 (none)",
                        "elevation above which the upper lapse rate holds (given with it)", "-9999: none"),
            methodValue("%lf", "upper lapse rate", "", A::any(), "-9999 (none)", "lapse rate above the inversion",
                        "-9999: none"),
            methodValue("%s", "option", "", A::described("P-type or none"), "none",
                        "P-type: a station without precipitation gives 0 whatever the elevation"),
        }};
    return section;
}

// The items from the input grid on repeat with each entity block, and the first three of them with
// each input grid of the entity. Regions and weights pair up by position: regions 1 2 5 with
// weights 0.5 1 0.2 make a cell of region 5 take 0.2 times the input grid. A number at the end of
// an entry is its own exit code.
const SectionDefinition& regionalSuperpositionKeys() {
    static const SectionDefinition section{
        "[RegionalSuperposition]",
        0,
        {
            {"NumberOfEntities", "%d", "NumberOfEntities", "", A::atLeast(0.0), "",
             "line 3, `NumberOfEntities = <n>;`: number of entity blocks that follow", "", 133},
            {"entityinputgrid", "%s", "entityinputgrid", "", A::described("a grid name"), "",
             "an input grid of the entity; each is followed by its regions and weights"},
            {"regions", "list", "regions", "", A::described("the region codes in ascending order (exit 134)"), "",
             "the regions of the region grid"},
            {"weights", "list", "weights", "", A::any(), "",
             "one weight per region: the input grid counts times the weight of the cell's region", "", 135},
            {"outputgrid", "%s", "outputgrid", "", A::described("file name"), "", "the entity's grid"},
            {"writecode", "%d", "writecode", "", A::described("write code"), "", "its write code"},
            {"outputtable", "%s", "outputtable", "", A::described("file name"), "", "the entity's statistic"},
            {"statcode", "%d", "statcode", "", A::described("statistics code"), "", "its statistics code"},
        }};
    return section;
}
