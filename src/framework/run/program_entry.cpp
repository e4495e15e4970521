#include "framework/run/program_entry.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <sys/utsname.h>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/run/application.h"
#include "framework/run/ctrl_c_handler.h"
#include "framework/run/run_files.h"

namespace {

const char kLevelOption[] = "-diaglevel:";
const char kFileOption[] = "-diagfile:";

const char kUsage[] =
    "FATAL: \nusage: korvovc[o]<32|64> <1st cntrl-file> [<2nd cntrl-file> ... [n-th cntrl-file]] "
    "[-diagfile:<diagnostics_file> [-diaglevel:<FATAL|ERROR|WARNING|INFO|DEBUG>]]\n";

// What "--help" and "-h" print.
const char kHelp[] =
    "usage: korvo <1st cntrl-file> [<2nd cntrl-file> ... [n-th cntrl-file]] "
    "[-diagfile:<diagnostics_file> [-diaglevel:<FATAL|ERROR|WARNING|INFO|DEBUG>]]\n"
    "\n"
    "Runs the control files one after the other, each in its own run; a fatal\n"
    "error in one ends the program and leaves the later ones unrun.\n"
    "\n"
    "  -diagfile:<name>     diagnostics file (XML), default Korvo_Diag.xml in the\n"
    "                       working directory\n"
    "  -diaglevel:<level>   highest level written to the diagnostics file: FATAL,\n"
    "                       ERROR, WARNING, INFO or DEBUG (default DEBUG)\n"
    "  -h, --help           this text\n"
    "  --version            the version\n"
    "\n"
    "Exit status: 0 when every control file ran to its end, 2 without any\n"
    "argument, otherwise the code of the failure (the README lists them; a code\n"
    "above 255 ends the process with 255).\n";

const char kDashLine[] = "----------------------------------------------------------------------------";

bool hasPrefix(const char* argument, const char* prefix) {
    return std::strncmp(argument, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

std::string toUpperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

int diagLevelFromName(const std::string& value) {
    const std::string word = toUpperCase(value);
    if (word == "FATAL") return 0;
    if (word == "ERROR") return 1;
    if (word == "WARNING") return 2;
    if (word == "INFO") return 3;
    return 4;
}

CommandLineOptions parseCommandLine(int argc, const char* const* argv) {
    CommandLineOptions options;
    for (int i = 1; i < argc; ++i) {
        if (hasPrefix(argv[i], kLevelOption)) {
            options.levelOptionPosition = i;
            options.diagLevel = diagLevelFromName(argv[i] + std::strlen(kLevelOption));
        } else if (hasPrefix(argv[i], kFileOption)) {
            options.fileOptionPosition = i;
            options.diagFileName = argv[i] + std::strlen(kFileOption);
        } else if (options.request == CommandLineRequest::Run) {
            const std::string argument = argv[i];
            if (argument == "--help" || argument == "-h")
                options.request = CommandLineRequest::Help;
            else if (argument == "--version")
                options.request = CommandLineRequest::Version;
        }
    }
    return options;
}

std::string versionText() {
    // The date of the last change is kept between "$" marks so that it can be
    // found and updated; the marks are not shown.
    std::string text =
        "NUB edition, version " KORVO_VERSION ", last change $2026-12-12$, compiled " __DATE__ " " __TIME__;
    text.erase(std::remove(text.begin(), text.end(), '$'), text.end());
    return text;
}

std::string platformText() {
    std::string platform = std::to_string(sizeof(void*) * 8) + "-bit Version on ";
    utsname system{};
    if (uname(&system) == 0)
        platform += std::string(system.sysname) + " " + system.machine + " ";
    else
        platform += "an unknown system ";
    return platform;
}

void writeBanner(DiagnosticsStream& diag) {
    writeEntry(&diag, kDashLine);
    writeEntry(&diag, "Korvo-NUB ");
    writeEntry(&diag, platformText());
    writeEntry(&diag, "Version: ", versionText());
    writeEntry(&diag,
               "Korvo - distributed deterministic hydrological model\n"
               "water balance and discharge of river catchments on a grid of square cells\n"
               "(c) the Korvo developers; provided as it is, without any warranty\n",
               kDashLine);
}

int korvoMain(int argc, const char* const* argv) {
    return korvoMain(argc, argv, [] { return std::make_unique<Application>(); });
}

int korvoMain(int argc, const char* const* argv, const std::function<std::unique_ptr<Application>()>& makeApplication) {
    std::unique_ptr<DiagnosticsStream> diag;
    std::unique_ptr<Application> application;
    // Ends the process with code after the two closing entries; the
    // diagnostics file is completed.
    auto endWith = [&](int code) {
        setRunningApplication(nullptr);
        restoreDefaultCtrlC();
        // The failed run has already written its buffered results and
        // released its parts without any warm-start section (after Ctrl-C
        // choice 2 it has left them unwritten); what is left is its shell.
        application.reset();
        std::string reason;
        if (diag) {
            writeEntry(diag.get(), "FATAL: Execption ", code, " caught at top level!");
            writeEntry(diag.get(), "FATAL: Program aborted with exit code ", code);
            reason = diag->firstFatal();
            diag.reset();
        }
        // The reason once more as the last line, on the error channel: the
        // console shows it tens of lines above the end, before the teardown
        // of every part.
        std::cout << std::flush;
        std::cerr << "FATAL: " << (reason.empty() ? "Program aborted with exit code " + std::to_string(code) : reason)
                  << std::endl;
        return code;
    };
    try {
        const CommandLineOptions options = parseCommandLine(argc, argv);
        // A question about the program itself runs nothing and writes no
        // diagnostics file.
        if (options.request == CommandLineRequest::Help) {
            std::cout << kHelp << std::flush;
            return 0;
        }
        if (options.request == CommandLineRequest::Version) {
            std::cout << "korvo " << versionText() << "\n" << std::flush;
            return 0;
        }
        // The diagnostics file is held until the files of the first run are
        // known: it must replace no input of the run (a control file, a grid,
        // a station file). The run's check releases it or refuses it.
        diag = std::make_unique<DiagnosticsStream>(options.diagFileName, options.diagLevel,
                                                   DiagnosticsStream::FileStart::Held);
        writeBanner(*diag);
        if (argc < 2) {
            failWithEntry(diag.get(), exit_code::kUsage, kUsage);
        }
        int exitCode = 0;
        for (int i = 1; i < argc; ++i) {
            if (i == options.levelOptionPosition || i == options.fileOptionPosition) continue;
            application = makeApplication();
            setRunningApplication(application->init(diag.get(), argc, argv, i));
            exitCode = 0;
            installCtrlCHandler();
            exitCode = application->run();
            application->ClearMemory();
            // Between runs Ctrl-C ends the process again.
            setRunningApplication(nullptr);
            restoreDefaultCtrlC();
            application.reset();
        }
        writeEntry(diag.get(), "exitcode ", exitCode);
        writeEntry(diag.get(), "o.k.\n\nthe end.");
        diag.reset();
        return exitCode;
    } catch (int code) {
        return endWith(code);
    } catch (const std::exception& failure) {
        // A failure that no part turned into an exit code (no memory, a
        // library error) still ends the process with its entries and a
        // complete diagnostics file instead of a crash.
        writeEntry(diag.get(), "FATAL: ", failure.what());
        return endWith(exit_code::kOtherFailure);
    }
}

int processStatus(int exitCode) { return exitCode >= 0 && exitCode <= 255 ? exitCode : 255; }
