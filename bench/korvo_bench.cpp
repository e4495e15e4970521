// Throughput of the grid work that dominates a large model (the routing
// step is in routing_bench.cpp): interpolating a
// meteorological variable onto a 1000 x 1000 grid, and writing and reading
// such a grid as text and as binary double, and formatting its cell values as
// text. Each benchmark reports cells (values) per second ("cells/s",
// "values/s" in the counters).
//
// The catchment is generated once in a temporary directory: a square grid
// of 100 m cells with a valley running north-south (elevation 400 m to
// 2400 m), one zone, and 20 stations with a year of daily temperature that
// falls by 6.5 K per km of elevation.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/grids/grid_registry.h"
#include "framework/run/application.h"
#include "framework/run/part_services.h"
#include "framework/text/text_format.h"
#include "triad_bandwidth.h"

namespace {

constexpr int kSize = 1000;          // rows and columns
constexpr double kCellSize = 100.0;  // [m]
constexpr double kXll = 500000.0;
constexpr double kYll = 5000000.0;
constexpr int kStations = 20;
constexpr int kSteps = 3;  // interpolated steps per benchmark iteration

double elevationAt(int row, int col) {
    // Valley floor in the middle column, ridges to east and west, rising northwards [m].
    const double across = std::abs(col - kSize / 2.0) / (kSize / 2.0);
    const double north = (kSize - row) / static_cast<double>(kSize);
    return 400.0 + 1500.0 * across * across + 500.0 * north;
}

class Catchment {
public:
    Catchment() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvo_bench_XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        directory_ = pattern;
        writeGrid(
            "zones.asc", [](int, int) { return 1.0; }, 0);
        writeGrid("elevation.asc", elevationAt, 1);
        writeStations();
    }
    ~Catchment() {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    const std::string& directory() const { return directory_; }

    // A control file interpolating temperature by `method` with `methodLine`
    // as its third line; returns its path.
    std::string controlFile(int method, const std::string& methodLine) const {
        std::ostringstream text;
        text << "[output_interval]\n24\n0\n1\n0\nWriteAsciiGrids = 1\n"
             << "InitialStateDirectory = " << directory_ << "/\nDefaultOutputDirectory = " << directory_ << "/\n\n"
             << "[output_list]\n1\n1\n\n[coordinates]\n47.5\n8.7\n15\n0\n\n[meteo_data_count]\n1\n\n"
             << "[meteo_names]\ntemperature\n\n"
             << "[model_time]\n24\n1\n1\n2020\n24\n"
             << kSteps << "\n1\n2020\n\n"
             << "[zone_grid]\nzones.asc\n\n[elevation_model]\nelevation.asc\n\n"
             << "[standard_grids]\n0\n\n[precipitation_correction]\n0\n0\n1.0\n0.0\n1.0\n0.0\n\n"
             << "[RegionalSuperposition]\n0\n1440\n\n[radiation_correction]\n0\n1440\n\n[landuse_table]\n0\n\n[soil_"
                "table]\n0\n\n"
             << "[variable_grids]\n0\n\n[region_transition_distance]\n500\n\n"
             << "[temperature]\n"
             << method << "\ntemperature.txt\n"
             << methodLine << "\n"
             << "temperature_result.asc\n0\n1.0\ntemperature_stat.txt 0\n999\n2\n0.5\n1e9\n0\n1\n"
             << "-100\n-100\n100\n100\n0\n\n[substance_transport]\n0\n\n"
             << "[evapotranspiration]\n0\n1440\n\n[snow_model]\n0\n1440\n\n[interception_model]\n0\n1440\n\n[soil_"
                "model]\n0\n1440\n\n[infiltration_"
                "model]\n0\n1440\n\n[routing_"
                "model]\n0\n1440\n";
        const std::string name = directory_ + "/run" + std::to_string(method) + ".ctl";
        std::ofstream(name) << text.str();
        return name;
    }

private:
    template <class Value>
    void writeGrid(const std::string& name, Value value, int decimals) const {
        std::ofstream out(directory_ + "/" + name);
        out << "ncols " << kSize << "\nnrows " << kSize << "\nxllcorner " << kXll << "\nyllcorner " << kYll
            << "\ncellsize " << kCellSize << "\nnodata_value -9999\n"
            << std::fixed << std::setprecision(decimals);
        for (int r = 1; r <= kSize; ++r) {
            for (int c = 1; c <= kSize; ++c) out << value(r, c) << (c < kSize ? " " : "\n");
        }
    }
    void writeStations() const {
        double x[kStations + 1], y[kStations + 1], z[kStations + 1];
        for (int s = 1; s <= kStations; ++s) {
            // Stations on a staggered 5 x 4 lattice over the grid, at cell centres.
            const int row = 100 + ((s - 1) / 5) * 250 + (s % 2) * 50;
            const int col = 100 + ((s - 1) % 5) * 200;
            x[s] = kXll + (col - 0.5) * kCellSize;
            y[s] = kYll + (kSize - row + 0.5) * kCellSize;
            z[s] = elevationAt(row, col);
        }
        std::ofstream out(directory_ + "/temperature.txt");
        out << "benchmark stations: daily temperature [degC]\n" << std::fixed << std::setprecision(1);
        for (const double* header : {z, x, y}) {
            out << "YYYY MM DD HH";
            for (int s = 1; s <= kStations; ++s) out << ' ' << header[s];
            out << '\n';
        }
        out << "YYYY MM DD HH";
        for (int s = 1; s <= kStations; ++s) out << " S" << s;
        out << '\n';
        for (int day = 1; day <= 28; ++day) {
            out << "2020 1 " << day << " 24";
            for (int s = 1; s <= kStations; ++s) out << ' ' << (8.0 - 0.0065 * z[s] + 0.1 * ((day * 7 + s * 3) % 11));
            out << '\n';
        }
    }

    std::string directory_;
};

// Whether a model run of a benchmark failed: it measured nothing, and the
// program ends with a non-zero status.
bool runFailed = false;

Catchment& catchment() {
    static Catchment instance;
    return instance;
}

// Runs `kSteps` steps of the control file per iteration; start-up and
// shutdown are not timed. Returns the cells per second reached.
double runInterpolation(benchmark::State& state, int method, const std::string& methodLine) {
    const std::string control = catchment().controlFile(method, methodLine);
    std::ostringstream console;
    DiagnosticsStream diag(console, catchment().directory() + "/diag.xml", 0);
    const char* argv[] = {"korvo_bench", control.c_str()};
    double seconds = 0.0;  // in run()
    for (auto _ : state) {
        state.PauseTiming();
        auto application = std::make_unique<Application>();
        try {
            application->init(&diag, 2, argv, 1);
        } catch (int code) {
            runFailed = true;
            state.SkipWithError(("start-up failed with code " + std::to_string(code)).c_str());
            std::fputs(console.str().c_str(), stderr);
            return 0.0;
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        try {
            benchmark::DoNotOptimize(application->run());
        } catch (int code) {
            runFailed = true;
            state.SkipWithError(("run failed with code " + std::to_string(code)).c_str());
            std::fputs(console.str().c_str(), stderr);
            return 0.0;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        application->ClearMemory();
        application.reset();
        console.str("");
        state.ResumeTiming();
    }
    const double cells = static_cast<double>(kSize) * kSize * kSteps;
    state.counters["cells/s"] = benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate);
    return seconds > 0.0 ? cells * static_cast<double>(state.iterations()) / seconds : 0.0;
}

// Cells per second of a flat loop of inverse distance weighting (weight 2)
// from the 20 stations over plain arrays of cell centres: what the model's
// interpolation is to be compared with.
double flatInverseDistanceRate() {
    static double rate = 0.0;
    if (rate > 0.0) return rate;
    const std::size_t n = static_cast<std::size_t>(kSize) * kSize;
    std::vector<double> x(n), y(n), out(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = kXll + (static_cast<double>(i % kSize) + 0.5) * kCellSize;
        y[i] = kYll + (static_cast<double>(i / kSize) + 0.5) * kCellSize;
    }
    double sx[kStations], sy[kStations], sv[kStations];
    for (int s = 0; s < kStations; ++s) {
        sx[s] = kXll + (100 + (s % 5) * 200) * kCellSize;
        sy[s] = kYll + (100 + (s / 5) * 250) * kCellSize;
        sv[s] = 5.0 + s;
    }
    double best = 1e300;
    for (int pass = 0; pass < 5; ++pass) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < n; ++i) {
            double weights = 0.0, sum = 0.0;
            for (int s = 0; s < kStations; ++s) {
                const double dx = sx[s] - x[i], dy = sy[s] - y[i];
                const double w = 1.0 / (dx * dx + dy * dy);
                weights += w;
                sum += w * sv[s];
            }
            out[i] = sum / weights;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    rate = static_cast<double>(n) / best;
    return rate;
}

// Inverse distance from 20 stations, beside the flat loop over the same
// stations ("flat loop cells/s", "of flat loop" the fraction reached) and
// the fraction of the memory bound of reading the cell centres and writing
// the result (24 bytes per cell).
void InverseDistance(benchmark::State& state) {
    const double rate = runInterpolation(state, 1, "none");
    state.counters["flat loop cells/s"] = flatInverseDistanceRate();
    state.counters["of flat loop"] = rate / flatInverseDistanceRate();
    state.counters["of memory bound"] = rate / (triadBandwidth() / 24.0);
}
// Elevation regression fitted to the stations each step with its trend
// plane in x and y, no inversions; "of memory bound": the fraction reached
// of the bound that reading elevation, "CoordX" and "CoordY" and writing the
// result (32 bytes per cell) sets.
void ElevationRegression(benchmark::State& state) {
    const double rate = runInterpolation(state, 10, "-9999 -9999 1 0 100");
    state.counters["of memory bound"] = rate / (triadBandwidth() / 32.0);
}

// Grid memory and the services of a part that only reads and writes grids.
class GridFileBench {
public:
    explicit GridFileBench(DiagnosticsStream* diag) : memory_(diag), services(memory_) {
        memory_.moduleName = "bench";
        services.run.gridRegistry = &table_;
        services.run.ncols = services.run.nrows = kSize;
        services.run.firstRow = 1;
        services.run.lastRow = kSize;
        services.run.xll = kXll;
        services.run.yll = kYll;
        services.run.cellsize = kCellSize;
        services.run.nodata = -9999.0;
        services.run.output.DefaultOutputDirectory = catchment().directory() + "/";
        services.run.output.InitialStateDirectory = services.run.output.DefaultOutputDirectory;
        grid_ = memory_.matrix(1, kSize, 1, kSize, 2);
        for (int r = 1; r <= kSize; ++r)
            for (int c = 1; c <= kSize; ++c) grid_[r][c] = elevationAt(r, c);
    }
    ~GridFileBench() { memory_.freeMatrix(grid_, 1, kSize, 1, kSize); }
    GridFileBench(const GridFileBench&) = delete;
    GridFileBench& operator=(const GridFileBench&) = delete;
    Grid grid() { return grid_; }

private:
    GridMemory memory_;
    GridRegistry table_;
    Grid grid_ = nullptr;

public:
    PartServices services;
};

void gridFileBench(benchmark::State& state, bool text, bool read) {
    std::ostringstream console;
    DiagnosticsStream diag(console, catchment().directory() + "/diag_io.xml", 0);
    GridFileBench files(&diag);
    const std::string name = catchment().directory() + (text ? "/bench_grid.asc" : "/bench_grid.bin");
    const GridWriteFormat format = text ? GridWriteFormat::text() : GridWriteFormat::binary(true);
    files.services.writeGrid(name, files.grid(), format);
    Grid target = files.grid();
    for (auto _ : state) {
        if (read)
            files.services.readGrid(name, target, GridReadOptions());
        else
            files.services.writeGrid(name, files.grid(), format);
        benchmark::ClobberMemory();
    }
    state.counters["cells/s"] =
        benchmark::Counter(static_cast<double>(kSize) * kSize, benchmark::Counter::kIsIterationInvariantRate);
}

// The cell values of a text grid as "%g" gives them: the hand-written path
// of writeGeneral against std::to_chars with the same precision (which gives
// the same bytes), on the benchmark grid's elevations [m] and on values of
// two decimals and below 1, as water-balance grids hold them.
void formatBench(benchmark::State& state, bool library) {
    std::vector<double> values;
    values.reserve(3 * kSize * kSize / 10);
    for (int r = 1; r <= kSize; r += 10)
        for (int c = 1; c <= kSize; ++c) {
            const double e = elevationAt(r, c);
            values.push_back(e);
            values.push_back(std::round(e * 0.37) / 100.0);
            values.push_back(e / 2500.0);
        }
    char text[32];
    for (auto _ : state) {
        std::size_t length = 0;
        if (library)
            for (double v : values)
                length += std::to_chars(text, text + 32, v, std::chars_format::general, 6).ptr - text;
        else
            for (double v : values) length += writeGeneral(text, v) - text;
        benchmark::DoNotOptimize(length);
    }
    state.counters["values/s"] =
        benchmark::Counter(static_cast<double>(values.size()), benchmark::Counter::kIsIterationInvariantRate);
}

void FormatGeneralHandWritten(benchmark::State& state) { formatBench(state, false); }
void FormatGeneralToChars(benchmark::State& state) { formatBench(state, true); }

void WriteTextGrid(benchmark::State& state) { gridFileBench(state, true, false); }
void ReadTextGrid(benchmark::State& state) { gridFileBench(state, true, true); }
void WriteBinaryGrid(benchmark::State& state) { gridFileBench(state, false, false); }
void ReadBinaryGrid(benchmark::State& state) { gridFileBench(state, false, true); }

}  // namespace

BENCHMARK(InverseDistance)->Unit(benchmark::kMillisecond);
BENCHMARK(ElevationRegression)->Unit(benchmark::kMillisecond);
BENCHMARK(FormatGeneralHandWritten)->Unit(benchmark::kMillisecond);
BENCHMARK(FormatGeneralToChars)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteTextGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadTextGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteBinaryGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadBinaryGrid)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return runFailed ? 1 : 0;
}
