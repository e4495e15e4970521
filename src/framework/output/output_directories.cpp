/*
 * Walks the grid table for two separate purposes: one pass ends the run when a target directory is
 * missing, the other notes in a RunFiles the names that will be written. Both pass each name
 * through prefixPath with the default output directory, so the path checked is built like the path
 * noted. They select entries differently: the check also covers entries that have only a stack,
 * while the notes need a grid.
 */
#include "framework/output/output_directories.h"

#include <filesystem>
#include <system_error>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/grids/grid_reader.h"
#include "framework/grids/grid_registry.h"
#include "framework/output/output_names.h"
#include "framework/run/run_files.h"

namespace {

void requireDirectoryOf(DiagnosticsStream* diagnostics, const std::string& name, const std::string& outputDirectory,
                        const std::string& gridName) {
    std::string path = name;
    prefixPath(outputDirectory, path);
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos || slash == 0) return;  // the working directory, or the root
    const std::string directory = path.substr(0, slash);
    // With an error code, is_directory returns false on a failed query instead of throwing, so a
    // path that cannot be queried ends in the same fatal entry as a missing one.
    std::error_code error;
    if (std::filesystem::is_directory(directory, error)) return;
    failWithEntry(diagnostics, exit_code::kOutputRefused, "FATAL: the output directory ", directory, " of the grid ",
                  gridName, " (", path, ") does not exist");
}

}  // namespace

void requireOutputDirectories(DiagnosticsStream* diagnostics, const GridRegistry& registry,
                              const std::string& defaultOutputDirectory) {
    for (int index = 1; index <= kLastSearchedGridIndex; ++index) {
        const GridTableEntry& entry = registry.entry(index);
        if (!entry.grid && !entry.stack) continue;
        // An entry with outputMode 1 and aggregation 5 is checked twice, because outName and
        // fileName may point to different directories.
        const bool accumulates = (entry.aggregation >= 1 && entry.aggregation <= 8) || entry.writeMinimum != 0 ||
                                 entry.writeMaximum != 0 || entry.vegetationPeriodMode != 0;
        if (entry.outputMode >= 1 && entry.outputMode <= 8)
            requireDirectoryOf(diagnostics, entry.outName, defaultOutputDirectory, entry.gridName);
        if (accumulates) requireDirectoryOf(diagnostics, entry.fileName, defaultOutputDirectory, entry.gridName);
    }
}

void noteGridTableOutputs(RunFiles& files, const GridRegistry& registry, const std::string& defaultOutputDirectory,
                          bool netcdf) {
    if (netcdf) return;
    std::error_code ignored;
    const auto role = [](const GridTableEntry& entry) { return "output of the grid " + std::string(entry.gridName); };
    // The name is taken by value because prefixPath changes it in place.
    const auto note = [&](std::string name, const GridTableEntry& entry) {
        prefixPath(defaultOutputDirectory, name);
        files.noteOutput(name, role(entry), RunFileKind::Other, role(entry));
    };
    for (int index = 1; index <= kLastSearchedGridIndex; ++index) {
        const GridTableEntry& entry = registry.entry(index);
        if (!entry.grid) continue;
        if (entry.outputMode >= 1 && entry.outputMode <= 8) {
            const std::string read = files.gridReadFrom(entry.grid);
            std::string written = entry.outName;
            prefixPath(defaultOutputDirectory, written);
            // Compares the files themselves, not their spelling, so "a.grd" and "./a.grd" match.
            // If the output does not exist yet, the call with an error code yields false and no
            // exemption is given.
            if (!read.empty() && std::filesystem::equivalent(read, written, ignored))
                files.allowEndState(read, role(entry));
            note(entry.outName, entry);
        }
        // Appended to the whole name: "temper.grd" becomes "temper.grd.filled", whereas outputName
        // below gives "temper.sum".
        if (entry.outputMode == 8) note(entry.outName + std::string(".filled"), entry);
        // Only digits 1 and 5 have endings without a date; these two literals must stay equal to
        // those in aggregationEnding.
        if (entry.aggregation == 1) note(outputName(entry.fileName, ".sum"), entry);
        if (entry.aggregation == 5) note(outputName(entry.fileName, ".mit"), entry);
        if (entry.writeMinimum != 0) note(outputName(entry.fileName, ".min"), entry);
        if (entry.writeMaximum != 0) note(outputName(entry.fileName, ".max"), entry);
    }
}
