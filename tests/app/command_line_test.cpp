// The korvo program's answers to a user at the command line: help and
// version without a run, the platform in the start banner, and why a control
// file could not be opened.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

#include "support/korvo_process.h"
#include "support/test_files.h"

using korvo_test::Outcome;
using korvo_test::runKorvo;
using korvo_test::TempDir;

namespace {

// The unqualified name is looked up relative to the working directory, so callers pass full paths
// built with dir.file().
bool exists(const std::string& name) { return std::filesystem::exists(name); }

// Each case runs the program in a fresh directory and checks three things: the answer opens the
// console output, the status is 0, and no trace of a run is left behind, neither a banner nor a
// file.
TEST(CommandLine, HelpAndVersionPrintTheirTextAndRunNothing) {
    struct Case {
        const char* arguments;
        const char* text;  // what the console starts with
    };
    const std::vector<Case> cases = {
        {"--help", "usage: korvo <1st cntrl-file> [<2nd cntrl-file> ... [n-th cntrl-file]] [-diagfile:"},
        {"-h", "usage: korvo <1st cntrl-file>"},
        // Beside control files and options the question still wins: nothing runs.
        {"run.ctl -diagfile:d.xml --help", "usage: korvo <1st cntrl-file>"},
        {"--version", "korvo NUB edition, version " KORVO_VERSION ", last change "},
        {"run.ctl --version -h", "korvo NUB edition, version " KORVO_VERSION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        TempDir dir;
        // The control file exists but holds no valid content, so a program that went on to read it
        // could not end with 0 and without a FATAL entry. That makes the cases naming run.ctl show
        // that the question is answered first.
        korvo_test::writeFile(dir.file("run.ctl"), "not a control file\n");
        const Outcome out = runKorvo(dir.path(), c.arguments);
        EXPECT_EQ(out.status, 0);
        // rfind with position 0 tries the match only at the start of the text; it gives 0 when the
        // console begins with the expected words and npos otherwise.
        EXPECT_EQ(out.console.rfind(c.text, 0), 0u) << out.console;
        EXPECT_EQ(out.console.find("FATAL: "), std::string::npos) << out.console;
        // The start banner carries this name, as the banner test below expects, so its absence
        // shows that no run was begun.
        EXPECT_EQ(out.console.find("Korvo-NUB"), std::string::npos) << out.console;
        EXPECT_EQ(out.console.find('$'), std::string::npos) << out.console;
        EXPECT_FALSE(exists(dir.file("Korvo_Diag.xml")));
        // The third case asks for this file with -diagfile; even then a help request must not
        // create it.
        EXPECT_FALSE(exists(dir.file("d.xml")));
        EXPECT_FALSE(exists(dir.file("run.ctl.intern")));
    }
    // The help names every option.
    TempDir dir;
    const std::string help = runKorvo(dir.path(), "--help").console;
    // The comma in "-h," matters: a search for "-h" alone would already be satisfied by the one
    // inside "--help" and would not show that the short form is listed.
    for (const char* option : {"-diagfile:", "-diaglevel:", "--help", "-h,", "--version", "Exit status"})
        EXPECT_NE(help.find(option), std::string::npos) << option << "\n" << help;
}

TEST(CommandLine, BannerNamesThePlatformItRunsOn) {
    utsname system{};
    ASSERT_EQ(uname(&system), 0);
    // The width comes from the test's own pointer size, so program and test have to be built for
    // the same target. With 8-byte pointers on an x86 Linux this gives "64-bit Version on Linux
    // x86_64 ", the trailing blank included.
    const std::string expected =
        std::to_string(sizeof(void*) * 8) + "-bit Version on " + system.sysname + " " + system.machine + " ";
    TempDir dir;
    // Without a control file the program still prints its banner and ends with 0, so no input is
    // needed here.
    const Outcome out = runKorvo(dir.path(), "-diagfile:d.xml");
    EXPECT_EQ(out.status, 0);
    EXPECT_NE(out.console.find("\nKorvo-NUB \n" + expected + "\nVersion: "), std::string::npos) << out.console;
    EXPECT_EQ(out.console.find("Windows"), std::string::npos) << out.console;
    EXPECT_NE(korvo_test::readFile(dir.file("d.xml")).find("description= \"" + expected + "\""), std::string::npos);
}

// The entry names the file and the system's reason, and the run ends with 28.
TEST(CommandLine, ControlFileThatCannotBeOpenedSaysWhy) {
    TempDir dir;
    // On Linux a directory can be opened for reading and fails only at the first read, so this
    // case needs the reason from a later step than the absent files do.
    std::filesystem::create_directory(dir.file("folder.ctl"));
    struct Case {
        const char* argument;
        const char* entry;  // without its level word, as console and file show it
    };
    const std::vector<Case> cases = {
        {"absent.ctl", "error opening absent.ctl: No such file or directory"},
        {"no/such/dir/run.ctl", "error opening no/such/dir/run.ctl: No such file or directory"},
        {"folder.ctl", "error opening folder.ctl: Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        const Outcome out = runKorvo(dir.path(), std::string(c.argument) + " -diagfile:d.xml");
        EXPECT_EQ(out.status, 28);
        // The line end behind the entry, and the closing quote in the XML check, make sure that
        // nothing follows the system's reason.
        EXPECT_NE(out.console.find(std::string(c.entry) + "\n"), std::string::npos) << out.console;
        EXPECT_NE(korvo_test::readFile(dir.file("d.xml")).find(std::string("description= \"") + c.entry + "\""),
                  std::string::npos);
    }
}

TEST(CommandLine, UnreadableControlFileSaysPermissionDenied) {
    // Permission bits do not stop the superuser, so the mode set below would not bring about the
    // expected reason.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempDir dir;
    korvo_test::writeFile(dir.file("locked.ctl"), "[model_time]\n");
    // Mode 0 takes the read right from the owner as well, who is the user running the test.
    ASSERT_EQ(chmod(dir.file("locked.ctl").c_str(), 0), 0);
    const Outcome out = runKorvo(dir.path(), "locked.ctl -diagfile:d.xml");
    EXPECT_EQ(out.status, 28);
    EXPECT_NE(out.console.find("error opening locked.ctl: Permission denied\n"), std::string::npos) << out.console;
}

}  // namespace
