// The program entry: command-line options, banner, one Application per
// control file, and the top level at which every fatal error ends the process.
#ifndef KORVO_FRAMEWORK_PROGRAM_ENTRY_H
#define KORVO_FRAMEWORK_PROGRAM_ENTRY_H

#include <functional>
#include <memory>
#include <string>

class DiagnosticsStream;
class Application;

// What the command line asks for: runs of its control files, or only the
// help text ("--help", "-h") or the version ("--version").
enum class CommandLineRequest { Run, Help, Version };

struct CommandLineOptions {
    std::string diagFileName;                              // "-diagfile:"; empty means "Korvo_Diag.xml"
    int diagLevel = 4;                                     // "-diaglevel:"; highest level written to the file
    int levelOptionPosition = 0;                           // argument position of the last "-diaglevel:", 0 when absent
    int fileOptionPosition = 0;                            // argument position of the last "-diagfile:", 0 when absent
    CommandLineRequest request = CommandLineRequest::Run;  // the first "--help", "-h" or "--version" decides
};

// Reads the two diagnostics options from argv[1..argc-1]; the last occurrence of
// an option counts. "--help", "-h" and "--version" ask for a text instead of
// runs. Every other argument is a control file.
CommandLineOptions parseCommandLine(int argc, const char* const* argv);

// File level of a "-diaglevel:" value, case-insensitive: FATAL 0, ERROR 1,
// WARNING 2, INFO 3, anything else (DEBUG, empty, unknown or shortened words) 4.
int diagLevelFromName(const std::string& value);

// The text with a to z replaced by A to Z.
std::string toUpperCase(std::string text);

// Edition, version number, date of the last change and compile date and time.
std::string versionText();

// "<bits>-bit Version on <system> <machine> " of the machine the program runs
// on, as the banner shows it: "64-bit Version on Linux x86_64 ".
std::string platformText();

// The start banner, each line its own entry.
void writeBanner(DiagnosticsStream& diag);

// Runs every control file named on the command line and returns the exit code:
// the result of the last run, 2 without arguments, or the integer of a fatal
// error (which may exceed 255).
int korvoMain(int argc, const char* const* argv);
// The same with the application of each run made by makeApplication.
int korvoMain(int argc, const char* const* argv, const std::function<std::unique_ptr<Application>()>& makeApplication);

// Process exit status of an exit code: 0 to 255 as it stands, anything else 255.
int processStatus(int exitCode);

#endif
