// Throughput of the discharge routing: one routing step of a catchment of
// 1000 subbasins in a binary tree (subbasin i flows into subbasin i / 2),
// each inner subbasin a routing section with two OL channels, three
// sub-intervals per step. Reports subbasin-steps per second.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "../tests/support/subbasin_row.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/output/statistic_file_record.h"
#include "framework/run/hand_over_settings.h"
#include "routing/routing_model.h"

namespace {

constexpr int kSubbasins = 1000;

class RoutingCatchment {
public:
    RoutingCatchment() : diagnostics_(console_, directory_ + "/diag.xml", 0) {
        // The w-q tables go to the working directory.
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(directory_);
        row_.handOver(settings_);
        settings_.DefaultOutputDirectory = directory_ + "/";
        settings_.internFileName = directory_ + "/run.ctl.intern";
        std::ofstream(settings_.internFileName) << controlText();
        routing_ =
            std::make_unique<RoutingModel>(&diagnostics_, settings_, records_.data(), kStatisticFileRecordNumber);
        runoff_.assign(2, std::vector<double>(kSubbasins + 2, 1.0));
        for (auto& row : runoff_) runoffRows_.push_back(row.data());
        routing_->initLakeGrids(false);
        routing_->setSubbasinRunoff(runoffRows_.data());
        routing_->initRouting();
        routing_->setActive(1);
    }
    ~RoutingCatchment() {
        routing_.reset();
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

    // A storm moving across the catchment: runoff [mm per step] of every subbasin.
    void setRunoff(int step) {
        for (int i = 1; i <= kSubbasins; ++i)
            runoff_[0][static_cast<std::size_t>(i)] = 0.5 + 4.0 * std::pow(std::sin(0.01 * step + 0.003 * i), 8);
    }
    RoutingModel& routing() { return *routing_; }

private:
    static std::string newDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvo_routing_bench_XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return pattern;
    }
    static std::vector<double> subbasinCodes() {
        std::vector<double> codes;
        for (int c = 1; c <= kSubbasins; ++c) codes.push_back(c);
        return codes;
    }
    static std::string controlText() {
        std::ostringstream text;
        text << "[routing_model]\n1\n60\n1 10000 30 3\nqstat.txt 0\nnone.txt\n0\n0\n";
        // Upstream sections first.
        for (int j = kSubbasins / 2; j >= 1; --j) {
            text << "TG " << j << " (AE = 1, AT = 1)\n";
            for (int child : {2 * j, 2 * j + 1})
                if (child <= kSubbasins)
                    text << "OL " << child << " (kh = 3, kv = 8, Bm = 6, Bv = 40, Tm = 0.8, Mm = 30, Mv = 15, "
                         << "I = 0.005, L = 4000, AE = 2)\n";
        }
        text << "\n";
        return text.str();
    }

    std::ostringstream console_;
    std::string directory_ = newDirectory();
    DiagnosticsStream diagnostics_;
    std::filesystem::path previous_;
    korvo_test::SubbasinRow row_{subbasinCodes()};
    HandOverSettings settings_;
    std::vector<StatisticFileRecord> records_ = std::vector<StatisticFileRecord>(kStatisticFileRecordTableSize);
    std::unique_ptr<RoutingModel> routing_;
    std::vector<std::vector<double>> runoff_;
    std::vector<double*> runoffRows_;
};

void RoutingStepOfATree(benchmark::State& state) {
    RoutingCatchment catchment;
    int step = 0;
    for (auto _ : state) {
        catchment.setRunoff(step);
        catchment.routing().timeStep(StepDate{2020, 1, 1, step % 24});
        ++step;
    }
    benchmark::DoNotOptimize(catchment.routing().flows().I(0, 1));
    state.counters["subbasin-steps/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kSubbasins, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(RoutingStepOfATree)->Unit(benchmark::kMicrosecond);
