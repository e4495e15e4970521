// The external coupling as the control-file reader offers it.
#include "controlfile/control_file_reader.h"

bool ControlFileReader::isCouplingOn() { return coupling.isCouplingOn(); }

void ControlFileReader::readExternalGrids(int year, int month, int day, int hour) {
    coupling.readExternalGrids(*this, year, month, day, hour);
}

std::string ControlFileReader::getSemaphoreFileName() { return coupling.getSemaphoreFileName(); }
std::string ControlFileReader::getInformSemaphoreFileName() { return coupling.getInformSemaphoreFileName(); }
std::string ControlFileReader::getInformSemaphoreContent() { return coupling.getInformSemaphoreContent(); }
int ControlFileReader::getCouplingWaitInterval() { return coupling.getCouplingWaitInterval(); }
char ControlFileReader::getExternalGridMode() { return coupling.getExternalGridMode(); }

void ControlFileReader::resolveExternalNames(StatisticFileRecord* statistics, int statisticCount) {
    coupling.resolveExternalNames(*this, statistics, statisticCount);
}

void ControlFileReader::accumulateExternalGrids() { coupling.accumulateExternalGrids(*this); }

void ControlFileReader::writeExternalGrids(int hour, int day, int month, int year, bool endOfDay, bool endOfMonth,
                                    bool endOfYear) {
    coupling.writeExternalGrids(*this, hour, day, month, year, endOfDay, endOfMonth, endOfYear);
}

bool ControlFileReader::hasExternalGroundwaterTable() { return coupling.hasExternalGroundwaterTable(); }
int ControlFileReader::getExternalTimeStep() { return coupling.getExternalTimeStep(); }
