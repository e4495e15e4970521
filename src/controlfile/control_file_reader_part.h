// The control-file reader in its place in the run.
#ifndef KORVO_CONTROLFILE_CONTROL_FILE_READER_PART_H
#define KORVO_CONTROLFILE_CONTROL_FILE_READER_PART_H

#include <functional>
#include <utility>

#include "controlfile/control_file_reader.h"
#include "framework/run/application_parts.h"
#include "framework/run/calendar.h"
#include "framework/run/model_object_part.h"

// Lets the run drive the control-file reader through an abstract part: the overrides pass their
// calls on to the reader in `object_`, and only landuseServices puts its result together itself.
// The class adds no state of its own, so the order of calls that the reader needs is left to the
// caller.
class ControlFileReaderModelPart final : public ModelObjectPart<ControlFileReaderPart, ControlFileReader> {
public:
    using ModelObjectPart::ModelObjectPart;

    int readNextStage(bool& done) override { return object_->readNextStage(done); }
    int createGridStatistics() override { return object_->createGridStatistics(); }
    int handOverSettings(HandOverSettings& settings) override { return object_->handOverSettings(settings); }
    double getMaximumElevation() override { return object_->getMaximumElevation(); }
    void releaseStartUpGrids() override { object_->releaseStartUpGrids(); }
    bool landuseSetUpNext() override { return object_->landuseSetUpNext(); }
    LanduseServices landuseServices() override {
        // The first two entries are addresses, not copies: changes made through them reach the
        // reader's own services and cursor, and they must not be used once those are gone.
        return {&object_->services, &object_->cursor, object_->settings().start};
    }
    void adoptGrids(int count) override { object_->adoptGrids(count); }
    void whenGridReadAgain(std::function<void(int gridIndex)> call) override {
        // `call` is this method's own copy, so moving it spares another copy of what it captured.
        object_->whenGridReadAgain(std::move(call));
    }
    void updatePeriodicGrids(StepDate date, int stepMinutes) override {
        object_->updatePeriodicGrids(date, stepMinutes);
    }
    void writeStandardGrids(StepDate date) override { object_->writeStandardGrids(date); }
    void writeVariableGrids(StepDate date) override { object_->writeVariableGrids(date); }
    void resetGridStatistics() override { object_->resetGridStatistics(); }
    void accumulateGridStatistics() override { object_->accumulateGridStatistics(); }
    void evaluateGridStatistics(StepDate date) override { object_->evaluateGridStatistics(date); }
    void writeGridStatistics() override { object_->writeGridStatistics(); }
};

#endif
