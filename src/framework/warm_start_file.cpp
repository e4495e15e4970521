/*
 * Reads a stored model state back and writes a new one, through separate paths and handles.
 * Reading is sequential: after openForReading(), findSection() moves forward to a heading and the
 * value readers take what follows in file order, the expect methods also comparing it with the
 * present run. Writing runs from openForWriting() through print() and printState() to
 * closeWriting(), which is where write errors are reported.
 */
#include "framework/warm_start_file.h"

#include <charconv>

#include <cmath>
#include <cstdarg>

#include "framework/diagnostics_entry.h"
#include "framework/grid_reader.h"
#include "framework/stream_scan.h"

WarmStartFile::WarmStartFile(DiagnosticsStream* diagnostics, const std::string& name,
                             const std::string& initialStateDirectory, const std::string& defaultOutputDirectory)
    : diagnostics_(diagnostics), name_(name), readPath_(name), writePath_(name) {
    prefixPath(initialStateDirectory, readPath_);
    prefixPath(defaultOutputDirectory, writePath_);
}

// Closes a file left open without reporting a write error; that needs closeWriting().
WarmStartFile::~WarmStartFile() {
    if (out_) std::fclose(out_);
}

// Code 0 reads nothing. Codes 2 and 4 read the soil section alone: with 2, Soil gives true and
// another model false, while 1 gives true for both.
bool WarmStartFile::readsSection(WarmStartModel model, int readCode) {
    if (readCode == 0) return false;
    if (model == WarmStartModel::Soil) return true;
    return readCode != 2 && readCode != 4;
}

bool WarmStartFile::storedDiffers(double stored, double current) {
    if (stored == 0.0) return current != 0.0;
    return std::fabs((stored - current) / stored) > 1e-5;
}

bool WarmStartFile::openForReading(bool required) {
    in_.close();
    // close() sets the fail state when no file was open, and an earlier reading may have left the
    // end-of-file state; both are cleared before opening again at the top.
    in_.clear();
    in_.open(readPath_, std::ios::binary);
    if (in_.is_open()) return true;
    if (required) failWithEntry(diagnostics_, kOpenError, "FATAL: error opening storage content file ", readPath_);
    return false;
}

// Matches the key word anywhere in a line and leaves the stream behind that line. A failed search
// has used up the file, so a section further up needs openForReading() again.
bool WarmStartFile::findSection(const std::string& keyWord, bool required) {
    std::string line;
    while (::readLine(in_, line))
        if (line.find(keyWord) != std::string::npos) return true;
    if (required)
        failWithEntry(diagnostics_, kContentError, "FATAL: error locking for the section ", keyWord, " in ", name_);
    return false;
}

// The readers rely on this not returning; otherwise they would go on with their initial 0.
void WarmStartFile::unreadable(const std::string& label) {
    failWithEntry(diagnostics_, kContentError, "FATAL: error in storage file content reading ", label,
                  ":\nno value in storage file ", name_, "\nKorvo throws...");
}

int WarmStartFile::expectInt(const std::string& label, int current) {
    int stored = 0;
    if (scanStream(in_, "%d", {&stored}) != 1) unreadable(label);
    if (stored != current) reportMismatch(label, current, stored);
    return stored;
}

// Returns the stored value, which may differ from the current one within the tolerance of
// storedDiffers(); expectInt() allows no difference.
double WarmStartFile::expectValue(const std::string& label, double current) {
    const double stored = readValue(label);
    if (storedDiffers(stored, current)) reportMismatch(label, current, stored);
    return stored;
}

double WarmStartFile::readValue(const std::string& label) {
    double stored = 0.0;
    if (scanStream(in_, "%lf", {&stored}) != 1) unreadable(label);
    return stored;
}

bool WarmStartFile::tryReadValue(double& value) {
    const std::streampos at = in_.tellg();
    if (scanStream(in_, "%lf", {&value}) == 1) return true;
    // The fail state must go first, since seekg() does nothing on a failed stream. Going back lets
    // the next reader see the text that was not a number.
    in_.clear();
    in_.seekg(at);
    return false;
}

// The :: is needed because the member's name hides the free function.
bool WarmStartFile::readLine(std::string& line) { return ::readLine(in_, line); }

// The order is current, then stored, the reverse of storedDiffers(); swapped arguments would
// compile and mislabel the two values.
void WarmStartFile::reportMismatch(const std::string& label, double current, double stored) {
    failWithEntry(diagnostics_, kContentError, "FATAL: error in storage file content reading ", label,
                  ":\nvalue in actual control is:   ", current, "\nbut value in storage file is: ", stored,
                  "\nKorvo throws...");
}

void WarmStartFile::closeReading() { in_.close(); }

void WarmStartFile::openForWriting(bool append) {
    if (out_) std::fclose(out_);
    out_ = std::fopen(writePath_.c_str(), append ? "a" : "wt");
    if (!out_)
        failWithEntry(diagnostics_, kOpenError, "FATAL: error opening storage content file ", writePath_,
                      " for writing");
}

// A failed write is not reported here; it stays in the file's error flag until closeWriting()
// tests it.
void WarmStartFile::print(const char* format, ...) {
    if (!out_) return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(out_, format, arguments);
    va_end(arguments);
}

void WarmStartFile::printState(double value, char separator) {
    if (!out_) return;
    char text[40];
    // Seventeen significant digits bring back the same double when read. The longest form, like
    // -1.2345678901234567e-308, has 24 characters, and one byte is held back for the separator.
    char* end = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::general, 17).ptr;
    *end++ = separator;
    std::fwrite(text, 1, static_cast<std::size_t>(end - text), out_);
}

void WarmStartFile::closeWriting() {
    if (!out_) return;
    // Flushing first brings out errors of text still in the buffer, such as a full disk; ferror()
    // adds those of earlier writes.
    const bool written = std::fflush(out_) == 0 && !std::ferror(out_);
    const bool closed = std::fclose(out_) == 0;
    // Cleared before the failure entry, so that the destructor does not close the same file again.
    out_ = nullptr;
    if (!written || !closed)
        failWithEntry(diagnostics_, kWriteError, "FATAL: error writing storage content file ", writePath_);
}
