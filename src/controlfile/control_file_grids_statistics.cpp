// Zone statistics of the control-file grids that name a "statfile".
#include <algorithm>

#include "controlfile/control_file_grids.h"
#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/grids/catchment_cells.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/output/zone_statistic.h"
#include "framework/run/ctrl_c_handler.h"
#include "framework/run/part_services.h"
#include "framework/text/control_file_cursor.h"

// Keeps zone statistics for the control-file grids that name a statistic file. createStatistics
// gives each such grid its own zone records and writer and notes its table index in
// statisticEntries_, the list the other methods walk. In a step, resetStatistics comes first, then
// accumulateStatistics adds the cells by zone, then evaluateStatistics closes the step with its
// date. The rows gather in the writer until writeStatistics appends them to the file or
// finishStatistics deletes the writer.
int ControlFileGrids::createStatistics(int standardGridCount, StatisticFileRecord* records, int recordCount) {
    GridRegistry* registry = services_.run.gridRegistry;
    // With 3 standard grids the search ends at entry 5, unless the table's search limit is lower.
    const int last = std::min(standardGridCount + 2, kLastSearchedGridIndex);
    const int zoneCount = services_.run.zoneTables.zoneTable ? std::max(services_.run.zoneTables.zoneCount, 0) : 0;
    // Entry 1 is left out because it supplies the zones for the others.
    for (int index = 2; registry && index <= last; ++index) {
        GridTableEntry& entry = registry->entry(index);
        // An entry that already has a writer is passed over, so a second call neither leaks it nor
        // lists its index twice.
        if (entry.zoneStatistic.file.empty() || entry.zoneStatistic.writer) continue;
        entry.zoneStatistic.zoneGrid = registry->entry(1).grid;
        entry.zoneStatistic.zoneIndex = services_.run.zoneTables.codeToZone;
        // Its own zone records: the statistic sums into the first two fields
        // and reads code, area share and area.
        entry.zoneStatistic.zones = new ZoneRecord[static_cast<std::size_t>(zoneCount) + 1];
        // Position 0 is copied as well, hence zoneCount + 1 records.
        for (int k = 0; k <= zoneCount && services_.run.zoneTables.zoneTable; ++k) {
            const ZoneRecord& zone = services_.run.zoneTables.zoneTable[k];
            entry.zoneStatistic.zones[k] = ZoneRecord{0.0, 0.0, zone.code, zone.areaFraction, zone.zoneArea};
        }
        // Listed before the writer is built: if that throws, finishStatistics still finds the
        // entry and frees its zone records.
        statisticEntries_.push_back(index);
        entry.zoneStatistic.writer = new ZoneStatistic(
            services_.diagnostics(), services_.run.zoneTables.relCellArea, services_.run.nrows, services_.run.ncols,
            entry.zoneStatistic.zones, zoneCount, entry.zoneStatistic.code, kStatisticPrecision,
            entry.zoneStatistic.file, services_.run.output.DefaultOutputDirectory, services_.run.output.listCount,
            services_.run.output.list);
        entry.zoneStatistic.writer->writeHeader(entry.gridName, "(default)", records, recordCount);
    }
    return standardGridCount + 2;
}

void ControlFileGrids::resetStatistics() {
    // No registry check is needed, as createStatistics lists entries only when there is a
    // registry.
    for (int index : statisticEntries_)
        if (ZoneStatistic* statistic = services_.run.gridRegistry->entry(index).zoneStatistic.writer)
            statistic->resetStep();
}

void ControlFileGrids::accumulateStatistics() {
    const double nodata = services_.run.nodata;
    for (int index : statisticEntries_) {
        const GridTableEntry& entry = services_.run.gridRegistry->entry(index);
        const Grid zone = entry.zoneStatistic.zoneGrid;
        if (!entry.zoneStatistic.writer || !entry.grid || !zone || !entry.zoneStatistic.zoneIndex) continue;
        // Rows are cut to the model grid: an entry holding rows 0 to 12 in a grid of 10 rows is
        // summed over 1 to 10.
        const int firstRow = std::max(entry.firstRow, 1);
        const int lastRow = std::min(entry.lastRow, services_.run.nrows);
        for (int r = firstRow; r <= lastRow; ++r) {
            if (!entry.grid[r] || !zone[r]) continue;
            const ColumnRange columns = catchmentColumns(services_.run, r);
            for (int c = columns.first; c <= columns.last; ++c) {
                const double code = zone[r][c];
                // The code becomes a subscript of zoneIndex below, so it must lie in 0 to
                // maxZoneCode.
                if (code == nodata || code < 0.0 || code > services_.run.zoneTables.maxZoneCode) continue;
                const double value = entry.grid[r][c];
                // A cell without a value would pull the zone mean towards nodata.
                if (!hasData(value, nodata)) continue;
                entry.zoneStatistic.writer->addCell(r, c, entry.zoneStatistic.zoneIndex[static_cast<int>(code)], value,
                                                    1.0);
            }
        }
    }
}

void ControlFileGrids::evaluateStatistics(StepDate date) {
    for (int index : statisticEntries_)
        if (ZoneStatistic* statistic = services_.run.gridRegistry->entry(index).zoneStatistic.writer)
            statistic->endStep(date);
}

void ControlFileGrids::writeStatistics() {
    for (int index : statisticEntries_) {
        ZoneStatistic* statistic = services_.run.gridRegistry->entry(index).zoneStatistic.writer;
        // Tested before interrupts are held off, so a statistic with nothing pending leaves no log
        // entry.
        if (!statistic || !statistic->isActive() || statistic->bufferedRows() == 0) continue;
        // The interrupt handler is installed again once the rows are written.
        CtrlCIgnored ctrlC(installCtrlCHandler);
        // Taken before the rows are appended, so the log reports what was pending.
        const long long bytes = statistic->bufferedBytes();
        DiagnosticsStream* diag = services_.diagnostics();
        writeEntry(diag, "write ", statistic->fileName());
        statistic->appendBufferedRows();
        writeEntry(diag, "(", bytes, " of ", ZoneStatistic::kBufferBytes, " buffer-bytes)");
    }
}

void ControlFileGrids::finishStatistics() {
    for (int index : statisticEntries_) {
        GridTableEntry& entry = services_.run.gridRegistry->entry(index);
        // The statistic writes its pending rows while it ends.
        delete entry.zoneStatistic.writer;
        // The null pointer lets createStatistics set this entry up again.
        entry.zoneStatistic.writer = nullptr;
        delete[] entry.zoneStatistic.zones;
        entry.zoneStatistic.zones = nullptr;
        // The zone grid and code index are borrowed, so they are dropped here without being freed.
        entry.zoneStatistic.zoneGrid = nullptr;
        entry.zoneStatistic.zoneIndex = nullptr;
    }
    // With the list empty, a repeated call does nothing.
    statisticEntries_.clear();
}
