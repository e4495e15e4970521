/*
 * Builds the accepted ranges and code lists, checks numbers against them and turns the same data
 * into text for failure entries and the reference. A ValueDefinition carries its AcceptedValues;
 * the check functions return quietly when admits() passes and otherwise compose an entry from
 * definedPlace() and acceptedText(), or from the definition's own rangeEntry. Failing paths hand
 * control to failWithEntry and count on it not returning. Two further functions look at the raw
 * text of a keyed block, one warning about unknown keys, the other ending the run on repeated
 * ones.
 */
#include "framework/text/value_definition.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/text/block_text.h"
#include "framework/text/number_text.h"
#include "framework/text/string_helpers.h"
#include "framework/text/value_range.h"

namespace {

// A bound as the reference writes it: "0", "0.5", "1e-06", "90".
std::string numberText(double value) {
    // The ends of the int range of a whole number, every digit.
    if (value == INT_MAX || value == INT_MIN) return std::to_string(static_cast<long long>(value));
    // The stream's default precision is six significant digits, so 2147483647 would come out as
    // 2.14748e+09; that is why the int ends are handled before this.
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string withUnit(const std::string& range, const char* unit) {
    // A null unit and an empty one both leave the range bare, without brackets.
    return unit && *unit ? range + " [" + unit + "]" : range;
}

}  // namespace

AcceptedValues AcceptedValues::any() { return between(-kLargestUsableValue, kLargestUsableValue); }

AcceptedValues AcceptedValues::aboveZero() { return aboveAndAtMost(0.0, kLargestUsableValue); }

AcceptedValues AcceptedValues::atLeast(double low) { return between(low, kLargestUsableValue); }

// Both ends belong to the interval, because lowOpen_ keeps its default of false; aboveAndAtMost()
// starts from this and opens the lower end.
AcceptedValues AcceptedValues::between(double low, double high) {
    AcceptedValues a;
    a.kind_ = Kind::Interval;
    a.low_ = low;
    a.high_ = high;
    return a;
}

AcceptedValues AcceptedValues::aboveAndAtMost(double low, double high) {
    AcceptedValues a = between(low, high);
    a.lowOpen_ = true;
    return a;
}

AcceptedValues AcceptedValues::codes(std::initializer_list<int> codes) {
    // The parameter hides the function's name here, so the call has to be qualified; the explicit
    // vector selects the other overload instead of calling this one again.
    return AcceptedValues::codes(std::vector<int>(codes));
}

AcceptedValues AcceptedValues::codes(const std::vector<int>& codes) {
    AcceptedValues a;
    a.kind_ = Kind::Codes;
    a.codes_ = codes;
    return a;
}

AcceptedValues AcceptedValues::text() {
    AcceptedValues a;
    a.kind_ = Kind::Text;
    return a;
}

// Only the pointer is kept, so the description must outlive the object, as a string literal does.
AcceptedValues AcceptedValues::described(const char* description) {
    AcceptedValues a;
    a.kind_ = Kind::Described;
    a.description_ = description;
    return a;
}

// Text and described values pass before the finite test, so even nan is admitted for them. For
// codes the comparison is made in double: 2.0 matches code 2, 2.5 matches none, and an empty list
// admits nothing.
bool AcceptedValues::admits(double value) const {
    if (!isChecked()) return true;
    if (!std::isfinite(value)) return false;
    switch (kind_) {
        case Kind::Interval:
            if (lowOpen_ ? !(value > low_) : !(value >= low_)) return false;
            return value <= high_;
        case Kind::Codes:
            return std::any_of(codes_.begin(), codes_.end(), [&](int code) { return value == code; });
        default:
            return true;
    }
}

// The exact comparison of high_ works because any(), aboveZero() and atLeast() store this very
// constant. For atLeast(0) the value 2e18 gives true and -1 gives false; for between(0, 1) the
// value 2e18 gives false, since that upper end is the value's own.
bool AcceptedValues::beyondSharedBound(double value) const {
    return kind_ == Kind::Interval && high_ == kLargestUsableValue && value > high_;
}

std::string AcceptedValues::describe() const {
    switch (kind_) {
        case Kind::Text:
            return "";
        case Kind::Described:
            return description_;
        case Kind::Interval:
            return lowOpen_ ? "above " + numberText(low_) + ", at most " + numberText(high_)
                            : numberText(low_) + ".." + numberText(high_);
        case Kind::Codes: {
            std::string text;
            for (std::size_t i = 0; i < codes_.size(); ++i) {
                // The last code is joined by " or ", the earlier ones by a comma: for 1, 2, 4 the
                // index 1 adds ", 2" and the index 2 adds " or 4". A single code gets no
                // separator.
                if (i > 0) text += i + 1 == codes_.size() ? " or " : ", ";
                text += std::to_string(codes_[i]);
            }
            return text;
        }
    }
    return "";
}

const ValueDefinition& SectionDefinition::at(const char* name) const {
    // lineOf() throws for an unknown name, so the index is inside rows; subtracting firstLine
    // undoes the offset that it added.
    return rows[static_cast<std::size_t>(lineOf(name) - firstLine)];
}

int SectionDefinition::lineOf(const char* name) const {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (std::string(rows[i].name) == name) return firstLine + static_cast<int>(i);
    throw std::out_of_range(std::string("no value ") + name + " in " + section);
}

ValueDefinition fileNameValue(const char* label, const char* name, const char* meaning) {
    // The members are filled by position, so their order in ValueDefinition matters here; those
    // after the meaning keep their defaults, such as the exit code and the absent rangeEntry.
    return {label, "%s", name, "", AcceptedValues::described("file name"), "", meaning};
}

ValueDefinition writeCodeValue(const char* label, const char* name, const char* meaning) {
    return {label, "%d", name, "", AcceptedValues::described("write code"), "", meaning};
}

ValueDefinition statisticValue(const char* label, const char* name, const char* meaning) {
    return {label, "%s%d", name, "", AcceptedValues::described("file name and statistics code"), "", meaning};
}

std::string definedPlace(const std::string& section, int line, const ValueDefinition& definition) {
    return line > 0 ? section + " line " + std::to_string(line) + " (" + definition.name + ")"
                    : section + " key " + definition.name;
}

// Compares each word before an "=" with all known keys by edit distance. The pointer nearest
// refers into known, which must therefore not change once the search has begun.
void warnUnknownKeys(DiagnosticsStream* diagnostics, const std::string& place, const std::string& text,
                     const SectionDefinition& keys, const std::vector<std::string>& moreKeys, const char* effect) {
    std::vector<std::string> known;
    for (const ValueDefinition& key : keys.rows) known.emplace_back(key.name);
    known.insert(known.end(), moreKeys.begin(), moreKeys.end());
    for (const std::string& word : wordsBeforeEquals(text)) {
        const std::string* nearest = nullptr;
        int distance = 0;
        for (const std::string& key : known) {
            const int d = editDistance(word, key);
            if (d == 0) {
                // An exact match clears nearest, which is the sign below that the word needs no
                // warning. It also stays null when there are no known keys at all.
                nearest = nullptr;
                break;
            }
            // The strict comparison keeps the earlier key on a tie, so the order of the rows, then
            // of moreKeys, decides.
            if (!nearest || d < distance) nearest = &key, distance = d;
        }
        if (!nearest) continue;
        // The line of a block that holds the word, as it stands.
        std::size_t at = findWholeWord(text, word);
        if (at == std::string::npos) at = text.find(word);
        const std::size_t begin = text.rfind('\n', at);
        at = begin == std::string::npos ? 0 : begin + 1;
        // On the last line find() gives npos; npos - at is still larger than what remains, so
        // substr() runs to the end of the text.
        const std::string line = text.substr(at, text.find('\n', at) - at);
        writeEntry(diagnostics, "WARNING: ", place, ": the key ", word, " ", effect, " (the nearest key is ", *nearest,
                   ") in the line: ", line);
    }
}

void refuseRepeatedKeys(DiagnosticsStream* diagnostics, int exitCode, const std::string& place,
                        const std::string& text) {
    RepeatedKey repeated;
    if (!findRepeatedKey(text, repeated)) return;
    failWithEntry(diagnostics, exitCode, "FATAL: error in control file, ", place, ": the key ", repeated.key,
                  " is given twice, in the lines \"", trimBlanks(lineAround(text, repeated.first)), "\" and \"",
                  trimBlanks(lineAround(text, repeated.second)), "\"");
}

// The copy keeps the open lower end, so aboveZero() becomes "above 0, at most 2147483647". An
// interval already inside the int range, such as 0..1, is unchanged, and so are codes.
AcceptedValues AcceptedValues::wholeNumbers() const {
    AcceptedValues a = *this;
    if (kind_ == Kind::Interval) {
        a.low_ = std::max(low_, static_cast<double>(INT_MIN));
        a.high_ = std::min(high_, static_cast<double>(INT_MAX));
    }
    return a;
}

AcceptedValues acceptedOf(const ValueDefinition& definition) {
    // Only the exact format "%d" counts; "%s%d" keeps its values as declared.
    return std::string(definition.format) == "%d" ? definition.accepted.wholeNumbers() : definition.accepted;
}

std::string acceptedText(const ValueDefinition& definition) {
    // describe() gives an empty string for text, so a wording is supplied here.
    if (definition.accepted.isText()) return "a file name or word";
    return withUnit(acceptedOf(definition).describe(), definition.unit);
}

void checkDefinedValue(DiagnosticsStream* diagnostics, const std::string& section, int line,
                       const ValueDefinition& definition, double value) {
    if (definition.accepted.admits(value)) return;
    // A definition's own entry speaks of its own limit, so a value above the shared 1e18 bound
    // gets the general entry instead. With aboveZero(), -1 takes the own entry and 2e18 the
    // general one.
    const bool ownEntry = definition.rangeEntry && !definition.accepted.beyondSharedBound(value);
    if (ownEntry && !definition.rangeEntryNamesValue)
        failWithEntry(diagnostics, definition.exitCode, definition.rangeEntry);
    // Reached only because failWithEntry does not return above; otherwise one bad value would
    // produce several entries.
    if (ownEntry)
        failWithEntry(diagnostics, definition.exitCode, definition.rangeEntry, value, definition.rangeEntryEnd);
    failWithEntry(diagnostics, definition.exitCode, "FATAL: error in control file, ",
                  definedPlace(section, line, definition), ": ", value, " is outside the accepted range ",
                  acceptedText(definition));
}

void checkDefinedColumnValue(DiagnosticsStream* diagnostics, const std::string& section, int line,
                             const ValueDefinition& definition, int column, double value) {
    if (definition.accepted.admits(value)) return;
    // rangeEntryNamesValue is not consulted for columns: the value follows in parentheses in
    // either case.
    if (definition.rangeEntry && !definition.accepted.beyondSharedBound(value))
        failWithEntry(diagnostics, definition.exitCode, definition.rangeEntry, column, definition.rangeEntryEnd, " (",
                      value, ")");
    failWithEntry(diagnostics, definition.exitCode, "FATAL: error in control file, ",
                  definedPlace(section, line, definition), " of subbasin ", column, ": ", value,
                  " is outside the accepted range ", acceptedText(definition));
}

std::string referenceTable(const SectionDefinition& section) {
    // A section of keys (first line 0) shows no line numbers.
    const bool keys = section.firstLine == 0;
    std::string table = keys ? "| key | meaning | unit | accepted | default |\n|---|---|---|---|---|\n"
                             : "| line | value | meaning | unit | accepted | default |\n|---|---|---|---|---|---|\n";
    int line = section.firstLine;
    for (const ValueDefinition& row : section.rows) {
        std::string accepted = row.accepted.describe();
        // The note, unit and default are read without a null test, so "" is the way to say there
        // is none. The "; " appears only when a range text stands before the note.
        if (*row.note) accepted += accepted.empty() ? row.note : std::string("; ") + row.note;
        // The exit code is mentioned only where it differs from the usual 17 and a range check can
        // lead to it.
        if (row.exitCode != 17 && row.accepted.isChecked())
            accepted += " (otherwise exit " + std::to_string(row.exitCode) + ")";
        // The line number advances only in a numbered section; the branch for keys leaves it
        // alone.
        table += "| " + (keys ? std::string("`") + row.name + "`" : std::to_string(line++) + " | " + row.name) + " | " +
                 row.meaning + " | " + row.unit + " | " + accepted + " | " +
                 (*row.defaultValue ? row.defaultValue : "none") + " |\n";
    }
    return table;
}
