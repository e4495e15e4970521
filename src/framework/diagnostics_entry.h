// Writing one whole diagnostics entry from its parts, and ending the run
// with one. Each part is inserted as it is: a text (const char*) may carry
// the level word, which the console then leaves out; a std::string is shown
// unchanged.
#ifndef KORVO_FRAMEWORK_DIAGNOSTICS_ENTRY_H
#define KORVO_FRAMEWORK_DIAGNOSTICS_ENTRY_H

#include "framework/diagnostics_stream.h"

// "<parts...>[end-entry]" when there is a stream.
template <typename... Parts>
void writeEntry(DiagnosticsStream* diagnostics, const Parts&... parts) {
    if (diagnostics) (*diagnostics << ... << parts) << DiagnosticsStream::kEndEntry;
}

// writeEntry, then throws code.
template <typename... Parts>
[[noreturn]] void failWithEntry(DiagnosticsStream* diagnostics, int code, const Parts&... parts) {
    writeEntry(diagnostics, parts...);
    throw code;
}

#endif
