// The korvo executable as a hydrologist runs it: exit status, console and the
// diagnostics file.
#include "../support/korvo_process.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "../support/test_files.h"
#include "controlfile/toy_catchment.h"
#include "framework/run/program_entry.h"
#include "framework/toy_run.h"

using korvo_test::matchesLayout;
using korvo_test::Outcome;
using korvo_test::readFile;
using korvo_test::runKorvo;
using korvo_test::TempDir;
using korvo_test::writeFile;

namespace {

bool fileExists(const std::string& name) { return std::filesystem::exists(name); }

// The diagnostics file up to the end of the banner.
const std::string kDiagHeader =
    std::string(korvo_test::kDiagFileStart) +
    "\t<line level=\"4\" description= \"--\"/>\n"
    "\t<line level=\"4\" description= \"Korvo-NUB \"/>\n"
    "\t<line level=\"4\" description= \"" +
    platformText() +
    "\"/>\n"
    "\t<line level=\"4\" description= \"Version: NUB edition, version " KORVO_VERSION
    ", {ANY}\"/>\n"
    "\t<line level=\"4\" description= \"Korvo - distributed deterministic hydrological model;{ANY};--\"/>\n";
const char* const kDiagFooter = korvo_test::kDiagFileEnd;

}  // namespace

TEST(KorvoProcess, WithoutArgumentsShowsUsageAndExits2) {
    TempDir dir;
    const Outcome out = runKorvo(dir.path(), "");
    EXPECT_EQ(out.status, 2);
    EXPECT_NE(out.console.find(std::string(76, '-') + "\nKorvo-NUB \n" + platformText() + "\nVersion: "),
              std::string::npos)
        << out.console;
    EXPECT_NE(out.console.find("\nusage: korvovc[o]<32|64> <1st cntrl-file>"), std::string::npos) << out.console;
    EXPECT_NE(out.console.find("Execption 2 caught at top level!\nProgram aborted with exit code 2\n"),
              std::string::npos)
        << out.console;
    const std::string usage =
        ";usage: korvovc[o]&lt;32|64&gt; &lt;1st cntrl-file&gt; [&lt;2nd cntrl-file&gt; ... [n-th cntrl-file]] "
        "[-diagfile:&lt;diagnostics_file&gt; [-diaglevel:&lt;FATAL|ERROR|WARNING|INFO|DEBUG&gt;]];";
    const std::string diag = readFile(dir.file("Korvo_Diag.xml"));
    EXPECT_TRUE(matchesLayout(diag, kDiagHeader + "\t<line level=\"0\" description= \"" + usage +
                                        "\"/>\n"
                                        "\t<line level=\"0\" description= \"Execption 2 caught at top level!\"/>\n"
                                        "\t<line level=\"0\" description= \"Program aborted with exit code 2\"/>\n" +
                                        kDiagFooter))
        << diag;
}

TEST(KorvoProcess, OnlyOptionsRunNothingAndExit0) {
    TempDir dir;
    const Outcome out = runKorvo(dir.path(), "-diaglevel:info -diagfile:run.xml");
    EXPECT_EQ(out.status, 0);
    EXPECT_NE(out.console.find("exitcode 0\no.k.\n\nthe end.\n"), std::string::npos) << out.console;
    EXPECT_FALSE(fileExists(dir.file("Korvo_Diag.xml")));
    // Level 3: the banner and the closing entries (level 4) stay out of the file.
    const std::string diag = readFile(dir.file("run.xml"));
    EXPECT_EQ(diag.find("Korvo-NUB"), std::string::npos) << diag;
    EXPECT_NE(diag.find("Korvo finished at"), std::string::npos) << diag;
}

TEST(KorvoProcess, RunsEveryControlFileInTurn) {
    TempDir dir;
    // Two runs of the toy catchment; the second uses a symbol of its own.
    korvo_test::copyToyRunInput(dir.path());
    const std::string control = korvo_test::toyRunControlText();
    writeFile(dir.file("a.ctl"), control);
    writeFile(dir.file("b.ctl"), "$set $count = 2\n" + korvo_test::replaced(control, "[meteo_data_count]\n2",
                                                                            "[meteo_data_count]\n$count"));
    const Outcome out = runKorvo(dir.path(), "a.ctl -diagfile:d.xml b.ctl");
    EXPECT_EQ(out.status, 0) << out.console;
    EXPECT_NE(readFile(dir.file("b.ctl.intern")).find("[meteo_data_count]\n2"), std::string::npos);
    const std::size_t first = out.console.find("compiling symbols in control file a.ctl");
    const std::size_t second = out.console.find("compiling symbols in control file b.ctl");
    EXPECT_NE(first, std::string::npos);
    EXPECT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_NE(out.console.find("o.k.\n\nthe end.\nexitcode 0\no.k.\n\nthe end.\n"), std::string::npos) << out.console;
    // The diagnostics file is held until the files of the first run are
    // known; it then holds every entry, those of before in their order.
    const std::string diag = readFile(dir.file("d.xml"));
    EXPECT_TRUE(
        matchesLayout(diag.substr(0, diag.find("\t<line level=\"4\" description= \"file modappli")), kDiagHeader))
        << diag;
    std::size_t at = 0;
    for (const char* entry : {"compiling symbols in control file a.ctl", "end of simulation reached successfully!",
                              "compiling symbols in control file b.ctl", "exitcode 0"}) {
        const std::size_t found = diag.find(entry, at);
        EXPECT_NE(found, std::string::npos) << entry << "\n" << diag;
        if (found != std::string::npos) at = found;
    }
}

TEST(KorvoProcess, ControlFileIsExpandedIntoItsInternFileFirst) {
    TempDir dir;
    // Not a complete run: the reader stops at the first missing section, but
    // the intern file has been written by then.
    writeFile(dir.file("run.ctl"),
              "# test catchment\r\n"
              "$set $in = input/\r\n"
              "[standard_grids]   # grids\r\n"
              "$in//soil.asc\r\n"
              "5#five");
    const Outcome out = runKorvo(dir.path(), "run.ctl");
    EXPECT_EQ(out.status, 17) << out.console;
    EXPECT_NE(out.console.find("compiling symbols in control file run.ctl\n"), std::string::npos) << out.console;
    EXPECT_EQ(readFile(dir.file("run.ctl.intern")), "[standard_grids]   \ninput/soil.asc\n5\n");
}

TEST(KorvoProcess, FatalErrorEndsTheProcessBeforeLaterControlFiles) {
    TempDir dir;
    writeFile(dir.file("bad.ctl"), "[model]\n$missing\n");
    writeFile(dir.file("good.ctl"), "[model] 2\n");
    const Outcome out = runKorvo(dir.path(), "bad.ctl good.ctl");
    EXPECT_EQ(out.status, 17);
    EXPECT_FALSE(fileExists(dir.file("good.ctl.intern")));
    const std::string diag = readFile(dir.file("Korvo_Diag.xml"));
    EXPECT_NE(diag.find("undefined symbol at line 2"), std::string::npos) << diag;
    EXPECT_NE(diag.find("\t<line level=\"0\" description= \"Execption 17 caught at top level!\"/>\n"
                        "\t<line level=\"0\" description= \"Program aborted with exit code 17\"/>\n"),
              std::string::npos)
        << diag;
    EXPECT_TRUE(matchesLayout(diag.substr(diag.rfind("\t<line")), kDiagFooter)) << diag;
}

// After a failure the parts are torn down, tens of console lines; the
// reason stands once more as the last line, on the error channel, in one line.
TEST(KorvoProcess, FailureEndsWithItsReasonOnTheErrorChannel) {
    TempDir dir;
    writeFile(dir.file("bad.ctl"), "[model]\n$missing\n");
    const Outcome bad = runKorvo(dir.path(), "bad.ctl", true);
    EXPECT_EQ(bad.status, 17);
    EXPECT_EQ(bad.errors.rfind("FATAL: possible error in control file! undefined symbol at line 2", 0), 0u)
        << bad.errors;
    EXPECT_EQ(std::count(bad.errors.begin(), bad.errors.end(), '\n'), 1) << bad.errors;
    const std::string last = "Program aborted with exit code 17\n";
    EXPECT_EQ(bad.console.rfind(last), bad.console.size() - last.size()) << bad.console;

    const Outcome absent = runKorvo(dir.path(), "absent.ctl", true);
    EXPECT_EQ(absent.status, 28);
    EXPECT_EQ(absent.errors, "FATAL: error opening absent.ctl: No such file or directory\n");

    // A program that ends well writes nothing there.
    const Outcome good = runKorvo(dir.path(), "-diaglevel:INFO", true);
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.errors, "");
}

TEST(KorvoProcess, MissingControlFileExits28) {
    TempDir dir;
    const Outcome out = runKorvo(dir.path(), "absent.ctl");
    EXPECT_EQ(out.status, 28);
    EXPECT_NE(out.console.find("error opening absent.ctl"), std::string::npos) << out.console;
}

// The diagnostics file is written from the start: named like a control file
// of the command line (under any spelling) it would empty it. It is refused
// as soon as the run starts, whatever would fail later.
TEST(KorvoProcess, DiagnosticsFileNeverReplacesAControlFile) {
    for (const char* arguments :
         {"run.ctl -diagfile:run.ctl", "-diagfile:./run.ctl run.ctl", "run.ctl -diagfile:sub/../run.ctl"}) {
        TempDir dir;
        std::filesystem::create_directory(dir.file("sub"));
        const std::string control = "[output_interval]\n1\n";
        writeFile(dir.file("run.ctl"), control);
        const Outcome out = runKorvo(dir.path(), arguments);
        EXPECT_EQ(out.status, 26) << arguments << "\n" << out.console;
        EXPECT_NE(out.console.find("(diagnostics file) would replace the input file run.ctl (control file)"),
                  std::string::npos)
            << arguments << "\n"
            << out.console;
        EXPECT_EQ(readFile(dir.file("run.ctl")), control) << arguments;
    }
}

TEST(KorvoProcess, CodesAbove255ExitWith255) {
    TempDir dir;
    // Neither the named diagnostics file nor the default one can be created: 320.
    std::filesystem::create_directory(dir.file("Korvo_Diag.xml"));
    const Outcome out = runKorvo(dir.path(), "-diagfile:missing/d.xml");
    EXPECT_EQ(out.status, 255);
    EXPECT_NE(out.console.find("Error opening diagnostics output file Korvo_Diag.xml"), std::string::npos)
        << out.console;
}
