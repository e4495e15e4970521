// The grids of a benchmark catchment: square grids of kSize x kSize cells
// registered in a grid table of their own, and a scratch directory for the
// control file and the outputs.
#ifndef KORVO_BENCH_BENCH_GRIDS_H
#define KORVO_BENCH_BENCH_GRIDS_H

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdlib.h>
#include <string>
#include <vector>

#include "framework/grids/grid.h"
#include "framework/grids/grid_registry.h"
#include "framework/run/hand_over_settings.h"

// A new directory under the system's temporary directory, "<stem>XXXXXX".
inline std::string makeBenchDirectory(const std::string& stem) {
    std::string pattern = (std::filesystem::temp_directory_path() / (stem + "XXXXXX")).string();
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

class BenchGrids {
public:
    explicit BenchGrids(int size) : size_(size) {}

    GridRegistry* registry() { return &table_; }

    // Registers the grid `name` at `index` (0: the first free entry) with
    // value(row, column) in every cell.
    template <class F>
    void add(const std::string& name, int index, F value) {
        auto& cells = cells_[name];
        cells.assign(static_cast<std::size_t>(size_ + 1) * (size_ + 1), 0.0);
        auto& rows = rows_[name];
        rows.assign(size_ + 1, nullptr);
        for (int r = 0; r <= size_; ++r)
            rows[static_cast<std::size_t>(r)] = cells.data() + static_cast<std::size_t>(r) * (size_ + 1);
        for (int r = 1; r <= size_; ++r)
            for (int c = 1; c <= size_; ++c) rows[static_cast<std::size_t>(r)][c] = value(r, c);
        if (index == 0) index = table_.firstFree();
        GridTableEntry& entry = table_.entry(index);
        entry.gridName = name;
        entry.fileName = name;
        entry.grid = rows.data();
        entry.firstRow = 1;
        entry.lastRow = size_;
    }
    Grid grid(const std::string& name) { return rows_.at(name).data(); }

private:
    int size_;
    GridRegistry table_;
    std::map<std::string, std::vector<double>> cells_;
    std::map<std::string, std::vector<double*>> rows_;
};

// The hand-over of a benchmark catchment: every cell of a square grid in one
// zone, 100 m cells, January 2020 at `hour`, the outputs in `directory`.
class OneZoneSettings {
public:
    HandOverSettings& configure(GridRegistry* registry, int size, int hour, const std::string& directory) {
        rowRange_.assign(static_cast<std::size_t>(size) + 1, RowRange{1, size});
        const double cells = 1.0 * size * size;
        zoneTable_[0].areaFraction = cells / 1e4;
        zoneTable_[1] = {cells, cells, 1, 1.0, cells};
        settings_.gridRegistry = registry;
        settings_.zoneTables.zoneTable = zoneTable_;
        settings_.zoneTables.zoneCount = 1;
        settings_.zoneTables.maxZoneCode = 1;
        settings_.zoneTables.codeToZone = codeToZone_;
        settings_.zoneTables.rowRange = rowRange_.data();
        settings_.ncols = settings_.nrows = size;
        settings_.firstRow = 1;
        settings_.lastRow = size;
        settings_.cellsize = 100.0;
        settings_.outputControl = 1000000;
        settings_.latitude = 47.0;
        settings_.longitude = 9.5;
        settings_.referenceMeridian = 15.0;
        settings_.start.year = settings_.end.year = 2020;
        settings_.start.month = settings_.end.month = settings_.start.day = 1;
        settings_.end.day = 31;
        settings_.start.hour = settings_.end.hour = hour;
        settings_.DefaultOutputDirectory = settings_.InitialStateDirectory = directory + "/";
        settings_.internFileName = directory + "/run.ctl.intern";
        return settings_;
    }
    HandOverSettings& settings() { return settings_; }

private:
    ZoneRecord zoneTable_[2] = {};
    int codeToZone_[2] = {0, 1};
    std::vector<RowRange> rowRange_;
    HandOverSettings settings_;
};

#endif
