// A list file of the data assimilation: dated records, read forward once.
// Two layouts:
//   korvo  line 1 free text, then "YYYY MM DD HH <number>" three times and
//          "YYYY MM DD HH <word>" (words separated by white space, over as
//          many lines as they take), then one record per line: year, month,
//          day, hour and the value (a grid-file name, or a water level
//          [m a.s.l.]);
//   bafu   line 1 free text, lines 2 and 3 skipped, then one record per line
//          in fixed columns (counted from 0): year 22-25, month 27-28, day
//          30-31, hour 33-34, the level [m a.s.l.] from column 39 (at most 10
//          characters).
// A line that holds no record (too short for a date, no number where one
// belongs, no such date) gets a WARNING naming the file and the line and is
// passed over: the list goes on behind it. An empty list, one that ends
// inside its header, a line with a bare CR line end and a record dated
// before the one above it end the run (exit 1200).
#ifndef KORVO_OUTPUT_ASSIMILATION_LIST_H
#define KORVO_OUTPUT_ASSIMILATION_LIST_H

#include <fstream>
#include <string>

class DiagnosticsStream;

struct AssimilationRecord {
    int year = 0, month = 0, day = 0, hour = 0;
    std::string gridFile;  // grid lists
    double level = 0.0;    // level lists [m a.s.l.]; the nodata value when a bafu record has none
    long long time = 0;    // utcHours of the date
    int line = 0;          // line of the list file, from 1
};

class AssimilationList {
public:
    enum class Layout { KorvoGrids, KorvoLevels, BafuLevels };

    // Opens the list; isOpen() tells whether that worked.
    AssimilationList(DiagnosticsStream* diagnostics, const std::string& fileName, Layout layout, double nodata);

    bool isOpen() const { return in_.is_open(); }
    const std::string& fileName() const { return fileName_; }
    // Reads the header lines. An empty list, a list that ends inside its
    // header and a korvo header whose numbers are no numbers end the run:
    // "FATAL: ... list file <file> ...", exit 1200.
    void readHeader();
    // Lines of the header (known after readHeader).
    int headerLines() const { return headerLines_; }
    // The next record of the list; false at its end.
    bool next(AssimilationRecord& record);
    // Passes over `count` lines.
    void skipLines(int count);

private:
    bool readListLine(std::string& line);
    [[noreturn]] void refuseHeader(const char* what) const;
    bool parseKorvo(const std::string& line, AssimilationRecord& record) const;
    bool parseBafu(const std::string& line, AssimilationRecord& record) const;

    DiagnosticsStream* diagnostics_;
    std::string fileName_;
    Layout layout_;
    double nodata_;
    std::ifstream in_;
    int line_ = 0;  // lines read so far
    int headerLines_ = 0;
    AssimilationRecord previous_;  // the record read last (line 0: none yet)
};

#endif
