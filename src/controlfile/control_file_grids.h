// The grids of the control file while the model runs: the variable grids
// (grids the model changes, read from a file or created with a constant),
// the periodic re-reading of standard grids by date, the per-step output of
// every control-file grid by its write code, and the zone statistics of the
// grids that name a "statfile".
//
// The control-file reader owns one ControlFileGrids and calls it with its own
// grid count N (entries 3..N+2 of the grid table are the reader's grids):
//
//   stage 8, after the standard grids:   readVariableGrids(N)
//   after the staged reading:            createStatistics(N, records, number)
//   every step, after the interpolation: updatePeriodicGrids(N, date)
//   every step, after the submodels:     writeStandardGrids(N, date),
//                                        writeVariableGrids(date),
//                                        resetStatistics(), accumulateStatistics(),
//                                        evaluateStatistics(date)
//   on "flush" and at the end of a run:  writeStatistics()
//   before the grids are released:       finishStatistics()
//
// Periodic grids. A standard grid with "periodicity = <length> <unit> <phase>"
// is re-read from "<fileName>_YYYYMMDDHH" (the date of the step) at set points
// of the calendar. The unit is "H" (hour), "D" (day), "M" (month) or "Y"
// (year); a new unit begins whenever that part of the date changes, the first
// step of the run included. The grid is re-read at step <phase> of the unit
// (1 = its first step) once <length> units have begun since the last read, so
// "1 D 1" re-reads a grid at the first step of every day, whether the steps
// are hours or days. The file is read into the existing grid, so every part
// keeps its row pointers. A grid with "persistent = 0 <steps>" returns to its
// first contents <steps> steps after each read. A periodic file that cannot
// be read ends the run like any grid file (exit code 21: missing).
#ifndef KORVO_CONTROLFILE_CONTROL_FILE_GRIDS_H
#define KORVO_CONTROLFILE_CONTROL_FILE_GRIDS_H

#include <functional>
#include <string>
#include <vector>

#include "framework/grids/grid.h"
#include "framework/run/calendar.h"

class ControlFileCursor;
class DiagnosticsStream;
class GridRegistry;
class PartServices;

struct StatisticFileRecord;

class ControlFileGrids {
public:
    static constexpr int kStatisticPrecision = 5;  // decimals of the statistic rows

    // reader: the control-file reader; its grid table, geometry, zone tables,
    // directories, output list and relCellArea are used as they are at each call.
    // services: the reader's; cursor: its reading of the control file.
    ControlFileGrids(PartServices& services, ControlFileCursor& cursor) : services_(services), cursor_(cursor) {}
    // Ends the statistics that are still open (finishStatistics).
    ~ControlFileGrids();
    ControlFileGrids(const ControlFileGrids&) = delete;
    ControlFileGrids& operator=(const ControlFileGrids&) = delete;

    // Reads "[variable_grids]" from the intern file (cursor.fileName(),
    // opened into cursor.stream and closed again):
    //   <count>
    //   per grid: <file> <identifier> <fill code> <default value>
    //             <write code>
    //             <read flag>   1: read the file, else create the grid
    // A grid read from its file fills its holes (fill code) with its default
    // value; a created grid holds the default value wherever the zone grid
    // (entry 1) has a zone and nodata elsewhere. Grid j is registered at entry
    // N+2+j with rows 1..nrows; N grows by the count.
    // Failures: 28 the intern file cannot be opened; 17 the section, the count,
    // a grid line, a write code or a read flag is missing; 12 the grids do not
    // fit into free entries below 1000; grid file errors as readGrid.
    void readVariableGrids(int& standardGridCount);

    // Periodic grids of entries 3..N+2 for the step's date (see above).
    // After a grid was re-read or returned to its first contents,
    // periodicGridChanged (when set) is called with its index. Returns N+2.
    int updatePeriodicGrids(int standardGridCount, StepDate date);

    // Store the date in the reader's current date and hand each control-file
    // grid to services.accumulateOutputGrids(index, 1, false) once:
    // writeStandardGrids every entry 2..N+2 that is not a variable grid (the
    // elevation model, the standard grids and the grids the reader registers
    // after the variable grids), writeVariableGrids the variable grids.
    void writeStandardGrids(int standardGridCount, StepDate date);
    void writeVariableGrids(StepDate date);

    // A zone statistic for every entry 2..N+2 with a "statfile", of its
    // "statcode", over the zones of the reader's zone tables, weighted by
    // zoneTables.relCellArea when there is one, with the reader's output list;
    // its header names the grid and "(default)" and takes a statistic-file
    // record. Returns N+2. Failure: the statistic's error code is thrown.
    int createStatistics(int standardGridCount, StatisticFileRecord* records, int recordCount);
    // One step of every statistic, in this order: reset, add every catchment
    // cell that holds a value (nodata cells are left out of the means),
    // evaluate with the step's date.
    void resetStatistics();
    void accumulateStatistics();
    void evaluateStatistics(StepDate date);
    // Appends the buffered rows of every statistic to its file.
    void writeStatistics();
    // Ends every statistic (pending rows are written) and frees it.
    void finishStatistics();

    // Called after a periodic grid changed; the land-use grid needs its codes
    // turned into table positions and its layer grids rebuilt.
    std::function<void(int index)> periodicGridChanged;

    int variableGridCount() const { return variableGridCount_; }
    int firstVariableGridIndex() const { return firstVariableGridIndex_; }  // 0 without variable grids
    const std::vector<int>& readFlags() const { return readFlags_; }        // 1..count; element 0 unused
    Grid soilStorage() const { return soilStorage_; }                       // the variable grid "soil_storage", or none

private:
    void storeDate(StepDate date);
    bool isVariableGrid(int index) const;
    // Reads "<fileName>_YYYYMMDDHH" into the grid of entry index.
    void readPeriodicGrid(int index, StepDate date);
    void restoreOriginalGrid(int index);

    PartServices& services_;
    ControlFileCursor& cursor_;
    int variableGridCount_ = 0;
    int firstVariableGridIndex_ = 0;
    std::vector<int> readFlags_{0};
    Grid soilStorage_ = nullptr;
    std::vector<int> statisticEntries_;  // grid-table indices with a zone statistic
};

// A periodic re-read puts the values of its file into the grid as they are,
// without what the parts do to the grid at set-up. So a grid that a part
// converts in place or whose codes shape the set-up (the soil model's
// conductivity, topographic index, flow times, soil types and subbasins,
// the lakes' codes and ponding storage, the static glaciers) cannot be periodic: the control file
// is refused (FATAL, exit 17, naming the grid and why). identifier: the
// grid's name in the grid table; line: its number among the standard grids.
void refusePeriodicSetUpGrid(DiagnosticsStream* diagnostics, int line, const std::string& identifier);

// The declared range of a control-file grid's values on every cell of the
// zone grid: "ScalingGrid_<name>" a factor from 0 to kLargestScalingFactor
// (or nodata, which scales nothing) whenever it is read or made; and, only
// on a periodic re-read (the soil model checks the grids of the set-up), the
// relative soil moisture "soil_storage" from 0 to 1 and the field capacity
// "available_soil_moisture" [mm] from 0. Other grids are taken as read. A
// cell outside: FATAL naming the file, the cell, the value and the accepted
// range, exit 22 (the scaling) or 67 (the soil grids).
void checkGridValues(const PartServices& services, const std::string& identifier, const std::string& fileName,
                     Grid grid, int firstRow, int lastRow, bool periodic);

// The largest factor a "ScalingGrid_<name>" may hold [-].
constexpr double kLargestScalingFactor = 100.0;

// Where the control file names the grid of entry index (1: the zone grid,
// 2: the elevation model, then the standard grids), for messages:
// "grid landuse of [standard_grids] line 4".
std::string controlFileGridPlace(const GridRegistry& registry, int index);

// Name of the file of a periodic grid: "<fileName>_YYYYMMDDHH".
std::string periodicGridFileName(const std::string& fileName, StepDate date);

#endif
