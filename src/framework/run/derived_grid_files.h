// What every grid that the control-file reader derives from other grids has
// in common: its entry in the grid table, the name of the file it is written
// to once so that it can be inspected, and that single write.
//
// A derived grid that the control file already provides (as a standard or
// variable grid) is used as it is; only a missing one is created. Every
// created grid belongs to the reader: it is counted in the reader's grid count
// N (entries 3..N+2 are the reader's and are released with it), so it must be
// created at the first free entry, right after the reader's other grids.
#ifndef KORVO_FRAMEWORK_DERIVED_GRID_FILES_H
#define KORVO_FRAMEWORK_DERIVED_GRID_FILES_H

#include <string>

#include "framework/grids/grid.h"

class PartServices;

// The text of the FATAL entry when the grid table has no free entry: start,
// the index reached, end.
struct FullTableMessage {
    const char* start;
    const char* end;
};

constexpr FullTableMessage kNoFreeGrid{"FATAL: no free grid found in memory (at position ", ")"};
constexpr FullTableMessage kNoFreeGridOpen{"FATAL: no free grid found in memory (at position ", ""};
constexpr FullTableMessage kNoFreeGridLine{"FATAL: no free grid found in memory (at position ", ")\n"};
constexpr FullTableMessage kNoFreeGridMemeory{"FATAL: no free grid found in memeory (at position ", ")"};
constexpr FullTableMessage kNoFreeGridLeft{"FATAL: no free grid left (at position ", ")\n"};

// File name of a grid derived from the grid stored in `sourceFileName`: the
// source name without the suffix of its file name, followed by `suffix`
// (".intern.csx" and alike). Only a "." in the last part of the name (after
// the last "/" or "\") starts a suffix, and not as its first character; a
// netCDF variable ("file.nc<variable>") is left out. "run.v2/zone.asc" gives
// "run.v2/zone.intern.csx", "run.v2/zone" gives "run.v2/zone.intern.csx".
std::string internFileName(const std::string& sourceFileName, const std::string& suffix);

// Where a derived grid named `fileName` is written: next to its source grid,
// i.e. with the input directory in front of a relative name as the source was
// read, so that the directory exists; made absolute (with the working
// directory) so that the output directory is not put in front as well.
std::string derivedGridPath(const PartServices& services, const std::string& fileName);

// The first free grid-table entry; none below 1000 ends the run with the
// FATAL entry `message` and the index reached (exit 12).
int freeGridIndex(PartServices& services, const FullTableMessage& message);

// Creates the grid `gridName`: takes freeGridIndex(services, message), registers it
// with `fileName`, write code 0 and rows 1..nrows, allocates a zero-filled
// grid (rows 1..nrows, all columns, or with catchmentOnly only the
// catchment's columns of each row: PartServices::catchmentMatrix) and counts
// it in readerGridCount. Returns the index.
int createDerivedGrid(PartServices& services, const std::string& gridName, const std::string& fileName,
                      const FullTableMessage& message, int& readerGridCount, bool catchmentOnly = false);

// The grid of entry `index`, or none when no entry of that name holds a grid.
Grid findDerivedGrid(PartServices& services, const std::string& gridName, int* index = nullptr);

// A derived grid with its entry: the control file's own, or created here.
struct DerivedGrid {
    int index = 0;
    Grid grid = nullptr;
    bool created = false;
};

// The grid `gridName` as findDerivedGrid finds it; when there is none, one made
// by createDerivedGrid with the file name internFileName(sourceFileName, suffix).
DerivedGrid findOrCreateDerivedGrid(PartServices& services, const std::string& gridName,
                                    const std::string& sourceFileName, const char* suffix,
                                    const FullTableMessage& message, int& readerGridCount);

// Whether the text of the control file `controlFileName` holds `name`
// anywhere. A section may ask for any grid by its name (point output,
// coupling, data assimilation): a grid that the start-up would otherwise
// leave out or free is kept when its name is in the control file. A file
// that cannot be read names nothing.
bool controlFileNames(const std::string& controlFileName, const std::string& name);

// Frees the grid of entry `index`, a derived grid the reader created that
// no part reads after the start-up, unless the control file names it (see
// controlFileNames of `controlFileName`); returns whether it did. The entry stays the reader's,
// under its name but without a grid: the reader's entries are one closed
// range, released with it, and findGrid(name, false) finds none.
bool releaseStartUpGrid(PartServices& services, const std::string& controlFileName, int index);

// Writes the grid of entry `index` once, in the format of the reader's write
// flags, to derivedGridPath of the entry's file name; a text file that holds
// exactly that text already (from an earlier run) is left as it is.
void writeDerivedGrid(PartServices& services, int index);

#endif
