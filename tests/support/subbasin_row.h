// One row of cells of 1 km2, each the subbasin of its code, as the routing
// finds it in a run: the grid table with the zone grid (entry 1) and the
// soil model's subbasin grid (entry 3), a zone table of one zone, and the
// hand-over of the row, with hourly steps from 1 January 2020. Without the
// test framework, so that the routing tests and the warm-start fuzz harness
// share it.
#ifndef KORVO_TESTS_SUPPORT_SUBBASIN_ROW_H
#define KORVO_TESTS_SUPPORT_SUBBASIN_ROW_H

#include <vector>

#include "framework/grids/grid_registry.h"
#include "framework/run/hand_over_settings.h"

namespace korvo_test {

class SubbasinRow {
public:
    // codes: the subbasin code of each cell, west to east.
    explicit SubbasinRow(const std::vector<double>& codes) : columns_(static_cast<int>(codes.size())) {
        cells_.assign(2, std::vector<double>(static_cast<std::size_t>(columns_) + 1, -9999.0));
        for (int c = 1; c <= columns_; ++c)
            cells_[1][static_cast<std::size_t>(c)] = codes[static_cast<std::size_t>(c - 1)];
        for (auto& row : cells_) rows_.push_back(row.data());
        table.entry(1).grid = rows_.data();
        table.entry(1).gridName = "zones";
        table.entry(3).grid = rows_.data();
        table.entry(3).gridName = "zonegrid_soilmodel";
        table.entry(3).fileName = "subbasins";
        ranges_[1] = {1, columns_};
        codeToZone_.assign(40000, 0);
        codeToZone_[1] = 1;
        zones_[1].code = 1;
    }
    ~SubbasinRow() {
        table.entry(1).grid = nullptr;
        table.entry(3).grid = nullptr;
    }
    SubbasinRow(const SubbasinRow&) = delete;
    SubbasinRow& operator=(const SubbasinRow&) = delete;

    void handOver(HandOverSettings& settings) {
        settings.outputControl = 1000000;
        settings.zoneTables.codeToZone = codeToZone_.data();
        settings.zoneTables.zoneTable = zones_;
        settings.zoneTables.rowRange = ranges_;
        settings.zoneTables.zoneCount = 1;
        settings.zoneTables.maxZoneCode = 1;
        settings.ncols = columns_;
        settings.nrows = 1;
        settings.firstRow = 1;
        settings.lastRow = 1;
        settings.cellsize = 1000.0;
        settings.start.year = 2020;
        settings.start.month = 1;
        settings.start.day = 1;
        settings.start.hour = 0;
        settings.gridRegistry = &table;
    }

    GridRegistry table;

private:
    int columns_;
    std::vector<std::vector<double>> cells_;
    std::vector<double*> rows_;
    std::vector<int> codeToZone_;
    ZoneRecord zones_[2];
    RowRange ranges_[2];
};

}  // namespace korvo_test

#endif
