// A run of the toy catchment with "[irrigation]", "[irrigation_table]",
// "[SpinUp]" and a switched-on "[ExternalCoupling]" behaves exactly as one
// without them: the reader of a run reads no irrigation and no spin-up, and
// of the coupling only reads and checks the settings.
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>

#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/run/application.h"
#include "framework/toy_run.h"
#include "support/test_files.h"

using korvo_test::readFile;

namespace {

struct RunResult {
    int thrown = -1;
    int result = -1;
    std::string console;
    std::map<std::string, std::string> outputs;  // file name -> content
};

RunResult runToy(const std::string& controlText) {
    korvo_test::TempDir dir;
    korvo_test::WorkingDir working(dir.path());
    korvo_test::copyToyRunInput(dir.path());
    std::filesystem::create_directory(dir.file("output"));
    const std::string control = dir.file("toy.ctl");
    korvo_test::writeFile(control, controlText);
    std::ostringstream console;
    RunResult run;
    {
        DiagnosticsStream diag(console, dir.file("d.xml"), 4);
        Application application;
        const char* argv[] = {"korvo", control.c_str()};
        try {
            application.init(&diag, 2, argv, 1);
            run.result = application.run();
            application.ClearMemory();
            run.thrown = 0;
        } catch (int code) {
            run.thrown = code;
        }
    }
    run.console = console.str();
    for (const auto& item : std::filesystem::directory_iterator(dir.file("output")))
        // The statistic's title names the control file with its directory.
        run.outputs[item.path().filename().string()] =
            korvo_test::replacedAll(readFile(item.path().string()), dir.path(), "<dir>");
    return run;
}

}  // namespace

TEST(ReaderInterfacesInARun, SectionsOfIrrigationSpinUpAndCouplingChangeNothing) {
    // The run writes its temperature sum and the statistics of both variables.
    std::string plain = korvo_test::toyRunControlText();
    plain = korvo_test::replaced(plain, "temperature_result.asc\n0      write code",
                                 "temperature_result.asc\n10     write code: sum over the run");
    plain = korvo_test::replaced(plain, "temperature_stat.txt 0", "temperature_stat.txt 2001");
    // Irrigation and spin-up that would fail if they were read (a broken
    // table, no HRU grid), and a coupling that is switched on.
    std::string withSections =
        korvo_test::replaced(plain, "[ExternalCoupling]\n0      coupling mode: off",
                             "[ExternalCoupling]\n1\nother.sem\n100\nD\n60\n1\ngw.asc GWTableExtern 0 1\n"
                             "1\nse.asc temperature Mean\n0\nkorvo.sem\nready\n");
    withSections +=
        "\n[irrigation]\n1\n[irrigation_table]\n1\n5 broken 2 0 300 100 every day\n"
        "\n[SpinUp]\n1\n0\n3\n0\n";

    const RunResult before = runToy(plain);
    const RunResult after = runToy(withSections);
    ASSERT_EQ(before.thrown, 0) << before.console;
    ASSERT_EQ(after.thrown, 0) << after.console;
    EXPECT_EQ(after.result, before.result);
    ASSERT_FALSE(before.outputs.empty());
    EXPECT_EQ(after.outputs, before.outputs);
    for (const char* notRead : {"check_irrig_Codes", "Creating HRUs", "HydrologicResponseUnits"})
        EXPECT_EQ(after.console.find(notRead), std::string::npos) << notRead;
    EXPECT_EQ(after.console.find("FATAL"), std::string::npos);
    EXPECT_NE(after.console.find("GetCouplingParameters...\n...ok\n"), std::string::npos);
}
