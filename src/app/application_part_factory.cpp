// The parts of a run: every place gets the part Korvo has for it; point
// output and data assimilation stay empty (null) while their sections do not
// switch them on, and the application skips an empty place.
#include "framework/run/application_part_factory.h"

#include "controlfile/control_file_reader_part.h"
#include "controlfile/tracer_setup.h"
#include "evaporation/evapotranspiration_part.h"
#include "evaporation/interception_part.h"
#include "framework/run/hand_over_settings.h"
#include "framework/run/model_object_part.h"
#include "landuse/landuse_part.h"
#include "meteo/exposure_correction_part.h"
#include "meteo/interpolator_part.h"
#include "meteo/precipitation_correction_part.h"
#include "meteo/regional_superposition_part.h"
#include "output/data_assimilation_part.h"
#include "output/special_output_part.h"
#include "routing/routing_part.h"
#include "snow/snow_part.h"
#include "soil/soil_part.h"

namespace {

// The parameter tables of the control-file reader, which reads and owns them;
// a reader of another kind has none.
ParameterTables readerParameterTables(ControlFileReaderPart* reader) {
    // The cast gives null both for a null reader and for a part of another kind, so either ends in
    // the empty tables instead of a failure. Callers may therefore pass reader_ unchecked, even
    // before a reader has been made.
    auto* model = dynamic_cast<ControlFileReaderModelPart*>(reader);
    return model ? model->object().parameterTables() : ParameterTables{};
}

}  // namespace

// Has to run before the factory methods for evapotranspiration, snow, interception and soil: they
// take their parameter tables through reader_, which is set here. Called later, they would be
// built with empty tables and no error from this factory. The caller owns the returned part and
// must keep it alive while those methods are still to be called, because reader_ only points at
// it.
std::unique_ptr<ControlFileReaderPart> ApplicationPartFactory::createControlFileReader(
    DiagnosticsStream* diagnostics, const std::string& controlFileName, StatisticFileRecord* statisticRecords,
    int statisticRecordCount, GridRegistry* gridRegistry) {
    // Cleared first, so that a constructor that throws below leaves reader_ null and not pointing
    // at the part of an earlier call, which its owner may have destroyed.
    reader_ = nullptr;
    auto reader = std::make_unique<ControlFileReader>(diagnostics, controlFileName, statisticRecords,
                                                      statisticRecordCount, gridRegistry);
    auto part = std::make_unique<ControlFileReaderModelPart>(std::move(reader));
    // Noted while `part` still holds the object; the return hands over ownership but the object
    // stays at the same address, so the pointer remains good.
    reader_ = part.get();
    return part;
}

// Takes its tables from the reader passed in, not from reader_, so it works with whichever reader
// the caller names.
std::unique_ptr<LandusePart> ApplicationPartFactory::createLanduse(ControlFileReaderPart& reader) {
    const LanduseServices given = reader.landuseServices();
    // A reader without services yields no land use part, and the place stays empty. The check must
    // come before the dereferences below; the cursor has no check of its own, so a reader that
    // sets `services` must set `cursor` too.
    if (!given.services) return nullptr;
    auto landuse =
        std::make_unique<LanduseModel>(*given.services, *given.cursor, given.start, readerParameterTables(&reader));
    return std::make_unique<LanduseModelPart>(std::move(landuse));
}

std::unique_ptr<InterpolatorPart> ApplicationPartFactory::createInterpolator(const PartArguments& arguments,
                                                                             const std::string& name, int gridIndex) {
    auto interpolator =
        std::make_unique<Interpolator>(arguments.diagnostics, name, arguments.settings->internFileName, gridIndex,
                                       *arguments.settings, arguments.statisticRecords, arguments.statisticRecordCount);
    return std::make_unique<InterpolatorModelPart>(std::move(interpolator));
}

// The count and the table pointer are references to the caller's variables and are passed straight
// through to the setup, without a local copy in between.
std::unique_ptr<TracerSetupPart> ApplicationPartFactory::createTracerSetup(const PartArguments& arguments,
                                                                           int& tracerCount, TracerSpec*& tracers) {
    auto setup = std::make_unique<TracerSetup>(arguments.diagnostics, arguments.settings->internFileName, 0,
                                               tracerCount, tracers, *arguments.settings);
    return std::make_unique<ModelObjectPart<TracerSetupPart, TracerSetup>>(std::move(setup));
}

std::unique_ptr<RegionalSuperpositionPart> ApplicationPartFactory::createRegionalSuperposition(
    const PartArguments& arguments) {
    auto superposition = std::make_unique<RegionalSuperposition>(
        arguments.diagnostics, *arguments.settings, arguments.statisticRecords, arguments.statisticRecordCount);
    return std::make_unique<RegionalSuperpositionPartOf>(std::move(superposition));
}

std::unique_ptr<PrecipitationCorrectionPart> ApplicationPartFactory::createPrecipitationCorrection(
    const PartArguments& arguments, const std::vector<InterpolatorPart*>& interpolators) {
    // The correction reads and corrects the interpolators' station values.
    std::vector<Interpolator*> objects;
    // One entry is pushed per part, in the same order, so positions in `objects` match those in
    // `interpolators`. The pointers are borrowed; the interpolator parts keep ownership.
    for (InterpolatorPart* part : interpolators) {
        auto* interpolator = dynamic_cast<InterpolatorModelPart*>(part);
        // A part of another kind keeps its position as a null: with the second of three parts
        // foreign, the list is {first, null, third}. Skipping it would shift the third to the
        // second position.
        objects.push_back(interpolator ? &interpolator->object() : nullptr);
    }
    auto correction = std::make_unique<PrecipitationCorrection>(arguments.diagnostics, objects,
                                                                arguments.settings->meteoNames, *arguments.settings);
    return std::make_unique<PrecipitationCorrectionModelPart>(std::move(correction));
}

std::unique_ptr<RadiationCorrectionPart> ApplicationPartFactory::createRadiationCorrection(
    const PartArguments& arguments) {
    auto correction = std::make_unique<ExposureCorrection>(arguments.diagnostics, *arguments.settings);
    return std::make_unique<ExposureCorrectionModelPart>(std::move(correction));
}

std::unique_ptr<EvapotranspirationPart> ApplicationPartFactory::createEvapotranspiration(
    const PartArguments& arguments) {
    // The tables are fetched through reader_ at the moment of this call, so the reader part must
    // still exist here.
    auto model =
        std::make_unique<Evapotranspiration>(arguments.diagnostics, *arguments.settings, readerParameterTables(reader_),
                                             arguments.statisticRecords, arguments.statisticRecordCount);
    return std::make_unique<EvapotranspirationModelPart>(std::move(model));
}

std::unique_ptr<SnowPart> ApplicationPartFactory::createSnow(const PartArguments& arguments) {
    auto model = std::make_unique<SnowModel>(arguments.diagnostics, *arguments.settings, readerParameterTables(reader_),
                                             arguments.statisticRecords, arguments.statisticRecordCount);
    return std::make_unique<SnowModelPart>(std::move(model));
}

std::unique_ptr<InterceptionPart> ApplicationPartFactory::createInterception(const PartArguments& arguments) {
    auto model =
        std::make_unique<Interception>(arguments.diagnostics, *arguments.settings, readerParameterTables(reader_),
                                       arguments.statisticRecords, arguments.statisticRecordCount);
    return std::make_unique<InterceptionModelPart>(std::move(model));
}

std::unique_ptr<SoilPart> ApplicationPartFactory::createSoil(const PartArguments& arguments) {
    auto soil =
        std::make_unique<Infiltration>(arguments.diagnostics, *arguments.settings, readerParameterTables(reader_),
                                       arguments.statisticRecords, arguments.statisticRecordCount);
    return std::make_unique<SoilModelPart>(std::move(soil));
}

// Needs no parameter tables and so does not depend on reader_. It has to come before the data
// assimilation, which collects the reservoirs from the finished routing part.
std::unique_ptr<RoutingPart> ApplicationPartFactory::createRouting(const PartArguments& arguments) {
    auto routing = std::make_unique<RoutingModel>(arguments.diagnostics, *arguments.settings,
                                                  arguments.statisticRecords, arguments.statisticRecordCount);
    return std::make_unique<RoutingModelPart>(std::move(routing));
}

std::unique_ptr<SpecialOutputPart> ApplicationPartFactory::createSpecialOutput(const PartArguments& arguments) {
    // The object is built before its switch is known, because the switch is asked of the object
    // itself. An error thrown by the constructor therefore reaches the caller even if the output
    // would have turned out to be off.
    auto output = std::make_unique<SpecialOutputClass>(arguments.diagnostics, *arguments.settings);
    // On a switch of 0 the object just built is destroyed on return; any other value, negative
    // ones included, keeps it.
    if (output->getModuleSwitch() == 0) return nullptr;
    return std::make_unique<SpecialOutputClassPart>(std::move(output));
}

std::unique_ptr<DataAssimilationPart> ApplicationPartFactory::createDataAssimilation(const PartArguments& arguments,
                                                                                     RoutingPart* routing) {
    // The routing's reservoirs go to the data assimilation from here, where
    // both parts are known: the application hands on the routing's place only.
    ReservoirList reservoirs;
    // A null routing or one of another kind leaves the list empty, and the data assimilation is
    // still built with it. The list is filled before the constructor below receives it.
    if (auto* routingPart = dynamic_cast<RoutingModelPart*>(routing))
        routingPart->object().collectReservoirs(reservoirs);
    auto assimilation = std::make_unique<DataAssimilation>(arguments.diagnostics, *arguments.settings, reservoirs);
    // Tested only after construction, as for the point output: with a switch of 0 the reservoirs
    // have been collected and the object built, then the object is dropped and null returned.
    if (assimilation->getModuleSwitch() == 0) return nullptr;
    return std::make_unique<DataAssimilationModelPart>(std::move(assimilation));
}
