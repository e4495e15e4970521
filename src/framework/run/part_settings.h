// Plain records of values that every model part holds beside its grid
// geometry: the output settings, the instances of a parallel run and the run
// period. The control-file reader fills them; the application keeps the
// first two in the run's shared record (RunServices), each part its own
// run period (PartServices).
#ifndef KORVO_FRAMEWORK_PART_SETTINGS_H
#define KORVO_FRAMEWORK_PART_SETTINGS_H

#include <string>

#include "framework/run/calendar.h"

// The output key block of "[output_interval]" and the "[output_list]".
struct OutputSettings {
    // Format of written grids: netCDF before text before binary double
    // before binary float.
    bool WriteAsciiGrids = false;
    bool WriteDoubleGrids = false;
    bool WriteNetcdfGrids = false;
    std::string DefaultOutputDirectory;  // put in front of relative output file names
    std::string InitialStateDirectory;   // put in front of relative names of files read at start
    int listCount = 0;
    int* list = nullptr;  // subbasin codes from index 1; element 0 holds the count
};

// The instances of a parallel run; a run is one instance.
struct Instances {
    int rank = 0;  // instance number
    int count = 1;
};

// The period of the run ("[model_time]") and where in its step a data time
// stamp lies.
struct RunPeriod {
    // Data time stamp of the first step; 0 before the hand-over.
    StepDate start;
    StepDate end;              // the run ends when the step date reaches it
    double minToIntEnd = 0.0;  // data hour stamp to the end of the step [min]
    double hourShift = 0.0;    // minToIntEnd / 60 [h]
};

#endif
