// Throughput of the snow step (both halves) on 1000 x 1000 cells in hourly
// steps, with the degree-day method (1) and an energy-balance method (5),
// weather around 0 degC so that snow falls, melts and refreezes. Each
// benchmark reports cell-steps per second ("cell-steps/s") and, beside it,
// the bound that memory bandwidth alone would set: the bytes the step reads
// and writes per cell divided into the bandwidth of a streaming triad
// measured in the same program ("bound cell-steps/s").
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_grids.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/run/hand_over_settings.h"
#include "snow/snow_model.h"
#include "triad_bandwidth.h"

namespace {

constexpr int kSize = 1000;  // rows and columns

std::string snowSection(int method) {
    std::string text =
        "[snow_model]\n1\n60\n" + std::to_string(method) + "\n1\n1\n0\n0.1\n0.05\n4.8\n2\n1\n0.01\n1\n3\n0.5\n0.85\n";
    for (const char* grid : {"rain", "snow", "days", "age"})
        text += std::string(grid) + ".asc\n0\n" + grid + ".txt 0\n";
    text += "albedo.txt 0\n";
    for (const char* grid : {"out", "melt"}) text += std::string(grid) + ".asc\n0\n" + grid + ".txt 0\n";
    text += "solid.asc\n0\nliquid.asc\n0\ntotal.txt 0\ntotal.asc\n0\n0\n";
    if (method > 4) {
        for (const char* grid : {"snowtemp", "surftemp", "input", "mobile", "deposition"})
            text += std::string(grid) + ".asc\n0\n" + grid + ".txt 0\n";
        text += "55\n1\n30\n0.1\n1\n1\n1.0\n";
    }
    return text;
}

class Catchment {
public:
    explicit Catchment(int method)
        : directory_(makeBenchDirectory("korvo_snow_bench_")), diagnostics_(console_, directory_ + "/d.xml", 0) {
        grids_.add("zones", 1, [](int, int) { return 1.0; });
        grids_.add("elevation", 2, [](int r, int c) { return 1500.0 + 0.5 * r - 0.3 * c; });
        grids_.add("zonegrid_soilmodel", 0, [](int, int) { return 1.0; });
        grids_.add("albedo", 0, [](int, int) { return 0.2; });
        grids_.add("landuse1", 0, [](int, int) { return -9999.0; });
        grids_.add("temperature", 0, [](int r, int c) { return -1.0 + 0.004 * ((r + c) % 1000); });
        grids_.add("precipitation", 0, [](int r, int) { return r % 3 == 0 ? 0.5 : 0.0; });
        grids_.add("wind_speed", 0, [](int r, int) { return 1.0 + 0.002 * r; });
        grids_.add("air_humidity", 0, [](int, int c) { return 0.6 + 0.0002 * c; });
        grids_.add("AspectCorrectedGlobalRadiation", 0, [](int r, int) { return 150.0 + (r % 100); });
        grids_.add("cloudiness", 0, [](int, int c) { return 0.3 + 0.0004 * c; });
        oneZone_.configure(grids_.registry(), kSize, 1, directory_);
        std::ofstream(settings_.internFileName) << snowSection(method);
        int error = 0;
        try {
            model_ = std::make_unique<SnowModel>(&diagnostics_, settings_, tables_, nullptr, 0);
            model_->bindInputGrids(false);
            model_->setActive(1);
        } catch (int code) {
            error = code;
        }
        if (error != 0) {
            std::fprintf(stderr, "set-up failed (%d):\n%s\n", error, console_.str().c_str());
            std::exit(1);
        }
        for (int r = 1; r <= kSize; ++r)
            for (int c = 1; c <= kSize; ++c) model_->state().solid[r][c] = model_->state().total[r][c] = 50.0;
        energyBalance_ = isEnergyBalanceMethod(method);
    }
    ~Catchment() {
        model_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

    void step(int hour, int day) {
        model_->computeSnowStep(StepDate{2020, 1, day, hour});
        model_->finishSnowStep(StepDate{2020, 1, day, hour});
    }

    // Bytes the two halves read and write per cell. The step reads
    // temperature, precipitation, solid, liquid, snow age and "landuse1" and
    // writes solid, liquid, total, outflow, melt outflow, snowfall,
    // rainfall, snow days, snow age and albedo; the post-step has no
    // statistic to feed. Energy balance: wind, humidity, radiation,
    // cloudiness, elevation and albedo read, snow and surface temperature
    // read and written.
    double bytesPerCell() const {
        const int reads = 6 + (energyBalance_ ? 8 : 0);
        const int writes = 10 + (energyBalance_ ? 2 : 0);
        return 8.0 * (reads + writes);
    }

private:
    std::string directory_;
    BenchGrids grids_{kSize};
    OneZoneSettings oneZone_;
    HandOverSettings& settings_ = oneZone_.settings();
    ParameterTables tables_;
    std::ostringstream console_;
    DiagnosticsStream diagnostics_;
    std::unique_ptr<SnowModel> model_;
    bool energyBalance_ = false;
};

void SnowStep(benchmark::State& state) {
    Catchment catchment(static_cast<int>(state.range(0)));
    int hour = 0;
    for (auto _ : state) {
        catchment.step(hour % 24 + 1, hour / 24 % 28 + 1);
        ++hour;
    }
    const double cellSteps = static_cast<double>(kSize) * kSize * static_cast<double>(state.iterations());
    state.counters["cell-steps/s"] = benchmark::Counter(cellSteps, benchmark::Counter::kIsRate);
    state.counters["bound cell-steps/s"] = triadBandwidth() / catchment.bytesPerCell();
    state.counters["bytes/cell"] = catchment.bytesPerCell();
}

}  // namespace

// Method 1: degree-day; method 5: energy balance.
BENCHMARK(SnowStep)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
