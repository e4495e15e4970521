// A small model for the meteorological corrections: a grid of rows x columns
// cells of one zone (code 1) with its grid table, the hand-over settings of a
// submodel at 47 N on its reference meridian (15 E), and named grids the test
// enters into the table (entry 1 the zones, entry 2 the elevation model).
#ifndef KORVO_TESTS_METEO_GRID_MODEL_H
#define KORVO_TESTS_METEO_GRID_MODEL_H

#include <deque>
#include <string>
#include <vector>

#include "framework/grids/grid_registry.h"
#include "framework/run/hand_over_settings.h"
#include "meteo/meteo_test_support.h"
#include "support/test_files.h"

namespace meteo_test {

class GridModel {
    GridRegistry table_;
    std::deque<TestGrid> grids_;
    std::vector<RowRange> rowRange_;
    ZoneRecord zoneTable_[2] = {};
    int codeToZone_[2] = {0, 1};
    int outputList_[2] = {1, 1};
    int next_ = 1;

public:
    GridModel(int rows, int columns, double cellsize) : rowRange_(static_cast<std::size_t>(rows) + 1) {
        for (int r = 1; r <= rows; ++r) rowRange_[static_cast<std::size_t>(r)] = RowRange{1, columns};
        zoneTable_[1] = {static_cast<double>(rows * columns), 0, 1, 1.0, 0};
        settings.gridRegistry = &table_;
        settings.zoneTables.zoneTable = zoneTable_;
        settings.zoneTables.zoneCount = 1;
        settings.zoneTables.maxZoneCode = 1;
        settings.zoneTables.codeToZone = codeToZone_;
        settings.zoneTables.rowRange = rowRange_.data();
        settings.outputListCount = 1;
        settings.outputList = outputList_;
        settings.outputControl = 24;
        settings.ncols = columns;
        settings.nrows = rows;
        settings.firstRow = 1;
        settings.lastRow = rows;
        settings.cellsize = cellsize;
        settings.nodata = -9999.0;
        settings.latitude = 47.0;
        settings.longitude = 15.0;
        settings.referenceMeridian = 15.0;
        settings.start.year = settings.end.year = 2020;
        settings.start.month = settings.end.month = 6;
        settings.start.day = 1;
        settings.end.day = 30;
        settings.start.hour = settings.end.hour = 24;
        settings.InitialStateDirectory = directory.path() + "/";
        settings.DefaultOutputDirectory = directory.path() + "/";
        add("zones", 1.0);
        add("elevation", 0.0);
    }

    // Takes the cells where inside(row, column) is false out of the
    // catchment: nodata in the zone grid, and each row's catchment columns
    // (all that catchment grids hold) from its first to its last zone cell.
    template <typename Inside>
    void cutCatchment(Inside inside) {
        TestGrid& zones = grid(1);
        for (int r = 1; r <= settings.nrows; ++r) {
            RowRange& range = rowRange_[static_cast<std::size_t>(r)];
            range = RowRange{};
            for (int c = 1; c <= settings.ncols; ++c) {
                if (!inside(r, c)) {
                    zones.at(r, c) = settings.nodata;
                    continue;
                }
                if (range.first == 0) range.first = c;
                range.last = c;
            }
        }
    }

    // Enters a grid of `value` under `name` in the next entry; returns it.
    TestGrid& add(const std::string& name, double value) {
        grids_.emplace_back(settings.nrows, settings.ncols, value);
        GridTableEntry& entry = table_.entry(next_++);
        entry.gridName = name;
        entry.fileName = name + ".asc";
        entry.grid = grids_.back().grid();
        entry.firstRow = 1;
        entry.lastRow = settings.nrows;
        return grids_.back();
    }
    TestGrid& grid(int index) { return grids_[static_cast<std::size_t>(index - 1)]; }
    GridTableEntry& entry(int index) { return table_.entry(index); }
    // Index of the entry named `name`, or 0.
    int find(const std::string& name) {
        for (int i = 1; i < kGridTableLimit; ++i)
            if (table_.entry(i).gridName == name) return i;
        return 0;
    }
    // Writes the intern file of the run.
    void controlFile(const std::string& text) { settings.internFileName = directory.write("run.ctl.intern", text); }

    korvo_test::TempDir directory;
    HandOverSettings settings;
};

}  // namespace meteo_test

#endif
