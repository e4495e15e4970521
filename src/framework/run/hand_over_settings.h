// The settings that the control-file reader hands to the application after
// reading the whole control file, and that the application passes to the
// constructor of every model part. The application builds the run's shared
// record (RunServices, run_services.h) from them once; each part takes its
// clock from them (PartServices::takeHandOver).
//
// Arrays and tables are handed over by reference: the control-file reader
// keeps owning them and frees them when it is deleted; nobody else frees them.
// The parameter tables do not pass here: the part factory hands them to the
// parts that read them.
#ifndef KORVO_FRAMEWORK_HAND_OVER_SETTINGS_H
#define KORVO_FRAMEWORK_HAND_OVER_SETTINGS_H

#include <string>
#include <vector>

#include "framework/output/zone_tables.h"
#include "framework/run/calendar.h"

class GridRegistry;
struct RunServices;

struct HandOverSettings {
    std::string internFileName;  // the control file after symbol substitution

    // "[output_interval]"
    int outputControl = 0;         // steps between progress lines: every part's logInterval
    int warningSwitch = 0;         // 0 or 1
    int outputValue3 = 0;          // 0 or 1; the routing reads it as the unit of routed discharge (0 mm, 1 m3/s)
    double intervalMinutes = 0.0;  // min_to_int_end [min]: data hour stamp to the end of the step

    // "[meteo_data_count]", "[coordinates]", "[meteo_names]"
    int meteoCount = 0;
    double latitude = 0.0;                // [deg]
    double longitude = 0.0;               // [deg]
    double referenceMeridian = 0.0;       // [deg]
    double timeShift = 0.0;               // data time to local time [h]
    std::vector<std::string> meteoNames;  // 1..meteoCount; element 0 unused

    // "[output_list]": subbasin codes 1..outputListCount; element 0 receives the count
    int outputListCount = 0;
    int* outputList = nullptr;

    int standardGridCount = 0;  // N: grid-table entries 3..N+2 belong to the reader

    // Zone and region tables. A part looks its cell-area weights
    // (relCellArea, "RelCellArea") up in the grid table itself.
    ZoneTables zoneTables;

    // Grid geometry
    int ncols = 0;
    int nrows = 0;
    int firstRow = 0;  // own rows (the whole grid in a single process)
    int lastRow = 0;
    double xll = 0.0;
    double yll = 0.0;
    double cellsize = 0.0;
    double nodata = -9999.0;

    // "[model_time]"
    StepDate start;
    StepDate end;
    // The time step of the model [min]: the interval of the rows of the
    // input data of the first meteorological variable, which give the date
    // of every step. Without such an interval (no interpolator, a single
    // row) it is that of [evapotranspiration] once that model is built and
    // on. 0 while unknown. Every submodel that is on must step with it.
    long long modelStepMinutes = 0;
    std::string modelStepOrigin;  // where modelStepMinutes comes from, for messages

    // Output key block of "[output_interval]"
    bool WriteAsciiGrids = false;
    bool WriteDoubleGrids = false;
    bool WriteNetcdfGrids = false;
    std::string InitialStateDirectory;   // put in front of relative names of files read at start
    std::string DefaultOutputDirectory;  // put in front of relative output file names

    // Not from the reader: the application's grid table, and the record of
    // the run (run_services.h) the application builds once from these
    // settings and every part it creates shares (none: each part builds
    // one of its own).
    GridRegistry* gridRegistry = nullptr;
    RunServices* runServices = nullptr;
};

#endif
