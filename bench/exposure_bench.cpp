// Throughput of the exposure correction of radiation and temperature with
// terrain shading on a 1000 x 1000 grid of 100 m cells: a valley running
// north-south between ridges that rise 1500 m, one zone. One iteration is
// one recompute: the hourly step ending 10 h on 21 March (one sub-interval,
// sun in the south-east) or a whole day of 24 hourly sub-intervals. The
// counter "cells/s" gives catchment cells per second and recompute.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/failure_code.h"
#include "framework/grids/grid_registry.h"
#include "framework/run/hand_over_settings.h"
#include "meteo/exposure_correction.h"

namespace {

// Two benchmarks each build a Terrain fixture, then time repeated timeStep calls on the correction
// object it owns. The constructor fills five grids from formulas, enters them in a grid table,
// points the settings at that table and at the zone arrays, and writes a control section before
// the correction is built from those settings. All of this happens outside the timed loop. The
// step length and the number of sub-intervals are what set the two fixtures apart.
constexpr int kSize = 1000;
constexpr double kCellSize = 100.0;  // [m]

// Being a plain formula, this also answers for row 0 or column 1001, so the slope grids need no
// special case at the border. Row 500, column 750: across = 0.5 and north = 0.5, giving 400 + 375
// + 250 = 1025 m.
double elevationAt(int row, int col) {
    const double across = std::abs(col - kSize / 2.0) / (kSize / 2.0);
    const double north = (kSize - row) / static_cast<double>(kSize);
    return 400.0 + 1500.0 * across * across + 500.0 * north;  // [m]
}

// Owns everything the settings point to: the table, cells, row pointers and zone arrays must live
// as long as the correction does.
class Terrain {
public:
    explicit Terrain(int stepMinutes, int subIntervals) {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvo_expo_XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable buffer, and pattern
        // then holds the real name.
        if (!mkdtemp(pattern.data())) std::abort();
        directory_ = pattern;
        add(1, "zones", [](int, int) { return 1.0; });
        add(2, "[elevation_model]", elevationAt);
        // Slope [deg] and aspect [deg from north] of the valley sides.
        add(3, "slope_angle", [](int r, int c) {
            // Central difference over two cells, positive where the ground rises eastwards. At
            // column 750 it is about 0.03.
            const double dx = (elevationAt(r, c + 1) - elevationAt(r, c - 1)) / (2.0 * kCellSize);
            // Rows count from north to south, so row r - 1 is the northern neighbour and dy is the
            // rise northwards, 0.005 throughout.
            const double dy = (elevationAt(r - 1, c) - elevationAt(r + 1, c)) / (2.0 * kCellSize);
            return std::atan(std::sqrt(dx * dx + dy * dy)) * 57.29577951308232;
        });
        add(4, "slope_aspect", [](int r, int c) {
            const double dx = (elevationAt(r, c + 1) - elevationAt(r, c - 1)) / (2.0 * kCellSize);
            const double dy = (elevationAt(r - 1, c) - elevationAt(r + 1, c)) / (2.0 * kCellSize);
            // Downhill direction, clockwise from north.
            return std::fmod(std::atan2(-dx, -dy) * 57.29577951308232 + 360.0, 360.0);
        });
        add(5, "temperature", [](int, int) { return 8.0; });
        rows_.assign(kSize + 1, RowRange{1, kSize});
        // Entry 1 is the single zone, matching the value 1 in the zone grid and codeToZone_[1].
        zoneTable_[1] = {static_cast<double>(kSize) * kSize, 0, 1, 1.0, 0};
        settings_.gridRegistry = &table_;
        settings_.zoneTables.zoneTable = zoneTable_;
        settings_.zoneTables.zoneCount = 1;
        settings_.zoneTables.maxZoneCode = 1;
        settings_.zoneTables.codeToZone = codeToZone_;
        settings_.zoneTables.rowRange = rows_.data();
        settings_.outputControl = 1000000;
        settings_.ncols = settings_.nrows = kSize;
        settings_.firstRow = 1;
        settings_.lastRow = kSize;
        settings_.cellsize = kCellSize;
        settings_.latitude = 47.0;
        settings_.longitude = 15.0;
        settings_.referenceMeridian = 15.0;
        settings_.DefaultOutputDirectory = directory_ + "/";
        std::ostringstream section;
        section << "[radiation_correction]\n1\n"
                << stepMinutes << "\n2\ncorr.asc\n0\n1.0\nexkorr.asc\n0\nshadow.asc\n0\n1\n"
                << subIntervals << "\n";
        settings_.internFileName = directory_ + "/run.ctl.intern";
        // The temporary stream closes at the end of this statement, so the section is completely
        // written before the correction is constructed.
        std::ofstream(settings_.internFileName) << section.str();
        diagnostics_ = std::make_unique<DiagnosticsStream>(console_, directory_ + "/d.xml", 0);
        if (failureCode(diagnostics_.get(), [&] {
                correction_ = std::make_unique<ExposureCorrection>(diagnostics_.get(), settings_);
            }) != 0)
            std::abort();
    }
    ~Terrain() {
        // The correction goes first, while its directory and diagnostics still exist.
        correction_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    ExposureCorrection& correction() { return *correction_; }

private:
    template <class F>
    void add(int index, const std::string& name, F value) {
        // The index picks both the table entry and the array slot, so it must stay within 0 to 5.
        auto& cells = cells_[index];
        cells.assign(static_cast<std::size_t>(kSize + 2) * (kSize + 2), 0.0);
        auto& pointers = pointers_[index];
        pointers.assign(kSize + 1, nullptr);
        for (int r = 1; r <= kSize; ++r) {
            // Rows are kSize + 2 values apart, which lets [r][c] count from 1 and leaves a border
            // of zeros around the cells.
            pointers[static_cast<std::size_t>(r)] = cells.data() + static_cast<std::size_t>(r) * (kSize + 2);
            for (int c = 1; c <= kSize; ++c) pointers[static_cast<std::size_t>(r)][c] = value(r, c);
        }
        table_.entry(index).gridName = name;
        table_.entry(index).fileName = name;
        // The table keeps a raw pointer into the vector, so neither vector may be resized
        // afterwards.
        table_.entry(index).grid = pointers.data();
        table_.entry(index).firstRow = 1;
        table_.entry(index).lastRow = kSize;
    }

    std::string directory_;
    GridRegistry table_;
    std::vector<double> cells_[6];
    std::vector<double*> pointers_[6];
    std::vector<RowRange> rows_;
    ZoneRecord zoneTable_[2] = {};
    int codeToZone_[2] = {0, 1};
    HandOverSettings settings_;
    std::ostringstream console_;
    std::unique_ptr<DiagnosticsStream> diagnostics_;
    std::unique_ptr<ExposureCorrection> correction_;
};

// Must be called after the timing loop, when iterations() is final. The rate divides by the
// measured time: 10 iterations in 2 s give 5 million cells/s. Sub-intervals are not counted as
// extra cells.
void report(benchmark::State& state) {
    state.counters["cells/s"] =
        benchmark::Counter(static_cast<double>(kSize) * kSize * state.iterations(), benchmark::Counter::kIsRate);
}

void ExposureHourWithShading(benchmark::State& state) {
    Terrain terrain(60, 1);
    for (auto _ : state) terrain.correction().timeStep(StepDate{2020, 3, 21, 10});
    report(state);
}

void ExposureDayOf24HoursWithShading(benchmark::State& state) {
    // 1440 minutes split into 24 sub-intervals gives 60 minutes each, the length of the single
    // interval in the hourly benchmark.
    Terrain terrain(1440, 24);
    for (auto _ : state) terrain.correction().timeStep(StepDate{2020, 3, 21, 24});
    report(state);
}

}  // namespace

BENCHMARK(ExposureHourWithShading)->Unit(benchmark::kMillisecond);
BENCHMARK(ExposureDayOf24HoursWithShading)->Unit(benchmark::kMillisecond);
