// The soil step with infiltration on 1000 x 1000 cells (four subbasins,
// travel times of up to three steps, a storm on every second step), in
// cell-steps per second, beside the bound that the machine's memory bandwidth
// sets for the bytes the step moves per cell. The bandwidth is measured in
// the same program by a STREAM-triad loop (a = b + s c over arrays far larger
// than the caches), so both numbers come from the same machine and run.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "controlfile/soil_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/failure_code.h"
#include "framework/grids/grid_registry.h"
#include "framework/run/hand_over_settings.h"
#include "soil/infiltration.h"
#include "triad_bandwidth.h"

namespace {

constexpr int kSize = 1000;

// Bytes one cell step reads and writes (8 per double, 4 per int), as the
// infiltration and the soil loop touch them:
//   infiltration: input rw 16, Ks 8, SD 8, SUZ 8, SB 8, nFK 8, root depth 8,
//                 fillable porosity w 8, excess w 8, marker rw 16, soil-type
//                 porosity 8, suction 8, subbasin 4                   = 124
//   soil: SB, SUZ, SIF, ISM, IFC, SSP, SBold, peakflow rw 8 x 16 = 128;
//         SD, directflow, interflow w 24; nFK, TI, Ks, input, excess,
//         root depth 48 (input and excess read again); subbasin, zone 8;
//         weight, porosity 16                                         = 224
constexpr double kBytesPerCellStep = 124.0 + 224.0;

class SoilCatchment {
public:
    SoilCatchment() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvo_soil_bench_XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        directory_ = pattern;
        for (const char* name : {"zones", "elevation", "zonegrid_soilmodel", "hydraulic_conductivity",
                                 "topographic_faktor", "soil_storage", "available_soil_moisture", "root_depth1",
                                 "soil_types", "fillable_porosity", "precipitation", "flow_times"})
            add(name);
        for (int r = 1; r <= kSize; ++r)
            for (int c = 1; c <= kSize; ++c) {
                const double subbasin = 1 + (r > kSize / 2) * 2 + (c > kSize / 2);
                at("zones", r, c) = at("zonegrid_soilmodel", r, c) = subbasin;
                at("elevation", r, c) = 500.0;
                at("hydraulic_conductivity", r, c) = 2e-6;
                at("topographic_faktor", r, c) = 5.0 + 4.0 * std::fabs(std::sin(r * 0.01) * std::cos(c * 0.013));
                at("soil_storage", r, c) = 0.6;
                at("available_soil_moisture", r, c) = 120.0;
                at("root_depth1", r, c) = 0.5;
                at("soil_types", r, c) = 1.0;
                at("fillable_porosity", r, c) = 0.15;
                at("flow_times", r, c) = (r % 500 + c % 500) * 200.0;
            }
        rowRange_.assign(kSize + 1, RowRange{1, kSize});
        // Fillable porosity (35 - 20) * 0.01 = 0.15, suction 200 [mm].
        soilTable_ = {SoilEntry(1), SoilEntry(1, "loam", 20.0, 35.0, 1e-5, 200.0)};
        settings_.gridRegistry = &table_;
        settings_.zoneTables.zoneTable = zoneTable_;
        settings_.zoneTables.zoneCount = 1;
        settings_.zoneTables.maxZoneCode = 1;
        settings_.zoneTables.codeToZone = codeToZone_;
        settings_.zoneTables.rowRange = rowRange_.data();
        settings_.outputControl = 1000000;
        settings_.ncols = settings_.nrows = kSize;
        settings_.firstRow = 1;
        settings_.lastRow = kSize;
        settings_.cellsize = 100.0;
        tables_.soil = soilTable_.data();
        settings_.InitialStateDirectory = settings_.DefaultOutputDirectory = directory_ + "/";
        settings_.internFileName = directory_ + "/run.ctl.intern";
        std::ofstream(settings_.internFileName) << section();
        // Diagnostics kept out of the measurement's way.
        diagnostics_ = std::make_unique<DiagnosticsStream>(console_, directory_ + "/diag.xml", 0);
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(directory_);  // "modell.log" goes here
        const int error = failureCode(diagnostics_.get(), [&] {
            model_ = std::make_unique<Infiltration>(diagnostics_.get(), settings_, tables_, nullptr, 0);
        });
        std::filesystem::current_path(previous);
        if (error != 0) {
            std::fprintf(stderr, "soil model set-up failed with %d:\n%s\n", error, console_.str().c_str());
            std::abort();
        }
        model_->selectInputGrid(false);
        model_->setActive(1);
    }
    ~SoilCatchment() {
        model_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    void step(int day) {
        const double rain = day % 2 == 0 ? 60.0 : 2.0;
        for (int r = 1; r <= kSize; ++r)
            std::fill(&grid("precipitation")[r][1], &grid("precipitation")[r][kSize] + 1, rain);
        model_->timeStep(StepDate{2020, 1, day % 28 + 1, 24});
    }

private:
    static std::string section() {
        std::string text = "[soil_model]\n1\n1440\n2\n";
        for (const char* name : {"sd", "suz", "sif", "sbia", "nfkia", "ssp", "qd", "qi"})
            text += std::string(name) + ".asc\n0\n";
        text += "peak.asc\n";
        for (int s = 0; s < 9; ++s) text += "stat.txt 0\n";
        text += "4\n0.03\n0.0001\n1\n12\n20\n48\n480\n0.01\n0.1\n5\n1\n8\n0.3\n0.1\n0\nstorage.ftz\n";
        text += "[infiltration_model]\n1\n1440\ninfex.asc\n0\ninfex.txt 0\nsat.asc\n0\n0.3\n";
        return text;
    }
    void add(const std::string& name) {
        auto& cells = cells_[name];
        cells.assign(static_cast<std::size_t>(kSize + 1) * (kSize + 1), 0.0);
        auto& rows = rows_[name];
        rows.resize(kSize + 1);
        for (int r = 0; r <= kSize; ++r)
            rows[static_cast<std::size_t>(r)] = &cells[static_cast<std::size_t>(r) * (kSize + 1)];
        const int index = table_.firstFree();
        table_.entry(index).gridName = name;
        table_.entry(index).grid = rows.data();
        table_.entry(index).firstRow = 1;
        table_.entry(index).lastRow = kSize;
    }
    Grid grid(const std::string& name) { return rows_.at(name).data(); }
    double& at(const std::string& name, int r, int c) { return grid(name)[r][c]; }

    std::string directory_;
    GridRegistry table_;
    std::map<std::string, std::vector<double>> cells_;
    std::map<std::string, std::vector<double*>> rows_;
    std::vector<RowRange> rowRange_;
    std::vector<SoilEntry> soilTable_;
    ZoneRecord zoneTable_[2] = {{0, 0, 0, 1.0, 0}, {1, 1, 1, 1.0, 1}};
    int codeToZone_[2] = {0, 1};
    HandOverSettings settings_;
    ParameterTables tables_;
    std::ostringstream console_;
    std::unique_ptr<DiagnosticsStream> diagnostics_;
    std::unique_ptr<Infiltration> model_;
};

void SoilStepWithInfiltration(benchmark::State& state) {
    static SoilCatchment catchment;
    const double bandwidth = triadBandwidth();
    int day = 0;
    for (auto _ : state) catchment.step(++day);
    const double cells = static_cast<double>(kSize) * kSize;
    state.counters["cell-steps/s"] =
        benchmark::Counter(cells * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bandwidth GB/s"] = bandwidth / 1e9;
    state.counters["bound cell-steps/s"] = bandwidth / kBytesPerCellStep;
    state.counters["bytes/cell-step"] = kBytesPerCellStep;
}

}  // namespace

BENCHMARK(SoilStepWithInfiltration)->Unit(benchmark::kMillisecond);
