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
// Sections: a section starts at its key line, which holds its key and nothing
// else ("[routing_model]", "[soil_model]", "[snow_model]",
// "[evapotranspiration]", "[landuse_table]"); a key line given twice is
// refused, so that no reader picks one of two states. At the end of a normal
// run the routing starts the file anew, then the soil, the snow model, the
// evapotranspiration and the land use append their sections; a part that
// writes while no earlier part has started the file starts it itself, so a
// reader never takes a stale section of an earlier run.
//
// Inside a section every line of values ends with its label, which begins at
// the line's first "(" and is matched as a whole ("0.25 0.5 (reservoir 1)");
// the state of the cells is a counted list: a head line
// "<count>\t(cell values of <name>)", then the count's values on one line.
// A section declares what it carries once (WarmStartState), and the same
// declaration writes and reads it.
//
// Values that repeat settings of the control file are compared on reading: a
// stored value s and the current value c differ when s is not 0 and
// |(s - c) / s| > 1e-5, or when s is 0 and c is not; integers must be equal.
// State values are written with round-trip precision ("%.17g"), so that a
// warm start continues from the exact state.
//
// Failures (one FATAL entry, then the code is thrown):
//   64  the file cannot be opened for reading or writing
//   71  a required section is missing or given twice; a value that is
//       unreadable, out of its range or differs from the run's setting (one
//       refusal: "FATAL: <path> line <n>: ..." naming the label and value)
//   18  the written file cannot be completed (write or close error)
#ifndef KORVO_FRAMEWORK_WARM_START_FILE_H
#define KORVO_FRAMEWORK_WARM_START_FILE_H

#include <cstdio>
#include <fstream>
#include <functional>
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
    // Moves behind the key line of the section `key` ("[soil_model]"). None:
    // with `required` "FATAL: error locking for the section <key without
    // brackets> in <name>" and 71, otherwise false. A second key line: 71.
    bool findSection(const std::string& key, bool required);
    // Every value read must be finite and within +-kLargestUsableValue
    // (value_range.h): "nan", "inf" or 1e308 is 71.
    // A code, index, count or position written as an integer: a value that
    // is no whole number of the int range is 71.
    int wholeNumber(double value, const std::string& label);
    // A labelled line, read as a line of its own (blank lines before it
    // skipped): exactly `count` numbers before the label, and the label
    // itself, as a whole; anything else (a value too few or too many, a word
    // where a number belongs, another label) is 71 naming what was expected,
    // so that a value put in front of a line never replaces the one behind it.
    std::vector<double> readLabelled(const std::string& label, std::size_t count);
    // Whether the next line that holds more than blanks carries `label`
    // (nothing is read).
    bool nextLabelIs(const std::string& label);
    // Whether the next line that holds more than blanks is `text` and nothing
    // else (a marker line of further state); read when it is.
    bool skipLineIf(const std::string& text);
    // The label of the next line that holds more than blanks ("" when it
    // holds none, or at the end of the file); nothing is read.
    std::string nextLabel();
    // A counted list of cell values: the head line "<count>\t(cell values of
    // <name>)", whose count must be `cells` (reportMismatch "number of cells
    // of <name>"), then exactly that many values on the next line; a value
    // too few or too many, or a word, is 71.
    std::vector<double> readCells(const std::string& name, long long cells);
    // `count` numbers over the next lines that hold no label (a translation
    // buffer, ten values to a line), blank lines skipped: the last value ends
    // its line; fewer or more, or a word: 71 as above, naming `what`.
    std::vector<double> readValueLines(const std::string& what, std::size_t count);
    // The numbers of the next line, blank or not (a list that ends with its
    // line); a word where a number belongs: 71 as above.
    std::vector<double> readLineValues(const std::string& what);
    // A stored value compared with `current` by the tolerance (reportMismatch).
    void compare(const std::string& label, double stored, double current);
    // Put after the text of every refused line: what a line that does not
    // fit suggests ("has the channel table changed?").
    void setLayoutHint(const std::string& hint) { layoutHint_ = hint; }
    // The one refusal of the file's content: "FATAL: <path> line <n of the
    // line read last>: <problem><hint>", 71. The problem names the label and
    // the value.
    [[noreturn]] void refuse(const std::string& problem);
    // The same for the next line that holds more than blanks (a line that
    // must not stand where it stands).
    [[noreturn]] void refuseNextLine(const std::string& problem);
    // A value that holds an amount (a storage, a volume): below 0 is refused,
    // but for the marker `missing` (a cell without data).
    double amount(const std::string& label, double value, double missing = 0.0);
    // The refusal of a value that differs from the run's setting:
    // "error in storage file content reading <label>:\nvalue in actual
    // control is:   <current>\nbut value in storage file is:
    // <stored>\nKorvo throws..." (with `prefix` in front of "error", the
    // snow model's "(snow model) ").
    [[noreturn]] void reportMismatch(const std::string& label, double current, double stored,
                                     const std::string& prefix = "");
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
    // A counted list of cell values as readCells reads it; `values` hands
    // every value to the function it is given, in the order of the cells.
    void printCells(const std::string& name, long long count,
                    const std::function<void(const std::function<void(double)>&)>& values);
    // Closes the written file; a write or close error: "FATAL: error writing
    // storage content file <path>", throws 18.
    void closeWriting();

private:
    // The number of the line that holds position `at` of the read file
    // (from 1; 0 when the position is unknown).
    long long lineAt(std::streampos at);
    void checkUsable(const std::string& label, double value);
    // The next line into `line`, its start kept for the messages; with
    // `skipBlank` the next line that holds more than blanks.
    bool nextLine(std::string& line, bool skipBlank);
    bool peekFilledLine(std::string& line);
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

// What a section carries, declared once: its lines of values and its counted
// cell lists in their order, each with where its values live and what they
// may hold. write() writes and read() reads by the same declaration, so a
// state added to it is carried both ways.
class WarmStartState {
public:
    // What a value may hold besides the usable numbers of every value.
    struct Accepted {
        std::function<bool(double)> admits;  // none: every usable number
        std::string text;                    // what admits takes, for the refusal
    };
    static Accepted anyValue() { return {}; }
    // lowest..highest, and `nodata` (a cell without data) where given.
    static Accepted between(double lowest, double highest);
    static Accepted betweenOrNodata(double lowest, double highest, double nodata);
    // 0 or more: an amount (a storage, a sum).
    static Accepted amount() { return between(0.0, 1e18); }

    // A line "<v1> <v2> ... <label>" of doubles (written "%.17g").
    WarmStartState& line(const std::string& label, std::vector<double*> values, Accepted accepted = anyValue());
    // The same with what each value may hold.
    WarmStartState& line(const std::string& label, std::vector<double*> values, std::vector<Accepted> accepted);
    // A line of whole numbers (written "%d").
    WarmStartState& wholeLine(const std::string& label, std::vector<int*> values, Accepted accepted = anyValue());
    // The same with what each value may hold.
    WarmStartState& wholeLine(const std::string& label, std::vector<int*> values, std::vector<Accepted> accepted);
    // A line of one whole number that repeats a setting of the run: the
    // stored value must be `current` (reportMismatch naming `what`).
    WarmStartState& sameAs(const std::string& label, const std::string& what, int current);
    // A counted list of cell values ("(cell values of <name>)"): `cells`
    // hands every cell's value, by reference and in a fixed order, to the
    // function it is given.
    using CellValues = std::function<void(const std::function<void(double&)>&)>;
    WarmStartState& cells(const std::string& name, CellValues values, Accepted accepted = anyValue());
    // The items declared after this call may be missing from a file written
    // before they were carried: read() leaves their values and returns false.
    WarmStartState& optionalFromHere();

    void write(WarmStartFile& file) const;
    // Reads the items in their order. An item that another label stands in
    // place of: refused, or, from optionalFromHere on, the rest is left and
    // false is returned. A label read before that stands again behind the
    // items: refused as given twice.
    bool read(WarmStartFile& file) const;

private:
    enum class Kind { Values, Whole, Same, Cells };
    struct Item {
        Kind kind;
        std::string label;  // the whole label of the line (the head line's of cells)
        std::string name;   // cells: the name in the label; same: what is compared
        std::vector<double*> values;
        std::vector<int*> whole;
        int current = 0;
        CellValues cells;
        std::vector<Accepted> accepted;  // one for every value, or one for all
        bool optional = false;
    };
    void check(WarmStartFile& file, const Item& item, double value, std::size_t position) const;
    std::vector<Item> items_;
    bool optional_ = false;
};

#endif
