// The grid registry: the one table of the run through which the parts hand
// grids to each other and to the output (owned by the application, reached
// by every part through the hand-over). Entries are reached by index through
// entry() or, where an index comes from outside, checkedEntry(); grids are
// found by name; a part registers a grid in a free entry and unregisters it
// when it is deleted.
//
// Indices: 0 is never used; 1..1000 can be registered, but index 1000 is
// refused by registerEntry; names are searched in 1..999. Entry 1 holds the
// zone grid, entry 2 the elevation model, 3..N+2 the standard grids.
//
// What concerns the whole table rather than one grid lives here too: the
// coordinate grids among the standard grids, the count of searches by
// name after the connect stage and the grids adjusted in place in the step.
#ifndef KORVO_FRAMEWORK_GRID_REGISTRY_H
#define KORVO_FRAMEWORK_GRID_REGISTRY_H

#include <string>
#include <vector>

#include "framework/grids/grid.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/grids/in_place_adjustments.h"

class DiagnosticsStream;

// Who asks the registry for something: the failure entries name the part.
struct GridRequester {
    DiagnosticsStream* diagnostics = nullptr;
    const std::string& moduleName;
};

class GridRegistry {
public:
    // The standard grids named "latitude" and "longitude", set by the
    // control-file reader: the netCDF writer takes the geographic
    // coordinates of the cells from them.
    struct CoordinateGrids {
        bool latitudeGridFound = false;
        bool longitudeGridFound = false;
        int latitudeGridIndex = 0;
        int longitudeGridIndex = 0;
    };

    // kGridTableSize entries; 1..1000 as GridTableEntry::created() makes them.
    GridRegistry();

    // Entry `index` (0..1000; outside that throws std::out_of_range).
    GridTableEntry& entry(int index) { return entries_.at(static_cast<std::size_t>(index)); }
    const GridTableEntry& entry(int index) const { return entries_.at(static_cast<std::size_t>(index)); }
    // Entry `index`, checked against 1..limit; outside: "FATAL: grid index
    // <index> outside the grid table (1 to <limit>) in <module>", throws 12.
    GridTableEntry& checkedEntry(int index, int limit, const GridRequester& requester);

    // Index 1..999 of the first entry named `name` (exact, case-sensitive), or
    // 0; an empty name is never found. Every entry is searched, so a gap left
    // by unregisterEntry hides nothing; with includeWithoutGrid false an entry
    // without a grid (a stack only) does not match. A search after the
    // connect stage is counted.
    int find(const std::string& name, bool includeWithoutGrid) const;
    // The grid of the entry `name` (an entry without a grid does not count),
    // or null.
    Grid optional(const std::string& name) const;
    // Index of the entry `name`; missing: FATAL entry naming the grid and the
    // part, throws 33.
    int require(const std::string& name, const GridRequester& requester) const;
    // Index of the first of names[0..count-1] that is registered, tried in
    // order; none: FATAL entry listing them all, throws 33.
    int requireFirstOf(const std::string* names, int count, const GridRequester& requester) const;
    // The FATAL entry of require (count 1) or requireFirstOf for names none
    // of which is registered; throws 33.
    [[noreturn]] static void failMissing(const std::string* names, int count, const GridRequester& requester);
    // The first free index 1..999 (empty gridName), or kGridTableLimit when
    // the table is full: the caller then writes its own "FATAL: " entry and
    // throws 12.
    int firstFree() const;

    // Claims entry `index` (1..999; 1000: "FATAL: no free grid in memory,(max.
    // 1000)!", others: as checkedEntry, both throw 12) for `grid`, `stack` of
    // `levels` levels, named gridName and read from or written to fileName
    // (also the output name unless the control file gave one). The output
    // settings and the accumulation grids are the caller's.
    GridTableEntry& registerEntry(int index, const std::string& fileName, Grid grid, Stack stack, int levels,
                                  const std::string& gridName, const GridRequester& requester);
    // An index registerEntry never gives (kGridTableLimit and above): "FATAL:
    // no free grid in memory,(max. 1000)!", throws 12 (a full table ends here).
    static void refuseLimitIndex(int index, const GridRequester& requester);
    // Makes entry `index` free (1..1000; others as checkedEntry): names,
    // grids, output mode and the use in the steps are cleared, an output name
    // made by registerEntry too. The grid and stack themselves stay, and so
    // do the accumulation grids, which the caller frees with the entry's rows.
    GridTableEntry& unregisterEntry(int index, const GridRequester& requester);
    // Marks the entries of these grids (null ones skipped) as used in the steps.
    void noteUsedInSteps(const std::vector<Grid>& grids);

    CoordinateGrids coordinateGrids;
    // The grids that parts adjusted in place in this step, with their values
    // before (in_place_adjustments.h); the run puts them back before each step.
    InPlaceAdjustments inPlaceAdjustments;

    // The connect stage has run: from now on every search by name is counted
    // (the parts have bound their grids; a test of whole runs asserts none).
    void countNameSearchesFromNowOn() { countingNameSearches_ = true; }
    int nameSearchesAfterConnect() const { return nameSearchesAfterConnect_; }

private:
    std::vector<GridTableEntry> entries_;
    bool countingNameSearches_ = false;
    mutable int nameSearchesAfterConnect_ = 0;
};

#endif
