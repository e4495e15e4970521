// The control-file reader in its place in the run.
#ifndef KORVO_CONTROLFILE_CONTROL_FILE_READER_PART_H
#define KORVO_CONTROLFILE_CONTROL_FILE_READER_PART_H

#include "controlfile/control_file_reader.h"
#include "framework/application_parts.h"
#include "framework/model_object_part.h"

class ControlFileReaderModelPart final : public ModelObjectPart<ControlFileReaderPart, ControlFileReader> {
public:
    using ModelObjectPart::ModelObjectPart;

    int readNextStage(bool& done) override { return object_->readNextStage(done); }
    int createGridStatistics() override { return object_->createGridStatistics(); }
    int handOverSettings(HandOverSettings& settings) override { return object_->handOverSettings(settings); }
    double getMaximumElevation() override { return object_->getMaximumElevation(); }
    void releaseStartUpGrids() override { object_->releaseStartUpGrids(); }
    void updatePeriodicGrids(int hour, int day, int month, int year, int stepMinutes) override {
        object_->updatePeriodicGrids(hour, day, month, year, stepMinutes);
    }
    void updateLanduseParameters(int hour, int day, int month, int year, int stepMinutes, bool soilModelOn) override {
        object_->updateLanduseParameters(hour, day, month, year, stepMinutes, soilModelOn);
    }
    const RootZoneChanges& getRootZoneChanges() override { return object_->getRootZoneChanges(); }
    void writeStandardGrids(int hour, int day, int month, int year) override {
        object_->writeStandardGrids(hour, day, month, year);
    }
    void writeVariableGrids(int hour, int day, int month, int year) override {
        object_->writeVariableGrids(hour, day, month, year);
    }
    void resetGridStatistics() override { object_->resetGridStatistics(); }
    void accumulateGridStatistics() override { object_->accumulateGridStatistics(); }
    void evaluateGridStatistics(int hour, int day, int month, int year) override {
        object_->evaluateGridStatistics(hour, day, month, year);
    }
    void writeGridStatistics() override { object_->writeGridStatistics(); }

protected:
    void connectObject(const PartConnections&) override { object_->connect(); }
};

#endif
