// The time loop of a run, its stages and the Ctrl-C menu.
#include <climits>
#include <cstdlib>
#include <exception>
#include <iomanip>
#include <istream>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/run/application.h"
#include "framework/run/ctrl_c_handler.h"

namespace {

const int kMissingDate = -9999;
const int kDayMinutes = 1440;
const std::streamsize kAnswerLength = 300;  // characters of a menu answer

}  // namespace

int Application::run() {
    if (active != 1) return 0;  // not (completely) built: there is nothing to run
    try {
        try {
            timeLoop();
        } catch (const std::exception& failure) {
            failWithEntry(diagnostics, exit_code::kOtherFailure, "FATAL: ", failure.what());
        }
    } catch (int code) {
        writeEntry(diagnostics, "FATAL: Exception in Modellapplication::run() caught!");
        if (code == exit_code::kStoppedByUser)
            abandonParts();
        else
            shutDownAfterFailure(true);
        throw;
    }
    // A Ctrl-C still pending after the last step came too late to be asked
    // about: the run itself ended normally.
    return interruptState == kStopWithSaving ? exit_code::kStoppedAfterResults : 0;
}

void Application::timeLoop() {
    if (stageClock_) stageClock_->start();
    while (!finished_) {
        // The grids adjusted in place in the last step (the daily
        // temperature cycle, the exposure correction of the measured
        // radiation, the precipitation correction, the snow deposition) hold
        // their writers' values again: each step adjusts them once.
        gridRegistry_->inPlaceAdjustments.restore();
        answerInterrupt();
        takeStepDate();
        endRunWhereInputEnds();
        fitElevationRegressions();
        correctStationPrecipitation();
        interpolateGrids();
        superposeRegions();
        correctPrecipitationGrid();
        lap(Stage::Interpolation);
        updateControlFileGrids();
        updateLanduse();
        lap(Stage::Landuse);
        assimilateData();
        lap(Stage::Assimilation);
        writeInterpolatedGrids();
        lap(Stage::Output);
        correctExposure();
        lap(Stage::ExposureCorrection);
        computePotentialEvapotranspiration();
        lap(Stage::PotentialEvapotranspiration);
        computeSnowAndInterception();  // laps snow and interception
        computeSoil();
        lap(Stage::Soil);
        computeRealEvapotranspiration();
        lap(Stage::RealEvapotranspiration);
        routeDischarge();
        lap(Stage::Routing);
        writeControlFileGrids();
        updateGridStatistics();
        writePointOutput();
        lap(Stage::Output);
        advanceInterpolators();
        lap(Stage::Interpolation);
    }
}

void Application::answerInterrupt() {
    if (interruptState == kTerminationPending) {
        // A batch system ends the job: nobody is there to answer the menu,
        // and what was computed must not be lost (the menu's choice 1).
        writeEntry(diagnostics,
                   "WARNING: terminated (SIGTERM): the run stops after this step with all grids and buffers "
                   "written");
        stopAfterThisStep();
        return;
    }
    if (interruptState != kInterruptPending) return;
    interruptState = kNoInterrupt;
    writeEntry(diagnostics,
               "SKIP: \nCtrl-C: cancel the model? \n0 = no (continue)\n1 = cancel with next interval (writing "
               "all grids and buffers)\n2 = cancel now without saving buffers!\n3 = flush buffers and go on with "
               "simulation\n\nchoose one of the above options: ");
    switch (readMenuChoice()) {
        case 1:
            stopAfterThisStep();
            break;
        case 2:
            failWithEntry(diagnostics, exit_code::kStoppedByUser,
                          "WARNING: program manually killed by pressing Ctrl-C and selecting 2!");
        case 3:
            if (const int failure = flushAllOutputs()) throw failure;
            break;
        default:
            break;
    }
    // The handler ignores Ctrl-C after it fired until it is installed again.
    installCtrlCHandler();
}

int Application::readMenuChoice() {
    std::string answer;
    if (!(*consoleInput_ >> std::setw(kAnswerLength) >> answer)) {
        // Started without a console: nobody can answer, so the run stops
        // the safe way.
        writeEntry(diagnostics,
                   "INFO: no answer to the Ctrl-C menu (end of input): choice 1, the run stops after this "
                   "step with all grids and buffers written");
        return 1;
    }
    // The leading number of the word; text that is no number gives 0.
    const long choice = std::strtol(answer.c_str(), nullptr, 10);
    return choice >= 0 && choice <= 3 ? static_cast<int>(choice) : 0;
}

void Application::stopAfterThisStep() {
    endRunWithThisStep();
    interruptState = kStopWithSaving;
}

void Application::endRunWithThisStep() {
    for (auto& interpolator : interpolators_)
        if (interpolator) interpolator->setEndToCurrentDate();
    takeStepDate();
    ApplicationPart* const parts[] = {radiationCorrection_.get(),
                                      superposition_.get(),
                                      evapotranspiration_.get(),
                                      snow_.get(),
                                      interception_.get(),
                                      soil_.get(),
                                      routing_.get(),
                                      reader_.get(),
                                      landuse_.get(),
                                      specialOutput_.get()};
    for (ApplicationPart* part : parts)
        if (part) part->setEndTime(date_);
}

void Application::endRunWhereInputEnds() {
    // When the input ends before the end date, this step is the last one:
    // it becomes the end date of every part, so that the sums, means,
    // extremes and last grids of the run are written for it as at a
    // regular end. Every interpolator whose input ends is asked, so that
    // each one names its file, also when the others would go on.
    bool ends = false;
    for (auto& interpolator : interpolators_)
        if (interpolator && interpolator->inputEndsAfterThisStep()) ends = true;
    if (ends) endRunWithThisStep();
}

void Application::takeStepDate() {
    if (interpolators_.size() > 1 && interpolators_[1]) {
        date_ = interpolators_[1]->getDataDate();
    } else {
        date_ = StepDate{kMissingDate, kMissingDate, kMissingDate, kMissingDate};
    }
}

void Application::fitElevationRegressions() {
    for (auto& interpolator : interpolators_) {
        if (!interpolator) continue;
        const int method = interpolator->getMethod();
        if (method == 10 || method == 11) interpolator->fitElevationRegression(0);
    }
}

bool Application::regionalSuperpositionOn() { return superposition_ && superposition_->getModuleSwitch() != 0; }

void Application::correctStationPrecipitation() {
    if (precipitationCorrection_ && !regionalSuperpositionOn()) precipitationCorrection_->correctStationValues();
}

void Application::interpolateGrids() {
    for (auto& interpolator : interpolators_)
        if (interpolator) interpolator->interpolateStep(date_);
}

void Application::superposeRegions() {
    if (superposition_) superposition_->timeStep(date_);
}

void Application::correctPrecipitationGrid() {
    if (precipitationCorrection_ && (regionalSuperpositionOn() || precipitationCorrection_->worksOnGrids()))
        precipitationCorrection_->correctGrid();
}

int Application::stepMinutes() {
    // Every submodel that is on steps with the model (checked at set-up).
    if (settings_.modelStepMinutes > 0 && settings_.modelStepMinutes <= INT_MAX)
        return static_cast<int>(settings_.modelStepMinutes);
    return kDayMinutes;
}

void Application::updateControlFileGrids() {
    const int minutes = stepMinutes();
    reader_->updatePeriodicGrids(date_, minutes);
}

void Application::updateLanduse() {
    if (!landuse_) return;
    const bool soilModelOn = soil_ && soil_->getModuleSwitch() != 0;
    landuse_->timeStep(date_, stepMinutes(), soilModelOn);
    if (soilModelOn) soil_->shiftRootZoneWater(landuse_->getRootZoneChanges());
}

void Application::assimilateData() {
    if (dataAssimilation_ && dataAssimilation_->getModuleSwitch() != 0) dataAssimilation_->timeStep(date_);
}

void Application::writeInterpolatedGrids() {
    for (auto& interpolator : interpolators_)
        if (interpolator) interpolator->writeResultGrid();
    if (superposition_) superposition_->writeOutput();
}

void Application::correctExposure() {
    if (radiationCorrection_) radiationCorrection_->timeStep(date_);
}

void Application::computePotentialEvapotranspiration() {
    if (!evapotranspiration_) return;
    evapotranspiration_->computePotentialEvapotranspiration(date_);
    evapotranspiration_->computeSnowEvaporation(date_);
}

void Application::computeSnowAndInterception() {
    if (interceptionFirst_ && interception_) interception_->timeStep(date_);
    if (interceptionFirst_) lap(Stage::Interception);
    if (snow_) {
        snow_->computeSnowStep(date_);
        snow_->finishSnowStep(date_);
        // Water follows the root zones the permafrost thaw depth cut.
        const RootZoneChanges& cut = snow_->getRootZoneChanges();
        if (!cut.empty() && soil_ && soil_->getModuleSwitch() != 0) soil_->shiftRootZoneWater(cut);
    }
    lap(Stage::Snow);
    if (!interceptionFirst_ && interception_) interception_->timeStep(date_);
    if (!interceptionFirst_) lap(Stage::Interception);
}

void Application::computeSoil() {
    if (soil_) soil_->timeStep(date_);
}

void Application::computeRealEvapotranspiration() {
    if (evapotranspiration_) evapotranspiration_->computeRealEvapotranspiration(date_);
}

void Application::routeDischarge() {
    if (routing_) routing_->timeStep(date_);
}

void Application::writeControlFileGrids() {
    reader_->writeStandardGrids(date_);
    reader_->writeVariableGrids(date_);
}

void Application::updateGridStatistics() {
    reader_->resetGridStatistics();
    reader_->accumulateGridStatistics();
    reader_->evaluateGridStatistics(date_);
}

void Application::writePointOutput() {
    if (specialOutput_) specialOutput_->collectRows(date_);
}

void Application::advanceInterpolators() {
    int running = 0;
    int ended = 0;
    for (auto& interpolator : interpolators_) {
        if (!interpolator) continue;
        interpolator->advanceStep();
        ++running;
        if (interpolator->isEndOfData()) ++ended;
    }
    // Every interpolator reads the same sequence of dates: once one of them
    // has no further row the step date could no longer follow the data, so
    // the run ends with this step. Without interpolators a run is one step.
    finished_ = running == 0 || ended > 0 || interruptState == kStopWithSaving;
}
