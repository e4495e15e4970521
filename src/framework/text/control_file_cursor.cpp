/*
 * Positions a stream in the control file and reads values from it, ending the run when one does
 * not fit. After open, findSection leaves the stream behind the section's name, and each readValue
 * or readTwoValues then takes its values and the rest of the line. Both note the position before
 * scanning, so that refuseToken can go back and quote the word at fault. The line number in the
 * message is counted from sectionStart_, and is given only for the member stream while a section
 * is set.
 */
#include "framework/text/control_file_cursor.h"

#include <cctype>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/run/run_files.h"

void ControlFileCursor::keyNotFound(const std::string& label, const std::string& name, const std::string& after) {
    failWithEntry(diagnostics_, exit_code::kControlFileError, "FATAL: error in control file, ", label, "; ", name,
                  "not found!", after);
}

void ControlFileCursor::refuseToken(std::istream& from, std::streampos at, ScanTarget::Kind kind,
                                    const std::string& label) {
    std::string place;
    std::string word;
    // The failed scan leaves error bits behind, and seekg does nothing while the fail bit is set.
    from.clear();
    if (at != std::streampos(-1) && from.seekg(at)) {
        while (std::isspace(from.peek())) from.get();
        // The blanks are skipped first because the word may stand lines below `at`, and its own
        // line is to be named. At the end of the stream tellg gives -1 here, and the message names
        // no place.
        const std::streampos wordAt = from.tellg();
        from >> word;
        if (&from == &stream && !section_.empty() && wordAt != std::streampos(-1))
            place = " " + section_ + " line " + std::to_string(linesBetween(sectionStart_, wordAt));
    } else {
        from.clear();
        from >> word;
    }
    const std::string name = nameInEntries();
    if (place.empty()) keyNotFound(label, name);
    const bool number = kind != ScanTarget::Kind::Text && kind != ScanTarget::Kind::Char;
    keyNotFound(label, name, place + " holds \"" + word + "\" where " + (number ? "a number" : "a value") + " belongs");
}

// Reads through the characters between the two positions and then puts the stream back where it
// was. With two line ends in between the result is 3. The file is opened in binary mode, so the
// difference of the positions is the number of characters.
long long ControlFileCursor::linesBetween(std::streampos from, std::streampos to) {
    const std::streampos back = stream.tellg();
    stream.clear();
    stream.seekg(from);
    long long line = 1;
    for (std::streamoff i = 0; i < to - from && stream; ++i)
        if (stream.get() == '\n') ++line;
    stream.clear();
    stream.seekg(back);
    return line;
}

int ControlFileCursor::readTwoValues(std::istream& from, const char* format, ScanTarget first, ScanTarget second,
                                     const std::string& label, std::string& line) {
    from.clear();
    const std::streampos at = from.tellg();
    if (scanStream(from, format, {first, second}) != 2 || !atWordEnd(from)) {
        // The word at fault: the first one when the first conversion alone
        // fails on it, else the second.
        const std::string formatText = format;
        // The search starts at 1 to pass the first "%": for "%s%d" it gives 2, and "%s" alone is
        // tried again from the old position.
        const std::size_t split = formatText.find('%', 1);
        from.clear();
        from.seekg(at);
        std::string firstWord;
        ScanTarget::Kind kind = first.kind();
        std::streampos secondAt = at;
        if (split != std::string::npos && scanStream(from, formatText.substr(0, split).c_str(), {first}) == 1 &&
            atWordEnd(from)) {
            // The first value was fine, so the blame moves to whatever follows it, judged by the
            // kind of the second target.
            secondAt = from.tellg();
            kind = second.kind();
        }
        refuseToken(from, secondAt, kind, label);
    }
    readLine(from, line);
    return 2;
}

int ControlFileCursor::readValue(std::istream& from, const char* format, ScanTarget target, const std::string& label,
                                 std::string& line) {
    // An end-of-file bit left by an earlier read would make tellg return -1 and lose the place for
    // the failure message.
    from.clear();
    const std::streampos at = from.tellg();
    if (scanStream(from, format, {target}) == 1 && atWordEnd(from)) {
        readLine(from, line);
        return 1;
    }
    // Two entries before the FATAL one: the word that stands there.
    from.clear();
    if (at != std::streampos(-1)) from.seekg(at);
    std::string word;
    from >> word;
    if (diagnostics_) {
        writeEntry(diagnostics_, "--> In .\n  Next line in Korvo control file: ");
        writeEntry(diagnostics_, word);
    }
    // This call never returns, so the function needs no return value here.
    refuseToken(from, at, target.kind(), label);
}

void ControlFileCursor::open(const std::string& name, const char* message, int exitCode) {
    stream.close();
    // Closing a stream that is not open sets its fail bit, so the clear has to come after the
    // close.
    stream.clear();
    // While the run is set up its intern copy of the control file is a stand-in.
    stream.open(runReadPath(name), std::ios::in | std::ios::binary);
    // sectionStart_ refers to the file held before; without a section name it is not used for a
    // message.
    section_.clear();
    if (!stream.is_open()) failWithEntry(diagnostics_, exitCode, message, name);
}

void ControlFileCursor::close() {
    // Reading to the end of the file sets the fail bit too; cleared here, it cannot be mistaken
    // below for a failed close.
    stream.clear();
    stream.close();
    if (stream.fail()) failWithEntry(diagnostics_, exit_code::kControlFileClose, "FATAL: error closing ", fileName_);
}

bool ControlFileCursor::findSection(const std::string& name, bool required) {
    // The stream and the remembered section stay as they are in this case.
    if (name.empty()) return true;
    stream.clear();
    stream.seekg(0, std::ios::beg);
    std::string line;
    while (readLine(stream, line)) {
        const std::size_t start = line.find_first_not_of(" \t\v\f\r");
        if (start == std::string::npos) continue;
        const std::size_t end = line.find_first_of(" \t\v\f\r", start);
        // Only the first word is compared, and as a whole: "  [soil] top" matches "[soil]" with
        // start 2 and end 8, while "[soil_model]" does not.
        if (line.compare(start, end == std::string::npos ? std::string::npos : end - start, name) == 0) {
            section_ = name;
            sectionStart_ = stream.tellg();
            return true;
        }
    }
    // The stream stays at the end of the file but is usable again, and later failures name no
    // section.
    stream.clear();
    section_.clear();
    if (required) keyNotFound(name, "(EOF)");
    return false;
}
