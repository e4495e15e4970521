#include "framework/run/ctrl_c_handler.h"

#include <csignal>
#include <gtest/gtest.h>

#include "framework/run/application.h"

namespace {

void (*currentSigintAction())(int) {
    struct sigaction sa {};
    sigaction(SIGINT, nullptr, &sa);
    return sa.sa_handler;
}

// Leaves SIGINT and the running application as the tests found them.
class CtrlC : public ::testing::Test {
protected:
    void TearDown() override {
        setRunningApplication(nullptr);
        restoreDefaultCtrlC();
    }
};

}  // namespace

TEST_F(CtrlC, InstallAndRestore) {
    installCtrlCHandler();
    EXPECT_EQ(currentSigintAction(), &handleCtrlC);
    restoreDefaultCtrlC();
    EXPECT_EQ(currentSigintAction(), SIG_DFL);
}

TEST_F(CtrlC, MarksTheRunningApplicationOnce) {
    Application application;
    setRunningApplication(&application);
    installCtrlCHandler();
    raise(SIGINT);
    EXPECT_EQ(application.interruptState, Application::kInterruptPending);
    // A further Ctrl-C is ignored until the time loop installs the handler again.
    EXPECT_EQ(currentSigintAction(), SIG_IGN);
    raise(SIGINT);
    EXPECT_EQ(application.interruptState, Application::kInterruptPending);
}

TEST_F(CtrlC, SecondInterruptBeforeTheMenuChangesNothing) {
    Application application;
    setRunningApplication(&application);
    for (std::sig_atomic_t state : {Application::kInterruptPending, Application::kStopWithSaving}) {
        application.interruptState = state;
        handleCtrlC(SIGINT);
        EXPECT_EQ(application.interruptState, state);
    }
}

TEST_F(CtrlC, EndsTheProcessWhileNoApplicationRuns) {
    EXPECT_EXIT(
        {
            setRunningApplication(nullptr);
            installCtrlCHandler();
            raise(SIGINT);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "");
}

TEST_F(CtrlC, AnInterruptDuringAFileOperationIsDeferredNotLost) {
    Application application;
    setRunningApplication(&application);
    installCtrlCHandler();
    {
        CtrlCIgnored writing(installCtrlCHandler);
        raise(SIGINT);
        EXPECT_EQ(application.interruptState, Application::kNoInterrupt);
    }
    // After the write the handler gets it: the menu comes at the next step.
    EXPECT_EQ(application.interruptState, Application::kInterruptPending);
}

TEST_F(CtrlC, TerminationMarksTheRunningApplication) {
    Application application;
    setRunningApplication(&application);
    installCtrlCHandler();
    raise(SIGTERM);
    EXPECT_EQ(application.interruptState, Application::kTerminationPending);
    // A later Ctrl-C does not turn it into a question.
    raise(SIGINT);
    EXPECT_EQ(application.interruptState, Application::kTerminationPending);
    signal(SIGTERM, SIG_DFL);
}
