// Reading the section "[evapotranspiration]": lines 3 to 33 after the switch
// and the time step, each value at the start of its line.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "evaporation/evaporation_definitions.h"
#include "evaporation/evapotranspiration.h"
#include "evaporation/potential_evaporation_formulas.h"
#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/text/number_text.h"
#include "framework/text/section_rows.h"
#include "framework/text/stream_scan.h"

namespace {

const char kRule[] = "\n-----------------------------------------------------------------------\n";
const char kModelError[] = "\n---------------------- error in evapotranspiration model ------------------- \n";

// The numbers at the start of `line`, at most `count` of them, into
// values[0..]; what follows the first word that is no number is a comment.
// Returns how many were read; the others keep their values.
int leadingNumbers(const std::string& line, double* values, int count) {
    std::istringstream words(line);
    std::string word;
    int n = 0;
    while (n < count && words >> word) {
        double v = 0.0;
        if (!parseNumber(word, v)) break;
        values[n++] = v;
    }
    return n;
}

// The word at position `index` of the line, when it is "nan", "inf" or
// another number that is not finite, or starts as a number but is none
// ("0.5abc"), ends the run; any other word there is
// left as the comment, unless `commentFollows` is false: the word then
// stands where a value of the line belongs and ends the run as well.
void checkNumberWord(DiagnosticsStream* diagnostics, const std::string& line, int index, const std::string& section,
                     int lineNumber, const ValueDefinition& definition, bool commentFollows = true) {
    std::istringstream words(line);
    std::string word;
    for (int i = 0; i <= index; ++i)
        if (!(words >> word)) return;
    const char* begin = word.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    // A word that starts as a number ("0.5abc", "7,5") is a value typed
    // wrong, not the comment.
    const bool numberStart = std::isdigit(static_cast<unsigned char>(word[0])) ||
                             (word.size() > 1 && std::strchr("+-.", word[0]) &&
                              (std::isdigit(static_cast<unsigned char>(word[1])) || word[1] == '.'));
    const bool whole = end != begin && *end == '\0';
    if (!commentFollows || (whole && !std::isfinite(value)) || (numberStart && !whole))
        failWithEntry(diagnostics, definition.exitCode, "FATAL: error in control file, ",
                      definedPlace(section, lineNumber, definition), " holds \"", word,
                      "\" where a number belongs; accepted: ", acceptedText(definition));
}

// Index 0 repeats December and index 13 January, so that the interpolation
// between mid-month values crosses the ends of the year.
void wrapMonths(double* values) {
    values[0] = values[12];
    values[13] = values[1];
}

}  // namespace

void Evapotranspiration::fail(const std::string& text, int code) {
    // As a C string, so that the stream takes the level word off for its file.
    failWithEntry(diagnostics, code, text.c_str());
}

void Evapotranspiration::readSection(EvapotranspirationParameters& p) {
    readMethod(p);
    readMonthlyFactors(p);
    readOutputRows(p);
    readTemperatureCycle(p);
    readClosingLines(p);
    checkCoefficients(p);
    cursor.close();
}

void Evapotranspiration::readMethod(EvapotranspirationParameters& p) {
    readSectionRows(cursor, {{evapotranspirationSection(), "method", &p.method}});
    // The section's definition admits the numbers of the method table only.
    const bool singleLayer = !p.kind()->perLayer;
    if (singleLayer && p.layerCount > 1) {
        std::ostringstream text;
        text << "FATAL: " << kModelError
             << "\nModelling evapotranspiration after HAMON, WENDLING or HAUDE is only possible\nfor unlayered "
                "Vegetation. Actual parameters: method: "
             << p.method << ", number of layers: " << p.layerCount << "\n"
             << kRule;
        fail(text.str(), exit_code::kUnknownMode);
    }
    if (singleLayer && timeStepMinutes < 1440.0 && diagnostics)
        writeEntry(diagnostics, "WARNING: ", kModelError,
                   "\nModelling evapotranspiration after HAMON, WENDLING or HAUDE should only be used\nfor daily "
                   "time steps or larger. The actual time step is less than 1440 min.\nactual parameters: "
                   "method: ",
                   p.method, ", timestep: ", timeStepMinutes, " minutes\n", kRule);
}

void Evapotranspiration::readOutputRows(EvapotranspirationParameters& p) {
    const SectionDefinition& rows = evapotranspirationSection();
    readSectionRows(
        cursor, {
                    {rows, "fk", &p.fk},
                    {rows, "ETP grid", &p.etp.gridFile},
                    {rows, "ETP code", &p.etp.writeCode},
                    {rows, "ETP statistic", &p.etp.statisticFile, &p.etp.statisticCode},
                    {rows, "ETR grid", &p.etr.gridFile},
                    {rows, "ETR code", &p.etr.writeCode},
                    {rows, "ETR statistic", &p.etr.statisticFile, &p.etr.statisticCode},
                    {rows, "EVAP grid", &p.potentialEvaporationOut.gridFile},
                    {rows, "EVAP code", &p.potentialEvaporationOut.writeCode},
                    {rows, "EVAP statistic", &p.potentialEvaporationOut.statisticFile,
                     &p.potentialEvaporationOut.statisticCode},
                    {rows, "EVAPR grid", &p.realEvaporationOut.gridFile},
                    {rows, "EVAPR code", &p.realEvaporationOut.writeCode},
                    {rows, "EVAPR statistic", &p.realEvaporationOut.statisticFile, &p.realEvaporationOut.statisticCode},
                    {rows, "ETS grid", &p.snowEvaporationOut.gridFile},
                    {rows, "ETS code", &p.snowEvaporationOut.writeCode},
                    {rows, "ETS statistic", &p.snowEvaporationOut.statisticFile, &p.snowEvaporationOut.statisticCode},
                    {rows, "EIP grid", &p.eip.gridFile},
                    {rows, "EIP code", &p.eip.writeCode},
                    {rows, "EIP statistic", &p.eip.statisticFile, &p.eip.statisticCode},
                    {rows, "RGEX statistic", &p.radiationStatisticFile, &p.radiationStatisticCode},
                });
}

const std::string& Evapotranspiration::nextSectionLine() {
    if (!readLine(cursor.stream, lineBuffer)) lineBuffer.clear();
    return lineBuffer;
}

void Evapotranspiration::readTemperatureCycle(EvapotranspirationParameters& p) {
    // Lines 26 to 31: a number that cannot be read keeps 0.
    const SectionDefinition& rows = evapotranspirationSection();
    const std::string& line = lineBuffer;
    // The values of a line of several, each against its declaration; "nan"
    // or "inf" where one belongs ends the run (another word starts the comment).
    const SectionDefinition& lineValues = evapotranspirationLineValues();
    // A line of several values: a word where one of them belongs would
    // leave that value at 0 without a word, so it ends the run; the comment
    // follows the last value. `ownEntry`: a line whose missing values have
    // an entry of their own (the caller's) leaves the word to it.
    const auto readLineValues = [&](const char* lineName, double* values, std::initializer_list<const char*> names,
                                    bool ownEntry = false) {
        const int count = static_cast<int>(names.size());
        const int read = leadingNumbers(nextSectionLine(), values, count);
        const int lineNumber = rows.lineOf(lineName);
        int i = 0;
        for (const char* name : names) {
            if (i < read) checkDefinedValue(diagnostics, rows.section, lineNumber, lineValues.at(name), values[i]);
            if (i == read)
                checkNumberWord(diagnostics, line, read, rows.section, lineNumber, lineValues.at(name), ownEntry);
            ++i;
        }
        return read;
    };
    readLineValues("c0 c1 c2 c3", p.c, {"c0", "c1", "c2", "c3"});
    readLineValues("CS0 CS1 CS2 CS3", p.cs, {"CS0", "CS1", "CS2", "CS3"});
    double ab[2] = {};
    readLineValues("a b", ab, {"a", "b"});
    p.a = ab[0];
    p.b = ab[1];
    leadingNumbers(nextSectionLine(), &p.amplitudeScaleHeight, 1);
    checkNumberWord(diagnostics, line, 0, rows.section, rows.lineOf("scale height"), rows.at("scale height"));
    checkValues(rows, "scale height", &p.amplitudeScaleHeight, 1);
    const int amplitudes = leadingNumbers(nextSectionLine(), p.amplitude + 1, 12);
    checkNumberWord(diagnostics, line, amplitudes, rows.section, rows.lineOf("amplitudes"), rows.at("amplitudes"),
                    amplitudes == 12);
    checkValues(rows, "amplitudes", p.amplitude + 1, 12);
    wrapMonths(p.amplitude);

    double fractions[2] = {};
    if (readLineValues("dayFraction annualVariability", fractions, {"dayFraction", "annualVariability"}, true) < 2)
        fail("FATAL: error reading fraction for temperature amplitude for day/night\nor the annual variability\n",
             exit_code::kSectionValueError);
    p.dayFraction = fractions[0];
    p.annualVariability = fractions[1];
}

void Evapotranspiration::readClosingLines(EvapotranspirationParameters& p) {
    // Line 32: the cloudiness statistic; a line of less than 3 characters: none.
    const std::string& line = nextSectionLine();
    if (line.size() >= 3) {
        std::istringstream words(line);
        std::string name, code;
        words >> name >> code;
        p.cloudinessStatisticFile = name;
        // A missing code, or a comment in its place, is none; a code typed
        // wrong ("2001abc", "2001.5") ends the run instead of leaving it 0.
        int value = 0;
        if (!parseWholeNumber(code, value) && looksNumeric(code)) {
            const SectionDefinition& rows = evapotranspirationSection();
            failWithEntry(
                diagnostics, exit_code::kControlFileError, "FATAL: error in control file, ",
                definedPlace(rows.section, rows.lineOf("cloudiness statistic"), rows.at("cloudiness statistic")),
                " holds \"", code,
                "\" where a whole statistics code belongs; accepted: ", acceptedText(rows.at("cloudiness statistic")));
        }
        p.cloudinessStatisticCode = parseWholeNumber(code, value) ? value : 0;
    }
    // Line 33: optional "HamonCorrectionOpenWater = <factor>".
    nextSectionLine();
    const std::size_t equals = line.find('=');
    if (line.find("HamonCorrectionOpenWater") != std::string::npos && equals != std::string::npos) {
        // The factor is its whole word: "1.2abc" or "0x10" is no factor and
        // never leaves the default of 1 behind; a key without a value does.
        std::istringstream value(line.substr(equals + 1));
        if (!trimBlanks(value.str()).empty()) {
            const SectionDefinition& rows = evapotranspirationSection();
            readKeyedValues(diagnostics, rows.section, rows.lineOf("HamonCorrectionOpenWater"),
                            rows.at("HamonCorrectionOpenWater"), value, {&p.hamonCorrectionOpenWater});
        }
        checkValues(evapotranspirationSection(), "HamonCorrectionOpenWater", &p.hamonCorrectionOpenWater, 1);
    }
}

void Evapotranspiration::readMonthlyFactors(EvapotranspirationParameters& p) {
    // 12 Hamon factors, then 12 Haude factors, spread over lines in any way.
    // After a list's last number the rest of its line may be a comment; a
    // comment inside a list means that numbers are missing.
    double* lists[2] = {p.pec, p.fh};
    const char* names[2][2] = {{"PEC-parameter", "HAMON-evaporation"}, {"fh-parameter", "HAUDE-evaporation"}};
    int list = 0, count = 0;
    const SectionDefinition& rows = evapotranspirationSection();
    std::streampos lineStart{};
    // `word`: what stands where a month's factor belongs ("1.5abc", "nan", a
    // comment inside the list), named with its line and what is accepted;
    // none when the section ends first.
    const auto missing = [&](const std::string& word) {
        std::ostringstream text;
        text << "FATAL: " << kModelError << "there have to be 12 (monthly) values for the " << names[list][0]
             << " for \n"
             << names[list][1] << " in the control file.\n"
             << kRule;
        if (!word.empty()) {
            const ValueDefinition& factors = rows.at(list == 0 ? "Hamon factors" : "Haude factors");
            text << definedPlace(rows.section, static_cast<int>(cursor.lineInSection(lineStart)), factors)
                 << " holds \"" << word << "\" where a number belongs; accepted: " << acceptedText(factors);
        }
        fail(text.str(), exit_code::kMonthlyValuesMissing);
    };
    std::string line;
    while (list < 2) {
        cursor.stream.clear();
        lineStart = cursor.stream.tellg();
        if (!readLine(cursor.stream, line)) missing(std::string());
        std::istringstream words(line);
        std::string word;
        bool listEndedOnLine = false;
        while (list < 2 && words >> word) {
            double v = 0.0;
            if (!parseNumber(word, v)) {
                // A comment behind a complete list; a word that begins as a
                // number ("0.3abc") is a factor typed wrong, never a comment.
                if (count == 0 && listEndedOnLine && !looksNumeric(word)) break;
                missing(word);
            }
            lists[list][++count] = v;
            if (count == 12) {
                ++list;
                count = 0;
                listEndedOnLine = true;
            }
        }
    }
    checkValues(rows, "Hamon factors", p.pec + 1, 12);
    checkValues(rows, "Haude factors", p.fh + 1, 12);
    wrapMonths(p.pec);
    wrapMonths(p.fh);
}

void Evapotranspiration::checkValues(const SectionDefinition& rows, const char* name, const double* values, int count) {
    for (int i = 0; i < count; ++i)
        checkDefinedValue(diagnostics, rows.section, rows.lineOf(name), rows.at(name), values[i]);
}

void Evapotranspiration::checkCoefficients(EvapotranspirationParameters& p) {
    if (p.dayFraction < 0.0 || p.dayFraction > 1.0) {
        std::ostringstream text;
        text << "FATAL: \n---------------------------- error in control file --------------------\n\nThe splitting "
                "of the temperature amplitude between day and night\nhas to be done in a way that the fraction for "
                "the bright day is between 0..1\nread: amplitude_fraction_day: "
             << p.dayFraction << "\n"
             << kRule;
        fail(text.str(), exit_code::kSectionValueError);
    }
    p.nightFraction = 1.0 - p.dayFraction;
    if (p.c[0] < 0.05 || p.c[0] > 0.5) {
        std::ostringstream text;
        text << "FATAL: fraction of diffuse radiation is too " << (p.c[0] < 0.05 ? "small: " : "large: ") << p.c[0]
             << " (should be 0.05 ... 0.5)\n";
        fail(text.str(), exit_code::kSectionValueError);
    }
    const double sum = p.c[0] + p.c[1] + p.c[2] + p.c[3];
    if (std::fabs(sum - 1.0) > 0.01) {
        std::ostringstream text;
        text << "FATAL: die Koeffizienten fuer die Modellierung der Globalstrahlung muessen in ihrer Summe 1 "
                "ergeben\n"
             << " derzeitige Summe: " << p.c[0] << " + " << p.c[1] << " + " << p.c[2] << " + " << p.c[3] << " = "
             << sum;
        fail(text.str(), exit_code::kSectionValueError);
    }
    const ThresholdStatus status = sunshineThreshold(p.cs, p.threshold);
    if (status != ThresholdStatus::Found) {
        std::ostringstream values;
        values << "CS[0]=" << p.cs[0] << ", CS[1]=" << p.cs[1] << ", CS[2]=" << p.cs[2] << ", CS[3]=" << p.cs[3]
               << "\n\n";
        if (status == ThresholdStatus::NoRelation)
            fail(
                "FATAL: The coefficients for sunshine duration modelling are wrong!\nThere must be at minimum a "
                "linear relationship\nbetween radiation and sunshine duration\n" +
                    values.str(),
                exit_code::kSectionValueError);
        fail(
            "FATAL: \n----------------------------!! Error !! -----------------------\nThe coefficients for "
            "sunshine duration modelling are wrong!\nNo null point (root) was found between 0 and 1!\n" +
                values.str() +
                "use e.g.: CS[0]=0.072, CS[1]=-0.808, CS[2]=1.749, CS[3]=-0.239\n"
                "----------------------------------------------------------------",
            exit_code::kSectionValueError);
    }
    // The daily amplitude shrinks with elevation by exp(-z / scale height).
    if (p.kind()->splitsDay && timeStepMinutes > 720.0 && !(p.amplitudeScaleHeight > 0.0)) {
        std::ostringstream text;
        text << "FATAL: the scale height of the daily temperature amplitude in " << headingBuffer << " is "
             << p.amplitudeScaleHeight << " m; Penman-Monteith on steps longer than 720 minutes needs it above 0";
        fail(text.str(), exit_code::kSectionValueError);
    }
}
