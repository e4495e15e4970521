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
constexpr const char* kCellValues = "(cell values of ";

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
    for (int i = 1; i <= n; ++i) {
        const std::size_t z = static_cast<std::size_t>(i);
        file.print("%.17g %.17g %.17g (SDmean, QBB and QD inflow[%d])\n", state_.SDmean[z], state_.QBB[z],
                   state_.QDinflow[z], i);
    }
    const auto writeCells = [&](const std::string& label, Grid grid) {
        file.print("%ld\t%s%s)\n", cells_.cells.count(), kCellValues, label.c_str());
        cells_.cells.forEach([&](int r, int c) { file.printState(grid[r][c], '\t'); });
        file.print("\n");
    };
    writeCells("soil_storage_old", state_.SBold.get());
    for (std::size_t layer = 0; layer < grids_.rootDepth.size(); ++layer)
        writeCells(rootDepthName(layer), grids_.rootDepth[layer]);
    writeCells("available_soil_moisture", grids_.nFK);
    writeStorageExtras(file);
    file.print("\n");
    file.closeWriting();
}

void SoilModel::writeStorageExtras(WarmStartFile&) {}

void SoilModel::readStorageExtras(const std::string&, const std::vector<double>&) {
    // Values of a part built after the soil set-up (the infiltration model
    // reads the section again once its grids exist).
}

void SoilModel::readStorageSection() {
    WarmStartFile file(diagnostics, parameters_->storageFileName, services.run.output.InitialStateDirectory,
                       services.run.output.DefaultOutputDirectory);
    file.openForReading(true);
    file.findSection("soil_model", true);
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
    std::string rest;
    if (!file.readLine(rest) || rest.find(kContinuation) == std::string::npos) return;
    for (int i = 1; i <= n; ++i) {
        const std::size_t z = static_cast<std::size_t>(i);
        const std::vector<double> values =
            file.readLabelled("(SDmean, QBB and QD inflow[" + std::to_string(i) + "])", 3);
        state_.SDmean[z] = values[0];
        state_.QBB[z] = file.amount("QBB", values[1]);
        state_.QDinflow[z] = file.amount("QD inflow", values[2]);
    }
    std::string line;
    while (file.readLine(line)) {
        const std::size_t at = line.find(kCellValues);
        if (at == std::string::npos) break;  // the empty line that ends the section
        const std::size_t nameStart = at + std::string(kCellValues).size();
        const std::string label = line.substr(nameStart, line.find(')', nameStart) - nameStart);
        const int count = file.listCount(line, label);
        if (count != cells_.cells.count())
            file.reportMismatch("number of cells of " + label, cells_.cells.count(), count);
        // The whole list against its count and its line: a value too few or
        // too many ends the run instead of shifting the cells behind it.
        const std::vector<double> values = file.readList(label, count);
        Grid grid = label == "soil_storage_old"          ? state_.SBold.get()
                    : label == "available_soil_moisture" ? grids_.nFK
                                                         : nullptr;
        for (std::size_t layer = 0; layer < grids_.rootDepth.size() && !grid; ++layer)
            if (label == rootDepthName(layer)) grid = grids_.rootDepth[layer];
        // Field capacity and root depths divide in the step: a value the
        // step cannot use ends the run here.
        const SoilGridRange* range = label == "available_soil_moisture"    ? &kFieldCapacityRange
                                     : label != "soil_storage_old" && grid ? &kRootDepthRange
                                                                           : nullptr;
        std::size_t next = 0;
        if (grid)
            cells_.cells.forEach([&](int r, int c) {
                const double value = file.amount(label, values[next++], services.run.nodata);
                if (range && value != services.run.nodata && !range->holds(value))
                    failWithEntry(diagnostics, exit_code::kWarmStartContent,
                                  "FATAL: error in storage file content reading ", label, ": ", value, " at row ", r,
                                  ", column ", c, " of ", file.readPath(), "; accepted: ", range->accepted);
                grid[r][c] = value;
            });
        else
            readStorageExtras(label, values);
    }
}
