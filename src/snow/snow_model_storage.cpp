// The snow section of the warm-start file: the outflows of the three glacier
// outflow storages of every subbasin and, with dynamic glaciers, the volume
// and reference area of every glacier and the geometry the last evaluation
// left (glacierGeometryState). The section is found by its key line
// "[snow_model]", and its values are written with round-trip precision.
#include <cmath>
#include <functional>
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
// last evaluation (taken from the cells' areas again they would differ by
// the rounding of the area spread over the cells) and with the geometry the
// evaluation left: the fractions and codes of the cells, with those of the
// last evaluation, and the glacierized and glacier-free areas of the
// subbasins. A section without them (written before they were carried)
// leaves the values of the grids, with a WARNING.
void SnowModel::readGlacierVolumes(WarmStartFile& file) {
    // The line of the glacier count follows the outflows, or the section ends.
    if (!file.nextLabelIs(kGlacierCount)) {
        writeEntry(diagnostics, "WARNING: in snow/glacier model: no glacier volumes in storage content file ",
                   file.readPath(), "; the glaciers start with the volumes of their areas");
        return;
    }
    const int count = file.wholeNumber(file.readLabelled(kGlacierCount, 1)[0], "number of glaciers");
    if (count < 0) file.reportMismatch("number of glaciers", 0, count, kSnowModel);
    struct Stored {
        int code;
        double volume, area;
    };
    std::vector<Stored> stored;
    std::vector<int> order;
    for (int k = 0; k < count; ++k) {
        const std::vector<double> values = file.readLabelled(kGlacierLabel, 3);
        const int code = file.wholeNumber(values[0], "glacier code");
        const std::string glacier = "glacier " + std::to_string(code);
        stored.push_back({code, file.amount("the volume of " + glacier, values[1]),
                          file.amount("the area of " + glacier, values[2])});
        order.push_back(code);
    }
    GlacierGeometry& geometry = *state_.glacier.geometry;
    if (glacierGeometryState().read(file))
        geometry.rebuildInOrder(order);
    else
        writeEntry(diagnostics, "WARNING: in snow/glacier model: no glacier geometry in storage content file ",
                   file.readPath(),
                   "; the glaciers start from the fractions and codes of the grids GlacierizedCells and GlacierCodes, "
                   "which a glacier evaluation of the run that wrote the file may have changed");
    for (const Stored& g : stored)
        if (Glacier* glacier = geometry.find(g.code)) {
            glacier->volume = glacier->oldVolume = g.volume;
            glacier->oldArea = g.area;
        }
}

// What a glacier evaluation changes and the next steps and evaluation read:
// per subbasin whether it has glaciers and its glacierized and glacier-free
// area [relative cell areas], per model cell the glacierized fraction and
// the glacier code, and those of the last evaluation.
WarmStartState SnowModel::glacierGeometryState() {
    WarmStartState state;
    state.optionalFromHere();
    SnowState& s = state_;
    for (int i = 1; i <= subbasins_.count; ++i) {
        const std::size_t z = static_cast<std::size_t>(i);
        const std::string subbasin = "[" + std::to_string(i) + "])";
        state.wholeLine("(glacier subbasin " + subbasin, {&s.glacierSubbasin[z]}, WarmStartState::between(0, 1));
        state.line("(glacierized and glacier-free area " + subbasin, {&s.glacierArea[z], &s.glacierFreeArea[z]},
                   WarmStartState::amount());
    }
    const double nodata = services.run.nodata;
    const auto cellsOf = [this](Grid grid) {
        return [this, grid](const std::function<void(double&)>& visit) {
            cells_.forEach([&](int r, int c) { visit(grid[r][c]); });
        };
    };
    // A code is a whole number of the int range, or nodata.
    const WarmStartState::Accepted code{
        [nodata](double v) { return v == nodata || (v == std::floor(v) && std::fabs(v) <= 2147483647.0); },
        "a whole number of at most 10 digits, or nodata"};
    const WarmStartState::Accepted fraction = WarmStartState::betweenOrNodata(0.0, 1.0, nodata);
    SnowGlacierGrids& glaciers = grids_.glaciers;
    state.cells("GlacierizedCells", cellsOf(glaciers.glacier), fraction)
        .cells("GlacierCodes", cellsOf(glaciers.codes), code)
        .cells("GlacierizedCellsOld", cellsOf(glaciers.fractionOld.get()), fraction)
        .cells("GlacierCodesOld", cellsOf(glaciers.codesOld.get()), code);
    return state;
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
        glacierGeometryState().write(file);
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
