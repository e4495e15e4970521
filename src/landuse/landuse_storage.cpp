// The land-use section of the warm-start file. The day's end sets the
// vegetation parameters of every cell from the land-use curves, and every
// step up to the next day's end reads them; a run that starts between two
// days' ends (on steps shorter than a day) would take those of its start date
// instead, so the section carries them exactly:
//   [landuse_table]
//   <layers> (land-use layers)
//   <count>\t(cell values of <grid>)
//   <the value of every cell, round-trip precision>
//   ... one list per grid of VegetationGrids::dayParameters, in its order
//   (empty line)
// Daily steps set the parameters at every step before anything reads them:
// they write no section. A file without the section (written by a daily run,
// or before the section existed) leaves the values of the start date.
//
// With dynamic phenology the section "[dynamic_phenology]" follows, daily or
// not: the state the phenology carries from day to day and within the day
// (VegetationGrids::declarePhenologyState), so that a run continued from the
// file goes on exactly. A file without it leaves the phenology's state of
// the start, with a WARNING.
#include <functional>
#include <string>
#include <vector>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/run/part_services.h"
#include "framework/run/warm_start_file.h"
#include "landuse/landuse_model.h"

namespace {

constexpr const char* kLanduseSectionKey = "[landuse_table]";
constexpr const char* kPhenologySectionKey = "[dynamic_phenology]";
constexpr const char* kLayersLabel = "(land-use layers)";
constexpr int kMinutesOfTheDay = 1440;

}  // namespace

WarmStartState LanduseModel::dayParameterState() {
    WarmStartState state;
    state.sameAs(kLayersLabel, "number of land-use layers", layers_.layerCount);
    const double nodata = services_.run.nodata;
    for (const VegetationGrids::DayParameter& parameter : vegetation_.dayParameters()) {
        const Grid grid = parameter.grid;
        state.cells(
            parameter.name,
            [this, grid](const std::function<void(double&)>& visit) {
                vegetation_.forEachParameterCell([&](int r, int c) { visit(grid[r][c]); });
            },
            WarmStartState::betweenOrNodata(parameter.lowest, parameter.highest, nodata));
    }
    return state;
}

WarmStartState LanduseModel::phenologyState() {
    WarmStartState state;
    vegetation_.declarePhenologyState(state);
    return state;
}

void LanduseModel::readStorageSection(const std::string& storageFile, int readCode) {
    if (storageFile.empty()) return;
    storageFileName_ = storageFile;
    if (layers_.layerCount < 1 || !WarmStartFile::readsSection(WarmStartModel::Landuse, readCode)) return;
    WarmStartFile file(services_.diagnostics(), storageFile, services_.run.output.InitialStateDirectory,
                       services_.run.output.DefaultOutputDirectory);
    if (!file.openForReading(false)) return;
    if (file.findSection(kLanduseSectionKey, false)) dayParameterState().read(file);
    if (vegetation_.hasDynamicPhenology()) {
        if (file.findSection(kPhenologySectionKey, false))
            phenologyState().read(file);
        else
            writeEntry(services_.diagnostics(), "WARNING: no section ", kPhenologySectionKey,
                       " in storage content file ", file.readPath(),
                       ": the dynamic phenology starts from the forcing and chilling sums, growing-season starts and "
                       "mean temperatures of the grids, not from the state where the run that wrote the file ended");
    }
    file.closeReading();
}

void LanduseModel::finishRun(bool& warmStartStarted) {
    if (active_ == 0 || storageFileName_.empty() || layers_.layerCount < 1) return;
    // Daily steps set the parameters before any part reads them.
    const bool dayParameters = stepMinutes_ > 0 && stepMinutes_ < kMinutesOfTheDay;
    if (!dayParameters && !vegetation_.hasDynamicPhenology()) return;
    WarmStartFile file(services_.diagnostics(), storageFileName_, services_.run.output.InitialStateDirectory,
                       services_.run.output.DefaultOutputDirectory);
    file.openForWriting(warmStartStarted);
    if (dayParameters) {
        file.print("%s\n", kLanduseSectionKey);
        dayParameterState().write(file);
        file.print("\n");
    }
    if (vegetation_.hasDynamicPhenology()) {
        file.print("%s\n", kPhenologySectionKey);
        phenologyState().write(file);
        file.print("\n");
    }
    file.closeWriting();
    warmStartStarted = true;
}
