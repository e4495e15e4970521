// Base of every model part (control-file reader, interpolators, corrections,
// submodels): its name, switch and time step, its reading of the control
// file (cursor) and the services it works with (part_services.h: the grid
// geometry, the run clock, the grid registry, the grid files, the grid output
// and the settings handed over from the control file).
#ifndef KORVO_FRAMEWORK_MODEL_OBJECT_H
#define KORVO_FRAMEWORK_MODEL_OBJECT_H

#include <string>
#include <vector>

#include "framework/grids/grid.h"
#include "framework/grids/grid_memory.h"
#include "framework/run/calendar.h"
#include "framework/run/hand_over_settings.h"
#include "framework/run/part_services.h"
#include "framework/text/control_file_cursor.h"

class ModelObject : public GridMemory {
public:
    // Everything zero, empty or absent except the defaults listed with the fields.
    ModelObject(DiagnosticsStream* diagnostics, const std::string& controlFileName);
    // As above, and takes the write flags, the two directories and the
    // parallel-region values from the hand-over.
    ModelObject(DiagnosticsStream* diagnostics, const std::string& controlFileName, const HandOverSettings& settings);
    // Writes "DEBUG: deleting module <moduleName>". Neither closes the control file
    // explicitly nor touches the grid table: derived destructors unregister
    // their grids first.
    ~ModelObject() override;

    // What the part is: its name and switch (GridMemory), its time step
    // (the run period's minutes to the interval end) and its reading of the
    // control file.
    std::string controlFileName;
    // The part's reading of the control file (findSection, readValue, ...).
    ControlFileCursor cursor;
    // What the part works with (part_services.h): the part's own code reaches
    // every service through it (services.run.ncols, services.findGrid(...)), and
    // the helpers a part calls are handed this record, not the part.
    PartServices services;

    // The end of the part's time step and its hour shift, on the run period
    // of its services.
    void setEndTime(StepDate date) { services.period.end = date; }
    double getHourShift() const { return services.period.hourShift; }
    void setActive(int flag) { active = flag; }
    // The connect stage: the grids whose values the part uses in its step,
    // once it is on (a switched-off part, or one that only hands a grid on
    // or writes it out: none). Only such a grid must hold a value on every
    // catchment cell; a look-up by name is no use.
    virtual std::vector<Grid> gridsUsedInSteps() { return {}; }

protected:
    std::string lineBuffer;     // scratch line
    std::string headingBuffer;  // section heading while a submodel reads its section
};

#endif
