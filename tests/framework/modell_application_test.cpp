/*
 * Checks the application without a model run: init turns a control file into its intern file or
 * throws when the given position holds no argument, and run maps the interrupt state to a result.
 * Init gets the whole command line and the index of the control file in it, so options may stand
 * before that file.
 */
#include "framework/modell_application.h"

#include <gtest/gtest.h>

#include <sstream>

#include "framework/diagnostics_stream.h"
#include "../support/test_files.h"

using korvo_test::readFile;
using korvo_test::TempDir;
using korvo_test::writeFile;

TEST(ModellApplication, InitWritesTheInternFileOfItsControlFile) {
    TempDir dir;
    std::ostringstream console;
    DiagnosticsStream diag(console, dir.file("d.xml"), 4);
    const std::string control = dir.file("run.ctl");
    writeFile(control, "$set $n = 4\n[layers]\n$n\n");
    const char* argv[] = {"korvo", "-diaglevel:INFO", control.c_str()};
    // Declared after the stream it is given, so it is destroyed first, while diag still exists.
    ModellApplication application;
    EXPECT_EQ(application.init(&diag, 3, argv, 2), &application);
    EXPECT_EQ(application.controlFileName(), control);
    EXPECT_EQ(application.internFileName(), control + ".intern");
    EXPECT_EQ(readFile(control + ".intern"), "[layers]\n4\n");
}

TEST(ModellApplication, InitWithoutControlFileThrows2) {
    TempDir dir;
    std::ostringstream console;
    DiagnosticsStream diag(console, dir.file("d.xml"), 4);
    const char* argv[] = {"korvo", "x.ctl"};
    for (int argc : {1, 2}) {
        ModellApplication application;
        const int position = argc == 1 ? 1 : 2;  // no argument at all / beyond the last argument
        EXPECT_THROW(application.init(&diag, argc, argv, position), int);
    }
    EXPECT_NE(console.str().find("usage: korvovcz"), std::string::npos);
}

TEST(ModellApplication, RunResultOfTheInterruptState) {
    // A Ctrl-C still pending after the last step does not turn a normal end into a failure.
    const std::sig_atomic_t cases[][2] = {
        {ModellApplication::kNoInterrupt, 0},
        {ModellApplication::kInterruptPending, 0},
        {ModellApplication::kStopWithSaving, 99},
    };
    for (const auto& c : cases) {
        // A fresh application for each state, and no init: the result can then come only from the
        // state set here, for example 99 for kStopWithSaving.
        ModellApplication application;
        application.interruptState = c[0];
        EXPECT_EQ(application.run(), c[1]) << c[0];
    }
}
