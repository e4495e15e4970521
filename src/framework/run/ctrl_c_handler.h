// Ctrl-C (SIGINT) during a run only marks the running application; its time loop
// then asks the user whether to go on or to stop. SIGTERM (a batch system at its
// time limit) marks it as well, and the time loop stops it the way the menu's
// choice 1 does, without asking: what was computed is written. While no
// application is running (before the first init has returned, between runs)
// either signal ends the process as it would without a handler.
#ifndef KORVO_FRAMEWORK_CTRL_C_HANDLER_H
#define KORVO_FRAMEWORK_CTRL_C_HANDLER_H

#include <csignal>

class Application;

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

// The application whose time loop may be interrupted; nullptr while none runs.
void setRunningApplication(Application* application);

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
