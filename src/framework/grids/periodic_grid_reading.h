// Periodic re-reading of a control-file grid: "periodicity = <length> <unit>
// <phase>" reads the file "<name>_YYYYMMDDHH" anew in the phase-th step of
// every length-th unit ("H", "D", "M" or "Y"); "persistent = 0 <steps>" returns
// the grid to its first contents that many steps after each read.
#ifndef KORVO_FRAMEWORK_PERIODIC_GRID_READING_H
#define KORVO_FRAMEWORK_PERIODIC_GRID_READING_H

#include <string>

#include "framework/grids/grid.h"

class PeriodicGridReading {
public:
    // As the control file gives them.
    int length = -1;           // units between reads; -1 or 0: not periodic
    std::string unit;          // "H", "D", "M" or "Y"
    int phase = 0;             // step within the unit at which the file is read
    bool persistent = true;    // true: a grid read stays until the next read
    int persistenceSteps = 0;  // steps a grid that does not persist stays

    // The first contents, to which a grid that does not persist returns;
    // allocated and freed by the control-file reader.
    Grid originalGrid = nullptr;
    // The file of the last read: the grid's file name + "_" + YYYYMMDDHH.
    std::string fileName;

    bool isPeriodic() const { return length > 0; }

    // What a step does with the grid.
    enum class Action { Keep, Read, Restore };
    // Starts counting anew, as when the control file has been read.
    void restart();
    // The step with its unit key, a number that changes exactly when the
    // date part of the unit changes: Read in the phase-th step of the
    // length-th unit begun since the last read (which starts the count anew),
    // Restore in the persistenceSteps-th step after a read of a grid that
    // does not persist, else Keep.
    Action advance(int unitKey);

    int periodCounter() const { return periodCounter_; }
    int phaseCounter() const { return phaseCounter_; }
    int lastUnitValue() const { return lastUnitValue_; }
    // A grid that does not persist holds the contents of a read.
    bool temporaryGridActive() const { return temporaryGridActive_; }

private:
    int periodCounter_ = -1;  // units begun since the last read
    int phaseCounter_ = 0;    // steps within the current unit
    int lastUnitValue_ = 0;   // unit key of the last step
    bool temporaryGridActive_ = false;
    int persistenceCounter_ = 0;  // steps since the read of a grid that does not persist
};

#endif
