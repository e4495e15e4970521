// The single message channel of Korvo: every entry goes to the console and,
// filtered by its level, as one <line> element into the XML diagnostics file
// (Published Interface diagnostics, version 1.2).
//
// An entry is a chain of insertions closed by the end mark kEndEntry; entries
// are written with writeEntry (diagnostics_entry.h), the one place that
// inserts the mark:
//   writeEntry(diag, "FATAL: cannot open ", name);
// Its level comes from a prefix at the start of an inserted text:
//   "FATAL: " 0, "ERROR: " 1, "WARNING: " 2, "INFO: " 3, "DEBUG: " 4,
//   "SKIP: " 5 (console only); no prefix at the start of an entry means 4.
#ifndef KORVO_FRAMEWORK_DIAGNOSTICS_STREAM_H
#define KORVO_FRAMEWORK_DIAGNOSTICS_STREAM_H

#include <fstream>
#include <iosfwd>
#include <sstream>
#include <string>

class DiagnosticsStream {
public:
    static constexpr const char* kDefaultFileName = "Korvo_Diag.xml";
    static constexpr const char* kEndEntry = "[end-entry]";

    // When the file is written: at once, or (Held) only from releaseFile on.
    // A program run holds it until the files of the run are known, so that a
    // diagnostics file named like an input never replaces that input; the
    // entries written before reach the file in their order.
    enum class FileStart { Now, Held };

    // File "Korvo_Diag.xml", file level 4, console standard output.
    DiagnosticsStream();
    // An empty name means "Korvo_Diag.xml". Throws 320 when neither the named
    // file nor the default file can be created (a held file is only opened
    // to see that it can be, without changing it).
    DiagnosticsStream(const std::string& fileName, int fileLevel, FileStart start = FileStart::Now);
    DiagnosticsStream(std::ostream& console, const std::string& fileName, int fileLevel,
                      FileStart start = FileStart::Now);
    // Releases a held file.
    ~DiagnosticsStream();

    DiagnosticsStream(const DiagnosticsStream&) = delete;
    DiagnosticsStream& operator=(const DiagnosticsStream&) = delete;

    DiagnosticsStream& operator<<(const char* text);
    DiagnosticsStream& operator<<(const std::string& text);
    DiagnosticsStream& operator<<(char c);
    DiagnosticsStream& operator<<(int value);
    DiagnosticsStream& operator<<(long value);
    DiagnosticsStream& operator<<(long long value);
    DiagnosticsStream& operator<<(unsigned int value);
    DiagnosticsStream& operator<<(unsigned long value);
    DiagnosticsStream& operator<<(unsigned long long value);
    DiagnosticsStream& operator<<(float value);
    DiagnosticsStream& operator<<(double value);
    DiagnosticsStream& operator<<(const void* pointer);
    DiagnosticsStream& operator<<(DiagnosticsStream& (*manipulator)(DiagnosticsStream&));

    // Field width of the next formatted insertion (console and file).
    DiagnosticsStream& setWidth(int width);

    const std::string& fileName() const { return fileName_; }
    // A held file is created with the entries held so far and written from
    // then on; nothing when the file is not held.
    void releaseFile();
    // The file is never written: it would replace an input. The entries go
    // on to the console.
    void discardFile();
    int fileLevel() const { return fileLevel_; }
    int rank() const { return rank_; }
    std::ostream& console() { return *console_; }

    // The console text of the first level-0 entry, its lines joined into one
    // (blank and dash-rule lines left out); empty while none was written. The
    // program entry repeats it as the last line, so that the reason of a
    // failure is not buried above the entries of the parts' teardown.
    const std::string& firstFatal() const { return firstFatal_; }

    // XML escaping of a text as it goes into a description attribute.
    static std::string escape(const std::string& text);
    // Local time as 2019-12-13T16:38:30.
    static std::string timeStamp();

private:
    // Opens "Korvo_Diag.xml" as the file; failing that, a console line and throws 320.
    void openDefaultFile();
    // The console lines of a named file that cannot be opened.
    void warnOfDefaultFile();
    // Writes the XML head and the start line.
    void open();
    // Level bookkeeping: takes the level from a prefix of the text, opens and closes
    // line elements and leaves the escaped file form of the text in fileText_.
    // Without a text (numbers, characters, setWidth) it may only open a line.
    void prepareFileText(const std::string* text, bool mayEndEntry);
    template <typename T>
    DiagnosticsStream& insertFormatted(const T& value);
    // Where the file text goes: the held text or the file.
    std::ostream& sink() { return held_ ? static_cast<std::ostream&>(heldText_) : file_; }
    bool fileGood() const { return !discarded_ && (held_ || file_.good()); }
    bool fileWritable() const { return rank_ == 0 && fileGood() && !suppressed_; }
    // The named file (or else the default file) can be opened for writing;
    // it is left as it is.
    void probeFile();
    void closeOpenLine();
    // Keeps what the console shows of the entry being written, until its end.
    void noteShown(const std::string& shown);
    void endShownEntry();

    int rank_ = 0;
    std::ofstream file_;
    bool held_ = false;
    bool discarded_ = false;
    std::ostringstream heldText_;
    std::ostream* console_;
    bool lineStart_ = true;
    bool suppressed_ = false;
    int level_ = 0;
    std::string fileText_;
    std::string fileName_;
    int fileLevel_ = 4;
    std::string shownEntry_;
    std::string firstFatal_;
};

#endif
