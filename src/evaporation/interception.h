// The interception submodel: per cell and time step the water input passes
// one interception storage per vegetation layer from the top down; each
// storage fills up to its capacity (leaf area index times the capacity per
// unit LAI [mm]), the rest falls through, and the storage evaporates within
// the layer's potential, which it takes off the potential transpiration.
// "throughfall0" is what reaches the ground [mm per step].
//
// The method's tens digit says where the model stands in the water-input
// chain: 0 after the snow model (input: snow-cover outflow, else
// precipitation), 1 before it (input: precipitation), 2 as 1 with snow held
// in the forest canopy (snow_canopy_record.h), 3 as 2 with the canopy energy
// balance. The unit digit limits the interception evaporation: 1 by the
// potential transpiration, 2 by the potential interception evaporation.
//
// The class keeps its parameters (interception_parameters.h), its state
// (interception_state.h) and the grids it reads and writes
// (interception_grids.h); it is spread over interception.cpp (construction,
// section, grids, statistics, wiring) and interception_step.cpp (the step).
#ifndef KORVO_EVAPORATION_INTERCEPTION_H
#define KORVO_EVAPORATION_INTERCEPTION_H

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "evaporation/interception_grids.h"
#include "evaporation/interception_parameters.h"
#include "evaporation/interception_state.h"
#include "framework/grids/grid.h"
#include "framework/grids/model_cells.h"
#include "framework/output/submodel_statistic.h"
#include "framework/run/application_parts.h"
#include "framework/run/calendar.h"
#include "framework/run/owned_grid.h"
#include "framework/run/submodel.h"
#include "landuse/parameter_tables.h"

struct InterceptionLayer;
struct SnowCanopyRecord;
struct StatisticFileRecord;

class Interception : public Submodel {
public:
    using CanopyGrid = interception_canopy::CanopyGrid;

    // Reads "[interception_model]" (required, exit 17 without it) and, when
    // switched on, binds its input grids and creates its own grids and
    // statistics. A failure is thrown: the exit code (103 for a failure
    // without a code). tables: the control-file reader's land-use tables,
    // kept for the whole run.
    Interception(DiagnosticsStream* diagnostics, const HandOverSettings& settings, const ParameterTables& tables,
                 StatisticFileRecord* statisticRecords, int statisticRecordCount);
    // Deletes the statistics (pending rows written), unregisters and frees
    // the own grids. Never throws.
    ~Interception() override;

    // Binds the input concentration of every tracer (the snow model's,
    // irrigation's or the input's, exit 33 without one); a failure is thrown.
    void initTracers(int count, TracerSpec* tracers, StatisticFileRecord* statisticRecords, int recordCount) override;
    void freeTracers() override;
    void timeStep(StepDate date) override;
    void flushStatistics();
    // While on: the precipitation, the land-use grids and the meteorological
    // grids of the snow canopy the step reads.
    std::vector<Grid> gridsUsedInSteps() override;
    // The method, 0 when the module is switched off.
    int getInterceptionMethod();
    // The snow model's rain/snow threshold T0R [degC] and the half-width of
    // its transition [K].
    void setSnowThresholds(double rainSnowThreshold, double transitionZone);
    // Every store of water on the vegetation of a cell [mm]: the storage of
    // the whole cell (layer 0) and the canopy's snow load hold the water,
    // the storages of the layers 1..N its shares. None while switched off.
    InterceptionStores stores() const;

    // What the model keeps, reads and writes: its parameters (fixed after
    // the set-up), its state (what the run carries from step to step) and
    // its grids (each with unit and whether it is read or written).
    const InterceptionParameters& parameters() const { return *parameters_; }
    const InterceptionState& state() const { return state_; }
    const InterceptionGrids& grids() const { return grids_; }
    // The thresholds setSnowThresholds handed over.
    double rainSnowThreshold() const { return T0R_; }
    double transitionZone() const { return transzone_; }

private:
    void construct();
    void releaseAll() noexcept;
    [[noreturn]] void fail(const std::string& text, int code);

    // interception.cpp
    void readSection(InterceptionParameters& p);
    void bindInputGrids();
    Grid bindRequired(const std::string& name);
    void createLayerGrids();
    void createCanopyGrids();
    Grid createGrid(const std::string& gridName, const InterceptionParameters::OutputSettings& out,
                    const std::string& fileName, double insideValue);
    SubmodelStatistic& createStatistic(const std::string& fileName, int code, const std::string& title);

    // interception_step.cpp
    void beginStep(StepDate date);
    void computeCell(int row, int col, int zone);
    // The statistics' sums of `row` for the cells of a run.
    void takeStatisticRows(int row);
    double canopyPart(int row, int col, int zone, double weight, double input);
    void setBareCanopy(int row, int col, double input);
    // The land-use table position of a layer at a cell, 0 where it has no
    // vegetation.
    int landuseClass(std::size_t layer, int row, int col) const;
    // Layer l of the cell through the layer kernel (interception_layer.h)
    // with the input [mm/step]: `layer` gets the cell's values, the grids are
    // not changed. Returns by how much the potential transpiration fell.
    double stepLayer(std::size_t l, int row, int col, double input, InterceptionLayer& layer) const;
    void storeLayer(std::size_t l, int row, int col, const InterceptionLayer& layer);
    void singleLayer(int row, int col, double input, int zone, double weight);
    void severalLayers(int row, int col, double input, int zone, double weight);
    void finishStep();

    const ParameterTables tables_;  // the control-file reader's: the capacities and the layers
    StatisticFileRecord* statisticRecords_ = nullptr;
    int statisticRecordCount_ = 0;
    std::vector<ZoneRecord> zoneRecords_;
    std::vector<std::unique_ptr<SubmodelStatistic>> statistics_;
    std::vector<SubmodelStatistic*> evaporationTables_, storageTables_, throughfallTables_;
    // Their sums of the row the cell loop is in.
    std::vector<ZoneStatistic::RowSums> evaporationRows_, storageRows_, throughfallRows_;
    std::array<SubmodelStatistic*, interception_canopy::kCanopyGridCount> canopyTables_{};

    std::unique_ptr<const InterceptionParameters> parameters_ = std::make_unique<InterceptionParameters>();
    InterceptionState state_;
    InterceptionGrids grids_;
    // Handed over by the snow model after the set-up: rain/snow threshold
    // T0R [degC] and the half-width of its transition [K].
    double T0R_ = 0.0, transzone_ = 0.0;

    std::vector<std::unique_ptr<OwnedGrid>> ownGrids_;
    std::vector<int> evaporationIndex_, storageIndex_, throughfallIndex_;
    std::array<int, interception_canopy::kCanopyGridCount> canopyIndex_{};
    int landuseEntries_ = 0;  // size of the land-use table
    // Per land-use position 1..landuseEntries_: its IntercepCap, or the
    // section's capacity per LAI where it gives none [mm per unit LAI];
    // taken once at the set-up, the same for every cell of the class.
    std::vector<double> capacityPerLai_;

    ModelCells cells_;
    std::vector<int> cellZones_;
};

#endif
