// The control-file reader's variable and periodic grids, the output of its grids
// and their zone statistics: each hands its own grid count to ControlFileGrids.
#include "controlfile/defaultini.h"

// Forwards the grid operations of the reader to controlFileGrids_, passing standardGridCount where
// the callee has to tell the standard grids from the others. readVariableGrids also takes the
// count, the first index and the soil storage over into the reader's own members, so these hold
// the results of a read only after it has run.
void defaultini::readVariableGrids() {
    controlFileGrids_.readVariableGrids(standardGridCount);
    variableGridCount = controlFileGrids_.variableGridCount();
    firstVariableGridIndex = controlFileGrids_.firstVariableGridIndex();
    soilStorage = controlFileGrids_.soilStorage();
}

int defaultini::updatePeriodicGrids(int hour, int day, int month, int year, int /*stepMinutes*/) {
    return controlFileGrids_.updatePeriodicGrids(standardGridCount, hour, day, month, year);
}

void defaultini::writeStandardGrids(int hour, int day, int month, int year) {
    controlFileGrids_.writeStandardGrids(standardGridCount, hour, day, month, year);
}

void defaultini::writeVariableGrids(int hour, int day, int month, int year) {
    controlFileGrids_.writeVariableGrids(hour, day, month, year);
}

int defaultini::createGridStatistics() {
    return controlFileGrids_.createStatistics(standardGridCount, statisticRecords, statisticRecordCount);
}

// The reset itself yields no index. The result is the last standard entry, because the standard
// grids begin at entry 3 of the grid table: with 5 grids they fill entries 3 to 7, and 5 + 2 = 7.
int defaultini::resetGridStatistics() {
    controlFileGrids_.resetStatistics();
    return standardGridCount + 2;
}

int defaultini::accumulateGridStatistics() {
    controlFileGrids_.accumulateStatistics();
    return standardGridCount + 2;
}

int defaultini::evaluateGridStatistics(int hour, int day, int month, int year) {
    controlFileGrids_.evaluateStatistics(hour, day, month, year);
    return standardGridCount + 2;
}

void defaultini::writeGridStatistics() { controlFileGrids_.writeStatistics(); }

void defaultini::finishGridStatistics() { controlFileGrids_.finishStatistics(); }
