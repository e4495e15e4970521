#include "framework/run/ctrl_c_handler.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {

// Read inside the signal handler, so it must be lock-free.
std::atomic<volatile std::sig_atomic_t*> running{nullptr};
static_assert(std::atomic<volatile std::sig_atomic_t*>::is_always_lock_free, "running application must be lock-free");

void setSignalAction(int signalNumber, void (*action)(int)) {
    struct sigaction sa {};
    sa.sa_handler = action;
    sigemptyset(&sa.sa_mask);
    // Reads and writes that a signal interrupts go on instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(signalNumber, &sa, nullptr);
}

void setSigintAction(void (*action)(int)) { setSignalAction(SIGINT, action); }

void writeConsole(const char* text, std::size_t length) {
    const ssize_t written = write(STDOUT_FILENO, text, length);
    (void)written;
}

}  // namespace

void handleCtrlC(int) {
    const int savedErrno = errno;
    setSigintAction(SIG_IGN);
    volatile std::sig_atomic_t* state = running.load();
    if (state == nullptr) {
        // No run to interrupt: end the process as the default action would. The
        // signal stays blocked until this handler returns and is then delivered.
        setSigintAction(SIG_DFL);
        raise(SIGINT);
    } else if (*state == interrupt_state::kNone) {
        *state = interrupt_state::kPending;
        static const char message[] = "\nCntr-C pressed! please wait...\n\n";
        writeConsole(message, sizeof message - 1);
    }
    errno = savedErrno;
}

void handleTermination(int) {
    const int savedErrno = errno;
    volatile std::sig_atomic_t* state = running.load();
    if (state == nullptr) {
        setSignalAction(SIGTERM, SIG_DFL);
        raise(SIGTERM);
    } else if (*state != interrupt_state::kTerminationPending && *state != interrupt_state::kStopWithSaving) {
        *state = interrupt_state::kTerminationPending;
        static const char message[] = "\nSIGTERM received: the run stops after this step, writing its results...\n\n";
        writeConsole(message, sizeof message - 1);
    }
    errno = savedErrno;
}

void installCtrlCHandler() {
    setSigintAction(handleCtrlC);
    setSignalAction(SIGTERM, handleTermination);
}

void restoreDefaultCtrlC() { setSigintAction(SIG_DFL); }

CtrlCIgnored::CtrlCIgnored(void (*after)()) : after_(after) {
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigprocmask(SIG_BLOCK, &interrupt, &previousMask_);
}

CtrlCIgnored::~CtrlCIgnored() {
    after_();
    sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
}

void setRunningInterruptState(volatile std::sig_atomic_t* state) { running.store(state); }
