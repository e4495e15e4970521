/*
 * Puts a Green-Ampt excess step in front of the soil model's own step. The constructor reads the
 * section, creates the excess and marker grids and the statistic, and stores one suction per model
 * cell. In timeStep, infiltrationStep cuts the input grid down to what enters the soil and fills
 * the excess grid, which soilStep reads through grids_.infiltrationExcess. The marker grid is the
 * memory between steps and joins the warm-start state through declareStorageExtras.
 */
#include "soil/infiltration.h"

#include <exception>
#include <functional>

#include "controlfile/soil_entry.h"
#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/diagnostics/failure_code.h"
#include "framework/hydrology/glacier_subbasins.h"
#include "framework/run/derived_grid_files.h"
#include "framework/run/warm_start_file.h"
#include "framework/text/section_rows.h"
#include "soil/infiltration_cell.h"
#include "soil/soil_definitions.h"

// Without codeToZone the parameters keep their default switch 0, so timeStep goes straight to the
// soil step.
Infiltration::Infiltration(DiagnosticsStream* diagnostics, const HandOverSettings& settings,
                           const ParameterTables& tables, StatisticFileRecord* statisticRecords,
                           int statisticRecordCount)
    : SoilModel(diagnostics, settings, tables, statisticRecords, statisticRecordCount) {
    if (!settings.zoneTables.codeToZone) return;
    // The soil model's destructor runs; the own grids free themselves.
    throwFailureCode(diagnostics, [&] { setUpInfiltration(settings, statisticRecords, statisticRecordCount); });
}

Infiltration::~Infiltration() {
    statistic_.reset();
    infiltrationState_.saturationMarker.release();
    infiltrationGrids_.excess.release();
}

void Infiltration::setUpInfiltration(const HandOverSettings& settings, StatisticFileRecord* statisticRecords,
                                     int statisticRecordCount) {
    active = 0;
    // moduleName is borrowed for the entry and the search for the section; the soil model's name
    // is kept here to be put back before the rows are read.
    const std::string soilModule = moduleName;
    moduleName = "infiltration_model";
    writeEntry(diagnostics, "initialisieren ", moduleName);
    cursor.open(controlFileName, "FATAL: error opening ", exit_code::kControlFileOpen);
    cursor.findSection("[infiltration_model]", true);
    // Read errors name the soil model, whose part the infiltration is.
    moduleName = soilModule;
    const SectionDefinition& rows = infiltrationSection();
    InfiltrationParameters parameters;
    readSectionRows(cursor, {{rows, "switch", &parameters.infiltrationSwitch}});
    if (moduleSwitch == 0 && parameters.infiltrationSwitch != 0)
        failWithEntry(diagnostics, exit_code::kNeedsSoilModel,
                      "FATAL: ------------ Fehler in der Steuerdatei! ----------------\n"
                      "Das Infiltrationsmodell kann nur ausgefuehrt werden, wenn\n"
                      "auch das Bodenmodell ausgefuehrt wird. Da hier das Bodenmodell\n"
                      "nicht ausgefuehrt werden soll, kann das Modell nicht ordentlich\n"
                      "abgearbeitet werden. Ende...");
    if (parameters.infiltrationSwitch != 0) {
        std::string excessName, statisticName, markerName;
        int excessCode = 0, statisticCode = 0, markerCode = 0;
        readSectionRows(cursor, {{rows, "time step", &parameters.timeStep},
                                 {rows, "excess grid", &excessName},
                                 {rows, "excess code", &excessCode},
                                 {rows, "excess statistic", &statisticName, &statisticCode},
                                 {rows, "marker grid", &markerName},
                                 {rows, "marker code", &markerCode},
                                 {rows, "macropore share", &parameters.macroporeShare}});
        // The soil set-up converted its parameters with the model's step:
        // another step here would mix two steps.
        requireModelStep("[infiltration_model]", parameters.timeStep);
        stepsPerDay = 1440.0 / parameters.timeStep;
        const int porosity = services.requireGrid("fillable_porosity");
        // The effective porosity of the step goes into the grid only where a
        // user can ask for it by name (a standard grid with a write code, a
        // point output); otherwise nothing reads the grid during the run and
        // the reader frees the one it derived.
        if (controlFileNames(controlFileName, "fillable_porosity"))
            infiltrationGrids_.fillablePorosity = services.run.gridRegistry->entry(porosity).grid;
        moduleName = "infiltration_model";
        infiltrationGrids_.excess.create(services, "infiltration_excess", excessName, excessCode, services.run.nodata,
                                         OwnedGrid::Extent::Catchment);
        infiltrationState_.saturationMarker.create(services, "infiltration_saturation", markerName, markerCode,
                                                   services.run.nodata, OwnedGrid::Extent::Catchment);
        // Model cells start unsaturated and without excess. With a switch other than 1, timeStep
        // never fills the excess grid and these zeros stay.
        cells_.cells.forEach(
            [&](int r, int c) { infiltrationGrids_.excess[r][c] = infiltrationState_.saturationMarker[r][c] = 0.0; });
        statistic_.create(services.gridFiles(), subbasins_.records, statisticName, statisticCode, 3,
                          "Infiltrationueberschuss in mm je Zone  ", statisticRecords, statisticRecordCount);
        grids_.infiltrationExcess = infiltrationGrids_.excess.get();
        cellSuction_.clear();
        // Filled in the order of forEach but read by the running index k of infiltrationStep, so
        // both walks must visit the cells in the same order.
        cellSuction_.reserve(static_cast<std::size_t>(cells_.cells.count()));
        if (moduleSwitch != 0)
            cells_.cells.forEach([&](int r, int c) {
                // The grid value, cut to an integer, is the index into the soil table, so each
                // model cell needs a soil type that the table holds.
                cellSuction_.push_back(tables_.soil[static_cast<int>(grids_.soilTypes[r][c])].getSuction());
            });
    }
    // Must come before the warm start below: declareStorageExtras looks at infiltration_ and would
    // leave the marker out while the switch there is still 0.
    infiltration_ = parameters;
    moduleName = "infiltration_model";
    cursor.close();
    (void)settings;
    // A warm start restores the saturation marker (the soil section was read
    // before the marker grid existed).
    if (infiltration_.infiltrationSwitch != 0 && moduleSwitch != 0 && parameters_->storageReadCode != 0)
        readStorageSection();
}

void Infiltration::timeStep(StepDate date) {
    if (moduleSwitch == 0) return;
    Submodel::timeStep(date);
    // The infiltration goes first because it lowers the input and sets the excess that soilStep
    // takes in the same step.
    if (infiltration_.runs()) infiltrationStep();
    soilStep();
}

void Infiltration::infiltrationStep() {
    statistic_.resetStep();
    // k counts on across the runs and rises for glacier cells too; otherwise later cells would get
    // another cell's subbasin, porosity and suction.
    std::size_t k = 0;
    const std::size_t layers = grids_.rootDepth.size();
    for (const CellRun& run : cells_.cells.runs()) {
        const int r = run.row;
        double* const input = grids_.input[r];
        double* const ks = grids_.Ks[r];
        double* const excess = infiltrationGrids_.excess[r];
        double* const marker = infiltrationState_.saturationMarker[r];
        double* const fp = infiltrationGrids_.fillablePorosity ? infiltrationGrids_.fillablePorosity[r] : nullptr;
        for (int c = run.first; c <= run.last; ++c, ++k) {
            // Glacier cells keep their input untouched and lose any marker; they still enter the
            // statistic, with 0.
            if (isGlacierCell(grids_.iceFirn, r, c, services.run.nodata)) {
                excess[c] = marker[c] = 0.0;
                statistic_.addCell(r, c, cells_.subbasin[k], 0.0);
                continue;
            }
            // Effective fillable porosity: the unsaturated part of the soil's
            // and the free pore space of the root zone.
            const double sd = state_.SD[r][c];
            // With SD 100, SUZ 20 and a porosity of 0.2 the soil's part is 0.8 x 0.2 = 0.16. The
            // test on sd also avoids a division by 0.
            double f = sd > 0.0 ? (1.0 - state_.SUZ[r][c] / sd) * cells_.fillablePorosity[k] : 0.0;
            double R = grids_.rootDepth[0][r][c];
            for (std::size_t layer = 1; layer < layers; ++layer) R = std::max(R, grids_.rootDepth[layer][r][c]);
            // The factor 0.001 turns mm into m: soil storage 0.5, nFK 100 mm and R 1 m add 0.5 x
            // 100 x 0.001 / 1 = 0.05.
            if (R > 0.0) f += (1.0 - grids_.soilStorage[r][c]) * grids_.nFK[r][c] * 0.001 / R;
            if (fp) fp[c] = f;
            // The input is changed in place to what enters the soil. With 20 mm, at most 16 mm of
            // infiltration and a macropore share of 0.25, the excess is 3 mm and the input becomes
            // 17 mm.
            excess[c] = infiltrateCell(input[c], ks[c], f, cellSuction_[k], infiltration_.macroporeShare, marker[c]);
            statistic_.addCell(r, c, cells_.subbasin[k], excess[c]);
        }
    }
    statistic_.endStep(services.currentDate);
    services.accumulateOutputGrids(infiltrationGrids_.excess.index(), 1, false);
    services.accumulateOutputGrids(infiltrationState_.saturationMarker.index(), 1, false);
}

void Infiltration::flushStatistics() {
    if (infiltration_.infiltrationSwitch > 0) statistic_.flush();
    SoilModel::flushStatistics();
}

void Infiltration::declareStorageExtras(WarmStartState& state) {
    if (infiltration_.infiltrationSwitch == 0 || !infiltrationState_.saturationMarker.get()) return;
    // A file written with the infiltration model off lacks the marker: it
    // starts as the set-up left it.
    state.optionalFromHere().cells("infiltration_saturation", [this](const std::function<void(double&)>& visit) {
        // visit gets the grid value by reference, so it can fill the marker as well as read it.
        cells_.cells.forEach([&](int r, int c) { visit(infiltrationState_.saturationMarker[r][c]); });
    });
}
