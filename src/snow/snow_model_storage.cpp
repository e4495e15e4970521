// The snow section of the warm-start file: the outflows of the three glacier
// outflow storages of every subbasin and, with dynamic glaciers, the volume
// and reference area of every glacier. The section is found by its key line
// "[snow_model]", and its values are written with round-trip precision.
#include <cmath>
#include <string>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/run/warm_start_file.h"
#include "framework/text/number_text.h"
#include "snow/snow_model.h"

namespace {

const char* const kValueTexts[3] = {"(TG code and Qice_slr value)\n", "(TG code and Qfirn_slr value)\n",
                                    "(TG code and Qsnow_slr value)\n"};
const char kGlacierCount[] = "(number of glaciers)";
const char kGlacierLabel[] = "(glacier code, volume [km2 m] and area [km2] of the last evaluation)";
const char kSnowModel[] = "(snow model) ";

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
    if (!file.findSection("[snow_model]", false)) {
        coldStart("WARNING: in snow/glacier model: [snow_model] not found in storage content file ");
        file.closeReading();
        return;
    }
    // Every line is read as exactly its values before its label: a number put
    // in front of a line would otherwise shift the values behind it.
    const int subbasinCount = subbasins_.count;
    const double count = file.readLabelled("(number of subasins)", 1)[0];
    if (count != subbasinCount) file.reportMismatch("number of subbasins", subbasinCount, count, kSnowModel);
    std::vector<double>* arrays[3] = {&state.Qice, &state.Qfirn, &state.Qsnow};
    for (int i = 1; i <= subbasinCount; ++i)
        for (int a = 0; a < 3; ++a) {
            const std::vector<double> values = file.readLabelled(trimBlanks(kValueTexts[a]), 2);
            if (values[0] != i) file.reportMismatch("subbasin code", i, values[0], kSnowModel);
            // The outflow of a linear storage cannot be below 0: it would feed
            // the glacier from the river.
            (*arrays[a])[static_cast<std::size_t>(i)] =
                file.amount("a glacier outflow of subbasin " + std::to_string(i), values[1]);
        }
    if (state.glacier.geometry) readGlacierVolumes(file);
    file.closeReading();
}

// Dynamic glaciers go on with the volume and the reference area of their
// last evaluation: taken from the cells' areas again they would differ by
// the rounding of the area spread over the cells. A section without them
// leaves the values of the cells.
void SnowModel::readGlacierVolumes(WarmStartFile& file) {
    // The line of the glacier count follows the outflows, or the section ends.
    if (!file.nextLabelIs(kGlacierCount)) {
        writeEntry(diagnostics, "WARNING: in snow/glacier model: no glacier volumes in storage content file ",
                   file.readPath(), "; the glaciers start with the volumes of their areas");
        return;
    }
    const int count = file.wholeNumber(file.readLabelled(kGlacierCount, 1)[0], "number of glaciers");
    if (count < 0) file.reportMismatch("number of glaciers", 0, count, kSnowModel);
    for (int k = 0; k < count; ++k) {
        const std::vector<double> values = file.readLabelled(kGlacierLabel, 3);
        const int code = file.wholeNumber(values[0], "glacier code");
        const std::string glacier = "glacier " + std::to_string(code);
        const double volume = file.amount("the volume of " + glacier, values[1]);
        const double area = file.amount("the area of " + glacier, values[2]);
        if (Glacier* g = state_.glacier.geometry->find(code)) {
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
        file.print("%d %s\n", static_cast<int>(glacierState.geometry->glaciers().size()), kGlacierCount);
        for (const Glacier& g : glacierState.geometry->glaciers())
            file.print("%d\t%.17g\t%.17g%s\n", g.code, g.oldVolume, g.oldArea, kGlacierLabel);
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
