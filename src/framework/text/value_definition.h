// The declared definition of every value a control-file section holds: its
// label as read, its conversion, unit, accepted range or codes, default and
// meaning. A section's table of definitions is the one place these live: the
// row readers read by it (section_rows.h), check every number against it at
// start-up, and the reference (docs/control-file.md) is checked against the
// text that referenceTable() makes of it.
//
// A value outside its range ends the run with one entry
//   "FATAL: error in control file, [snow_model] line 7 (CWH): -1 is outside
//    the accepted range 0..1 [1/1]"
// and exit 17 (or the code the definition names).
#ifndef KORVO_FRAMEWORK_VALUE_DEFINITION_H
#define KORVO_FRAMEWORK_VALUE_DEFINITION_H

#include <initializer_list>
#include <string>
#include <vector>

#include "framework/diagnostics/exit_codes.h"

class DiagnosticsStream;

// The values a number may take: an interval with a closed or open lower
// end and a closed upper end, or a list of codes. A range that no physics
// bounds above ends at kLargestUsableValue (1e18), so that no finite value
// that passes its check runs to inf or nan in the first computation.
class AcceptedValues {
public:
    // [-1e18, 1e18]: "-1e+18..1e+18".
    static AcceptedValues any();
    // (0, 1e18]: "above 0, at most 1e+18".
    static AcceptedValues aboveZero();
    // [low, 1e18]: "<low>..1e+18".
    static AcceptedValues atLeast(double low);
    // [low, high]: "<low>..<high>".
    static AcceptedValues between(double low, double high);
    // (low, high]: "above <low>, at most <high>".
    static AcceptedValues aboveAndAtMost(double low, double high);
    // [0, 1]: a share "0..1".
    static AcceptedValues share() { return between(0.0, 1.0); }
    // One of the codes (methods, switches): "1, 2 or 4".
    static AcceptedValues codes(std::initializer_list<int> codes);
    static AcceptedValues codes(const std::vector<int>& codes);
    // Any text: file names and the like, never checked.
    static AcceptedValues text();
    // A value another reader checks (write codes, statistics codes), or a
    // line of several values: `description` is what the reference shows.
    static AcceptedValues described(const char* description);

    bool isText() const { return kind_ == Kind::Text; }
    bool isChecked() const { return kind_ != Kind::Text && kind_ != Kind::Described; }
    // Finite and inside the range or among the codes.
    bool admits(double value) const;
    // The range as the reference and the failure entry write it.
    std::string describe() const;
    // The range of a value read as a whole number ("%d"): an interval cut to
    // the int range, -2147483648..2147483647, which is all such a value can
    // hold.
    AcceptedValues wholeNumbers() const;
    // True for a number above the shared bound of a range that no physics
    // bounds (1e18): the laid-out entries of a value speak of its own range.
    bool beyondSharedBound(double value) const;

private:
    enum class Kind { Interval, Codes, Text, Described };
    Kind kind_ = Kind::Interval;
    double low_ = 0.0;
    double high_ = 0.0;
    bool lowOpen_ = false;
    std::vector<int> codes_;
    const char* description_ = "";
};

struct ValueDefinition {
    const char* label;   // the text read with the value, named when it cannot be read
    const char* format;  // "%d", "%lf", "%s", "%s%d"
    const char* name;    // short name in the reference and the range entry ("CWH")
    const char* unit;    // "mm", "1/1", "" for none
    AcceptedValues accepted;
    const char* defaultValue;  // "" when the value has none
    const char* meaning;       // one line
    const char* note = "";     // what a special value means (e.g. a negative one), shown in the reference
    int exitCode = exit_code::kControlFileError;  // of a value outside the range
    // Where the failure entry of a value outside the range is laid down
    // otherwise: its text before and after the value (the value left out
    // when rangeEntryNamesValue is false).
    const char* rangeEntry = nullptr;
    const char* rangeEntryEnd = "";
    bool rangeEntryNamesValue = true;
    // Label and comment of the value in the warm-start file, for a value the
    // warm start compares (nullptr: not stored there).
    const char* storedLabel = nullptr;
    const char* storedText = nullptr;
};

// One section's table: its name in brackets, the number of the line its
// first definition stands on (0 for keys, which stand anywhere), and the
// definitions in the order of the lines.
struct SectionDefinition {
    std::string section;
    int firstLine;
    std::vector<ValueDefinition> rows;

    // The definition named `name`; an unknown name is a programming error
    // (std::out_of_range).
    const ValueDefinition& at(const char* name) const;
    // Line number of the definition named `name`.
    int lineOf(const char* name) const;
};

// The lines most sections share: a file name ("%s"), a grid's write code
// ("%d", checked by the grid output) and a statistic, file name and code
// ("%s%d", checked by the statistic).
ValueDefinition fileNameValue(const char* label, const char* name, const char* meaning);
ValueDefinition writeCodeValue(const char* label, const char* name, const char* meaning);
ValueDefinition statisticValue(const char* label, const char* name, const char* meaning);

// The values the definition accepts as its conversion can hold them (a
// "%d" value's interval within the int range).
AcceptedValues acceptedOf(const ValueDefinition& definition);

// The failure entry's "<section> line <n> (<name>)" and "accepted: <range>
// [<unit>]" parts.
std::string definedPlace(const std::string& section, int line, const ValueDefinition& definition);
std::string acceptedText(const ValueDefinition& definition);

// Checks a number read for `definition` (line `line` of `section`, or its
// key when line is 0): no range check for text; nan, inf or a value the
// definition does not accept ends the run with the FATAL entry above.
void checkDefinedValue(DiagnosticsStream* diagnostics, const std::string& section, int line,
                       const ValueDefinition& definition, double value);

// The same for a value of a subbasin column (`column` the subbasin code);
// a definition with its own entry writes "<rangeEntry><column><rangeEntryEnd>
// (<value>)".
void checkDefinedColumnValue(DiagnosticsStream* diagnostics, const std::string& section, int line,
                             const ValueDefinition& definition, int column, double value);

// A keyed line or block (`text`) is read by the keys of `keys` and the
// further words `moreKeys` (a block's method, a nested block's name); a word
// before an "=" that is none of them gets a WARNING entry that names
// `place`, the word, what becomes of it (`effect`: by default it is skipped
// with its value) and the key nearest to it (fewest character edits), then
// the line of the text that holds it, so that a misspelt key does not
// silently leave its default.
void warnUnknownKeys(DiagnosticsStream* diagnostics, const std::string& place, const std::string& text,
                     const SectionDefinition& keys, const std::vector<std::string>& moreKeys = {},
                     const char* effect = "is unknown and skipped with its value");

// A key given twice in one block of `text` (findRepeatedKey) ends the run:
// "FATAL: error in control file, <place>: the key <key> is given twice, in the
// lines "<line>" and "<line>"", then exitCode is thrown. The reader would
// take one of the two values and drop the other without a word.
void refuseRepeatedKeys(DiagnosticsStream* diagnostics, int exitCode, const std::string& place,
                        const std::string& text);

// The reference's table of the section: one markdown row per definition,
// "| line | value | meaning | unit | accepted | default |" ("| key | meaning
// | unit | accepted | default |" for keys).
std::string referenceTable(const SectionDefinition& section);

#endif
