// Stand-ins for every part of a run, for the tests of the application: each
// records its calls as "<part>.<operation> <arguments>" in one list, reports
// the switches and methods a test sets, buffers one row per step where the
// real part buffers statistics rows, appends them to "<part>.rows" when
// flushed, and — routing, soil and snow — writes its section of the
// warm-start file "storage.ftz" when deleted while active.
#ifndef KORVO_TESTS_FRAMEWORK_STAND_IN_PARTS_H
#define KORVO_TESTS_FRAMEWORK_STAND_IN_PARTS_H

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/grids/grid_table_entry.h"
#include "framework/run/application_part_factory.h"
#include "framework/run/hand_over_settings.h"

namespace korvo_test {

// What the stand-ins report and do; set by a test before init.
struct StandInScript {
    // Shared by all parts of a run, so it shows the order of calls across parts and not only
    // within one.
    std::vector<std::string> calls;  // in call order
    std::string directory;           // of the ".rows" files and "storage.ftz"; empty: none written

    // The position gives the interpolator's number, counted from 1: by default interpolator1 is
    // the temperature and interpolator2 the precipitation.
    std::vector<std::string> meteoNames{"temperature", "precipitation"};
    // Needs an entry for each interpolator created. The factory looks it up with a checked access,
    // which throws when the list is too short.
    std::vector<int> methods{10, 1};  // interpolation method per variable
    int steps = 1;                    // input rows: the run ends after this many steps
    // An entry replaces the number of steps for that interpolator, so {2: 1} with three steps lets
    // the second input end after its first row.
    std::map<int, int> rowsOf;        // fewer input rows of some interpolators (by number)
    int outputControl = 24;
    double maximumElevation = 2500.0;  // [m]

    int superpositionSwitch = 0;
    bool precipitationOnGrids = false;
    int evapotranspirationSwitch = 1;
    int evapotranspirationStep = 60;  // [min]
    int snowSwitch = 1;
    int snowMethod = 7;
    int interceptionSwitch = 1;
    int interceptionMethod = 3;
    int soilSwitch = 1;
    int routingSwitch = 1;
    int assimilationSwitch = 1;

    // Holds part names as the factory uses them, such as "snow" or "interpolator2". An absent part
    // leaves no record of its creation.
    std::set<std::string> absent;                  // places the factory leaves empty
    std::map<std::string, int> constructionError;  // part -> code thrown by its constructor
    // The call (a prefix of its record) that throws failureCode in step failingStep
    // (or, with a failureText, a library error of that text).
    std::string failingCall;
    // Compared with the steps begun: 0 selects calls made before the first step, 1 the calls from
    // the first update of the grids up to the second.
    int failingStep = 1;
    // Thrown as a plain int, the way the run's own exit codes travel.
    int failureCode = 0;
    std::string failureText;
    // Calls (a prefix of their record) that take this long, as a slow part would [ms].
    std::map<std::string, int> slowCalls;
    // Ctrl-C arrives as a real SIGINT to the installed handler instead of
    // being marked in interruptState.
    bool realSignal = false;
    int signalNumber = SIGINT;  // the real signal: SIGINT, or SIGTERM of a batch system

    // Has to be set before a run that uses interruptAfterSteps without a real signal, since the
    // first interpolator then reads and writes through it.
    volatile std::sig_atomic_t* interruptState = nullptr;
    // Counted by the rows of the first interpolator, beginning with 1.
    std::set<int> interruptAfterSteps;  // Ctrl-C arrives during these steps

    // Raised by the reader's update of the periodic grids, which makes that call the beginning of
    // a step.
    int step = 0;  // steps begun
    std::map<const void*, std::string> gridLabels;

    std::string label(Grid grid) const {
        if (!grid) return "none";
        const auto found = gridLabels.find(grid);
        return found == gridLabels.end() ? "unknown" : found->second;
    }
};

// The hour comes first and nothing is padded: hour 5 on 2 January 2001 gives "5 2 1 2001". Both
// the records and the rows use this form.
inline std::string dateText(StepDate date) {
    std::ostringstream text;
    text << date.hour << ' ' << date.day << ' ' << date.month << ' ' << date.year;
    return text.str();
}

template <class Role>
class StandIn : public Role {
public:
    StandIn(StandInScript& script, std::string name) : script_(script), name_(std::move(name)) {}
    // Goes straight to the list instead of through note, which may throw: an exception leaving a
    // destructor would end the program.
    ~StandIn() override { script_.calls.push_back(name_ + ".deleted"); }

    // Keeps the flag as well as recording it, since writeWarmStart depends on it later.
    void setActive(int flag) override {
        active_ = flag;
        note("setActive " + std::to_string(flag));
    }
    void setEndTime(StepDate date) override { note("setEndTime " + dateText(date)); }
    // "connect <interception first> <radiation correction> <solid snow> <snow method>"
    void connect(const PartConnections& c) override {
        note("connect " + std::to_string(c.interceptionFirst) + " " + script_.label(c.radiationCorrection) + " " +
             script_.label(c.solidSnowStorage) + " " + std::to_string(c.snowMethod));
    }

protected:
    // The path of nearly every recorded call. The record is made first, then the delay runs, then
    // the failure is thrown, so a call that fails is still the last one in the list.
    void note(const std::string& call) {
        const std::string record = name_ + "." + call;
        script_.calls.push_back(record);
        // Prefixes are compared from the start of the record, so "soil." slows down each recorded
        // soil call. If several prefixes fit, their times add up.
        for (const auto& [prefix, milliseconds] : script_.slowCalls)
            if (record.compare(0, prefix.size(), prefix) == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        // The same prefix rule applies to the failure, and the step must fit too. The prefix
        // "interpolator1" would also match "interpolator10", so a full call name such as
        // "interpolator1.advanceStep" is the narrower choice.
        if (!script_.failingCall.empty() && record.compare(0, script_.failingCall.size(), script_.failingCall) == 0 &&
            script_.step == script_.failingStep) {
            // A text selects an exception of the standard library in place of the code, so a test
            // can drive both ways an error may arrive.
            if (!script_.failureText.empty()) throw std::runtime_error(script_.failureText);
            throw script_.failureCode;
        }
    }
    // The row is added after the record, so a step that fails in note leaves no row behind.
    void noteStep(const char* operation, StepDate date, bool buffered) {
        note(std::string(operation) + " " + dateText(date));
        if (buffered) rows_.push_back(dateText(date));
    }
    // Appending lets several flushes build up one file: a flush after step 1 and another after
    // step 2 give two rows. Without a directory the rows are dropped, so the next flush starts
    // empty in both cases.
    void flushRows(const char* operation) {
        note(operation);
        if (!script_.directory.empty() && !rows_.empty()) {
            std::ofstream out(script_.directory + "/" + name_ + ".rows", std::ios::app);
            for (const std::string& row : rows_) out << row << "\n";
        }
        rows_.clear();
    }
    // The section of the warm-start file, only while active; the first
    // part that writes starts the file.
    void writeWarmStart(const char* section, bool& started) {
        // Only the flag 1 counts as active. A part that was never activated, or was switched off
        // before the end, leaves the file alone.
        if (active_ != 1) return;
        note("warm-start");
        // The flag is shared by the parts that write. If routing comes first it finds false and
        // truncates the file, and soil then finds true and appends. It has to be read before it is
        // set, or the first part would append to the file of an earlier run.
        const bool newFile = !started;
        started = true;
        // The check comes after the flag is set, so the parts behave alike with and without files.
        if (script_.directory.empty()) return;
        std::ofstream out(script_.directory + "/storage.ftz", newFile ? std::ios::trunc : std::ios::app);
        out << section << "\n";
    }
    // A grid only told apart by its address.
    Grid newGrid(const std::string& label) {
        // Two null pointers, enough to have an address of its own. The vector may grow, but the
        // arrays do not move, so an address handed out stays valid as long as the part lives.
        grids_.emplace_back(new double*[2]());
        script_.gridLabels[grids_.back().get()] = label;
        return grids_.back().get();
    }

    StandInScript& script_;
    std::string name_;
    // Zero until setActive is called, so a part deleted during start-up writes no section.
    int active_ = 0;
    // The dates of steps noted since the last flush, one entry per buffered call.
    std::vector<std::string> rows_;
    // Owns the grids handed out by this part. They are freed with it, while their labels stay in
    // the script.
    std::vector<std::unique_ptr<double*[]>> grids_;
};

// Stands for the reading of the control file: it reports two stages, fills the settings from the
// script and opens each time step. Its getters leave no record, so the list holds the actions
// alone.
class StandInReader final : public StandIn<ControlFileReaderPart> {
public:
    explicit StandInReader(StandInScript& script) : StandIn(script, "reader") {}
    // With two stages left the first call brings the count to 1 and is not done; the second brings
    // it to 0 and is. The count in between is what landuseSetUpNext answers to.
    int readNextStage(bool& done) override {
        note("readNextStage");
        done = --stagesLeft_ == 0;
        return 0;
    }
    int createGridStatistics() override {
        note("createGridStatistics");
        return 2;
    }
    // The way script values reach the run. Whatever a test wants to see here must be in the script
    // before this call.
    int handOverSettings(HandOverSettings& settings) override {
        note("handOverSettings");
        settings.internFileName = "run.ctl.intern";
        settings.outputControl = script_.outputControl;
        settings.warningSwitch = 1;
        settings.intervalMinutes = 60.0;
        settings.meteoCount = static_cast<int>(script_.meteoNames.size());
        // Entry 0 is a filler, so the variables are numbered from 1. The count above leaves it
        // out: two names give a count of 2 and a list of three entries.
        settings.meteoNames = {""};
        for (const std::string& name : script_.meteoNames) settings.meteoNames.push_back(name);
        return 0;
    }
    double getMaximumElevation() override { return script_.maximumElevation; }
    void releaseStartUpGrids() override { note("releaseStartUpGrids"); }
    // The land use sets up before the second of the two stages.
    bool landuseSetUpNext() override { return stagesLeft_ == 1; }
    void adoptGrids(int count) override { note("adoptGrids " + std::to_string(count)); }
    // Keeps the callback for later steps. Whatever it refers to must still exist when
    // updatePeriodicGrids runs.
    void whenGridReadAgain(std::function<void(int gridIndex)> call) override { gridReadAgain_ = std::move(call); }
    // Entry 5 is read again in every step.
    void updatePeriodicGrids(StepDate date, int minutes) override {
        // Raised before the record, so a failure set for step 1 can already strike in this very
        // call.
        ++script_.step;
        note("updatePeriodicGrids " + dateText(date) + " " + std::to_string(minutes));
        // Runs after the record above, so the calls it causes follow the update in the list.
        // Without a callback the step goes on alone.
        if (gridReadAgain_) gridReadAgain_(5);
    }
    // The grid outputs are recorded but not buffered, so the reader writes no row file.
    void writeStandardGrids(StepDate date) override { noteStep("writeStandardGrids", date, false); }
    void writeVariableGrids(StepDate date) override { noteStep("writeVariableGrids", date, false); }
    void resetGridStatistics() override { note("resetGridStatistics"); }
    void accumulateGridStatistics() override { note("accumulateGridStatistics"); }
    void evaluateGridStatistics(StepDate date) override { noteStep("evaluateGridStatistics", date, false); }
    void writeGridStatistics() override { note("writeGridStatistics"); }

private:
    int stagesLeft_ = 2;
    std::function<void(int gridIndex)> gridReadAgain_;
};

// Stands for the land use. What it adds to a run is a change of the root zone at each step with
// the soil model on, which gives the later hand-over something to carry.
class StandInLanduse final : public StandIn<LandusePart> {
public:
    explicit StandInLanduse(StandInScript& script) : StandIn(script, "landuse") {}
    // Registers three grids that join the reader's, then may fail.
    void setUp(int& gridsMade) override {
        // Added to the caller's count rather than set, and before the record: when setUp is
        // scripted to fail, the three grids are already counted.
        gridsMade += 3;
        note("setUp");
    }
    void gridReadAgain(int gridIndex) override { note("gridReadAgain " + std::to_string(gridIndex)); }
    void timeStep(StepDate date, int minutes, bool soilModelOn) override {
        note("timeStep " + dateText(date) + " " + std::to_string(minutes) + " " + std::to_string(soilModelOn));
        // One root zone set at every step while the soil model is on.
        rootZoneChanges_.assign(soilModelOn ? 1 : 0, RootZoneChange{1, 1, 0.3, 0.31});
    }
    // Refers to the member, so the content is that of the latest timeStep, and the next one
    // replaces it.
    const RootZoneChanges& getRootZoneChanges() override { return rootZoneChanges_; }
    // The vegetation of the day before on short steps is no part of the scripts.
    void readStorageSection(const std::string&, int) override {}

private:
    RootZoneChanges rootZoneChanges_;
};

// Stands for one input variable and decides how long the run lasts. Each advance uses up one row
// and moves the date on by an hour until the rows are spent. The first interpolator also delivers
// the scripted interrupts.
class StandInInterpolator final : public StandIn<InterpolatorPart> {
public:
    // The number goes into the name, so the records of several interpolators can be told apart.
    StandInInterpolator(StandInScript& script, int number, int method)
        : StandIn(script, "interpolator" + std::to_string(number)), number_(number), method_(method) {}
    void setWarningSwitch(int flag) override { note("setWarningSwitch " + std::to_string(flag)); }
    // Cut to whole hours for a short record: a shift of 1.0 reads "1" and not "1.000000".
    void setHourShift(double hours) override { note("setHourShift " + std::to_string(static_cast<int>(hours))); }
    // Gives the date of the row now current, starting at hour 0 of 1 January 2001.
    StepDate getDataDate() override { return StepDate{2001, 1, 1, hour_}; }
    int getMethod() override { return method_; }
    void fitElevationRegression(int file) override { note("fitElevationRegression " + std::to_string(file)); }
    void interpolateStep(StepDate date) override { noteStep("interpolateStep", date, true); }
    void writeResultGrid() override { note("writeResultGrid"); }
    // The end shows only after an advance. With three steps the first two calls move the hour to 1
    // and 2; the third finds three rows read, sets the end and leaves the hour at 2, so the date
    // remains that of the last step.
    void advanceStep() override {
        note("advanceStep");
        ++rowsRead_;
        const auto rows = script_.rowsOf.find(number_);
        if (rowsRead_ >= (rows == script_.rowsOf.end() ? script_.steps : rows->second) || endSet_)
            ended_ = true;
        else
            ++hour_;
        // Ctrl-C during this step: the handler marks a pending interrupt.
        if (number_ == 1 && script_.interruptAfterSteps.count(rowsRead_)) {
            // A raised signal runs the handler before raise returns, so the interrupt is already
            // noted when the step goes on. The other way marks 1 only where the state is still 0
            // and so does not overwrite a state set before.
            if (script_.realSignal)
                std::raise(script_.signalNumber);
            else if (*script_.interruptState == 0)
                *script_.interruptState = 1;
        }
    }
    int isEndOfData() override { return ended_ ? 1 : 0; }
    // The stand-ins end by their row counts alone (see advanceStep).
    bool inputEndsAfterThisStep() override { return false; }
    // Does not end the data at once: isEndOfData turns to 1 with the next advance, so the current
    // step can be completed.
    void setEndToCurrentDate() override {
        note("setEndToCurrentDate");
        endSet_ = true;
    }
    void flushStatistics() override { flushRows("flushStatistics"); }
    // The stand-in parts take no step from the rows.
    long long dataStepMinutes() override { return 0; }

private:
    int number_;
    int method_;
    int hour_ = 0;
    int rowsRead_ = 0;
    bool endSet_ = false;
    bool ended_ = false;
};

// Has no calls of its own: what it shows is its creation, the common calls and its deletion.
class StandInTracerSetup final : public StandIn<TracerSetupPart> {
public:
    using StandIn::StandIn;
};

// No call here buffers a row, so a flush is recorded but writes no file.
class StandInSuperposition final : public StandIn<RegionalSuperpositionPart> {
public:
    using StandIn::StandIn;
    int getModuleSwitch() override { return script_.superpositionSwitch; }
    void timeStep(StepDate date) override { noteStep("timeStep", date, false); }
    void writeOutput() override { note("writeOutput"); }
    void flushStatistics() override { flushRows("flushStatistics"); }
};

class StandInPrecipitationCorrection final : public StandIn<PrecipitationCorrectionPart> {
public:
    using StandIn::StandIn;
    // Rounded towards zero to whole metres for the record: 2500.0 becomes "setMaxElevation 2500".
    void setMaxElevation(double elevation) override {
        note("setMaxElevation " + std::to_string(static_cast<int>(elevation)));
    }
    void correctStationValues() override { note("correctStationValues"); }
    // Lets a script choose between the correction at the stations and on the grid. Both calls are
    // recorded under their own names, so the list shows which way was taken.
    bool worksOnGrids() override { return script_.precipitationOnGrids; }
    void correctGrid() override { note("correctGrid"); }
};

// The grid is made in the constructor, so its address and label exist before the parts are
// connected. The base class is built first, which is what allows newGrid to be used for a member
// here.
class StandInRadiationCorrection final : public StandIn<RadiationCorrectionPart> {
public:
    StandInRadiationCorrection(StandInScript& script, std::string name)
        : StandIn(script, std::move(name)), grid_(newGrid("radiation_correction")) {}
    Grid getRadiationCorrectionGrid() override { return grid_; }
    void timeStep(StepDate date) override { noteStep("timeStep", date, false); }

private:
    // A plain pointer to an array the base class owns. It is not to be freed here and is no longer
    // valid once the part is deleted.
    Grid grid_;
};

// Stands for the evapotranspiration with its three calculations per step. Only the real
// evapotranspiration buffers a row, so a step gives one row however many of them run.
class StandInEvapotranspiration final : public StandIn<EvapotranspirationPart> {
public:
    using StandIn::StandIn;
    int getModuleSwitch() override { return script_.evapotranspirationSwitch; }
    int getTimeStep() override { return script_.evapotranspirationStep; }
    void initLakeModel(std::string section) override { note("initLakeModel " + section); }
    void computePotentialEvapotranspiration(StepDate date) override {
        noteStep("computePotentialEvapotranspiration", date, false);
    }
    void computeSnowEvaporation(StepDate date) override { noteStep("computeSnowEvaporation", date, false); }
    void computeRealEvapotranspiration(StepDate date) override {
        noteStep("computeRealEvapotranspiration", date, true);
    }
    void flushStatistics() override { flushRows("flushStatistics"); }
    // The day's relative sunshine of short steps is no part of the scripts.
    void readStorageSection(const std::string&, int) override {}
};

// Stands for the snow model, which has the most connections: it offers its solid storage as a
// grid, takes the runoff grid of another part, and reads and writes a warm-start section.
class StandInSnow final : public StandIn<SnowPart> {
public:
    StandInSnow(StandInScript& script, std::string name)
        : StandIn(script, std::move(name)), storage_(newGrid("snowstorage_solid")) {}
    // Writes the section if the part is active. The started flag is the caller's and passes from
    // part to part, so they share one file.
    void finishRun(bool& started) override { writeWarmStart("[snow_model]", started); }
    int getModuleSwitch() override { return script_.snowSwitch; }
    double getRainSnowThreshold() override { return 0.5; }
    double getTransitionZone() override { return 2.0; }
    // With the switch at 0 there is no grid, and a part connected to it records "none". The method
    // below asks for a switch above 0, so a negative switch gives the grid but method 0.
    Grid getSolidSnowStorageGrid() override { return script_.snowSwitch != 0 ? storage_ : nullptr; }
    int getSnowMethod() override { return script_.snowSwitch > 0 ? script_.snowMethod : 0; }
    // Records the number of tracers alone; the pointers are neither read nor kept, so null is fine
    // for them.
    void initTracers(int count, TracerSpec*, StatisticFileRecord*, int) override {
        note("initTracers " + std::to_string(count));
    }
    void freeTracers() override { note("freeTracers"); }
    void initLakeModel(std::string section) override { note("initLakeModel " + section); }
    // Shows the label instead of an address: "setSubbasinRunoff runoff" tells that the soil's grid
    // arrived, "setSubbasinRunoff none" that there was none.
    void setSubbasinRunoff(Grid runoff) override { note("setSubbasinRunoff " + script_.label(runoff)); }
    void readStorageSection(const std::string& file, int code) override {
        note("readStorageSection " + file + " " + std::to_string(code));
    }
    void computeSnowStep(StepDate date) override { noteStep("computeSnowStep", date, false); }
    // The row belongs to the second half of the snow step, so a step that ends between the halves
    // leaves none.
    void finishSnowStep(StepDate date) override { noteStep("finishSnowStep", date, true); }
    const RootZoneChanges& getRootZoneChanges() override { return rootZoneChanges_; }
    bool cutsRootDepthToThawDepth() override { return false; }
    void flushStatistics() override { flushRows("flushStatistics"); }

private:
    Grid storage_;
    RootZoneChanges rootZoneChanges_;  // no permafrost
};

// Stands for the interception. Its method is reported as 0 unless the switch is above 0, the same
// rule as for the snow method.
class StandInInterception final : public StandIn<InterceptionPart> {
public:
    using StandIn::StandIn;
    int getModuleSwitch() override { return script_.interceptionSwitch; }
    int getInterceptionMethod() override { return script_.interceptionSwitch > 0 ? script_.interceptionMethod : 0; }
    void setSnowThresholds(double threshold, double transition) override {
        std::ostringstream text;
        text << "setSnowThresholds " << threshold << " " << transition;
        note(text.str());
    }
    void initTracers(int count, TracerSpec*, StatisticFileRecord*, int) override {
        note("initTracers " + std::to_string(count));
    }
    void freeTracers() override { note("freeTracers"); }
    // Empty stores: the interception offers no storage grids to other parts.
    InterceptionStores getStores() override { return {}; }
    void timeStep(StepDate date) override { noteStep("timeStep", date, true); }
    void flushStatistics() override { flushRows("flushStatistics"); }
};

// Stands for the soil model. It supplies the runoff grid and the name and read code of the
// warm-start file, and it takes over the changes of the root zone.
class StandInSoil final : public StandIn<SoilPart> {
public:
    StandInSoil(StandInScript& script, std::string name)
        : StandIn(script, std::move(name)), runoff_(newGrid("runoff")) {}
    void finishRun(bool& started) override { writeWarmStart("[soil_model]", started); }
    int getModuleSwitch() override { return script_.soilSwitch; }
    // Fixed at 1, the code with which the routing, snow and soil sections are all read.
    int getStorageReadCode() override { return 1; }
    void initTracers(int count, TracerSpec*, StatisticFileRecord*, int) override {
        note("initTracers " + std::to_string(count));
    }
    void freeTracers() override { note("freeTracers"); }
    // Only the switch value 1 offers the grid, while the storage file name is given for any switch
    // but 0. With a switch of 2 a run therefore has a storage file and a null runoff grid.
    Grid getSubbasinRunoff() override { return script_.soilSwitch == 1 ? runoff_ : nullptr; }
    std::string getStorageFileName() override { return script_.soilSwitch != 0 ? "storage.ftz" : ""; }
    void shiftRootZoneWater(const RootZoneChanges& changes) override {
        note("shiftRootZoneWater " + std::to_string(changes.size()));
    }
    void timeStep(StepDate date) override { noteStep("timeStep", date, true); }
    void flushStatistics() override { flushRows("flushStatistics"); }

private:
    Grid runoff_;
};

// Stands for the routing, which takes the runoff grid, has its own warm-start section and supplies
// the reservoirs for the data assimilation.
class StandInRouting final : public StandIn<RoutingPart> {
public:
    using StandIn::StandIn;
    void finishRun(bool& started) override { writeWarmStart("[routing_model]", started); }
    int getModuleSwitch() override { return script_.routingSwitch; }
    void initLakeGrids(bool interceptionFirst) override { note("initLakeGrids " + std::to_string(interceptionFirst)); }
    void setSubbasinRunoff(Grid runoff) override { note("setSubbasinRunoff " + script_.label(runoff)); }
    void initRouting() override { note("initRouting"); }
    void readStorageSection(const std::string& file, int code) override {
        note("readStorageSection " + file + " " + std::to_string(code));
    }
    // What the factory hands the data assimilation: two reservoirs.
    int collectReservoirs() {
        note("collectReservoirs");
        return 2;
    }
    void timeStep(StepDate date) override { noteStep("timeStep", date, true); }
    void flushOutputs() override { flushRows("flushOutputs"); }
};

// Buffers a row per step like the statistics parts. The factory names it "pointoutput", so its
// rows go to "pointoutput.rows".
class StandInSpecialOutput final : public StandIn<SpecialOutputPart> {
public:
    using StandIn::StandIn;
    void collectRows(StepDate date) override { noteStep("collectRows", date, true); }
    void flushFiles() override { flushRows("flushFiles"); }
};

// Records its steps and nothing more; it has no flush, hence no row is buffered.
class StandInDataAssimilation final : public StandIn<DataAssimilationPart> {
public:
    using StandIn::StandIn;
    int getModuleSwitch() override { return script_.assimilationSwitch; }
    void timeStep(StepDate date) override { noteStep("timeStep", date, false); }
};

// Creates the stand-ins; records "<part>.created <module name>".
class StandInFactory final : public ApplicationPartFactory {
public:
    // The script is held by reference and passed on to each part, so it has to outlive the factory
    // and whatever the factory made.
    explicit StandInFactory(StandInScript& script) : script_(script) {}

    std::unique_ptr<ControlFileReaderPart> createControlFileReader(DiagnosticsStream*, const std::string&,
                                                                   StatisticFileRecord*, int, GridRegistry*) override {
        return made<StandInReader>("reader", "", script_);
    }
    std::unique_ptr<LandusePart> createLanduse(ControlFileReaderPart&) override {
        return made<StandInLanduse>("landuse", "", script_);
    }
    std::unique_ptr<InterpolatorPart> createInterpolator(const PartArguments& arguments, const std::string& name,
                                                         int gridIndex) override {
        // Counted before the part is made, so an absent interpolator still uses up its number and
        // those after it keep theirs.
        const int number = ++interpolatorCount_;
        // The interpolator registers its result grid at the index it is given.
        arguments.settings->gridRegistry->entry(gridIndex).gridName = name;
        // The record names the variable and the index of its grid: "interpolator1.created
        // temperature 4" for index 4.
        return made<StandInInterpolator>("interpolator" + std::to_string(number),
                                         name + " " + std::to_string(gridIndex), script_, number,
                                         script_.methods.at(static_cast<std::size_t>(number - 1)));
    }
    std::unique_ptr<TracerSetupPart> createTracerSetup(const PartArguments& arguments, int& count,
                                                       TracerSpec*& tracers) override {
        count = 2;  // read, but not handed to the submodels
        tracers = nullptr;
        return made<StandInTracerSetup>("tracers", arguments.moduleName, script_, "tracers");
    }
    std::unique_ptr<RegionalSuperpositionPart> createRegionalSuperposition(const PartArguments& arguments) override {
        return made<StandInSuperposition>("superposition", arguments.moduleName, script_, "superposition");
    }
    std::unique_ptr<PrecipitationCorrectionPart> createPrecipitationCorrection(
        const PartArguments& arguments, const std::vector<InterpolatorPart*>& interpolators) override {
        // One less than the size of the list is recorded, so a list of three entries gives 2.
        return made<StandInPrecipitationCorrection>(
            "precipitation", arguments.moduleName + " " + std::to_string(interpolators.size() - 1), script_,
            "precipitation");
    }
    std::unique_ptr<RadiationCorrectionPart> createRadiationCorrection(const PartArguments& arguments) override {
        return made<StandInRadiationCorrection>("radiation", arguments.moduleName, script_, "radiation");
    }
    std::unique_ptr<EvapotranspirationPart> createEvapotranspiration(const PartArguments& arguments) override {
        return made<StandInEvapotranspiration>("evapotranspiration", arguments.moduleName, script_,
                                               "evapotranspiration");
    }
    std::unique_ptr<SnowPart> createSnow(const PartArguments& arguments) override {
        return made<StandInSnow>("snow", arguments.moduleName, script_, "snow");
    }
    std::unique_ptr<InterceptionPart> createInterception(const PartArguments& arguments) override {
        return made<StandInInterception>("interception", arguments.moduleName, script_, "interception");
    }
    std::unique_ptr<SoilPart> createSoil(const PartArguments& arguments) override {
        return made<StandInSoil>("soil", arguments.moduleName, script_, "soil");
    }
    std::unique_ptr<RoutingPart> createRouting(const PartArguments& arguments) override {
        return made<StandInRouting>("routing", arguments.moduleName, script_, "routing");
    }
    std::unique_ptr<SpecialOutputPart> createSpecialOutput(const PartArguments& arguments) override {
        return made<StandInSpecialOutput>("pointoutput", arguments.moduleName, script_, "pointoutput");
    }
    // Like the factory of a run, it collects the reservoirs of the routing it is handed.
    std::unique_ptr<DataAssimilationPart> createDataAssimilation(const PartArguments& arguments,
                                                                 RoutingPart* routing) override {
        // The cast gives null for a missing routing as well as for a foreign one, and the
        // reservoirs are then recorded as 0.
        auto* standIn = dynamic_cast<StandInRouting*>(routing);
        const int reservoirs = standIn ? standIn->collectReservoirs() : 0;
        // The reservoirs are collected before this line, so "routing.collectReservoirs" stands in
        // front of "assimilation.created", and it is recorded even when the assimilation is
        // absent.
        return made<StandInDataAssimilation>("assimilation",
                                             arguments.moduleName + " reservoirs " + std::to_string(reservoirs),
                                             script_, "assimilation");
    }

private:
    template <class Part, class... Arguments>
    std::unique_ptr<Part> made(const std::string& name, const std::string& details, Arguments&&... arguments) {
        if (script_.absent.count(name)) return nullptr;
        // Recorded before the possible failure, so a constructor that throws shows as ".created"
        // with no ".deleted" after it.
        script_.calls.push_back(name + ".created" + (details.empty() ? "" : " " + details));
        // A constructor that fails throws its code: no part is returned.
        const auto failure = script_.constructionError.find(name);
        if (failure != script_.constructionError.end()) throw failure->second;
        // Forwarding keeps the script a reference on its way into the constructor, so the parts
        // write to the test's own script and not to a copy.
        return std::make_unique<Part>(std::forward<Arguments>(arguments)...);
    }

    StandInScript& script_;
    // Runs on for the life of the factory, so a second run needs a new factory to begin with
    // interpolator1 again.
    int interpolatorCount_ = 0;
};

}  // namespace korvo_test

#endif
