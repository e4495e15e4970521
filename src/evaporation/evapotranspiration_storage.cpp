// The evapotranspiration section of the warm-start file: on steps shorter
// than 12 h the relative sunshine of the day ("SSDTemp") that the dark steps
// of the night take as their sunshine, with the count of the day's daylight
// steps and whether the day's daylight phase runs. A run continued from the
// file then goes on with the sunshine of the day before the split as the
// continuous run does. The section follows the other models' sections:
//   [evapotranspiration]
//   <daylight steps> <daylight phase 0 or 1> (daylight steps and phase of the day's relative sunshine)
//   <count>\t(cell values of SSDTemp)
//   <the value of every model cell, round-trip precision>
//   (empty line)
// A file without the section (written by a daily run, or before the section
// existed) leaves the start values: the sunshine 0.5 and no daylight phase.
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "evaporation/evapotranspiration.h"
#include "framework/run/warm_start_file.h"

namespace {

constexpr const char* kEvapotranspirationSectionKey = "[evapotranspiration]";
constexpr const char* kDailySunshineLabel = "SSDTemp";
constexpr const char* kDaylightLabel = "(daylight steps and phase of the day's relative sunshine)";

}  // namespace

WarmStartState Evapotranspiration::warmStartState() {
    WarmStartState state;
    // The daylight steps of the day (0 or more) and its daylight phase (0 or 1).
    state.wholeLine(kDaylightLabel, {&state_.ssdCounter, &state_.ssdDaylightPhase},
                    {WarmStartState::between(0, INT_MAX), WarmStartState::between(0, 1)});
    state.cells(
        kDailySunshineLabel,
        [this](const std::function<void(double&)>& visit) {
            cells_.forEach([&](int r, int c) { visit(state_.ssdTemp[r][c]); });
        },
        WarmStartState::amount());
    return state;
}

void Evapotranspiration::readStorageSection(const std::string& storageFile, int readCode) {
    if (moduleSwitch == 0 || storageFile.empty()) return;
    storageFileName_ = storageFile;
    if (!WarmStartFile::readsSection(WarmStartModel::Evapotranspiration, readCode)) return;
    WarmStartFile file(diagnostics, storageFile, services.run.output.InitialStateDirectory,
                       services.run.output.DefaultOutputDirectory);
    if (!file.openForReading(false) || !file.findSection(kEvapotranspirationSectionKey, false)) return;
    warmStartState().read(file);
    file.closeReading();
}

void Evapotranspiration::finishRun(bool& warmStartStarted) {
    // Steps of 12 h and more only sum the sunshine and never take it back.
    if (moduleSwitch == 0 || active == 0 || storageFileName_.empty() || !(timeStepMinutes < 720.0)) return;
    WarmStartFile file(diagnostics, storageFileName_, services.run.output.InitialStateDirectory,
                       services.run.output.DefaultOutputDirectory);
    file.openForWriting(warmStartStarted);
    file.print("%s\n", kEvapotranspirationSectionKey);
    warmStartState().write(file);
    file.print("\n");
    file.closeWriting();
    warmStartStarted = true;
}
