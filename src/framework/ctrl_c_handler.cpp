#include "framework/ctrl_c_handler.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "framework/modell_application.h"

namespace {

// Read inside the signal handler, so it must be lock-free.
std::atomic<ModellApplication*> running{nullptr};
static_assert(std::atomic<ModellApplication*>::is_always_lock_free, "running application must be lock-free");

void setSigintAction(void (*action)(int)) {
    struct sigaction sa {};
    sa.sa_handler = action;
    sigemptyset(&sa.sa_mask);
    // Reads and writes that Ctrl-C interrupts go on instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
}

}  // namespace

void handleCtrlC(int) {
    const int savedErrno = errno;
    setSigintAction(SIG_IGN);
    ModellApplication* application = running.load();
    if (application == nullptr) {
        // No run to interrupt: end the process as the default action would. The
        // signal stays blocked until this handler returns and is then delivered.
        setSigintAction(SIG_DFL);
        raise(SIGINT);
    } else if (application->interruptState == ModellApplication::kNoInterrupt) {
        application->interruptState = ModellApplication::kInterruptPending;
        static const char message[] = "\nCntr-C pressed! please wait...\n\n";
        const ssize_t written = write(STDOUT_FILENO, message, sizeof message - 1);
        (void)written;
    }
    errno = savedErrno;
}

void installCtrlCHandler() { setSigintAction(handleCtrlC); }

void restoreDefaultCtrlC() { setSigintAction(SIG_DFL); }

CtrlCIgnored::CtrlCIgnored(void (*after)()) : after_(after) { setSigintAction(SIG_IGN); }

void setRunningApplication(ModellApplication* application) { running.store(application); }
