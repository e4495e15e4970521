/*
 * Manages grids that are derived from other grids and kept in the grid registry under a name and a
 * file name. findOrCreateDerivedGrid looks the name up first; on a miss it builds a file name from
 * the source file, takes a free table index, allocates and registers. That index then leads
 * writeDerivedGrid to the file name and values to write, and releaseStartUpGrid to the memory to
 * free.
 */
#include "framework/run/derived_grid_files.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/grids/grid_reader.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/run/part_services.h"
#include "framework/run/run_files.h"

// Cuts the name at the first '<' unless it leads the name, then drops the last extension:
// "input/dem.v1.grd" gives "input/dem.v1" plus the suffix. A dot in a directory name or at the
// start of the file name is no extension and stays.
std::string internFileName(const std::string& sourceFileName, const std::string& suffix) {
    std::string name = sourceFileName;
    const std::size_t variable = name.find('<');
    if (variable != std::string::npos && variable > 0) name.erase(variable);
    const std::size_t separator = name.find_last_of("/\\");
    const std::size_t fileStart = separator == std::string::npos ? 0 : separator + 1;
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > fileStart) name.erase(dot);
    return name + suffix;
}

std::string derivedGridPath(const PartServices& services, const std::string& fileName) {
    std::string path = fileName;
    prefixPath(services.run.output.InitialStateDirectory, path);
    std::error_code error;
    // The error_code form does not throw when the working directory can't be determined; the path
    // then stays as the first prefix step left it.
    const std::filesystem::path workingDirectory = std::filesystem::current_path(error);
    if (!error) prefixPath(workingDirectory.string() + "/", path);
    return path;
}

int freeGridIndex(PartServices& services, const FullTableMessage& message) {
    const int index = services.run.gridRegistry->firstFree();
    if (index >= kGridTableLimit) {
        failWithEntry(services.diagnostics(), exit_code::kGridTableFull, message.start, index, message.end);
    }
    return index;
}

int createDerivedGrid(PartServices& services, const std::string& gridName, const std::string& fileName,
                      const FullTableMessage& message, int& readerGridCount, bool catchmentOnly) {
    // The index comes before the allocation, so a full table is reported before a matrix is
    // requested.
    const int index = freeGridIndex(services, message);
    Grid grid = catchmentOnly
                    ? services.catchmentMatrix()
                    : services.memory.matrix(1, services.run.nrows, 1, services.run.ncols, services.run.nrows);
    services.registerGrid(index, fileName, grid, nullptr, 0, gridName, 0, 1, services.run.nrows);
    ++readerGridCount;
    return index;
}

// Null means either that the name was not found (index not above 0) or that the entry holds no
// grid, as after releaseStartUpGrid. The index is passed back in both cases, so callers must test
// the grid, not the index.
Grid findDerivedGrid(PartServices& services, const std::string& gridName, int* index) {
    const int found = services.findGrid(gridName, false);
    if (index) *index = found;
    return found > 0 ? services.run.gridRegistry->entry(found).grid : nullptr;
}

DerivedGrid findOrCreateDerivedGrid(PartServices& services, const std::string& gridName,
                                    const std::string& sourceFileName, const char* suffix,
                                    const FullTableMessage& message, int& readerGridCount) {
    DerivedGrid result;
    result.grid = findDerivedGrid(services, gridName, &result.index);
    if (!result.grid) {
        result.index =
            createDerivedGrid(services, gridName, internFileName(sourceFileName, suffix), message, readerGridCount);
        result.grid = services.run.gridRegistry->entry(result.index).grid;
        result.created = true;
    }
    return result;
}

void writeDerivedGrid(PartServices& services, int index) {
    const GridTableEntry& entry = services.run.gridRegistry->entry(index);
    // Computed again on every run: a file that holds the same text already is not written again.
    services.writeGridUnlessUnchanged(derivedGridPath(services, entry.fileName), entry.grid,
                                      GridWriteFormat::of(services.run.output));
}

// Plain substring search: a name inside a longer word or a comment counts too, which makes
// releaseStartUpGrid keep the grid.
bool controlFileNames(const std::string& controlFileName, const std::string& name) {
    std::ifstream file(runReadPath(controlFileName));
    std::string line;
    while (std::getline(file, line))
        if (line.find(name) != std::string::npos) return true;
    return false;
}

bool releaseStartUpGrid(PartServices& services, const std::string& controlFileName, int index) {
    GridTableEntry& entry = services.run.gridRegistry->entry(index);
    if (!entry.grid || controlFileNames(controlFileName, entry.gridName)) return false;
    services.memory.freeMatrix(entry.grid, entry.firstRow, entry.lastRow, 1, services.run.ncols);
    // The entry stays in the registry, so its pointer must be cleared: a second call then returns
    // false instead of freeing the matrix twice.
    entry.grid = nullptr;
    return true;
}
