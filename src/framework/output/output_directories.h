// The directories that the registered grids write their files to.
#ifndef KORVO_FRAMEWORK_OUTPUT_DIRECTORIES_H
#define KORVO_FRAMEWORK_OUTPUT_DIRECTORIES_H

#include <string>

class DiagnosticsStream;
class RunFiles;
class GridRegistry;

// Every directory that a grid of entries 1..999 of the registry writes its outputs to (its
// instantaneous grids under its output name, sums, means and extremes under
// its file name, relative names in `defaultOutputDirectory`) exists. A
// missing one is found at start-up rather than at the first write, maybe
// months of simulation later: FATAL entry naming it, throws 26.
void requireOutputDirectories(DiagnosticsStream* diagnostics, const GridRegistry& registry,
                              const std::string& defaultOutputDirectory);

// Notes in `files` the outputs of the registry's entries 1..999 whose names are known at
// start-up (instantaneous grids under their output name, ".filled", sums and
// means over the run, minimum and maximum), relative names in
// `defaultOutputDirectory`, so that an input of the same name is refused
// before the first step. Dated names and netCDF files (`netcdf` set) are
// checked when they are written. A grid that writes its instantaneous
// output over the file it was read from at start-up carries its state on,
// as the warm-start file does: that input may be replaced.
void noteGridTableOutputs(RunFiles& files, const GridRegistry& registry, const std::string& defaultOutputDirectory,
                          bool netcdf);

#endif
