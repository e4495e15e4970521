// One model run of one control file. The program entry creates it and calls
// init, run and ClearMemory in this order, then deletes it.
//
// init builds the grid table, lets the control-file reader read the whole
// control file (the land use sets up in the middle of it, once the reader
// has read the grids it starts from), takes its settings over and creates
// the parts in a fixed order, wiring each to the ones before it: interpolators, tracer set-up,
// regional superposition, precipitation correction, radiation (exposure)
// correction, evapotranspiration, snow, interception, soil with
// infiltration, routing, point output, data assimilation. Once they all
// exist, the connect stage lets every part bind the grids it reads from the
// others (ApplicationPart::connect), so that the order of creation does not
// decide which grids a part finds, and no step searches the grid table by
// name. run is the time
// loop and hosts the Ctrl-C menu. ClearMemory flushes every buffered output,
// lets routing, soil and snow write their warm-start sections, in this order
// (ApplicationPart::finishRun), and then deletes the parts.
//
// The parts are reached through their roles (application_parts.h) and
// created by a part factory; a place the factory leaves empty is skipped.
//
// After a fatal error in init or run the application writes every buffered
// output that steps have produced, clears the active flag of every part, so
// that no warm-start section is written, and deletes the parts; then it
// throws the error code on. After Ctrl-C choice 2 ("cancel now without
// saving buffers") it only clears the active flags: the parts are left as
// they are and nothing more is written.
#ifndef KORVO_FRAMEWORK_APPLICATION_H
#define KORVO_FRAMEWORK_APPLICATION_H

#include <csignal>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "framework/diagnostics/exit_codes.h"
#include "framework/grids/grid_memory.h"
#include "framework/grids/grid_registry.h"
#include "framework/output/statistic_file_record.h"
#include "framework/run/application_parts.h"
#include "framework/run/calendar.h"
#include "framework/run/ctrl_c_handler.h"
#include "framework/run/hand_over_settings.h"
#include "framework/run/run_services.h"
#include "framework/run/stage_clock.h"

class ApplicationPartFactory;
class RunFiles;

class Application : public GridMemory {
public:
    // With the factory of the parts Korvo has.
    Application();
    explicit Application(std::unique_ptr<ApplicationPartFactory> factory);
    // Deletes what is left without any warm-start section.
    ~Application() override;

    // Builds the run of the control file argv[position] and returns the
    // application itself. Throws the integer of a fatal error.
    Application* init(DiagnosticsStream* diag, int argc, const char* const* argv, int position);
    // Time loop; returns 0 after a normal end, 99 when the user chose to stop
    // after writing everything. Throws the integer of a fatal error (98 after
    // Ctrl-C choice 2).
    virtual int run();
    // Flushes the outputs, lets the parts save their state and releases them.
    virtual void ClearMemory();

    // Standard input of the Ctrl-C menu (std::cin unless set).
    void setConsoleInput(std::istream& input) { consoleInput_ = &input; }
    // Sums the time of every stage of the steps into `clock` (may be null:
    // no timing).
    void setStageClock(StageClock* clock) { stageClock_ = clock; }

    const std::string& controlFileName() const { return controlFileName_; }
    const std::string& internFileName() const { return settings_.internFileName; }
    const HandOverSettings& settings() const { return settings_; }
    GridRegistry* gridRegistry() { return gridRegistry_.get(); }
    int getInterceptionMethod() const { return interceptionMethod_; }
    bool isInterceptionFirst() const { return interceptionFirst_; }
    // The searches of the grid table by name since the connect stage (none
    // in a sound run; the table is gone after ClearMemory).
    int nameSearchesAfterConnect() const;

    // Interrupt state: 0 none, 1 Ctrl-C pending (set by the SIGINT handler),
    // 2 termination requested (SIGTERM), 99 the run stops with saving.
    // Written from the signal handlers.
    volatile std::sig_atomic_t interruptState = 0;

    static constexpr std::sig_atomic_t kNoInterrupt = interrupt_state::kNone;
    static constexpr std::sig_atomic_t kInterruptPending = interrupt_state::kPending;
    static constexpr std::sig_atomic_t kTerminationPending = interrupt_state::kTerminationPending;
    static constexpr std::sig_atomic_t kStopWithSaving = interrupt_state::kStopWithSaving;

private:
    // Start-up, in this order.
    // The registry of the files the run reads and writes: started before the
    // control file is read, checked at the end of the set-up, before any
    // output reaches its place.
    void startFileRegistry(int argc, const char* const* argv);
    void finishFileRegistry();
    void createGridRegistry();
    void readControlFile();
    // The land use, created and set up between two stages of the reader.
    void setUpLanduse();
    void createInterpolators();
    void createTracerSetup();
    void createRegionalSuperposition();
    void createPrecipitationCorrection();
    void createRadiationCorrection();
    void createEvapotranspiration();
    void createSnow();
    void createInterception();
    void createSoil();
    void createRouting();
    void createSpecialOutput();
    void createDataAssimilation();
    // The connect stage: every part binds the grids it reads from the others.
    void connectParts();
    // Every place in the order of creation (empty places are null).
    std::vector<ApplicationPart*> allParts();
    // The common construction arguments with the module name.
    PartArguments partArguments(const char* moduleName);

    // The loop over the steps and the stages of one step, in this order.
    void timeLoop();
    void answerInterrupt();
    void takeStepDate();
    void endRunWhereInputEnds();
    void fitElevationRegressions();
    void correctStationPrecipitation();
    void interpolateGrids();
    void superposeRegions();
    void correctPrecipitationGrid();
    void updateControlFileGrids();
    void updateLanduse();
    void assimilateData();
    void writeInterpolatedGrids();
    void correctExposure();
    void computePotentialEvapotranspiration();
    void computeSnowAndInterception();
    void computeSoil();
    void computeRealEvapotranspiration();
    void routeDischarge();
    void writeControlFileGrids();
    void updateGridStatistics();
    void writePointOutput();
    void advanceInterpolators();
    // The time since the previous lap goes to `stage` (when a clock is set).
    void lap(Stage stage) {
        if (stageClock_) stageClock_->lap(stage);
    }

    // The Ctrl-C menu and its choices.
    int readMenuChoice();
    void stopAfterThisStep();
    // Makes the date of this step the end date of every part.
    void endRunWithThisStep();

    bool regionalSuperpositionOn();
    int stepMinutes();
    // Flushes every buffered output; each part is tried even when one
    // before it failed. Result: the first failure code, or 0.
    int flushAllOutputs();
    void setActiveOfAllParts(int flag);
    // The end-of-run outputs of routing, soil and snow in this order (the
    // warm-start file); each is tried even when one before it failed.
    // Result: the first failure code, or 0.
    int finishParts();
    // Deletes the parts in the order that fixes the warm-start sections;
    // failure (when given) receives the first failure code, or 0.
    void releaseParts(int* failure = nullptr);
    // After a fatal error: writes the buffers of the steps that ran (when
    // flush), clears the active flags and deletes the parts.
    void shutDownAfterFailure(bool flush);
    // After Ctrl-C choice 2: clears the active flags and leaves the parts.
    void abandonParts();

    std::unique_ptr<ApplicationPartFactory> factory_;
    std::istream* consoleInput_;
    StageClock* stageClock_ = nullptr;
    std::string controlFileName_;
    HandOverSettings settings_;
    std::unique_ptr<RunFiles> runFiles_;
    std::unique_ptr<GridRegistry> gridRegistry_;         // outlives the parts, which unregister their grids
    RunServices runServices_;                            // what the parts share; outlives them
    std::vector<StatisticFileRecord> statisticRecords_;  // outlive the statistics registered in them
    int tracerCount_ = 0;                                // as read; the submodels receive 0
    TracerSpec* tracers_ = nullptr;
    int interceptionMethod_ = 0;
    bool interceptionFirst_ = false;  // interception runs before snow (method 11 and above)
    bool finished_ = false;
    StepDate date_;  // date of the step

    // The parts; element 0 of interpolators_ stays empty.
    std::unique_ptr<ControlFileReaderPart> reader_;
    std::unique_ptr<LandusePart> landuse_;
    std::vector<std::unique_ptr<InterpolatorPart>> interpolators_;
    std::unique_ptr<TracerSetupPart> tracerSetup_;
    std::unique_ptr<RegionalSuperpositionPart> superposition_;
    std::unique_ptr<PrecipitationCorrectionPart> precipitationCorrection_;
    std::unique_ptr<RadiationCorrectionPart> radiationCorrection_;
    std::unique_ptr<EvapotranspirationPart> evapotranspiration_;
    std::unique_ptr<SnowPart> snow_;
    std::unique_ptr<InterceptionPart> interception_;
    std::unique_ptr<SoilPart> soil_;
    std::unique_ptr<RoutingPart> routing_;
    std::unique_ptr<SpecialOutputPart> specialOutput_;
    std::unique_ptr<DataAssimilationPart> dataAssimilation_;
};

// The application whose time loop the signal handlers may interrupt
// (ctrl_c_handler.h); nullptr while none runs.
void setRunningApplication(Application* application);

#endif
