// Start-up and shutdown of a run. The time loop is in
// application_step.cpp.
#include "framework/run/application.h"

#include <exception>
#include <iostream>
#include <new>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/failure_code.h"
#include "framework/grids/grid_reader.h"
#include "framework/output/output_directories.h"
#include "framework/run/application_part_factory.h"
#include "framework/run/program_entry.h"
#include "framework/run/run_files.h"

namespace {

const char kLakeSection[] = "[lake_model]";

void keepFirstFailure(int& failure, int code) {
    if (failure == 0) failure = code;
}

}  // namespace

void setRunningApplication(Application* application) {
    setRunningInterruptState(application ? &application->interruptState : nullptr);
}

Application::Application() : Application(std::make_unique<ApplicationPartFactory>()) {}

Application::Application(std::unique_ptr<ApplicationPartFactory> factory)
    : factory_(std::move(factory)), consoleInput_(&std::cin) {
    moduleName = "ModellApplication";
}

Application::~Application() {
    // Only a run that ended through ClearMemory saves its state.
    setActiveOfAllParts(0);
    releaseParts();
}

Application* Application::init(DiagnosticsStream* diag, int argc, const char* const* argv, int position) {
    diagnostics = diag;
    interruptState = kNoInterrupt;
    finished_ = false;
    active = 0;
    writeEntry(diagnostics, "file ", "modappli", ", compiled at ", __DATE__, ", ", __TIME__);
    try {
        try {
            if (argc < 2 || position < 1 || position >= argc) {
                failWithEntry(diagnostics, exit_code::kUsage,
                              "FATAL: \nusage: korvovcz<32|64> <1.cntrl-file> [<2.cntrl-file> ... [n.cntrl-file]] "
                              "[-diagfile:<diagnostics_file> [-diaglevel:<FATAL|ERROR|WARNING|INFO|DEBUG>]]\n");
            }
            controlFileName_ = argv[position];
            startFileRegistry(argc, argv);
            createGridRegistry();
            readControlFile();
            createInterpolators();
            createTracerSetup();
            createRegionalSuperposition();
            createPrecipitationCorrection();
            createRadiationCorrection();
            createEvapotranspiration();
            createSnow();
            createInterception();
            createSoil();
            createRouting();
            createSpecialOutput();
            createDataAssimilation();
            reader_->releaseStartUpGrids();
            connectParts();
            finishFileRegistry();
        } catch (const std::exception& failure) {
            // A failure that is not an integer (no memory, a library error).
            failWithEntry(diagnostics, exit_code::kOtherFailure, "FATAL: ", failure.what());
        }
    } catch (int code) {
        writeEntry(diagnostics, "FATAL: exceptions in ModellApplication::init() caught!");
        // Nothing has been computed yet: there is nothing to flush.
        shutDownAfterFailure(false);
        throw;
    }
    active = 1;
    return this;
}

void Application::startFileRegistry(int argc, const char* const* argv) {
    runFiles_ = std::make_unique<RunFiles>(diagnostics);
    runFiles_->makeCurrent();
    runFiles_->noteInput(controlFileName_, "control file");
    // The control files of the later runs are inputs too: this run must not
    // replace one by its outputs (say "a.ctl.intern" by its intern copy).
    const CommandLineOptions options = parseCommandLine(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (i != options.levelOptionPosition && i != options.fileOptionPosition)
            runFiles_->noteInput(argv[i], "control file");
    if (diagnostics)
        runFiles_->noteOutput(diagnostics->fileName(), "diagnostics file", RunFileKind::Record, "diagnostics file");
}

void Application::finishFileRegistry() {
    const std::string& outputFolder = settings_.DefaultOutputDirectory;
    // The files of a grid read anew periodically are inputs from the start.
    const GridRegistry& registry = *gridRegistry_;
    for (int index = 1; index <= kLastSearchedGridIndex; ++index) {
        const GridTableEntry& entry = registry.entry(index);
        if (!entry.periodic.isPeriodic()) continue;
        std::string name = entry.fileName;
        prefixPath(settings_.InitialStateDirectory, name);
        noteRunDatedInputs(name, "periodic file of the grid " + std::string(entry.gridName));
    }
    noteGridTableOutputs(*runFiles_, registry, outputFolder, settings_.WriteNetcdfGrids);
    // The warm-start file written at the end of the run (routing, soil and
    // snow sections); the routing writes "storage.ftz" when no name is given.
    const bool routingOn = routing_ && routing_->getModuleSwitch() > 0;
    std::string warmStart = soil_ ? soil_->getStorageFileName() : std::string();
    if (warmStart.empty() && routingOn) warmStart = "storage.ftz";
    if (!warmStart.empty()) {
        prefixPath(outputFolder, warmStart);
        runFiles_->noteOutput(warmStart, "warm-start file written", RunFileKind::WarmStart, kWarmStartOwner);
    }
    runFiles_->requireOutputFolder(outputFolder);
    requireOutputDirectories(diagnostics, registry, outputFolder);
    runFiles_->finishSetUp();
}

void Application::createGridRegistry() {
    try {
        gridRegistry_ = std::make_unique<GridRegistry>();
        statisticRecords_.assign(kStatisticFileRecordTableSize, StatisticFileRecord{});
    } catch (const std::bad_alloc&) {
        failWithEntry(diagnostics, exit_code::kNoMemory, "FATAL: no free grid found in memory(1) \n");
    }
}

PartArguments Application::partArguments(const char* name) {
    PartArguments arguments;
    arguments.diagnostics = diagnostics;
    arguments.settings = &settings_;
    arguments.statisticRecords = statisticRecords_.data();
    arguments.statisticRecordCount = kStatisticFileRecordNumber;
    arguments.moduleName = name;
    return arguments;
}

void Application::readControlFile() {
    reader_ = factory_->createControlFileReader(diagnostics, controlFileName_, statisticRecords_.data(),
                                                kStatisticFileRecordNumber, gridRegistry_.get());
    if (!reader_) {
        // The factory of a run always has one.
        failWithEntry(diagnostics, exit_code::kOtherFailure, "FATAL: no control-file reader for ", controlFileName_);
    }
    for (bool done = false; !done;) {
        if (reader_->landuseSetUpNext()) setUpLanduse();
        reader_->readNextStage(done);
    }
    reader_->createGridStatistics();
    reader_->handOverSettings(settings_);
    settings_.gridRegistry = gridRegistry_.get();
    // The record every part created from here on shares: built once.
    runServices_.takeHandOver(settings_);
    settings_.runServices = &runServices_;
    // Every part writes its progress line when the step count is a multiple
    // of the output control: 0 would divide by zero.
    if (settings_.outputControl < 1) {
        failWithEntry(diagnostics, exit_code::kControlFileError,
                      "FATAL: error in control file, [output_interval]; the output control (steps between "
                      "progress lines) must be 1 or more, not ",
                      settings_.outputControl);
    }
    reader_->setActive(1);
    if (landuse_) landuse_->setActive(1);
}

void Application::setUpLanduse() {
    landuse_ = factory_->createLanduse(*reader_);
    if (!landuse_) return;
    // A land-use grid read again holds codes: table positions again before
    // anything uses it.
    reader_->whenGridReadAgain([this](int index) { landuse_->gridReadAgain(index); });
    // Its grids take the entries right after the reader's own and are
    // written and released with them, also those made before a failure.
    int gridsMade = 0;
    try {
        landuse_->setUp(gridsMade);
    } catch (...) {
        reader_->adoptGrids(gridsMade);
        throw;
    }
    reader_->adoptGrids(gridsMade);
}

void Application::createInterpolators() {
    const int count = settings_.meteoCount > 0 ? settings_.meteoCount : 0;
    interpolators_.clear();
    interpolators_.resize(static_cast<std::size_t>(count) + 1);
    for (int i = 1; i <= count; ++i) {
        // The interpolator registers its result grid in the first free entry.
        const int index = gridRegistry_->firstFree();
        if (index >= kGridTableLimit) {
            failWithEntry(diagnostics, exit_code::kGridTableFull, "FATAL: no more free grids in memeory, (max. ",
                          kGridTableLimit, ")!\n");
        }
        const std::string& name = settings_.meteoNames.at(static_cast<std::size_t>(i));
        interpolators_[i] = factory_->createInterpolator(partArguments(name.c_str()), name, index);
        if (InterpolatorPart* interpolator = interpolators_[i].get()) {
            interpolator->setWarningSwitch(settings_.warningSwitch);
            interpolator->setHourShift(settings_.intervalMinutes / 60.0);
            interpolator->setActive(1);
        }
    }
    // The first interpolator gives the date of every step (takeStepDate):
    // its rows set the model's step.
    settings_.modelStepMinutes = 0;
    settings_.modelStepOrigin.clear();
    if (count >= 1 && interpolators_[1]) {
        settings_.modelStepMinutes = interpolators_[1]->dataStepMinutes();
        settings_.modelStepOrigin =
            "the interval of the rows of the input data of [" + settings_.meteoNames.at(1) + "]";
    }
}

void Application::createTracerSetup() {
    int count = 0;
    TracerSpec* tracers = nullptr;
    tracerSetup_ = factory_->createTracerSetup(partArguments("tracer_ini"), count, tracers);
    tracers_ = tracers;
    // The section is read and checked, but no submodel carries tracers in
    // this system: they all receive the count 0.
    tracerCount_ = 0;
    if (tracerSetup_) tracerSetup_->setActive(1);
}

void Application::createRegionalSuperposition() {
    superposition_ = factory_->createRegionalSuperposition(partArguments("RegionalSuperposition"));
}

void Application::createPrecipitationCorrection() {
    std::vector<InterpolatorPart*> interpolators;
    for (const auto& interpolator : interpolators_) interpolators.push_back(interpolator.get());
    precipitationCorrection_ =
        factory_->createPrecipitationCorrection(partArguments("precipitation_correction"), interpolators);
    if (!precipitationCorrection_) return;
    precipitationCorrection_->setMaxElevation(reader_->getMaximumElevation());
    precipitationCorrection_->setActive(1);
}

void Application::createRadiationCorrection() {
    radiationCorrection_ = factory_->createRadiationCorrection(partArguments("radiation_correction"));
    if (radiationCorrection_) radiationCorrection_->setActive(1);
}

void Application::createEvapotranspiration() {
    evapotranspiration_ = factory_->createEvapotranspiration(partArguments("evapotranspiration"));
    // Without dated input rows that give it, the model steps with
    // evapotranspiration, the parts built from here on with it.
    if (settings_.modelStepMinutes == 0 && evapotranspiration_ && evapotranspiration_->getModuleSwitch() != 0) {
        settings_.modelStepMinutes = evapotranspiration_->getTimeStep();
        settings_.modelStepOrigin = "that of [evapotranspiration]";
    }
}

void Application::createSnow() {
    snow_ = factory_->createSnow(partArguments("snow_model"));
    if (evapotranspiration_) evapotranspiration_->setActive(1);
}

void Application::createInterception() {
    interception_ = factory_->createInterception(partArguments("interception_model"));
    interceptionMethod_ = interception_ ? interception_->getInterceptionMethod() : 0;
    // From method 11 on interception runs before snow and splits rain and
    // snow itself, with the snow model's threshold temperature.
    interceptionFirst_ = interceptionMethod_ > 10;
    if (interceptionFirst_ && snow_)
        interception_->setSnowThresholds(snow_->getRainSnowThreshold(), snow_->getTransitionZone());
}

void Application::createSoil() {
    soil_ = factory_->createSoil(partArguments("infiltration_model"));
    // The submodels receive no tracers (count 0), see createTracerSetup.
    const auto initTracers = [&](TracerCarrier& carrier) {
        carrier.initTracers(tracerCount_, tracers_, statisticRecords_.data(), kStatisticFileRecordNumber);
    };
    if (snow_) initTracers(*snow_);
    if (interception_) {
        initTracers(*interception_);
        interception_->setActive(1);
    }
    if (soil_) {
        initTracers(*soil_);
        soil_->setActive(1);
    }
    if (evapotranspiration_) evapotranspiration_->initLakeModel(kLakeSection);
    if (snow_) snow_->initLakeModel(kLakeSection);
}

void Application::createRouting() {
    routing_ = factory_->createRouting(partArguments("routing_model"));
    const Grid runoff = soil_ ? soil_->getSubbasinRunoff() : nullptr;
    const std::string storageFile = soil_ ? soil_->getStorageFileName() : std::string();
    const int readCode = soil_ ? soil_->getStorageReadCode() : 0;
    if (routing_) {
        routing_->initLakeGrids(interceptionFirst_);
        if (routing_->getModuleSwitch() > 0) {
            // The routing receives no river-flow table.
            routing_->setSubbasinRunoff(runoff);
            routing_->initRouting();
            routing_->readStorageSection(storageFile, readCode);
            routing_->setActive(1);
        }
    }
    if (snow_ && snow_->getModuleSwitch() > 0) {
        snow_->setSubbasinRunoff(runoff);
        snow_->readStorageSection(storageFile, readCode);
        snow_->setActive(1);
    }
    // The day's relative sunshine of short steps, behind the snow section,
    // and the vegetation of the last day's end behind it.
    if (evapotranspiration_) evapotranspiration_->readStorageSection(storageFile, readCode);
    if (landuse_) landuse_->readStorageSection(storageFile, readCode);
}

void Application::createSpecialOutput() {
    specialOutput_ = factory_->createSpecialOutput(partArguments("special_output"));
}

void Application::createDataAssimilation() {
    RoutingPart* routing = routing_ && routing_->getModuleSwitch() != 0 ? routing_.get() : nullptr;
    dataAssimilation_ = factory_->createDataAssimilation(partArguments("data_assimilation"), routing);
}

void Application::connectParts() {
    PartConnections connections;
    connections.interceptionFirst = interceptionFirst_;
    if (radiationCorrection_) connections.radiationCorrection = radiationCorrection_->getRadiationCorrectionGrid();
    if (snow_) {
        connections.solidSnowStorage = snow_->getSolidSnowStorageGrid();
        connections.snowMethod = snow_->getSnowMethod();
        connections.permafrostCutsLayerOne = snow_->cutsRootDepthToThawDepth();
    }
    if (interception_) connections.interceptionStores = interception_->getStores();
    for (ApplicationPart* part : allParts())
        if (part) part->connect(connections);
    // The vegetation-period sums read the period grids the land use makes
    // in its connect, once every part has registered its grids.
    for (int index = 1; index < kGridTableLimit; ++index) {
        GridTableEntry& entry = gridRegistry_->entry(index);
        entry.accumulation.connectVegetationGrids(*gridRegistry_, entry);
    }
    // From here on every grid a part reads is bound: a search of the table
    // by name is a part that missed the connect stage.
    gridRegistry_->countNameSearchesFromNowOn();
}

int Application::nameSearchesAfterConnect() const {
    return gridRegistry_ ? gridRegistry_->nameSearchesAfterConnect() : 0;
}

std::vector<ApplicationPart*> Application::allParts() {
    std::vector<ApplicationPart*> parts = {reader_.get(), landuse_.get()};
    for (auto& interpolator : interpolators_) parts.push_back(interpolator.get());
    parts.insert(parts.end(), {tracerSetup_.get(), superposition_.get(), precipitationCorrection_.get(),
                               radiationCorrection_.get(), evapotranspiration_.get(), snow_.get(), interception_.get(),
                               soil_.get(), routing_.get(), specialOutput_.get(), dataAssimilation_.get()});
    return parts;
}

void Application::ClearMemory() {
    if (!diagnostics) return;  // never initialised: nothing was built
    try {
        writeEntry(diagnostics, "end of simulation reached successfully!");
        writeEntry(diagnostics, "free memory ...");
        int failure = 0;
        if (active == 1) {
            failure = flushAllOutputs();
            keepFirstFailure(failure, finishParts());
        } else
            setActiveOfAllParts(0);  // a run not completely set up saves nothing
        // The run has completed: its end state is sound even when a table
        // could not be written, so the warm-start sections are written.
        int releaseFailure = 0;
        releaseParts(&releaseFailure);
        keepFirstFailure(failure, releaseFailure);
        if (failure != 0) throw failure;
        gridRegistry_.reset();
        statisticRecords_.clear();
        writeEntry(diagnostics, "o.k.");
        writeEntry(diagnostics, "now removing modules...");
        active = 0;
        writeEntry(diagnostics, "o.k.\n\nthe end.");
    } catch (int) {
        writeEntry(diagnostics, "FATAL: Exception in Modellapplication::ClearMemory() caught!");
        active = 0;
        throw;
    }
}

int Application::flushAllOutputs() {
    int failure = 0;
    const auto flush = [&](auto operation) { keepFirstFailure(failure, failureCode(diagnostics, operation)); };
    for (auto& interpolator : interpolators_)
        if (interpolator) flush([&] { interpolator->flushStatistics(); });
    if (evapotranspiration_) flush([&] { evapotranspiration_->flushStatistics(); });
    if (snow_) flush([&] { snow_->flushStatistics(); });
    if (interception_) flush([&] { interception_->flushStatistics(); });
    if (soil_) flush([&] { soil_->flushStatistics(); });
    if (routing_) flush([&] { routing_->flushOutputs(); });
    if (superposition_) flush([&] { superposition_->flushStatistics(); });
    if (specialOutput_) flush([&] { specialOutput_->flushFiles(); });
    if (reader_) flush([&] { reader_->writeGridStatistics(); });
    return failure;
}

int Application::finishParts() {
    int failure = 0;
    bool warmStartStarted = false;
    ApplicationPart* const parts[] = {routing_.get(), soil_.get(), snow_.get(), evapotranspiration_.get(),
                                      landuse_.get()};
    for (ApplicationPart* part : parts)
        if (part) keepFirstFailure(failure, failureCode(diagnostics, [&] { part->finishRun(warmStartStarted); }));
    return failure;
}

void Application::setActiveOfAllParts(int flag) {
    for (auto& interpolator : interpolators_)
        if (interpolator) interpolator->setActive(flag);
    ApplicationPart* const parts[] = {evapotranspiration_.get(),
                                      snow_.get(),
                                      interception_.get(),
                                      soil_.get(),
                                      routing_.get(),
                                      radiationCorrection_.get(),
                                      superposition_.get(),
                                      precipitationCorrection_.get(),
                                      specialOutput_.get(),
                                      dataAssimilation_.get(),
                                      landuse_.get(),
                                      reader_.get()};
    for (ApplicationPart* part : parts)
        if (part) part->setActive(flag);
}

void Application::releaseParts(int* failure) {
    if (!interpolators_.empty()) {
        for (std::size_t i = interpolators_.size() - 1; i >= 1; --i) interpolators_[i].reset();
        interpolators_.clear();
        writeEntry(diagnostics, "meteointerpolators are freed...");
    }
    int code = 0;
    const auto release = [&](auto operation) { keepFirstFailure(code, failureCode(diagnostics, operation)); };
    if (snow_ && snow_->getModuleSwitch() != 0) release([&] { snow_->freeTracers(); });
    if (interception_ && interception_->getModuleSwitch() != 0) release([&] { interception_->freeTracers(); });
    if (soil_) release([&] { soil_->freeTracers(); });
    if (failure) *failure = code;
    // The warm-start sections were written by finishParts.
    routing_.reset();
    soil_.reset();
    interception_.reset();
    snow_.reset();
    evapotranspiration_.reset();
    radiationCorrection_.reset();
    superposition_.reset();
    precipitationCorrection_.reset();
    tracerSetup_.reset();
    specialOutput_.reset();
    dataAssimilation_.reset();
    // The land use works on the reader's grid table and tables: before it.
    if (reader_) reader_->whenGridReadAgain(nullptr);
    landuse_.reset();
    // Last: the reader owns the tables and grids the others were lent.
    reader_.reset();
}

void Application::shutDownAfterFailure(bool flush) {
    if (flush) flushAllOutputs();
    setActiveOfAllParts(0);
    releaseParts(nullptr);
}

void Application::abandonParts() {
    setActiveOfAllParts(0);
    // The process ends right after. Deleting the parts would write their
    // buffered rows, which the user chose not to save.
    for (auto& interpolator : interpolators_) (void)interpolator.release();
    interpolators_.clear();
    (void)tracerSetup_.release();
    (void)superposition_.release();
    (void)precipitationCorrection_.release();
    (void)radiationCorrection_.release();
    (void)evapotranspiration_.release();
    (void)snow_.release();
    (void)interception_.release();
    (void)soil_.release();
    (void)routing_.release();
    (void)specialOutput_.release();
    (void)dataAssimilation_.release();
    (void)landuse_.release();
    (void)reader_.release();
}
