// The general sections of the control file: output settings, output list,
// coordinates, meteorological variables, model time, radiation correction switch
// and the soil sub-step count.
#include <climits>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "controlfile/control_file_reader.h"
#include "controlfile/general_section_definitions.h"
#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/output/zone_ranking.h"
#include "framework/run/calendar.h"
#include "framework/text/section_rows.h"

namespace {

constexpr const char kOutputInterval[] = "[output_interval]";

// Output list codes are zone codes, so no list can be longer than this.
constexpr long kMaxOutputListCount = kMaxZoneCode + 1L;

std::string trimmedStart(const std::string& line) {
    const std::size_t start = line.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : line.substr(start);
}

// Years below 1000 are two-digit years of the 20th century; months are clamped
// to 1..12 and days to the length of their month.
void completeDate(int& day, int& month, int& year) {
    if (year < 1000) year += 1900;
    if (month < 1) month = 1;
    if (month > 12) month = 12;
    if (day < 1) day = 1;
    if (day > daysInMonth(year, month)) day = daysInMonth(year, month);
}

// The directories of [output_interval] are put in front of the file names as
// they stand: "out" with a folder out/ makes "out" + "etp.asc" = "outetp.asc"
// beside the folder. Legal (a prefix of names), but where the prefix names an
// existing folder the user meant the folder.
void warnPrefixNamingFolder(DiagnosticsStream* diagnostics, const char* key, const std::string& prefix) {
    if (prefix.empty() || prefix.back() == '/' || prefix.back() == '\\') return;
    std::error_code error;
    if (!std::filesystem::is_directory(prefix, error)) return;
    writeEntry(diagnostics, "WARNING: ", kOutputInterval, ": ", key, " = ", prefix,
               " names a folder, but it is put in front of every file name as it stands (", prefix,
               "<name>), so the files are not in the folder ", prefix, "/; write ", prefix, "/ to use the folder");
}

}  // namespace

void ControlFileReader::readOutputAndMeteoSections(const std::string& fileName) {
    cursor.open(fileName, "FATAL: Error opening ");
    const ControlFileCursor::WithoutModuleName generalSections(cursor);
    readOutputInterval();
    readOutputList();
    cursor.findSection("[coordinates]", true);
    const SectionDefinition& coordinates = coordinatesSection();
    readSectionRows(cursor, {{coordinates, "latitude", &settings_.latitude},
                             {coordinates, "longitude", &settings_.longitude},
                             {coordinates, "reference meridian", &settings_.referenceMeridian},
                             {coordinates, "time shift", &settings_.timeShift}});
    readMeteoNames();
    cursor.close();
}

void ControlFileReader::readOutputInterval() {
    // Four positional values, then the key block.
    cursor.findSection(kOutputInterval, true);
    const SectionDefinition& settings = outputIntervalLines();
    std::string line;
    auto readSetting = [&](const char* name, ScanTarget target) {
        const ValueDefinition& value = settings.at(name);
        cursor.readValue(cursor.stream, value.format, target, value.label, line);
    };
    readSetting("output control", &settings_.outputControl);
    readSetting("warning switch", &settings_.warningSwitch);
    readSetting("routing output unit", &settings_.outputValue3);
    readSetting("min_to_int_end", &settings_.intervalMinutes);
    // Every part divides its step count by the output control.
    requireCount(kOutputInterval, "output control (steps between progress lines)", settings_.outputControl, 1, INT_MAX);
    if (settings_.warningSwitch != 0 && settings_.warningSwitch != 1) settings_.warningSwitch = 1;
    if (settings_.outputValue3 != 0 && settings_.outputValue3 != 1) settings_.outputValue3 = 0;
    if (!std::isfinite(settings_.intervalMinutes)) {
        failWithEntry(diagnostics, exit_code::kControlFileError, "FATAL: error in control file, ", kOutputInterval,
                      ": min_to_int_end is ", settings_.intervalMinutes, "; it must be a number of minutes");
    }
    if (settings_.intervalMinutes < 0) settings_.intervalMinutes = 0;
    readOutputKeyBlock();
    warnPrefixNamingFolder(diagnostics, "DefaultOutputDirectory", services.run.output.DefaultOutputDirectory);
    warnPrefixNamingFolder(diagnostics, "InitialStateDirectory", services.run.output.InitialStateDirectory);
}

void ControlFileReader::readOutputList() {
    // Subbasin codes in strictly rising order.
    cursor.findSection("[output_list]", true);
    const SectionDefinition& list = outputListSection();
    std::string line;
    cursor.readValue(cursor.stream, list.at("count").format, &services.run.output.listCount, list.at("count").label,
                     line);
    requireCount("[output_list]", "number of subbasins in output list", services.run.output.listCount, 0,
                 kMaxOutputListCount);
    std::vector<int>& codes = settings_.outputListCodes;
    codes.assign(static_cast<std::size_t>(services.run.output.listCount) + 1, 0);
    codes[0] = services.run.output.listCount;
    for (int i = 1; i <= services.run.output.listCount; ++i)
        cursor.readValue(cursor.stream, list.at("codes").format, &codes[static_cast<std::size_t>(i)],
                         list.at("codes").label, line);
    for (int i = 1; i < services.run.output.listCount; ++i) {
        if (codes[static_cast<std::size_t>(i)] >= codes[static_cast<std::size_t>(i) + 1]) {
            failWithEntry(diagnostics, exit_code::kOutputListOrder,
                          "FATAL: \nError in control file: order of subbasin codes in output_list!\n"
                          "if output should be written for a specified set of subbasins,\n"
                          "(specified by a statcode of 5 for averaging in time or 6 for summing in time)\n"
                          "than the codes has to be arranged in ascendend order\n.look in [output_list]\n");
        }
    }
    services.run.output.list = codes.data();
}

void ControlFileReader::readMeteoNames() {
    // One interpolator, and one grid-table entry, per meteorological variable.
    cursor.findSection("[meteo_data_count]", true);
    readSectionRows(cursor, {{meteoDataCountSection(), "count", &settings_.meteoCount}});
    requireCount("[meteo_data_count]", "number of meteorological variables", settings_.meteoCount, 1,
                 kLastSearchedGridIndex);

    cursor.findSection("[meteo_names]", true);
    std::vector<std::string>& names = settings_.meteoNames;
    names.assign(static_cast<std::size_t>(settings_.meteoCount) + 1, std::string());
    std::string line;
    for (int i = 1; i <= settings_.meteoCount; ++i) {
        std::string& name = names[static_cast<std::size_t>(i)];
        const ValueDefinition& definition = meteoNamesSection().at("names");
        cursor.readValue(cursor.stream, definition.format, &name, definition.label, line);
        // One name is one grid and one section: a second one would be interpolated twice.
        for (int k = 1; k < i; ++k)
            if (names[static_cast<std::size_t>(k)] == name) {
                failWithEntry(diagnostics, exit_code::kControlFileError,
                              "FATAL: error in control file, [meteo_names]: the name ", name, " stands there twice (",
                              k, " and ", i, ")");
            }
    }
    warnLinesBeyondCount("[meteo_names]",
                         "[meteo_data_count] gives " + std::to_string(settings_.meteoCount) + " names");
}

// The lines after value 4 of "[output_interval]" up to the first empty line, the
// next section head or the end of the file; each line may set one key, the first
// of the keys below that it contains, with the text after its "=".
void ControlFileReader::readOutputKeyBlock() {
    struct Key {
        const char* name;
        bool* flag;         // a switch 0 or 1
        std::string* word;  // or a directory
    };
    const SectionDefinition& declared = outputIntervalKeys();
    const Key keys[] = {
        {declared.at("WriteAsciiGrids").name, &services.run.output.WriteAsciiGrids, nullptr},
        {declared.at("WriteDoubleGrids").name, &services.run.output.WriteDoubleGrids, nullptr},
        {declared.at("WriteNetcdfGrids").name, &services.run.output.WriteNetcdfGrids, nullptr},
        {declared.at("InitialStateDirectory").name, nullptr, &services.run.output.InitialStateDirectory},
        {declared.at("DefaultOutputDirectory").name, nullptr, &services.run.output.DefaultOutputDirectory},
    };
    // The line of the section that set each key: a second one would
    // silently win over the first.
    long long setAt[sizeof keys / sizeof keys[0]] = {};
    std::string line;
    for (std::streampos lineAt = cursor.stream.tellg(); readLine(cursor.stream, line); lineAt = cursor.stream.tellg()) {
        // An empty line ends the block. A line of blanks is what an indented
        // comment leaves in the intern file: it is skipped like any line without key.
        if (line.empty()) break;
        line = trimmedStart(line);
        if (!line.empty() && line[0] == '[') break;
        bool known = false;
        for (const Key& key : keys) known = known || line.find(key.name) != std::string::npos;
        if (!known) warnUnknownKeys(diagnostics, kOutputInterval, line, declared);
        for (const Key& key : keys) {
            if (line.find(key.name) == std::string::npos) continue;
            long long& earlier = setAt[&key - keys];
            const long long lineNumber = cursor.lineInSection(lineAt);
            if (earlier > 0)
                failWithEntry(diagnostics, exit_code::kControlFileError, "FATAL: error in control file, ",
                              kOutputInterval, ": ", key.name, " is given twice (lines ", earlier, " and ", lineNumber,
                              ")");
            earlier = lineNumber;
            const std::size_t equals = line.find('=');
            std::istringstream value(equals == std::string::npos ? std::string() : line.substr(equals + 1));
            int number = -1;
            std::string word;
            if (key.flag)
                readKeyedValues(diagnostics, kOutputInterval, static_cast<int>(lineNumber), declared.at(key.name),
                                value, {&number});
            const bool ok = key.flag ? number == 0 || number == 1 : static_cast<bool>(value >> word);
            if (!ok) {
                failWithEntry(diagnostics, exit_code::kControlFileError, "FATAL: error in control file, ",
                              kOutputInterval, ": no valid value for ", key.name, " in the line: ", line,
                              (key.flag ? " (expected 0 or 1)" : " (expected a directory)"));
            }
            if (key.flag)
                *key.flag = number == 1;
            else
                *key.word = word;
            break;
        }
    }
    cursor.stream.clear();
}

void ControlFileReader::readModelTime() {
    cursor.findSection("[model_time]", true);
    const SectionDefinition& rows = modelTimeSection();
    int& startHour = settings_.start.hour;
    int& startDay = settings_.start.day;
    int& startMonth = settings_.start.month;
    int& startYear = settings_.start.year;
    readSectionRows(cursor, {{rows, "start hour", &startHour},
                             {rows, "start day", &startDay},
                             {rows, "start month", &startMonth},
                             {rows, "start year", &startYear},
                             {rows, "end hour", &services.period.end.hour},
                             {rows, "end day", &services.period.end.day},
                             {rows, "end month", &services.period.end.month},
                             {rows, "end year", &services.period.end.year}});
    completeDate(startDay, startMonth, startYear);
    completeDate(services.period.end.day, services.period.end.month, services.period.end.year);
    // Years beyond four digits overflow the time key of every date.
    requireCount("[model_time]", "the start year", startYear, 1, 9999);
    requireCount("[model_time]", "the end year", services.period.end.year, 1, 9999);
    // The start and the end are steps, dated on their day as the data rows
    // are (stepOfItsDay: 0 h of the next day is hour 24 of the day, or with
    // stamps at the start of their step hour 24 is 0 h of the next day), so
    // that every part (the land use on its first day, the interpolators, the
    // routing and its tables) takes either spelling of that instant alike.
    const StepDate start = stepOfItsDay(settings_.start, services.period.hourShift);
    const StepDate end = stepOfItsDay(services.period.end, services.period.hourShift);
    if (end < start) {
        failWithEntry(diagnostics, exit_code::kControlFileError, "FATAL: error in control file, [model_time]: the end ",
                      services.period.end.day, ".", services.period.end.month, ".", services.period.end.year, " ",
                      services.period.end.hour, " h lies before the start ", startDay, ".", startMonth, ".", startYear,
                      " ", startHour, " h");
    }
    settings_.start = start;
    services.period.end = end;
}

int ControlFileReader::readRadiationCorrection() {
    cursor.findSection("[radiation_correction]", true);
    std::string line;
    return cursor.readValue(cursor.stream, "%d", &settings_.radiationCorrectionSwitch, "radiation correction switch ",
                            line);
}

int ControlFileReader::readSubstepCount() {
    const bool opened = !cursor.stream.is_open();
    if (opened) cursor.open(controlFileName);
    settings_.substepCount = 1;
    if (cursor.findSection("[soil_surface_groundwater_substeps]", false)) {
        const ValueDefinition& substeps = substepSection().at("sub-steps");
        std::string line;
        cursor.readValue(cursor.stream, substeps.format, &settings_.substepCount, substeps.label, line);
        // The soil model divides its time step by the count.
        requireCount("[soil_surface_groundwater_substeps]", "sub step counter", settings_.substepCount, 1, INT_MAX);
    }
    if (opened) cursor.close();
    return settings_.substepCount;
}
