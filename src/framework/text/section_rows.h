// Reading a positional control-file section as a table of rows: each row is
// one line whose first value (or first two values, e.g. a statistics file
// name and its code) is converted into its target(s), the rest of the line
// being a comment. A submodel lists its rows in the order of its section, so
// the reading code reads like the section's table:
//
//   readSectionRows(*this, {
//       {"Methode fuer ", "%d", &method},
//       {"Name des QDstatfiles fuer ", "%s%d", &qdStatFile, &qdStatCode},
//   });
//
// Every row is read with ControlFileCursor::readValue, or readTwoValues when it has
// two targets, from the part's open control file; a failed read ends the run
// there with "FATAL: error in control file, <label>; <module>not found!",
// exit 17.
//
// A row may instead name its declared definition (value_definition.h), which
// gives label and format:
//
//   readSectionRows(*this, {{kSnowSection, "CWH", &CWH}, ...});
//
// A number read for it is checked against the definition's range at once;
// "nan", "inf" or a word where the number belongs ends the run with one
// entry that adds the section, the line, the word found and the accepted
// range to the text above, exit 17.
#ifndef KORVO_FRAMEWORK_SECTION_ROWS_H
#define KORVO_FRAMEWORK_SECTION_ROWS_H

#include <initializer_list>
#include <optional>

#include "framework/text/stream_scan.h"
#include "framework/text/value_definition.h"

class ControlFileCursor;

struct SectionRow {
    SectionRow(const char* label, const char* format, ScanTarget target)
        : label(label), format(format), first(target) {}
    SectionRow(const char* label, const char* format, ScanTarget target, ScanTarget secondTarget)
        : label(label), format(format), first(target), second(secondTarget) {}
    SectionRow(const SectionDefinition& section, const char* name, ScanTarget target)
        : SectionRow(section.at(name).label, section.at(name).format, target) {
        defined = &section;
        definition = &section.at(name);
        line = section.lineOf(name);
    }
    SectionRow(const SectionDefinition& section, const char* name, ScanTarget target, ScanTarget secondTarget)
        : SectionRow(section, name, target) {
        second = secondTarget;
    }

    const char* label;   // the row's text in the failure entry
    const char* format;  // "%d", "%lf", "%s" or two conversions such as "%s%d"
    ScanTarget first;
    std::optional<ScanTarget> second;
    const SectionDefinition* defined = nullptr;  // the row's section and definition, when it has one
    const ValueDefinition* definition = nullptr;
    int line = 0;
};

// Converts one value as scanStream does, the whole word ("7,5" is no "%lf");
// when it fails, `found` receives the
// word that stands there (the stream then stands behind it), so that the
// failure entry can name it, "nan" and "inf" included.
bool scanValueOrWord(std::istream& in, const char* format, ScanTarget target, std::string& found);

// Reads the values of a "key = value" item of a section of keys from `value`
// (the text after its "="), one conversion of the key's declared format
// ("%d", "%lf", "%d %s %d", ...) for each target in turn. A number is its
// whole word, ended by white space, the end of the text, "," or ";":
// "0abc", "1.5abc" and "2.5" for a whole number are no values, "2.4e1" is 24.
// A "," or ";" after the last value that a number follows makes more values
// than the key takes ("defaultValue = 0,5", a decimal comma).
// Failure: "FATAL: error in control file, <section> line <line> (<key>) holds
// "<word>" where a number belongs; accepted: <accepted>", or "... holds 2
// values "0,5" where 1 belongs (a decimal point is "."); accepted: ...",
// exit 17.
void readKeyedValues(DiagnosticsStream* diagnostics, const std::string& section, int line, const ValueDefinition& key,
                     std::istream& value, std::initializer_list<ScanTarget> targets);

// Reads the rows in order from cursor.stream (see above).
void readSectionRows(ControlFileCursor& cursor, std::initializer_list<SectionRow> rows);

#endif
