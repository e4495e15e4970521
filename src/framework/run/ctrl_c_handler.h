// Ctrl-C (SIGINT) during a run only marks the running application; its time loop
// then asks the user whether to go on or to stop. SIGTERM (a batch system at its
// time limit) marks it as well, and the time loop stops it the way the menu's
// choice 1 does, without asking: what was computed is written. While no
// application is running (before the first init has returned, between runs)
// either signal ends the process as it would without a handler.
#ifndef KORVO_FRAMEWORK_CTRL_C_HANDLER_H
#define KORVO_FRAMEWORK_CTRL_C_HANDLER_H

#include <csignal>

#include "framework/diagnostics/exit_codes.h"

// The interrupt state of a running application (Application::interruptState),
// written by the signal handlers and read by its time loop.
namespace interrupt_state {
constexpr std::sig_atomic_t kNone = 0;
constexpr std::sig_atomic_t kPending = 1;             // Ctrl-C: the time loop asks the user
constexpr std::sig_atomic_t kTerminationPending = 2;  // SIGTERM: the time loop stops without asking
constexpr std::sig_atomic_t kStopWithSaving = exit_code::kStoppedAfterResults;  // the run stops with saving
}  // namespace interrupt_state

// The SIGINT handler: ignores further Ctrl-C until it is installed again and
// marks a pending interrupt in the running application, with one console message.
void handleCtrlC(int signalNumber);
// The SIGTERM handler: marks a requested termination in the running application.
void handleTermination(int signalNumber);
// Makes handleCtrlC the SIGINT handler (also after file operations during which
// SIGINT was deferred or set to its default) and handleTermination the SIGTERM
// handler.
void installCtrlCHandler();
// Default action for SIGINT: the process ends on Ctrl-C.
void restoreDefaultCtrlC();

// The interrupt state of the application whose time loop may be interrupted;
// nullptr while none runs (setRunningApplication in application.h).
void setRunningInterruptState(volatile std::sig_atomic_t* state);

// Defers Ctrl-C while a grid or statistics file is read or written, so that
// none is left half done: SIGINT is blocked, not lost. Afterwards (also when
// the operation fails) `after` (installCtrlCHandler or restoreDefaultCtrlC)
// sets the SIGINT action again and the block is lifted, so that a Ctrl-C that
// came meanwhile reaches that action then.
class CtrlCIgnored {
public:
    explicit CtrlCIgnored(void (*after)());
    ~CtrlCIgnored();
    CtrlCIgnored(const CtrlCIgnored&) = delete;
    CtrlCIgnored& operator=(const CtrlCIgnored&) = delete;

private:
    void (*after_)();
    sigset_t previousMask_;
};

#endif
