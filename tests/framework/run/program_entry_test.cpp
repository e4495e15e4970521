#include "framework/run/program_entry.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

#include "framework/run/application.h"
#include "framework/stand_in_parts.h"
#include "support/test_files.h"

namespace {

// Positions count as in argv, where the program name is 0; a position of 0 therefore means that
// the option was not found.
struct OptionCase {
    std::vector<const char*> arguments;  // without the program name
    std::string fileName;
    int level;
    int levelPosition;
    int filePosition;
};

// The vector is taken by value, so putting the program name in front leaves the row of the case
// table unchanged.
CommandLineOptions parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "korvo");
    return parseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

}  // namespace

TEST(ProgramEntry, ParseCommandLine) {
    // The option name must match in case, its value need not: -DIAGLEVEL:FATAL is passed over with
    // position 0, while -diaglevel:error gives 1. An unknown level such as warn leads to level 4
    // but still sets the position. Of repeated options the last one wins, so fatal at 1 and error
    // at 3 give level 1 and position 3.
    const OptionCase cases[] = {
        {{}, "", 4, 0, 0},
        {{"run.ctl"}, "", 4, 0, 0},
        {{"-diaglevel:FATAL"}, "", 0, 1, 0},
        {{"-diaglevel:error"}, "", 1, 1, 0},
        {{"run.ctl", "-diaglevel:warning"}, "", 2, 2, 0},
        {{"-diaglevel:Info"}, "", 3, 1, 0},
        {{"-diaglevel:Debug"}, "", 4, 1, 0},
        {{"-diaglevel:verbose"}, "", 4, 1, 0},
        {{"-diaglevel:warn"}, "", 4, 1, 0},
        {{"-diaglevel:"}, "", 4, 1, 0},
        {{"-DIAGLEVEL:FATAL"}, "", 4, 0, 0},
        {{"-diagfile:out/run.xml", "a.ctl"}, "out/run.xml", 4, 0, 1},
        {{"a.ctl", "-diaglevel:INFO", "-diagfile:d.xml", "b.ctl"}, "d.xml", 3, 2, 3},
        {{"-diagfile:first.xml", "-diagfile:second.xml"}, "second.xml", 4, 0, 2},
        {{"-diaglevel:fatal", "a.ctl", "-diaglevel:error"}, "", 1, 3, 0},
    };
    for (const OptionCase& c : cases) {
        const CommandLineOptions o = parse(c.arguments);
        const std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
        EXPECT_EQ(o.diagFileName, c.fileName) << shown;
        EXPECT_EQ(o.diagLevel, c.level) << shown;
        EXPECT_EQ(o.levelOptionPosition, c.levelPosition) << shown;
        EXPECT_EQ(o.fileOptionPosition, c.filePosition) << shown;
    }
}

TEST(ProgramEntry, ToUpperCaseChangesOnlyLettersAToZ) {
    EXPECT_EQ(toUpperCase("warning"), "WARNING");
    EXPECT_EQ(toUpperCase("Mixed-Case_09 \xe4z"), "MIXED-CASE_09 \xe4Z");
    EXPECT_EQ(toUpperCase(""), "");
}

TEST(ProgramEntry, ProcessStatus) {
    // On POSIX systems a waiting parent normally sees only the low eight bits of the status: 256
    // would arrive as 0, a success, and 1100 as 76. Codes outside 0 to 255 therefore become 255.
    const int cases[][2] = {{0, 0},     {1, 1},     {2, 2},     {17, 17},    {99, 99},
                            {255, 255}, {256, 255}, {320, 255}, {1100, 255}, {-1, 255}};
    for (const auto& c : cases) EXPECT_EQ(processStatus(c[0]), c[1]) << c[0];
}

TEST(ProgramEntry, VersionTextHoldsTheVersionAndNoDollar) {
    const std::string text = versionText();
    EXPECT_NE(text.find(KORVO_VERSION), std::string::npos) << text;
    EXPECT_EQ(text.find('$'), std::string::npos) << text;
    EXPECT_NE(text.find(", compiled "), std::string::npos) << text;
}

namespace {

// A run whose results cannot be flushed for a reason that is no exit code
// (a library error, no memory).
using korvo_test::StandInFactory;
using korvo_test::StandInScript;

class FailingClearMemory : public Application {
public:
    explicit FailingClearMemory(StandInScript& script) : Application(std::make_unique<StandInFactory>(script)) {}
    void ClearMemory() override { throw std::runtime_error("no memory for the statistics buffer"); }
};

}  // namespace

TEST(ProgramEntry, FailureThatIsNoExitCodeEndsWith103AndACompleteDiagnosticsFile) {
    korvo_test::TempDir dir;
    korvo_test::WorkingDir cwd(dir.path());
    StandInScript script;
    script.directory = dir.path();
    const char* argv[] = {"korvo", "run.ctl", "-diagfile:d.xml"};
    testing::internal::CaptureStdout();
    const int code = korvoMain(3, argv, [&] { return std::make_unique<FailingClearMemory>(script); });
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 103);
    // The failure's own entry, then (after the shell of the run is deleted) the two closing entries.
    const std::size_t failure = console.find("no memory for the statistics buffer\n");
    EXPECT_NE(failure, std::string::npos) << console;
    // The search starts at the failure's entry, so the closing entries must come after it; if that
    // entry is missing, failure is npos and this check fails too.
    EXPECT_NE(console.find("Execption 103 caught at top level!\nProgram aborted with exit code 103\n", failure),
              std::string::npos)
        << console;
    const std::string diag = korvo_test::readFile(dir.file("d.xml"));
    EXPECT_NE(diag.find("\t<line level=\"0\" description= \"no memory for the statistics buffer\"/>\n"),
              std::string::npos)
        << diag;
    EXPECT_NE(diag.find("\t<line level=\"0\" description= \"Execption 103 caught at top level!\"/>\n"
                        "\t<line level=\"0\" description= \"Program aborted with exit code 103\"/>\n"),
              std::string::npos)
        << diag;
    // The last entry and all that follows it must match the layout, which shows that the file was
    // closed off after the failure. With no entry at all rfind gives npos and substr throws, which
    // also fails the test.
    EXPECT_TRUE(korvo_test::matchesLayout(diag.substr(diag.rfind("\t<line")), korvo_test::kDiagFileEnd)) << diag;
}
