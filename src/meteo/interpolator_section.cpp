// The control-file section "[<name>]" of an interpolator. One value per line
// at the start of the line, the rest of the line a comment:
//
//   method 1..12
//   station data file (methods 6 and 8: two lines; method 9: the input
//     list; method 2: a line that is not used); the comment may hold
//     "AdditionalColumns=<a>"
//   method line: methods 1..8 the regression file (used by 2 and 3);
//     9 the GIF mapping f1 x1 threshold f2 x2; 10 and 11 the lower and upper
//     inversion, tolerance, overlap, cluster range [, lapse rate above the
//     upper inversion]; 12 the lapse rate [, inversion height, upper lapse
//     rate [, option such as "P-type"]]
//   result grid file, write code, scaling factor, statistic file and code,
//   nodata bound N, idw weight, idw fraction (method 3), maximum distance [m],
//   anisotropy slope [deg] and b/a, lower limit and its replacement, upper
//   limit and its replacement, SzenUse, and with SzenUse 1: SzenMeth, then
//   twelve monthly grid files (SzenMeth 5, 6) or SzenNum and SzenNum rows of
//   x, y and twelve monthly values.
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/grids/grid_reader.h"
#include "framework/output/zone_statistic.h"
#include "framework/text/section_rows.h"
#include "framework/text/stream_scan.h"
#include "meteo/interpolation_definitions.h"
#include "meteo/interpolator.h"
#include "meteo/text_fields.h"

namespace {

// Conversions of `format` that `line` yields (0 when none).
int scanLine(const std::string& line, const char* format, std::initializer_list<ScanTarget> targets) {
    std::istringstream in(line);
    const int count = scanStream(in, format, targets);
    return count < 0 ? 0 : count;
}

// The first `count` numbers of a method line against their definitions, in
// the order of the line.
void checkMethodValues(DiagnosticsStream* diagnostics, const std::string& section, int line,
                       const SectionDefinition& definitions, std::initializer_list<double> values, int count) {
    int i = 0;
    for (double value : values) {
        if (i >= count) break;
        checkDefinedValue(diagnostics, section, line, definitions.rows[static_cast<std::size_t>(i++)], value);
    }
}

// The value of a method line that could not be read (the `count`-th, from
// 0), as the failure entry names it: "; <name> holds "<word>"; accepted:
// <range>", empty when the line ends before it.
std::string unreadMethodValue(const std::string& line, const SectionDefinition& definitions, int count) {
    std::istringstream words(line);
    std::string word;
    for (int i = 0; i <= count; ++i)
        if (!(words >> word)) return "";
    const ValueDefinition& definition = definitions.rows[static_cast<std::size_t>(count)];
    return std::string("; ") + definition.name + " holds \"" + word + "\"; accepted: " + acceptedText(definition);
}

}  // namespace

std::string Interpolator::inputFileName(const std::string& name) const {
    std::string full = name;
    prefixPath(services.run.output.InitialStateDirectory, full);
    return full;
}

void Interpolator::readStationLine(InterpolatorParameters& p, int file, bool required) {
    std::string line;
    readLine(cursor.stream, line);
    p.stationFileLines[file] = line;
    const TextFields fields(line);
    if (fields.count() == 0) {
        if (!required) return;
        failWithEntry(diagnostics, exit_code::kStationFileOpen, "FATAL: error reading station data file name nr. ",
                      file, " for interpolation of ", moduleName);
    }
    p.stationFileNames[file] = inputFileName(fields.text(0));
    p.additionalColumns[file] = 0;
    const std::string key = "AdditionalColumns=";
    const std::size_t at = line.find(key);
    if (at == std::string::npos) return;
    const char* begin = line.c_str() + at + key.size();
    char* end = nullptr;
    const long count = std::strtol(begin, &end, 10);
    const ValueDefinition& definition = stationLineValues().at("AdditionalColumns");
    const bool wholeWord = *end == '\0' || std::isspace(static_cast<unsigned char>(*end));
    if (end == begin || !wholeWord || !definition.accepted.admits(static_cast<double>(count))) {
        std::istringstream words(begin);
        std::string word;
        words >> word;
        failWithEntry(diagnostics, exit_code::kStationFileOpen,
                      "FATAL: error reading the number of additional columns (AdditionalColumns=) of station data "
                      "file nr. ",
                      file, " for interpolation of ", moduleName, ": \"", word,
                      "\"; accepted: ", acceptedText(definition));
    }
    p.additionalColumns[file] = static_cast<int>(count);
}

void Interpolator::readMethodLine(InterpolatorParameters& p) {
    std::string line;
    const std::string section = "[" + moduleName + "]";
    const int lineNumber = 2 + p.stationFileCount;
    if (p.method == 9) {
        readLine(cursor.stream, line);
        const int count =
            scanLine(line, "%lf%lf%d%lf%lf",
                     {&services.rasterInput.gifF1, &services.rasterInput.gifX1, &services.rasterInput.gifThreshold,
                      &services.rasterInput.gifF2, &services.rasterInput.gifX2});
        if (count != 5) {
            failWithEntry(diagnostics, exit_code::kStationFileOpen,
                          "FATAL: error reading the required 5 GIF-Mapping parameters f1 (default=8.916787e-5), x1 "
                          "(0.0767528404), threshold (127), f2 (default=6.00e-006), x2 (0.098) for interpolation of ",
                          moduleName, unreadMethodValue(line, gifMappingValues(), count));
        }
        checkMethodValues(diagnostics, section, lineNumber, gifMappingValues(),
                          {services.rasterInput.gifF1, services.rasterInput.gifX1,
                           static_cast<double>(services.rasterInput.gifThreshold), services.rasterInput.gifF2,
                           services.rasterInput.gifX2},
                          5);
    } else if (p.method == 10 || p.method == 11) {
        readLine(cursor.stream, line);
        const int count =
            scanLine(line, "%lf%lf%lf%d%lf%lf",
                     {&p.lowerInversion, &p.upperInversion, &p.tolerance, &p.overlap, &p.clusterRange, &p.lapseRate});
        if (count < 5) {
            failWithEntry(diagnostics, exit_code::kStationFileOpen,
                          "FATAL: error reading the required 5 or 6 regression parameters <lower inversion> <upper "
                          "inversion> <tolerance> <overlap> <clusterrange> [<lapse rate above upper inversion>] for "
                          "interpolation of ",
                          moduleName, unreadMethodValue(line, regressionFitValues(), count));
        }
        if (count == 5) p.lapseRate = -9999.0;
        checkMethodValues(diagnostics, section, lineNumber, regressionFitValues(),
                          {p.lowerInversion, p.upperInversion, p.tolerance, static_cast<double>(p.overlap),
                           p.clusterRange, p.lapseRate},
                          count);
    } else if (p.method == 12) {
        readLine(cursor.stream, line);
        const int count =
            scanLine(line, "%lf%lf%lf%s", {&p.lapseRate, &p.upperInversion, &p.upperLapseRate, &p.lapseOption});
        if (count == 0 || count == 2) {
            failWithEntry(diagnostics, exit_code::kStationFileOpen,
                          "FATAL: error reading the required parameter \"lapse rate\" and/or optional parameters "
                          "inversion_hight and fix upper lapse rate for interpolation of ",
                          moduleName, unreadMethodValue(line, lapseRateValues(), count));
        }
        if (count == 1) p.upperInversion = p.upperLapseRate = -9999.0;
        checkMethodValues(diagnostics, section, lineNumber, lapseRateValues(),
                          {p.lapseRate, p.upperInversion, p.upperLapseRate}, count);
        p.precipitationMode = p.lapseOption.find("P-type") != std::string::npos ? 1 : 0;
    } else {
        std::string name;
        cursor.readValue(cursor.stream, "%s", &name, "name of the regression file in ", lineBuffer);
        p.regressionFileNames[1] = inputFileName(name);
    }
}

void Interpolator::readScenarios(InterpolatorParameters& p) {
    cursor.readValue(cursor.stream, "%d", &p.SzenMeth, "SzenMeth in ", lineBuffer);
    std::string line;
    if (p.SzenMeth == 5 || p.SzenMeth == 6) {
        for (int month = 1; month <= 12; ++month) {
            const bool gotLine = readLine(cursor.stream, line);
            const TextFields fields(line);
            if (!gotLine || fields.count() == 0) {
                failWithEntry(diagnostics, exit_code::kControlFileError,
                              "FATAL: error in control file: scenario grid for month ", month, " in ", moduleName,
                              " not found!\nThere have to be exactly 12 filenames after the sceario application "
                              "mode\nreferring to each of the 12 months if using scenario method 5.\nHowever, if "
                              "methods 0..4 are used, NO FILENAMES are allowed there\n (for backwards compatibility "
                              "reasons)");
            }
            p.scenarioGridFiles[month] = fields.text(0);
        }
        return;
    }
    cursor.readValue(cursor.stream, "%d", &p.SzenNum, "SzenNum in ", lineBuffer);
    if (p.SzenNum < 0) cursor.keyNotFound("SzenNum in ", moduleName);
    // Every scenario point takes a line: a count beyond them is no table.
    if (const long long lines = linesLeft(cursor.stream); p.SzenNum > lines) {
        failWithEntry(diagnostics, exit_code::kScenarioTable, "FATAL: error! ", p.SzenNum,
                      " scenario-data rows announced in ", moduleName, ", but only ", lines, " lines follow");
    }
    p.scenarioPoints.assign(static_cast<std::size_t>(p.SzenNum) + 1, std::vector<double>(15, 0.0));
    state_.scenarioDayValues.assign(static_cast<std::size_t>(p.SzenNum) + 1, 0.0);
    for (int row = 1; row <= p.SzenNum; ++row) {
        readLine(cursor.stream, line);
        const TextFields fields(line);
        std::vector<double>& values = p.scenarioPoints[static_cast<std::size_t>(row)];
        for (int column = 1; column <= 14; ++column) {
            if (!fields.number(column - 1, values[static_cast<std::size_t>(column)])) {
                failWithEntry(diagnostics, exit_code::kScenarioTable, "FATAL: error! scenario-data row ", row,
                              ", column ", column, " in ", moduleName, ": read error!");
            }
        }
        // Method 3 gives the monthly changes in percent: stored as factors.
        if (p.SzenMeth == 3)
            for (int column = 3; column <= 14; ++column)
                values[static_cast<std::size_t>(column)] = values[static_cast<std::size_t>(column)] / 100.0 + 1.0;
    }
}

void Interpolator::readControlSection() {
    cursor.open(controlFileName);
    cursor.findSection("[" + moduleName + "]", true);

    const std::string section = "[" + moduleName + "]";
    InterpolatorParameters p;
    const SectionDefinition methodLine = interpolationMethodLine(section);
    readSectionRows(cursor, {{methodLine, "method", &p.method}});
    // The method decides which lines follow: an unknown one is reported
    // before any of them is read.
    if (p.method < 1 || p.method > 12) {
        failWithEntry(diagnostics, exit_code::kInterpolationMethod,
                      "FATAL: error! interpolation method has to range from 1..12 (here: ", p.method, ")\n");
    }
    p.stationFileCount = p.method == 6 || p.method == 8 ? 2 : 1;
    for (int file = 0; file < p.stationFileCount; ++file) readStationLine(p, file, p.method != 2);
    readMethodLine(p);

    const SectionDefinition rows = interpolationValues(section, 3 + p.stationFileCount);
    readSectionRows(cursor, {{rows, "result grid", &p.resultGridFile},
                             {rows, "result code", &p.resultWriteCode},
                             {rows, "scaling factor", &p.scalingFactor},
                             {rows, "statistic", &p.statisticFile, &p.statisticCode}});
    requireStatisticCode(diagnostics, moduleName, p.statisticCode);
    readSectionRows(cursor, {{rows, "nodata bound", &p.nodataBound}});
    // The missing marker -N-1 must stay below every valid value: from 2^53
    // on a double no longer tells -N-1 from -N.
    if (!(p.nodataBound > 0.0) || !(p.nodataBound < kLargestNodataBound)) {
        failWithEntry(diagnostics, exit_code::kControlFileError, "FATAL: error in control file, nodata value in ",
                      moduleName, ": ", p.nodataBound,
                      " is no positive bound N below 2^53 (values outside [-N, N] are missing)");
    }
    p.nodataBoundInt = p.nodataBound < INT_MAX ? static_cast<int>(p.nodataBound) : INT_MAX;
    readSectionRows(cursor, {{rows, "idw weight", &p.idwWeight},
                             {rows, "idw fraction", &p.idwFraction},
                             {rows, "maximum distance", &p.maxDistance},
                             {rows, "anisotropy slope", &p.anisotropySlope},
                             {rows, "anisotropy ratio", &p.anisotropyRatio},
                             {rows, "lower limit", &p.lowerLimit},
                             {rows, "lower replacement", &p.lowerReplacement},
                             {rows, "upper limit", &p.upperLimit},
                             {rows, "upper replacement", &p.upperReplacement},
                             {rows, "scenarios", &p.SzenUse}});
    if (p.SzenUse == 1) readScenarios(p);

    // Weight 2 (codes 2000..2000.999) compares squared distances.
    if (std::floor(1000.0 * p.idwWeight) == 2000.0) p.maxDistance *= p.maxDistance;

    cursor.close();
    // The frame of the anisotropy ellipse starts as the section gives it.
    mesh_.anisotropySlope = p.anisotropySlope;
    mesh_.anisotropyRatio = p.anisotropyRatio;
    parameters_ = std::make_unique<const InterpolatorParameters>(std::move(p));
}
