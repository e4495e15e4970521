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
#ifndef KORVO_CONTROLFILE_EXTERNAL_COUPLING_H
#define KORVO_CONTROLFILE_EXTERNAL_COUPLING_H

#include <string>
#include <vector>

#include "framework/grid.h"

class modelobject;
class zonalstatistic;

// Exit codes of the coupling settings.
constexpr int kCouplingSettingsError = 10;  // a value of "[ExternalCoupling]" cannot be read or is invalid
constexpr int kCouplingOpenError = 14;      // the intern file cannot be reopened

struct ExternalReadEntry {
    std::string externalName;  // file written by the other model
    std::string internalName;  // grid of the grid table that receives it
    int fillCode = 0;          // handed to the grid reading
    int renameCode = 0;        // 1 rename the file after reading, 0 delete it, others keep it
    Grid grid = nullptr;       // found under internalName
};

struct ExternalWriteEntry {
    std::string externalName;  // file written for the other model
    std::string internalName;  // grid of the grid table to write
    std::string writeCode;     // "Mean", "Sum", "SumTotal...", anything else: the current grid
    Grid grid = nullptr;          // found under internalName
    Grid accumulation = nullptr;  // for "Mean", "Sum" and "SumTotal..." (owned)
};

struct ExternalStatisticEntry {
    std::string fileName;
    std::string statisticName;
    std::string writeCode;
    zonalstatistic* statistic = nullptr;  // found under statisticName (not owned)
};

class ExternalCoupling {
public:
    ExternalCoupling() = default;
    ~ExternalCoupling();
    ExternalCoupling(const ExternalCoupling&) = delete;
    ExternalCoupling& operator=(const ExternalCoupling&) = delete;

    // Reopens the reader's intern file (reader.controlFileName) into
    // reader.controlFile, which stays open for the caller to close, and reads
    // "[ExternalCoupling]" when present; absent: coupling off. Allocates the
    // accumulation grids of the write entries with reader's geometry (rows
    // 1..nrows: nodata outside the zone grid of grid-table entry 1, 0 inside).
    // Failures: 14 the file cannot be opened, 10 a value cannot be read or is
    // invalid (the entry names the value and reader.moduleName).
    void readSettings(modelobject& reader);
    // Frees the accumulation grids and empties the lists.
    void release();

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
    int stepCounter = 0;  // steps accumulated for "Mean"

private:
    modelobject* owner_ = nullptr;  // allocated the accumulation grids
    int rows_ = 0;
    int columns_ = 0;
};

#endif
