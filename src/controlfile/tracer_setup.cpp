/*
 * Reads the substance section of the control file into an array of tracer records and hands its
 * count and address to the caller. The constructor runs readSection, which reads the count, sizes
 * the array and then passes one line per tracer to readTracer. There a TracerLine searches that
 * line afresh for each key, so the keys may stand in any order after the substance name. The
 * helpers end the reading at the first missing or unreadable key, and the constructor sets the
 * caller's variables after the whole section has been read.
 */
#include "controlfile/tracer_setup.h"

#include <exception>
#include <sstream>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/diagnostics/failure_code.h"
#include "framework/text/section_rows.h"
#include "framework/text/stream_scan.h"
#include "framework/text/table_definitions.h"

namespace {

// Text after the "=" that follows the keyword at keywordPos, blanks between
// allowed; false when no "=" follows it. (The "=" of a later keyword must not
// lend its value to this one.)
bool textAfterEquals(const std::string& line, std::size_t keywordPos, std::size_t keywordLength, std::string& text) {
    // Only blanks and tabs may stand between keyword and "=". The result runs to the end of the
    // line: for "min_conc = 0 max_conc = 1" and the keyword min_conc it is " 0 max_conc = 1", and
    // the caller scans just the front of it. On failure the text is left unchanged.
    const std::size_t equals = line.find_first_not_of(" \t", keywordPos + keywordLength);
    if (equals == std::string::npos || line[equals] != '=') return false;
    text = line.substr(equals + 1);
    return true;
}

}  // namespace

TracerSetup::TracerSetup(DiagnosticsStream* diagnostics, const std::string& controlFileName, int /*unused*/,
                         int& tracerCountOut, TracerSpec*& tracersOut, const HandOverSettings& settings)
    : ModelObject(diagnostics, controlFileName, settings) {
    moduleName = "tracer_ini";
    // The outputs are assigned last inside the guarded block, so a failure in readSection leaves
    // the caller's count and pointer as they were.
    throwFailureCode(diagnostics, [&] {
        readSection();
        tracerCountOut = tracerCount;
        // The pointer addresses the unused element 0, so the caller finds tracer k at index k. It
        // stays valid only while this object lives and the vector is not resized.
        tracersOut = tracerCount > 0 ? tracers.data() : nullptr;
    });
}

TracerSetup::~TracerSetup() = default;

void TracerSetup::readSection() {
    cursor.open(controlFileName);
    cursor.findSection("[substance_transport]", true);
    int count = 0;
    readSectionRows(cursor, {{substanceCountLine(), "count", &count}});
    // Stored before any tracer line is read, because TracerLine quotes the count in its messages.
    tracerCount = count;
    if (count > kMaxTracers)
        failWithEntry(
            diagnostics, exit_code::kTooManyTracers,
            "FATAL: not more than 9 tracer species are allowed at one time (they need a very lot of memory!)");
    if (count > 0) {
        // One element more than the count makes the indices 1 to count valid. The size is fixed
        // before the loop, so the reference that readTracer takes to a record stays valid while it
        // is filled.
        tracers.assign(static_cast<std::size_t>(count) + 1, TracerSpec{});
        for (int k = 1; k <= count; ++k) {
            writeEntry(diagnostics, "reading parameters for tracer ", k, " ...");
            std::string line;
            // A blank line counts as a missing tracer line, so the lines must follow each other
            // without gaps. The "\r" in the set makes a blank line with a Windows line ending
            // count as blank too.
            if (!readLine(cursor.stream, line) || line.find_first_not_of(" \t\r") == std::string::npos) {
                std::ostringstream text;
                text << "FATAL: error reading parameters for tracer " << k
                     << ":\nno tracer line (may be, the number of tracers (" << count << ") is wrong?";
                failWithEntry(diagnostics, exit_code::kTracerError, text.str().c_str());
            }
            readTracer(k, line);
            writeEntry(diagnostics, "done.");
        }
    }
    cursor.stream.close();
    if (cursor.stream.fail())
        failWithEntry(diagnostics, exit_code::kControlFileClose, ("FATAL: error closing " + controlFileName).c_str());
}

namespace {

// The keys of one tracer line of "[substance_transport]": a key that is
// missing or unreadable ends the reading (exit_code::kTracerError).
class TracerLine {
public:
    // The line is kept by reference and must outlive this object; the two message texts are built
    // once and copied into the members.
    TracerLine(DiagnosticsStream* diagnostics, const std::string& line, int k, int tracerCount)
        : diagnostics_(diagnostics),
          line_(line),
          k_(k),
          tracerCount_(tracerCount),
          tracerText_(" for tracer " + std::to_string(k)),
          parametersText_("FATAL: error reading parameters for tracer " + std::to_string(k)) {}

    const std::string& tracerText() const { return tracerText_; }
    const std::string& parametersText() const { return parametersText_; }

    // Declared as not returning, which lets flag end with a call to it instead of a return value.
    [[noreturn]] void fail(const std::string& text) const {
        failWithEntry(diagnostics_, exit_code::kTracerError, text.c_str());
    }
    // A flag given by a keyword or its "non_" form.
    int flag(const std::string& keyword, const char* ending) const {
        // The "non_" form has to be tested first, since "non_radioactive" also contains
        // "radioactive" and would otherwise give 1. A line containing both forms gives 0.
        if (line_.find("non_" + keyword) != std::string::npos) return 0;
        if (line_.find(keyword) != std::string::npos) return 1;
        fail(parametersText_ + ":\n need a key word \"" + keyword + "\" or \"non_" + keyword +
             "\"\n(may be, the number of tracers (" + std::to_string(tracerCount_) + ") is wrong?" + ending);
    }
    // The text after "keyword ... =", with the failures of a missing keyword or "=".
    std::string valueText(const std::string& keyword, const std::string& missingText) const {
        // The first occurrence in the line counts, even inside a longer word; if no "=" follows
        // it, the reading fails without trying a later occurrence.
        const std::size_t pos = line_.find(keyword);
        if (pos == std::string::npos) fail(missingText);
        std::string text;
        if (!textAfterEquals(line_, pos, keyword.size(), text))
            fail("FATAL: error reading " + keyword + tracerText_ + ": no \"" + keyword + " =\" found!");
        return text;
    }
    // A number outside the range its key declares ends the reading.
    void checkKey(const char* keyword, double value) const {
        // The lookup uses the keyword as the key name, so a keyword passed here needs a definition
        // in substanceKeys.
        checkDefinedValue(diagnostics_, "[substance_transport] tracer " + std::to_string(k_), 0,
                          substanceKeys().at(keyword), value);
    }
    double number(const std::string& keyword, const std::string& unreadable) const {
        std::istringstream in(valueText(keyword, parametersText_ + ":\nneed a key word \"" + keyword + " = xxxx\""));
        double value = 0.0;
        // Only the leading number is taken; the other keys that follow it in the text are ignored.
        // The range is checked after a successful scan, so an unreadable value gets its own
        // message.
        if (scanStream(in, "%lf", {&value}) != 1) fail(unreadable);
        checkKey(keyword.c_str(), value);
        return value;
    }
    // "statcode =", "path =" and the like: the value follows right after the keyword.
    void code(const std::string& key, int& target) const {
        // Unlike number, this makes no range check: any integer that can be scanned is accepted.
        std::istringstream in = afterKeyword(key);
        if (scanStream(in, "%d", {&target}) != 1) fail("FATAL: error reading " + key + tracerText_ + "!");
    }
    void word(const std::string& key, std::string& target) const {
        std::istringstream in = afterKeyword(key);
        if (scanStream(in, "%s", {&target}) != 1) fail("FATAL: error reading " + key + tracerText_ + "!");
    }

private:
    std::istringstream afterKeyword(const std::string& key) const {
        // The search includes exactly one blank and the "=", so "path" inside another word is not
        // taken for the key. It is stricter than valueText: "min_conc=0" is accepted there, but
        // "statcode=5" is not found here.
        const std::string keyword = key + " =";
        const std::size_t pos = line_.find(keyword);
        if (pos == std::string::npos)
            fail("FATAL: error reading " + key + tracerText_ + ":\nneed a key word \"" + key + " = xxxx\"");
        return std::istringstream(line_.substr(pos + keyword.size()));
    }

    DiagnosticsStream* diagnostics_;
    const std::string& line_;
    int k_;
    int tracerCount_;
    std::string tracerText_;
    std::string parametersText_;
};

// The half time [d] of a radioactive tracer: "half_time = <days> d".
double readHalfTime(const TracerLine& keys, int k) {
    std::istringstream in(keys.valueText("half_time", "FATAL: error in tracer_info_table tracer " + std::to_string(k) +
                                                          ": need a \"half_time = xxxx d\" sequence!"));
    double halfTime = 0.0;
    std::string unit;
    const std::string readText = "FATAL: error reading half_time" + keys.tracerText();
    // Both items are required: "4500 d" passes, while a number at the end of the line without a
    // unit fails.
    if (scanStream(in, "%lf%s", {&halfTime, &unit}) < 2) keys.fail(readText);
    if (unit != "d") keys.fail(readText + ": no \"d\" for measure found!");
    // A half time of 0 would make the decay factor exp(-inf): no substance left.
    if (!(halfTime > 0.0)) keys.fail("FATAL: error in half_time" + keys.tracerText() + ": must be greater than 0!");
    return halfTime;
}

// The highest concentration, in mg/l, g/l or kg/kg (also without a unit).
double readMaxConcentration(const TracerLine& keys) {
    std::istringstream in(keys.valueText("max_conc", keys.parametersText() + ":\nneed a key word \"max_conc = xxxx\""));
    double value = 0.0;
    std::string unit;
    const int items = scanStream(in, "%lf%s", {&value, &unit});
    if (items < 1) keys.fail("FATAL: error reading max_conc" + keys.tracerText());
    // The range is checked before the unit, so a value that is out of range is reported first.
    keys.checkKey("max_conc", value);
    // A single item means that the line ends after the number; the default then passes the unit
    // test below.
    if (items < 2) unit = "kg/kg";
    if (unit != "mg/l" && unit != "g/l" && unit != "kg/kg" && unit != "Kg/Kg")
        keys.fail("FATAL: error reading max_conc" + keys.tracerText() +
                  ":\nwrong measure (only mg/l, g/l or kg/kg resp. no measure are allowed!)\nread here: " + unit);
    // The unit is checked but not passed on: the number is returned as written, without
    // conversion.
    return value;
}

}  // namespace

void TracerSetup::readTracer(int k, const std::string& line) {
    TracerSpec& tracer = tracers[static_cast<std::size_t>(k)];

    // Short name: the first three characters of the first word, lower case.
    std::istringstream words(line);
    std::string first;
    words >> first;
    tracer.name = first.substr(0, 3);
    // Shorter names are padded to three characters, so "U" becomes "u__" and "Chloride" becomes
    // "chl".
    tracer.name.resize(3, '_');
    for (char& c : tracer.name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Only earlier tracers are compared, as later records are still empty; after the last line
    // each pair has been tested. The name is already cut and in lower case, so "Chloride" and
    // "chlorine" clash as "chl".
    for (int m = 1; m < k; ++m)
        if (tracers[static_cast<std::size_t>(m)].name == tracer.name) {
            std::ostringstream text;
            text << "FATAL: \n----------- ERROR in substance_transport ---------\n\nsubstance #" << k
                 << " and substance #" << m << " have the same\nfirst 3 chars (lowercase) in its name (" << tracer.name
                 << " <-> " << tracers[static_cast<std::size_t>(m)].name
                 << ")\n\n--------------------------------------------------\n";
            failWithEntry(diagnostics, exit_code::kTracerNames, text.str().c_str());
        }

    const TracerLine keys(diagnostics, line, k, tracerCount);
    const std::string& tracerText = keys.tracerText();
    tracer.radioactive = keys.flag("radioactive", "\n");
    // Without radioactivity the half time is set to -9999 and a half_time key on the line is not
    // looked at.
    tracer.half_time = tracer.radioactive == 1 ? readHalfTime(keys, k) : -9999.0;
    tracer.evaporating = keys.flag("evaporating", "");
    // The order of these calls does not depend on the order in the line; it decides only which of
    // several errors is reported.
    tracer.min_conc = keys.number("min_conc", "FATAL: error reading min_conc" + tracerText);
    tracer.max_conc = readMaxConcentration(keys);
    tracer.soilini = keys.number("soilini", "FATAL: error reading soilini" + tracerText + "!");
    tracer.gwini = keys.number("gwini", "FATAL: error reading gwini" + tracerText + "!");
    keys.code("statcode", tracer.statcode);
    keys.code("gridcode", tracer.gridcode);
    keys.word("path", tracer.path);
    keys.word("statext", tracer.statext);
    keys.word("gridext", tracer.gridext);
}
