#include "framework/grids/grid_table_entry.h"

GridTableEntry GridTableEntry::created() {
    GridTableEntry entry;
    entry.levels = 1;
    entry.accumulation = GridOutputAccumulation(1.0);
    entry.readCode = 1;
    return entry;
}
