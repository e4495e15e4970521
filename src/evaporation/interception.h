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
// The class is spread over: interception.cpp (construction,
// section, grids, statistics, wiring) and interception_step.cpp
// (the step).
#ifndef KORVO_EVAPORATION_INTERCEPTION_H
#define KORVO_EVAPORATION_INTERCEPTION_H

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "evaporation/grid_stack.h"
#include "framework/grid.h"
#include "framework/model_cells.h"
#include "framework/owned_grid.h"
#include "framework/submodel.h"
#include "framework/submodel_statistic.h"

struct SnowCanopyRecord;
struct StatisticFileRecord;

class Interception : public Submodel {
public:
    // Exit codes of the submodel.
    static constexpr int kCanopyEnergyGridMissing = 1160;
    static constexpr int kUnsupportedMethod = 1161;

    // The grids of the snow canopy and the canopy energy balance, in the
    // order of their grid-table entries.
    enum CanopyGrid {
        kLoad,
        kAlbedo,
        kAge,
        kSublimation,
        kUnloadSolid,
        kUnloadLiquid,
        kSubCanopyTemperature,
        kSubCanopyHumidity,
        kSubCanopyRadiation,
        kSubCanopyWind,
        kLongwave,
        kEnergyBalance,
        kCanopyTemperature,
        kCanopyTemperatureOld,
        kSpare,
        kCanopyGridCount
    };

    // Reads "[interception_model]" (required, exit 17 without it) and, when
    // switched on, binds its input grids and creates its own grids and
    // statistics. error: 0, or the exit code, which is thrown as well (103
    // for a failure without a code).
    Interception(int& error, DiagnosticsStream* diagnostics, const HandOverSettings& settings,
                              StatisticFileRecord* statisticRecords, int statisticRecordCount);
    // Deletes the statistics (pending rows written), unregisters and frees
    // the own grids. Never throws.
    ~Interception() override;

    // Binds the input concentration of every tracer (the snow model's,
    // irrigation's or the input's, exit 33 without one). Never throws.
    void initTracers(int& error, int count, TracerSpec* tracers, StatisticFileRecord* statisticRecords,
                     int recordCount) override;
    void freeTracers() override;
    void timeStep(int hour, int day, int month, int year) override;
    void flushStatistics();
    // The method, 0 when the module is switched off.
    int getInterceptionMethod();
    // The snow model's rain/snow threshold T0R [degC] and the half-width of
    // its transition [K].
    void setSnowThresholds(double rainSnowThreshold, double transitionZone);

    // Settings read from the section.
    int method = 0;
    int layerCount = 1;
    double capacityPerLai = 0.0;  // [mm per unit LAI] where the land use gives no IntercepCap
    double minLai = 0.0, minZ0 = 0.0, laiScale = 1.0;
    bool snowCanopy = false;           // method 21 and above
    bool canopyEnergyBalance = false;  // method 31 and above
    double T0R = 0.0;        // [degC]
    double transzone = 0.0;  // [K]
    // A running snow model takes the snow unloaded from the canopy; without
    // one it reaches the ground as water.
    bool snowModelTakesSnow = false;

    struct OutputSettings {
        std::string gridFile;
        int writeCode = 0;
        std::string statisticFile;
        int statisticCode = 0;
    };
    OutputSettings throughfallOut, evaporationOut, storageOut;
    // Indexed by CanopyGrid (kLongwave unused: it is never written).
    std::array<OutputSettings, kCanopyGridCount> canopyOut;

    // Own grids per layer 0..N [mm, mm per step].
    std::vector<Grid> storage, evaporation, throughfall;
    std::array<Grid, kCanopyGridCount> canopy{};

    int lastHour = -1, lastDay = -1, lastMonth = -1, lastYear = -1;

private:
    void construct();
    void releaseAll() noexcept;
    [[noreturn]] void fail(const std::string& text, int code);

    // interception.cpp
    void readSection();
    void bindInputGrids();
    Grid bindOptional(const std::string& name);
    Grid bindRequired(const std::string& name);
    void createLayerGrids();
    void createCanopyGrids();
    Grid createGrid(const std::string& gridName, const OutputSettings& out, const std::string& fileName,
                    double insideValue);
    SubmodelStatistic& createStatistic(const std::string& fileName, int code, const std::string& title);

    // interception_step.cpp
    void beginStep(int hour, int day, int month, int year);
    void computeCell(int row, int col, int zone);
    // The statistics' sums of `row` for the cells of a run.
    void takeStatisticRows(int row);
    double canopyPart(int row, int col, int zone, double weight, double input);
    void setBareCanopy(int row, int col, double input);
    double layerCapacity(int layer, int row, int col) const;
    bool hasLanduse(int layer, int row, int col) const;
    void singleLayer(int row, int col, double input);
    void severalLayers(int row, int col, double input, int zone, double weight);
    double evaporate(int layer, int row, int col);
    void finishStep();

    StatisticFileRecord* statisticRecords_ = nullptr;
    int statisticRecordCount_ = 0;
    std::vector<ZoneRecord> zoneRecords_;
    std::vector<std::unique_ptr<SubmodelStatistic>> statistics_;
    std::vector<SubmodelStatistic*> evaporationTables_, storageTables_, throughfallTables_;
    // Their sums of the row the cell loop is in.
    std::vector<ZoneStatistic::RowSums> evaporationRows_, storageRows_, throughfallRows_;
    std::array<SubmodelStatistic*, kCanopyGridCount> canopyTables_{};

    std::vector<std::unique_ptr<OwnedGrid>> ownGrids_;
    std::vector<int> evaporationIndex_, storageIndex_, throughfallIndex_;
    std::array<int, kCanopyGridCount> canopyIndex_{};

    // Bound input grids, per layer 1..N (element 0 unused) or 0..N.
    std::vector<Grid> landuse_, lai_, cover_, z0_;
    std::vector<Grid> potTranspiration_, potInterception_;
    Grid input_ = nullptr, glacier_ = nullptr, mpiRegions_ = nullptr;
    Grid temperature_ = nullptr, radiation_ = nullptr, wind_ = nullptr, humidity_ = nullptr, cloudiness_ = nullptr;
    Grid albedo_ = nullptr, snowStorageTotal_ = nullptr, surfaceTemperature_ = nullptr;
    int landuseEntries_ = 0;  // size of the land-use table

    ModelCells cells_;
    std::vector<int> cellZones_;
    std::unique_ptr<GridStack> dayTemperatures_;
};

#endif
