#include "framework/text/control_file_cursor.h"

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/run/run_files.h"

void ControlFileCursor::keyNotFound(const std::string& label, const std::string& name) {
    failWithEntry(diagnostics_, exit_code::kControlFileError, "FATAL: error in control file, ", label, "; ", name,
                  "not found!");
}

int ControlFileCursor::readTwoValues(std::istream& from, const char* format, ScanTarget first, ScanTarget second,
                                     const std::string& label, std::string& line) {
    if (scanStream(from, format, {first, second}) != 2) keyNotFound(label, moduleName_);
    readLine(from, line);
    return 2;
}

int ControlFileCursor::readValue(std::istream& from, const char* format, ScanTarget target, const std::string& label,
                                 std::string& line) {
    if (scanStream(from, format, {target}) == 1) {
        readLine(from, line);
        return 1;
    }
    from.clear();
    std::string token;
    from >> token;
    if (diagnostics_) {
        writeEntry(diagnostics_, "--> In .\n  Next line in Korvo control file: ");
        writeEntry(diagnostics_, token);
    }
    keyNotFound(label, moduleName_);
}

void ControlFileCursor::open(const std::string& name, const char* message, int exitCode) {
    stream.close();
    stream.clear();
    // While the run is set up its intern copy of the control file is a stand-in.
    stream.open(runReadPath(name), std::ios::in | std::ios::binary);
    if (!stream.is_open()) failWithEntry(diagnostics_, exitCode, message, name);
}

void ControlFileCursor::close() {
    stream.clear();
    stream.close();
    if (stream.fail()) failWithEntry(diagnostics_, exit_code::kControlFileClose, "FATAL: error closing ", fileName_);
}

bool ControlFileCursor::findSection(const std::string& name, bool required) {
    if (name.empty()) return true;
    stream.clear();
    stream.seekg(0, std::ios::beg);
    std::string line;
    while (readLine(stream, line)) {
        const std::size_t start = line.find_first_not_of(" \t\v\f\r");
        if (start == std::string::npos) continue;
        const std::size_t end = line.find_first_of(" \t\v\f\r", start);
        if (line.compare(start, end == std::string::npos ? std::string::npos : end - start, name) == 0) return true;
    }
    stream.clear();
    if (required) keyNotFound(name, "(EOF)");
    return false;
}
