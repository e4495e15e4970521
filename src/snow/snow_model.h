// The snow submodel: per cell the solid and liquid water of the snow cover,
// snow age, snow days and albedo; rain/snow partition and melt by one of
// fourteen snow methods (snow_cell.h); snow slides downhill for the slide
// methods; static glaciers (ice and firn cells of the grid "ice_firn") with
// three linear outflow storages per glacier subbasin (ice, firn, snow on the
// glacier); the thaw depth of permafrost. The water leaving the snow cover is
// the grid "snowcover_outflow", the input of interception or soil.
//
// Besides its own grids the snow model rewrites grids of other parts (marked
// so in snow_grids.h), among them the precipitation: the deposition methods
// add the snow that the wind deposits on a cell to the precipitation input of
// the step ("precipitation", or "throughfall0" when interception runs first),
// so that the second half of a long step, the interception after the snow
// model and the outputs and statistics of that grid all see the
// precipitation the cell received (SnowGrids::precipitation).
//
// Water balance per cell and step (storages [mm] over the cell):
//   rain + snowfall = change of (solid + liquid) + snowcover_outflow
//                     + glacier snow melt + sublimation
// where glacier snow melt is the outflow of the snow cover of a glacier cell,
// which feeds the snow outflow storage of its subbasin instead of
// "snowcover_outflow". Per glacier subbasin (area-weighted subbasin means,
// W its glacierized share):
//   ice melt + firn melt + glacier snow melt
//     = change of W x (Qice A/(1-A) + Qfirn B/(1-B) + Qsnow C/(1-C)) + outflow
// with A = exp(-1/kice_els) etc., the outflow W x (Qice + Qfirn + Qsnow)
// being put into the subbasin runoff array.
//
// What the model keeps, reads and writes: its parameters (snow_parameters.h,
// fixed after the set-up), its state (snow_state.h, what a warm start
// restores) and its grids (snow_grids.h, each with unit and whether it is
// read or written). The cell kernels are the pure functions of snow_cell.h
// and dynamic_glacier_cell.h.
//
// The class is spread over snow_model.cpp (set-up and small
// operations), snow_model_glacier.cpp ("[ice_firn]" and
// "[permafrost]"), snow_model_dynamic.cpp (dynamic glaciers),
// snow_model_step.cpp (the step), snow_model_post_step.cpp (slides,
// statistics, glacier storages, outputs) and snow_model_storage.cpp (the
// warm-start section).
#ifndef KORVO_SNOW_SNOW_MODEL_H
#define KORVO_SNOW_SNOW_MODEL_H

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/grids/model_cells.h"
#include "framework/hydrology/root_zone_change.h"
#include "framework/output/submodel_statistic.h"
#include "framework/output/zone_ranking.h"
#include "framework/run/calendar.h"
#include "framework/run/last_result.h"
#include "framework/run/owned_grid.h"
#include "framework/run/submodel.h"
#include "framework/text/stream_scan.h"
#include "landuse/parameter_tables.h"
#include "snow/snow_cell.h"
#include "snow/snow_grids.h"
#include "snow/snow_parameters.h"
#include "snow/snow_state.h"

// File names and write or statistics codes of the lines of "[snow_model]",
// by the enum of snow_model.cpp.
struct SnowNames {
    std::vector<std::string> name;
    std::vector<int> code;
};

// The subbasins of "zonegrid_soilmodel" 1..n (index 0 unused), fixed after
// the set-up.
struct SnowSubbasins {
    int count = 0;                    // n
    std::vector<int> codeToSubbasin;  // subbasin index of every code, 0 for none
    std::vector<ZoneRecord> records;  // the ranking's records 0..n
};

struct PartConnections;
class WarmStartFile;
class WarmStartState;

class SnowModel : public Submodel {
public:
    // Reads "[snow_model]" (required: exit 17 without it) and sets the model
    // up; a failure is thrown: its code, 103 for any other exception.
    // tables: the control-file reader's land-use tables, kept for the whole
    // run.
    SnowModel(DiagnosticsStream* diagnostics, const HandOverSettings& settings, const ParameterTables& tables,
              StatisticFileRecord* statisticRecords, int statisticRecordCount);
    ~SnowModel() override;

    void initTracers(int count, TracerSpec* tracers, StatisticFileRecord* statisticRecords, int recordCount) override;
    void freeTracers() override;

    // One call of the cell kernel on the storages of `state` with the
    // forcing of cell (row, column): the potential melt [mm] x a. The
    // precipitation input is left as it fell (addDepositionToPrecipitation).
    virtual double computeCellSnow(int row, int column, double T, double a, bool keepPartition, SnowCellState& state);
    virtual void computeSnowStep(StepDate date);
    virtual void finishSnowStep(StepDate date);
    virtual void flushStatistics();
    virtual void setRadiationCorrectionGrid(Grid grid);
    virtual Grid getSolidSnowStorageGrid();
    virtual void setSubbasinRunoff(Grid runoff);
    // Seasonal factors of the date: mean + amplitude sin((d - 80) 2 pi / 365)
    // with d = day + (month - 1) x the length of that month.
    virtual double seasonalMeltFactor(int day, int month);
    virtual double seasonalIceRadiationFactor(int day, int month);
    virtual double seasonalSnowRadiationFactor(int day, int month);
    virtual void initLakeModel(const std::string& section);
    virtual void readStorageSection(const std::string& storageFile, int readCode);
    // The section behind the earlier ones, or into a new file when
    // startNewFile; failures: FATAL entry, thrown.
    virtual void writeStorageSection(bool startNewFile);
    virtual int getSnowMethod();
    // The connect stage, once every part exists: the exposure correction's
    // factor grid and the inputs of the step (bindInputGrids).
    virtual void connect(const PartConnections& connections);
    virtual void bindInputGrids(bool interceptionFirst);
    // While on: the meteorological and land-use grids the step reads.
    std::vector<Grid> gridsUsedInSteps() override;
    // End of a normal run: the warm-start section while active. Under read
    // codes 2 and 4 (no section) a WARNING when the glacier outflow storages
    // hold water, which a run continued from the file starts without.
    virtual void finishRun(bool& warmStartStarted);

    double getRainSnowThreshold() const { return parameters_->cell.T0R; }
    double getTransitionZone() const { return parameters_->cell.transzone; }
    bool isOn() const { return moduleSwitch > 0; }

    // What the model keeps, reads and writes (read-only outside the set-up).
    const SnowParameters& parameters() const { return *parameters_; }
    const SnowSubbasins& subbasins() const { return subbasins_; }
    const SnowState& state() const { return state_; }
    const SnowGrids& grids() const { return grids_; }
    // Per model cell, in the order of the cells, of the last step [mm]: the
    // outflow of the snow cover of a glacier cell (or of the glacier part of
    // a cell), which feeds the snow outflow storage of its subbasin, and the
    // water sublimation took off.
    const std::vector<double>& glacierSnowMelt() const { return glacierSnowMelt_; }
    const std::vector<double>& sublimated() const { return sublimated_; }
    // The root zones of layer 1 the permafrost thaw depth cut in the last
    // step: the soil model moves their water below them, as it does when
    // the day's land-use parameters change a root zone.
    const RootZoneChanges& getRootZoneChanges() const { return rootZoneChanges_; }

    // Statistics in the order of their creation.
    enum Statistic {
        kOutflow,
        kMeltOutflow,
        kTotal,
        kDays,
        kAge,
        kSnowfall,
        kRainfall,
        kAlbedo,
        kSnowTemperature,
        kSurfaceTemperature,
        kInputMass,
        kMobileMass,
        kDeposition,
        kFirnMelt,
        kIceMelt,
        kGlacierSnowMelt,
        kGlacierTotal,
        kSnowWithoutGlaciers,
        kFirnWater,
        kMassBalanceSubbasin,
        kMassBalanceGlacier,
        kThawDepth,
        kStatisticCount
    };
    static constexpr double kSeasonalAngle = 0.017214206;  // 2 pi / 365 [1/day]
    static constexpr double kSeasonalOffset = -80.0;       // [day]

private:
    // The WARNING of finishRun under read codes 2 and 4, with the water the
    // glacier outflow storages hold [m3].
    void warnOfGlacierWaterLeftOut();

    const ParameterTables tables_;  // the control-file reader's: the albedos and the layers
    std::unique_ptr<const SnowParameters> parameters_ = std::make_unique<SnowParameters>();
    SnowSubbasins subbasins_;
    SnowState state_;
    SnowGrids grids_;

    // The model cells and what the step needs of each, in their order.
    ModelCells cells_;
    std::vector<int> cellZone_;       // zone index of the zone grid
    std::vector<int> cellSubbasin_;   // subbasin index, 0 for none
    std::vector<double> cellWeight_;  // relative cell area, 1 without "RelCellArea"
    std::vector<char> cellGlacier_;   // 1: glacier cell

    // Scratch of the step: per cell what glacierSnowMelt() and sublimated()
    // hand out; per subbasin 0..n the inputs of the glacier storages
    // [subbasin mean mm] and the summed relative area of the model cells.
    std::vector<double> glacierSnowMelt_, sublimated_;
    RootZoneChanges rootZoneChanges_;  // of the last step
    std::vector<double> inIce_, inFirn_, inSnow_, subbasinWeight_;
    // Seasonal factors of the step: radiation melt factor, radiation factors of snow and ice.
    double meltFactorOfStep_ = 0.0, snowRadiationOfStep_ = 0.0, iceRadiationOfStep_ = 0.0;
    // The albedo of bare ground of the last cell (land-use position and
    // elevation), for its neighbours in this step.
    LastResult<2> bareGroundAlbedo_;

    std::array<SubmodelStatistic, kStatisticCount> statistics_;
    std::array<ZoneStatistic::RowSums, kStatisticCount> statisticRows_;  // their sums of the row being summed
    int lakeSwitch_ = 0;
    std::string storageFileName_;  // the warm-start file
    // Read code 2 or 4 of a run with a warm-start file: the file gets no snow
    // section (the code then, else 0).
    int sectionLeftOutCode_ = 0;
    std::string sectionLeftOutFile_;
    bool inputsBound_ = false;

    // File names and codes of the glacier lines, read at the set-up.
    std::array<std::string, 8> glacierNames_;
    std::array<int, 8> glacierCodes_{};
    enum DynamicGlacierName {
        kSnowOnGlacierStat,
        kFirnStack,
        kFirnStat,
        kMassBalanceGrid,
        kOldMassBalanceGrid,
        kMassBalanceStat1,
        kMassBalanceStat2,
        kSnowWithoutGlacierStat,
        kSolidOnGlacier,
        kLiquidOnGlacier,
        kTotalOnGlacier,
        kMeltOnGlacier,
        kSurfTempOnGlacier,
        kSnowTempOnGlacier,
        kEvaporationOnGlacier,
        kDynamicNameCount
    };
    std::array<std::string, kDynamicNameCount> dynamicNames_;
    std::array<int, kDynamicNameCount> dynamicCodes_{};

    // Set-up (snow_model.cpp, snow_model_glacier.cpp, snow_model_dynamic.cpp):
    // the parameters are read into `p` and fixed at its end.
    void setUp(StatisticFileRecord* records, int recordCount);
    void readSection(SnowParameters& p, SnowNames& names);
    void readExtraLines(SnowParameters& p, SnowNames& names);
    void createStatistics(int method, const SnowNames& names, StatisticFileRecord* records, int recordCount);
    void createGrids(const SnowParameters& p, const SnowNames& names);
    // Binds `name` when registered; otherwise reads it (fromFile; holes of
    // the catchment are filled from their neighbours, except in a
    // temperature, where nodata means "unknown") or creates it with `value`
    // in the catchment.
    void bindOrCreate(SnowGrid& target, const std::string& name, const std::string& fileName, int writeCode,
                      bool fromFile, double value, bool temperature);
    void buildSlideGrids(const SnowParameters& p);
    void setUpGlaciers(GlacierParameters& p, StatisticFileRecord* records, int recordCount);
    void readGlacierLines(GlacierParameters& p);
    void createGlacierStatistics(bool dynamic, StatisticFileRecord* records, int recordCount);
    void setUpGlacierSubbasins(bool dynamic);
    void createGlacierGrids(SnowParameters& p);
    // "ice_firn" holds 1 (ice), 2 (firn) or nodata on every catchment cell; else 80.
    void checkIceFirnCodes(const std::string& fileName);
    void checkDynamicGlacierGrids(const std::string& codesFile);
    void readDynamicGlacierLines(GlacierParameters& p);
    void readGlacierEvolutionLines(GlacierParameters& p);
    void readNewGlacierLine(GlacierParameters& p);
    bool readFreeValues(const char* format, std::initializer_list<ScanTarget> targets, const char* text);
    void checkLineValues(const char* lineName, std::initializer_list<std::pair<const char*, double>> read);
    void setUpPermafrost(PermafrostParameters& p, StatisticFileRecord* records, int recordCount);
    void createDynamicGlacierGrids(SnowParameters& p);
    void createGlacierStateGrids(const SnowParameters& p);
    // A grid 0 in the subbasins, nodata elsewhere.
    void createInSubbasins(OwnedGrid& grid, const std::string& name, const std::string& file, int code);
    void createGlacierGeometry(const GlacierParameters& p);
    void createFirnStack(const GlacierParameters& p);
    void readFirnStack(GlacierParameters& p);
    void buildCellTables();

    int subbasinAt(int row, int column) const;
    // A cell of the subbasins with a glacierized fraction above 0.
    bool glacierCellOfSubbasin(int r, int c) const;

    // The step (snow_model_step.cpp, snow_model_dynamic.cpp).
    void stepCell(std::size_t k, int r, int c);
    void stepGlacierFreeCell(std::size_t k, int r, int c, double T, SnowCellState& s);
    // Energy balance: the snow and surface temperatures [K] of the snow
    // cover of the cell (of its free part) into and out of the kernel's
    // state, and out the water sublimation took off it in the step [mm].
    void loadSnowTemperatures(int r, int c, SnowCellState& s) const;
    void storeSnowTemperatures(int r, int c, const SnowCellState& s, double sublimatedOfStep);
    void setAlbedo(int r, int c, double T, double storage, double limit);
    // Rain and snow of the step P [mm] by the temperature T into the
    // storages of `s` and the snowfall and rainfall grids; the snow fraction.
    double addRainAndSnow(int r, int c, double T, double P, SnowCellState& s);
    void stepGlacierCell(std::size_t k, int r, int c, double T, double P, SnowCellState& s);
    void stepDynamicGlacierCell(std::size_t k, int r, int c, double T, double P, double g, SnowCellState& s);
    // The two snow covers of a partly glacierized cell, by the snow method
    // (glacier method 13) or by the glacier's own melt: the potential melt
    // [mm] of the free part and of the glacier part.
    void stepSnowCoversBySnowMethod(std::size_t k, int r, int c, double T, double g, SnowCellState& s, double& freeMelt,
                                    double& onGlacierMelt);
    void stepSnowCoversOfGlacier(int r, int c, double T, double P, double g, SnowCellState& s, double& freeMelt,
                                 double& onGlacierMelt);
    // The snow the forest canopy unloaded in the step [mm over the canopy's
    // part of the cell, the glacier-free part], 0 without a snow canopy.
    double canopyUnloadAt(int r, int c) const;
    // Raises the precipitation input of the cell by the snow the wind
    // deposited in the step [mm over the cell].
    void addDepositionToPrecipitation(int r, int c, double deposited);
    // Firn, else ice melt of the glacier part once its snow has gone; the
    // snow melt of the step Mg [mm] is taken off.
    void meltFirnOrIce(int r, int c, double T, double Mg);
    void stepPermafrost(int r, int c, double storage);

    // After the step (snow_model_post_step.cpp, snow_model_dynamic.cpp).
    void slideSnow();
    void addStatistics();
    void addGlacierStatistics(std::size_t k, int r, int c, int z);
    void addDynamicGlacierStatistics(std::size_t k, int r, int c);
    void routeGlacierOutflow();
    void countGlacierAreas();
    void sumGlacierAreas(const std::function<double(int, int)>& glacierizedShare);
    // The cell's area relative to the model grid's cells [-], 1 without one.
    double relativeCellArea(int r, int c) const;
    void evaluateGlacierMassBalance();
    // The firn shift and new glacier of the evaluation, cell by cell.
    void moveSnowAtEvaluation();
    void keepWaterOfChangedFractions(const std::vector<double>& before);
    // The interception's stores of the free part (layer storages, the
    // canopy's snow load) of a cell whose fraction changed from g0 to g1;
    // returns the water [mm over the cell] that has no free part left to
    // stay on (g1 = 1).
    double keepInterceptionWater(int r, int c, double g0, double g1);
    void writeOutputs();

    // The volumes of the dynamic glaciers behind the outflows of the
    // warm-start section, and the geometry of the last evaluation.
    void readGlacierVolumes(WarmStartFile& file);
    WarmStartState glacierGeometryState();
};

#endif
