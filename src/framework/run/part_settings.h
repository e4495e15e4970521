// Plain records of values that every model part holds beside its grid
// geometry: the parameter tables, the output settings, the instances of a
// parallel run, the run period and the georeference of raster inputs. The
// control-file reader fills them; ModelObject::takeHandOver copies them into
// each part.
#ifndef KORVO_FRAMEWORK_PART_SETTINGS_H
#define KORVO_FRAMEWORK_PART_SETTINGS_H

#include <string>

#include "framework/grids/grid.h"
#include "framework/run/calendar.h"

class LanduseEntry;
class SoilEntry;
class IrrigationEntry;
class MultilayerLanduseEntry;
class CellList;

// Parameter tables of the control file, each indexed from 1 with the count in
// entry 0 (or absent). Owned by the control-file reader.
struct ParameterTables {
    MultilayerLanduseEntry* multilayerLanduse = nullptr;
    LanduseEntry* landuse = nullptr;
    SoilEntry* soil = nullptr;
    IrrigationEntry* irrigation = nullptr;
};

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

// The instances of a parallel run and their cell lists; a run is one instance.
struct Instances {
    int rank = 0;  // instance number
    int count = 1;
    int* cellsPerInstance = nullptr;  // count + 1 counts; owned by the control-file reader
    CellList* cellListA = nullptr;
    CellList* cellListB = nullptr;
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

// Georeference of rasters that carry none (radar images, netCDF grids of
// interpolators) and the mask of every resampling: mask cells of -9999 or
// less keep the mask's value. GIF radar images give value = f exp(x pixel
// index), f1 and x1 up to the threshold index, f2 and x2 above it.
struct RasterInput {
    double x = 0.0;         // [m]
    double y = 0.0;         // [m]
    double cellsize = 0.0;  // [m]
    Grid mask = nullptr;    // not owned
    double gifX1 = 0.0767528404;
    double gifF1 = 8.916787e-05;
    double gifX2 = 0.0767528404;
    double gifF2 = 8.916787e-05;
    int gifThreshold = 127;
};

#endif
