// Creates the model parts of a run for the application, one operation per
// place. Each operation builds its part with the common construction
// arguments; a failure is thrown the way the parts throw it (an integer
// code). A null result leaves the place empty.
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

#include "framework/run/application_parts.h"

class GridRegistry;

class ApplicationPartFactory {
public:
    virtual ~ApplicationPartFactory() = default;

    // The reader of the control file `controlFileName`; it fills the grid
    // table (entries 0..1000) and registers its statistics in the records.
    // The factory remembers it: the parts it creates later read the
    // reader's parameter tables.
    virtual std::unique_ptr<ControlFileReaderPart> createControlFileReader(DiagnosticsStream* diagnostics,
                                                                           const std::string& controlFileName,
                                                                           StatisticFileRecord* statisticRecords,
                                                                           int statisticRecordCount,
                                                                           GridRegistry* gridRegistry);
    // The land use of the run, while `reader` reads the control file: it
    // works on the reader's grid registry (ControlFileReaderPart::
    // landuseServices) and parameter tables. Null: no land use (a reader
    // without them).
    virtual std::unique_ptr<LandusePart> createLanduse(ControlFileReaderPart& reader);
    // Interpolator of the variable `name`; its result grid goes to the free
    // grid-table entry `gridIndex`.
    virtual std::unique_ptr<InterpolatorPart> createInterpolator(const PartArguments& arguments,
                                                                 const std::string& name, int gridIndex);
    // tracerCount and tracers (elements 1..count) receive what was read.
    virtual std::unique_ptr<TracerSetupPart> createTracerSetup(const PartArguments& arguments, int& tracerCount,
                                                               TracerSpec*& tracers);
    virtual std::unique_ptr<RegionalSuperpositionPart> createRegionalSuperposition(const PartArguments& arguments);
    // interpolators: elements 1..count (element 0 empty).
    virtual std::unique_ptr<PrecipitationCorrectionPart> createPrecipitationCorrection(
        const PartArguments& arguments, const std::vector<InterpolatorPart*>& interpolators);
    virtual std::unique_ptr<RadiationCorrectionPart> createRadiationCorrection(const PartArguments& arguments);
    virtual std::unique_ptr<EvapotranspirationPart> createEvapotranspiration(const PartArguments& arguments);
    virtual std::unique_ptr<SnowPart> createSnow(const PartArguments& arguments);
    virtual std::unique_ptr<InterceptionPart> createInterception(const PartArguments& arguments);
    virtual std::unique_ptr<SoilPart> createSoil(const PartArguments& arguments);
    virtual std::unique_ptr<RoutingPart> createRouting(const PartArguments& arguments);
    virtual std::unique_ptr<SpecialOutputPart> createSpecialOutput(const PartArguments& arguments);
    // routing: the routing while it is on, else null; the reservoir rules
    // find their lakes among its reservoirs.
    virtual std::unique_ptr<DataAssimilationPart> createDataAssimilation(const PartArguments& arguments,
                                                                         RoutingPart* routing);

private:
    // The reader createControlFileReader made last (owned by the
    // application, which deletes it after every other part), or null.
    ControlFileReaderPart* reader_ = nullptr;
};

#endif
