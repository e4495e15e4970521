// The warm-start file as the routing reads it: its routing section (channel
// buffers, sub-channel outflows, reservoirs with their running averages) and
// the further state behind it (read positions, held water, the observed
// window, the inflows in transit), then one step on the state it restored.
// The input is the file "storage.ftz". The routing is built anew for every
// input: subbasins 1 to 5 of one cell of 1 km2 each, hourly steps from
// 1.1.2020, subbasin 2 with a channel and a reservoir (running average over
// 3 h), subbasin 4 with a channel, a channel joining two subbasins and a
// constant inflow, compared with an observed discharge file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../tests/support/subbasin_row.h"
#include "framework/hydrology/tracer_substance.h"
#include "framework/output/statistic_file_record.h"
#include "framework/run/ctrl_c_handler.h"
#include "framework/run/hand_over_settings.h"
#include "fuzz_support.h"
#include "routing/routing_model.h"

namespace {

constexpr int kSubbasins = 5;

const char kChannel[] = "(kh = 2, kv = 5, Bm = 4, Bv = 20, Tm = 0.3, Mm = 30, Mv = 15, I = 0.01, L = 1000, AE = 1)";

std::string routingSection() {
    return std::string(
               "[routing_model]\n1 switch\n60 step\n1 10000 5 2\nqstat.txt 2001\nobserved.txt\n"
               "1 descriptors\n4 1\n0 offset\n") +
           "TG 2 (AE = 2, AT = 1)\nOL 1 " + kChannel +
           "\nSP 1 (file = sp1.txt V0 = 20000 C0 = 0 0 0 0 0 0 0 0 0 UseRunningAvg = 3)\n"
           "TG 4 (AE = 5, AT = 2)\nOL 2 " +
           kChannel + "\nSUMTRIB 3 & 5 " + kChannel + "\nZL 1 (mode = constant 0.5) " + kChannel +
           "\n\n[abstraction_rule_reservoir_1]\n0\n\n";
}

std::string observedDischarge() {
    std::string text = "observed discharge [m3/s]\nYYYY MM DD HH outlet\n";
    for (int hour = 0; hour < 48; ++hour)
        text += "2020 1 " + std::to_string(1 + hour / 24) + " " + std::to_string(hour % 24) + " 0.5\n";
    return text;
}

// The routing on its row of subbasins, wired as a run wires it.
struct RoutingRun {
    explicit RoutingRun(DiagnosticsStream* diagnostics) {
        row.handOver(settings);
        settings.internFileName = "run.ctl.intern";
        runoffRows.assign(2, std::vector<double>(kSubbasins + 2, 1.5));
        for (auto& r : runoffRows) runoff.push_back(r.data());
        routing = std::make_unique<RoutingModel>(diagnostics, settings, records.data(), kStatisticFileRecordNumber, 0,
                                                 tracers.data());
        routing->initLakeGrids(false);
        routing->setSubbasinRunoff(runoff.data());
        routing->initRouting();
        routing->setActive(1);
    }

    korvo_test::SubbasinRow row{{1, 2, 3, 4, 5}};
    HandOverSettings settings;
    std::vector<StatisticFileRecord> records = std::vector<StatisticFileRecord>(kStatisticFileRecordTableSize);
    std::vector<TracerSpec> tracers = std::vector<TracerSpec>(1);
    std::vector<std::vector<double>> runoffRows;
    std::vector<double*> runoff;
    std::unique_ptr<RoutingModel> routing;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    korvo_fuzz::FreshDirectory directory("warm_start");
    korvo_fuzz::writeBytes("run.ctl.intern", routingSection());
    korvo_fuzz::writeBytes("observed.txt", observedDischarge());
    korvo_fuzz::writeBytes("storage.ftz", korvo_fuzz::asText(data, size));
    korvo_fuzz::QuietDiagnostics diag;
    // The routing itself must build: a failure here ends the harness.
    RoutingRun run(diag.get());
    int code = 0;
    try {
        run.routing->readStorageSection("storage.ftz", 1);
        run.routing->timeStep(StepDate{2020, 1, 1, 1});
    } catch (int thrown) {
        code = thrown;  // a file that the reader refuses: its FATAL entry and exit code
    }
    korvo_fuzz::noteOutcome(code);
    restoreDefaultCtrlC();
    return 0;
}
