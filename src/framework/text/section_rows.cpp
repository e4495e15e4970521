/*
 * Reads the rows of a section in the order they are listed and checks values that have a
 * definition. readSectionRows sends each row either to the cursor or to readDefinedValue, which
 * scans the value, drops the rest of the line as a comment and hands the stored number to
 * checkDefinedValue. readKeyedValues serves the text after a key instead: it fills several targets
 * from one stream and then looks for surplus values. Failures quote the word found and the
 * accepted values where a definition is at hand.
 */
#include "framework/text/section_rows.h"

#include <sstream>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/text/control_file_cursor.h"
#include "framework/text/number_text.h"

namespace {

// Reads the scanned value back through the target's untyped pointer, so each cast must match the
// kind. Text and characters give 0.0, which is why holdsNumber is asked before the range check.
double storedNumber(const ScanTarget& target) {
    switch (target.kind()) {
        case ScanTarget::Kind::Int:
            return *static_cast<const int*>(target.target());
        case ScanTarget::Kind::Long:
            return static_cast<double>(*static_cast<const long*>(target.target()));
        case ScanTarget::Kind::Double:
            return *static_cast<const double*>(target.target());
        case ScanTarget::Kind::Float:
            return *static_cast<const float*>(target.target());
        default:
            return 0.0;
    }
}

bool holdsNumber(const ScanTarget& target) {
    return target.kind() != ScanTarget::Kind::Text && target.kind() != ScanTarget::Kind::Char;
}

// A defined row of one number: read, then checked against its range.
void readDefinedValue(ControlFileCursor& cursor, const SectionRow& row) {
    // readSectionRows comes here only with a definition set; row.defined is dereferenced as well
    // and must be set along with it.
    const ValueDefinition& definition = *row.definition;
    std::string found;
    if (!scanValueOrWord(cursor.stream, row.format, row.first, found)) {
        failWithEntry(cursor.diagnostics(), exit_code::kControlFileError, "FATAL: error in control file, ",
                      definition.label, "; ", cursor.nameInEntries(), "not found! ",
                      definedPlace(row.defined->section, row.line, definition), " holds \"", found, "\" where ",
                      holdsNumber(row.first) ? "a number" : "a value",
                      " belongs; accepted: ", acceptedText(definition));
    }
    std::string rest;  // the rest of the line: a comment
    readLine(cursor.stream, rest);
    if (holdsNumber(row.first))
        checkDefinedValue(cursor.diagnostics(), row.defined->section, row.line, definition, storedNumber(row.first));
}

}  // namespace

// On false the target may already hold part of the word, such as the 2 of "2.5" read with "%d", so
// callers must not use it.
bool scanValueOrWord(std::istream& in, const char* format, ScanTarget target, std::string& found) {
    in.clear();
    const std::streampos at = in.tellg();
    if (scanStream(in, format, {target}) == 1 && atWordEnd(in)) return true;
    in.clear();
    if (at != std::streampos(-1)) in.seekg(at);
    // Extraction at the end of a stream leaves its string unchanged; emptied first, found cannot
    // show an older word.
    found.clear();
    in >> found;
    return false;
}

void readKeyedValues(DiagnosticsStream* diagnostics, const std::string& section, int line, const ValueDefinition& key,
                     std::istream& value, std::initializer_list<ScanTarget> targets) {
    value.clear();
    const std::streampos start = value.tellg();
    // The format holds one conversion per target, separated by blanks. Scanning them singly tells
    // which target failed and where its word begins.
    std::istringstream conversions(key.format);
    for (const ScanTarget& target : targets) {
        std::string conversion;
        conversions >> conversion;
        value.clear();
        const std::streampos at = value.tellg();
        // No word end is demanded here, so the 0 of "0,5" is accepted at first and the check after
        // the loop deals with the rest.
        if (scanStream(value, conversion.c_str(), {target}) == 1) continue;
        std::string found;
        value.clear();
        if (at != std::streampos(-1)) value.seekg(at);
        value >> found;
        failWithEntry(diagnostics, exit_code::kControlFileError, "FATAL: error in control file, ",
                      definedPlace(section, line, key), " holds \"", found, "\" where ",
                      holdsNumber(target) ? "a number" : "a value", " belongs; accepted: ", acceptedText(key));
    }
    // A "," or ";" that a number follows continues the key's values: "0,5"
    // is no 0 before a separator but a decimal comma, and "1, 2" for a key
    // of one value holds one too many.
    value.clear();
    if (start == std::streampos(-1) || (value.peek() != ',' && value.peek() != ';')) return;
    value.get();
    std::string next;
    value >> next;
    // In "0; next = 3" the word behind the separator is "next", so the key's values are complete.
    // A separator with nothing after it passes too, as an empty word does not look numeric.
    if (!looksNumeric(next)) return;
    value.clear();
    value.seekg(start);
    std::string text;
    std::getline(value, text);
    const std::vector<std::string> values = leadingValues(text);
    std::size_t shown = 0;
    // Each search starts behind the word before it, so equal values are told apart: in "1, 1"
    // shown goes from 1 to 4. For "0,5 x" and one target it ends at 3, and the message reads:
    // holds 2 values "0,5" where 1 belongs.
    for (const std::string& word : values) shown = text.find(word, shown) + word.size();
    failWithEntry(
        diagnostics, exit_code::kControlFileError, "FATAL: error in control file, ", definedPlace(section, line, key),
        " holds ", values.size(), " values \"", trimBlanks(text.substr(0, shown)), "\" where ", targets.size(),
        (targets.size() == 1 ? " belongs" : " belong"), " (a decimal point is \".\"); accepted: ", acceptedText(key));
}

void readSectionRows(ControlFileCursor& cursor, std::initializer_list<SectionRow> rows) {
    std::string rest;  // the rest of each line: a comment
    for (const SectionRow& row : rows) {
        // The second target is tested first, so a row that has one is read without a range check
        // even if it also carries a definition.
        if (row.second)
            cursor.readTwoValues(cursor.stream, row.format, row.first, *row.second, row.label, rest);
        else if (row.definition)
            readDefinedValue(cursor, row);
        else
            cursor.readValue(cursor.stream, row.format, row.first, row.label, rest);
    }
}
