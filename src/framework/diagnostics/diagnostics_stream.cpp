/*
 * Sends each insertion two ways: as plain text to the console and as escaped attribute text of a
 * line element to the XML diagnostics file. Insertions pass through prepareFileText, which settles
 * level and suppression and opens an element when lineStart_ is set; a const char* holding the end
 * mark closes the entry. The shown text also gathers in shownEntry_, from which the first entry of
 * level 0 is kept in firstFatal_. The constructors write the head of the document and the
 * destructor its tail. A held stream leaves its file unwritten until releaseFile, which the
 * destructor calls at the latest.
 */
#include "framework/diagnostics/diagnostics_stream.h"

#include <ctime>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "framework/diagnostics/exit_codes.h"

namespace {

// A level word and its number; the lower the number, the more severe the entry.
struct Prefix {
    const char* text;
    int level;
};

// Order used when a prefix is removed for the console.
const Prefix kConsoleOrder[] = {{"SKIP: ", 5},    {"DEBUG: ", 4}, {"INFO: ", 3},
                                {"WARNING: ", 2}, {"ERROR: ", 1}, {"FATAL: ", 0}};
// Order used by the level bookkeeping.
const Prefix kLevelOrder[] = {{"FATAL: ", 0}, {"ERROR: ", 1}, {"WARNING: ", 2},
                              {"INFO: ", 3},  {"DEBUG: ", 4}, {"SKIP: ", 5}};

const std::string kEnd = DiagnosticsStream::kEndEntry;

bool startsWith(const std::string& s, const char* prefix) {
    // compare stops at the end of s, so a text shorter than the prefix just differs.
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// A text holding the end mark closes its entry; the mark stands at its end
// and is cut off. True when the text held it.
bool cutEndMark(std::string& text) {
    if (text.find(kEnd) == std::string::npos) return false;
    text.erase(text.size() >= kEnd.size() ? text.size() - kEnd.size() : 0);
    return true;
}

const char* kNamespace = "http://www.wldelft.nl/fews/PI";
const char* kXsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";
const char* kSchemaLocation = "http://fews.wldelft.nl/schemas/version1.0/pi-schemas/pi_diag.xsd";

}  // namespace

DiagnosticsStream::DiagnosticsStream() : console_(&std::cout) {
    openDefaultFile();
    open();
}

DiagnosticsStream::DiagnosticsStream(const std::string& fileName, int fileLevel, FileStart start)
    : DiagnosticsStream(std::cout, fileName, fileLevel, start) {}

DiagnosticsStream::DiagnosticsStream(std::ostream& console, const std::string& fileName, int fileLevel, FileStart start)
    : console_(&console), fileName_(fileName.empty() ? kDefaultFileName : fileName), fileLevel_(fileLevel) {
    // A held file is only probed here, so an existing one keeps its content until releaseFile;
    // otherwise the file is emptied at once. Either way the default name is the fallback, and the
    // exit code is thrown when that cannot be opened either.
    if (start == FileStart::Held) {
        probeFile();
        held_ = true;
    } else {
        file_.open(fileName_, std::ios::out | std::ios::trunc);
        if (!file_.is_open()) {
            warnOfDefaultFile();
            openDefaultFile();
        }
    }
    // Comes last, because the head must go to the file that was finally chosen.
    open();
}

void DiagnosticsStream::warnOfDefaultFile() {
    *console_ << "(mpi-rank " << std::setw(2) << rank_ << ") "
              << "\n ----- Warning -----\n error opening diagnostics output file " << fileName_ << "\n";
    *console_ << "(mpi-rank " << std::setw(2) << rank_ << ") "
              << "\nusing default name Korvo_Diag.xml in actual working directory\n -------------------\n\n"
              << "\n";
    // Drops the fail state of the unsuccessful open before file_ is used again.
    file_.clear();
}

void DiagnosticsStream::probeFile() {
    // Appending nothing leaves an existing file as it is.
    if (std::ofstream(fileName_, std::ios::out | std::ios::app).is_open()) return;
    warnOfDefaultFile();
    // From here on the default name stands, so releaseFile later opens the file that was probed.
    fileName_ = kDefaultFileName;
    if (std::ofstream(fileName_, std::ios::out | std::ios::app).is_open()) return;
    *console_ << "(mpi-rank " << std::setw(2) << rank_ << ") "
              << "Error opening diagnostics output file " << fileName_ << "\n";
    throw exit_code::kDiagnosticsFile;
}

void DiagnosticsStream::openDefaultFile() {
    fileName_ = kDefaultFileName;
    file_.open(fileName_, std::ios::out | std::ios::trunc);
    if (file_.is_open()) return;
    *console_ << "(mpi-rank " << std::setw(2) << rank_ << ") "
              << "Error opening diagnostics output file " << fileName_ << "\n";
    throw exit_code::kDiagnosticsFile;
}

// Writes the held text to the file, once: held_ is cleared first, so a second call, such as the
// destructor's, returns at once. After discardFile the file is not opened at all and keeps what it
// held before.
void DiagnosticsStream::releaseFile() {
    if (!held_) return;
    held_ = false;
    if (discarded_) return;
    file_.open(fileName_, std::ios::out | std::ios::trunc);
    if (!file_.is_open()) {
        *console_ << "(mpi-rank " << std::setw(2) << rank_ << ") "
                  << "Error opening diagnostics output file " << fileName_ << "\n";
        // Reported but not thrown, since the destructor calls this method and an exception leaving
        // a destructor would end the process.
        return;
    }
    file_ << heldText_.str();
    file_.flush();
    heldText_.str(std::string());
}

void DiagnosticsStream::discardFile() {
    discarded_ = true;
    heldText_.str(std::string());
}

// Leaves the root element open; the destructor closes it after the last line.
void DiagnosticsStream::open() {
    sink() << "<?xml version='1.0' encoding='UTF-8'?>\n"
           << "<Diag version=\"1.2\" xmlns=\"" << kNamespace << "\" \n"
           << "xmlns:xsi=\"" << kXsiNamespace << "\" \n"
           << "xsi:schemaLocation=\"" << kNamespace << " " << kSchemaLocation << "\">\n"
           << "\t<line level=\"3\" description= \"Korvo start at " << timeStamp() << "\"/>\n";
    sink().flush();
}

DiagnosticsStream::~DiagnosticsStream() {
    // Has to come first, so that the held head and entries stand in the file before the closing
    // lines.
    releaseFile();
    if (fileGood()) {
        // An entry without its end mark is still open here; a suppressed one wrote no opening and
        // needs no closing.
        if (!lineStart_ && !suppressed_) sink() << "\"/>\n";
        sink() << "\t<line level=\"3\" description= \"Korvo finished at " << timeStamp() << "\"/>\n"
               << "</Diag>\n";
        file_.close();
    }
}

std::string DiagnosticsStream::timeStamp() {
    std::time_t now = std::time(nullptr);
    // localtime_r fills a local structure instead of the shared one that localtime returns.
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local);
    return buffer;
}

namespace {

// Length of the well-formed UTF-8 sequence of a character that XML 1.0
// allows at text[at] (a lead byte of 0x80 or above), or 0.
std::size_t xmlCharacterLength(const std::string& text, std::size_t at) {
    // The cast makes bytes of 0x80 and above compare as positive numbers even where char is
    // signed.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned long code = 0;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms. The mask keeps the
    // payload bits: for the bytes C3 A9 the code starts as 3 and becomes 3 * 64 + 0x29 = 0xE9.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is no character.
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0u) != 0x80u) return 0;
        code = code << 6 | (byte(at + i) & 0x3Fu);
    }
    // Smallest code that needs a sequence of this length, indexed by the length. It rejects
    // overlong forms: E0 80 80 gives code 0, below 0x800.
    const unsigned long smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (code < smallest[length] || surrogate || code == 0xFFFE || code == 0xFFFF || code > 0x10FFFF) return 0;
    return length;
}

}  // namespace

std::string DiagnosticsStream::escape(const std::string& text) {
    // Bytes that are no character of XML 1.0 (control characters, broken
    // UTF-8, for instance in a file name) are written as their hexadecimal
    // value, so that the diagnostics file stays well-formed.
    std::string s;
    s.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '&':
                s += "&amp;";
                break;
            // A line break becomes a semicolon, which keeps the description on one line of the
            // file.
            case '\n':
                s += ";";
                break;
            case '<':
                s += "&lt;";
                break;
            case '>':
                s += "&gt;";
                break;
            case '\'':
                s += "&apos;";
                break;
            case '"':
                s += "&quot;";
                break;
            default:
                if (c >= 0x80) {
                    if (const std::size_t length = xmlCharacterLength(text, i)) {
                        s.append(text, i, length);
                        i += length;
                        // i already stands behind the whole sequence, so the increment at the end
                        // of the loop must be skipped.
                        continue;
                    }
                } else if (c >= 0x20 || c == '\t' || c == '\r') {
                    s += static_cast<char>(c);
                    break;
                }
                // Reached by control characters and by bytes that begin no valid sequence; the
                // cases above leave the switch or continue the loop. A byte of value 7 becomes the
                // four characters \x07.
                static const char kDigits[] = "0123456789ABCDEF";
                s += "\\x";
                s += kDigits[c >> 4];
                s += kDigits[c & 0x0F];
        }
        ++i;
    }
    // Every run of three or more dashes becomes "--" ("--" may not stand in XML comments
    // and long dash lines carry no information in a description).
    for (std::size_t pos = s.find("---"); pos != std::string::npos; pos = s.find("---", pos)) s.erase(pos, 1);
    return s;
}

// Gathering stops once a fatal entry has been kept, as only the first one is wanted.
void DiagnosticsStream::noteShown(const std::string& shown) {
    if (firstFatal_.empty()) shownEntry_ += shown;
}

// Condenses a finished entry of level 0 into one line: lines are trimmed, empty ones and those
// made only of dashes are dropped, and the rest are joined by blanks. A dash line followed by
// "cannot open" and "file x" gives "cannot open file x". If nothing remains, firstFatal_ stays
// empty and the next fatal entry is taken.
void DiagnosticsStream::endShownEntry() {
    if (level_ == 0 && firstFatal_.empty()) {
        std::istringstream lines(shownEntry_);
        std::string line;
        while (std::getline(lines, line)) {
            const std::size_t first = line.find_first_not_of(" \t\r");
            if (first == std::string::npos) continue;
            const std::size_t last = line.find_last_not_of(" \t\r");
            line = line.substr(first, last - first + 1);
            if (line.find_first_not_of('-') == std::string::npos) continue;
            if (!firstFatal_.empty()) firstFatal_ += ' ';
            firstFatal_ += line;
        }
        // A level word inside a name stays in the console text.
        if (startsWith(firstFatal_, "FATAL: ")) firstFatal_.erase(0, 7);
    }
    // Cleared at every level, so that the next entry does not start with the text of this one.
    shownEntry_.clear();
}

// Ends the element of an unfinished entry when a new level word arrives. Setting lineStart_ makes
// prepareFileText open a new element with the new level.
void DiagnosticsStream::closeOpenLine() {
    if (lineStart_) return;
    lineStart_ = true;
    if (!suppressed_ && rank_ == 0 && fileGood()) {
        sink() << "\"/>\n";
        sink().flush();
    }
}

// Brings level_, suppressed_ and lineStart_ up to date for the next part and puts its escaped form
// into fileText_. Callers run it before they write, as it may first have to open the element. A
// null text stands for a character, number or width, which carries no level word and is written by
// the caller itself.
void DiagnosticsStream::prepareFileText(const std::string* text, bool mayEndEntry) {
    std::string body;
    if (text) {
        body = *text;
        bool found = false;
        for (const Prefix& p : kLevelOrder) {
            if (startsWith(body, p.text)) {
                level_ = p.level;
                body.erase(0, std::char_traits<char>::length(p.text));
                // Close the element that is open before a console-only text may
                // suppress the file: it was opened for the file and must be ended there.
                closeOpenLine();
                if (p.level == 5) suppressed_ = true;
                found = true;
                break;
            }
        }
        // An entry begun without a level word counts as level 4; later parts without one keep the
        // level of their entry.
        if (!found && lineStart_) level_ = 4;
    } else if (lineStart_) {
        level_ = 4;
    }
    // With fileLevel_ 3, entries of levels 0 to 3 reach the file and those of 4 and 5 do not.
    suppressed_ = level_ > fileLevel_;
    if (lineStart_) {
        if (!suppressed_ && rank_ == 0 && fileGood()) sink() << "\t<line level=\"" << level_ << "\" description= \"";
        // Also set for a suppressed entry, so that its later parts are not taken for the start of
        // a new one.
        lineStart_ = false;
    }
    if (!text) {
        fileText_.clear();
        return;
    }
    // The mark is cut before escaping and the closing quote added after it, since escape would
    // turn that quote into an entity.
    const bool ends = mayEndEntry && cutEndMark(body);
    fileText_ = escape(body);
    if (ends) fileText_ += "\"/>";
}

// A null pointer counts as an empty text. The console gets the text without end mark and level
// word, while prepareFileText receives the whole, because it reads both. "ERROR: no grid" with the
// end mark thus shows "no grid" and writes a line of level 1.
DiagnosticsStream& DiagnosticsStream::operator<<(const char* text) {
    std::string whole = text ? text : "";
    std::string shown = whole;
    const bool ends = cutEndMark(shown);
    for (const Prefix& p : kConsoleOrder) {
        if (startsWith(shown, p.text)) {
            shown.erase(0, std::char_traits<char>::length(p.text));
            break;
        }
    }
    if (!shown.empty() && rank_ == 0) *console_ << shown;
    noteShown(shown);
    prepareFileText(&whole, true);
    if (fileWritable()) sink() << fileText_;
    if (ends) {
        // Needs the level_ that prepareFileText has just set.
        endShownEntry();
        *console_ << "\n";
        console_->flush();
        if (!suppressed_ && rank_ == 0 && fileGood()) {
            sink() << "\n";
            sink().flush();
        }
        // The next insertion opens a new element.
        lineStart_ = true;
    }
    return *this;
}

// Strings (names of files, grids, sections) are shown unchanged on the console and
// escaped in the file like any other text, so that a name holding "&" or "<" cannot
// break the XML; a string never ends an entry. A level prefix at its start sets the
// level of the line but, as on the console, stays in the text.
DiagnosticsStream& DiagnosticsStream::operator<<(const std::string& text) {
    if (rank_ == 0) *console_ << text;
    noteShown(text);
    prepareFileText(&text, false);
    // Escapes the original text rather than using fileText_, from which a level word has been
    // removed.
    if (fileWritable()) sink() << escape(text);
    return *this;
}

DiagnosticsStream& DiagnosticsStream::operator<<(char c) {
    if (rank_ == 0) *console_ << c;
    noteShown(std::string(1, c));
    prepareFileText(nullptr, false);
    // Escaped on its own, so a newline becomes a semicolon, and a single byte of a longer UTF-8
    // character appears as its hexadecimal value.
    if (fileWritable()) sink() << escape(std::string(1, c));
    return *this;
}

// Common path of numbers and pointers. The value is formatted separately for console, kept text
// and file, so a width set on one stream does not affect the others.
template <typename T>
DiagnosticsStream& DiagnosticsStream::insertFormatted(const T& value) {
    if (rank_ == 0) *console_ << value;
    if (firstFatal_.empty()) {
        std::ostringstream shown;
        shown << value;
        noteShown(shown.str());
    }
    prepareFileText(nullptr, false);
    // Written without escape, as printed numbers and addresses hold no character that XML
    // reserves.
    if (fileWritable()) sink() << value;
    return *this;
}

DiagnosticsStream& DiagnosticsStream::operator<<(int v) { return insertFormatted(v); }
DiagnosticsStream& DiagnosticsStream::operator<<(long v) { return insertFormatted(v); }
DiagnosticsStream& DiagnosticsStream::operator<<(long long v) { return insertFormatted(v); }
DiagnosticsStream& DiagnosticsStream::operator<<(unsigned int v) { return insertFormatted(v); }
DiagnosticsStream& DiagnosticsStream::operator<<(unsigned long v) { return insertFormatted(v); }
DiagnosticsStream& DiagnosticsStream::operator<<(unsigned long long v) { return insertFormatted(v); }
DiagnosticsStream& DiagnosticsStream::operator<<(float v) { return insertFormatted(v); }
DiagnosticsStream& DiagnosticsStream::operator<<(double v) { return insertFormatted(v); }
DiagnosticsStream& DiagnosticsStream::operator<<(const void* p) { return insertFormatted(p); }

// Calls the manipulator with this stream, so that it can stand in a chain of insertions.
DiagnosticsStream& DiagnosticsStream::operator<<(DiagnosticsStream& (*manipulator)(DiagnosticsStream&)) {
    return manipulator(*this);
}

DiagnosticsStream& DiagnosticsStream::setWidth(int width) {
    if (rank_ == 0) *console_ << std::setw(width);
    // May open the element, and must do so before the width is set: a width holds only for the
    // next insertion and would otherwise be used up by the opening text.
    prepareFileText(nullptr, false);
    if (fileWritable()) sink() << std::setw(width);
    return *this;
}
