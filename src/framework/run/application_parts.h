// The places of the model parts in a run: one abstract role per part that the
// application creates, wires, steps and deletes. The application knows its
// parts only through these roles, so a part joins the run by implementing its
// role (as a second base of the part, or through a small forwarding class)
// and being returned by the part factory (application_part_factory.h); a
// place the factory leaves empty is skipped at start-up, in every step and at
// the end.
//
// The operations carry the names and arguments of the parts' own operations,
// a date always as one StepDate. For the hand-overs an
// empty place counts as a switched-off part: it hands on no grid, no array,
// method 0 and an empty file name.
#ifndef KORVO_FRAMEWORK_APPLICATION_PARTS_H
#define KORVO_FRAMEWORK_APPLICATION_PARTS_H

#include <functional>
#include <string>
#include <vector>

#include "framework/grids/grid.h"
#include "framework/hydrology/root_zone_change.h"
#include "framework/run/calendar.h"

class ControlFileCursor;
class DiagnosticsStream;
class PartServices;
struct HandOverSettings;
struct StatisticFileRecord;
struct TracerSpec;

// The water the interception holds on the vegetation of a cell, as the
// interception names it: depths over the cell's glacier-free part [mm].
// The grids of `water` together hold all of it, each water of its own; the
// grids of `shares` split one of them further (per vegetation layer) and
// hold no water besides. A part that moves the water changes both alike and
// counts `water` only.
struct InterceptionStores {
    std::vector<Grid> water;
    std::vector<Grid> shares;
};

// What the connect stage hands every part once all parts exist, besides the
// grid table: the order of interception and snow, and the grids that parts
// hand over directly rather than through the table. An empty place or a
// switched-off part hands on no grid and method 0.
struct PartConnections {
    bool interceptionFirst = false;      // interception runs before snow
    Grid radiationCorrection = nullptr;  // the exposure correction's factor grid [-]
    Grid solidSnowStorage = nullptr;     // the snow model's solid snow storage [mm]
    int snowMethod = 0;                  // the snow model's method
    // The snow model cuts "root_depth1" to the permafrost thaw depth: the
    // soil's root zone then follows layer 1, which the cut and the day's
    // land use both move.
    bool permafrostCutsLayerOne = false;
    // The interception's stores (none while it is off); the glacier
    // evaluation keeps their water where the glacier's fraction changes.
    InterceptionStores interceptionStores;
};

// What the application gives every part it creates besides the part's own
// arguments: the common construction arguments.
struct PartArguments {
    DiagnosticsStream* diagnostics = nullptr;
    const HandOverSettings* settings = nullptr;  // with the intern-file name and the grid table
    StatisticFileRecord* statisticRecords = nullptr;
    int statisticRecordCount = 0;
    std::string moduleName;  // "evapotranspiration", "snow_model", ...
};

// Every part: the active flag (a part writes its results and warm-start
// section only while it is set) and the date after which its end-of-run
// outputs are written.
class ApplicationPart {
public:
    virtual ~ApplicationPart() = default;
    virtual void setActive(int flag) = 0;
    virtual void setEndTime(StepDate date) = 0;
    // The end-of-run outputs that can fail, above all the warm-start
    // sections: called once after a normal run, before any part is deleted,
    // for routing, soil, snow, evapotranspiration and land use in this order
    // (destructors never write them). warmStartStarted tells whether a part
    // before has started the warm-start file in this run: a section is then
    // appended, otherwise the part starts the file anew and sets it.
    // Failures: FATAL entry, throws the code.
    virtual void finishRun(bool& warmStartStarted) { (void)warmStartStarted; }
    // The connect stage: called once for every part after all parts exist
    // and before the first step. A part looks up here every grid it reads
    // from another part (or from the control file) and keeps the pointers:
    // inside the time loop no grid is searched by name. Failures (a grid
    // that must exist is missing): FATAL entry, throws the code.
    virtual void connect(const PartConnections& connections) { (void)connections; }
};

// What the land use works on while the control file is read: the reader's
// services (part_services.h: its grid table and geometry), its cursor
// (control_file_cursor.h: the control file's name) and the first day of the
// run as read. Both belong to the reader and last as long as it.
struct LanduseServices {
    PartServices* services = nullptr;  // none: a reader without land use
    const ControlFileCursor* cursor = nullptr;
    StepDate start;
};

// The control-file reader: reads the whole control file in stages, hands the
// settings over, keeps its grids up to date and writes them.
class ControlFileReaderPart : public ApplicationPart {
public:
    virtual int readNextStage(bool& done) = 0;
    virtual int createGridStatistics() = 0;
    // Fills everything but the grid table.
    virtual int handOverSettings(HandOverSettings& settings) = 0;
    virtual double getMaximumElevation() = 0;
    // Once every part is built: frees the grids that the parts read only
    // while they are built.
    virtual void releaseStartUpGrids() = 0;
    // True while the next stage of readNextStage is the one before which the
    // land use sets up (LandusePart::setUp): the grids it starts from are
    // read, and the grids it makes take the entries right after the
    // reader's own.
    virtual bool landuseSetUpNext() = 0;
    // What the land use works on (ApplicationPartFactory::createLanduse),
    // asked for right before it sets up; a reader of another kind has none.
    virtual LanduseServices landuseServices() { return {}; }
    // Grids another part registered during the reading in the first free
    // entries: they count among the reader's own, written and released
    // with them.
    virtual void adoptGrids(int count) = 0;
    // Called with the entry of every control-file grid that the periodic
    // update reads again (or returns to its first contents), right after it
    // did; an empty function calls nothing.
    virtual void whenGridReadAgain(std::function<void(int gridIndex)> call) = 0;
    virtual void updatePeriodicGrids(StepDate date, int stepMinutes) = 0;
    virtual void writeStandardGrids(StepDate date) = 0;
    virtual void writeVariableGrids(StepDate date) = 0;
    // The step of the control-file grid statistics, in this order.
    virtual void resetGridStatistics() = 0;
    virtual void accumulateGridStatistics() = 0;
    virtual void evaluateGridStatistics(StepDate date) = 0;
    // Appends the buffered rows of the control-file grid statistics.
    virtual void writeGridStatistics() = 0;
};

// The vegetation and land use: the land-use layers and the vegetation
// parameter grids, brought to every day.
class LandusePart : public ApplicationPart {
public:
    // Start-up while the control file is read (ControlFileReaderPart::
    // landuseSetUpNext): the layers and the parameter grids of the start
    // date. Adds to gridsMade every grid it registers that joins the
    // reader's own, as it registers it, so that the count holds also when
    // the set-up fails half-way (a FATAL entry, the code thrown).
    virtual void setUp(int& gridsMade) = 0;
    // A control-file grid was read again (ControlFileReaderPart::whenGridReadAgain).
    virtual void gridReadAgain(int gridIndex) = 0;
    // Every step, right after the control-file grids: at the day's end,
    // while the soil model is on, the land-use parameters of the day in
    // every cell.
    virtual void timeStep(StepDate date, int stepMinutes, bool soilModelOn) = 0;
    // The root zones that the last timeStep set, cell by cell (empty when
    // it set none).
    virtual const RootZoneChanges& getRootZoneChanges() = 0;
    // The warm-start file of the soil model's section and its read code,
    // before the first step: the vegetation parameters of the last day's end
    // from the land-use section, when the file holds it (the file name is
    // kept for finishRun). Failures: FATAL entry, throws the code.
    virtual void readStorageSection(const std::string& storageFile, int readCode) = 0;
};

// One interpolated meteorological variable.
class InterpolatorPart : public ApplicationPart {
public:
    virtual void setWarningSwitch(int flag) = 0;
    virtual void setHourShift(double hours) = 0;
    virtual StepDate getDataDate() = 0;
    virtual int getMethod() = 0;
    virtual void fitElevationRegression(int file) = 0;
    virtual void interpolateStep(StepDate date) = 0;
    // The output of the result grid as its write code asks.
    virtual void writeResultGrid() = 0;
    virtual void advanceStep() = 0;
    virtual int isEndOfData() = 0;
    // True when no input row follows the current one before the end date.
    virtual bool inputEndsAfterThisStep() = 0;
    virtual void setEndToCurrentDate() = 0;
    virtual void flushStatistics() = 0;
    // The interval of the input rows [min]; 0 while unknown (one row).
    virtual long long dataStepMinutes() = 0;
};

// The tracer set-up: its count and records are handed out at construction.
class TracerSetupPart : public ApplicationPart {};

class RegionalSuperpositionPart : public ApplicationPart {
public:
    virtual int getModuleSwitch() = 0;
    virtual void timeStep(StepDate date) = 0;
    virtual void writeOutput() = 0;
    virtual void flushStatistics() = 0;
};

class PrecipitationCorrectionPart : public ApplicationPart {
public:
    virtual void setMaxElevation(double elevation) = 0;  // [m]
    // Station mode: corrects the station values before the interpolation.
    virtual void correctStationValues() = 0;
    // True when the correction works on the interpolated grid.
    virtual bool worksOnGrids() = 0;
    virtual void correctGrid() = 0;
};

// Exposure correction of radiation and temperature.
class RadiationCorrectionPart : public ApplicationPart {
public:
    // The correction factor grid, or none when the correction is off.
    virtual Grid getRadiationCorrectionGrid() = 0;
    virtual void timeStep(StepDate date) = 0;
};

// Tracer set-up of a submodel; a failure is thrown (its code).
class TracerCarrier {
public:
    virtual ~TracerCarrier() = default;
    virtual void initTracers(int count, TracerSpec* tracers, StatisticFileRecord* statisticRecords,
                             int recordCount) = 0;
    virtual void freeTracers() = 0;
};

class EvapotranspirationPart : public ApplicationPart {
public:
    virtual int getModuleSwitch() = 0;
    virtual int getTimeStep() = 0;  // [min]
    virtual void initLakeModel(std::string section) = 0;
    virtual void computePotentialEvapotranspiration(StepDate date) = 0;
    virtual void computeSnowEvaporation(StepDate date) = 0;
    virtual void computeRealEvapotranspiration(StepDate date) = 0;
    virtual void flushStatistics() = 0;
    // The soil model's warm-start file and read code (the day's relative
    // sunshine of steps shorter than 12 h is kept there).
    virtual void readStorageSection(const std::string& storageFile, int readCode) = 0;
};

class SnowPart : public ApplicationPart, public TracerCarrier {
public:
    virtual int getModuleSwitch() = 0;
    virtual double getRainSnowThreshold() = 0;  // T0R [degC]
    virtual double getTransitionZone() = 0;     // width of the rain/snow transition [K]
    virtual Grid getSolidSnowStorageGrid() = 0;
    virtual int getSnowMethod() = 0;
    virtual void initLakeModel(std::string section) = 0;
    // The soil model's runoff per subbasin [mm per step]; glacier outflow is added to it.
    virtual void setSubbasinRunoff(Grid runoff) = 0;
    virtual void readStorageSection(const std::string& storageFile, int readCode) = 0;
    // Besides the snow grids, the step writes the precipitation input: the
    // deposition methods raise "precipitation" (or "throughfall0" when
    // interception runs first) by the snow the wind deposits.
    virtual void computeSnowStep(StepDate date) = 0;
    virtual void finishSnowStep(StepDate date) = 0;
    // The root zones the permafrost thaw depth cut in the last step.
    virtual const RootZoneChanges& getRootZoneChanges() = 0;
    // Whether the steps cut "root_depth1" to the permafrost thaw depth.
    virtual bool cutsRootDepthToThawDepth() = 0;
    virtual void flushStatistics() = 0;
};

class InterceptionPart : public ApplicationPart, public TracerCarrier {
public:
    virtual int getModuleSwitch() = 0;
    virtual int getInterceptionMethod() = 0;
    // The snow model's rain/snow threshold [degC] and transition width [K].
    virtual void setSnowThresholds(double rainSnowThreshold, double transitionZone) = 0;
    // Every store of water on the vegetation; none while switched off.
    virtual InterceptionStores getStores() = 0;
    virtual void timeStep(StepDate date) = 0;
    virtual void flushStatistics() = 0;
};

// The soil model with infiltration in front of it.
class SoilPart : public ApplicationPart, public TracerCarrier {
public:
    virtual int getModuleSwitch() = 0;
    // How the soil section is read from the warm-start file (0 cold start).
    virtual int getStorageReadCode() = 0;
    // Total runoff per subbasin [mm per step], or none when the model is off.
    virtual Grid getSubbasinRunoff() = 0;
    // The warm-start file, empty when the model is off.
    virtual std::string getStorageFileName() = 0;
    // The root zones changed at the day's end: their water and that of the
    // soil below them follow the new depths.
    virtual void shiftRootZoneWater(const RootZoneChanges& changes) = 0;
    virtual void timeStep(StepDate date) = 0;
    virtual void flushStatistics() = 0;
};

class RoutingPart : public ApplicationPart {
public:
    virtual int getModuleSwitch() = 0;
    virtual void initLakeGrids(bool interceptionFirst) = 0;
    virtual void setSubbasinRunoff(Grid runoff) = 0;
    virtual void initRouting() = 0;
    virtual void readStorageSection(const std::string& storageFile, int readCode) = 0;
    virtual void timeStep(StepDate date) = 0;
    // Routed discharge, tracer statistics, abstraction and reservoir tables.
    virtual void flushOutputs() = 0;
};

// Point output: grid values at points and entities into tables.
class SpecialOutputPart : public ApplicationPart {
public:
    // Starts a row with the date when the previous step completed one, lets
    // every entity put its values into it and writes full buffers.
    virtual void collectRows(StepDate date) = 0;
    virtual void flushFiles() = 0;
};

class DataAssimilationPart : public ApplicationPart {
public:
    virtual int getModuleSwitch() = 0;
    // The step entry, then every grid rule, then every reservoir rule.
    virtual void timeStep(StepDate date) = 0;
};

#endif
