// The evapotranspiration submodel: per time step the radiation model (clear-sky
// radiation, relative sunshine duration, global radiation corrected for
// exposure, net short-wave radiation, cloudiness) and the potential
// evapotranspiration by one of the methods of the table
// (evapotranspiration_methods.h):
//   1 Penman-Monteith per vegetation layer (potential transpiration,
//     interception evaporation and soil evaporation separately),
//   2 Hamon, 3 Wendling, 4 Haude (one layer, daily steps).
// Results are depths [mm per step] in the grids "pot_transpiration<k>",
// "potential_InterceptionEvap<k>" (k = 1..L from the top, 0 the cell total)
// and "potential_evaporation"; lake cells evaporate as open water.
//
// Its parameters (evapotranspiration_parameters.h), state
// (evapotranspiration_state.h) and the grids it reads and writes
// (evapotranspiration_grids.h) are objects of their own, handed out
// read-only. The class is spread over: evapotranspiration.cpp (construction,
// wiring, destruction), evapotranspiration_section.cpp (the section
// "[evapotranspiration]"), evapotranspiration_grids.cpp (input grids,
// own grids and statistics) and evapotranspiration_step.cpp (the step).
#ifndef KORVO_EVAPORATION_EVAPOTRANSPIRATION_H
#define KORVO_EVAPORATION_EVAPOTRANSPIRATION_H

#include <memory>
#include <string>
#include <vector>

#include "evaporation/evapotranspiration_grids.h"
#include "evaporation/evapotranspiration_parameters.h"
#include "evaporation/evapotranspiration_state.h"
#include "evaporation/penman_monteith.h"
#include "framework/grids/grid.h"
#include "framework/grids/model_cells.h"
#include "framework/hydrology/lake_model_section.h"
#include "framework/output/zone_statistic.h"
#include "framework/run/calendar.h"
#include "framework/run/last_result.h"
#include "framework/run/owned_grid.h"
#include "framework/run/submodel.h"
#include "landuse/parameter_tables.h"
struct PartConnections;
struct StatisticFileRecord;

struct SectionDefinition;
class WarmStartState;

class Evapotranspiration : public Submodel {
public:
    // Reads "[evapotranspiration]" and, when switched on, binds the input
    // grids and creates its own grids and statistics. A failure is thrown:
    // the exit code (103 for a failure without a code). tables: the
    // control-file reader's land-use tables, kept for the whole run.
    Evapotranspiration(DiagnosticsStream* diagnostics, const HandOverSettings& settings, const ParameterTables& tables,
                       StatisticFileRecord* statisticRecords, int statisticRecordCount);
    // Deletes the statistics (pending rows written), unregisters and frees
    // the own grids. Never throws.
    ~Evapotranspiration() override;

    // The connect stage, once every part exists: the wiring below, with the
    // exposure correction's factor grid, the snow model's solid storage and
    // method from `connections`.
    void connect(const PartConnections& connections);
    // Wiring (connect calls them in this order).
    // Binds "soil_storage" and "available_soil_moisture" where they exist.
    void connectSoilStorage();
    void setRadiationCorrectionGrid(Grid grid);
    // The snow model's solid storage, and with dynamic glaciers the snow
    // grids on the glaciers (looked up here, once the snow model exists).
    void setSnowStorageGrid(Grid grid);
    void setSnowModelMethod(int method);
    // Once the interception model exists: its "interception_evaporation0".
    void connectInterception();
    // While on: the meteorological, land-use and storage grids the step reads.
    std::vector<Grid> gridsUsedInSteps() override;
    // Reads "[lake_model]" when "lake_codes" exists and binds the lake and
    // ponding grids with the lake switch on.
    void initLakeModel(const std::string& section);

    // The step (evapotranspiration_step.cpp).
    void computePotentialEvapotranspiration(StepDate date);
    // Right after the potentials: snow evaporates from the snow model's
    // solid storage (and the glacier snow) within the potentials, which lose
    // that amount (evapotranspiration_actual.cpp).
    void computeSnowEvaporation(StepDate date);
    // After the soil model: transpiration of every layer and soil
    // evaporation withdrawn from the relative soil moisture (lake cells:
    // from the ponding water), and the total in "real_transpiration0"
    // (evapotranspiration_actual.cpp).
    void computeRealEvapotranspiration(StepDate date);
    void flushStatistics();
    // The warm-start file (evapotranspiration_storage.cpp): the soil model's
    // file name, kept for the end of the run, and its read code; the section
    // is read under the read codes that read the routing and snow sections
    // too, when the file holds it.
    void readStorageSection(const std::string& storageFile, int readCode);
    // At the end of a normal run on steps shorter than 12 h: appends the
    // section (starts the file when no part before has). Failures: FATAL
    // entry, throws the code.
    void finishRun(bool& warmStartStarted);
    // What the section carries: the day's daylight steps and phase, and the
    // relative sunshine of every model cell.
    WarmStartState warmStartState();

    // Read-only access: the parameters (fixed after the section is read),
    // the state and the grids it reads and writes.
    const EvapotranspirationParameters& parameters() const { return *parameters_; }
    const EvapotranspirationState& state() const { return state_; }
    const EvapotranspirationGrids& grids() const { return grids_; }
    // Wiring: the "[lake_model]" settings and the snow model's method.
    const LakeModelSection& lakeModel() const { return lake_; }
    int snowModelMethod() const { return snowMethod_; }

    // Month interpolation of a monthly list (pec, fh or amplitude layout) to
    // a day: from mid-month to mid-month; `lowStart` the x of the previous
    // month's value, `highOffset` added to the month length for the next one.
    double monthValueOfDay(const double* values, int day, int month, double lowStart, double highOffset);

private:
    // A statistics table with its own zone records, which it uses as step accumulators.
    struct Statistic {
        std::vector<ZoneRecord> zones;
        ZoneRecord* zoneTable = nullptr;
        std::unique_ptr<ZoneStatistic> table;
    };

    void construct(const HandOverSettings& settings);
    void releaseAll() noexcept;

    // evapotranspiration_section.cpp
    void readSection(EvapotranspirationParameters& p);
    // The parts of the section in their order: the method (a single-layer
    // method with layered vegetation is fatal), the Hamon and Haude factors,
    // the output rows, the radiation coefficients and the daily temperature
    // cycle (lines 26 to 31), the cloudiness statistic and the open-water
    // Hamon correction (lines 32 and 33).
    void readMethod(EvapotranspirationParameters& p);
    void readMonthlyFactors(EvapotranspirationParameters& p);
    void readOutputRows(EvapotranspirationParameters& p);
    void readTemperatureCycle(EvapotranspirationParameters& p);
    void readClosingLines(EvapotranspirationParameters& p);
    // The next line of the section into lineBuffer; empty at the end of the file.
    const std::string& nextSectionLine();
    void checkCoefficients(EvapotranspirationParameters& p);
    // Each of the count values read for the declared line `name` in its range.
    void checkValues(const SectionDefinition& rows, const char* name, const double* values, int count);
    [[noreturn]] void fail(const std::string& text, int code);

    // evapotranspiration_grids.cpp
    void bindInputGrids();
    Grid bindRequired(const std::string& name);
    void checkLanduseCells();
    void checkTransmissivity();
    void createOwnGrids();
    Grid createGrid(const std::string& fileName, const std::string& gridName, int writeCode, double insideValue);
    ZoneStatistic* createStatistic(const std::string& fileName, int code, int precision, const std::string& title,
                                   const std::string& module);

    // evapotranspiration_step.cpp
    void prepareStep(StepDate date);
    // The statistics' sums of `row` for the cells of a run (rowSums).
    void takePotentialStatisticRows(int row);
    void updateDailySunshine();
    // `cell`: the index of the model cell in the order of cells_.
    void computeCell(int row, int col, std::size_t cell);
    // The row pointers of every grid of the cell step for the row of a run.
    void takeRows(int row);
    // On the row taken by takeRows.
    CellRadiation radiationModel(int col);
    // The kernels of the methods (evapotranspiration_methods.h), on the row
    // taken by takeRows: Penman-Monteith over the vegetation layers, and the
    // single-layer methods, whose potential of the cell singleLayerPotential
    // lays out.
    friend struct EvapotranspirationMethodTable;
    void penmanMonteithCell(int row, int col, const CellRadiation& radiation);
    void hamonCell(int row, int col, const CellRadiation& radiation);
    void wendlingCell(int row, int col, const CellRadiation& radiation);
    void haudeCell(int row, int col, const CellRadiation& radiation);
    void singleLayerPotential(int col, double e);
    // The night (0) and day (1) part of the step in the cell: what the
    // vegetation layers share of each (the air, its saturation deficit, net
    // radiation [mm per step]), for the parts long enough to count.
    struct StepParts {
        penman_monteith::PartTerms terms[2];
        double netRadiation[2] = {};
        bool computed[2] = {};
    };
    // Steps over 12 h: the day's and night's temperature [degC] of the cell
    // apart by the daily cycle. The grids hold the shifted values for the
    // rest of the step only (InPlaceAdjustments): each step shifts its own
    // values once.
    void applyDailyCycle(int col, double x);
    StepParts stepParts(int col, double s, double rsn);
    // Potential transpiration, interception and soil evaporation [mm per step]
    // of every vegetation layer of the cell, top down, into the rows and the
    // cell totals.
    void evaporateLayers(int col, const StepParts& parts);
    // Air pressure [hPa] at elevation z [m] and temperature t [degC].
    // The air pressure [hPa] at elevation z [m] and temperature t [degC] for
    // one of its uses in the cell step.
    enum PressureUse { kRadiationPressure, kNightPressure, kDayPressure };
    double barometricPressure(double z, double t, PressureUse use);
    void finishStep();

    // evapotranspiration_actual.cpp
    void snowEvaporationCell(int row, int col);
    double glacierShare(int row, int col) const;
    // Takes up to `amount` [mm] from the relative soil moisture; returns
    // what it took.
    double withdrawFromSoil(int row, int col, double amount);
    void realEvapotranspirationCell(int row, int col, int zone);

    const ParameterTables tables_;  // the control-file reader's: the Hamon factors and the layers
    StatisticFileRecord* statisticRecords_ = nullptr;
    int statisticRecordCount_ = 0;
    std::vector<std::unique_ptr<Statistic>> statistics_;
    std::vector<ZoneStatistic*> etpTables_, etrTables_, eipTables_;
    ZoneStatistic* potentialEvaporationTable_ = nullptr;
    ZoneStatistic* realEvaporationTable_ = nullptr;
    ZoneStatistic* snowEvaporationTable_ = nullptr;
    ZoneStatistic* radiationTable_ = nullptr;
    ZoneStatistic* cloudinessTable_ = nullptr;
    // Their sums of the row the cell loop is in.
    std::vector<ZoneStatistic::RowSums> etpRows_, eipRows_, etrRows_;
    ZoneStatistic::RowSums potentialEvaporationRow_, radiationRow_, cloudinessRow_, realEvaporationRow_;

    // The own grids, in registration order.
    std::vector<std::unique_ptr<OwnedGrid>> ownGrids_;
    std::vector<int> etpIndex_, eipIndex_, etrIndex_;
    int potentialEvaporationIndex_ = 0, realEvaporationIndex_ = 0, snowEvaporationIndex_ = 0;

    std::unique_ptr<const EvapotranspirationParameters> parameters_ =
        std::make_unique<const EvapotranspirationParameters>();
    // The row of the method in the table, once the section is read (the
    // section refuses a number without one).
    const EvapotranspirationMethod* method_ = nullptr;
    EvapotranspirationState state_;
    EvapotranspirationGrids grids_;
    LakeModelSection lake_;
    int snowMethod_ = 0;
    std::string storageFileName_;  // the warm-start file, empty without one

    ModelCells cells_;
    std::vector<int> cellZones_;  // zone index of every model cell, in the order of cells_
    // Per land-use class, taken once at the set-up (checkLanduseCells): the
    // Hamon factor [-] of each land-use table position (method 2); the
    // extinction coefficient [-] and LAI scale [s/m] of each multilayer
    // position (several layers).
    std::vector<double> hamonFactor_, extinction_, laiScale_;

    // Working state of the step: the sub-steps of the daylight part of the
    // current step.
    std::vector<double> cosZenith;  // 1..n
    double subStepHours = 0.0;
    double transmissivity = 0.0;
    int julianDay = 0;
    int solarHour_ = 0;
    double sigmaStep_ = 0.0;
    double dayAmplitude_ = 0.0;
    // The exposure correction scales the measured radiation of this step
    // (the run puts it back before the next step).
    bool radiationCorrectionThisStep_ = false;
    double annualTerm_ = 0.0;
    double logTau_ = 0.0;
    // The grids of the cell step at the row of the current run (null where a
    // grid is absent): the cells of a run look up no grid and no row.
    struct CellRows {
        double *temperature = nullptr, *temperatureNight = nullptr, *elevation = nullptr, *radiation = nullptr,
               *sunshine = nullptr, *radiationCorrection = nullptr, *ssd = nullptr, *lakeCodes = nullptr,
               *ponding = nullptr, *albedo = nullptr, *cloudiness = nullptr, *correctedRadiation = nullptr,
               *potentialEvaporation = nullptr, *realEvaporation = nullptr, *snowEvaporation = nullptr,
               *airPressure = nullptr, *vapourPressure = nullptr, *humidity = nullptr, *evaporationResistance = nullptr,
               *wind = nullptr;
        std::vector<double*> potTranspiration, potInterception, realTranspiration;  // 0..L
        std::vector<double*> landuse, lai, cover, rsc, ri, z0;                      // 0..L
    };
    CellRows rows_;
    // The last results of the costly per-cell terms, for neighbours with
    // the same inputs: the decay of the daily temperature amplitude with
    // elevation, the air pressure, the aerodynamic resistance and the
    // terms of every layer (index k). The air pressure is kept per use (the
    // radiation model, the night and the day part of a cell), which take it
    // at other temperatures one after the other; the clear-sky radiation of
    // the step per relative pressure.
    LastResult<1> amplitudeDecay_;
    LastResult<2> pressureOfCell_[3];
    LastResult<1> clearSky_;
    LastResult<2> aerodynamicResistance_;
    std::vector<LastResult<5, penman_monteith::LayerTerms>> layerTerms_;
};

#endif
