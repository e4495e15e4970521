/*
 * Holds a fixed table of grid entries in which the index is the handle: firstFree proposes one,
 * registerEntry fills it, find and the functions built on it turn a name back into it, and
 * unregisterEntry empties it for reuse. An empty gridName is what marks an entry as free. Index 0
 * doubles as the "not found" answer of a search. Failures throw an exit code after writing a
 * diagnostics entry.
 */
#include "framework/grids/grid_registry.h"

#include "framework/diagnostics/diagnostics_entry.h"

// Entry 0 goes back to plain defaults, with levels and readCode 0 instead of 1, because no grid is
// registered there.
GridRegistry::GridRegistry() : entries_(kGridTableSize, GridTableEntry::created()) { entries_[0] = GridTableEntry(); }

GridTableEntry& GridRegistry::checkedEntry(int index, int limit, const GridRequester& requester) {
    if (index >= 1 && index <= limit) return entry(index);
    failWithEntry(requester.diagnostics, exit_code::kGridTableFull, "FATAL: grid index ", index,
                  " outside the grid table (1 to ", limit, ") in ", requester.moduleName);
}

int GridRegistry::find(const std::string& name, bool includeWithoutGrid) const {
    // Counted before the empty-name test, so a search for an empty name counts too.
    if (countingNameSearches_) ++nameSearchesAfterConnect_;
    // Free entries have empty names, so without this an empty name would match the first free one
    // when includeWithoutGrid is true.
    if (name.empty()) return 0;
    for (int i = 1; i <= kLastSearchedGridIndex; ++i) {
        const GridTableEntry& e = entry(i);
        if (e.gridName == name && (includeWithoutGrid || e.grid)) return i;
    }
    return 0;
}

Grid GridRegistry::optional(const std::string& name) const {
    const int index = find(name, false);
    return index > 0 ? entry(index).grid : nullptr;
}

int GridRegistry::require(const std::string& name, const GridRequester& requester) const {
    return requireFirstOf(&name, 1, requester);
}

// The order of the names outranks the order of the table: with names a and b registered at 9 and
// 5, the result is 9. An entry with only a stack counts as well, so the grid of the returned entry
// can be null.
int GridRegistry::requireFirstOf(const std::string* names, int count, const GridRequester& requester) const {
    for (int i = 0; i < count; ++i)
        if (const int index = find(names[i], true)) return index;
    failMissing(names, count, requester);
}

void GridRegistry::failMissing(const std::string* names, int count, const GridRequester& requester) {
    DiagnosticsStream* diagnostics = requester.diagnostics;
    if (count == 1) {
        failWithEntry(diagnostics, exit_code::kGridMissing,
                      "FATAL: \n---------------- !!! ERROR !!!  --------------------------\n", names[0],
                      " not found in memory,\nThese data are needed within ", requester.moduleName,
                      " \nif they are interpolated data, please specify an interpolator for\n", names[0],
                      " in the control file or read it in as a standardfile,\n"
                      "-----------------------------------------------------------\n");
    }
    if (diagnostics) {
        // "a, b or c" / "a, b, c or d"
        auto list = [&]() {
            for (int i = 0; i < count; ++i) {
                if (i > 0) *diagnostics << (i == count - 1 ? " or " : ", ");
                *diagnostics << names[i];
            }
        };
        *diagnostics << "FATAL: \n---------------- !!! ERROR !!!  ------------------------------------\n"
                     << "Wether ";
        list();
        *diagnostics << " \nwhere found in memory,\n"
                     << "One of these data sets has to be present within " << requester.moduleName << " \n"
                     << "If the data are to be interpolated, please specify an interpolatior for\n";
        list();
        writeEntry(diagnostics, " in the control file,\n", "or read it as a standard grid \n",
                   "-----------------------------------------------------------------------\n");
    }
    throw exit_code::kGridMissing;
}

int GridRegistry::firstFree() const {
    for (int i = 1; i <= kLastSearchedGridIndex; ++i)
        if (entry(i).gridName.empty()) return i;
    return kGridTableLimit;
}

GridTableEntry& GridRegistry::registerEntry(int index, const std::string& fileName, Grid grid, Stack stack, int levels,
                                            const std::string& gridName, const GridRequester& requester) {
    // Must come before the range check: firstFree returns 1000 for a full table, and checkedEntry
    // would report that as an index outside 1 to 999 instead of as no free grid.
    refuseLimitIndex(index, requester);
    GridTableEntry& e = checkedEntry(index, kLastSearchedGridIndex, requester);
    e.fileName = fileName;
    if (e.outName.empty()) {
        e.outName = fileName;
        e.ownsOutName = 1;
    }
    e.gridName = gridName;
    e.grid = grid;
    e.stack = stack;
    e.levels = levels;
    return e;
}

void GridRegistry::refuseLimitIndex(int index, const GridRequester& requester) {
    if (index >= kGridTableLimit) {
        failWithEntry(requester.diagnostics, exit_code::kGridTableFull, "FATAL: no free grid in memory,(max. ",
                      kGridTableLimit, ")!");
    }
}

GridTableEntry& GridRegistry::unregisterEntry(int index, const GridRequester& requester) {
    GridTableEntry& e = checkedEntry(index, kGridTableLimit, requester);
    e.fileName.clear();
    e.gridName.clear();
    e.outputMode = 0;
    e.positionCodes.clear();
    e.levels = 0;
    e.grid = nullptr;
    e.stack = nullptr;
    e.usedInSteps = false;
    // A name that registerEntry did not make survives, so the next registration of this index
    // finds it and keeps it.
    if (e.ownsOutName == 1) e.outName.clear();
    return e;
}

void GridRegistry::noteUsedInSteps(const std::vector<Grid>& grids) {
    for (const Grid grid : grids) {
        // Entries without a grid hold null, so a null here would mark every one of them in the
        // searched range.
        if (!grid) continue;
        // The loop does not stop at the first match: a grid registered in several entries is
        // marked in each.
        for (int index = 1; index <= kLastSearchedGridIndex; ++index)
            if (entry(index).grid == grid) entry(index).usedInSteps = true;
    }
}
