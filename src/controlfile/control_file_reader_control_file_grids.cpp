// The control-file reader's variable and periodic grids, the output of its grids
// and their zone statistics: each hands its own grid count to ControlFileGrids.
#include "controlfile/control_file_reader.h"

void ControlFileReader::readVariableGrids() {
    controlFileGrids_.readVariableGrids(standardGridCount_);
}

int ControlFileReader::updatePeriodicGrids(int hour, int day, int month, int year, int /*stepMinutes*/) {
    return controlFileGrids_.updatePeriodicGrids(standardGridCount_, hour, day, month, year);
}

void ControlFileReader::writeStandardGrids(int hour, int day, int month, int year) {
    controlFileGrids_.writeStandardGrids(standardGridCount_, hour, day, month, year);
}

void ControlFileReader::writeVariableGrids(int hour, int day, int month, int year) {
    controlFileGrids_.writeVariableGrids(hour, day, month, year);
}

int ControlFileReader::createGridStatistics() {
    return controlFileGrids_.createStatistics(standardGridCount_, statisticRecords_, statisticRecordCount_);
}

int ControlFileReader::resetGridStatistics() {
    controlFileGrids_.resetStatistics();
    return standardGridCount_ + 2;
}

int ControlFileReader::accumulateGridStatistics() {
    controlFileGrids_.accumulateStatistics();
    return standardGridCount_ + 2;
}

int ControlFileReader::evaluateGridStatistics(int hour, int day, int month, int year) {
    controlFileGrids_.evaluateStatistics(hour, day, month, year);
    return standardGridCount_ + 2;
}

void ControlFileReader::writeGridStatistics() { controlFileGrids_.writeStatistics(); }

void ControlFileReader::finishGridStatistics() { controlFileGrids_.finishStatistics(); }
