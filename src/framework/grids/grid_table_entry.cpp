/*
 * Supplies the starting values of a table entry and tells from a grid's name alone whether its
 * cells hold codes or plain values.
 */
#include "framework/grids/grid_table_entry.h"

GridTableEntry GridTableEntry::created() {
    GridTableEntry entry;
    entry.levels = 1;
    entry.accumulation = GridOutputAccumulation(1.0);
    entry.readCode = 1;
    return entry;
}

const char* codesHeldBy(const std::string& gridName) {
    struct CodeGrid {
        const char* name;
        const char* holds;
    };
    // The texts are string literals, so the returned pointer stays valid for the whole run and is
    // not the caller's to free.
    static const CodeGrid kCodeGrids[] = {
        {"landuse", "land-use table positions"},
        {"soil_types", "soil-table positions"},
        {"[zone_grid]", "zone codes"},
        {"zonegrid_soilmodel", "subbasin codes"},
        {"lake_codes", "lake codes"},
        {"ice_firn", "glacier codes"},
        {"irrigation_codes", "irrigation codes"},
        {"MPIRegions", "region numbers"},
        {"river_links", "river-link codes"},
        {"regression_regions", "region codes"},
        {"HydrologicResponseUnits", "hydrologic response unit codes"},
        {"GlacierCodes", "glacier codes"},
    };
    // Exact names come first, so plain "landuse" is settled here and the pattern below needs at
    // least one digit: "landuse12" matches, "landuse2a" does not.
    for (const CodeGrid& grid : kCodeGrids)
        if (gridName == grid.name) return grid.holds;
    // The layers of a multilayer land use: "landuse1", "landuse2", ...
    if (gridName.size() > 7 && gridName.compare(0, 7, "landuse") == 0 &&
        gridName.find_first_not_of("0123456789", 7) == std::string::npos)
        return "land-use table positions";
    return nullptr;
}
