// Throughput of the potential-evapotranspiration step (Penman-Monteith on
// daily steps with a day and a night part, global radiation through the
// radiation model) on 1000 x 1000 cells, with one and with two vegetation
// layers; and of the whole vertical step of a cell on the same grid:
// potential evapotranspiration, snow evaporation (no snow model: nothing to
// evaporate), interception, the soil with infiltration and real
// evapotranspiration. Each benchmark reports cell-steps per second ("cell-steps/s") and,
// beside it, the bound that memory bandwidth alone would set: the bytes the
// step reads and writes per cell divided into the bandwidth of a streaming
// triad measured in the same program ("bound cell-steps/s").
#include <algorithm>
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

#include "bench_grids.h"
#include "controlfile/soil_entry.h"
#include "evaporation/evapotranspiration.h"
#include "evaporation/interception.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/run/hand_over_settings.h"
#include "landuse/landuse_entry.h"
#include "landuse/multilayer_landuse_entry.h"
#include "soil/infiltration.h"
#include "triad_bandwidth.h"

namespace {

constexpr int kSize = 1000;  // rows and columns

std::string sectionText() {
    return "[evapotranspiration]\n1\n1440\n1\n1 1 1 1 1 1 1 1 1 1 1 1\n0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 "
           "0.3\n"
           "1.0\netp.asc\n0\netp.txt 0\netr.asc\n0\netr.txt 0\nevap.asc\n0\nevap.txt 0\nevar.asc\n0\nevar.txt 0\n"
           "evrs.asc\n0\nevrs.txt 0\neip.asc\n0\neip.txt 0\nrgex.txt 0\n0.23 0.52 0.25 0\n"
           "0.072 -0.808 1.749 -0.239\n0.75 0.05\n3000\n4 5 6 7 7 7 7 7 6 5 4 4\n0.6 0.0\ncloud.txt 0\n\n";
}

// Interception method 1 and the soil model with infiltration (four
// subbasin parameters in one column), nothing written.
std::string waterSectionsText() {
    std::string text =
        "[interception_model]\n1\n1440\n1\ntf.asc\n0\ntf.txt 0\nei.asc\n0\nei.txt 0\nsi.asc\n0\n"
        "si.txt 0\n0.2\n0\n[soil_model]\n1\n1440\n2\n";
    for (const char* name : {"sd", "suz", "sif", "sbia", "nfkia", "ssp", "qd", "qi"})
        text += std::string(name) + ".asc\n0\n";
    text += "peak.asc\n";
    for (int s = 0; s < 9; ++s) text += "stat.txt 0\n";
    text += "1\n0.03\n0.0001\n1\n12\n20\n48\n480\n0.01\n0.1\n5\n1\n8\n0.3\n0.1\n0\nstorage.ftz\n";
    return text + "[infiltration_model]\n1\n1440\ninfex.asc\n0\ninfex.txt 0\nsat.asc\n0\n0.3\n";
}

// The grid table and settings of a square catchment of one zone with the
// forcing and vegetation grids the step reads.
class Catchment {
public:
    // With `vertical` also the interception and soil models and the grids
    // they read.
    explicit Catchment(int layers, bool vertical = false)
        : layers_(layers),
          directory_(makeBenchDirectory("korvo_etp_bench_")),
          diagnostics_(console_, directory_ + "/diag.xml", 0) {
        grids_.add("zones", 1, [](int, int) { return 1.0; });
        grids_.add("elevation", 2, [](int r, int c) { return 400.0 + 0.5 * r + 0.3 * c; });
        for (const char* name : {"RelCellArea"}) grids_.add(name, 0, [](int, int) { return 1.0; });
        grids_.add("temperature", 0, [](int r, int c) { return 15.0 + 0.002 * (r - c); });
        grids_.add("temperature_night", 0, [](int r, int) { return 10.0 + 0.001 * r; });
        grids_.add("global_radiation", 0, [](int r, int c) { return 5000.0 + ((r + c) % 100); });
        grids_.add("air_humidity", 0, [](int, int c) { return 0.5 + 0.0002 * c; });
        grids_.add("wind_speed", 0, [](int r, int) { return 1.0 + 0.002 * r; });
        grids_.add("albedo", 0, [](int, int) { return 0.2; });
        grids_.add("SurfaceEvaporationResistance", 0, [](int, int) { return 150.0; });
        if (layers > 1) grids_.add("landuse", 0, [](int, int) { return 1.0; });
        for (int k = 1; k <= layers; ++k) {
            const std::string n = std::to_string(k);
            grids_.add("landuse" + n, 0, [](int, int) { return 1.0; });
            grids_.add("leaf_area_index" + n, 0, [k](int r, int) { return 4.0 / k + 0.001 * (r % 7); });
            grids_.add("root_depth" + n, 0, [](int, int) { return 0.5; });
            grids_.add("vegetation_coverage_degree" + n, 0, [](int, int) { return 0.9; });
            grids_.add("SurfaceCanopyResistance" + n, 0, [](int, int) { return 70.0; });
            grids_.add("SurfaceIntercepResistance" + n, 0, [](int, int) { return 10.0; });
            grids_.add("RoughnessLength" + n, 0, [k](int, int) { return 0.5 / k; });
        }
        if (vertical) {
            grids_.add("zonegrid_soilmodel", 0, [](int, int) { return 1.0; });
            grids_.add("hydraulic_conductivity", 0, [](int, int) { return 2e-6; });
            grids_.add("topographic_faktor", 0,
                       [](int r, int c) { return 5.0 + 4.0 * std::fabs(std::sin(r * 0.01) * std::cos(c * 0.013)); });
            grids_.add("soil_storage", 0, [](int, int) { return 0.6; });
            grids_.add("available_soil_moisture", 0, [](int, int) { return 120.0; });
            grids_.add("soil_types", 0, [](int, int) { return 1.0; });
            grids_.add("fillable_porosity", 0, [](int, int) { return 0.15; });
            grids_.add("flow_times", 0, [](int r, int c) { return (r % 500 + c % 500) * 200.0; });
            grids_.add("precipitation", 0, [](int, int) { return 0.0; });
        }
        // Fillable porosity (35 - 20) * 0.01 = 0.15, suction 200 [mm].
        soil_ = {SoilEntry(1), SoilEntry(1, "loam", 20.0, 35.0, 1e-5, 200.0)};
        tables_.soil = soil_.data();
        landuse_.resize(2);
        landuse_[0].code = 1;
        multilayer_.resize(2);
        multilayer_[0].code = 1;
        multilayer_[1].layerCount = layers;

        oneZone_.configure(grids_.registry(), kSize, 24, directory_);
        tables_.landuse = landuse_.data();
        if (layers > 1) tables_.multilayerLanduse = multilayer_.data();
        std::ofstream(settings_.internFileName) << sectionText() << (vertical ? waterSectionsText() : "");

        try {
            model_ = std::make_unique<Evapotranspiration>(&diagnostics_, settings_, tables_, nullptr, 0);
            if (vertical) {
                const std::filesystem::path previous = std::filesystem::current_path();
                std::filesystem::current_path(directory_);  // "modell.log" goes here
                interception_ = std::make_unique<Interception>(&diagnostics_, settings_, tables_, nullptr, 0);
                soil_model_ = std::make_unique<Infiltration>(&diagnostics_, settings_, tables_, nullptr, 0);
                std::filesystem::current_path(previous);
                soil_model_->selectInputGrid(false);
                soil_model_->setActive(1);
                model_->connectSoilStorage();
            }
        } catch (int code) {
            std::fprintf(stderr, "set-up failed (%d):\n%s\n", code, console_.str().c_str());
            std::exit(1);
        }
    }
    ~Catchment() {
        soil_model_.reset();
        interception_.reset();
        model_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

    Evapotranspiration& model() { return *model_; }

    // The potential evapotranspiration of a day, after the temperatures of
    // the day before got back their values before the daily cycle, as the
    // run does before every step.
    void potentialStep(int day) {
        grids_.registry()->inPlaceAdjustments.restore();
        model_->computePotentialEvapotranspiration(StepDate{2020, 6, day, 24});
    }

    // One daily step of the whole vertical column, a storm every second day.
    void verticalStep(int day) {
        const double rain = day % 2 == 0 ? 30.0 : 2.0;
        Grid p = grids_.grid("precipitation");
        for (int r = 1; r <= kSize; ++r) std::fill(&p[r][1], &p[r][kSize] + 1, rain);
        potentialStep(day);
        model_->computeSnowEvaporation(StepDate{2020, 6, day, 24});
        interception_->timeStep(StepDate{2020, 6, day, 24});
        soil_model_->timeStep(StepDate{2020, 6, day, 24});
        model_->computeRealEvapotranspiration(StepDate{2020, 6, day, 24});
    }
    // Bytes of the vertical step per cell: potential evapotranspiration as
    // above; precipitation written 8; interception: input, land use, LAI,
    // cover, potentials P and Q read, storage read and written, E, T, P
    // written, and the cell's E0, S0, T0, P0 written (14 x 8); the soil with
    // infiltration 348 (soil bench); real evapotranspiration: land use,
    // nFK, potentials, interception and snow evaporation read, soil moisture
    // read and written, the two real grids and the total written (10 x 8).
    double verticalBytesPerCell() const { return bytesPerCell() + 8.0 + 14 * 8.0 + 348.0 + 10 * 8.0; }

    // Bytes the step reads and writes per cell: the inputs (two temperatures
    // read and written, and kept aside before the daily cycle and put back
    // before the next step: 4 reads, 4 writes), "SSDTemp" read and written,
    // six vegetation grids per layer and the results of every layer and of
    // the cell.
    double bytesPerCell() const {
        const int reads = 9 + 4 + 6 * layers_ + (layers_ > 1 ? 1 + (layers_ - 1) : 0);
        const int writes = 2 + 4 + 1 + 3 * (layers_ + 1) + 5;
        return 8.0 * (reads + writes);
    }

private:
    int layers_;
    std::string directory_;
    BenchGrids grids_{kSize};
    std::vector<LanduseEntry> landuse_;
    std::vector<MultilayerLanduseEntry> multilayer_;
    std::vector<SoilEntry> soil_;
    OneZoneSettings oneZone_;
    HandOverSettings& settings_ = oneZone_.settings();
    ParameterTables tables_;
    std::ostringstream console_;
    DiagnosticsStream diagnostics_;
    std::unique_ptr<Evapotranspiration> model_;
    std::unique_ptr<Interception> interception_;
    std::unique_ptr<Infiltration> soil_model_;
};

void PenmanMonteithStep(benchmark::State& state) {
    const int layers = static_cast<int>(state.range(0));
    Catchment catchment(layers);
    int day = 1;
    for (auto _ : state) {
        catchment.potentialStep(day);
        day = day % 30 + 1;
    }
    const double cellSteps = static_cast<double>(kSize) * kSize * static_cast<double>(state.iterations());
    state.counters["cell-steps/s"] = benchmark::Counter(cellSteps, benchmark::Counter::kIsRate);
    state.counters["bound cell-steps/s"] = triadBandwidth() / catchment.bytesPerCell();
    state.counters["bytes/cell"] = catchment.bytesPerCell();
}

}  // namespace

void VerticalStep(benchmark::State& state) {
    Catchment catchment(1, true);
    int day = 1;
    for (auto _ : state) {
        catchment.verticalStep(day);
        day = day % 30 + 1;
    }
    const double cellSteps = static_cast<double>(kSize) * kSize * static_cast<double>(state.iterations());
    state.counters["cell-steps/s"] = benchmark::Counter(cellSteps, benchmark::Counter::kIsRate);
    state.counters["bound cell-steps/s"] = triadBandwidth() / catchment.verticalBytesPerCell();
    state.counters["bytes/cell"] = catchment.verticalBytesPerCell();
}

BENCHMARK(PenmanMonteithStep)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(VerticalStep)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
