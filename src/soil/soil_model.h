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
// the infiltration model (Infiltration), which adds an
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
// What the model keeps, reads and writes: its parameters (soil_parameters.h,
// fixed after the set-up), its state (soil_state.h, what a warm start
// restores) and its grids (soil_grids.h, each with unit and whether it is
// read or written). The cell kernels are the pure functions of soil_cell.h.
//
// The class is spread over soil_model.cpp (set-up, small
// operations, end of run), soil_model_zones.cpp (flow-travel-time
// zones and lakes), soil_model_step.cpp (the step) and
// soil_model_storage.cpp (the warm-start section).
#ifndef KORVO_SOIL_SOIL_MODEL_H
#define KORVO_SOIL_SOIL_MODEL_H

#include <array>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/grids/model_cells.h"
#include "framework/hydrology/root_zone_change.h"
#include "framework/output/submodel_statistic.h"
#include "framework/run/calendar.h"
#include "framework/run/submodel.h"
#include "landuse/parameter_tables.h"
#include "soil/soil_cell.h"
#include "soil/soil_grids.h"
#include "soil/soil_parameters.h"
#include "soil/soil_state.h"

struct PartConnections;
class WarmStartFile;
class WarmStartState;

class SoilModel : public Submodel {
public:
    // Reads "[soil_model]" and sets the model up. A failure is thrown: its
    // code (17 without the section), 103 for any other exception. tables:
    // the control-file reader's soil and land-use tables, kept for the whole
    // run.
    SoilModel(DiagnosticsStream* diagnostics, const HandOverSettings& settings, const ParameterTables& tables,
              StatisticFileRecord* statisticRecords, int statisticRecordCount);
    ~SoilModel() override;

    void initTracers(int count, TracerSpec* tracers, StatisticFileRecord* statisticRecords, int recordCount) override;
    void freeTracers() override;
    void timeStep(StepDate date) override;

    // Virtual operations of the soil model.
    // The warm-start section (soil_model_storage.cpp): appended, or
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
    // The connect stage, once every part exists: the input grid of the step.
    virtual void connect(const PartConnections& connections);
    // While on: the input of the step and the soil grids the step reads.
    std::vector<Grid> gridsUsedInSteps() override;
    // End of a normal run: peakflow output and, while active, the warm-start
    // section (started anew unless warmStartStarted).
    virtual void finishRun(bool& warmStartStarted);

    // Statistics: QD, QI, QB, QBB, Qg, SB, SUZ, SIF, SD.
    enum Statistic { kQD, kQI, kQB, kQBB, kQg, kSB, kSUZ, kSIF, kSD, kStatisticCount };

    int getStorageReadCode() const { return parameters_->storageReadCode; }

    // What the model keeps, reads and writes (read-only outside the set-up).
    const SoilParameters& parameters() const { return *parameters_; }
    const SoilSubbasins& subbasins() const { return subbasins_; }
    const SoilState& state() const { return state_; }
    const SoilGrids& grids() const { return grids_; }

    // The model cells (every cell with a subbasin) and, in their order, what
    // the step reads of each besides the grids.
    struct CellTable {
        ModelCells cells;
        std::vector<int> subbasin;             // subbasin index 1..n
        std::vector<int> zone;                 // flow-travel-time zone 1..maxzeit
        std::vector<double> weight;            // relative cell area, 1 without "RelCellArea"
        std::vector<double> fillablePorosity;  // of the cell's soil type [-]
        std::vector<char> noSoil;              // 1: glacier or lake cell
    };
    const CellTable& cellTable() const { return cells_; }

protected:
    const ParameterTables tables_;  // the control-file reader's: the soil types and the layers
    std::unique_ptr<const SoilParameters> parameters_ = std::make_unique<SoilParameters>();
    SoilSubbasins subbasins_;
    SoilState state_;
    SoilGrids grids_;
    CellTable cells_;

    // What the soil section carries behind its laid-out lines: per subbasin
    // the mean deficit, delayed baseflow and direct-flow inflow, per model
    // cell the soil moisture of the previous step, the root depths and the
    // field capacity, then the infiltration model's part
    // (declareStorageExtras: further cell lists, in the order of the model
    // cells).
    WarmStartState continuationState();
    virtual void declareStorageExtras(WarmStartState& state);
    // Weight of a cell [-].
    double weightAt(int row, int column) const;
    // Subbasin index 1..n of a cell, 0 for none.
    int cellSubbasinAt(int row, int column) const;
    // Steps of the soil step without the statistics and output (used by the
    // infiltration model's step too).
    void soilStep();
    // Writes "FATAL: <grid> ... at row r, column c" and throws exit_code::kBadGridCell.
    [[noreturn]] void badCell(const std::string& text, int row, int column, double value);

private:
    int lakeSwitch_ = 0;
    int lakeMethod_ = 0;
    std::array<SubmodelStatistic, kStatisticCount> statistics_;
    std::array<ZoneStatistic::RowSums, kStatisticCount> statisticRows_;  // their sums of the row being stepped
    // Scratch of the step: per-subbasin sums (weighted) of deficit,
    // interflow, drainage and QBB recharge, and what a cell step reads of
    // its subbasin.
    std::vector<double> sdSum_, interflowSum_, drainageSum_, rechargeSum_;
    std::vector<SoilSubbasin> subbasinValues_;

    void setUp(StatisticFileRecord* statisticRecords, int statisticRecordCount);
    // Deletes the statistics (pending rows written; never throws) and frees
    // the own grids: the destructor's release, and a failed construction's.
    void releaseAll();
    int readControlLines(std::string* names, int* codes, std::string* statisticNames, int* statisticCodes);
    void checkCells();
    void createStateGrids(const std::string* names, const int* codes);
    void convertAndStart();
    void setUpFlowTimeZones();
    void createStatistics(const std::string* names, const int* codes, StatisticFileRecord* records, int count,
                          int method);
    void buildCellTables();
    // The parts of soilStep: the per-step sums and subbasin values, the
    // vertical balance of every cell, the outflows of every subbasin.
    void startStep();
    void stepCells();
    void stepSubbasins();
    // The deepest root depth of the cell's layers [m] (layers after the
    // first count where they have data).
    double deepestRoot(int r, int c) const;
    // Slope stability of the cell with fillable porosity [-] and local
    // deficit SD [mm].
    double stabilityIndexAt(int r, int c, double fillablePorosity, double SD) const;
    void reportCapillaryFailure(int row, int column, const SoilCell& cell, double nFK, double G);
    // The field capacity per metre of root depth of the cell's soil [mm/m].
    double capacityPerMetre(int r, int c) const;
    void endStatistics();
};

#endif
