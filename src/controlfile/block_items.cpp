/*
 * Text helpers for tables whose entries look like "12 Forest { key = value; ... }". The stream
 * functions collect text: readEntryLine finds the next line with content, and completeBlock
 * extends a text until it holds a closing brace. The string functions then take that text apart
 * into code, name and single items. Lookups report their outcome as a BlockItem, while bad or
 * repeated codes are logged and end in a thrown int exit code.
 */
#include "controlfile/block_items.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "framework/diagnostics_stream.h"
#include "framework/stream_scan.h"
#include "framework/string_helpers.h"

namespace {

// Characters that can be part of a key ("n-factor", "F*", "DP2_T_Bf").
bool isKeyCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '*' || c == '-';
}

// The same set decides what may stand between a key and its "=" and which lines count as empty.
const char kBlanks[] = " \t\r\n\v\f";

}  // namespace

BlockItem findBlockItem(const std::string& block, const std::string& key, std::string& value) {
    std::size_t end = 0;
    return findBlockItemFrom(block, key, 0, value, end);
}

// Tries each occurrence of the key until one stands alone and is followed by "=". For key "n" in
// "n-factor = 1; n = 2;" the first hit is dropped because "-" follows it, and the second gives
// value " 2", with its blank. Unless the result is Found, value and valueEnd stay as they were.
// valueEnd is the position of the semicolon, so it can serve as the next from.
BlockItem findBlockItemFrom(const std::string& block, const std::string& key, std::size_t from, std::string& value,
                            std::size_t& valueEnd) {
    // An empty key matches at every position, so without this test a bare " = 3;" would count as
    // found.
    if (key.empty()) return BlockItem::Absent;
    for (std::size_t pos = block.find(key, from); pos != std::string::npos; pos = block.find(key, pos + 1)) {
        const std::size_t end = pos + key.size();
        if (pos > 0 && isKeyCharacter(block[pos - 1])) continue;
        if (end < block.size() && isKeyCharacter(block[end])) continue;
        const std::size_t equals = block.find_first_not_of(kBlanks, end);
        // A key that appears as another item's value has no "=" after it, so the search goes on.
        if (equals == std::string::npos || block[equals] != '=') continue;
        const std::size_t semicolon = block.find(';', equals + 1);
        if (semicolon == std::string::npos) return BlockItem::Unterminated;
        value = block.substr(equals + 1, semicolon - equals - 1);
        valueEnd = semicolon;
        return BlockItem::Found;
    }
    return BlockItem::Absent;
}

// Tests only the start of the text: "-.5" and "3abc" pass, while "+" and " 5" do not, since
// leading blanks are not skipped.
bool looksNumeric(const std::string& text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i < text.size() && text[i] == '.') ++i;
    return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
}

void readEntryCodeAndName(DiagnosticsStream& log, const std::string& text, const char* table, int position,
                          int exitCode, int& code, std::string& name) {
    std::istringstream words(text);
    std::string codeWord;
    words >> codeWord;
    // "12{" or "12;" would hide the code's end; only the word itself counts.
    if (!parseWholeNumber(codeWord, code)) {
        log << "FATAL: " << table << " entry " << position << ": code \"" << codeWord
            << "\" is not a whole number\n"
            << text << "[end-entry]";
        throw exitCode;
    }
    words >> name;
    // The brace may touch the name: "Forest{" becomes "Forest".
    const std::size_t brace = name.find('{');
    if (brace != std::string::npos) name.erase(brace);
}

bool readEntryLine(std::istream& in, std::string& line) {
    while (readLine(in, line))
        if (line.find_first_not_of(kBlanks) != std::string::npos) return true;
    return false;
}

// Reads nothing when the block already holds a "}". The first brace ends the block, so nested
// braces are not counted. On false the block keeps the lines read so far.
bool completeBlock(std::istream& in, std::string& block) {
    std::string line;
    while (block.find('}') == std::string::npos) {
        if (!readLine(in, line)) return false;
        block += line + "\n";
    }
    return true;
}

// Does not return: the exit code is thrown after the message.
void reportRepeatedCode(DiagnosticsStream& log, const char* tableText, const char* subject, int code,
                        const std::string& earlierName, const std::string& name, int exitCode) {
    log << "FATAL: " << tableText << ": " << subject << " code " << code << " is given twice (" << earlierName
        << " and " << name << ")" << "[end-entry]";
    throw exitCode;
}
