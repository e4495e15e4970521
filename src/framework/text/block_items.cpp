/*
 * Takes the code and name from the head of a table entry, gathers further lines until the entry
 * holds a closing brace, and words the failure of a code given twice. The functions share no state
 * and work on the text or stream they are handed. A bad or repeated code ends in failWithEntry,
 * while a missing brace is reported to the caller as false.
 */
#include "framework/text/block_items.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/text/stream_scan.h"
#include "framework/text/string_helpers.h"

void readEntryCodeAndName(DiagnosticsStream& log, const std::string& text, const char* table, int position,
                          int exitCode, int& code, std::string& name) {
    std::istringstream words(text);
    std::string codeWord;
    words >> codeWord;
    // "12{" or "12;" would hide the code's end; only the word itself counts.
    if (!parseWholeNumber(codeWord, code)) {
        failWithEntry(&log, exitCode, "FATAL: ", table, " entry ", position, ": code \"", codeWord,
                      "\" is not a whole number\n", text);
    }
    words >> name;
    // "meadow{" becomes "meadow"; a word that is just "{" leaves the name empty, which is not
    // refused here.
    const std::size_t brace = name.find('{');
    if (brace != std::string::npos) name.erase(brace);
}

bool completeBlock(std::istream& in, std::string& block) {
    std::string line;
    // The text already in the block is searched first, so an entry closed on its first line takes
    // nothing from the stream.
    while (block.find('}') == std::string::npos) {
        if (!readLine(in, line)) return false;
        block += line + "\n";
    }
    return true;
}

void reportRepeatedCode(DiagnosticsStream& log, const char* tableText, const char* subject, int code,
                        const std::string& earlierName, const std::string& name, int exitCode) {
    failWithEntry(&log, exitCode, "FATAL: ", tableText, ": ", subject, " code ", code, " is given twice (", earlierName,
                  " and ", name, ")");
}
