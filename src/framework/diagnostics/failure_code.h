// The failure code of one operation of a part (its construction, a flush, a
// release): how the parts turn whatever an operation throws into the
// integer that ends the run.
#ifndef KORVO_FRAMEWORK_FAILURE_CODE_H
#define KORVO_FRAMEWORK_FAILURE_CODE_H

#include <exception>

#include "framework/diagnostics/diagnostics_entry.h"

// 0 when `operation` returns, the integer it throws (after writing its FATAL
// entry), or `otherCode` for any other failure. A std::exception (no memory,
// a library error) gets its FATAL entry here, "<heading><its text>", so that
// no failure ends the run without one.
template <class Operation>
int failureCode(DiagnosticsStream* diagnostics, Operation&& operation,
                const char* heading = "FATAL: ", int otherCode = exit_code::kOtherFailure) {
    try {
        operation();
        return 0;
    } catch (int code) {
        return code;
    } catch (const std::exception& failure) {
        writeEntry(diagnostics, heading, failure.what());
        return otherCode;
    } catch (...) {
        return otherCode;
    }
}

// `operation`, any failure of it thrown on as its code (failureCode).
template <class Operation>
void throwFailureCode(DiagnosticsStream* diagnostics, Operation&& operation,
                      const char* heading = "FATAL: ", int otherCode = exit_code::kOtherFailure) {
    const int code = failureCode(diagnostics, operation, heading, otherCode);
    if (code != 0) throw code;
}

// The construction of a part: on failure `release` frees what the part
// holds so far (its destructor will not run) and the code is thrown on.
template <class Construct, class Release>
void constructOrRelease(DiagnosticsStream* diagnostics, Construct&& construct, Release&& release,
                        const char* heading = "FATAL: ", int otherCode = exit_code::kOtherFailure) {
    const int code = failureCode(diagnostics, construct, heading, otherCode);
    if (code == 0) return;
    release();
    throw code;
}

#endif
