// The external coupling as the control-file reader offers it.
#include "controlfile/control_file_reader.h"

// Passes each coupling call straight to coupling_, keeping no result here. The calls that read,
// resolve, accumulate or write also hand over the reader's services, while the plain queries are
// answered from coupling_ alone.
bool ControlFileReader::isCouplingOn() { return coupling_.isCouplingOn(); }

void ControlFileReader::readExternalGrids(StepDate date) { coupling_.readExternalGrids(services, date); }

std::string ControlFileReader::getSemaphoreFileName() { return coupling_.getSemaphoreFileName(); }
std::string ControlFileReader::getInformSemaphoreFileName() { return coupling_.getInformSemaphoreFileName(); }
std::string ControlFileReader::getInformSemaphoreContent() { return coupling_.getInformSemaphoreContent(); }
int ControlFileReader::getCouplingWaitInterval() { return coupling_.getCouplingWaitInterval(); }
char ControlFileReader::getExternalGridMode() { return coupling_.getExternalGridMode(); }

// The pointer is not const, so the coupling can change the caller's own records; the count goes
// along because the pointer carries no length.
void ControlFileReader::resolveExternalNames(StatisticFileRecord* statistics, int statisticCount) {
    coupling_.resolveExternalNames(services, statistics, statisticCount);
}

void ControlFileReader::accumulateExternalGrids() { coupling_.accumulateExternalGrids(services); }

// The period flags are not derived from the date here: the caller has to work them out to match
// it.
void ControlFileReader::writeExternalGrids(StepDate date, bool endOfDay, bool endOfMonth, bool endOfYear) {
    coupling_.writeExternalGrids(services, date, endOfDay, endOfMonth, endOfYear);
}

bool ControlFileReader::hasExternalGroundwaterTable() { return coupling_.hasExternalGroundwaterTable(); }
int ControlFileReader::getExternalTimeStep() { return coupling_.getExternalTimeStep(); }
