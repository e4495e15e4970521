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
#include <string>
#include <vector>

#include "evaporation/evapotranspiration.h"
#include "framework/run/warm_start_file.h"

namespace {

constexpr const char* kEvapotranspirationSectionKey = "[evapotranspiration]";
constexpr const char* kDailySunshineLabel = "SSDTemp";
constexpr const char* kDaylightLabel = "(daylight steps and phase of the day's relative sunshine)";

}  // namespace

void Evapotranspiration::readStorageSection(const std::string& storageFile, int readCode) {
    if (moduleSwitch == 0 || storageFile.empty()) return;
    storageFileName_ = storageFile;
    if (!WarmStartFile::readsSection(WarmStartModel::Evapotranspiration, readCode)) return;
    WarmStartFile file(diagnostics, storageFile, services.run.output.InitialStateDirectory,
                       services.run.output.DefaultOutputDirectory);
    if (!file.openForReading(false) || !file.findSection(kEvapotranspirationSectionKey, false)) return;
    // One line of exactly its two values before its label.
    const std::vector<double> head = file.readLabelled(kDaylightLabel, 2);
    const int counter = file.wholeNumber(head[0], "daylight steps of the day");
    if (counter < 0) file.reportMismatch("daylight steps of the day (0 or more)", 0, counter);
    const int phase = file.wholeNumber(head[1], "daylight phase of the day");
    if (phase != 0 && phase != 1) file.reportMismatch("daylight phase of the day (0 or 1)", 0, phase);
    std::string line;
    file.readLine(line);
    const int count = file.listCount(line, kDailySunshineLabel);
    if (count != cells_.count())
        file.reportMismatch(std::string("number of cells of ") + kDailySunshineLabel,
                            static_cast<double>(cells_.count()), count);
    const std::vector<double> values = file.readList(kDailySunshineLabel, count);
    std::size_t next = 0;
    cells_.forEach([&](int r, int c) { state_.ssdTemp[r][c] = file.amount(kDailySunshineLabel, values[next++]); });
    state_.ssdCounter = counter;
    state_.ssdDaylightPhase = phase == 1;
    file.closeReading();
}

void Evapotranspiration::finishRun(bool& warmStartStarted) {
    // Steps of 12 h and more only sum the sunshine and never take it back.
    if (moduleSwitch == 0 || active == 0 || storageFileName_.empty() || !(timeStepMinutes < 720.0)) return;
    WarmStartFile file(diagnostics, storageFileName_, services.run.output.InitialStateDirectory,
                       services.run.output.DefaultOutputDirectory);
    file.openForWriting(warmStartStarted);
    file.print("%s\n%d %d %s\n", kEvapotranspirationSectionKey, state_.ssdCounter, state_.ssdDaylightPhase ? 1 : 0,
               kDaylightLabel);
    file.print("%ld\t(cell values of %s)\n", cells_.count(), kDailySunshineLabel);
    cells_.forEach([&](int r, int c) { file.printState(state_.ssdTemp[r][c], '\t'); });
    file.print("\n\n");
    file.closeWriting();
    warmStartStarted = true;
}
