// Creates the model parts of a run for the application, one operation per
// place. Each operation builds its part with the common construction
// arguments and reports a failure the way the parts do: a non-zero code in
// `error` (the part may still be returned and is then deleted by the
// application) or a thrown integer. A null result leaves the place empty.
//
// The factory of a run creates the parts that Korvo has; its operations are
// defined above every subsystem, in src/app/ (the composition root), so that
// the framework includes none of them. A test gives the application a factory
// of stand-ins instead.
#ifndef KORVO_FRAMEWORK_APPLICATION_PART_FACTORY_H
#define KORVO_FRAMEWORK_APPLICATION_PART_FACTORY_H

#include <memory>
#include <string>
#include <vector>

#include "framework/application_parts.h"

struct GridTableEntry;

class ApplicationPartFactory {
public:
    virtual ~ApplicationPartFactory() = default;

    // The reader of the control file `controlFileName`; it fills the grid
    // table (entries 0..1000) and registers its statistics in the records.
    virtual std::unique_ptr<ControlFileReaderPart> createControlFileReader(int& error, DiagnosticsStream* diagnostics,
                                                                           const std::string& controlFileName,
                                                                           StatisticFileRecord* statisticRecords,
                                                                           int statisticRecordCount,
                                                                           GridTableEntry* gridTable);
    // Interpolator of the variable `name`; its result grid goes to the free
    // grid-table entry `gridIndex`.
    virtual std::unique_ptr<InterpolatorPart> createInterpolator(int& error, const PartArguments& arguments,
                                                                 const std::string& name, int gridIndex);
    // tracerCount and tracers (elements 1..count) receive what was read.
    virtual std::unique_ptr<TracerSetupPart> createTracerSetup(int& error, const PartArguments& arguments,
                                                               int& tracerCount, TracerSpec*& tracers);
    virtual std::unique_ptr<RegionalSuperpositionPart> createRegionalSuperposition(int& error,
                                                                                   const PartArguments& arguments);
    // interpolators: elements 1..count (element 0 empty).
    virtual std::unique_ptr<PrecipitationCorrectionPart> createPrecipitationCorrection(
        int& error, const PartArguments& arguments, const std::vector<InterpolatorPart*>& interpolators);
    virtual std::unique_ptr<RadiationCorrectionPart> createRadiationCorrection(int& error,
                                                                               const PartArguments& arguments);
    virtual std::unique_ptr<EvapotranspirationPart> createEvapotranspiration(int& error,
                                                                             const PartArguments& arguments);
    virtual std::unique_ptr<SnowPart> createSnow(int& error, const PartArguments& arguments);
    virtual std::unique_ptr<InterceptionPart> createInterception(int& error, const PartArguments& arguments);
    virtual std::unique_ptr<SoilPart> createSoil(int& error, const PartArguments& arguments);
    virtual std::unique_ptr<RoutingPart> createRouting(int& error, const PartArguments& arguments);
    virtual std::unique_ptr<SpecialOutputPart> createSpecialOutput(int& error, const PartArguments& arguments);
    // reservoirs: the routing's reservoirs and lakes (filled before this call).
    virtual std::unique_ptr<DataAssimilationPart> createDataAssimilation(int& error, const PartArguments& arguments,
                                                                         ReservoirList& reservoirs);
};

#endif
