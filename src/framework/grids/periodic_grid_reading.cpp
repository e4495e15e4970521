/*
 * Decides per call whether a periodic grid is read, restored or kept, by counting changes of
 * unitKey and calls within a unit.
 */
#include "framework/grids/periodic_grid_reading.h"

void PeriodicGridReading::restart() {
    temporaryGridActive_ = false;
    periodCounter_ = 0;
    phaseCounter_ = 0;
    lastUnitValue_ = 9999;
}

PeriodicGridReading::Action PeriodicGridReading::advance(int unitKey) {
    if (unitKey != lastUnitValue_) {
        ++periodCounter_;
        phaseCounter_ = 1;
    } else {
        ++phaseCounter_;
    }
    lastUnitValue_ = unitKey;

    // With length 2 and phase 3, the third call of the second unit reads.
    if (periodCounter_ == length && phaseCounter_ == phase) {
        phaseCounter_ = 0;
        periodCounter_ = 0;
        if (!persistent) {
            persistenceCounter_ = 0;
            temporaryGridActive_ = true;
        }
        return Action::Read;
    }
    // The reading call itself isn't counted.
    if (temporaryGridActive_ && ++persistenceCounter_ == persistenceSteps) {
        temporaryGridActive_ = false;
        return Action::Restore;
    }
    return Action::Keep;
}
