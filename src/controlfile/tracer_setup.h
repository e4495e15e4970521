// The tracer set-up: reads "[substance_transport]", the substances (at most
// nine) carried with the water, one line of keywords per tracer:
//
//   [substance_transport]
//   2                      number of tracers
//   chloride non_radioactive non_evaporating min_conc = 0 max_conc = 0.5 mg/l soilini = 0.01 gwini = 0.02 statcode = 5 gridcode = 0 path = out/ statext = .stat gridext = .grd
//   tritium radioactive half_time = 4500 d evaporating min_conc = 0 max_conc = 1 g/l soilini = 0 gwini = 0 statcode = 5 gridcode = 0 path = out/ statext = .stat gridext = .grd
//
// The application creates it after the interpolators and hands its tracer
// count and records on (the submodels receive the count 0 in this system).
#ifndef KORVO_CONTROLFILE_TRACER_SETUP_H
#define KORVO_CONTROLFILE_TRACER_SETUP_H

#include <string>
#include <vector>

#include "framework/hydrology/tracer_substance.h"
#include "framework/run/model_object.h"

// Exit codes of the tracer set-up.
constexpr int kMaxTracers = 9;

class TracerSetup : public ModelObject {
public:
    // Reads "[substance_transport]" from the control file (the intern file).
    // A failure is thrown: the integer thrown inside or 103 for any other
    // failure. tracerCount and tracers (elements 1..count, none for a
    // count of 0 or less) are set only on success; they point into this object.
    // Errors: 17 no section or no count, 28 the file cannot be opened, 58 more
    // than nine tracers, 59 two tracers with the same short name, 56 a keyword
    // or value of a tracer line, 11 the file cannot be closed.
    TracerSetup(DiagnosticsStream* diagnostics, const std::string& controlFileName, int unused, int& tracerCount,
                TracerSpec*& tracers, const HandOverSettings& settings);
    ~TracerSetup() override;

    int tracerCount = 0;
    std::vector<TracerSpec> tracers;  // element 0 not used

private:
    void readSection();
    void readTracer(int k, const std::string& line);
};

#endif
