// The external coupling as the control-file reader offers it.
#include "controlfile/defaultini.h"

// Passes the coupling calls through to the coupling member, which holds the settings and lists.
// Calls that read, resolve, accumulate or write grids also hand over the reader itself, because
// the coupling works on the reader's data.
bool defaultini::isCouplingOn() { return coupling.isCouplingOn(); }

// The date runs from year down to hour here, while writeExternalGrids takes the hour first. All
// four are plain int, so the compiler does not notice swapped arguments.
void defaultini::readExternalGrids(int year, int month, int day, int hour) {
    coupling.readExternalGrids(*this, year, month, day, hour);
}

std::string defaultini::getSemaphoreFileName() { return coupling.getSemaphoreFileName(); }
std::string defaultini::getInformSemaphoreFileName() { return coupling.getInformSemaphoreFileName(); }
std::string defaultini::getInformSemaphoreContent() { return coupling.getInformSemaphoreContent(); }
int defaultini::getCouplingWaitInterval() { return coupling.getCouplingWaitInterval(); }
char defaultini::getExternalGridMode() { return coupling.getExternalGridMode(); }

void defaultini::resolveExternalNames(StatisticFileRecord* statistics, int statisticCount) {
    coupling.resolveExternalNames(*this, statistics, statisticCount);
}

void defaultini::accumulateExternalGrids() { coupling.accumulateExternalGrids(*this); }

void defaultini::writeExternalGrids(int hour, int day, int month, int year, bool endOfDay, bool endOfMonth,
                                    bool endOfYear) {
    coupling.writeExternalGrids(*this, hour, day, month, year, endOfDay, endOfMonth, endOfYear);
}

bool defaultini::hasExternalGroundwaterTable() { return coupling.hasExternalGroundwaterTable(); }
int defaultini::getExternalTimeStep() { return coupling.getExternalTimeStep(); }
