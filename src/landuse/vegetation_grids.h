// Vegetation parameter grids of the land-use layers, kept up to date day by
// day with the land-use curves and the dynamic phenology.
//
// Per layer i (the land-use layer grids "landuse<i>" hold land-use table
// positions, nodata where a cell has no land use in the layer):
//   "root_depth<i>" [m], "vegetation_coverage_degree<i>" [-],
//   "leaf_area_index<i>" [m2/m2], "SurfaceCanopyResistance<i>" [s/m],
//   "SurfaceIntercepResistance<i>" [s/m], "RoughnessLength<i>" [m],
//   "VegetationStart<i>" and "VegetationStop<i>" (day of the year on which the
//   vegetation period of the balance began and ended; -1 not yet, 0 the land use
//   sets none), "VegetationDuration<i>" (steps inside the vegetation period).
//   These three serve only the vegetation-period sums and means of the
//   output: they are made at the start when the control file gives or names
//   one of them or a grid registered by then has a vegetation-period write
//   code, else at the first step when a grid of a part has one, else never.
// For the whole cell: "albedo" (must exist: a standard or variable grid) and
// "SurfaceEvaporationResistance" [s/m], both from layer 1.
// With dynamic phenology (a land use of method DynamicPhenology_1.._4):
//   "TemperatureAVG" (mean temperature of the current day [degC]),
//   "StartDayOfLeaveFall", "TemperatureMOVAVG7" (mean of the last seven daily
//   means, a stack of levels 0..7: level 0 the count of consecutive cold days of
//   leaf fall, levels 1..7 the daily means, newest first), and per layer
//   "SumOfForcingUnits<i>", "Pheno_start<i>" (day of the year on which the
//   growing season began, -1 while open), "SumOfChillingUnits<i>",
//   "FStar_ForcingThreshold<i>"; with DynamicPhenology_3 or _4 the stacks
//   "MultipleStartTimes<i>" (level 0 the forcing threshold in force, levels 1..m
//   the cell's fix-point days, -1 not reached yet, nodata beyond its fix points).
//
// A grid of the same name already in the grid table (a standard or variable
// grid) is used as it is; a missing one is created in the next free entry with
// the grid name as file name and write code 0, and counted among the reader's
// own grids.
#ifndef KORVO_CONTROLFILE_VEGETATION_GRIDS_H
#define KORVO_CONTROLFILE_VEGETATION_GRIDS_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/grids/grid.h"
#include "framework/hydrology/root_zone_change.h"
#include "framework/run/calendar.h"
#include "framework/run/owned_grid.h"
#include "landuse/landuse_day_table.h"

class ControlFileCursor;
class LanduseEntry;
class PartServices;
class WarmStartState;
struct LanduseLayers;

class VegetationGrids {
public:
    // The per-layer grids, in the order in which they are created for a layer.
    enum LayerGrid {
        RootDepth,
        CoverDegree,
        LeafAreaIndex,
        CanopyResistance,
        InterceptionResistance,
        Roughness,
        VegetationStart,
        VegetationStop,
        VegetationDuration,
        // with dynamic phenology
        ForcingSum,
        PhenologyStart,
        ChillingSum,
        ForcingThreshold,
        kLayerGridCount
    };

    // services: the control-file reader's, whose grid table, geometry, own
    // rows, row ranges, instance number, hour shift, log interval and current
    // date are used; cursor: the reader's, for the name of the control file.
    VegetationGrids(PartServices& services, const ControlFileCursor& cursor);

    // Start-up, once the land-use codes are table positions and the layer grids
    // exist: creates or adopts the grids and fills them for the start date.
    // Nothing is done without layers (no land-use grid). Every grid created here
    // adds 1 to readerGridCount. Fatal: 12 no free grid-table entry or no grid
    // "albedo"; 31 a layer cell holding no land-use position; the exit codes of
    // the land-use curves.
    void generate(const LanduseLayers& layers, LanduseEntry* landuseTable, int startDay, int startMonth, int startYear,
                  int& readerGridCount);

    // Every time step, with its date, the evapotranspiration model's time step
    // [min] (not used: the model's own steps set the weights of the day's mean
    // temperature) and whether the soil model is on. Accumulates the day's mean
    // temperature as the mean of the day's steps so far; at the last step of a day
    // (hour + hour shift reaches 24) recomputes the parameters from the curves,
    // runs the dynamic phenology and keeps the root zones it set for the soil
    // model (getRootZoneChanges); counts the steps of the vegetation period;
    // writes the "MultipleStartTimes" stacks as their write code asks. Without
    // the soil model the parameters keep their values. Fatal: 33 "temperature"
    // missing with dynamic phenology; the curves' exit codes.
    void update(StepDate date, int stepMinutes, bool soilModelOn);
    // The connect stage, once every part has registered its grids: creates
    // the vegetation-period grids when a grid of the table asks for
    // vegetation-period output, and binds "temperature" for the dynamic
    // phenology (missing: FATAL, 33). A set-up never connected does it at
    // its first update.
    void connect();
    // With permafrost the snow model cuts the root depth of layer 1 to the
    // thaw depth in the day's steps and moves the field capacity with it:
    // the day's end then moves the root zone by layer 1's change (from the
    // cut depth to the day's), not by that of the layer deepest before the
    // update, which after a cut below the understorey would be the
    // understorey and leave the cut field capacity cut for good.
    void followLayerOne(bool on) { followLayerOne_ = on; }
    // The root zones set by the last update, one per cell it set (empty when
    // it set none).
    const RootZoneChanges& getRootZoneChanges() const { return rootZoneChanges_; }
    // The temperature the dynamic phenology reads in every step (bound by
    // connect), or none.
    Grid phenologyTemperature() const { return temperature_; }

    // One day of the dynamic phenology for the own cells and layers 1..layerCount.
    void updateDynamicPhenology(int dayOfYear, int layerCount);

    // End of the run: writes the stack "MultipleStartTimes1", when this set-up
    // created it, as "<its file name>_End" with the reader's write flags.
    void writeFinalStartTimes();

    bool hasDynamicPhenology() const { return dynamicPhenology_; }
    int getLayerCount() const { return layerCount_; }
    // Whether "VegetationStart<i>", "VegetationStop<i>" and
    // "VegetationDuration<i>" exist (see above).
    bool hasPeriodGrids() const { return periodGrids_; }
    // Grid-table index of a per-layer grid (0 when it does not exist).
    int getLayerGridIndex(LayerGrid grid, int layer) const;
    // Grid-table index of "MultipleStartTimes1" (0 when there is none).
    int getStartTimesIndex() const { return startTimesIndex_; }

    // The parameters that the day's end sets and every step of the next day
    // reads (the root depths aside, which the soil model keeps), with the
    // values a cell may hold besides nodata: per layer the cover degree,
    // leaf area index, canopy and interception resistances and roughness
    // length, then the surface evaporation resistance and the albedo (as the
    // snow model left it). A warm start between two days' ends carries them
    // (landuse_storage.cpp). None without layers.
    struct DayParameter {
        std::string name;  // the grid's name ("leaf_area_index1")
        Grid grid;
        double lowest;   // [unit of the grid]
        double highest;  // kLargestUsableValue where no physics bounds it
    };
    std::vector<DayParameter> dayParameters() const;
    // The state of the dynamic phenology that a warm start carries, declared
    // into `state` (none without dynamic phenology): the steps of the day's
    // mean temperature and the days of the moving mean, per land use of the
    // phenology its switches (LanduseEntry::phenologyRunState), and per cell
    // the day's mean temperature, the start of leaf fall, the moving mean
    // with its stack of days and, per layer, the forcing sum, the
    // growing-season start, the chilling sum, the forcing threshold and the
    // fix points ("MultipleStartTimes", level by level).
    void declarePhenologyState(WarmStartState& state);
    // visit(row, column) for every catchment cell of the own rows inside the
    // zone grid, row by row: the cells whose parameters the day's end sets.
    void forEachParameterCell(const std::function<void(int, int)>& visit);

    // Root-zone soil moisture of the stress term of the phenology; none in a run.
    Grid rootZoneMoisture = nullptr;

private:
    struct CellPhenology;
    struct FixPoints;

    // The grid named `name`, or a new one over the halo rows (all cells 0)
    // that holds only the catchment's columns of each row when the halo rows
    // are all rows.
    Grid createOrAdopt(const std::string& name, int writeCode, int& index, int& readerGridCount, bool& created);
    // The stack of levels 0..levels of the entry named `name`: the entry's own,
    // a new one behind a plain grid of that name, or a new entry (rows 1..nrows).
    // `fresh` tells whether its values are still to be set.
    Stack createOrAdoptStack(const std::string& name, int levels, int writeCode, int& index, int& readerGridCount,
                             bool& fresh);
    // The land-use entry of a layer at a cell, or none (nodata). A value that
    // is no table position ends the run (31).
    LanduseEntry* entryAt(int layer, int row, int column);
    double elevation(int row, int column) const;
    bool ownInstance(int row, int column) const;
    // The rows this instance computes (all rows when it computes the whole grid).
    void ownRows(int& first, int& last) const;
    // Entries of the land-use table (0 without a table).
    int entryCount() const;
    // Per-layer grid kinds in use: the phenology grids only with dynamic phenology.
    int gridKindCount() const;
    void createGrids(int& readerGridCount, int startDay, int startMonth, int startYear);
    void initialiseStartTimes(int layer, Stack stack, int startDay, int startMonth, int startYear);
    void fillStartValues(int layer, int day, int month, int year);
    // Whether the vegetation-period grids must exist from the start.
    bool periodGridsWanted() const;
    // Whether a grid of the table asks for vegetation-period output.
    bool periodOutputAsked() const;
    // The vegetation-period grids made at the first step, with their values
    // of the start date.
    void createPeriodGridsLate();
    // The vegetation period of a cell with land use on the start date.
    void startVegetationPeriod(LanduseEntry& entry, int layer, int row, int column, int day, int month, int year);
    void setNodata(int layer, int row, int column, bool withAlbedo);
    // setNodata of a cell outside the catchment's columns, in the grids that
    // hold it (grids adopted from the reader may hold every column).
    void setNodataOutside(int layer, int row, int column);
    void limitParameters(int layer, int row, int column);

    // visit(row, column, inside) for the own rows within each row's range.
    template <typename Visit>
    void forOwnCells(Visit visit);
    bool isLastStepOfDay(int hour) const;
    void writeProgress(StepDate date);
    void updateMovingMean();
    void updateCellParameters(int row, int column, int day, int month, int year);
    // The day's values of the entry for the cell: the slot of its fix-point
    // placement, shared with every cell placed alike, or a slot of its own.
    LanduseDayValues& dayValues(LanduseEntry& entry, double z, int layer, int row, int column);
    void countVegetationDuration();
    // At the end of the day: asks the grid table for its vegetation-period
    // outputs on the table's balance days.
    void raiseVegetationPeriodFlags(int day, int month, int year);
    void applyPhenology(LanduseEntry& entry, CellPhenology& cell, int d, bool& coldDayCounted);
    // The day d of one phenology method each: 1 (and every entry whose
    // phenology is active), 2, 3 and 4.
    void phenologyOfMethod1(LanduseEntry& entry, CellPhenology& cell, FixPoints& points, int d);
    void phenologyOfMethod2(LanduseEntry& entry, CellPhenology& cell, int d);
    void phenologyOfMethod3(LanduseEntry& entry, CellPhenology& cell, FixPoints& points, int d);
    void phenologyOfMethod4(LanduseEntry& entry, CellPhenology& cell, FixPoints& points, int d, bool& coldDayCounted);
    void leafFall(LanduseEntry& entry, CellPhenology& cell, int d, bool& coldDayCounted);

    PartServices& services_;
    const ControlFileCursor& cursor_;
    LanduseEntry* landuseTable_ = nullptr;
    int layerCount_ = 0;    // 0: no land-use layers, no grids
    int maxFixPoints_ = 0;  // m: the largest fix-point count of the land-use entries
    bool dynamicPhenology_ = false;
    bool startTimes_ = false;   // "MultipleStartTimes" stacks exist
    bool periodGrids_ = false;  // the vegetation-period grids exist
    bool periodGridsDecided_ = false;
    int startDay_ = 0, startMonth_ = 0, startYear_ = 0;
    // Vegetation-period grids made at the first step: registered after the
    // parts' grids, so owned and released here, not among the reader's own.
    std::vector<std::unique_ptr<OwnedGrid>> lateGrids_;
    int haloFirst_ = 0;  // rows of the grids created here
    int haloLast_ = -1;
    std::vector<Grid> layers_;                   // land-use layer grids 1..n (element 0 unused)
    std::vector<Grid> grids_[kLayerGridCount];   // per kind, layers 1..n
    std::vector<int> indices_[kLayerGridCount];  // grid-table indices, layers 1..n
    std::vector<Stack> startTimeStacks_;         // "MultipleStartTimes<i>", layers 1..n
    std::vector<int> startTimeIndices_;          // their grid-table indices
    Grid albedo_ = nullptr;
    Grid evaporationResistance_ = nullptr;
    Grid temperature_ = nullptr;
    Grid temperatureMean_ = nullptr;  // "TemperatureAVG"
    Grid leafFallStart_ = nullptr;    // "StartDayOfLeaveFall"
    Grid movingMean_ = nullptr;       // "TemperatureMOVAVG7"
    Stack movingMeanDays_ = nullptr;
    Grid regions_ = nullptr;           // "MPIRegions" (instance of each cell), or none
    RootZoneChanges rootZoneChanges_;  // of the last update
    bool followLayerOne_ = false;      // the root zone follows layer 1 (followLayerOne)
    int evaporationResistanceIndex_ = 0;
    int temperatureMeanIndex_ = 0;
    int movingMeanIndex_ = 0;
    int startTimesIndex_ = 0;
    int movingMeanDayCount_ = 0;              // days in the moving mean, at most 7
    int stepsOfDay_ = 0;                      // model steps in the day's mean temperature so far
    bool progressDueToday_ = false;           // a step of the day was due for a progress line
    std::vector<LanduseDayTable> dayTables_;  // per land-use table position: the day's curve values
    LanduseDayValues ownDayValues_;           // of a cell whose fix points are its own
};

#endif
