// The warm-start file (storage-content file): the state of the routing, soil
// and snow models at the end of a run (on steps shorter than 12 h also the
// day's relative sunshine of the evapotranspiration, on steps shorter than a
// day the vegetation parameters of the land use), one section per model,
// from which a later run can start.
//
// Name and directories: the file name comes from the soil model's section; a
// relative name is read below InitialStateDirectory and written below
// DefaultOutputDirectory.
//
// Sections: a section starts at a line that contains its key ("[routing_model]",
// "[soil_model]", "[snow_model]", "[evapotranspiration]", "[landuse_table]"),
// followed by positional lines; a reader takes the first line that contains
// its key word ("routing_model", ...) anywhere in it. At the end of a normal
// run the routing starts the file anew, then the soil, the snow model, the
// evapotranspiration and the land use append their sections; a part that
// writes while no earlier part has started the file starts it itself, so a
// reader never takes a stale section of an earlier run.
//
// Values that repeat settings of the control file are compared on reading: a
// stored value s and the current value c differ when s is not 0 and
// |(s - c) / s| > 1e-5, or when s is 0 and c is not; integers must be equal.
// State values are written with round-trip precision ("%.17g"), so that a
// warm start continues from the exact state.
//
// Failures (one FATAL entry, then the code is thrown):
//   64  the file cannot be opened for reading or writing
//   71  the section is missing, a value is unreadable or differs
//   18  the written file cannot be completed (write or close error)
#ifndef KORVO_FRAMEWORK_WARM_START_FILE_H
#define KORVO_FRAMEWORK_WARM_START_FILE_H

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

class DiagnosticsStream;

// The models with a section, in the order in which they write.
enum class WarmStartModel { Routing, Soil, Snow, Evapotranspiration, Landuse };

class WarmStartFile {
public:
    WarmStartFile(DiagnosticsStream* diagnostics, const std::string& name, const std::string& initialStateDirectory,
                  const std::string& defaultOutputDirectory);
    ~WarmStartFile();
    WarmStartFile(const WarmStartFile&) = delete;
    WarmStartFile& operator=(const WarmStartFile&) = delete;

    // Whether `model` reads its section at start-up under the read code of
    // the soil model's section:
    //   code  soil  routing, snow, evapotranspiration and land use
    //   0     no    no    (cold start)
    //   1     yes   yes   (the soil's state grids come from files too)
    //   2     yes   no    (the snow model also writes no section)
    //   3     yes   yes
    //   4     yes   no    (as 2)
    //   other yes   yes
    static bool readsSection(WarmStartModel model, int readCode);
    // The tolerance rule above.
    static bool storedDiffers(double stored, double current);

    const std::string& name() const { return name_; }
    const std::string& readPath() const { return readPath_; }
    const std::string& writePath() const { return writePath_; }

    // Reading.
    // Opens the read path. Cannot: with `required` "FATAL: error opening
    // storage content file <path>" and 64, otherwise false.
    bool openForReading(bool required);
    // Moves behind the first line that contains keyWord ("soil_model").
    // None: with `required` "FATAL: error locking for the section <keyWord>
    // in <name>" and 71, otherwise false.
    bool findSection(const std::string& keyWord, bool required);
    // Every value read must be finite and within +-kLargestUsableValue
    // (value_range.h): "nan", "inf" or 1e308 is 71.
    // A code, index, count or position written as an integer; a value that is
    // no whole number of the int range: "FATAL: error in storage file content
    // reading <label>: ..." naming the value and the range, 71.
    // The same check of a value already read.
    int wholeNumber(double value, const std::string& label);
    // A list of cell values: a head line "<count>\t(cell values of <label>)",
    // then the values on the next line.
    // The count at the start of the head line `line`, just read: a whole
    // number of the int range, else "FATAL: <path> line <n>: the count of
    // the list <label> is \"<word>\", no whole number", 71.
    int listCount(const std::string& line, const std::string& label);
    // The `count` values of the list on the next line, each a usable number;
    // a line that holds fewer or more values, or a word that is no number
    // ("0x10", "1.5abc"), is "FATAL: <path> line <n>: the list <label> ...",
    // 71, so that a value too few never shifts the cells behind it.
    std::vector<double> readList(const std::string& label, long long count);
    // Labelled lines. A line of values ends with its label, which begins at
    // its first "(" ("0.25 0.5  (wqtab[local tributary 1].Qaus[subchannel
    // 1][1..2])"). Each is read as a line of its own, blank lines before it
    // skipped: exactly `count` numbers before the label, and the label
    // itself (as a whole, or with Start only its beginning); anything else (a
    // value too few or too many, a word where a number belongs, another
    // label) is "FATAL: <path> line <n>: ..." naming what was expected, 71,
    // so that a value put in front of a line never replaces the one behind it.
    enum class LabelMatch { Whole, Start };
    std::vector<double> readLabelled(const std::string& label, std::size_t count, LabelMatch match = LabelMatch::Whole);
    // `count` numbers over the next lines that hold no label (a translation
    // buffer, ten values to a line), blank lines skipped: the last value ends
    // its line; fewer or more, or a word: 71 as above, naming `what`.
    std::vector<double> readValueLines(const std::string& what, std::size_t count);
    // The numbers of the next line, blank or not (a list that ends with its
    // line); a word where a number belongs: 71 as above.
    std::vector<double> readLineValues(const std::string& what);
    // The next line that holds more than blanks, left to be read; false at
    // the end of the file.
    bool peekFilledLine(std::string& line);
    // The numbers of a line just read with readLine, up to `end` (its label).
    std::vector<double> valuesOfLastLine(const std::string& line, std::size_t end, const std::string& what);
    // A stored value compared with `current` by the tolerance (reportMismatch).
    void compare(const std::string& label, double stored, double current);
    // Put after the text of every refused line: what a line that does not
    // fit suggests ("has the channel table changed?").
    void setLayoutHint(const std::string& hint) { layoutHint_ = hint; }
    // "FATAL: <path> line <n of the line last read>: <problem><hint>", 71.
    [[noreturn]] void refuseLastLine(const std::string& problem);
    // A value that holds an amount (a storage, a volume): below 0 is 71, but
    // for the marker `missing` (a cell without data).
    double amount(const std::string& label, double value, double missing = 0.0);
    // The rest of the current line; false at the end of the file.
    bool readLine(std::string& line);
    // "FATAL: error in storage file content reading <label>:\nvalue in actual
    // control is:   <current>\nbut value in storage file is: <stored>\nKorvo
    // throws...", throws 71.
    [[noreturn]] void reportMismatch(const std::string& label, double current, double stored);
    void closeReading();

    // Writing.
    // Opens the write path anew ("wt") or to append ("a"). Cannot: "FATAL:
    // error opening storage content file <path> for writing", throws 64.
    void openForWriting(bool append);
    // printf into the open file.
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A state value as print("%.17g") writes it, then `separator`: formatted
    // by std::to_chars (the bytes of printf at that precision) at a fraction
    // of the cost, for the million values of a large catchment's cells.
    void printState(double value, char separator);
    // Closes the written file; a write or close error: "FATAL: error writing
    // storage content file <path>", throws 18.
    void closeWriting();

private:
    // The number of the line that holds position `at` of the read file
    // (from 1; 0 when the position is unknown).
    long long lineAt(std::streampos at);
    [[noreturn]] void refuseList(long long line, const std::string& label, const std::string& what);
    void checkUsable(const std::string& label, double value);
    // The next line into `line`, its start kept for the messages; with
    // `skipBlank` the next line that holds more than blanks.
    bool nextLine(std::string& line, bool skipBlank);
    std::vector<double> numbersOf(const std::string& text, const std::string& what);

    DiagnosticsStream* diagnostics_;
    std::string name_;
    std::string readPath_;
    std::string writePath_;
    std::ifstream in_;
    std::streampos lastLineAt_ = std::streampos(-1);  // where the line read last starts
    std::string layoutHint_;
    std::FILE* out_ = nullptr;
};

#endif
