// The soil section of the warm-start file. After the laid-out lines (the
// subbasin codes, the parameter rows compared on reading, per subbasin the
// flow-travel-time zones and QD) come the further labelled lines that a
// continuous run carries from one step to the next: per subbasin the mean
// deficit after its update, the delayed-baseflow outflow and the direct-flow
// inflow, and per model cell the soil moisture of the previous step, the root
// depth of every layer and the available soil moisture of the root zone (the
// land-use update of the next day moves root-zone water from yesterday's root
// zone to today's), and the infiltration model's saturation marker. A reader
// takes them when present; a file without them restores the zones and QD only. Values are written
// with round-trip precision, so a split run continues exactly.
#include <cstdlib>
#include <functional>
#include <string>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/run/warm_start_file.h"
#include "framework/text/number_text.h"
#include "soil/soil_definitions.h"
#include "soil/soil_model.h"

namespace {

// The grid of the root depth of layer index `layer` (0 the first layer).
std::string rootDepthName(std::size_t layer) { return "root_depth" + std::to_string(layer + 1); }

constexpr const char* kContinuation = "continuation state of the soil model";

}  // namespace

void SoilModel::writeStorageSection(bool startNewFile) {
    WarmStartFile file(diagnostics, parameters_->storageFileName, services.run.output.InitialStateDirectory,
                       services.run.output.DefaultOutputDirectory);
    file.openForWriting(!startNewFile);
    const int n = subbasins_.count;
    file.print("[soil_model]\n%d (number of subasins)\n", n);
    for (int i = 1; i <= n; ++i) file.print("%.0f\t", parameters_->subbasins.code[static_cast<std::size_t>(i)]);
    file.print("(code)\n");
    for (const ValueDefinition& row : soilParameterRows().rows) {
        if (!row.storedLabel) continue;
        const std::vector<double>& values = *parameterValues(parameters_->subbasins, row.name);
        for (int i = 1; i <= n; ++i) file.printState(values[static_cast<std::size_t>(i)], '\t');
        file.print("%s", row.storedText);
    }
    for (int i = 1; i <= n; ++i) {
        file.print("%d %d (zone %d and maxzeit)\n", i, state_.zones.maxzeit(i), i);
        for (int k = 1; k <= state_.zones.maxzeit(i); ++k) {
            const FlowTimeZone& zone = state_.zones.zone(i, k);
            file.print("%.17g %.17g %.17g %.17g %.17g (zoneFZT.n/.sx/.zonenwert/.rel/.RelCellSum)\n", zone.n, zone.sx,
                       zone.zonenwert, zone.rel, zone.RelCellSum);
        }
        file.print("%.17g (QD[%d])\n", state_.QD[static_cast<std::size_t>(i)], i);
    }
    file.print("%s\n", kContinuation);
    continuationState().write(file);
    file.print("\n");
    file.closeWriting();
}

WarmStartState SoilModel::continuationState() {
    WarmStartState state;
    const double nodata = services.run.nodata;
    const WarmStartState::Accepted any = WarmStartState::anyValue();
    const WarmStartState::Accepted amount = WarmStartState::amount();
    for (int i = 1; i <= subbasins_.count; ++i) {
        const std::size_t z = static_cast<std::size_t>(i);
        state.line("(SDmean, QBB and QD inflow[" + std::to_string(i) + "])",
                   {&state_.SDmean[z], &state_.QBB[z], &state_.QDinflow[z]}, {any, amount, amount});
    }
    const auto cellsOf = [this](Grid grid) {
        return [this, grid](const std::function<void(double&)>& visit) {
            cells_.cells.forEach([&](int r, int c) { visit(grid[r][c]); });
        };
    };
    // Field capacity and root depths divide in the step: a value the step
    // cannot use ends the run here.
    const auto inRange = [nodata](const SoilGridRange& range) {
        return WarmStartState::Accepted{[nodata, range](double v) { return v == nodata || range.holds(v); },
                                        std::string(range.accepted) + ", or nodata"};
    };
    state.cells("soil_storage_old", cellsOf(state_.SBold.get()), WarmStartState::betweenOrNodata(0.0, 1e18, nodata));
    for (std::size_t layer = 0; layer < grids_.rootDepth.size(); ++layer)
        state.cells(rootDepthName(layer), cellsOf(grids_.rootDepth[layer]), inRange(kRootDepthRange));
    state.cells("available_soil_moisture", cellsOf(grids_.nFK), inRange(kFieldCapacityRange));
    declareStorageExtras(state);
    return state;
}

void SoilModel::declareStorageExtras(WarmStartState&) {
    // State of a part built after the soil set-up (the infiltration model
    // reads the section again once its grids exist).
}

void SoilModel::readStorageSection() {
    WarmStartFile file(diagnostics, parameters_->storageFileName, services.run.output.InitialStateDirectory,
                       services.run.output.DefaultOutputDirectory);
    file.openForReading(true);
    file.findSection("[soil_model]", true);
    // Every line is read as exactly its values before its label: a number put
    // in front of a line would otherwise shift the values behind it.
    const int n = subbasins_.count;
    const std::size_t columns = static_cast<std::size_t>(n);
    const auto expectWhole = [&](const std::string& label, double stored, int current) {
        const int whole = file.wholeNumber(stored, label);
        if (whole != current) file.reportMismatch(label, current, whole);
    };
    expectWhole("number of subbasins", file.readLabelled("(number of subasins)", 1)[0], n);
    const std::vector<double> codes = file.readLabelled("(code)", columns);
    for (int i = 1; i <= n; ++i)
        expectWhole("subbasin code", codes[static_cast<std::size_t>(i - 1)],
                    static_cast<int>(parameters_->subbasins.code[static_cast<std::size_t>(i)]));
    for (const ValueDefinition& row : soilParameterRows().rows) {
        if (!row.storedLabel) continue;
        const std::vector<double>& values = *parameterValues(parameters_->subbasins, row.name);
        const std::vector<double> stored = file.readLabelled(trimBlanks(row.storedText), columns);
        for (int i = 1; i <= n; ++i)
            file.compare(row.storedLabel, stored[static_cast<std::size_t>(i - 1)], values[static_cast<std::size_t>(i)]);
    }
    for (int i = 1; i <= n; ++i) {
        const std::string zone = std::to_string(i);
        const std::vector<double> head = file.readLabelled("(zone " + zone + " and maxzeit)", 2);
        expectWhole("actual zone", head[0], i);
        expectWhole("maxzeit of actual subbasin", head[1], state_.zones.maxzeit(i));
        for (int k = 1; k <= state_.zones.maxzeit(i); ++k) {
            const std::vector<double> fields = file.readLabelled("(zoneFZT.n/.sx/.zonenwert/.rel/.RelCellSum)", 5);
            FlowTimeZone& flowZone = state_.zones.zone(i, k);
            flowZone.n = fields[0];
            flowZone.sx = fields[1];
            flowZone.zonenwert = fields[2];
            flowZone.rel = fields[3];
            flowZone.RelCellSum = fields[4];
        }
        state_.QD[static_cast<std::size_t>(i)] = file.amount("QD", file.readLabelled("(QD[" + zone + "])", 1)[0]);
    }
    // The continuation lines of a file written by Korvo, when present.
    if (file.skipLineIf(kContinuation)) continuationState().read(file);
}
