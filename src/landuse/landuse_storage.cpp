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
#include <functional>
#include <string>
#include <vector>

#include "framework/run/part_services.h"
#include "framework/run/warm_start_file.h"
#include "landuse/landuse_model.h"

namespace {

constexpr const char* kLanduseSectionKey = "[landuse_table]";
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

void LanduseModel::readStorageSection(const std::string& storageFile, int readCode) {
    if (storageFile.empty()) return;
    storageFileName_ = storageFile;
    if (layers_.layerCount < 1 || !WarmStartFile::readsSection(WarmStartModel::Landuse, readCode)) return;
    WarmStartFile file(services_.diagnostics(), storageFile, services_.run.output.InitialStateDirectory,
                       services_.run.output.DefaultOutputDirectory);
    if (!file.openForReading(false) || !file.findSection(kLanduseSectionKey, false)) return;
    dayParameterState().read(file);
    file.closeReading();
}

void LanduseModel::finishRun(bool& warmStartStarted) {
    // Daily steps set the parameters before any part reads them.
    if (active_ == 0 || storageFileName_.empty() || layers_.layerCount < 1 || stepMinutes_ <= 0 ||
        stepMinutes_ >= kMinutesOfTheDay)
        return;
    WarmStartFile file(services_.diagnostics(), storageFileName_, services_.run.output.InitialStateDirectory,
                       services_.run.output.DefaultOutputDirectory);
    file.openForWriting(warmStartStarted);
    file.print("%s\n", kLanduseSectionKey);
    dayParameterState().write(file);
    file.print("\n");
    file.closeWriting();
    warmStartStarted = true;
}
