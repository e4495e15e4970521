// What the fuzz harnesses share: a scratch directory of this process in which
// the inputs become files, a diagnostics stream that keeps quiet, the toy
// catchment that the run harnesses build into their scratch directory, and the
// check that a control text names no file outside it.
//
// Every harness defines LLVMFuzzerTestOneInput. Built with clang and the fuzz
// option it is a libFuzzer target; otherwise replay_main.cpp feeds it the
// files of its corpus, so that a GCC build replays every corpus.
#ifndef KORVO_FUZZ_FUZZ_SUPPORT_H
#define KORVO_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

class DiagnosticsStream;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace korvo_fuzz {

// Makes the directory `name` inside the scratch directory of this process
// (created at first use under $TMPDIR or /tmp, removed at exit) the working
// directory for the lifetime of the object, emptied first, so that each input
// starts from the same files and a replay is deterministic. The working
// directory before comes back afterwards: libFuzzer names its files relative
// to it.
class FreshDirectory {
public:
    explicit FreshDirectory(const std::string& name);
    ~FreshDirectory();
    FreshDirectory(const FreshDirectory&) = delete;
    FreshDirectory& operator=(const FreshDirectory&) = delete;

private:
    std::string previous_;
};

// Writes `content` byte for byte into the file `path`.
void writeBytes(const std::string& path, const std::string& content);
std::string asText(const std::uint8_t* data, std::size_t size);

// A diagnostics stream whose XML file is /dev/null (FATAL entries only) and
// whose console is discarded; with KORVO_FUZZ_VERBOSE set in the environment
// the console is standard output, to look at a finding.
class QuietDiagnostics {
public:
    QuietDiagnostics();
    ~QuietDiagnostics();
    DiagnosticsStream* get() { return stream_.get(); }

private:
    std::ostream discarded_{nullptr};
    std::unique_ptr<DiagnosticsStream> stream_;
};

// Writes the toy catchment into the working directory: "input/" with the zone
// grid (subbasins 7 and 12 on 6 x 5 cells of 100 m), elevation, soil and land
// use, hourly station files "temperature.txt" and "precipitation.txt" of
// three stations and three rows, the grid "t1.asc" and a list "t1_list.txt"
// that names it at 1 h (for the data assimilation), and an empty "output/".
void writeToyCatchment();

// The toy control file up to the end of its general sections and tables; the
// sections of the interpolated variables "temperature" and "precipitation"
// follow it.
std::string toyControlHead();
// The section "[<name>]" of an interpolated variable: method, then the lines
// of its files (each with its line end), then the common tail.
std::string interpolationSection(const std::string& name, int method, const std::string& fileLines);

// True when the text names no file outside the working directory: no "..",
// and every "/" or "\" follows a letter, digit, "_" or "-" (so no absolute
// name, no drive). A run of a mutated control file may write wherever its
// output directory points; the run harnesses skip texts that could leave the
// scratch directory.
bool staysInside(const std::string& text);

// With KORVO_FUZZ_VERBOSE set: prints "outcome: exit code <code>" (0 when the
// reader or the run went through), to look at a finding.
void noteOutcome(int code);

// Runs the control text as "run.ctl" of the working directory as the program
// entry runs a control file (init, run, ClearMemory), with no pause between
// the attempts to open a grid file; returns the exit code (0 or the integer
// thrown), or -1 when the text was skipped: its symbol pass fails (the symbol
// harness covers that) or, with checkInside, it names a file outside the
// working directory (a harness whose control text is partly its own checks
// the part that comes from the input instead).
int runControlFile(const std::string& text, bool checkInside = true);

}  // namespace korvo_fuzz

#endif
