// The symbol pass over a control file, the first action of the control-file
// reader: it writes "<controlfile>.intern", the control file with comment lines
// and first-column "$set" lines removed, comments cut, every symbol replaced by
// its value and every "//" joiner removed. Every section reader reads the intern
// file, never the control file itself.
//
// Syntax of the symbol pass:
//   $set $dir = /data/catchment/   defines a symbol (the second and fourth tokens);
//                                  a value may use every symbol defined before it
//   $dir//soil.asc                 a use; "//" joins the value to the text after it
//   5   # number of layers         "#" starts a comment up to the line end
#ifndef KORVO_CONTROLFILE_CONTROL_FILE_SYMBOLS_H
#define KORVO_CONTROLFILE_CONTROL_FILE_SYMBOLS_H

#include <string>
#include <vector>

class DiagnosticsStream;

struct ControlFileSymbol {
    std::string name;   // normally begins with "$"
    std::string value;  // already substituted
    int line = 0;       // the line of the control file that defines it
};

// Limits of the control file; beyond them the run ends with exit code 17.
constexpr std::size_t kMaxControlFileLine = 2399;  // characters of a line as read
constexpr std::size_t kMaxSubstitutedLine = 2400;  // characters of a working line after substitution
constexpr std::size_t kMaxSymbolText = 299;        // characters of a symbol's name or value
constexpr std::size_t kMaxSymbols = 1999;

// Runs the symbol pass over the named control file, writes the intern file and
// returns its name (the control-file name followed by ".intern"). Fatal errors:
// 28 a file cannot be opened or created, 11 a file cannot be closed, 17 an
// undefined or self-referring symbol, a symbol defined twice, a section head
// given twice or a limit exceeded.
std::string compileSymbols(DiagnosticsStream& diag, const std::string& controlFileName);

// Applies the comment cut, the symbol replacement and the joiner removal to text
// in place and returns it. lineNumber only serves the error messages. A text that
// contains "$set" only has its comment cut. Throws 17 for an undefined or
// self-referring symbol or a text that grows beyond kMaxSubstitutedLine.
std::string& substituteSymbols(DiagnosticsStream& diag, std::string& text, int lineNumber,
                               const std::vector<ControlFileSymbol>& symbols);

#endif
