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
#include <string>
#include <vector>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/run/part_services.h"
#include "framework/run/warm_start_file.h"
#include "framework/text/value_definition.h"
#include "landuse/landuse_model.h"

namespace {

constexpr const char* kLanduseSectionKey = "[landuse_table]";
constexpr const char* kLayersLabel = "(land-use layers)";
constexpr int kMinutesOfTheDay = 1440;

std::string cellValuesLabel(const std::string& grid) { return "(cell values of " + grid + ")"; }

}  // namespace

void LanduseModel::readStorageSection(const std::string& storageFile, int readCode) {
    if (storageFile.empty()) return;
    storageFileName_ = storageFile;
    if (layers_.layerCount < 1 || !WarmStartFile::readsSection(WarmStartModel::Landuse, readCode)) return;
    WarmStartFile file(services_.diagnostics(), storageFile, services_.run.output.InitialStateDirectory,
                       services_.run.output.DefaultOutputDirectory);
    if (!file.openForReading(false) || !file.findSection(kLanduseSectionKey, false)) return;
    const int layers = file.wholeNumber(file.readLabelled(kLayersLabel, 1)[0], "land-use layers");
    if (layers != layers_.layerCount) file.reportMismatch("number of land-use layers", layers_.layerCount, layers);
    int cells = 0;
    vegetation_.forEachParameterCell([&](int, int) { ++cells; });
    const double nodata = services_.run.nodata;
    for (const VegetationGrids::DayParameter& parameter : vegetation_.dayParameters()) {
        // The head line as exactly its count before its label, then the list
        // as exactly that many values.
        const std::string label = cellValuesLabel(parameter.name);
        const int count = file.wholeNumber(file.readLabelled(label, 1)[0], "the count of " + label);
        if (count != cells) file.reportMismatch("number of cells of " + parameter.name, cells, count);
        const std::vector<double> values = file.readList(parameter.name, count);
        const AcceptedValues accepted = AcceptedValues::between(parameter.lowest, parameter.highest);
        std::size_t next = 0;
        vegetation_.forEachParameterCell([&](int r, int c) {
            const double value = values[next++];
            if (value != nodata && !accepted.admits(value))
                failWithEntry(services_.diagnostics(), exit_code::kWarmStartContent,
                              "FATAL: error in storage file content reading ", parameter.name, ": ", value, " at row ",
                              r, ", column ", c, " of ", file.readPath(), "; accepted: ", nodata, " (nodata) or ",
                              accepted.describe());
            parameter.grid[r][c] = value;
        });
    }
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
    file.print("%s\n%d %s\n", kLanduseSectionKey, layers_.layerCount, kLayersLabel);
    int cells = 0;
    vegetation_.forEachParameterCell([&](int, int) { ++cells; });
    for (const VegetationGrids::DayParameter& parameter : vegetation_.dayParameters()) {
        file.print("%d\t%s\n", cells, cellValuesLabel(parameter.name).c_str());
        vegetation_.forEachParameterCell([&](int r, int c) { file.printState(parameter.grid[r][c], '\t'); });
        file.print("\n");
    }
    file.print("\n");
    file.closeWriting();
    warmStartStarted = true;
}
