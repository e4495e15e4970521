// The soil model as the application creates it: bodenmodellklasse with an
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
#ifndef KORVO_SOIL_INFILTRATIONSMODELLKLASSE_H
#define KORVO_SOIL_INFILTRATIONSMODELLKLASSE_H

#include <string>

#include "soil/bodenmodellklasse.h"

class infiltrationsmodellklasse : public bodenmodellklasse {
public:
    static constexpr int kNeedsSoilModel = 47;

    infiltrationsmodellklasse(int& error, DiagnosticsStream* diagnostics, const HandOverSettings& settings,
                              StatisticFileRecord* statisticRecords, int statisticRecordCount);
    ~infiltrationsmodellklasse() override;

    void timeStep(int hour, int day, int month, int year) override;
    void flushStatistics() override;

    // The infiltration step alone (the soil step follows in timeStep).
    void infiltrationStep();

    int infiltrationSwitch = 0;
    double macroporeShare = 0.0;  // P [-]
    double infiltrationTimeStep = 0.0;  // [min]
    Grid fillablePorosity = nullptr;    // "fillable_porosity": effective values of the last step [-]
    OwnedGrid excessGrid;               // "infiltration_excess" [mm/step]
    OwnedGrid saturationMarker;         // "infiltration_saturation": 1 saturated at the end of the last step
    SubmodelStatistic statistic;            // infiltration excess per subbasin
    std::vector<double> cellSuction;    // per model cell: suction of its soil type [mm]

protected:
    void writeStorageExtras(WarmStartFile& file) override;
    void readStorageExtras(WarmStartFile& file, const std::string& label) override;

private:
    void setUpInfiltration(const HandOverSettings& settings, StatisticFileRecord* statisticRecords,
                           int statisticRecordCount);
};

#endif
