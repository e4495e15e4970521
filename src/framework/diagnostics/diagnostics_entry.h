// Writing one whole diagnostics entry from its parts, and ending the run
// with one: the only way an entry is closed. Each part is inserted as it is:
// a text (const char*) may carry the level word, which the console then
// leaves out; a std::string is shown unchanged. An entry that grows while
// work goes on (progress dots, a list written in a loop) is begun with plain
// insertions and closed by writeEntry with its last parts, or with none.
#ifndef KORVO_FRAMEWORK_DIAGNOSTICS_ENTRY_H
#define KORVO_FRAMEWORK_DIAGNOSTICS_ENTRY_H

#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/exit_codes.h"

// The parts followed by the end mark, when there is a stream.
template <typename... Parts>
void writeEntry(DiagnosticsStream* diagnostics, const Parts&... parts) {
    if (diagnostics) (*diagnostics << ... << parts) << DiagnosticsStream::kEndEntry;
}

// writeEntry, then throws code (one of exit_codes.h).
template <typename... Parts>
[[noreturn]] void failWithEntry(DiagnosticsStream* diagnostics, int code, const Parts&... parts) {
    writeEntry(diagnostics, parts...);
    throw code;
}

#endif
