// The whole run of a large catchment on one core: the example catchment on
// 1000 x 1000 cells (bench/large_catchment.h) over 30 days in daily and in
// hourly steps, run in this process as the korvo program runs it (init,
// run, ClearMemory), each twice on the same files.
//
// Printed figures, per step length:
//   start-up [s]            init of the first run (derived grids computed
//                           and written) and of the later run;
//   cell-steps/s            of every stage of the time loop and of the whole
//                           step (the later run, catchment cells times
//                           steps over the stage's time), the vertical
//                           water balance (potential evapotranspiration,
//                           interception, snow, soil with infiltration, real
//                           evapotranspiration) on its own;
//   output [ns/cell-step]   the grids, statistics and point output of the
//                           steps and what ClearMemory writes at the end;
//   whole step with output  the whole step and the output together;
//   peak memory [bytes]     the largest resident set of the later run, per
//                           catchment cell and per grid cell;
//   page faults             the minor page faults of the later run (the
//                           first touch of a page), per catchment cell;
//   bound                   the cell-steps per second that memory bandwidth
//                           alone allows the vertical balance: a STREAM triad
//                           measured here over the bytes it reads and writes
//                           per cell-step, and the share of it reached.
// Usage: korvo_whole_run_bench [daily|hourly] [days] [directory]; without a
// step length both run, without days 30, without a directory the catchment
// is generated in a temporary one and removed at the end.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/run/application.h"
#include "framework/run/stage_clock.h"
#include "large_catchment.h"
#include "triad_bandwidth.h"

namespace {

struct RunTimes {
    double startUp = 0.0;  // [s]
    double steps = 0.0;    // run [s]
    double finish = 0.0;   // ClearMemory [s]
    StageClock stages;
    long peakBytes = 0;   // largest resident set during the run
    long pageFaults = 0;  // minor faults from init to the end of ClearMemory
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Starts a new count of the largest resident set of this process.
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Largest resident set of this process since the last reset [bytes].
long peakMemory() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0) return std::atol(line.c_str() + 6) * 1024;
    return 0;
}

long minorPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// One run of `control` in the working directory; ends the program on failure.
RunTimes runOnce(const std::string& control) {
    std::ostringstream console;
    DiagnosticsStream diag(console, "whole_run_diag.xml", 0);
    const char* argv[] = {"korvo_whole_run_bench", control.c_str()};
    RunTimes times;
    resetPeakMemory();
    const long faults = minorPageFaults();
    auto application = std::make_unique<Application>();
    try {
        auto start = std::chrono::steady_clock::now();
        application->init(&diag, 2, argv, 1);
        times.startUp = secondsSince(start);
        application->setStageClock(&times.stages);
        start = std::chrono::steady_clock::now();
        const int code = application->run();
        times.steps = secondsSince(start);
        start = std::chrono::steady_clock::now();
        application->ClearMemory();
        times.finish = secondsSince(start);
        if (code != 0) throw code;
    } catch (int code) {
        std::fprintf(stderr, "the run of %s ended with code %d:\n%s\n", control.c_str(), code, console.str().c_str());
        std::exit(1);
    }
    times.peakBytes = peakMemory();
    times.pageFaults = minorPageFaults() - faults;
    return times;
}

// Bytes the vertical balance of the example's configuration reads and
// writes per cell-step, counted from its cell loops: 8 for every grid value
// read and 8 for every one written (a value read and written counts 16),
// the per-cell vectors of the set-up by their element size. Grids a cell
// touches only under snow or on a lake are left out: a lower bound of the
// traffic, an upper bound of the cell-steps per second.
double verticalBytesPerCellStep(bool hourly) {
    struct Stage {
        int reads, writes, vectorBytes;
    };
    // Potential evapotranspiration (Penman-Monteith, two layers): elevation,
    // radiation, humidity, wind, albedo, exposure ratio, lake codes,
    // ponding, the multilayer land use, soil evaporation resistance and
    // roughness; by day and night both temperatures (read and written),
    // hourly one of them; the daily sunshine sum; per layer land use, LAI,
    // cover, canopy and interception resistance. Written: cloudiness, the
    // radiation used, potential and real soil evaporation, snow
    // evaporation, per layer and for the cell potential transpiration,
    // interception evaporation and real transpiration.
    const Stage potential = hourly ? Stage{11 + 1 + 1 + 10, 14 + 1, 0} : Stage{11 + 2 + 1 + 10, 14 + 2 + 1, 0};
    // Snow evaporation: snow storage and the glacier grid read, the
    // evaporation written.
    const Stage snowEvaporation{2, 1, 0};
    // Interception (two layers): the glacier grid, the input, per layer land
    // use, LAI, cover, storage and potential transpiration, the cell's
    // potential transpiration; written per layer storage, throughfall,
    // evaporation and potential transpiration and the cell's four.
    const Stage interception{2 + 5 * 2 + 1, 4 * 2 + 4, 0};
    // Snow (degree-day with a static glacier): temperature (daily also the
    // night's), precipitation, solid and liquid storage, land use and
    // elevation (albedo of bare ground), snow age, lake codes, ponding,
    // exposure ratio; written outflow, melt outflow, glacier snow melt,
    // sublimation, firn and ice melt, snowfall, rainfall, the storages,
    // snow days, snow age, albedo and the total; the statistics read twelve
    // of them again with two zone indices.
    const Stage snow{(hourly ? 10 : 11) + 12, 14, 8};
    // Infiltration: ice and firn, deficit, SUZ, three root depths, soil
    // moisture, nFK, input, conductivity, saturation marker; written input,
    // marker, fillable porosity and excess; the cell's porosity, suction and
    // subbasin.
    const Stage infiltration{11, 4, 20};
    // Soil: three root depths, the eight storages, nFK, topographic index,
    // conductivity, input, infiltration excess, solid snow, peak flow;
    // written the eight storages, direct flow, interflow and peak flow; the
    // cell's subbasin, weight, zone, soil flag and porosity.
    const Stage soil{18, 11, 25};
    // Real evapotranspiration: glacier grid, snow evaporation, nFK, soil
    // moisture, lake codes, ponding, per layer land use and potential
    // transpiration, potential soil evaporation, interception evaporation;
    // written the real transpiration of both layers and the cell, soil
    // moisture and real soil evaporation.
    const Stage real{12, 5, 0};
    double bytes = 0.0;
    for (const Stage& stage : {potential, snowEvaporation, interception, snow, infiltration, soil, real})
        bytes += 8.0 * (stage.reads + stage.writes) + stage.vectorBytes;
    return bytes;
}

void report(const char* title, const LargeCatchment& catchment, const RunTimes& first, const RunTimes& later,
            bool hourly) {
    const double cellSteps = static_cast<double>(catchment.catchmentCells) * catchment.steps;
    const auto rate = [&](double seconds) { return seconds > 0.0 ? cellSteps / seconds / 1e6 : 0.0; };
    const StageClock& s = later.stages;
    std::printf("\n%s: %ld catchment cells (1000 x 1000 grid), %d steps\n", title, catchment.catchmentCells,
                catchment.steps);
    std::printf("  start-up, first run         %8.3f s\n", first.startUp);
    std::printf("  start-up, later run         %8.3f s\n", later.startUp);
    std::printf("  stage                       M cell-steps/s   ns/cell-step\n");
    struct Row {
        const char* name;
        Stage stage;
    };
    const Row rows[] = {{"interpolation", Stage::Interpolation},
                        {"land-use parameters", Stage::Landuse},
                        {"data assimilation", Stage::Assimilation},
                        {"exposure correction", Stage::ExposureCorrection},
                        {"potential evapotransp.", Stage::PotentialEvapotranspiration},
                        {"interception", Stage::Interception},
                        {"snow", Stage::Snow},
                        {"soil with infiltration", Stage::Soil},
                        {"real evapotranspiration", Stage::RealEvapotranspiration},
                        {"routing", Stage::Routing}};
    double whole = 0.0;
    for (const Row& row : rows) {
        std::printf("  %-26s %12.2f %14.1f\n", row.name, rate(s.seconds(row.stage)),
                    s.seconds(row.stage) / cellSteps * 1e9);
        whole += s.seconds(row.stage);
    }
    const double vertical = s.seconds(Stage::PotentialEvapotranspiration) + s.seconds(Stage::Interception) +
                            s.seconds(Stage::Snow) + s.seconds(Stage::Soil) + s.seconds(Stage::RealEvapotranspiration);
    std::printf("  %-26s %12.2f %14.1f\n", "vertical balance", rate(vertical), vertical / cellSteps * 1e9);
    std::printf("  %-26s %12.2f %14.1f\n", "whole step (no output)", rate(whole), whole / cellSteps * 1e9);
    const double output = s.seconds(Stage::Output) + later.finish;
    std::printf("  output                      %8.1f ns/cell-step (%.3f s at the end)\n", output / cellSteps * 1e9,
                later.finish);
    std::printf("  whole step with output      %8.1f ns/cell-step\n", (whole + output) / cellSteps * 1e9);
    std::printf("  peak memory                 %8.0f bytes per catchment cell, %.0f per grid cell (%.0f MB)\n",
                static_cast<double>(later.peakBytes) / catchment.catchmentCells,
                static_cast<double>(later.peakBytes) / catchment.gridCells, later.peakBytes / 1048576.0);
    std::printf("  page faults                 %8.2f per catchment cell (%ld)\n",
                static_cast<double>(later.pageFaults) / catchment.catchmentCells, later.pageFaults);
    const double bytes = verticalBytesPerCellStep(hourly);
    const double bound = triadBandwidth() / bytes;
    std::printf(
        "  bandwidth bound (vertical)  %8.2f M cell-steps/s (%.0f bytes per cell-step at %.1f GB/s); "
        "reached %.0f %%\n",
        bound / 1e6, bytes, triadBandwidth() / 1e9, 100.0 * rate(vertical) * 1e6 / bound);
}

void benchmarkSteps(const std::string& directory, bool hourly, int days) {
    namespace fs = std::filesystem;
    fs::create_directories(directory);
    const LargeCatchment catchment = writeLargeCatchment(KORVO_EXAMPLE_DIR, directory, days, hourly);
    const fs::path previous = fs::current_path();
    fs::current_path(directory);
    const RunTimes first = runOnce("catchment.ctl");
    const RunTimes later = runOnce("catchment.ctl");
    fs::current_path(previous);
    report(hourly ? "hourly steps" : "daily steps", catchment, first, later, hourly);
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    int next = 1;
    bool daily = true, hourly = true;
    if (next < argc && (std::strcmp(argv[next], "daily") == 0 || std::strcmp(argv[next], "hourly") == 0)) {
        daily = std::strcmp(argv[next], "daily") == 0;
        hourly = !daily;
        ++next;
    }
    int days = 30;
    if (next < argc && std::strspn(argv[next], "0123456789") == std::strlen(argv[next])) {
        days = std::atoi(argv[next]);
        ++next;
    }
    std::string directory;
    const bool temporary = next >= argc;
    if (temporary) {
        std::string pattern = (fs::temp_directory_path() / "korvo_whole_run_XXXXXX").string();
        if (!mkdtemp(pattern.data())) return 1;
        directory = pattern;
    } else {
        directory = argv[next];
    }
    if (daily) benchmarkSteps(directory + "/daily", false, days);
    if (hourly) benchmarkSteps(directory + "/hourly", true, days);
    if (temporary) fs::remove_all(directory);
    return 0;
}
