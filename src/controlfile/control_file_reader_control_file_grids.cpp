// The control-file reader's variable and periodic grids, the output of its grids
// and their zone statistics: each hands its own grid count to ControlFileGrids.
#include "controlfile/control_file_reader.h"

// Forwards the grid work of a run to controlFileGrids_ and adds the reader's standard grid count
// to some of the calls. readGridSections sets that count, so it has to run first;
// stageStandardGrids then calls readVariableGrids as its last step, after its loop over the
// standard grids.
void ControlFileReader::readVariableGrids() { controlFileGrids_.readVariableGrids(standardGridCount_); }

// The step length is accepted but has no effect: just the count and the date are passed on.
int ControlFileReader::updatePeriodicGrids(StepDate date, int /*stepMinutes*/) {
    return controlFileGrids_.updatePeriodicGrids(standardGridCount_, date);
}

void ControlFileReader::writeStandardGrids(StepDate date) {
    controlFileGrids_.writeStandardGrids(standardGridCount_, date);
}

void ControlFileReader::writeVariableGrids(StepDate date) { controlFileGrids_.writeVariableGrids(date); }

int ControlFileReader::createGridStatistics() {
    return controlFileGrids_.createStatistics(standardGridCount_, statisticRecords_, statisticRecordCount_);
}

int ControlFileReader::resetGridStatistics() {
    controlFileGrids_.resetStatistics();
    // Table entries 1 and 2 hold the zone grid and the elevation model, so this is the index of
    // the last standard grid: 5 grids give 7.
    return standardGridCount_ + 2;
}

int ControlFileReader::accumulateGridStatistics() {
    controlFileGrids_.accumulateStatistics();
    return standardGridCount_ + 2;
}

int ControlFileReader::evaluateGridStatistics(StepDate date) {
    controlFileGrids_.evaluateStatistics(date);
    return standardGridCount_ + 2;
}

void ControlFileReader::writeGridStatistics() { controlFileGrids_.writeStatistics(); }

void ControlFileReader::finishGridStatistics() { controlFileGrids_.finishStatistics(); }
