// The control-file reader of a run and the owner of its parameter tables.
//
// The application creates it first of all model parts and calls readNextStage
// until it reports that it is done; each call performs one stage:
//   0  symbol pass (writes "<controlfile>.intern"), the general sections
//   1  "[zone_grid]", "[elevation_model]", "[standard_grids]"
//   2  "[model_time]"
//   3  land-use tables            4  soil table
//   5  irrigation, "[radiation_correction]"
//   6  geometry of the model grid, zone grid and elevation model, parallel regions
//   7  zone ranking               8  standard grids, variable grids
//   9  "RelCellArea"              10 cell sizes        11 coordinate grids
//   12 maximum elevation          13, 14 nothing (the land use sets up
//                                 before stage 13: landuseSetUpNext)
//   15 irrigation codes           16 soil codes        17 soil grids
//   18 slope and aspect           19 glacier grid      20 region weights
//   21 nothing                    22 external coupling
//   23 closes the intern file and reports done.
// Then handOverSettings gives the application the settings that every model part
// receives. The reader stays alive for the whole run and is deleted last: it owns
// the zone tables, the output list and the grids of the grid-table entries 1 to
// N+2 that the hand-over passes on by reference, and the parameter tables that
// the part factory hands to the parts that read them (parameterTables).
#ifndef KORVO_CONTROLFILE_CONTROL_FILE_READER_H
#define KORVO_CONTROLFILE_CONTROL_FILE_READER_H

#include <functional>
#include <string>
#include <vector>

#include "controlfile/control_file_grids.h"
#include "controlfile/hydrologic_response_units.h"
#include "controlfile/parallel_regions.h"
#include "controlfile/region_grids.h"
#include "coupling/external_coupling.h"
#include "framework/grids/grid.h"
#include "framework/output/zone_tables.h"
#include "framework/run/calendar.h"
#include "framework/run/hand_over_settings.h"
#include "framework/run/model_object.h"
#include "landuse/parameter_tables.h"

struct StatisticFileRecord;

// What the general sections and "[model_time]" give the run (stages 0, 2 and
// 5): read once by the reader, then only handed over.
struct ControlFileSettings {
    int outputControl = 0;         // steps between progress lines: every part's logInterval
    int warningSwitch = 0;         // 0 or 1
    int outputValue3 = 0;          // 0 or 1 (the routing reads it as the unit of discharge)
    double intervalMinutes = 0.0;  // min_to_int_end [min], at least 0
    int meteoCount = 0;
    double latitude = 0.0;                // [deg]
    double longitude = 0.0;               // [deg]
    double referenceMeridian = 0.0;       // [deg]
    double timeShift = 0.0;               // data time to local time [h]
    std::vector<std::string> meteoNames;  // 1..meteoCount; element 0 unused
    std::vector<int> outputListCodes;     // element 0 the count, codes from 1
    int radiationCorrectionSwitch = 0;
    int substepCount = 1;  // "[soil_surface_groundwater_substeps]" (readSubstepCount)
    StepDate start;
};

class ControlFileReader : public ModelObject {
public:
    static constexpr int kLastStage = 23;  // the call that closes the intern file and reports done
    // Highest nodata value a zone grid may give the run: above it the value
    // could be a valid temperature, coordinate or flux.
    static constexpr double kHighestModelNodata = -9000.0;

    // Reads nothing yet. A failure is thrown: the integer thrown during
    // construction, or 103 for any other exception. gridRegistry is the application's table
    // (entries 0..1000); the statistic-file records are kept for the zonal
    // statistics of the control-file grids.
    ControlFileReader(DiagnosticsStream* diagnostics, const std::string& controlFileName,
                      StatisticFileRecord* statisticRecords, int statisticRecordCount, GridRegistry* gridRegistry);
    // Releases the grids of entries 1 to N+2 and unregisters them, then the zone
    // tables and everything else the hand-over lent to other parts.
    ~ControlFileReader() override;

    // Performs the stage of the stage counter and advances it; returns 0. The call
    // after the last stage closes the intern file, sets done and logInterval 1.
    virtual int readNextStage(bool& done);

    // Stage 0: opens the named (intern) file and reads "[output_interval]" with its
    // key block, "[output_list]", "[coordinates]", "[meteo_data_count]" and
    // "[meteo_names]" into settings(); closes the file.
    virtual void readOutputAndMeteoSections(const std::string& fileName);
    // "[radiation_correction]" from the open intern file: its first integer into
    // radiationCorrectionSwitch. Returns the number of values read (1).
    virtual int readRadiationCorrection();
    // "[model_time]" from the open intern file: start and end date, two-digit years
    // completed with 1900, months clamped to 1..12, days to the month's length.
    virtual void readModelTime();
    // "[zone_grid]" into entry 1, "[elevation_model]" into entry 2 and
    // "[standard_grids]" into entries 3 to N+2, from the open intern file.
    virtual void readGridSections();
    // Geometry from the header of the zone grid file (entry 1, with the input
    // directory in front like every grid read). Fatal: 21 cannot open, 22 unknown
    // or unreadable header or a geometry that cannot describe a grid, 23 close.
    virtual void readGridGeometry(int& columns, int& rows, double& xllCorner, double& yllCorner, double& cellSize,
                                  double& nodataValue);
    // Zone tables from the zone grid in entry 1 of the registry: zones in ascending order
    // of codes, their areas (cells, or the sum of relativeCellArea), area shares
    // and the row ranges of valid cells. Fatal: 3 code outside 0..32767, 4 more
    // than 16000 zones, 7 no valid cell or zero area.
    virtual void rankZones(GridRegistry* registry, Grid relativeCellArea, int columns, int rows, double nodataValue);
    // Highest valid elevation (set by stage 12).
    virtual double getMaximumElevation();
    // Once every part is built: frees the grids the reader derived that the
    // parts read only while they are built (the slope aspect and the fillable
    // porosity it made), unless the control file names them; their entries
    // stay without a grid.
    void releaseStartUpGrids();
    // The stage before which the land use sets up (landuseSetUpNext): the
    // land-use grid, the zone grid and the elevation model are read, the
    // soil and terrain grids not yet derived.
    static constexpr int kLanduseStage = 13;
    bool landuseSetUpNext() const { return stage_ == kLanduseStage; }
    // Grids another part registered in the first free entries while the
    // reader reads: they count among its own (entries 3..N+2), written and
    // released with them.
    void adoptGrids(int count) { standardGridCount_ += count; }
    // Called with the entry of every control-file grid that
    // updatePeriodicGrids reads again (or returns to its first contents),
    // right after it did.
    void whenGridReadAgain(std::function<void(int gridIndex)> call) {
        controlFileGrids_.periodicGridChanged = std::move(call);
    }
    // Opens the file by controlFileName and reads the optional
    // "[soil_surface_groundwater_substeps]"; 1 when it is absent. Not used in a run.
    virtual int readSubstepCount();
    // Copies the settings into settings (all but its grid table) and releases the
    // intern-name buffer. Tables and arrays stay owned by the reader. Returns 0.
    virtual int handOverSettings(HandOverSettings& settings);
    // The parameter tables as read so far (stages 3 to 5), for the parts
    // that read them; they stay the reader's.
    const ParameterTables& parameterTables() const { return tables_; }

    // Control-file grids while the model runs (control_file_grids.h,
    // control_file_reader_control_file_grids.cpp). Every step, after the interpolation:
    // updatePeriodicGrids (returns N+2; stepMinutes is not used). After the
    // submodels: writeStandardGrids, writeVariableGrids, then the statistics
    // resetGridStatistics, accumulateGridStatistics, evaluateGridStatistics
    // (each returns N+2). createGridStatistics once after the staged reading
    // (returns N+2); writeGridStatistics on "flush" and at the end of the run;
    // finishGridStatistics ends them (the destructor calls it).
    virtual int updatePeriodicGrids(StepDate date, int stepMinutes);
    virtual void writeStandardGrids(StepDate date);
    virtual void writeVariableGrids(StepDate date);
    virtual int createGridStatistics();
    virtual int resetGridStatistics();
    virtual int accumulateGridStatistics();
    virtual int evaluateGridStatistics(StepDate date);
    virtual void writeGridStatistics();
    virtual void finishGridStatistics();

    // Land-use tables (multilayer_landuse_entry.h, landuse_entry.h), stage 3:
    // the optional "[multilayer_landuse]" (exits 110, 111, 112), then the
    // required "[landuse_table]" (exits 17, 29), from the open intern file.
    virtual void readMultilayerLanduseTable(int modelVariant);
    virtual void readLanduseTable(int modelVariant);

    // Irrigation of model variant 2 (irrigation_entry.h). Stage 5 calls
    // readIrrigation with the model variant: with variant 1, as in every run,
    // it returns at once and the switch stays 0. Stage 15 calls
    // check_irrig_Codes with the index of "irrigation_codes" when the switch is
    // on. reportIrrigationRuleError ends the run (exit 29) with the help text
    // of the schedule rules; row is the 1-based row of the table.
    [[noreturn]] virtual void reportIrrigationRuleError(int row);
    virtual void readIrrigation(int modelVariant);
    virtual void check_irrig_Codes(int gridIndex);

    // External coupling (external_coupling.h): the settings read by stage 22
    // and the file exchange with the other model, which a run does not use.
    virtual bool isCouplingOn();
    virtual void readExternalGrids(StepDate date);
    virtual std::string getSemaphoreFileName();
    virtual std::string getInformSemaphoreFileName();
    virtual std::string getInformSemaphoreContent();
    virtual int getCouplingWaitInterval();
    virtual char getExternalGridMode();
    virtual void resolveExternalNames(StatisticFileRecord* statistics, int statisticCount);
    virtual void accumulateExternalGrids();
    virtual void writeExternalGrids(StepDate date, bool endOfDay, bool endOfMonth, bool endOfYear);
    virtual bool hasExternalGroundwaterTable();
    virtual int getExternalTimeStep();

    // Spin-up settings and hydrologic response units (hydrologic_response_units.h),
    // which a run does not use: reads "[SpinUp]" from the intern file and
    // builds the HRUs; the instance number becomes 0 of 1 first.
    virtual void readSpinUp(int& spinUpSwitch, int& preSpinUp, int& repeatCount, std::vector<HruRecord>& hrus);

    // The settings of the general sections and the model time, as read so far.
    const ControlFileSettings& settings() const { return settings_; }
    // The reader's state of reading: the next stage of readNextStage and the
    // intern file's name (until the hand-over).
    int nextStage() const { return stage_; }
    const std::string& internFileName() const { return internFileName_; }
    // What the stages set up: the rows of entries 1 and 2 (stage 6), the
    // count N of the reader's standard grids (entries 3..N+2, growing with the
    // grids the stages derive and the grids adopted), the variable grids of
    // stage 8 (the first entry, 0 without any, and "soil_storage" or none)
    // and the irrigation switch of stage 5.
    Grid zoneGrid() const { return zoneGrid_; }
    Grid elevationModel() const { return elevationModel_; }
    int standardGridCount() const { return standardGridCount_; }
    int variableGridCount() const { return controlFileGrids_.variableGridCount(); }
    int firstVariableGridIndex() const { return controlFileGrids_.firstVariableGridIndex(); }
    Grid soilStorage() const { return controlFileGrids_.soilStorage(); }
    int irrigationSwitch() const { return irrigationSwitch_; }

    // A run's reader builds the soil set-up of the TOPMODEL approach.
    static constexpr int kModelVariant = 1;

private:
    ControlFileSettings settings_;
    ParameterTables tables_;                           // owned: freed by the destructor
    int stage_ = 0;                                    // next stage of readNextStage
    std::string internFileName_;                       // until the hand-over
    StatisticFileRecord* statisticRecords_ = nullptr;  // the application's, not owned
    int statisticRecordCount_ = 0;
    Grid zoneGrid_ = nullptr;          // rows of entry 1 (stage 6)
    Grid elevationModel_ = nullptr;    // rows of entry 2 (stages 6 and 12)
    double maximumElevation_ = 0.0;    // [m]
    Grid iceFirnGrid_ = nullptr;       // "ice_firn" when given (stage 19)
    double transitionDistance_ = 0.0;  // [m] between regression regions (stage 20)
    int standardGridCount_ = 0;        // N: entries 3..N+2 belong to the reader
    int irrigationSwitch_ = 0;
    ExternalCoupling coupling_;  // "[ExternalCoupling]" settings
    ParallelRegions parallelRegions_;
    std::vector<int> createdCellSizes_;  // entries of the cell sizes made by stage 10, freed after stage 11
    // Entries of the grids the reader made that the parts read only while
    // they are built (the slope aspect, the fillable porosity), or 0.
    std::vector<int> startUpGrids_;
    RegionTables regionTables_;  // regionTable and regionCodeMap point into it
    // One function per stage of readNextStage; later work on the reader fills
    // the stages that are empty here.
    void stageSymbolsAndGeneralSections();  // 0
    void stageGridSections();               // 1
    void stageModelTime();                  // 2
    void stageLanduseTables();              // 3
    void stageSoilTable();                  // 4
    void stageIrrigationAndRadiation();     // 5
    void stageModelGrid();                  // 6
    void stageZoneRanking();                // 7
    void stageStandardGrids();              // 8
    void stageRelativeCellArea();           // 9
    void stageCellSizes();                  // 10
    void stageCoordinateGrids();            // 11
    void stageMaximumElevation();           // 12
    void stageIrrigationCodes();            // 15
    void stageSoilCodes();                  // 16
    void stageSoilGrids();                  // 17
    void stageSlopeAndAspect();             // 18
    void stageIceFirnGrid();                // 19
    void stageRegionWeights();              // 20
    void stageExternalCoupling();           // 22
    void finishReading(bool& done);         // 23

    // The sections of stage 0 in their order: "[output_interval]" with its
    // key block (write flags and directories), "[output_list]", then
    // "[meteo_data_count]" and "[meteo_names]".
    void readOutputInterval();
    void readOutputKeyBlock();
    void readOutputList();
    void readMeteoNames();
    // Stage 6: builds the parallel-computation set-up from the zone grid; with
    // the single instance of a run the own rows are all rows.
    void createParallelRegions();
    // Stage 8: the variable grids of the control file.
    void readVariableGrids();

    // Reads the grid file of entry index and registers it there with rows 1..nrows.
    void readAndRegisterGrid(int index, int fillMode, bool reportFill);
    // The name with the input directory in front, as every grid file is read.
    std::string inputFileName(const std::string& name) const;
    // A count read from the control file that later serves as a size or a divisor
    // must lie in [minimum, maximum]; otherwise one FATAL entry, exit 17.
    void requireCount(const char* section, const char* what, long value, long minimum, long maximum);
    // Each line from the cursor's position up to the next section head that
    // holds more than blanks: lines a count too low leaves unread, each
    // named in a WARNING with `why` ("[standard_grids] gives 3 grids").
    // The cursor stays where it was.
    void warnLinesBeyondCount(const char* section, const std::string& why);
    // One line of "[standard_grids]" into entry t + 2.
    void readStandardGridLine(int t);
    // Frees the grids of entries 1 to N+2 and unregisters them.
    void releaseGrids();

    std::vector<ZoneRecord> zoneTableStorage_;
    std::vector<int> codeToZoneStorage_;
    std::vector<RowRange> rowRangeStorage_;
    ControlFileGrids controlFileGrids_{services, cursor};
};

#endif
