// The control file as a part reads it: the open stream, the search for a
// section and the reading of one or two values with the rest of their line.
// A value that cannot be read ends the run naming the label and the module.
#ifndef KORVO_FRAMEWORK_CONTROL_FILE_CURSOR_H
#define KORVO_FRAMEWORK_CONTROL_FILE_CURSOR_H

#include <fstream>
#include <istream>
#include <string>

#include "framework/diagnostics/exit_codes.h"
#include "framework/text/stream_scan.h"

class DiagnosticsStream;

class ControlFileCursor {
public:
    // Writes its entries to *diagnostics, names moduleName and fileName (the
    // control file of the run) in them; all three belong to the part and are
    // read when an entry is written (a part names its module after
    // construction, the reader sets the file name when it compiles it).
    ControlFileCursor(DiagnosticsStream* const& diagnostics, const std::string& moduleName, const std::string& fileName)
        : diagnostics_(diagnostics), moduleName_(moduleName), fileName_(fileName) {}

    ControlFileCursor(const ControlFileCursor&) = delete;
    ControlFileCursor& operator=(const ControlFileCursor&) = delete;

    // The part's diagnostics stream, module name and control file.
    DiagnosticsStream* diagnostics() const { return diagnostics_; }
    const std::string& moduleName() const { return moduleName_; }
    const std::string& fileName() const { return fileName_; }

    // Opens the file (the control file or its intern copy) into `stream` from
    // its start, closing what it held. A file that cannot be opened ends the
    // run with "<message><fileName>" and exitCode.
    void open(const std::string& fileName, const char* message = "FATAL: error opening ",
              int exitCode = exit_code::kControlFileOpen);
    // Closes `stream`; a failure ends the run with "FATAL: error closing
    // <the control file's name>", exit 11.
    void close();
    // Rewinds `stream` and positions it at the start of the line after the
    // first line whose first token equals `name` (e.g. "[soil_model]"). Not
    // found: false, or with `required` keyNotFound(name, "(EOF)"). An empty
    // name is found at once.
    bool findSection(const std::string& name, bool required);
    // Reads one value ("%d", "%lf", "%s", ...) from `from`, then the rest of
    // its line, whatever its length, into `line` (without the line end);
    // returns 1. The value is its whole word: "2001abc", "7,5" or "2.5" for
    // a whole number are no values. Failure: two entries ("--> In ." with
    // the word), then "FATAL: error in control file, <label>; <moduleName>not
    // found! [section] line <n> holds "<word>" where a number belongs", the
    // line counted from the section's name (keyNotFound when `from` is not
    // positioned in a section found by findSection): exit 17.
    int readValue(std::istream& from, const char* format, ScanTarget target, const std::string& label,
                  std::string& line);
    // Reads two values with a format of two conversions (e.g. "%s%d"), then
    // the rest of the line into `line`; returns 2. Failure as readValue,
    // naming the word at fault.
    int readTwoValues(std::istream& from, const char* format, ScanTarget first, ScanTarget second,
                      const std::string& label, std::string& line);
    // "FATAL: error in control file, <label>; <name>not found!<after>",
    // throws 17; `after` names what stands there instead (the section, the
    // line, the word).
    [[noreturn]] void keyNotFound(const std::string& label, const std::string& name,
                                  const std::string& after = std::string());

    // The name the failure entries of a value put between its label and
    // "not found!": the module's, or none while a WithoutModuleName lives.
    std::string nameInEntries() const { return withoutModuleName_ ? std::string() : moduleName_; }

    // While one lives, the failure entries of a value put no module name
    // between the label and "not found!": the general sections of the
    // control file belong to no module.
    class WithoutModuleName {
    public:
        explicit WithoutModuleName(ControlFileCursor& cursor) : cursor_(cursor) { cursor_.withoutModuleName_ = true; }
        ~WithoutModuleName() { cursor_.withoutModuleName_ = false; }
        WithoutModuleName(const WithoutModuleName&) = delete;
        WithoutModuleName& operator=(const WithoutModuleName&) = delete;

    private:
        ControlFileCursor& cursor_;
    };

    // The line of position `at` of `stream` in the section findSection found
    // last, its first line counted as 1, as the failure entries name it.
    long long lineInSection(std::streampos at) { return linesBetween(sectionStart_, at); }

    std::ifstream stream;

private:
    // The failure of a value that starts at or after `at` of `from` (see readValue).
    [[noreturn]] void refuseToken(std::istream& from, std::streampos at, ScanTarget::Kind kind,
                                  const std::string& label);
    // The line of `to` in `stream`, counting the line at `from` as line 1.
    long long linesBetween(std::streampos from, std::streampos to);

    DiagnosticsStream* const& diagnostics_;
    const std::string& moduleName_;
    bool withoutModuleName_ = false;  // see WithoutModuleName
    const std::string& fileName_;
    std::string section_;              // the section findSection found last
    std::streampos sectionStart_ = 0;  // the start of its first line
};

#endif
