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
#include <string>

class DiagnosticsStream {
public:
    static constexpr const char* kDefaultFileName = "Korvo_Diag.xml";
    static constexpr const char* kEndEntry = "[end-entry]";

    // File "Korvo_Diag.xml", file level 4, console standard output.
    DiagnosticsStream();
    // An empty name means "Korvo_Diag.xml". Throws 320 when neither the named
    // file nor the default file can be created.
    DiagnosticsStream(const std::string& fileName, int fileLevel);
    DiagnosticsStream(std::ostream& console, const std::string& fileName, int fileLevel);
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
    // Writes the XML head and the start line.
    void open();
    // Level bookkeeping: takes the level from a prefix of the text, opens and closes
    // line elements and leaves the escaped file form of the text in fileText_.
    // Without a text (numbers, characters, setWidth) it may only open a line.
    void prepareFileText(const std::string* text, bool mayEndEntry);
    template <typename T>
    DiagnosticsStream& insertFormatted(const T& value);
    bool fileWritable() const { return rank_ == 0 && file_.good() && !suppressed_; }
    void closeOpenLine();
    // Keeps what the console shows of the entry being written, until its end.
    void noteShown(const std::string& shown);
    void endShownEntry();

    int rank_ = 0;
    std::ofstream file_;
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
