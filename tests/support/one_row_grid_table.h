// A grid table for submodel tests on one row of cells: the test registers
// grids of one value in every cell under their names ("zones" at entry 1,
// "elevation" at entry 2, as in a run), and reads back what it or the
// submodel registered.
#ifndef KORVO_TESTS_SUPPORT_ONE_ROW_GRID_TABLE_H
#define KORVO_TESTS_SUPPORT_ONE_ROW_GRID_TABLE_H

#include <map>
#include <string>
#include <vector>

#include "framework/grids/grid.h"
#include "framework/grids/grid_registry.h"
#include "framework/run/hand_over_settings.h"

namespace korvo_test {

class OneRowGridTable {
public:
    explicit OneRowGridTable(int columns) : columns_(columns) {}

    GridRegistry* registry() { return &table_; }
    GridTableEntry& entry(int index) { return table_.entry(index); }

    // Registers the grid `name` (or refills it) with `value` in every cell.
    Grid add(const std::string& name, double value) {
        auto& cells = cells_[name];
        cells.assign(2, std::vector<double>(static_cast<std::size_t>(columns_) + 1, value));
        auto& rows = rows_[name];
        rows = {cells[0].data(), cells[1].data()};
        int index = table_.find(name, true);
        if (index == 0) index = table_.firstFree();
        if (name == "zones") index = 1;
        if (name == "elevation") index = 2;
        GridTableEntry& entry = table_.entry(index);
        entry.gridName = name;
        entry.fileName = name + ".asc";
        entry.grid = rows.data();
        entry.firstRow = entry.lastRow = 1;
        return rows.data();
    }
    void remove(const std::string& name) {
        const int index = table_.find(name, true);
        if (index > 0) table_.entry(index) = GridTableEntry{};
    }
    // A cell of a grid the test registered.
    double& at(const std::string& name, int col) { return cells_.at(name)[1][static_cast<std::size_t>(col)]; }
    // The index of a registered grid (by the test or the submodel), or 0.
    int find(const std::string& name) { return table_.find(name, false); }
    bool registered(const std::string& name) { return find(name) > 0; }

    // The hand-over of this row as one zone of 1 km cells at 47 N, 9.5 E,
    // writing into `directory`; the dates are the test's.
    void handOver(HandOverSettings& settings, ZoneRecord* zoneTable, int* codeToZone, RowRange* rowRange,
                  int* outputList, const std::string& directory) {
        settings.gridRegistry = &table_;
        settings.zoneTables.zoneTable = zoneTable;
        settings.zoneTables.zoneCount = 1;
        settings.zoneTables.maxZoneCode = 1;
        settings.zoneTables.codeToZone = codeToZone;
        settings.zoneTables.rowRange = rowRange;
        settings.outputListCount = 1;
        settings.outputList = outputList;
        settings.ncols = columns_;
        settings.nrows = 1;
        settings.firstRow = 1;
        settings.lastRow = 1;
        settings.cellsize = 1000.0;
        settings.nodata = -9999.0;
        settings.outputControl = 1;
        settings.latitude = 47.0;
        settings.longitude = 9.5;
        settings.referenceMeridian = 15.0;
        settings.InitialStateDirectory = directory + "/";
        settings.DefaultOutputDirectory = directory + "/";
    }

private:
    GridRegistry table_;
    std::map<std::string, std::vector<std::vector<double>>> cells_;
    std::map<std::string, std::vector<double*>> rows_;
    int columns_;
};

}  // namespace korvo_test

#endif
