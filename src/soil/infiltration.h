// The soil model as the application creates it: SoilModel with an
// infiltration-excess step in front of the soil step ("[infiltration_model]",
// required: exit 17 without it).
//
// Where the input of a cell exceeds the saturated conductivity Ks, the
// time to ponding and the infiltration after it follow Green-Ampt
// (infiltration_cell.h); the excess minus its macropore share P becomes
// direct runoff of the soil step, the rest enters the soil.
//
// Switch: 1 runs the step; any other non-zero value sets up the grids and
// the statistic without ever running it; 0 does neither. A non-zero switch
// with the soil model switched off ends the run (exit 47), and so does a
// time step other than the soil model's (exit 63).
//
// Besides the soil model's objects it keeps its parameters
// (infiltration_parameters.h), its state (infiltration_state.h) and the
// grids it reads and writes (infiltration_grids.h); the cell kernel is the
// pure function of infiltration_cell.h.
#ifndef KORVO_SOIL_INFILTRATION_H
#define KORVO_SOIL_INFILTRATION_H

#include <string>
#include <vector>

#include "framework/run/calendar.h"
#include "soil/infiltration_grids.h"
#include "soil/infiltration_parameters.h"
#include "soil/infiltration_state.h"
#include "soil/soil_model.h"

class Infiltration : public SoilModel {
public:
    // A failure is thrown as the soil model's are.
    Infiltration(DiagnosticsStream* diagnostics, const HandOverSettings& settings, const ParameterTables& tables,
                 StatisticFileRecord* statisticRecords, int statisticRecordCount);
    ~Infiltration() override;

    void timeStep(StepDate date) override;
    void flushStatistics() override;

    // The infiltration step alone (the soil step follows in timeStep).
    void infiltrationStep();

    // What the step keeps, reads and writes besides the soil model's.
    const InfiltrationState& infiltrationState() const { return infiltrationState_; }
    const InfiltrationGrids& infiltrationGrids() const { return infiltrationGrids_; }

protected:
    void declareStorageExtras(WarmStartState& state) override;

private:
    InfiltrationParameters infiltration_;  // fixed after the set-up
    InfiltrationState infiltrationState_;
    InfiltrationGrids infiltrationGrids_;
    SubmodelStatistic statistic_;      // infiltration excess per subbasin
    std::vector<double> cellSuction_;  // per model cell: suction of its soil type [mm]

    void setUpInfiltration(const HandOverSettings& settings, StatisticFileRecord* statisticRecords,
                           int statisticRecordCount);
};

#endif
