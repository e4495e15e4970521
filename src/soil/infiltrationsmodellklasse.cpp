/*
 * Runs an infiltration-excess step before the soil step and hands the result of its set-up back
 * through the constructor's error argument. The set-up fills the public members and two own grids;
 * timeStep then splits the input grid into what enters the soil and the excess that soilStep takes
 * from grids_.infiltrationExcess. The saturation marker links one step to the next, and
 * writeStorageExtras and readStorageExtras carry it through the warm-start file.
 */
#include "soil/infiltrationsmodellklasse.h"

#include <exception>

#include "controlfile/soil_entry.h"
#include "framework/diagnostics_entry.h"
#include "framework/glacier_subbasins.h"
#include "framework/section_rows.h"
#include "framework/warm_start_file.h"
#include "soil/infiltration_cell.h"
#include "soil/soil_definitions.h"

// The base constructor has already set error when the body starts; a failure there skips this
// set-up and keeps the base's code.
infiltrationsmodellklasse::infiltrationsmodellklasse(int& error, DiagnosticsStream* diagnostics,
                                                     const HandOverSettings& settings,
                                                     StatisticFileRecord* statisticRecords, int statisticRecordCount)
    : bodenmodellklasse(error, diagnostics, settings, statisticRecords, statisticRecordCount) {
    if (error != 0 || !settings.codeToZone) return;
    error = setUpResult([&] { setUpInfiltration(settings, statisticRecords, statisticRecordCount); });
}

// Runs also after a constructor that returned early, when the statistic and grids were never
// created. The body comes before the base destructor, so the base object is still whole here.
infiltrationsmodellklasse::~infiltrationsmodellklasse() {
    statistic.reset();
    saturationMarker.release();
    excessGrid.release();
}

void infiltrationsmodellklasse::setUpInfiltration(const HandOverSettings& settings,
                                                  StatisticFileRecord* statisticRecords, int statisticRecordCount) {
    active = 0;
    const std::string soilModule = moduleName;
    moduleName = "infiltration_model";
    writeEntry(diagnostics, "initialisieren ", moduleName);
    openControlFile(controlFileName, "FATAL: error opening ", 28);
    findSection("[infiltration_model]", true);
    // Read errors name the soil model, whose part the infiltration is.
    moduleName = soilModule;
    const SectionDefinition& rows = infiltrationSection();
    // The switch is read first and alone, since 0 leaves the remaining rows unread and the grids
    // uncreated.
    readSectionRows(*this, {{rows, "switch", &infiltrationSwitch}});
    if (moduleSwitch == 0 && infiltrationSwitch != 0)
        failWithEntry(diagnostics, kNeedsSoilModel,
                      "FATAL: ------------ Fehler in der Steuerdatei! ----------------\n"
                      "Das Infiltrationsmodell kann nur ausgefuehrt werden, wenn\n"
                      "auch das Bodenmodell ausgefuehrt wird. Da hier das Bodenmodell\n"
                      "nicht ausgefuehrt werden soll, kann das Modell nicht ordentlich\n"
                      "abgearbeitet werden. Ende...");
    if (infiltrationSwitch != 0) {
        std::string excessName, statisticName, markerName;
        int excessCode = 0, statisticCode = 0, markerCode = 0;
        readSectionRows(*this, {{rows, "time step", &infiltrationTimeStep},
                                {rows, "excess grid", &excessName},
                                {rows, "excess code", &excessCode},
                                {rows, "excess statistic", &statisticName, &statisticCode},
                                {rows, "marker grid", &markerName},
                                {rows, "marker code", &markerCode},
                                {rows, "macropore share", &macroporeShare}});
        // The soil set-up converted its parameters with its own step: another
        // step here would mix two steps.
        if (infiltrationTimeStep != timeStepMinutes)
            failWithEntry(diagnostics, kTimeError, "FATAL: the time step of [infiltration_model] (",
                          infiltrationTimeStep, " minutes) differs from the time step of [soil_model] (",
                          timeStepMinutes, " minutes); both must be the same");
        stepsPerDay = 1440.0 / infiltrationTimeStep;
        fillablePorosity = gridTable[requireGrid("fillable_porosity")].grid;
        moduleName = "infiltration_model";
        excessGrid.create(*this, "infiltration_excess", excessName, excessCode, nodata);
        saturationMarker.create(*this, "infiltration_saturation", markerName, markerCode, nodata);
        cells_.cells.forEach([&](int r, int c) { excessGrid[r][c] = saturationMarker[r][c] = 0.0; });
        statistic.create(*this, subbasins_.records, statisticName, statisticCode, 3,
                         "Infiltrationueberschuss in mm je Zone  ", statisticRecords, statisticRecordCount);
        grids_.infiltrationExcess = excessGrid.get();
        cellSuction.clear();
        // One entry per model cell in forEach order, which must match the order in which
        // infiltrationStep raises k.
        cellSuction.reserve(static_cast<std::size_t>(cells_.cells.count()));
        if (moduleSwitch != 0)
            cells_.cells.forEach([&](int r, int c) {
                cellSuction.push_back(soilTable[static_cast<int>(grids_.soilTypes[r][c])].getSuction());
            });
    }
    moduleName = "infiltration_model";
    closeControlFile();
    (void)settings;
    // A warm start restores the saturation marker (the soil section was read
    // before the marker grid existed).
    if (infiltrationSwitch != 0 && moduleSwitch != 0 && parameters_->storageReadCode != 0) readStorageSection();
}

void infiltrationsmodellklasse::timeStep(int hour, int day, int month, int year) {
    if (moduleSwitch == 0) return;
    teilmodellklasse::timeStep(hour, day, month, year);
    // infiltrationStep has to precede soilStep; reversed, the soil would take the full input and
    // the excess of the step before.
    if (infiltrationSwitch == 1) infiltrationStep();
    soilStep();
}

void infiltrationsmodellklasse::infiltrationStep() {
    statistic.resetStep();
    std::size_t k = 0;
    const std::size_t layers = grids_.rootDepth.size();
    for (const CellRun& run : cells_.cells.runs()) {
        const int r = run.row;
        double* const input = grids_.input[r];
        double* const ks = grids_.Ks[r];
        double* const excess = excessGrid[r];
        double* const marker = saturationMarker[r];
        double* const fp = fillablePorosity[r];
        for (int c = run.first; c <= run.last; ++c, ++k) {
            if (isGlacierCell(grids_.iceFirn, r, c, nodata)) {
                excess[c] = marker[c] = 0.0;
                statistic.addCell(r, c, cells_.subbasin[k], 0.0);
                continue;
            }
            // Effective fillable porosity: the unsaturated part of the soil's
            // and the free pore space of the root zone.
            const double sd = state_.SD[r][c];
            // Without a deficit there is no free pore space, so this part is 0 and nothing is
            // divided by SD. SD 50, SUZ 10 and porosity 0.3 give 0.8 x 0.3 = 0.24.
            double f = sd > 0.0 ? (1.0 - state_.SUZ[r][c] / sd) * cells_.fillablePorosity[k] : 0.0;
            // Entry 0 starts the search for the deepest root layer, so at least one layer must
            // exist.
            double R = grids_.rootDepth[0][r][c];
            for (std::size_t layer = 1; layer < layers; ++layer) R = std::max(R, grids_.rootDepth[layer][r][c]);
            // nFK in mm over a depth in m needs the factor 0.001: storage 0.75, 80 mm and 0.5 m
            // add 0.25 x 80 x 0.001 / 0.5 = 0.04.
            if (R > 0.0) f += (1.0 - grids_.soilStorage[r][c]) * grids_.nFK[r][c] * 0.001 / R;
            // The next step starts again from cells_.fillablePorosity, not from the value stored
            // here.
            fp[c] = f;
            // An input of 4 mm against a Ks of 5 enters whole: the excess is 0 and the marker is
            // cleared. Above Ks there is excess only if the surface ponds within the step; a set
            // marker makes it pond at once.
            excess[c] = infiltrateCell(input[c], ks[c], f, cellSuction[k], macroporeShare, marker[c]);
            statistic.addCell(r, c, cells_.subbasin[k], excess[c]);
        }
    }
    statistic.endStep(currentYear, currentMonth, currentDay, currentHour);
    accumulateOutputGrids(excessGrid.index(), 1, false);
    accumulateOutputGrids(saturationMarker.index(), 1, false);
}

void infiltrationsmodellklasse::flushStatistics() {
    if (infiltrationSwitch > 0) statistic.flush();
    bodenmodellklasse::flushStatistics();
}

void infiltrationsmodellklasse::writeStorageExtras(WarmStartFile& file) {
    if (infiltrationSwitch == 0) return;
    file.print("%ld\t(cell values of infiltration_saturation)\n", cells_.cells.count());
    // The values follow in forEach order, and reading relies on that order. 17 significant digits
    // bring each double back unchanged.
    cells_.cells.forEach([&](int r, int c) { file.print("%.17g\t", saturationMarker[r][c]); });
    file.print("\n");
}

void infiltrationsmodellklasse::readStorageExtras(WarmStartFile& file, const std::string& label) {
    // Labels of other data go to the base class, and so does the marker's own label while no
    // marker grid exists, as with switch 0.
    if (label != "infiltration_saturation" || !saturationMarker.get()) {
        bodenmodellklasse::readStorageExtras(file, label);
        return;
    }
    cells_.cells.forEach([&](int r, int c) { saturationMarker[r][c] = file.readValue(label); });
}
