// The point output: every step, the values of named grids at given points
// into tab-separated tables, one row per step. Its section
//   [special_output]
//   1      module switch
//   1440   time step [min] (not used: the output follows every step)
//   numfiles = 1;
//   file { header = ...; filename = ...; entity { ... } }
// may be missing; the point output then stays off and the run goes on.
#ifndef KORVO_OUTPUT_SPECIAL_OUTPUT_CLASS_H
#define KORVO_OUTPUT_SPECIAL_OUTPUT_CLASS_H

#include <memory>
#include <vector>

#include "framework/run/calendar.h"
#include "framework/run/submodel.h"
#include "output/special_output_file.h"

class SpecialOutputClass : public Submodel {
public:
    // Reads the section and creates every file with its header lines; a
    // failure is thrown (its code).
    SpecialOutputClass(DiagnosticsStream* diagnostics, const HandOverSettings& settings);
    // Writes the buffered rows of every file (a failure is reported, not thrown).
    ~SpecialOutputClass() override;

    // One row of every file for the step.
    void appendRows(StepDate date);
    // Writes the buffered rows of every file.
    void flushAll();

    const std::vector<std::unique_ptr<SpecialOutputFile>>& files() const { return files_; }

private:
    void readFiles();

    std::vector<std::unique_ptr<SpecialOutputFile>> files_;
    int numfiles_ = 0;
    Grid mpiRegions_ = nullptr;  // "MPIRegions", none when absent
};

#endif
