// Ctrl-C (SIGINT) during a run only marks the running application; its time loop
// then asks the user whether to go on or to stop. While no application is running
// (before the first init has returned, between runs) Ctrl-C ends the process as
// it would without a handler.
#ifndef KORVO_FRAMEWORK_CTRL_C_HANDLER_H
#define KORVO_FRAMEWORK_CTRL_C_HANDLER_H

class ModellApplication;

// The SIGINT handler: ignores further Ctrl-C until it is installed again and
// marks a pending interrupt in the running application, with one console message.
void handleCtrlC(int signalNumber);
// Makes handleCtrlC the SIGINT handler (also after file operations during which
// SIGINT was ignored or set to its default).
void installCtrlCHandler();
// Default action for SIGINT: the process ends on Ctrl-C.
void restoreDefaultCtrlC();

// The application whose time loop may be interrupted; nullptr while none runs.
void setRunningApplication(ModellApplication* application);

// Ignores Ctrl-C while a grid or statistics file is read or written, so that
// none is left half done; afterwards (also when the operation fails) `after`
// (installCtrlCHandler or restoreDefaultCtrlC) sets the SIGINT action again.
class CtrlCIgnored {
public:
    explicit CtrlCIgnored(void (*after)());
    ~CtrlCIgnored() { after_(); }
    CtrlCIgnored(const CtrlCIgnored&) = delete;
    CtrlCIgnored& operator=(const CtrlCIgnored&) = delete;

private:
    void (*after_)();
};

#endif
