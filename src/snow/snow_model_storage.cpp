// The snow section of the warm-start file: the outflows of the three glacier
// outflow storages of every subbasin and, with dynamic glaciers, the volume
// and reference area of every glacier. The section is found by its key line
// "[snow_model]", and its values are written with round-trip precision.
#include <cmath>
#include <string>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/run/warm_start_file.h"
#include "snow/snow_model.h"

namespace {

// What a glacier outflow of the warm-start file may be (the bound of
// value_range.h).
const char kOutflowRange[] = "0..1e+18 [mm/step]";

}  // namespace

namespace {

const char* const kValueTexts[3] = {"(TG code and Qice_slr value)\n", "(TG code and Qfirn_slr value)\n",
                                    "(TG code and Qsnow_slr value)\n"};

}  // namespace

void SnowModel::readStorageSection(const std::string& storageFile, int readCode) {
    if (!isOn() || storageFile.empty()) return;
    if (readCode == 2 || readCode == 4) {
        // The laid-out codes of the soil section only: the file gets no snow
        // section (finishRun warns when that leaves glacier water out).
        sectionLeftOutCode_ = readCode;
        sectionLeftOutFile_ = storageFile;
        return;
    }
    storageFileName_ = storageFile;
    SnowState& state = state_;
    if (!WarmStartFile::readsSection(WarmStartModel::Snow, readCode) || state.Qice.empty()) return;
    WarmStartFile file(diagnostics, storageFile, services.run.output.InitialStateDirectory,
                       services.run.output.DefaultOutputDirectory);
    const auto coldStart = [&](const std::string& first) {
        writeEntry(diagnostics, first, file.readPath());
        writeEntry(diagnostics, "WARNING: glacier model will be run with cold start initialization values");
    };
    if (!file.openForReading(false)) {
        coldStart("WARNING: in snow/glacier model: error opening storage content file ");
        return;
    }
    // The section starts at its key line: a line whose first word is "[snow_model]".
    std::string line;
    bool found = false;
    while (!found && file.readLine(line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        found = start != std::string::npos && line.compare(start, 12, "[snow_model]") == 0;
    }
    if (!found) {
        coldStart("WARNING: in snow/glacier model: [snow_model] not found in storage content file ");
        file.closeReading();
        return;
    }
    double value = 0.0;
    const int subbasinCount = subbasins_.count;
    if (!file.tryReadValue(value)) reportStoredMismatch("number of subbasins", subbasinCount, value);
    if (value != subbasinCount) reportStoredMismatch("number of subbasins", subbasinCount, value);
    file.readLine(line);
    std::vector<double>* arrays[3] = {&state.Qice, &state.Qfirn, &state.Qsnow};
    for (int i = 1; i <= subbasinCount; ++i)
        for (std::vector<double>* array : arrays) {
            double index = 0.0;
            if (!file.tryReadValue(index) || index != i) reportStoredMismatch("subbasin code", i, index);
            double q = 0.0;
            if (!file.tryReadValue(q, "glacier outflow"))
                file.refuseWord("the glacier outflow of subbasin " + std::to_string(i), kOutflowRange);
            // The outflow of a linear storage cannot be below 0: it would feed
            // the glacier from the river.
            if (q < 0.0)
                failWithEntry(diagnostics, exit_code::kWarmStartContent, "FATAL: ", file.readPath(),
                              ": a glacier outflow of subbasin ", i, " is ", q, " (an outflow is 0 or more)");
            (*array)[static_cast<std::size_t>(i)] = q;
            file.readLine(line);
        }
    if (state.glacier.geometry) readGlacierVolumes(file);
    file.closeReading();
}

// Dynamic glaciers go on with the volume and the reference area of their
// last evaluation: taken from the cells' areas again they would differ by
// the rounding of the area spread over the cells. A section without them
// leaves the values of the cells.
void SnowModel::readGlacierVolumes(WarmStartFile& file) {
    std::string line;
    double count = 0.0;
    if (!file.tryReadValue(count) || !(count >= 0.0)) {
        writeEntry(diagnostics, "WARNING: in snow/glacier model: no glacier volumes in storage content file ",
                   file.readPath(), "; the glaciers start with the volumes of their areas");
        return;
    }
    file.readLine(line);
    for (int k = 0; k < count; ++k) {
        double code = 0.0, volume = 0.0, area = 0.0;
        if (!file.tryReadValue(code, "glacier code") || !file.tryReadValue(volume, "glacier volume") ||
            !file.tryReadValue(area, "glacier area"))
            reportStoredMismatch("glacier volume, line", k + 1, code);
        if (volume < 0.0 || area < 0.0)
            failWithEntry(diagnostics, exit_code::kWarmStartContent, "FATAL: ", file.readPath(), ": glacier ", code,
                          " holds the volume ", volume, " and the area ", area, " (both are amounts: 0 or more)");
        file.readLine(line);
        if (Glacier* g = state_.glacier.geometry->find(static_cast<int>(code))) {
            g->volume = g->oldVolume = volume;
            g->oldArea = area;
        }
    }
}

void SnowModel::writeStorageSection(bool startNewFile) {
    DynamicGlacierState& glacierState = state_.glacier;
    const SnowState& state = state_;
    const int subbasinCount = subbasins_.count;
    WarmStartFile file(diagnostics, storageFileName_, services.run.output.InitialStateDirectory,
                       services.run.output.DefaultOutputDirectory);
    file.openForWriting(!startNewFile);
    file.print("[snow_model]\n%d (number of subasins)\n", subbasinCount);
    const std::vector<double>* arrays[3] = {&state.Qice, &state.Qfirn, &state.Qsnow};
    for (int i = 1; i <= subbasinCount; ++i)
        for (int a = 0; a < 3; ++a) {
            const std::vector<double>& values = *arrays[a];
            const double q = values.empty() ? 0.0 : values[static_cast<std::size_t>(i)];
            file.print("%d\t%.17g%s", i, q, kValueTexts[a]);
        }
    if (glacierState.geometry) {
        file.print("%d (number of glaciers)\n", static_cast<int>(glacierState.geometry->glaciers().size()));
        for (const Glacier& g : glacierState.geometry->glaciers())
            file.print("%d\t%.17g\t%.17g(glacier code, volume [km2 m] and area [km2] of the last evaluation)\n", g.code,
                       g.oldVolume, g.oldArea);
    }
    file.print("\n");
    file.closeWriting();
}

void SnowModel::finishRun(bool& warmStartStarted) {
    if (!isOn() || active == 0) return;
    if (sectionLeftOutCode_ != 0) warnOfGlacierWaterLeftOut();
    if (storageFileName_.empty()) return;
    writeStorageSection(!warmStartStarted);
    warmStartStarted = true;
}

void SnowModel::warnOfGlacierWaterLeftOut() {
    const GlacierParameters& p = parameters_->glacier;
    const SnowState& s = state_;
    if (s.Qice.empty()) return;
    // A linear store of outflow Q [mm/step over the glacier] holds
    // Q e / (1 - e) with e = exp(-1/k); over the glacierized area [cells].
    const auto content = [](double q, double k) {
        const double e = std::exp(-1.0 / k);
        return q * e / (1.0 - e);
    };
    double volume = 0.0;  // [m3]
    for (int l = 1; l <= subbasins_.count; ++l) {
        const std::size_t z = static_cast<std::size_t>(l);
        if (!s.glacierSubbasin[z]) continue;
        const double depth =
            content(s.Qice[z], p.kice_els) + content(s.Qfirn[z], p.kfirn_els) + content(s.Qsnow[z], p.ksnow_els);
        volume += depth * 0.001 * s.glacierArea[z] * services.run.cellsize * services.run.cellsize;
    }
    if (!(volume > 0.0)) return;
    writeEntry(diagnostics, "WARNING: in snow/glacier model: read code ", sectionLeftOutCode_,
               " of [soil_model] writes no snow section to the warm-start file ", sectionLeftOutFile_,
               ": the glacier outflow storages hold ", volume,
               " m3 of water at the end of this run, which a run continued from the file starts without (read "
               "codes 1 and 3 carry them on)");
}

void SnowModel::reportStoredMismatch(const std::string& label, double current, double stored) {
    failWithEntry(
        diagnostics, exit_code::kWarmStartContent, "FATAL: (snow model) error in storage file content reading ", label,
        ":\nvalue in actual control is:   ", current, "\nbut value in storage file is: ", stored, "\nKorvo throws...");
}
