// The whole-run matrix (run_matrix.h): one list of variants, each a short
// edit of the matrix catchment's base control file, each its own test case
// (so that CTest runs them side by side). A variant that a known fault
// keeps from running stays in the list, skipped with the fault named.
//
// To add a variant: add a row to kVariants (name, what it reaches, the
// edits), run it once with KORVO_MATRIX_RECORD set (run_matrix.h) and look
// at what it wrote before committing the record.
#include "run_matrix.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "../support/korvo_process.h"
#include "../support/steps_searches.h"
#include "../support/test_files.h"
#include "output_record.h"
#include "water_balance_check.h"

namespace {

using korvo_test::Edit;
using korvo_test::Edits;
using korvo_test::readFile;
using korvo_test::writeFile;

// ---------------------------------------------------------------------------
// Edits used by several variants.

// Hourly steps over 1 to 3 March from the *_hourly.txt station files: every
// submodel on 60 min, radiation as W/m2 over the hour [Wh/m2], one
// sub-interval of the exposure correction and the routing per step.
const Edits kHourly = {
    {"model_time", "24     start hour", "1      start hour"},
    {"model_time", "14     end day", "3      end day"},
    {"", "1440   time step [min]", "60     time step [min]"},
    {"", "temperature.txt\n", "temperature_hourly.txt\n"},
    {"", "precipitation.txt\n", "precipitation_hourly.txt\n"},
    {"", "radiation.txt\n", "radiation_hourly.txt\n"},
    {"", "humidity.txt\n", "humidity_hourly.txt\n"},
    {"", "wind.txt\n", "wind_hourly.txt\n"},
    {"global_radiation", "24.0   scaling factor: W/m2 as mean of the day to Wh/m2 per day",
     "1.0    scaling factor: W/m2 as mean of the hour to Wh/m2"},
    {"radiation_correction", "24     sub-intervals per day (hours)", "1      sub-interval per hour"},
    {"routing_model", "1 5000 20 24 ", "1 5000 20 1  "},
    {"routing_model", "observed_discharge.txt ", "observed_discharge_hourly.txt "},
};

// The first three lines of an interpolation section (method, station file,
// method line) replaced by `lines`.
Edit interpolation(const std::string& section, const std::string& lines) {
    static const std::vector<std::pair<std::string, std::string>> base = {
        {"temperature",
         "10     method: elevation regression fitted to the station data\ntemperature.txt\n"
         "-9999 -9999 0.5 0 100   lower and upper inversion [m], tolerance, overlap, cluster range [m]\n"},
        {"precipitation", "1      method: inverse distance weighting\nprecipitation.txt\nnone\n"},
        {"wind_speed", "4      method: Thiessen polygons\nwind.txt\nnone\n"},
    };
    for (const auto& [name, from] : base)
        if (name == section) return {section, from, lines};
    ADD_FAILURE() << "no base lines of [" << section << "]";
    return {};
}

// Further interpolated variables behind the base's six: per variable its
// name, the station file and the scaling of its values, interpolated by
// inverse distance weighting between the given limits.
struct MeteoVariable {
    std::string name, stationFile, scaling, lower, upper;
};

Edits withMeteo(const std::vector<MeteoVariable>& variables) {
    std::string names = "wind_speed\n", sections;
    for (const MeteoVariable& v : variables) {
        names += v.name + "\n";
        sections += "[" + v.name + "]\n1      method: inverse distance weighting\n" + v.stationFile + "\nnone\n" +
                    v.name + ".asc\n3      write code: grid of the last step\n" + v.scaling + "    scaling factor\n" +
                    v.name +
                    "_stat.txt 1001\n999    nodata bound\n2      idw weight\n"
                    "0.5    idw fraction\n20000  maximum distance [m]\n0      anisotropy slope [deg]\n"
                    "1      anisotropy b/a\n" +
                    v.lower + "    lower limit\n" + v.lower + "    lower replacement\n" + v.upper +
                    "    upper limit\n" + v.upper + "    upper replacement\n0      no scenarios\n\n";
    }
    return {{"meteo_data_count", "6\n", std::to_string(6 + variables.size()) + "\n"},
            {"meteo_names", "wind_speed\n", names},
            {"", "# The submodels below the forcing:", sections + "# The submodels below the forcing:"}};
}

// Standard grids added behind the base's 13.
Edits withGrids(const std::vector<std::string>& lines) {
    const std::string last = "none            ponding_storage_top  readcode = 0   defaultValue = 0   fillcode = 0\n";
    std::string added = last;
    for (const std::string& line : lines) added += line + "\n";
    return {{"standard_grids", "13     number of standard grids",
             std::to_string(13 + lines.size()) + "     number of standard grids"},
            {"standard_grids", last, added}};
}

// The snow method m; the methods of the energy balance, the slides and the
// deposition (above 4) with their lines 44 to 65, the slides with the slope
// and the shares of sliding snow towards the four neighbours, the
// deposition with its index.
Edits snowMethod(int m) {
    Edits edits = {{"snow_model", "1      method: degree-day", std::to_string(m) + "      method"}};
    if (m > 4)
        edits.push_back({"snow_model", "0      readgrid: cold start without snow\n",
                         "0      readgrid: cold start without snow\n"
                         "snowtemp.asc   snow pack temperature [K]\n3\nsnowtemp_stat.txt 2001\n"
                         "surftemp.asc   snow surface temperature [K]\n3\nsurftemp_stat.txt 2001\n"
                         "input_mass.asc   snow entering the slides [mm]\n13\ninput_mass_stat.txt 4001\n"
                         "mobile_mass.asc  sliding snow [mm]\n13\nmobile_mass_stat.txt 4001\n"
                         "deposition.asc   deposited snow [mm]\n13\ndeposition_stat.txt 4001\n"
                         "55     maxDepositionSlope [deg]\n1      maxDepositionFactor\n"
                         "30     minSlideSlope [deg]\n0.1    slideMassFrac\n1      LWINcorr\n1      LWOUTcorr\n"
                         "1      EnBalScaling\n"});
    std::vector<std::string> grids;
    if (m == 6 || m == 7 || m == 8 || m == 9 || m == 12 || m == 14) {
        for (int k = 1; k <= 4; ++k)
            grids.push_back("slidefraction" + std::to_string(k) + ".asc  slidefraction" + std::to_string(k) + "  1");
        grids.push_back("slope_angle.asc  slope_angle  1");
    }
    if (m == 7 || m == 9 || m == 10 || m == 11 || m == 13 || m == 14)
        grids.push_back("deposition_index.asc  deposition_index  1");
    return grids.empty() ? edits : edits + withGrids(grids);
}

// Permafrost above 1200 m: its thaw depth limits the root depth of layer 1.
Edits permafrost() {
    return withGrids({"thaw_coefficient.asc  ThawCoeffPermaFrost  1",
                      "none  PermafrostThawDepth  readcode = 0   defaultValue = 0   fillcode = 0"}) +
           Edits{{"", "\n[interception_model]\n",
                  "\n[permafrost]\n1      Permafrost-Method: alpha sqrt(time)\n3      Min_Snow_Age_Refreeze [days]\n"
                  "5      Max_SWE_SnowFree [mm]\nthaw_depth_stat.txt 2001\n1e-6   reduced k_sat [m/s]\n"
                  "\n[interception_model]\n"}};
}

// Day and night temperature 8 K warmer: the ridge's ice and firn melt.
const Edits kWarmSpell = {{"", "temperature.txt\n", "temperature_warm.txt\n"}};

// One vegetation layer everywhere (the methods other than Penman-Monteith
// know no canopy above an understorey).
const Edits kOneLayer = {
    {"",
     "[multilayer_landuse]\n4      types: the forest has a canopy and an understorey, the others one layer\n"
     "10 crop      { Landuse_Layers = 10 -9999; }\n20 grassland { Landuse_Layers = 20 -9999; }\n"
     "30 forest    { Landuse_Layers = 30 35; k_extinct = 0.4; LAI_scale = 10; }\n"
     "90 water     { Landuse_Layers = 90 -9999; }\n",
     ""}};

Edits evapotranspirationMethod(const std::string& line) {
    return kOneLayer + Edits{{"evapotranspiration", "1      method: Penman-Monteith", line}};
}

// The interception method m; from 21 on with the grids and parameters of
// the snow held in the canopy, from 31 on with those of its energy balance.
Edits interceptionMethod(int m) {
    Edits edits = {{"interception_model",
                    "1      method: after the snow model, evaporation within the potential transpiration",
                    std::to_string(m) + "     method"}};
    std::string more;
    if (m > 20) {
        for (const char* grid :
             {"subcanopy_temperature", "subcanopy_humidity", "subcanopy_radiation", "subcanopy_wind", "canopy_load",
              "canopy_snow_age", "canopy_albedo", "canopy_sublimation", "unload_solid", "unload_liquid"})
            more += std::string(grid) + ".asc\n3\n" + grid + "_stat.txt 2001\n";
        more += "0.5    minimum LAI\n0.1    minimum z0 [m]\n1.0    LAI scaling factor\n";
    }
    if (m > 30)
        for (const char* grid : {"canopy_energy", "canopy_temperature", "canopy_temperature_old", "canopy_spare"})
            more += std::string(grid) + ".asc\n3\n" + grid + "_stat.txt 2001\n";
    if (!more.empty())
        edits.push_back({"interception_model", "0      readgrid: storages start empty\n",
                         "0      readgrid: storages start empty\n" + more});
    return edits;
}

// Dynamic glaciers (glacier method m, 11 to 13) on the static glacier's
// cells, with their mass balance evaluated on 10 March.
Edits dynamicGlacier(int m) {
    return {{"standard_grids", "13     number of standard grids", "14     number of standard grids"},
            {"standard_grids", "ice_firn.asc           ice_firn                fillcode = 0\n",
             "glacierized_cells.asc  GlacierizedCells        fillcode = 0\n"
             "glacier_codes.asc      GlacierCodes            fillcode = 0\n"},
            {"ice_firn", "1      Glacier-Method: degree-day factors", std::to_string(m) + "     Glacier-Method"},
            {"ice_firn",
             "0.0    MF (not used)\n0.0    Aice_min (not used)\n0.0    Aice_max (not used)\n"
             "0.0    Asnow_min (not used)\n0.0    Asnow_max (not used)\n",
             "2.0    MF\n0.5    Aice_min\n1.5    Aice_max\n0.2    Asnow_min\n0.6    Asnow_max\n"},
            {"ice_firn", "(qglac_stat_qsgl_.txt: snow melt on the glacier)\n",
             "(qglac_stat_qsgl_.txt: snow melt on the glacier)\n"
             "qsgl_stat.txt 4001   snow melt on the glaciers\n0      read grid: cold start\n"
             "3 1000 50     firn_levels firn_base deltafirnper100m\n10 3   GMBEvalDay GMBEvalMonth\n"
             "28.5 1.36 3 1     VAscaling VAexponent numElevBands extraWeightFactorBand0\n"
             "firnstack.asc\n3\nfirn_stat.txt 2001\ngmb.asc\n3\ngmbold.asc\n3\ngmb1_stat.txt 2001\n"
             "gmb2_stat.txt 2001\n1.0    debris factor\nsnow_without_glaciers_stat.txt 2001\n"
             "solid_on_glacier.asc\n3\nliquid_on_glacier.asc\n3\ntotal_on_glacier.asc\n3\nmelt_on_glacier.asc\n13\n"
             "surftemp_on_glacier.asc\n0\nsnowtemp_on_glacier.asc\n0\nevaporation_on_glacier.asc\n13\n"
             "1000 0.25     maxSnowPackToCreateGlacier relSizeNewGlacier\n"}};
}

// What a variant needs before its run beyond the edited control file.
enum class Kind {
    Run,          // one run
    NetcdfInput,  // a run writing the temperature as netCDF first, whose records the variant reads
    SplitRun      // also run as 1 to 7 March and 8 to 14 March warm-started from the first half
};

struct Variant {
    const char* name;
    const char* reaches;
    Edits edits;
    const char* fault = nullptr;  // a known fault that keeps the variant out for now
    Kind kind = Kind::Run;
};

const std::vector<Variant> kVariants = {
    {"Base",
     "temperature by an elevation regression fitted each day (10), precipitation, radiation and humidity by "
     "inverse distance weighting (1), wind by the nearest station (4), exposure correction 2 with shading every "
     "step, Penman-Monteith, interception 1, degree-day snow, static glacier, soil model 2 with infiltration, "
     "lakes, routing with channels, reservoir rules and abstractions, the spring as inflow, observed discharge, "
     "point output, assimilation of a snow survey",
     {}},

    {"SplitRun",
     "the base with binary double grids, also run in two halves, the second warm-started from the state grids and "
     "the warm-start file of the first: bit for bit the continuous run, the water balance of the second half closes",
     {},
     nullptr,
     Kind::SplitRun},
    {"SplitRunSoilWithoutDelayedBaseflow",
     "the split run with soil model 1",
     {{"soil_model", "2      method: with delayed baseflow", "1      method: without delayed baseflow"}},
     nullptr,
     Kind::SplitRun},

    {"SplitRunEnergyBalanceSnow", "the split run with the snow energy balance (5)", snowMethod(5), nullptr,
     Kind::SplitRun},
    {"SplitRunInterceptionBeforeSnow", "the split run with interception before the snow model (11)",
     interceptionMethod(11), nullptr, Kind::SplitRun},

    // Interpolation methods.
    {"RegressionFile",
     "temperature from a daily regression file (2)",
     {interpolation("temperature", "2      method: elevation regression from a file\n\ntemperature_regression.txt\n")}},
    {"IdwAndRegressionFile",
     "temperature: inverse distance weighting and regression file, half each (3)",
     {interpolation("temperature",
                    "3      method: idw and regression\ntemperature.txt\ntemperature_regression.txt\n")}},
    {"Bilinear",
     "precipitation bilinear between the stations (5)",
     {interpolation("precipitation", "5      method: bilinear\nprecipitation.txt\nnone\n")}},
    {"BilinearTwoFiles",
     "temperature bilinear of sea-level value and lapse rate, two station files (6)",
     {interpolation("temperature",
                    "6      method: bilinear of two files\ntemperature_sea_level.txt\ntemperature_lapse.txt\nnone\n")}},
    {"Spline",
     "precipitation by the bicubic spline over the station mesh (7)",
     {interpolation("precipitation", "7      method: spline\nprecipitation.txt\nnone\n")}},
    {"SplineTwoFiles",
     "temperature by splines of sea-level value and lapse rate, two station files (8)",
     {interpolation("temperature",
                    "8      method: spline of two files\ntemperature_sea_level.txt\ntemperature_lapse.txt\nnone\n")}},
    {"NetcdfGrids",
     "temperature read from the netCDF records of an earlier run (9)",
     {interpolation("temperature",
                    "9      method: read from grids\ntemperature_list.txt\n"
                    "8.916787e-5 0.0767528404 127 6.0e-6 0.098   GIF mapping, not used for netCDF\n")},
     nullptr,
     Kind::NetcdfInput},
    {"IdwAndFittedRegression",
     "temperature: inverse distance weighting and a regression fitted each day (11)",
     {interpolation("temperature",
                    "11     method: idw and fitted regression\ntemperature.txt\n"
                    "-9999 -9999 0.5 0 100   no inversion\n")}},
    {"FittedRegressionWithInversion",
     "temperature: regression fitted each day in two groups below and above an inversion at 800 m, with overlap "
     "(10)",
     {interpolation("temperature",
                    "10     method: fitted regression\ntemperature.txt\n"
                    "800 1200 200 1 100 -0.004   inversion 800 to 1200 m, upper lapse rate\n")}},
    {"NearestWithLapseRates",
     "temperature: nearest station with lapse rates and an inversion (12); precipitation the same as P-type",
     {interpolation("temperature",
                    "12     method: nearest station with lapse rate\ntemperature.txt\n"
                    "-0.0065 1200 -0.004\n"),
      interpolation("precipitation",
                    "12     method: nearest station with lapse rate\nprecipitation.txt\n"
                    "0.002 P-type\n")}},
    {"IdwAnisotropic",
     "precipitation by inverse distance weighting over an anisotropy ellipse",
     {{"precipitation", "0      anisotropy slope [deg]\n1      anisotropy b/a",
       "30     anisotropy slope [deg]\n"
       "0.5    anisotropy b/a"}}},

    // Corrections of the forcing.
    {"PrecipitationCorrectionAtStations",
     "under-catch correction of the station values by the temperature and wind at each station (station mode)",
     {{"precipitation_correction",
       "0      do it\n0      limit temperature [degC]\n1.0    rain: factor at calm\n"
       "0.0    rain: factor increase per m/s of wind\n1.0    snow: factor at calm\n"
       "0.0    snow: factor increase per m/s of wind",
       "1      do it\n0.5    limit temperature [degC]\n1.05   rain: factor at calm\n"
       "0.02   rain: factor increase per m/s of wind\n1.2    snow: factor at calm\n"
       "0.1    snow: factor increase per m/s of wind"}}},
    {"RegionalSuperpositionAndGridCorrection",
     "regional superposition of the precipitation over four regression regions (the subbasins) with transition "
     "weights, and the under-catch correction of the precipitation grid (grid mode)",
     withGrids({"subbasins.asc  regression_regions  1"}) +
         Edits{
             {"RegionalSuperposition", "0      switch\n1440   time step [min]\n",
              "1      switch\n1440   time step [min]\nNumberOfEntities = 1;\nregional_precipitation {\n"
              "  entityinputgrid = precipitation; regions = 1 2 3 4; weights = 1.0 1.1 0.9 1.05;\n"
              "  outputgrid = regional_precipitation.asc; writecode = 13;\n"
              "  outputtable = regional_precipitation_stat.txt; statcode = 4001;\n}\n"},
             {"precipitation_correction", "0      do it\n0      limit temperature [degC]\n1.0    rain: factor at calm",
              "1      do it\n0.5    limit temperature [degC]\n1.05   rain: factor at calm"}}},
    {"ExposureShadingOnly",
     "exposure correction 1: radiation with terrain shading, no temperature correction",
     {{"radiation_correction", "2      method: terrain shading and temperature correction", "1      method"}}},
    {"ExposureWithoutShading",
     "exposure correction 3: radiation without shading",
     {{"radiation_correction", "2      method: terrain shading and temperature correction", "3      method"}}},
    {"ExposureWithoutShadingWithTemperature",
     "exposure correction 4: radiation without shading and the temperature correction",
     {{"radiation_correction", "2      method: terrain shading and temperature correction", "4      method"}}},
    {"ExposureEveryThirdStep",
     "exposure correction 2 with its geometry recomputed every third step",
     {{"radiation_correction", "1      recompute every step", "3      recompute every third step"}}},

    // Hourly steps.
    {"Hourly",
     "the base in hourly steps over three days: exposure correction 2 per hour, day and night parts "
     "from the hours, snow, soil and routing per hour",
     kHourly},
    {"HourlyExposureWithoutShadingWithTemperature", "hourly steps with exposure correction 4",
     kHourly +
         Edits{{"radiation_correction", "2      method: terrain shading and temperature correction", "4      method"}}},
    {"HourlyEnergyBalanceSnow", "hourly steps with the snow energy balance (5)", kHourly + snowMethod(5)},

    // Evapotranspiration and interception.
    {"Hamon", "potential evapotranspiration by Hamon (2), one vegetation layer",
     evapotranspirationMethod("2      method: Hamon")},
    {"Wendling", "potential evapotranspiration by Wendling (3), one vegetation layer",
     evapotranspirationMethod("3      method: Wendling")},
    {"Haude",
     "potential evapotranspiration by Haude (4) from the temperature and humidity at 14 h (here the day's), one "
     "vegetation layer",
     evapotranspirationMethod("4      method: Haude") +
         withMeteo({{"temperature_14", "temperature.txt", "1.0", "-60", "50"},
                    {"air_humidity_14", "humidity.txt", "0.01", "0", "1"}})},
    {"PenmanMonteithOneLayer", "Penman-Monteith (1) with one vegetation layer", kOneLayer},
    {"InterceptionAfterSnowWithinInterceptionEvaporation",
     "interception after the snow model, evaporation within the potential interception evaporation (2)",
     interceptionMethod(2)},
    {"InterceptionBeforeSnow", "interception before the snow model (11)", interceptionMethod(11)},
    {"InterceptionBeforeSnowWithinInterceptionEvaporation",
     "interception before the snow model, evaporation within the potential interception evaporation (12)",
     interceptionMethod(12)},
    {"CanopySnow", "snow held in the forest canopy (21)", interceptionMethod(21)},
    {"CanopySnowWithinInterceptionEvaporation",
     "snow held in the canopy, evaporation within the potential interception evaporation (22)", interceptionMethod(22)},
    {"CanopyEnergyBalance", "snow held in the canopy with its energy balance (31), energy-balance snow (5)",
     interceptionMethod(31) + snowMethod(5)},
    {"CanopyEnergyBalanceWithinInterceptionEvaporation", "canopy energy balance (32), energy-balance snow (5)",
     interceptionMethod(32) + snowMethod(5)},

    // Snow methods.
    {"SnowTemperatureWind", "snow melt by temperature and wind (2)", snowMethod(2)},
    {"SnowCombinationIce", "snow melt by the combination method over ice (3)", snowMethod(3)},
    {"SnowCombinationVapour", "snow melt by the combination method with the vapour pressure (4)",
     snowMethod(4) + withMeteo({{"vapor_pressure", "humidity.txt", "0.08", "0", "60"}})},
    {"SnowEnergyBalance", "snow energy balance (5)", snowMethod(5)},
    {"SnowEnergyBalanceSlides", "snow energy balance with slides (6)", snowMethod(6)},
    {"SnowEnergyBalanceSlidesDeposition", "snow energy balance with slides and wind-driven deposition (7)",
     snowMethod(7)},
    {"SnowDegreeDaySlides", "degree-day snow with slides (8)", snowMethod(8)},
    {"SnowDegreeDaySlidesDeposition", "degree-day snow with slides and deposition (9)", snowMethod(9)},
    {"SnowDegreeDayDeposition", "degree-day snow with deposition (10)", snowMethod(10)},
    {"SnowEnergyBalanceDeposition", "snow energy balance with deposition (11)", snowMethod(11)},
    {"SnowTemperatureWindSlides", "temperature-wind snow with slides (12)", snowMethod(12)},
    {"SnowTemperatureWindDeposition", "temperature-wind snow with deposition (13)", snowMethod(13)},
    {"SnowTemperatureWindSlidesDeposition", "temperature-wind snow with slides and deposition (14)", snowMethod(14)},

    // Glaciers and permafrost, in a warm spell that melts the glacier.
    {"GlacierMelt", "static glacier melting by degree days (1)", kWarmSpell},
    {"GlacierWithRadiation", "static glacier melting with radiation (2)",
     kWarmSpell +
         Edits{{"ice_firn", "1      Glacier-Method: degree-day factors", "2      Glacier-Method: with radiation"},
               {"ice_firn",
                "0.0    MF (not used)\n0.0    Aice_min (not used)\n0.0    Aice_max (not used)\n"
                "0.0    Asnow_min (not used)\n0.0    Asnow_max (not used)\n",
                "2.0    MF\n0.5    Aice_min\n1.5    Aice_max\n0.2    Asnow_min\n0.6    Asnow_max\n"}}},
    {"DynamicGlacier", "dynamic glacier by degree days (11), mass balance evaluated on 10 March",
     kWarmSpell + dynamicGlacier(11)},
    {"DynamicGlacierWithRadiation", "dynamic glacier with radiation (12)", kWarmSpell + dynamicGlacier(12)},
    {"DynamicGlacierSnowMethodMelt", "dynamic glacier whose snow melts by the snow method (13)",
     kWarmSpell + dynamicGlacier(13)},
    {"Permafrost", "permafrost thaw above 1200 m limiting the root depth", permafrost()},

    // Soil, lakes and routing.
    {"SoilWithoutDelayedBaseflow",
     "soil model 1 (no delayed baseflow) with infiltration",
     {{"soil_model", "2      method: with delayed baseflow", "1      method: without delayed baseflow"}}},
    {"SoilWithoutInfiltration",
     "soil model 2 without the infiltration model",
     {{"infiltration_model", "1      switch", "0      switch"}}},
    {"LakeGridsAdjusted",
     "lake model initialisation 2: elevation, slope and drainage adjusted to the lakes",
     {{"lake_model", "1      initialization method: the grids stay as they are",
       "2      initialization method: adjust elevation, slope and drainage"}}},
    {"ChannelsPresetFromObservation",
     "routing switch 2: channels preset from the observed discharge",
     {{"routing_model", "1      module switch (1 = on)", "2      module switch: channels preset from the gauge"},
      {"routing_model", "1      column descriptors\n",
       "2      column descriptors\n1 1    subbasin 1, whose channel OL 1 starts from the gauge's value\n"}}},

    // Assimilation.
    {"LakeLevelAssimilation",
     "the gauged levels of the lake set its level and volume on 5 and 10 March",
     {{"data_assimilation", "1      number of rules\n",
       "2      number of rules\nreservoir {\n  lake-ID = 1;\n  AverageWaterTable = 637.6;\n"
       "  listfilename = lake_levels.txt;\n  options = { format = korvo; skiprows = 0; };\n}\n"}}},
};

void PrintTo(const Variant& v, std::ostream* out) { *out << v.name; }

class RunMatrix : public ::testing::TestWithParam<Variant> {};

// The words of the text that are no finite number where a number belongs.
std::string nonFiniteWords(const std::string& text) {
    std::istringstream words(text);
    std::string found;
    for (std::string w; words >> w;)
        if (w == "nan" || w == "-nan" || w == "inf" || w == "-inf" || w == "NaN" || w == "Inf") found += w + " ";
    return found;
}

void prepare(const korvo_test::TempDir& dir, Kind kind) {
    if (kind != Kind::NetcdfInput) return;
    // The base run with netCDF output writes the temperature of every day
    // (write code 371) as records of temperature.asc.nc, on the model grid.
    korvo_test::TempDir first;
    korvo_test::writeMatrixRun(
        first, korvo_test::editedControl({{"output_interval", "WriteAsciiGrids = 1", "WriteNetcdfGrids = 1"}}));
    const korvo_test::Outcome run = korvo_test::runKorvo(first.path(), "run.ctl");
    ASSERT_EQ(run.status, 0) << run.console;
    std::filesystem::copy_file(first.file("output/temperature.asc.nc"), dir.file("temperature.asc.nc"));
    std::string list =
        "temperature of the base run, netCDF records on the model grid\nYYYY MM DD HH 9999\nYYYY MM DD HH 9999\n"
        "YYYY MM DD HH 9999\nYYYY MM DD HH grid\n";
    for (int day = 1; day <= 14; ++day)
        list +=
            "2020 3 " + std::to_string(day) + " 24 temperature.asc.nc<temperature>" + std::to_string(day - 1) + "\n";
    writeFile(dir.file("temperature_list.txt"), list);
}

// The halves of the run of `control`: 1 to 7 March in `first`, 8 to 14
// March in `second` warm-started from the state `first` left, whose state
// grids `states` names; both run to their end.
void runInHalves(const korvo_test::TempDir& first, const korvo_test::TempDir& second, const std::string& control,
                 std::vector<std::string>& states) {
    using korvo_test::replaceOnce;
    std::string firstControl = control, secondControl = control;
    replaceOnce(firstControl, "14     end day", "7      end day");
    replaceOnce(secondControl, "1      start day", "8      start day");
    korvo_test::startWarm(secondControl);
    korvo_test::writeMatrixRun(first, firstControl);
    korvo_test::writeMatrixRun(second, secondControl);
    korvo_test::Outcome run = korvo_test::runKorvo(first.path(), "run.ctl");
    ASSERT_EQ(run.status, 0) << run.console;
    korvo_test::water_balance::copyWarmState(first, second);
    // The snow methods of the energy balance also start from the snow pack's
    // and its surface's temperature [K].
    states = korvo_test::stateGridFiles();
    for (const char* name : {"snowtemp.asc", "surftemp.asc"})
        if (std::filesystem::exists(first.file(std::string("output/") + name))) {
            writeFile(second.file(name), readFile(first.file(std::string("output/") + name)));
            states.push_back(name);
        }
    run = korvo_test::runKorvo(second.path(), "run.ctl");
    ASSERT_EQ(run.status, 0) << run.console;
}

// The water balance of the second half of a split run closes.
void checkSecondHalfBalance(const korvo_test::TempDir& first, const korvo_test::TempDir& second) {
    // 200 m cells: 40 m3 per mm.
    const korvo_test::water_balance::Catchment catchment(korvo_test::matrixDirectory(), 25, 30, 40.0);
    korvo_test::water_balance::checkBalances(catchment, first.file("output/"), second.file("output/"), 7);
}

// The run of `continuous` (1 to 14 March, binary double grids) done in two
// halves, the second warm-started from the state the first left: the state
// at the end (every state grid and the warm-start file) is the continuous
// run's bit for bit, so are the discharges of the second half; and the
// water balance of the second half closes.
void checkSplitRun(const korvo_test::TempDir& continuous, const std::string& control) {
    korvo_test::TempDir first, second;
    std::vector<std::string> states;
    runInHalves(first, second, control, states);
    if (testing::Test::HasFatalFailure()) return;

    states.push_back("storage.ftz");
    for (const std::string& name : states)
        EXPECT_TRUE(readFile(continuous.file("output/" + name)) == readFile(second.file("output/" + name))) << name;
    const auto whole = korvo_test::water_balance::tableWords(readFile(continuous.file("output/routed_discharge.txt")));
    const auto half = korvo_test::water_balance::tableWords(readFile(second.file("output/routed_discharge.txt")));
    ASSERT_EQ(whole.size(), 14u);
    ASSERT_EQ(half.size(), 7u);
    for (std::size_t day = 0; day < 7; ++day) EXPECT_EQ(half[day], whole[7 + day]) << "8 + " << day << " March";
    checkSecondHalfBalance(first, second);
}

// Permafrost cuts the root zone to the thaw depth in the steps and the
// day's land use deepens it again: its field capacity stays that of a root
// zone (not grown by the ratio of the depths every day), so the warm start
// accepts the state the first half leaves, and the water balance of the
// second half closes.
TEST(RunMatrixPermafrost, WarmStartsFromTheFirstHalfAndClosesTheWaterBalance) {
    std::string control = korvo_test::editedControl(permafrost());
    korvo_test::water_balance::writeBalanceGrids(control);
    korvo_test::TempDir first, second;
    std::vector<std::string> states;
    runInHalves(first, second, control, states);
    if (testing::Test::HasFatalFailure()) return;
    checkSecondHalfBalance(first, second);
}

TEST_P(RunMatrix, RunsToTheEndAndGivesTheRecordedOutputs) {
    const Variant& v = GetParam();
    if (v.fault != nullptr) GTEST_SKIP() << v.fault;
    SCOPED_TRACE(v.reaches);
    korvo_test::TempDir dir;
    std::string control = korvo_test::editedControl(v.edits);
    if (v.kind == Kind::SplitRun) korvo_test::water_balance::writeBalanceGrids(control);
    korvo_test::writeMatrixRun(dir, control);
    prepare(dir, v.kind);
    const korvo_test::Outcome run = korvo_test::runKorvo(dir.path(), "run.ctl");
    ASSERT_EQ(run.status, 0) << run.console;
    EXPECT_EQ(run.console.find("runtime error"), std::string::npos) << run.console;

    if (v.kind == Kind::SplitRun) checkSplitRun(dir, control);

    korvo_test::OutputRecord actual;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("output"))) {
        const std::string content = readFile(entry.path().string());
        EXPECT_EQ(nonFiniteWords(content), "") << entry.path().filename();
        actual[entry.path().filename().string()] = korvo_test::recordOfContent(content);
    }
    const std::string recordName = std::string(v.name) + ".txt";
    const std::string newRecord = "# The whole-run matrix, variant " + std::string(v.name) + ": " + v.reaches +
                                  "\n# (tests/examples/run_matrix_test.cpp; columns as in golden_run.txt)\n" +
                                  korvo_test::recordText(actual);
    if (const char* directory = std::getenv("KORVO_MATRIX_RECORD"))
        std::ofstream(std::string(directory) + "/" + recordName) << newRecord;
    const korvo_test::OutputRecord expected =
        korvo_test::parseRecord(readFile(korvo_test::matrixDirectory() + "/records/" + recordName));
    ASSERT_FALSE(expected.empty()) << "no record of the variant yet; this run's:\n" << newRecord;
    const std::string report = korvo_test::differenceReport(expected, actual, newRecord);
    EXPECT_TRUE(report.empty()) << report;
}

// The application's connect stage binds every grid a part reads from
// another before the first step: the same run in this process searches the
// grid table by name not once in its steps, whatever method each part has.
TEST_P(RunMatrix, SearchesNoGridByNameInTheSteps) {
    const Variant& v = GetParam();
    if (v.fault != nullptr) GTEST_SKIP() << v.fault;
    korvo_test::TempDir dir;
    korvo_test::writeMatrixRun(dir, korvo_test::editedControl(v.edits));
    prepare(dir, v.kind);
    EXPECT_EQ(korvo_test::gridSearchesInTheSteps(dir.path(), "run.ctl"), 0);
}

INSTANTIATE_TEST_SUITE_P(Variants, RunMatrix, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

}  // namespace
