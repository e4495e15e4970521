#include "controlfile/tracer_setup.h"

#include <exception>
#include <sstream>

#include "framework/diagnostics_entry.h"
#include "controlfile/table_definitions.h"
#include "framework/diagnostics_stream.h"
#include "framework/section_rows.h"
#include "framework/stream_scan.h"

namespace {

// Text after the "=" that follows the keyword at keywordPos, blanks between
// allowed; false when no "=" follows it. (The "=" of a later keyword must not
// lend its value to this one.)
bool textAfterEquals(const std::string& line, std::size_t keywordPos, std::size_t keywordLength, std::string& text) {
    const std::size_t equals = line.find_first_not_of(" \t", keywordPos + keywordLength);
    if (equals == std::string::npos || line[equals] != '=') return false;
    text = line.substr(equals + 1);
    return true;
}

}  // namespace

TracerSetup::TracerSetup(int& error, DiagnosticsStream* diagnostics, const std::string& controlFileName,
                                   int /*unused*/, int& tracerCountOut, TracerSpec*& tracersOut,
                                   const HandOverSettings& settings)
    : ModelObject(diagnostics, controlFileName, settings) {
    error = 0;
    moduleName = "tracer_ini";
    try {
        readSection();
        tracerCountOut = tracerCount;
        tracersOut = tracerCount > 0 ? tracers.data() : nullptr;
    } catch (int code) {
        error = code;
    } catch (...) {
        error = 103;
    }
}

TracerSetup::~TracerSetup() = default;

void TracerSetup::readSection() {
    controlFile.open(controlFileName);
    if (!controlFile.is_open()) fatal(("FATAL: error opening " + controlFileName).c_str(), 28);
    findSection("[substance_transport]", true);
    int count = 0;
    readSectionRows(*this, {{substanceCountLine(), "count", &count}});
    tracerCount = count;
    if (count > kMaxTracers)
        fatal("FATAL: not more than 9 tracer species are allowed at one time (they need a very lot of memory!)",
              kTracerCountError);
    if (count > 0) {
        tracers.assign(static_cast<std::size_t>(count) + 1, TracerSpec{});
        for (int k = 1; k <= count; ++k) {
            writeEntry(diagnostics, "reading parameters for tracer ", k, " ...");
            std::string line;
            if (!readLine(controlFile, line) || line.find_first_not_of(" \t\r") == std::string::npos) {
                std::ostringstream text;
                text << "FATAL: error reading parameters for tracer " << k
                     << ":\nno tracer line (may be, the number of tracers (" << count << ") is wrong?";
                fatal(text.str().c_str(), kTracerKeywordError);
            }
            readTracer(k, line);
            writeEntry(diagnostics, "done.");
        }
    }
    controlFile.close();
    if (controlFile.fail()) fatal(("FATAL: error closing " + controlFileName).c_str(), 11);
}

void TracerSetup::readTracer(int k, const std::string& line) {
    TracerSpec& tracer = tracers[static_cast<std::size_t>(k)];
    auto fail = [&](const std::string& text) { fatal(text.c_str(), kTracerKeywordError); };
    const std::string tracerText = " for tracer " + std::to_string(k);
    const std::string parametersText = "FATAL: error reading parameters for tracer " + std::to_string(k);

    // Short name: the first three characters of the first word, lower case.
    std::istringstream words(line);
    std::string first;
    words >> first;
    tracer.name = first.substr(0, 3);
    tracer.name.resize(3, '_');
    for (char& c : tracer.name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (int m = 1; m < k; ++m)
        if (tracers[static_cast<std::size_t>(m)].name == tracer.name) {
            std::ostringstream text;
            text << "FATAL: \n----------- ERROR in substance_transport ---------\n\nsubstance #" << k
                 << " and substance #" << m << " have the same\nfirst 3 chars (lowercase) in its name ("
                 << tracer.name << " <-> " << tracers[static_cast<std::size_t>(m)].name
                 << ")\n\n--------------------------------------------------\n";
            fatal(text.str().c_str(), kTracerNameError);
        }

    // A flag given by a keyword or its "non_" form.
    auto readFlag = [&](const std::string& keyword, const char* ending) {
        if (line.find("non_" + keyword) != std::string::npos) return 0;
        if (line.find(keyword) != std::string::npos) return 1;
        fail(parametersText + ":\n need a key word \"" + keyword + "\" or \"non_" + keyword +
             "\"\n(may be, the number of tracers (" + std::to_string(tracerCount) + ") is wrong?" + ending);
        return 0;
    };
    // The text after "keyword ... =", with the failures of a missing keyword or "=".
    auto valueText = [&](const std::string& keyword, const std::string& missingText) {
        const std::size_t pos = line.find(keyword);
        if (pos == std::string::npos) fail(missingText);
        std::string text;
        if (!textAfterEquals(line, pos, keyword.size(), text))
            fail("FATAL: error reading " + keyword + tracerText + ": no \"" + keyword + " =\" found!");
        return text;
    };
    // A number outside the range its key declares ends the reading.
    auto checkKey = [&](const char* keyword, double value) {
        checkDefinedValue(diagnostics, "[substance_transport] tracer " + std::to_string(k), 0,
                          substanceKeys().at(keyword), value);
    };
    auto readNumber = [&](const std::string& keyword, const std::string& unreadable) {
        std::istringstream in(valueText(keyword, parametersText + ":\nneed a key word \"" + keyword + " = xxxx\""));
        double value = 0.0;
        if (scanStream(in, "%lf", {&value}) != 1) fail(unreadable);
        checkKey(keyword.c_str(), value);
        return value;
    };

    tracer.radioactive = readFlag("radioactive", "\n");
    tracer.half_time = -9999.0;
    if (tracer.radioactive == 1) {
        std::istringstream in(
            valueText("half_time", "FATAL: error in tracer_info_table tracer " + std::to_string(k) +
                                       ": need a \"half_time = xxxx d\" sequence!"));
        double halfTime = 0.0;
        std::string unit;
        const std::string readText = "FATAL: error reading half_time" + tracerText;
        if (scanStream(in, "%lf%s", {&halfTime, &unit}) < 2) fail(readText);
        if (unit != "d") fail(readText + ": no \"d\" for measure found!");
        // A half time of 0 would make the decay factor exp(-inf): no substance left.
        if (!(halfTime > 0.0)) fail("FATAL: error in half_time" + tracerText + ": must be greater than 0!");
        tracer.half_time = halfTime;
    }
    tracer.evaporating = readFlag("evaporating", "");
    tracer.min_conc = readNumber("min_conc", "FATAL: error reading min_conc" + tracerText);

    {
        std::istringstream in(valueText("max_conc", parametersText + ":\nneed a key word \"max_conc = xxxx\""));
        std::string unit;
        const int items = scanStream(in, "%lf%s", {&tracer.max_conc, &unit});
        if (items < 1) fail("FATAL: error reading max_conc" + tracerText);
        checkKey("max_conc", tracer.max_conc);
        if (items < 2) unit = "kg/kg";
        if (unit != "mg/l" && unit != "g/l" && unit != "kg/kg" && unit != "Kg/Kg")
            fail("FATAL: error reading max_conc" + tracerText +
                 ":\nwrong measure (only mg/l, g/l or kg/kg resp. no measure are allowed!)\nread here: " + unit);
    }
    tracer.soilini = readNumber("soilini", "FATAL: error reading soilini" + tracerText + "!");
    tracer.gwini = readNumber("gwini", "FATAL: error reading gwini" + tracerText + "!");

    // "statcode =", "path =" and the like: the value follows right after the keyword.
    auto afterKeyword = [&](const std::string& key) {
        const std::string keyword = key + " =";
        const std::size_t pos = line.find(keyword);
        if (pos == std::string::npos)
            fail("FATAL: error reading " + key + tracerText + ":\nneed a key word \"" + key + " = xxxx\"");
        return std::istringstream(line.substr(pos + keyword.size()));
    };
    auto readCode = [&](const std::string& key, int& target) {
        std::istringstream in = afterKeyword(key);
        if (scanStream(in, "%d", {&target}) != 1) fail("FATAL: error reading " + key + tracerText + "!");
    };
    auto readWord = [&](const std::string& key, std::string& target) {
        std::istringstream in = afterKeyword(key);
        if (scanStream(in, "%s", {&target}) != 1) fail("FATAL: error reading " + key + tracerText + "!");
    };
    readCode("statcode", tracer.statcode);
    readCode("gridcode", tracer.gridcode);
    readWord("path", tracer.path);
    readWord("statext", tracer.statext);
    readWord("gridext", tracer.gridext);
}
