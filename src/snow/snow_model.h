// The snow submodel: per cell the solid and liquid water of the snow cover,
// snow age, snow days and albedo; rain/snow partition and melt by one of
// fourteen snow methods (snow_cell.h); snow slides downhill for the slide
// methods; static glaciers (ice and firn cells of the grid "ice_firn") with
// three linear outflow storages per glacier subbasin (ice, firn, snow on the
// glacier); the thaw depth of permafrost. The water leaving the snow cover is
// the grid "snowcover_outflow", the input of interception or soil.
//
// Besides its own grids the snow model writes one grid of another part: the
// deposition methods add the snow that the wind deposits on a cell to the
// precipitation input of the step ("precipitation", or "throughfall0" when
// interception runs first), so that the second half of a long step, the
// interception after the snow model and the outputs and statistics of that
// grid all see the precipitation the cell received (see `precipitation`).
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
// The class is spread over snow_model.cpp (set-up and small
// operations), snow_model_glacier.cpp ("[ice_firn]" and
// "[permafrost]"), snow_model_step.cpp (the step),
// snow_model_post_step.cpp (slides, statistics, glacier storages,
// outputs) and snow_model_storage.cpp (the warm-start section).
#ifndef KORVO_SNOW_SNOW_MODEL_H
#define KORVO_SNOW_SNOW_MODEL_H

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/last_result.h"
#include "framework/model_cells.h"
#include "framework/owned_grid.h"
#include "framework/submodel.h"
#include "snow/dynamic_glacier_cell.h"
#include "snow/glacier_geometry.h"
#include "snow/snow_cell.h"
#include "framework/submodel_statistic.h"

// File names and write or statistics codes of the lines of "[snow_model]",
// by the enum of snow_model.cpp.
struct SnowNames {
    std::vector<std::string> name;
    std::vector<int> code;
};

// A state grid that is bound when it is already in the grid table and
// otherwise created (or read) and owned.
struct SnowGrid {
    Grid grid = nullptr;
    OwnedGrid owned;
    double* operator[](int row) const { return grid[row]; }
    explicit operator bool() const { return grid != nullptr; }
};

class WarmStartFile;

class SnowModel : public Submodel {
public:
    static constexpr int kNoExtraLines = 404;
    static constexpr int kBadDepositionSlope = 405;
    static constexpr int kBadDepositionFactor = 406;
    static constexpr int kBadSlideSlope = 407;
    static constexpr int kBadSlideParameter = 408;
    static constexpr int kBadSnowMethod = 409;
    static constexpr int kGlacierError = 80;
    static constexpr int kNoPondGrid = 410;
    static constexpr int kBadStatisticName = 411;
    static constexpr int kStorageMismatch = 71;
    static constexpr int kOtherFailure = 103;

    // Reads "[snow_model]" (required: exit 17 without it) and sets the model
    // up; failures after the base set-up are reported through `error` (the
    // code thrown, 103 for any other exception).
    SnowModel(int& error, DiagnosticsStream* diagnostics, const HandOverSettings& settings,
                       StatisticFileRecord* statisticRecords, int statisticRecordCount);
    ~SnowModel() override;

    void initTracers(int& error, int count, TracerSpec* tracers, StatisticFileRecord* statisticRecords,
                     int recordCount) override;
    void freeTracers() override;

    // One call of the cell kernel on the storages of `state` with the
    // forcing of cell (row, column): the potential melt [mm] x a.
    virtual double computeCellSnow(int row, int column, double T, double a, bool keepPartition, bool applyDeposition,
                                   SnowCellState& state);
    virtual void computeSnowStep(int hour, int day, int month, int year);
    virtual void finishSnowStep(int hour, int day, int month, int year);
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
    [[noreturn]] virtual void reportStoredMismatch(const std::string& label, double current, double stored);
    virtual int getSnowMethod();
    virtual void bindInputGrids(bool interceptionFirst);
    // End of a normal run: the warm-start section while active.
    virtual void finishRun(bool& warmStartStarted);

    double getRainSnowThreshold() const { return T0R; }
    double getTransitionZone() const { return transzone; }
    bool isOn() const { return moduleSwitch > 0; }

    // Settings of "[snow_model]".
    int method = 0;
    double transzone = 0.0, T0R = 0.0, T0 = 0.0, CWH = 0.0, CRFR = 0.0, C0 = 0.0, C1 = 0.0, C2 = 0.0, z0 = 0.0;
    double RMFMIN = 0.0, RMFMAX = 0.0, ALBsnow_min = 0.0, ALBsnow_max = 0.0;
    double maxDepositionSlope = 55.0, maxDepositionFactor = 1.0, minSlideSlope = 30.0, slideMassFrac = 0.01;
    double LWINcorr = 1.0, LWOUTcorr = 1.0, EnBalScaling = 1.0;
    int storageReadCode = 0;  // "readgrid forr storage grids for "
    double rmfMean = 0.0, rmfAmplitude = 0.0;
    static constexpr double kSeasonalAngle = 0.017214206;  // 2 pi / 365 [1/day]
    static constexpr double kSeasonalOffset = -80.0;      // [day]
    SnowCellParameters cellParameters;

    // Subbasins of "zonegrid_soilmodel".
    Grid subbasinGrid = nullptr;
    int subbasinCount = 0;
    std::vector<int> codeToSubbasin;
    std::vector<ZoneRecord> subbasinZones;
    int landuseLayerCount = 1;

    // Static glaciers ("[ice_firn]").
    Grid glacierGrid = nullptr;  // "ice_firn": 1 ice, 2 firn
    Grid debrisGrid = nullptr;   // "debris_on_glaciers"
    Grid glacierRadiation = nullptr;  // "global_radiation" or "Ieff_max" (method 2)
    int glacierMethod = 0;
    double DDFice = 0.0, DDFfirn = 0.0, DDFsnow = 0.0, MF = 0.0;
    double Aice_min = 0.0, Aice_max = 0.0, Asnow_min = 0.0, Asnow_max = 0.0;
    double kice_els = 0.0, kfirn_els = 0.0, ksnow_els = 0.0;
    double Qice_els = 0.0, Qfirn_els = 0.0, Qsnow_els = 0.0;
    double debrisFactor = 1.0;
    double iceMean = 0.0, iceAmplitude = 0.0, snowRadMean = 0.0, snowRadAmplitude = 0.0;
    // Per subbasin index 0..n.
    std::vector<double> Qice, Qfirn, Qsnow;     // outflows of the three storages [mm/step over the glacier]
    std::vector<double> inIce, inFirn, inSnow;  // inputs of the step [subbasin mean mm]
    std::vector<int> glacierSubbasin;           // 1: the subbasin has glacier cells
    std::vector<double> glacierArea, glacierFreeArea;  // weighted cell areas
    std::vector<double> glacierOutflow;         // of the step [subbasin mean mm]
    std::vector<double> subbasinWeight;         // summed relative area of the model cells of the step
    OwnedGrid meltFromFirn, meltFromIce;

    // Dynamic glaciers (methods 11 to 13): "GlacierizedCells" is the glacier
    // grid (glacierized fraction of the cell), "GlacierCodes" the glacier of
    // each cell.
    Grid glacierCodes = nullptr;
    int glacierReadCode = 0;  // 1: the glacier state grids are read from files
    int firnLevels = 0;
    double firnBase = 0.0, deltaFirnPer100m = 0.0;  // [m], [mm per 100 m]
    int GMBEvalDay = 0, GMBEvalMonth = 0;
    std::optional<GlacierEvaluationDay> evaluationDay_;  // set at the first step
    double VAscaling = 0.0, VAexponent = 0.0;
    int numElevBands = 0, extraWeightFactorBand0 = 0;
    double maxSnowPackToCreateGlacier = 1000.0;  // [mm]
    double relSizeNewGlacier = 0.25;
    // The glacier part of a cell keeps its own snow cover and firn (depths
    // [mm] over the glacierized fraction g); the cell's snow storages are
    // those of the glacier-free part (depths over 1 - g).
    bool dynamicGlaciers = false;
    FirnStack firnStack;
    OwnedGrid firnGrid;  // "firn_WE_stack": layer 0 of the firn stack
    OwnedGrid massBalance, oldMassBalance, solidOnGlacier, liquidOnGlacier, totalOnGlacier;
    OwnedGrid fractionOld, codesOld, meltOnGlacier, evaporationOnGlacier;
    // Energy-balance snow methods: the temperatures [K] and the energy
    // balance [W/m2] of the snow on the glacier part.
    SnowGrid surfTempOnGlacier, snowTempOnGlacier, energyOnGlacier;
    std::unique_ptr<GlacierGeometry> geometry;
    // Per subbasin: firn that turned into ice at the yearly firn shift, summed
    // over the run [mm x relative cell area, over the subbasin's cells].
    std::vector<double> firnToIce;

    // Permafrost ("[permafrost]").
    bool permafrost = false;
    int permafrostMethod = 0;
    double minSnowAgeRefreeze = 0.0, maxSweSnowFree = 0.0, reducedKsat = 0.0;
    SnowGrid snowFreeDays, snowCoverDays;
    Grid thawCoefficient = nullptr, thawDepth = nullptr, rootDepth1 = nullptr;

    // Inputs.
    Grid albedo = nullptr, snowEvaporation = nullptr;
    std::vector<Grid> landuseLayers;  // "landuse1".."landuseL", index 1..L
    Grid vapourPressure = nullptr, temperatureNight = nullptr;
    std::array<Grid, 5> slideFraction{};  // "slidefraction1".."4" at 1..4: above, left, right, below
    Grid slopeAngle = nullptr, depositionIndex = nullptr, cloudiness = nullptr, surfaceTemperatureInput = nullptr;
    Grid canopyUnload = nullptr, canopyLongwave = nullptr;
    Grid wind = nullptr, humidity = nullptr, globalRadiation = nullptr, temperature = nullptr;
    Grid radiationCorrection = nullptr;
    Grid lakeCodes = nullptr, ponding = nullptr;
    int lakeSwitch = 0;
    Grid runoff = nullptr;  // the soil model's subbasin runoff, row 0 [mm/step]
    std::string storageFileName;

    // Input and output: the precipitation of the step [mm/step],
    // "precipitation" or "throughfall0", the grid of the interpolator or of
    // the interception. The deposition methods raise it by the deposited snow.
    Grid precipitation = nullptr;

    // State and output grids.
    SnowGrid solid, liquid, total, snowDays, snowAge, snowTemperature, surfaceTemperature, energyBalance;
    OwnedGrid maxDeposition, elevationOrderRow, elevationOrderColumn, inputMass, mobileMass, deposition;
    OwnedGrid snowfallGrid, rainfallGrid, outflow, meltOutflow;

    // Statistics in the order of their creation.
    enum Statistic {
        kOutflow, kMeltOutflow, kTotal, kDays, kAge, kSnowfall, kRainfall, kAlbedo, kSnowTemperature,
        kSurfaceTemperature, kInputMass, kMobileMass, kDeposition, kFirnMelt, kIceMelt, kGlacierSnowMelt,
        kGlacierTotal, kSnowWithoutGlaciers, kFirnWater, kMassBalanceSubbasin, kMassBalanceGlacier, kThawDepth,
        kStatisticCount
    };
    std::array<SubmodelStatistic, kStatisticCount> statistics;
    std::array<ZoneStatistic::RowSums, kStatisticCount> statisticRows;  // their sums of the row being summed
    // The albedo of bare ground of the last cell (land-use position and
    // elevation), for its neighbours in this step.
    LastResult<2> bareGroundAlbedo;

    // Model cells and what the step needs of each, in their order.
    ModelCells cells;
    std::vector<int> cellZone;       // zone index of the zone grid
    std::vector<int> cellSubbasin;   // subbasin index, 0 for none
    std::vector<double> cellWeight;  // relative cell area, 1 without "RelCellArea"
    std::vector<char> cellGlacier;   // 1: glacier cell
    std::vector<double> glacierSnowMelt;  // of the step, glacier cells [mm]
    std::vector<double> sublimated;       // water taken off by sublimation in the step [mm]
    // Seasonal factors of the step: radiation melt factor, radiation factors of snow and ice.
    double meltFactorOfStep = 0.0, snowRadiationOfStep = 0.0, iceRadiationOfStep = 0.0;

private:
    void readSection(SnowNames& names);
    void readExtraLines(SnowNames& names);
    void createStatistics(const SnowNames& names,
                          StatisticFileRecord* records, int recordCount);
    void bindConstructorInputs();
    void createGrids(const SnowNames& names);
    // Binds `name` when registered; otherwise reads it (fromFile; fillValue 0
    // fills holes of the catchment from their neighbours, another value is
    // put into them) or creates it with `value` in the catchment.
    void bindOrCreate(SnowGrid& target, const std::string& name, const std::string& fileName, int writeCode,
                      bool fromFile, double value, double fillValue);
    void buildSlideGrids();
    void setUpGlaciers(StatisticFileRecord* records, int recordCount);
    void createGlacierGrids();
    // "ice_firn" holds 1 (ice), 2 (firn) or nodata on every catchment cell; else 80.
    void checkIceFirnCodes(const std::string& fileName);
    void checkDynamicGlacierGrids(const std::string& codesFile);
    void readDynamicGlacierLines();
    void setUpPermafrost(StatisticFileRecord* records, int recordCount);
    void buildCellTables();
    int subbasinAt(int row, int column) const;
    void stepCell(std::size_t k, int r, int c);
    void stepGlacierFreeCell(std::size_t k, int r, int c, double T, SnowCellState& s);
    void setAlbedo(int r, int c, double T, double storage, double limit);
    void stepGlacierCell(std::size_t k, int r, int c, double T, double P, SnowCellState& s);
    void createDynamicGlacierGrids();
    void createFirnStack();
    // A cell of the subbasins with a glacierized fraction above 0.
    bool glacierCellOfSubbasin(int r, int c) const;
    void readFirnStack();
    // The volumes of the dynamic glaciers behind the outflows of the
    // warm-start section.
    void readGlacierVolumes(WarmStartFile& file);
    void countGlacierAreas();
    void stepDynamicGlacierCell(std::size_t k, int r, int c, double T, double P, double g, SnowCellState& s);
    void addDynamicGlacierStatistics(std::size_t k, int r, int c);
    void evaluateGlacierMassBalance();
    void keepWaterOfChangedFractions(const std::vector<double>& before);
    void stepPermafrost(int r, int c, double storage);
    void slideSnow();
    void addStatistics();
    void routeGlacierOutflow();
    void writeOutputs();

    std::array<std::string, 8> glacierNames_;
    std::array<int, 8> glacierCodes_{};
    enum DynamicGlacierName {
        kSnowOnGlacierStat, kFirnStack, kFirnStat, kMassBalanceGrid, kOldMassBalanceGrid, kMassBalanceStat1,
        kMassBalanceStat2, kSnowWithoutGlacierStat, kSolidOnGlacier, kLiquidOnGlacier, kTotalOnGlacier,
        kMeltOnGlacier, kSurfTempOnGlacier, kSnowTempOnGlacier, kEvaporationOnGlacier, kDynamicNameCount
    };
    std::array<std::string, kDynamicNameCount> dynamicNames_;
    std::array<int, kDynamicNameCount> dynamicCodes_{};
    StatisticFileRecord* statisticRecords_ = nullptr;
    int statisticRecordCount_ = 0;
    bool inputsBound_ = false;
};

#endif
