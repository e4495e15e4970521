// Throughput of the potential-evapotranspiration step (Penman-Monteith on
// daily steps with a day and a night part, global radiation through the
// radiation model) on 1000 x 1000 cells, with one and with two vegetation
// layers. Each benchmark reports cell-steps per second ("cell-steps/s") and,
// beside it, the bound that memory bandwidth alone would set: the bytes the
// step reads and writes per cell divided into the bandwidth of a streaming
// triad measured in the same program ("bound cell-steps/s").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "memory_bandwidth.h"
#include "controlfile/landuse_entry.h"
#include "controlfile/multilayer_landuse_entry.h"
#include "evaporation/verdunstungsmodellklasse.h"
#include "framework/diagnostics_stream.h"
#include "framework/grid_table_entry.h"
#include "framework/hand_over_settings.h"

namespace {

constexpr int kSize = 1000;  // rows and columns

std::string sectionText() {
    return "[evapotranspiration]\n1\n1440\n1\n1 1 1 1 1 1 1 1 1 1 1 1\n0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3\n"
           "1.0\netp.asc\n0\netp.txt 0\netr.asc\n0\netr.txt 0\nevap.asc\n0\nevap.txt 0\nevar.asc\n0\nevar.txt 0\n"
           "evrs.asc\n0\nevrs.txt 0\neip.asc\n0\neip.txt 0\nrgex.txt 0\n0.23 0.52 0.25 0\n"
           "0.072 -0.808 1.749 -0.239\n0.75 0.05\n3000\n4 5 6 7 7 7 7 7 6 5 4 4\n0.6 0.0\ncloud.txt 0\n\n";
}

// The grid table and settings of a square catchment of one zone with the
// forcing and vegetation grids the step reads.
class Catchment {
public:
    explicit Catchment(int layers)
        : layers_(layers), directory_(makeDirectory()), diagnostics_(console_, directory_ + "/diag.xml", 0) {
        add("zones", 1, [](int, int) { return 1.0; });
        add("elevation", 2, [](int r, int c) { return 400.0 + 0.5 * r + 0.3 * c; });
        for (const char* name : {"RelCellArea"}) add(name, 0, [](int, int) { return 1.0; });
        add("temperature", 0, [](int r, int c) { return 15.0 + 0.002 * (r - c); });
        add("temperature_night", 0, [](int r, int) { return 10.0 + 0.001 * r; });
        add("global_radiation", 0, [](int r, int c) { return 5000.0 + ((r + c) % 100); });
        add("air_humidity", 0, [](int, int c) { return 0.5 + 0.0002 * c; });
        add("wind_speed", 0, [](int r, int) { return 1.0 + 0.002 * r; });
        add("albedo", 0, [](int, int) { return 0.2; });
        add("SurfaceEvaporationResistance", 0, [](int, int) { return 150.0; });
        if (layers > 1) add("landuse", 0, [](int, int) { return 1.0; });
        for (int k = 1; k <= layers; ++k) {
            const std::string n = std::to_string(k);
            add("landuse" + n, 0, [](int, int) { return 1.0; });
            add("leaf_area_index" + n, 0, [k](int r, int) { return 4.0 / k + 0.001 * (r % 7); });
            add("root_depth" + n, 0, [](int, int) { return 0.5; });
            add("vegetation_coverage_degree" + n, 0, [](int, int) { return 0.9; });
            add("SurfaceCanopyResistance" + n, 0, [](int, int) { return 70.0; });
            add("SurfaceIntercepResistance" + n, 0, [](int, int) { return 10.0; });
            add("RoughnessLength" + n, 0, [k](int, int) { return 0.5 / k; });
        }
        landuse_.resize(2);
        landuse_[0].code = 1;
        multilayer_.resize(2);
        multilayer_[0].code = 1;
        multilayer_[1].layerCount = layers;

        rowRange_.assign(kSize + 1, RowRange{1, kSize});
        zoneTable_[0].areaFraction = kSize * kSize / 1e4;
        zoneTable_[1] = {1.0 * kSize * kSize, 1.0 * kSize * kSize, 1, 1.0, 1.0 * kSize * kSize};
        settings_.gridTable = table_.entries();
        settings_.zoneTable = zoneTable_;
        settings_.zoneCount = 1;
        settings_.maxZoneCode = 1;
        settings_.codeToZone = codeToZone_;
        settings_.rowRange = rowRange_.data();
        settings_.ncols = settings_.nrows = kSize;
        settings_.firstRow = 1;
        settings_.lastRow = kSize;
        settings_.cellsize = 100.0;
        settings_.outputControl = 1000000;
        settings_.latitude = 47.0;
        settings_.longitude = 9.5;
        settings_.referenceMeridian = 15.0;
        settings_.startYear = settings_.endYear = 2020;
        settings_.startMonth = settings_.endMonth = settings_.startDay = 1;
        settings_.endDay = 31;
        settings_.startHour = settings_.endHour = 24;
        settings_.landuseTable = landuse_.data();
        if (layers > 1) settings_.multilayerLanduseTable = multilayer_.data();
        settings_.DefaultOutputDirectory = settings_.InitialStateDirectory = directory_ + "/";
        settings_.internFileName = directory_ + "/run.ctl.intern";
        std::ofstream(settings_.internFileName) << sectionText();

        int error = 0;
        try {
            model_ = std::make_unique<verdunstungsmodellklasse>(error, &diagnostics_, settings_, nullptr, 0);
        } catch (int code) {
            std::fprintf(stderr, "set-up failed (%d):\n%s\n", code, console_.str().c_str());
            std::exit(1);
        }
    }
    ~Catchment() {
        model_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

    verdunstungsmodellklasse& model() { return *model_; }

    // Bytes the step reads and writes per cell: the inputs (two temperatures
    // read and written), "SSDTemp" read and written, six vegetation grids
    // per layer and the results of every layer and of the cell.
    double bytesPerCell() const {
        const int reads = 9 + 6 * layers_ + (layers_ > 1 ? 1 + (layers_ - 1) : 0);
        const int writes = 2 + 1 + 3 * (layers_ + 1) + 5;
        return 8.0 * (reads + writes);
    }

private:
    static std::string makeDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvo_etp_bench_XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return pattern;
    }

    template <class F>
    void add(const std::string& name, int index, F value) {
        auto& cells = cells_[name];
        cells.assign(static_cast<std::size_t>(kSize + 1) * (kSize + 1), 0.0);
        auto& rows = rows_[name];
        rows.assign(kSize + 1, nullptr);
        for (int r = 1; r <= kSize; ++r) {
            rows[static_cast<std::size_t>(r)] = cells.data() + static_cast<std::size_t>(r) * (kSize + 1);
            for (int c = 1; c <= kSize; ++c) rows[static_cast<std::size_t>(r)][c] = value(r, c);
        }
        if (index == 0) index = firstFreeGridIndex(table_.entries());
        GridTableEntry& entry = table_[index];
        entry.gridName = name;
        entry.fileName = name;
        entry.grid = rows.data();
        entry.firstRow = 1;
        entry.lastRow = kSize;
    }

    int layers_;
    std::string directory_;
    GridTable table_;
    std::map<std::string, std::vector<double>> cells_;
    std::map<std::string, std::vector<double*>> rows_;
    std::vector<LanduseEntry> landuse_;
    std::vector<MultilayerLanduseEntry> multilayer_;
    ZoneRecord zoneTable_[2] = {};
    int codeToZone_[2] = {0, 1};
    std::vector<RowRange> rowRange_;
    HandOverSettings settings_;
    std::ostringstream console_;
    DiagnosticsStream diagnostics_;
    std::unique_ptr<verdunstungsmodellklasse> model_;
};

void PenmanMonteithStep(benchmark::State& state) {
    const int layers = static_cast<int>(state.range(0));
    Catchment catchment(layers);
    int day = 1;
    for (auto _ : state) {
        catchment.model().computePotentialEvapotranspiration(24, day, 6, 2020);
        day = day % 30 + 1;
    }
    const double cellSteps = static_cast<double>(kSize) * kSize * static_cast<double>(state.iterations());
    state.counters["cell-steps/s"] = benchmark::Counter(cellSteps, benchmark::Counter::kIsRate);
    state.counters["bound cell-steps/s"] = triadBandwidth() / catchment.bytesPerCell();
    state.counters["bytes/cell"] = catchment.bytesPerCell();
}

}  // namespace

BENCHMARK(PenmanMonteithStep)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
