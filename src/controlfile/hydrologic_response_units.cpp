/*
 * Reads the spin-up settings and then groups the reader's own cells into numbered units. The key
 * of a cell is either its value in one standard grid or the string of its classes in several
 * grids. Both ways walk the cells through forOwnCells and pass the key to HruNumbering, which
 * appends new units to settings.hrus and marks their master cells. The control file is closed
 * before the grid work starts, and only instance 0 writes the resulting grids.
 */
#include "controlfile/hydrologic_response_units.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/grids/catchment_cells.h"
#include "framework/run/derived_grid_files.h"
#include "framework/run/part_services.h"
#include "framework/text/control_file_cursor.h"
#include "framework/text/section_rows.h"
#include "framework/text/table_definitions.h"

namespace {

constexpr FullTableMessage kNoFreeMasterGrid{
    "FATAL: when trying to create HRUMaster grid: no free grid found in memory (max position ", ")"};
constexpr FullTableMessage kNoFreeHruGrid{
    "FATAL: when trying to create HRU grid: no free grid found in memory (max position ", ")"};

// One line of the section; grid stays null until the switch is known to be on and the name has
// been looked up.
struct ClassificationGrid {
    std::string name;
    double width = 0.0;
    std::string spacing;
    Grid grid = nullptr;
};

// Numbers the keys in the order in which they first appear and marks the
// master cell of each new one.
class HruNumbering {
public:
    // Keeps a reference to the caller's list and continues from its size, so the list must be
    // empty for numbers to start at 1.
    HruNumbering(std::vector<HruRecord>& hrus, Grid master) : hrus_(hrus), master_(master) {}
    // Returns the known number of a key or makes a new one. The keys "7", "3", "7" give 1, 2, 1,
    // and the third call changes neither the list nor the master grid.
    int numberOf(const std::string& key, int row, int column) {
        const auto found = numbers_.find(key);
        if (found != numbers_.end()) return found->second;
        // Number n is therefore the record at index n - 1 of the list.
        const int number = static_cast<int>(hrus_.size()) + 1;
        hrus_.push_back({number, key, row, column});
        numbers_.emplace(key, number);
        master_[row][column] = number;
        return number;
    }

private:
    std::vector<HruRecord>& hrus_;
    Grid master_;
    std::map<std::string, int> numbers_;
};

// Calls visit(row, column) for every own cell: rows firstRow..lastRow, each
// from the first column of its range, inside the zone grid and, where
// "MPIRegions" exists, of this instance.
template <typename Visit>
void forOwnCells(PartServices& services, Visit visit) {
    // Without this grid the pointer is null and the instance test lets every cell pass.
    const Grid regions = services.optionalGrid("MPIRegions");
    for (int r = std::max(services.run.firstRow, 1); r <= std::min(services.run.lastRow, services.run.nrows); ++r) {
        const ColumnRange columns = catchmentColumns(services.run, r);
        for (int c = columns.first; c <= columns.last; ++c)
            if (insideZoneGrid(services.run, r, c) && (!regions || regions[r][c] == services.run.instances.rank))
                visit(r, c);
    }
}

// A created grid, nodata everywhere to begin with.
Grid createHruGrid(PartServices& services, const std::string& name, const std::string& sourceFile, const char* suffix,
                   const FullTableMessage& message, int& readerGridCount, int& index) {
    const DerivedGrid created = findOrCreateDerivedGrid(services, name, sourceFile, suffix, message, readerGridCount);
    // The index goes back as well because writeDerivedGrid addresses a grid by its table entry.
    index = created.index;
    // A grid of that name the control file gave may hold only the catchment's columns.
    forEachHeldCell(created.grid, 1, services.run.nrows, services.run.ncols,
                    [&](int r, int c) { created.grid[r][c] = services.run.nodata; });
    return created.grid;
}

// "HydrologicResponseUnits" renumbered by first appearance.
void renumberHruGrid(PartServices& services, SpinUpSettings& settings, int& readerGridCount) {
    const int hruIndex = services.findGrid("HydrologicResponseUnits", false);
    // Index 0 means not found; this grid is needed only when the section lists no classification
    // grids.
    if (hruIndex == 0)
        failWithEntry(services.diagnostics(), exit_code::kHruGridMissing, "FATAL: standard grid with identifier ",
                      "HydrologicResponseUnits", " not found (Hydrologic Respond Units, HRU; used for SpinUp mode)");
    const std::string sourceFile = services.run.gridRegistry->entry(hruIndex).fileName;
    int masterIndex = 0;
    const Grid master = createHruGrid(services, "MasterHydrologicResponseUnits", sourceFile, ".intern.hrumaster",
                                      kNoFreeMasterGrid, readerGridCount, masterIndex);
    const Grid hru = services.run.gridRegistry->entry(hruIndex).grid;
    HruNumbering numbering(settings.hrus, master);
    // Each own cell is visited once, so its old value is read before the number replaces it. Cells
    // that are not visited keep the value they had.
    forOwnCells(services, [&](int r, int c) {
        // A cell without an HRU value belongs to none.
        if (!hasData(hru[r][c], services.run.nodata)) return;
        char key[64];
        // The key has no decimals, so 1.6 and 2.4 both become "2" and fall into the same unit.
        std::snprintf(key, sizeof key, "%0.lf", hru[r][c]);
        hru[r][c] = numbering.numberOf(key, r, c);
    });
    // The other instances keep their grids in memory only.
    if (services.run.instances.rank != 0) return;
    // The renumbered grid is written beside its file, which keeps the values as read.
    services.writeGrid(derivedGridPath(services, internFileName(sourceFile, ".intern.hru")), hru,
                       GridWriteFormat::of(services.run.output));
    writeDerivedGrid(services, masterIndex);
}

// HRUs from the classes of the classification grids.
void classifyHrus(PartServices& services, const std::vector<ClassificationGrid>& grids, SpinUpSettings& settings,
                  int& readerGridCount) {
    // Entry 1 is the zone grid; the created grids take their file names from it because several
    // source grids may be involved.
    const std::string zoneFile = services.run.gridRegistry->entry(1).fileName;
    int allIndex = 0;
    int masterIndex = 0;
    const Grid all = createHruGrid(services, "All_HydrologicResponseUnits", zoneFile, ".intern.hruall", kNoFreeHruGrid,
                                   readerGridCount, allIndex);
    const Grid master = createHruGrid(services, "Master_HydrologicResponseUnits", zoneFile, ".intern.hrumaster",
                                      kNoFreeHruGrid, readerGridCount, masterIndex);
    HruNumbering numbering(settings.hrus, master);
    std::string key;
    // The key string is shared by all visits and must be emptied for each cell.
    forOwnCells(services, [&](int r, int c) {
        key.clear();
        for (const ClassificationGrid& g : grids) {
            double value = g.grid[r][c];
            // A nodata value ends the key. In the first grid this leaves it empty and the cell
            // gets no unit; in a later grid the key holds just the classes before it.
            if (!hasData(value, services.run.nodata)) break;
            // With width 5 a value of 400 becomes 20 and falls into class 4. The absolute value
            // keeps the root defined, so -400 gets the same class.
            if (g.spacing.find("sqrt") != std::string::npos) value = std::sqrt(std::fabs(value));
            // The width is above 0 here because readSpinUpSettings refuses others. Rounding goes
            // down, so with width 100 the value 1234 gives class 12 and -50 gives -1.
            const double classNumber = std::floor(value / g.width);
            if (classNumber > kHighestHruClass)
                failWithEntry(services.diagnostics(), exit_code::kHruClassError,
                              "FATAL: Creating HRUs resulted in a re-classify result of ", classNumber, " for grid ",
                              g.name, " at row=", r, " and col=", c,
                              ". Only 10'000 Classes are allowed for each grid. Choose a larger class width or use "
                              "lg2 spacing to reduce the amount of HRUs.");
            char text[64];
            // Classes 12 and 3 form the key "0012'0003'". The limit checked above keeps a class
            // within four digits.
            std::snprintf(text, sizeof text, "%04.0lf'", classNumber);
            key += text;
        }
        if (!key.empty()) all[r][c] = numbering.numberOf(key, r, c);
    });
    if (services.run.instances.rank != 0) return;
    writeDerivedGrid(services, allIndex);
    writeDerivedGrid(services, masterIndex);
}

}  // namespace

void readSpinUpSettings(PartServices& services, ControlFileCursor& cursor, SpinUpSettings& settings,
                        int& readerGridCount) {
    // Also empties the list of units, so numbering starts at 1 on a repeated call.
    settings = SpinUpSettings{};
    writeEntry(services.diagnostics(), "DEBUG: Creating HRUs");
    cursor.open(cursor.fileName(), "FATAL: Error opening ", exit_code::kControlFileOpen);
    std::istream& in = cursor.stream;
    std::string rest;
    int gridCount = 0;
    if (cursor.findSection("[SpinUp]", false)) {
        const SectionDefinition& lines = spinUpLines();
        readSectionRows(cursor, {{lines, "switch", &settings.spinUpSwitch}});
        // The remaining values are read only with the switch on; otherwise gridCount stays 0 and
        // the loop over grid lines does nothing.
        if (settings.spinUpSwitch != 0)
            readSectionRows(cursor, {{lines, "pre-spin-up", &settings.preSpinUp},
                                     {lines, "repeat count", &settings.repeatCount},
                                     {lines, "grid count", &gridCount}});
    }
    std::vector<ClassificationGrid> grids(static_cast<std::size_t>(gridCount));
    for (ClassificationGrid& g : grids) {
        // All three fields must be present; the spacing word is required even for linear classes.
        // Whatever follows them on the line is skipped by readLine.
        if (scanStream(in, "%s%lf%s", {&g.name, &g.width, &g.spacing}) != 3)
            cursor.keyNotFound(" error reading HRU defintions ", services.ownerName());
        readLine(in, rest);
        // Classes need a width: 0 would put every cell into a class of its own or none.
        if (!spinUpGridValues().at("class width").accepted.admits(g.width))
            failWithEntry(services.diagnostics(), exit_code::kControlFileError,
                          "FATAL: error in control file, [SpinUp]: the class width of ", g.name, " is ", g.width,
                          "; it must be above 0");
    }
    cursor.close();
    if (settings.spinUpSwitch == 0) {
        settings.preSpinUp = 0;
        settings.repeatCount = 0;
        return;
    }
    // Every name is resolved before any grid is created, so an unknown one stops the run first.
    for (ClassificationGrid& g : grids) g.grid = services.run.gridRegistry->entry(services.requireGrid(g.name)).grid;
    if (grids.empty())
        renumberHruGrid(services, settings, readerGridCount);
    else
        classifyHrus(services, grids, settings, readerGridCount);
}
