// The whole run of a large catchment on one core: the example catchment on
// 1000 x 1000 cells (bench/large_catchment.h) over 30 daily steps, run in
// this process as the korvo program runs it (init, run, ClearMemory).
//
// Printed figures:
//   start-up [s]          init of the first run (derived grids computed and
//                          written) and of a later run on the same files;
//   step time [ns/cell]   run and ClearMemory without any grid output, per
//                          catchment cell and step;
//   output time [ns/cell] what writing the grids of the example's write
//                          codes adds, per catchment cell and step;
//   bandwidth [GB/s]      a STREAM triad in the same program, the scale the
//                          step time is to be read against.
// Usage: korvo_whole_run_bench [directory]; without a directory the catchment
// is generated in a temporary one and removed at the end.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "framework/diagnostics_stream.h"
#include "framework/modell_application.h"
#include "large_catchment.h"
#include "triad_bandwidth.h"

namespace {

constexpr int kDays = 30;

struct RunTimes {
    double startUp = 0.0;  // [s]
    double steps = 0.0;    // run and ClearMemory [s]
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One run of `control` in the working directory; ends the program on failure.
RunTimes runOnce(const std::string& control) {
    std::ostringstream console;
    DiagnosticsStream diag(console, "whole_run_diag.xml", 0);
    const char* argv[] = {"korvo_whole_run_bench", control.c_str()};
    RunTimes times;
    auto application = std::make_unique<ModellApplication>();
    try {
        auto start = std::chrono::steady_clock::now();
        application->init(&diag, 2, argv, 1);
        times.startUp = secondsSince(start);
        start = std::chrono::steady_clock::now();
        const int code = application->run();
        application->ClearMemory();
        times.steps = secondsSince(start);
        if (code != 0) throw code;
    } catch (int code) {
        std::fprintf(stderr, "the run of %s ended with code %d:\n%s\n", control.c_str(), code, console.str().c_str());
        std::exit(1);
    }
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::string directory;
    const bool temporary = argc < 2;
    if (temporary) {
        std::string pattern = (fs::temp_directory_path() / "korvo_whole_run_XXXXXX").string();
        if (!mkdtemp(pattern.data())) return 1;
        directory = pattern;
    } else {
        directory = argv[1];
        fs::create_directories(directory);
    }
    const LargeCatchment catchment = writeLargeCatchment(KORVO_EXAMPLE_DIR, directory, kDays);
    const fs::path previous = fs::current_path();
    fs::current_path(directory);

    const RunTimes first = runOnce("catchment.ctl");
    const RunTimes withGrids = runOnce("catchment.ctl");
    const RunTimes withoutGrids = runOnce("catchment_no_grids.ctl");
    fs::current_path(previous);
    if (temporary) fs::remove_all(directory);

    const double cellSteps = static_cast<double>(catchment.catchmentCells) * catchment.steps;
    std::printf("catchment cells          %ld (1000 x 1000 grid), %d daily steps\n", catchment.catchmentCells,
                catchment.steps);
    std::printf("start-up, first run      %.3f s\n", first.startUp);
    std::printf("start-up, later run      %.3f s\n", withGrids.startUp);
    std::printf("step time                %.1f ns/cell\n", withoutGrids.steps / cellSteps * 1e9);
    std::printf("output time              %.1f ns/cell\n", (withGrids.steps - withoutGrids.steps) / cellSteps * 1e9);
    std::printf("memory bandwidth (triad) %.1f GB/s\n", triadBandwidth() / 1e9);
    return 0;
}
