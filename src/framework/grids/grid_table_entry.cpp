#include "framework/grids/grid_table_entry.h"

GridTableEntry GridTableEntry::created() {
    GridTableEntry entry;
    entry.levels = 1;
    entry.accumulation = GridOutputAccumulation(1.0);
    entry.readCode = 1;
    return entry;
}

GridTable::GridTable() : entries_(kGridTableSize, GridTableEntry::created()) { entries_[0] = GridTableEntry(); }

int firstFreeGridIndex(const GridTableEntry* table) {
    for (int i = 1; i <= kLastSearchedGridIndex; ++i)
        if (table[i].gridName.empty()) return i;
    return kGridTableLimit;
}

int findGridIndex(const GridTableEntry* table, const std::string& name, bool includeWithoutGrid) {
    if (!table) return 0;
    if (table[0].nameSearches.afterConnect) ++table[0].nameSearches.sinceConnect;
    if (name.empty()) return 0;
    for (int i = 1; i <= kLastSearchedGridIndex; ++i) {
        const GridTableEntry& entry = table[i];
        if (entry.gridName == name && (includeWithoutGrid || entry.grid)) return i;
    }
    return 0;
}
