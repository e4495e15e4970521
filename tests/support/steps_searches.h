// A whole run of a control file inside the test process (rather than the
// korvo executable), so that the test can ask the application what its steps
// did: here, how often they searched the grid table by name.
#ifndef KORVO_TESTS_SUPPORT_STEPS_SEARCHES_H
#define KORVO_TESTS_SUPPORT_STEPS_SEARCHES_H

#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/run/application.h"
#include "support/test_files.h"

namespace korvo_test {

// Runs `controlFile` in `directory` to its end and returns the searches of
// the grid table by name after the connect stage; a run that fails is a
// test failure (with its diagnostics) and gives -1.
inline int gridSearchesInTheSteps(const std::string& directory, const std::string& controlFile) {
    WorkingDir working(directory);
    std::ostringstream console;
    DiagnosticsStream diag(console, directory + "/diagnostics.xml", 4);
    Application application;
    const char* argv[] = {"korvo", controlFile.c_str()};
    try {
        application.init(&diag, 2, argv, 1);
        const int result = application.run();
        const int searches = application.nameSearchesAfterConnect();
        application.ClearMemory();
        EXPECT_EQ(result, 0) << console.str();
        return result == 0 ? searches : -1;
    } catch (int code) {
        ADD_FAILURE() << "exit " << code << "\n" << console.str();
    }
    return -1;
}

}  // namespace korvo_test

#endif
