// Entries of the table blocks of the control file. A block entry is a code, a
// name and items of the form key = value; between braces, possibly spread over
// several lines:
//   3 meadow { method = VariableDayCount; JulDays = 1, 120, 240, 366; ... }
// The items themselves are found with framework/block_text.h.
#ifndef KORVO_FRAMEWORK_BLOCK_ITEMS_H
#define KORVO_FRAMEWORK_BLOCK_ITEMS_H

#include <iosfwd>
#include <string>
#include <vector>

#include "framework/text/block_text.h"
#include "framework/text/number_text.h"

class DiagnosticsStream;

// The leading code and name of a table entry (block or line): the first word
// must be a whole number, the second word is the name (cut at a "{" that follows
// it directly). A first word that is not a whole number ends the run with
// "FATAL: <table> entry <position>: code "<word>" is not a whole number" and
// the entry text, then throws exitCode.
void readEntryCodeAndName(DiagnosticsStream& log, const std::string& text, const char* table, int position,
                          int exitCode, int& code, std::string& name);

// Writes the entry of rejectRepeatedCode and throws exitCode.
[[noreturn]] void reportRepeatedCode(DiagnosticsStream& log, const char* tableText, const char* subject, int code,
                                     const std::string& earlierName, const std::string& name, int exitCode);

// A code names one entry of its table: a second entry of the same code would
// be unreachable, since the code check gives every cell of that code the
// position of one of them. When entry `position` repeats the code of an
// earlier entry (1..position-1) the run ends with
// "FATAL: <table>: <subject> code <code> is given twice (<earlier name> and <name>)"
// and exitCode is thrown.
template <typename Entry>
void rejectRepeatedCode(DiagnosticsStream& log, const Entry* table, int position, const char* tableText,
                        const char* subject, int exitCode) {
    const Entry& entry = table[position];
    for (int j = 1; j < position; ++j)
        if (table[j].getCode() == entry.getCode())
            reportRepeatedCode(log, tableText, subject, entry.getCode(), table[j].getName(), entry.getName(), exitCode);
}

// Reads the next line that holds more than white space into `line`: the
// symbol pass leaves a blank line where an indented comment line stood, and
// such lines between the entries of a table are skipped. Returns false, with
// an empty line, when the stream ends first.
bool readEntryLine(std::istream& in, std::string& line);

// Completes a block whose first line (with its line end) is in `block`: while
// the block holds no "}", the next line of the stream is appended with a line
// end. Returns false when the stream ends before a "}".
bool completeBlock(std::istream& in, std::string& block);

#endif
