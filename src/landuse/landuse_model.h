// The vegetation and land use of a run: the land-use layers of the cells and
// the vegetation parameter grids that follow the land-use curves and the
// dynamic phenology day by day.
//
// The application creates it while the control file is read and lets it set
// up right after the reader has read the grids it starts from (the land-use
// grid, the zone grid, the elevation model) and before the reader derives the
// soil and terrain grids, so that its grids take the grid-table entries right
// after the reader's own. It steps it right after the control-file grids are
// brought up to date, and releases it before the reader.
//
// The land use works on the reader's services (part_services.h): its grid
// table, geometry, own rows, row ranges, hour shift, log interval and step
// date, on the name of its control file and on the reader's land-use tables.
#ifndef KORVO_LANDUSE_LANDUSE_MODEL_H
#define KORVO_LANDUSE_LANDUSE_MODEL_H

#include <string>
#include <vector>

#include "framework/grids/grid.h"
#include "framework/hydrology/root_zone_change.h"
#include "framework/run/calendar.h"
#include "landuse/landuse_layer_grids.h"
#include "landuse/parameter_tables.h"
#include "landuse/vegetation_grids.h"

class ControlFileCursor;
class PartServices;
class WarmStartState;

class LanduseModel {
public:
    // services, cursor and tables: the reader's, whose grid table and
    // land-use tables the land use works on; start: the first day of the
    // run, whose vegetation the parameter grids hold at the start.
    LanduseModel(PartServices& services, const ControlFileCursor& cursor, StepDate start,
                 const ParameterTables& tables);
    // Writes the fix points of the phenology for a later start
    // (VegetationGrids::writeFinalStartTimes) while active: not after a run
    // that broke off.
    ~LanduseModel();
    LanduseModel(const LanduseModel&) = delete;
    LanduseModel& operator=(const LanduseModel&) = delete;

    // Start-up, once: checks the codes of the grid "landuse" and replaces
    // them by table positions (landuse_code_check.h), sets up the layers
    // (landuse_layer_grids.h) and makes the vegetation parameter grids for
    // the start date (vegetation_grids.h). Without a grid "landuse" nothing
    // is done. Adds to gridsMade every grid it registers in the first free
    // entries, as it does (they join the reader's own grids, which the
    // reader releases also after a failure). Failures: FATAL entry, the
    // exit codes of the three.
    void setUp(int& gridsMade);
    // A control-file grid was read again from its file (or returned to its
    // first contents): when it is the land-use grid of the layers, its codes
    // become table positions again and the layers are written anew before
    // anything uses them.
    void gridReadAgain(int gridIndex);
    // The connect stage (VegetationGrids::connect); permafrostCutsLayerOne:
    // the snow model cuts the root depth of layer 1 to the thaw depth
    // (VegetationGrids::followLayerOne).
    void connect(bool permafrostCutsLayerOne = false);
    // Every step, right after the control-file grids are brought up to date
    // (VegetationGrids::update); the root zones the day's end set are then
    // in getRootZoneChanges.
    void timeStep(StepDate date, int stepMinutes, bool soilModelOn);
    const RootZoneChanges& getRootZoneChanges() const { return vegetation_.getRootZoneChanges(); }
    // The grids the steps read of the others (the temperature of the dynamic
    // phenology, where it runs).
    std::vector<Grid> gridsUsedInSteps() const { return {vegetation_.phenologyTemperature()}; }

    // The warm-start file (landuse_storage.cpp): the soil model's file name,
    // kept for the end of the run, and its read code; the section is read
    // under the read codes that read the routing and snow sections too, when
    // the file holds it, and then holds the vegetation parameters of the last
    // day's end (VegetationGrids::dayParameters) in place of those of the
    // start date. Failures: FATAL entry, throws the code (71).
    void readStorageSection(const std::string& storageFile, int readCode);
    // At the end of a normal run: on steps shorter than a day appends the
    // section, and with dynamic phenology the phenology's section (starts
    // the file when no part before has). Failures: FATAL entry, throws the
    // code.
    void finishRun(bool& warmStartStarted);

    void setActive(int flag) { active_ = flag; }
    int layerCount() const { return layers_.layerCount; }
    const LanduseLayers& layers() const { return layers_; }
    PartServices& services() { return services_; }

private:
    // What the land-use section carries: the count of layers and the
    // vegetation parameters of the last day's end (dayParameters).
    WarmStartState dayParameterState();
    // What the phenology section carries (VegetationGrids::declarePhenologyState).
    WarmStartState phenologyState();

    PartServices& services_;
    StepDate start_;
    const ParameterTables tables_;
    int active_ = 0;
    std::string storageFileName_;  // the warm-start file, empty without one
    int stepMinutes_ = 0;          // of the last step [min], 0 before the first
    LanduseLayers layers_;         // no layers without a grid "landuse"
    VegetationGrids vegetation_;
};

#endif
