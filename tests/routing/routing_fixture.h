// A routing submodel built directly on a row of subbasins (SubbasinRow: one
// cell of 1 km2 per subbasin code, so every subbasin has the same area), the
// intern file written by the test, and a subbasin runoff array the test
// fills.
#ifndef KORVO_TESTS_ROUTING_ROUTING_FIXTURE_H
#define KORVO_TESTS_ROUTING_ROUTING_FIXTURE_H

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "../framework/framework_test_support.h"
#include "framework/grids/grid_registry.h"
#include "framework/hydrology/tracer_substance.h"
#include "framework/output/statistic_file_record.h"
#include "framework/run/hand_over_settings.h"
#include "routing/routing_model.h"
#include "support/subbasin_row.h"
#include "support/test_files.h"

namespace korvo_test {

// Ten channel values: kh, kv [h], Bm, Bv, Tm [m], Mm, Mv, slope, L [m], AE [km2].
inline std::string channelValues(double kh, double kv, double Bm, double Bv, double Tm, double Mm, double Mv,
                                 double slope, double L, double AE) {
    return "(kh = " + std::to_string(kh) + ", kv = " + std::to_string(kv) + ", Bm = " + std::to_string(Bm) +
           ", Bv = " + std::to_string(Bv) + ", Tm = " + std::to_string(Tm) + ", Mm = " + std::to_string(Mm) +
           ", Mv = " + std::to_string(Mv) + ", I = " + std::to_string(slope) + ", L = " + std::to_string(L) +
           ", AE = " + std::to_string(AE) + ")";
}

// The head of "[routing_model]" up to the R-square offset.
struct RoutingHead {
    int moduleSwitch = 1;
    int step = 60;
    std::string ladder = "1 10000 20 1";  // qmin qmax intervals nSub
    std::string statistic = "qstat.txt 2001";
    std::string observed = "none.txt";
    std::vector<std::pair<int, int>> columns;  // subbasin code, observed column
    int offset = 0;

    std::string text() const {
        std::string t = "[routing_model]\n" + std::to_string(moduleSwitch) + " switch\n" + std::to_string(step) +
                        " step\n" + ladder + "\n" + statistic + "\n" + observed + "\n" +
                        std::to_string(columns.size()) + " descriptors\n";
        for (const auto& c : columns) t += std::to_string(c.first) + " " + std::to_string(c.second) + "\n";
        return t + std::to_string(offset) + " offset\n";
    }
};

class RoutingFixture {
public:
    // codes: the subbasin code of each cell, west to east.
    explicit RoutingFixture(std::vector<double> codes = {1, 2, 3, 4}) : row(codes), working_(dir.path()) {
        row.handOver(settings);
        settings.DefaultOutputDirectory = dir.path() + "/";
        runoffRows_.assign(2, std::vector<double>(codes.size() + 2, 0.0));
        for (auto& r : runoffRows_) runoffPointers_.push_back(r.data());
    }

    // Builds the routing from the intern file `text`; returns the thrown code, or -1.
    int build(const std::string& text) {
        settings.internFileName = dir.file("run.ctl.intern");
        writeFile(settings.internFileName, text);
        routing.reset();
        return thrownCode([&] {
            routing =
                std::make_unique<RoutingModel>(diag.stream(), settings, records.data(), kStatisticFileRecordNumber,
                                               static_cast<int>(tracers.size()) - 1, tracers.data());
        });
    }
    // build, then the wiring calls of a run; -1 on success.
    int start(const std::string& text) {
        const int code = build(text);
        if (code != -1) return code;
        return thrownCode([&] {
            routing->initLakeGrids(false);
            routing->setSubbasinRunoff(runoff());
            routing->initRouting();
            routing->setActive(1);
        });
    }
    // The runoff of subbasin index i [mm per step].
    double& runoffOf(int i) { return runoffRows_[0][static_cast<std::size_t>(i)]; }
    Grid runoff() { return runoffPointers_.data(); }
    std::string console() const { return diag.console(); }

    TempDir dir;
    SubbasinRow row;
    GridRegistry& table = row.table;
    HandOverSettings settings;
    CapturedDiagnostics diag;
    std::vector<StatisticFileRecord> records = std::vector<StatisticFileRecord>(kStatisticFileRecordTableSize);
    // Element 0 unused; tracers 1.. (none unless a test adds them).
    std::vector<TracerSpec> tracers = std::vector<TracerSpec>(1);
    std::unique_ptr<RoutingModel> routing;

private:
    WorkingDir working_;
    std::vector<std::vector<double>> runoffRows_;
    std::vector<double*> runoffPointers_;
};

}  // namespace korvo_test

#endif
