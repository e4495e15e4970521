#include "controlfile/control_file_symbols.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/run/run_files.h"
#include "framework/text/stream_scan.h"
#include "framework/text/string_helpers.h"

namespace {

const char kRule[] = "-----------------------------------------------------------";

// Characters of an over-long line that a message shows.
constexpr std::size_t kShownLength = 80;

// One symbol use of a text of kMaxSubstitutedLine characters removes at least one
// "$"; more replacements than that mean that symbols expand each other for ever.
constexpr int kMaxReplacements = static_cast<int>(kMaxSubstitutedLine);

// One "FATAL: " entry for a fault in the control file, and exit code 17.
[[noreturn]] void controlFileFault(DiagnosticsStream& diag, const std::string& what, int lineNumber,
                                   const std::string& text) {
    failWithEntry(&diag, exit_code::kControlFileError, "FATAL: \n", kRule, "\npossible error in control file!\n", what,
                  " at line ", lineNumber, ":\n", text, "\n\n", kRule, "\n");
}

std::string shownStart(const std::string& text) {
    return text.size() <= kShownLength ? text : text.substr(0, kShownLength) + " ...";
}

// "#" starts a comment: the text is cut at the first "#".
void cutComment(std::string& text) {
    const std::size_t hash = text.find('#');
    if (hash != std::string::npos) text.erase(hash);
}

bool isWhite(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The symbol name used at position start (a "$"): up to the next white space, cut
// at its first "//" and then at its first ";".
std::string symbolToken(const std::string& text, std::size_t start) {
    std::size_t end = start;
    while (end < text.size() && !isWhite(text[end])) ++end;
    std::string token = text.substr(start, end - start);
    const std::size_t joiner = token.find("//");
    if (joiner != std::string::npos) token.erase(joiner);
    const std::size_t semicolon = token.find(';');
    if (semicolon != std::string::npos) token.erase(semicolon);
    return token;
}

bool usesName(const std::string& text, const std::string& name) {
    for (std::size_t pos = text.find('$'); pos != std::string::npos; pos = text.find('$', pos + 1))
        if (symbolToken(text, pos) == name) return true;
    return false;
}

// A value is taken for a number when a decimal conversion consumes all of it or
// when it holds a spelling of infinity or not-a-number; an empty value counts as
// a number.
bool isNumberValue(const std::string& value) {
    for (const char* special : {"inf", "nan", "INF", "NAN", "Inf", "Nan"})
        if (value.find(special) != std::string::npos) return true;
    const char* begin = value.c_str();
    char* end = nullptr;
    std::strtod(begin, &end);
    return end == begin + value.size();
}

void noticeDuplicates(DiagnosticsStream& diag, const std::vector<ControlFileSymbol>& symbols) {
    const ControlFileSymbol& added = symbols.back();
    if (isNumberValue(added.value)) return;
    // Once per symbol, naming the first earlier one of the same value: a
    // group of n equal symbols gives n - 1 entries, not n (n - 1) / 2.
    for (std::size_t i = 0; i + 1 < symbols.size(); ++i) {
        if (symbols[i].value != added.value) continue;
        writeEntry(&diag, "INFO: \n------------------------ WARNING --------------------------",
                   "\npossible error in control file!\n", "content of symbol ", symbols[i].name,
                   " is the same as symbol ", added.name, ", \n (which is: ", added.value, ").\n",
                   "this may lead to collusions!", "\n", kRule, "\n");
        return;
    }
}

// Adds the symbol of a "$set" line (comment already cut): the second token is its
// name, the fourth its value, substituted with the symbols defined before.
void defineSymbol(DiagnosticsStream& diag, const std::string& workingLine, int lineNumber,
                  std::vector<ControlFileSymbol>& symbols) {
    if (symbols.size() >= kMaxSymbols)
        controlFileFault(diag, "more than " + std::to_string(kMaxSymbols) + " symbols", lineNumber, workingLine);
    std::istringstream tokens(workingLine);
    std::string keyword, name, equals, value;
    tokens >> keyword >> name >> equals >> value;
    if (name.size() > kMaxSymbolText)
        controlFileFault(diag, "symbol name of more than " + std::to_string(kMaxSymbolText) + " characters", lineNumber,
                         shownStart(workingLine));
    // Every use would take the first value: the second would be written in
    // vain.
    for (const ControlFileSymbol& earlier : symbols)
        if (earlier.name == name)
            controlFileFault(
                diag, "symbol " + name + " is defined twice (first at line " + std::to_string(earlier.line) + ")",
                lineNumber, shownStart(workingLine));
    symbols.push_back({name, value, lineNumber});
    substituteSymbols(diag, value, lineNumber, symbols);
    if (value.size() > kMaxSymbolText)
        controlFileFault(diag,
                         "value of symbol " + name + " of more than " + std::to_string(kMaxSymbolText) + " characters",
                         lineNumber, shownStart(workingLine));
    symbols.back().value = value;
    noticeDuplicates(diag, symbols);
}

// Reads every line of the control file; a CR before the line end is dropped and a
// last line without line end is a line.
std::vector<std::string> readLines(DiagnosticsStream& diag, const std::string& fileName) {
    std::error_code error;
    std::ifstream in;
    errno = 0;
    // A folder opens for reading on some systems: it is not opened at all.
    const bool folder = std::filesystem::is_directory(fileName, error);
    if (!folder) in.open(fileName, std::ios::binary);
    if (!in.is_open()) {
        const std::string reason = openFailureReason(folder ? EISDIR : errno);
        failWithEntry(&diag, exit_code::kControlFileOpen, "FATAL: error opening ", fileName, reason);
    }
    // A byte order mark in front of the first line would hide its section name.
    skipByteOrderMark(in);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > kMaxControlFileLine)
            controlFileFault(diag, "line of more than " + std::to_string(kMaxControlFileLine) + " characters",
                             static_cast<int>(lines.size()) + 1, shownStart(line));
        lines.push_back(line);
    }
    if (in.bad()) {
        failWithEntry(&diag, exit_code::kControlFileOpen, "FATAL: error reading ", fileName);
    }
    in.clear();
    in.close();
    if (in.fail()) {
        failWithEntry(&diag, exit_code::kControlFileClose, "FATAL: error closing ", fileName);
    }
    return lines;
}

// A section is read from the first line that heads it: a second head of the
// same name would leave its whole copy unread without a word. `heads` holds
// the heads of the lines before (control-file line numbers, from 1).
void refuseSecondHead(DiagnosticsStream& diag, const std::string& workingLine, std::size_t lineNumber,
                      std::map<std::string, std::size_t>& heads) {
    std::istringstream words(workingLine);
    std::string head;
    if (!(words >> head) || head.size() < 3 || head.front() != '[' || head.back() != ']') return;
    const auto known = heads.emplace(head, lineNumber);
    if (known.second) return;
    failWithEntry(&diag, exit_code::kControlFileError, "FATAL: error in control file, the section ", head,
                  " is given twice (lines ", known.first->second, " and ", lineNumber,
                  "): only one copy of a section is read");
}

}  // namespace

std::string& substituteSymbols(DiagnosticsStream& diag, std::string& text, int lineNumber,
                               const std::vector<ControlFileSymbol>& symbols) {
    cutComment(text);
    if (text.find("$set") != std::string::npos) return text;
    int replacements = 0;
    for (std::size_t dollar = text.find('$'); dollar != std::string::npos; dollar = text.find('$')) {
        const std::string token = symbolToken(text, dollar);
        const ControlFileSymbol* symbol = nullptr;
        for (const ControlFileSymbol& s : symbols) {
            if (s.name == token) {
                symbol = &s;
                break;
            }
        }
        if (symbol == nullptr) controlFileFault(diag, "undefined symbol", lineNumber, text);
        if (usesName(symbol->value, symbol->name))
            controlFileFault(diag, "symbol " + symbol->name + " refers to itself", lineNumber, text);
        if (++replacements > kMaxReplacements)
            controlFileFault(diag, "symbols refer to each other without end (" + symbol->name + ")", lineNumber,
                             shownStart(text));
        text.replace(dollar, token.size(), symbol->value);
        if (text.size() > kMaxSubstitutedLine)
            controlFileFault(
                diag, "more than " + std::to_string(kMaxSubstitutedLine) + " characters after symbol substitution",
                lineNumber, shownStart(text));
    }
    for (std::size_t joiner = text.find("//"); joiner != std::string::npos; joiner = text.find("//", joiner))
        text.erase(joiner, 2);
    return text;
}

std::string compileSymbols(DiagnosticsStream& diag, const std::string& controlFileName) {
    writeEntry(&diag, "compiling symbols in control file ", controlFileName);
    const std::string internFileName = controlFileName + ".intern";
    const std::vector<std::string> lines = readLines(diag, controlFileName);

    // First reading: the definitions, in the order of the lines.
    std::vector<ControlFileSymbol> symbols;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].empty() && lines[i][0] == '#') continue;
        std::string workingLine = " " + lines[i];
        // A "$set" behind a "#" is part of the comment and defines nothing.
        cutComment(workingLine);
        if (workingLine.find("$set") == std::string::npos) continue;
        defineSymbol(diag, workingLine, static_cast<int>(i) + 1, symbols);
    }

    // Second reading: the copy into the intern file (a stand-in until the
    // files of the run are known: the name may be an input's).
    errno = 0;
    std::ofstream out(outputTarget(internFileName, "intern copy of the control file", RunFileKind::Record, false,
                                   "intern copy of the control file"),
                      std::ios::binary | std::ios::trunc);
    if (!out.is_open()) {
        const std::string reason = openFailureReason(errno);
        failWithEntry(&diag, exit_code::kControlFileOpen, "FATAL: error opening ", internFileName, reason);
    }
    std::map<std::string, std::size_t> heads;  // section head -> its line
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Comment lines leave nothing behind, not even an empty line.
        if (!lines[i].empty() && lines[i][0] == '#') continue;
        std::string workingLine = " " + lines[i];
        substituteSymbols(diag, workingLine, static_cast<int>(i) + 1, symbols);
        // A "$set" line in the first column is only a definition.
        if (workingLine.size() > 1 && workingLine[1] == '$') continue;
        refuseSecondHead(diag, workingLine, i + 1, heads);
        out << workingLine.substr(1) << '\n';
    }
    out.close();
    if (out.fail()) {
        failWithEntry(&diag, exit_code::kControlFileClose, "FATAL: error closing ", internFileName);
    }
    return internFileName;
}
