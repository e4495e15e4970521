// The soil and groundwater submodel after the TOPMODEL approach. Every cell
// of a subbasin carries the storages of soil_cell.h; every subbasin a mean
// saturation deficit SDmean, the flow-travel-time zones of its direct runoff
// with a linear storage behind them, and the outflows direct flow QD,
// interflow QI, baseflow QB and (method 2) delayed baseflow QBB. Their sum Q
// per subbasin [mm/step] is the subbasin runoff array that the routing and
// the snow model read.
//
// Set-up ("[soil_model]", required: exit 17 without it): the control lines,
// the subbasin ranking of "zonegrid_soilmodel", the parameter rows
// (subbasin_parameters.h), the grids it binds and the grids it registers,
// the start state, the flow-travel-time zones, the statistics, "[lake_model]"
// and the warm-start section. The application creates the soil model through
// the infiltration model (infiltrationsmodellklasse), which adds an
// infiltration step in front of the soil step.
//
// Water balance per subbasin (weights w = "RelCellArea", W their sum):
//   input = change of [ sum of w x S over its cells (soil_cell.h)
//                       - W x SDmean + direct runoff travelling in the zones
//                       + W x QD x A / (1 - A) + W x QBB x B / (1 - B) ]
//           + W x (QD + QI + QB + QBB)
// with A = exp(-dt / k_ELS_QD) and B = exp(-dt / k_ELS_QBB): the two linear
// stores hold A / (1 - A) (resp. B / (1 - B)) times their outflow.
// Glacier and lake cells take no part: their water is the snow model's and
// the routing's.
//
// The class is spread over bodenmodellklasse.cpp (set-up, small
// operations, end of run), bodenmodellklasse_zones.cpp (flow-travel-time
// zones and lakes), bodenmodellklasse_step.cpp (the step) and
// bodenmodellklasse_storage.cpp (the warm-start section).
#ifndef KORVO_SOIL_BODENMODELLKLASSE_H
#define KORVO_SOIL_BODENMODELLKLASSE_H

#include <array>
#include <exception>
#include <string>
#include <vector>

#include "framework/diagnostics_entry.h"
#include "framework/diagnostics_stream.h"
#include "framework/model_cells.h"
#include "framework/owned_grid.h"
#include "framework/root_zone_change.h"
#include "framework/teilmodellklasse.h"
#include "soil/flow_time_zones.h"
#include "soil/soil_cell.h"
#include "framework/submodel_statistic.h"
#include "soil/subbasin_parameters.h"

class WarmStartFile;

class bodenmodellklasse : public teilmodellklasse {
public:
    // Exit codes of the set-up besides those of the framework.
    static constexpr int kBadGridCell = 67;  // a soil grid unusable on a cell of the soil model
    static constexpr int kFlowTimeError = 6;
    static constexpr int kFirstZoneEmpty = 61;
    static constexpr int kLogError = 5;
    static constexpr int kCapillaryError = 55;
    static constexpr int kOtherFailure = 103;

    // Reads "[soil_model]" and sets the model up. After the base constructor
    // every failure is reported through `error` (the code thrown, 103 for
    // any other exception); a failure of the base is thrown (17 without the
    // section).
    bodenmodellklasse(int& error, DiagnosticsStream* diagnostics, const HandOverSettings& settings,
                      StatisticFileRecord* statisticRecords, int statisticRecordCount);
    ~bodenmodellklasse() override;

    void initTracers(int& error, int count, TracerSpec* tracers, StatisticFileRecord* statisticRecords,
                     int recordCount) override;
    void freeTracers() override;
    void timeStep(int hour, int day, int month, int year) override;

    // Virtual operations of the soil model.
    // The warm-start section (bodenmodellklasse_storage.cpp): appended, or
    // into a new file when startNewFile; failures: FATAL entry, thrown.
    virtual void writeStorageSection(bool startNewFile);
    virtual void readStorageSection();
    // The warm-start file name while the module is on, else empty.
    virtual std::string getStorageFileName();
    // The runoff array while the switch is exactly 1, else null.
    virtual Grid getSubbasinRunoff();
    virtual void flushStatistics();
    // The root zones set at the day's end (shiftRootZone of every cell listed).
    void shiftRootZoneWater(const RootZoneChanges& changes);
    virtual void initLakeModel(const std::string& section);
    // The input grid of the step: with interceptionBeforeSnow the first of
    // "snowcover_outflow", "throughfall0", "precipitation", otherwise of
    // "throughfall0", "snowcover_outflow", "precipitation" (none: exit 33).
    virtual void selectInputGrid(bool interceptionBeforeSnow);
    // End of a normal run: peakflow output and, while active, the warm-start
    // section (started anew unless warmStartStarted).
    virtual void finishRun(bool& warmStartStarted);

    int getStorageReadCode() const { return storageReadCode; }

    // Settings.
    int method = 0;  // 2: delayed baseflow QBB
    int storageReadCode = 0;
    std::string storageFileName;

    int subbasinCount = 0;  // n
    std::vector<int> codeToSubbasin;          // subbasin index of every code, 0 for none
    std::vector<ZoneRecord> subbasinRecords;  // the ranking's records 0..n
    std::vector<double> subbasinWeight;       // W: summed weight of the subbasin's cells
    SubbasinParameters parameters;
    // Per subbasin 1..n.
    std::vector<double> lambda;  // mean topographic index [-]
    std::vector<double> Q0;      // saturated-zone outflow at zero deficit [mm/step]
    std::vector<double> SDmean;  // [mm]
    std::vector<double> QB, QBB, QBBrechargeMean, QD, QDinflow, QI, drainageMean;  // [mm/step]
    std::vector<int> glacierSubbasin;  // 1: a subbasin with glacier cells
    bool snowWritesGlacierRunoff = false;  // the snow model puts glacier outflow into the entries first
    bool snowWritesAllRunoff = false;      // ... into every entry (dynamic glaciers)
    FlowTimeZones zones;
    Grid runoff = nullptr;  // rows 0..1, columns 0..n+1: row 0 Q per subbasin [mm/step]

    // Grids bound by name (not owned).
    Grid subbasinGrid = nullptr;      // "zonegrid_soilmodel"
    Grid Ks = nullptr;                // "hydraulic_conductivity", [mm/step] after the set-up
    Grid topographicIndex = nullptr;  // "topographic_faktor", m (TI - lambda) [mm] after the set-up
    Grid soilStorage = nullptr;       // "soil_storage" SB [-]
    Grid nFK = nullptr;               // "available_soil_moisture" [mm]
    std::vector<Grid> rootDepth;      // "root_depth1".."root_depthL" [m]
    Grid soilTypes = nullptr;         // "soil_types": soil-table positions
    Grid solidSnow = nullptr;         // "snowstorage_solid" [mm], optional
    Grid flowTimes = nullptr;         // "flow_times" [s], the zone number after the set-up; optional
    std::string flowTimesFile;
    Grid iceFirn = nullptr;           // "ice_firn", optional
    Grid lakeCodes = nullptr;         // "lake_codes" while the lake switch is on
    Grid inputGrid = nullptr;         // chosen by selectInputGrid
    Grid infiltrationExcess = nullptr;  // set by the infiltration model
    // Slope stability (all seven or none).
    bool stabilityOn = false;
    Grid rootCohesion = nullptr, soilCohesion = nullptr, wetSoilDensity = nullptr, frictionAngle = nullptr,
         soilDepth = nullptr, slopeAngle = nullptr, stabilityIndex = nullptr;
    int lakeSwitch = 0;
    int lakeMethod = 0;

    // Grids the soil model owns, in the order of their registration.
    OwnedGrid SD, SUZ, SIF, inactiveSoilMoisture, inactiveFieldCapacity, SSP, SBold, directflow, interflow, peakflow;

    // Statistics: QD, QI, QB, QBB, Qg, SB, SUZ, SIF, SD.
    enum Statistic { kQD, kQI, kQB, kQBB, kQg, kSB, kSUZ, kSIF, kSD, kStatisticCount };
    std::array<SubmodelStatistic, kStatisticCount> statistics;
    std::array<zonalstatistic::RowSums, kStatisticCount> statisticRows;  // their sums of the row being stepped

    // The model cells (every cell with a subbasin) and, in their order, what
    // the step reads of each besides the grids.
    ModelCells cells;
    std::vector<int> cellSubbasin;       // subbasin index 1..n
    std::vector<int> cellZone;           // flow-travel-time zone 1..maxzeit
    std::vector<double> cellWeight;      // relative cell area, 1 without "RelCellArea"
    std::vector<double> cellFillablePorosity;  // of the cell's soil type [-]
    std::vector<char> cellNoSoil;        // 1: glacier or lake cell
    // Per-step sums per subbasin (weighted): deficit, interflow, drainage, QBB recharge.
    std::vector<double> sdSum, interflowSum, drainageSum, rechargeSum;
    std::vector<SoilSubbasin> subbasinValues;  // what a cell step reads of its subbasin

protected:
    // Runs a part of the set-up: 0, the code it threw, or 103 for any other
    // failure (after its FATAL entry).
    template <class SetUp>
    int setUpResult(SetUp&& setUp) {
        try {
            setUp();
            return 0;
        } catch (int code) {
            return code;
        } catch (const std::exception& failure) {
            writeEntry(diagnostics, "FATAL: ", failure.what());
            return kOtherFailure;
        }
    }
    // The infiltration model's part of the warm-start section: further
    // labelled lines behind the soil's own.
    virtual void writeStorageExtras(WarmStartFile& file);
    virtual void readStorageExtras(WarmStartFile& file, const std::string& label);
    // Weight of a cell [-].
    double weightAt(int row, int column) const;
    // Subbasin index 1..n of a cell, 0 for none.
    int cellSubbasinAt(int row, int column) const;
    // Steps of the soil step without the statistics and output (used by the
    // infiltration model's step too).
    void soilStep();
    // Writes "FATAL: <grid> ... at row r, column c" and throws kBadGridCell.
    [[noreturn]] void badCell(const std::string& text, int row, int column, double value);

private:
    void setUp(StatisticFileRecord* statisticRecords, int statisticRecordCount);
    void readControlLines(std::string* names, int* codes, std::string* statisticNames, int* statisticCodes);
    void bindGrids();
    void checkCells();
    void createStateGrids(const std::string* names, const int* codes);
    void convertAndStart();
    void setUpFlowTimeZones();
    void createStatistics(const std::string* names, const int* codes, StatisticFileRecord* records, int count);
    void bindStabilityGrids();
    void buildCellTables();
    // The parts of soilStep: the subbasin values of the step, the vertical
    // balance of every cell, the flows of every subbasin.
    void setSubbasinValues();
    void stepCells();
    void stepSubbasins();
    void reportCapillaryFailure(int row, int column, const SoilCell& cell, double nFK, double G);
    void endStatistics();
};

#endif
