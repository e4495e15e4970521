// The spin-up settings of the control-file reader.
#include "controlfile/control_file_reader.h"

// Resets the run to one instance of rank 0 before reading the spin-up settings, then hands them
// out through the references.
void ControlFileReader::readSpinUp(int& spinUpSwitch, int& preSpinUp, int& repeatCount, std::vector<HruRecord>& hrus) {
    services.run.instances.rank = 0;
    services.run.instances.count = 1;
    SpinUpSettings settings;
    readSpinUpSettings(services, cursor, settings, standardGridCount_);
    spinUpSwitch = settings.spinUpSwitch;
    preSpinUp = settings.preSpinUp;
    repeatCount = settings.repeatCount;
    // Replaces the caller's earlier records.
    hrus = std::move(settings.hrus);
}
