// The grids of a benchmark catchment: square grids of kSize x kSize cells
// registered in a grid table of their own, and a scratch directory for the
// control file and the outputs.
#ifndef KORVO_BENCH_BENCH_GRIDS_H
#define KORVO_BENCH_BENCH_GRIDS_H

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "framework/grid.h"
#include "framework/grid_table_entry.h"

// A new directory under the system's temporary directory, "<stem>XXXXXX".
inline std::string makeBenchDirectory(const std::string& stem) {
    std::string pattern = (std::filesystem::temp_directory_path() / (stem + "XXXXXX")).string();
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

class BenchGrids {
public:
    explicit BenchGrids(int size) : size_(size) {}

    GridTableEntry* entries() { return table_.entries(); }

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
        if (index == 0) index = firstFreeGridIndex(table_.entries());
        GridTableEntry& entry = table_[index];
        entry.gridName = name;
        entry.fileName = name;
        entry.grid = rows.data();
        entry.firstRow = 1;
        entry.lastRow = size_;
    }
    Grid grid(const std::string& name) { return rows_.at(name).data(); }

private:
    int size_;
    GridTable table_;
    std::map<std::string, std::vector<double>> cells_;
    std::map<std::string, std::vector<double*>> rows_;
};

#endif
