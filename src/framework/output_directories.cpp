/*
 * Checks, before results are written, that the directories meant to receive grid files exist. The
 * table walk picks the file names each used entry will write, and a helper reduces each name to
 * its directory and fails on a missing one.
 */
#include "framework/output_directories.h"

#include <filesystem>
#include <system_error>

#include "framework/diagnostics_entry.h"
#include "framework/grid_reader.h"
#include "framework/grid_table_entry.h"

namespace {

void requireDirectoryOf(DiagnosticsStream* diagnostics, const std::string& name, const std::string& outputDirectory,
                        const std::string& gridName) {
    std::string path = name;
    prefixPath(outputDirectory, path);
    const std::size_t slash = path.find_last_of("/\\");
    // For "out/run1/a.grd" the directory tested is "out/run1".
    if (slash == std::string::npos || slash == 0) return;  // the working directory, or the root
    const std::string directory = path.substr(0, slash);
    std::error_code error;
    // With the error code overload a path that cannot be examined gives false instead of throwing,
    // so it ends in the same failure entry.
    if (std::filesystem::is_directory(directory, error)) return;
    failWithEntry(diagnostics, 26, "FATAL: the output directory ", directory, " of the grid ", gridName, " (", path,
                  ") does not exist");
}

}  // namespace

void requireOutputDirectories(DiagnosticsStream* diagnostics, const GridTableEntry* table,
                              const std::string& defaultOutputDirectory) {
    if (!table) return;
    // Entry 0 is not looked at; grids count from 1.
    for (int index = 1; index <= kLastSearchedGridIndex; ++index) {
        const GridTableEntry& entry = table[index];
        if (!entry.grid && !entry.stack) continue;
        // Any one of these settings makes the entry write to fileName, whereas output modes 1 to 8
        // write to outName, so one grid can need two directories.
        const bool accumulates = (entry.aggregation >= 1 && entry.aggregation <= 8) || entry.writeMinimum != 0 ||
                                 entry.writeMaximum != 0 || entry.vegetationPeriodMode != 0;
        if (entry.outputMode >= 1 && entry.outputMode <= 8)
            requireDirectoryOf(diagnostics, entry.outName, defaultOutputDirectory, entry.gridName);
        if (accumulates) requireDirectoryOf(diagnostics, entry.fileName, defaultOutputDirectory, entry.gridName);
    }
}
