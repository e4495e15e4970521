// Variable grids of the control file and the per-step output of every
// control-file grid. Periodic grids: control_file_grids_periodic.cpp; zone
// statistics: control_file_grids_statistics.cpp.
#include "controlfile/control_file_grids.h"

#include <algorithm>
#include <sstream>
#include <string>

#include "controlfile/parallel_regions.h"
#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/grids/catchment_cells.h"
#include "framework/grids/grid_reader.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/run/part_services.h"
#include "framework/text/block_items.h"
#include "framework/text/control_file_cursor.h"
#include "framework/text/section_rows.h"
#include "framework/text/stream_scan.h"
#include "framework/text/table_definitions.h"

ControlFileGrids::~ControlFileGrids() { finishStatistics(); }

// Reads the count, makes sure all entries needed are free, then reads or creates, checks and
// registers one grid after another. With N = 10 and a count of 3 the grids take entries 13 to 15
// and N becomes 13. N is raised only at the end, so it is unchanged if an exception leaves the
// method.
void ControlFileGrids::readVariableGrids(int& standardGridCount) {
    cursor_.open(cursor_.fileName());
    std::ifstream& file = cursor_.stream;
    cursor_.findSection("[variable_grids]", true);
    std::string line;
    int count = 0;
    readSectionRows(cursor_, {{variableGridCountLine(), "count", &count}});

    // Clears the results of an earlier call. The placeholder in element 0 makes readFlags_[j]
    // belong to grid j.
    variableGridCount_ = 0;
    firstVariableGridIndex_ = 0;
    readFlags_.assign(1, 0);
    soilStorage_ = nullptr;
    if (count > 0) {
        // The variable grids follow the reader's grids without a gap, so that
        // entries 3..N+2 stay the reader's own.
        GridRegistry* registry = services_.run.gridRegistry;
        const int first = standardGridCount + 3;
        for (int index = first; index < first + count; ++index) {
            // The limit is tested first, so the registry is not asked for an entry beyond it. The
            // whole range is tested before the first grid is read.
            if (index > kLastSearchedGridIndex || !registry->entry(index).gridName.empty()) {
                writeEntry(services_.diagnostics(), "FATAL: no free grid found in memory (an Position ",
                           std::min(index, kLastSearchedGridIndex) + 1, ")\n");
                file.close();
                throw exit_code::kGridTableFull;
            }
        }
        firstVariableGridIndex_ = first;
        // May be null or lack rows; a created grid then gets nodata there.
        const Grid zone = registry->entry(1).grid;
        for (int j = 1; j <= count; ++j) {
            // The four items stand on one line: a line of the older form
            // without the default value must not take it from the next line.
            std::string fileName, identifier;
            int fillCode = 0;
            double defaultValue = 0.0;
            std::string gridText;
            readEntryLine(file, gridText);  // empty at the end of the file
            std::istringstream gridLine(gridText);
            if (scanStream(gridLine, "%s%s%d%lf", {&fileName, &identifier, &fillCode, &defaultValue}) != 4)
                cursor_.keyNotFound("\nfile for vargrid " + std::to_string(j) +
                                        " or the identifier or the fillcode or the defaultvalue (which is new in "
                                        "version 7.7) in ",
                                    services_.ownerName());
            // The grid's first line is line 3j - 1 of the section.
            refuseParallelRegionGridName(services_.diagnostics(), "[variable_grids] line " + std::to_string(3 * j - 1),
                                         identifier);
            checkDefinedValue(services_.diagnostics(), "[variable_grids]", 3 * j - 1,
                              variableGridValues().at("fillcode"), fillCode);
            int writeCode = 0, readFlag = 0;
            cursor_.readValue(file, "%d", &writeCode, "Writegrid for a variable grid ", line);
            cursor_.readValue(file, "%d", &readFlag, "Readgrid for a variable grid ", line);

            Grid grid = nullptr;
            // Any flag other than 1 creates the grid; the file name is then still registered with
            // it.
            if (readFlag == 1) {
                // Holes inside the catchment get the grid's own default value.
                const GridFileSource source("grid " + identifier + " of [variable_grids] line " +
                                            std::to_string(3 * j - 1));
                GridReadOptions options = GridReadOptions::newGrid();
                options.fill = GridReadOptions::fillOfCode(fillCode);
                options.verbose = true;
                options.fillValue = defaultValue;
                options.reportFill = true;
                options.gridName = identifier;
                services_.readGrid(fileName, grid, options);
            } else {
                // Rows and columns count from 1. The freeMatrix call below has to name the same
                // bounds.
                grid = services_.memory.matrix(1, services_.run.nrows, 1, services_.run.ncols, services_.run.nrows);
                for (int r = 1; r <= services_.run.nrows; ++r)
                    for (int c = 1; c <= services_.run.ncols; ++c)
                        grid[r][c] = zone && zone[r] && hasData(zone[r][c], services_.run.nodata)
                                         ? defaultValue
                                         : services_.run.nodata;
            }
            const int index = first + j - 1;
            try {
                // Not a periodic re-read, so of the declared ranges only that of the scaling grids
                // applies here.
                checkGridValues(services_, identifier, fileName, grid, 1, services_.run.nrows, false);
            } catch (...) {
                // The grid is not registered yet, so no table entry refers to it and it has to be
                // freed here before the exception goes on.
                services_.memory.freeMatrix(grid, 1, services_.run.nrows, 1, services_.run.ncols);
                throw;
            }
            // registerGrid takes no fill code, default value or read flag, so these are put into
            // the entry directly.
            GridTableEntry& entry = registry->entry(index);
            entry.fillCode = fillCode;
            entry.defaultValue = defaultValue;
            entry.readCode = readFlag;
            services_.registerGrid(index, fileName, grid, nullptr, 0, identifier, writeCode, 1, services_.run.nrows);
            readFlags_.push_back(readFlag);
            // Raised only after registration, so that isVariableGrid covers just the grids that
            // are really in the table, even if a later one fails.
            ++variableGridCount_;
            // Points to the registered grid and is not a copy. If the identifier appears twice,
            // the last one counts.
            if (identifier == "soil_storage") soilStorage_ = grid;
        }
    }
    file.close();
    // From here on N + 2 is the entry of the last variable grid, and grids the reader adds later
    // follow it.
    standardGridCount += variableGridCount_;
}

// accumulateOutputGrids is not given a date, so the step's date has to be stored before the grids
// are handed over.
void ControlFileGrids::storeDate(StepDate date) { services_.currentDate = date; }

// With a first index of 13 and a count of 3 this holds for 13, 14 and 15. Without variable grids
// it is false for every index.
bool ControlFileGrids::isVariableGrid(int index) const {
    return variableGridCount_ > 0 && index >= firstVariableGridIndex_ &&
           index < firstVariableGridIndex_ + variableGridCount_;
}

void ControlFileGrids::writeStandardGrids(int standardGridCount, StepDate date) {
    storeDate(date);
    // The count includes the variable grids, so they lie inside this range and are skipped one by
    // one. With N = 14 and variable grids at 13 to 15, entries 2 to 12 and 16 are handed over.
    // Entry 1, the zone grid, is left out.
    const int last = std::min(standardGridCount + 2, kLastSearchedGridIndex);
    for (int index = 2; index <= last; ++index)
        if (!isVariableGrid(index)) services_.accumulateOutputGrids(index, 1, false);
}

void ControlFileGrids::writeVariableGrids(StepDate date) {
    storeDate(date);
    // Without variable grids the first index is 0 and the loop ends at once.
    for (int index = firstVariableGridIndex_; isVariableGrid(index); ++index)
        services_.accumulateOutputGrids(index, 1, false);
}
