// Settings of the coupling with another model that runs beside Korvo and
// exchanges grids and zone statistics through files and semaphore files. The
// optional section "[ExternalCoupling]" holds them:
//
//   [ExternalCoupling]
//   1              coupling mode (0 off, 1 on; with 0 nothing more is read)
//   sem.txt        semaphore file by which the other model announces its grids
//   100            wait interval for scanning for external grids
//   I              external grid mode (I, H, D, M or Y)
//   60             the external model's time step [min]
//   1              number of grids to read, then per grid: external file, internal grid, fill code, rename code
//   gw.asc GWTableExtern 0 1
//   1              number of grids to write, then per grid: external file, internal grid, write code
//   se.asc soil_storage Mean
//   0              number of statistics to write, then per statistic: file, statistic name, write code
//   inform.sem     semaphore file written for the other model
//   ready          its content
//
// The control-file reader reads and checks the settings at the end of its
// staged reading; the file exchange itself is not part of a run.
//
// The exchange (external_exchange.cpp): resolveExternalNames finds the grids
// and zone statistics once; accumulateExternalGrids adds a step to the
// accumulations; writeExternalGrids writes the grids and statistic files and
// then the inform semaphore file, so that the other model finds every file
// complete when the semaphore appears; readExternalGrids waits for the other
// model's semaphore file and for its grids to be complete, reads them,
// renames or deletes them and deletes the semaphore file. Files of the other
// model are found like every input (a relative name gets the input directory
// in front), files for it are written like every output (the output
// directory).
#ifndef KORVO_CONTROLFILE_EXTERNAL_COUPLING_H
#define KORVO_CONTROLFILE_EXTERNAL_COUPLING_H

#include <string>
#include <vector>

#include "framework/grids/grid.h"
#include "framework/run/calendar.h"

class ControlFileCursor;
class GridMemory;
class PartServices;
struct StatisticFileRecord;

constexpr int kCouplingNameLength = 50;       // characters of an internal grid or statistic name
constexpr int kCouplingWriteCodeLength = 49;  // characters of a write code
// How long readExternalGrids waits for the other model's semaphore file and
// grids before the run ends [ms]: one hour.
constexpr int kExternalGridWaitLimit = 3600 * 1000;

// Write codes that keep an accumulation grid: "Mean", "Sum" and those
// beginning with "SumTotal" (a running total).
bool needsAccumulation(const std::string& writeCode);
bool isSumTotal(const std::string& writeCode);

struct ExternalReadEntry {
    std::string externalName;  // file written by the other model
    std::string internalName;  // grid of the grid table that receives it
    int fillCode = 0;          // handed to the grid reading
    int renameCode = 0;        // 1 rename the file after reading, 0 delete it, others keep it
    Grid grid = nullptr;       // found under internalName
    int index = 0;             // its grid-table entry
};

struct ExternalWriteEntry {
    std::string externalName;     // file written for the other model
    std::string internalName;     // grid of the grid table to write
    std::string writeCode;        // "Mean", "Sum", "SumTotal...", anything else: the current grid
    Grid grid = nullptr;          // found under internalName
    int index = 0;                // its grid-table entry
    Grid accumulation = nullptr;  // for "Mean", "Sum" and "SumTotal..." (owned)
};

struct ExternalStatisticEntry {
    std::string fileName;
    std::string statisticName;
    std::string writeCode;
    StatisticFileRecord* record = nullptr;  // of the statistic found under statisticName (not owned)
};

class ExternalCoupling {
public:
    ExternalCoupling() = default;
    ~ExternalCoupling();
    ExternalCoupling(const ExternalCoupling&) = delete;
    ExternalCoupling& operator=(const ExternalCoupling&) = delete;

    // Reopens the reader's intern file (cursor.fileName()) into
    // cursor.stream, which stays open for the caller to close, and reads
    // "[ExternalCoupling]" when present; absent: coupling off. Allocates the
    // accumulation grids of the write entries with the services' geometry (rows
    // 1..nrows: nodata outside the zone grid of grid-table entry 1, 0 inside).
    // Failures: 14 the file cannot be opened, 10 a value cannot be read or is
    // invalid (the entry names the value and cursor.moduleName()), also an
    // internal grid or statistic name of more than 50 characters or a write
    // code of more than 49.
    void readSettings(PartServices& services, ControlFileCursor& cursor);
    // Frees the accumulation grids and empties the lists.
    void release();

    // Looks up the internal grids of the read and write entries (exact,
    // case-sensitive; missing: FATAL, exit 1003 or 1004) and, in instance 0,
    // matches each statistic entry with the first of the records 0..count-1
    // whose title, blanks read as "_", contains its name (none: FATAL, exit
    // 1005). Also looks up "MPIRegions" when present.
    void resolveExternalNames(PartServices& services, StatisticFileRecord* statistics, int statisticCount);
    // One step into the accumulations of the write codes "Mean", "Sum" and
    // "SumTotal...": each catchment cell of this instance gains the grid's
    // value; a cell without data makes the accumulated cell nodata (until the
    // next write resets a "Mean" or "Sum"); cells outside stay nodata. The
    // statistics' second values gain their latest values. Counts the step.
    void accumulateExternalGrids(PartServices& services);
    // Writes every write entry under its external name with the reader's
    // write flags: "Mean" the accumulation divided by the steps counted
    // (without any: the current grid), "Sum" and "SumTotal..." the
    // accumulation, other codes the current grid. At the end of a day, month
    // or year the "SumTotal" codes with D, M or Y after "SumTotal_" also
    // write a copy "<dir>SumTotal_EndOf_Day_YYYY_MM_DD_<file>" (_Month_YYYY_MM_,
    // _Year_YYYY_). Each statistic entry becomes a new text file. "Mean" and
    // "Sum" start again from 0, and the step count with them. Last of all the
    // inform semaphore file is written with its content.
    // Failures: those of the grid writer; 1007 a file that cannot be written.
    void writeExternalGrids(PartServices& services, StepDate date, bool endOfDay, bool endOfMonth, bool endOfYear);
    // Waits (every getCouplingWaitInterval() ms, at least 1) until the other
    // model's semaphore file exists and each read entry's file is complete
    // (gridFileComplete), at most waitLimit ms in all (then FATAL naming the
    // semaphore file, exit 1006); reads each file into its grid with its
    // fill code. In instance 0: rename code 1 renames the file to
    // "<name>_YYYY_MM_DD_HH_<processor clock>", 0 deletes it (failure: FATAL,
    // exit 1002); then the semaphore file is deleted, tried twice 100 ms
    // apart (failure: FATAL, exit 1001).
    void readExternalGrids(PartServices& services, StepDate date);

    bool isCouplingOn() const { return mode == 1; }
    const std::string& getSemaphoreFileName() const { return semaphoreFileName; }
    const std::string& getInformSemaphoreFileName() const { return informSemaphoreFileName; }
    const std::string& getInformSemaphoreContent() const { return informSemaphoreContent; }
    int getCouplingWaitInterval() const { return waitInterval; }
    char getExternalGridMode() const { return gridMode; }
    int getExternalTimeStep() const { return externalTimeStep; }
    // True when a read entry fills the grid "GWTableExtern".
    bool hasExternalGroundwaterTable() const;

    int mode = 0;                   // 0 off (also without the section), 1 on
    std::string semaphoreFileName;  // announces the other model's grids
    int waitInterval = 100;         // wait interval for scanning for external grids
    char gridMode = 'I';            // I, H, D, M or Y
    int externalTimeStep = 0;       // the other model's time step [min]
    std::vector<ExternalReadEntry> readEntries;
    std::vector<ExternalWriteEntry> writeEntries;
    std::vector<ExternalStatisticEntry> statisticEntries;
    std::string informSemaphoreFileName;  // semaphore file written for the other model
    std::string informSemaphoreContent;
    int stepCounter = 0;                     // steps accumulated for "Mean"
    int waitLimit = kExternalGridWaitLimit;  // [ms]

private:
    // One write entry of writeExternalGrids, with the period copies of a
    // "SumTotal" code; "Mean" and "Sum" start their next period.
    void writeGridEntry(PartServices& services, ExternalWriteEntry& entry, int day, int month, int year, bool endOfDay,
                        bool endOfMonth, bool endOfYear);

    GridMemory* memory_ = nullptr;  // allocated the accumulation grids
    Grid regions_ = nullptr;        // "MPIRegions" when present
    int rows_ = 0;
    int columns_ = 0;
};

#endif
