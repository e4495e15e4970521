/*
 * Manages grids that are computed from other grids and kept in the grid table under a name.
 * findOrCreateDerivedGrid first looks the name up; if there is no grid, it builds a file name from
 * the source file, takes a free table entry and registers new memory there. Its created flag tells
 * the caller that the grid is new. writeDerivedGrid then stores an entry by its index, and
 * releaseStartUpGrid gives the memory back when the control file does not mention the grid.
 */
#include "controlfile/derived_grid_files.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/grids/grid_reader.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/run/model_object.h"
#include "framework/run/run_files.h"

// Cuts the name at "<", then drops the extension and appends the suffix: "in/dem.asc" with ".slp"
// gives "in/dem.slp". A dot counts only after the first character of the file part, so "run.1/dem"
// and ".dem" lose nothing.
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

// The initial state directory is applied first and the working directory second, to the result of
// the first step. If the working directory cannot be determined, the path stays as the first step
// left it.
std::string derivedGridPath(const ModelObject& reader, const std::string& fileName) {
    std::string path = fileName;
    prefixPath(reader.output.InitialStateDirectory, path);
    std::error_code error;
    const std::filesystem::path workingDirectory = std::filesystem::current_path(error);
    if (!error) prefixPath(workingDirectory.string() + "/", path);
    return path;
}

// The limit is tested before the index is used, so that no grid is registered at or beyond
// kGridTableLimit. The message texts come from the caller, which knows what the grid was wanted
// for.
int freeGridIndex(ModelObject& reader, const FullTableMessage& message) {
    const int index = reader.gridRegistry->firstFree();
    if (index >= kGridTableLimit) {
        failWithEntry(reader.diagnostics, exit_code::kGridTableFull, message.start, index, message.end);
    }
    return index;
}

int createDerivedGrid(ModelObject& reader, const std::string& gridName, const std::string& fileName,
                      const FullTableMessage& message, int& readerGridCount, bool catchmentOnly) {
    const int index = freeGridIndex(reader, message);
    Grid grid =
        catchmentOnly ? reader.catchmentMatrix() : reader.matrix(1, reader.nrows, 1, reader.ncols, reader.nrows);
    reader.registerGrid(index, fileName, grid, nullptr, 0, gridName, 0, 1, reader.nrows);
    // Counted only after registration, so a full table does not raise the caller's count.
    ++readerGridCount;
    return index;
}

// The index receives the raw look-up result even when nothing is found, so callers must test the
// returned grid. An entry without memory also yields null, and findOrCreateDerivedGrid then
// creates a grid for it.
Grid findDerivedGrid(ModelObject& reader, const std::string& gridName, int* index) {
    const int found = reader.findGrid(gridName, false);
    if (index) *index = found;
    return found > 0 ? reader.gridRegistry->entry(found).grid : nullptr;
}

DerivedGrid findOrCreateDerivedGrid(ModelObject& reader, const std::string& gridName, const std::string& sourceFileName,
                                    const char* suffix, const FullTableMessage& message, int& readerGridCount) {
    DerivedGrid result;
    result.grid = findDerivedGrid(reader, gridName, &result.index);
    if (!result.grid) {
        result.index =
            createDerivedGrid(reader, gridName, internFileName(sourceFileName, suffix), message, readerGridCount);
        result.grid = reader.gridRegistry->entry(result.index).grid;
        result.created = true;
    }
    return result;
}

void writeDerivedGrid(ModelObject& reader, int index) {
    const GridTableEntry& entry = reader.gridRegistry->entry(index);
    // Computed again on every run: a file that holds the same text already is not written again.
    reader.writeGridUnlessUnchanged(derivedGridPath(reader, entry.fileName), entry.grid,
                                    GridWriteFormat::of(reader.output));
}

// Searches for plain text, not for whole words: "slope" is also found in "slope_class". Such a
// chance match makes releaseStartUpGrid keep the grid.
bool controlFileNames(const ModelObject& reader, const std::string& name) {
    std::ifstream file(runReadPath(reader.controlFileName));
    std::string line;
    while (std::getline(file, line))
        if (line.find(name) != std::string::npos) return true;
    return false;
}

// Frees only the memory; the table entry and its name remain. Clearing the pointer makes a second
// call return false instead of freeing twice, and the row bounds come from the entry because they
// must match the allocation.
bool releaseStartUpGrid(ModelObject& reader, int index) {
    GridTableEntry& entry = reader.gridRegistry->entry(index);
    if (!entry.grid || controlFileNames(reader, entry.gridName)) return false;
    reader.freeMatrix(entry.grid, entry.firstRow, entry.lastRow, 1, reader.ncols);
    entry.grid = nullptr;
    return true;
}
