// The whole-run matrix (run_matrix.h): one list of variants, each a short
// edit of the matrix catchment's base control file, each its own test case
// (so that CTest runs them side by side). A variant that a known fault
// keeps from running stays in the list, skipped with the fault named.
//
// To add a variant: add a row to kVariants (name, what it reaches, the
// edits, and the function that writes its own input files where it needs
// any), run it once with KORVO_MATRIX_RECORD set (run_matrix.h) and look at
// what it wrote before committing the record. netCDF output files are
// recorded by their variables' values (netcdfContent), not their bytes.
#include "run_matrix.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <iomanip>
#include <netcdf>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../framework/gif_test_encoder.h"
#include "../support/korvo_process.h"
#include "../support/steps_searches.h"
#include "../support/test_files.h"
#include "evaporation/evapotranspiration_methods.h"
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
// sub-interval of the exposure correction and the routing per step, and the
// values given per step set for an hour: the start of the delayed baseflow
// (0.05 mm a day) and the glacier recession constants (10, 20 and 5 days).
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
    {"soil_model", "0.05 0.05 0.05 0.05       QBBini: start value of delayed baseflow [mm/day]",
     "0.0020833 0.0020833 0.0020833 0.0020833   QBBini [mm/step]"},
    {"ice_firn", "10     kice_els: recession constant of the ice storage [days]", "240    kice_els [steps]"},
    {"ice_firn", "20     kfirn_els: recession constant of the firn storage [days]", "480    kfirn_els [steps]"},
    {"ice_firn", "5      ksnow_els: recession constant of the snow storage [days]", "120    ksnow_els [steps]"},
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

// The state of the permafrost as grids: the thaw depth [m] and the day
// counters of snow-free and snow-covered days, written at the end of the
// run (thaw_depth.asc, snow_free_days.asc, snow_cover_days.asc), so that a
// warm start reads them back (balanceHalves).
const Edits kPermafrostStateGrids = {
    {"standard_grids", "15     number of standard grids", "17     number of standard grids"},
    {"standard_grids", "none  PermafrostThawDepth  readcode = 0   defaultValue = 0   fillcode = 0",
     "none  PermafrostThawDepth  readcode = 0   defaultValue = 0   fillcode = 0   writecode = 3   outname = "
     "thaw_depth.asc\n"
     "none  SnowFreeDaysGrid  readcode = 0   defaultValue = 0   fillcode = 0   writecode = 3   outname = "
     "snow_free_days.asc\n"
     "none  SnowCoverDaysGrid  readcode = 0   defaultValue = 0   fillcode = 0   writecode = 3   outname = "
     "snow_cover_days.asc"}};

// Day and night temperature 8 K warmer: the ridge's ice and firn melt.
const Edits kWarmSpell = {{"", "temperature.txt\n", "temperature_warm.txt\n"}};

// Day and night temperature 16 K warmer (temperature_hot.txt, written by
// writeHotTemperature): the ridge's ice melts on the last days too, within
// the balance check's second half.
const Edits kHotSpell = {{"", "temperature.txt\n", "temperature_hot.txt\n"}};

// 30 December 2020 to 2 January 2021 from the *_year_end.txt station files:
// the last step of 31 December closes a month and a year.
const Edits kYearEnd = {
    {"model_time", "1      start day\n3      start month", "30     start day\n12     start month"},
    {"model_time", "14     end day\n3      end month\n2020   end year",
     "2      end day\n1      end month\n2021   end year"},
    {"", "temperature.txt\n", "temperature_year_end.txt\n"},
    {"", "precipitation.txt\n", "precipitation_year_end.txt\n"},
    {"", "radiation.txt\n", "radiation_year_end.txt\n"},
    {"", "humidity.txt\n", "humidity_year_end.txt\n"},
    {"", "wind.txt\n", "wind_year_end.txt\n"},
    {"routing_model", "observed_discharge.txt ", "observed_discharge_year_end.txt "},
};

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

// The dynamic glaciers' firn only above 1520 m, 10 mm per layer and metre
// above: the whole glacier cell (1512 m) starts as bare ice, which melts
// once its snow is gone, while the partly glacierised cells (1536 to
// 1558 m) hold 160 to 380 mm per layer.
const Edits kBareIceBelowTheFirn = {{"ice_firn", "3 1000 50     firn_levels firn_base deltafirnper100m",
                                     "3 1520 1000   firn_levels firn_base deltafirnper100m"}};

// The dynamic glaciers' mass balance evaluated on 4 March, within the
// balance check's first half.
const Edits kGlacierEvaluatedOn4March = {
    {"ice_firn", "10 3   GMBEvalDay GMBEvalMonth", "4 3    GMBEvalDay GMBEvalMonth"}};

// ---------------------------------------------------------------------------
// Input files that some variants add to the catchment's.

// Daily rows of 1 to 14 March 2020 stamped at hour 24 behind the header
// lines, one value per day.
std::string dailyTable(const std::string& header, double (*value)(int day)) {
    std::ostringstream text;
    text << header;
    for (int day = 1; day <= 14; ++day) text << "2020 3 " << day << " 24 " << value(day) << "\n";
    return text.str();
}

// The spring beyond the northern ridge as a dated inflow [m3/s] in place of
// its constant 0.05, and the irrigation's abstraction [m3/s] as a dated
// table with one day missing (-9999: nothing abstracted that day).
void writeRoutingTables(const korvo_test::TempDir& dir) {
    writeFile(dir.file("spring_inflow.txt"),
              dailyTable("the spring beyond the northern ridge [m3/s], mean of the day\nYYYY MM DD HH spring\n",
                         [](int day) { return 0.04 + 0.005 * (day % 5); }));
    writeFile(dir.file("irrigation_demand.txt"),
              dailyTable("the irrigation's abstraction [m3/s], mean of the day\nYYYY MM DD HH irrigation\n",
                         [](int day) { return day == 6 ? -9999.0 : 0.01 * (1 + day % 3); }));
}

// The spring as a flashy dated inflow [m3/s]: a jump to 2 m3/s every fifth
// day, then a recession by 30 % a day, so that the delays of its channel
// shorten at once and grow day after day.
void writeFlashySpring(const korvo_test::TempDir& dir) {
    writeFile(dir.file("spring_inflow.txt"),
              dailyTable("the spring beyond the northern ridge [m3/s], mean of the day\nYYYY MM DD HH spring\n",
                         [](int day) { return 2.0 * std::pow(0.7, (day - 1) % 5); }));
}

// The spring's inflow from its dated file (writeRoutingTables), the pipe
// from the reservoir by a rule on the discharge capped at `cap` [m3/s] where
// it enters (TargetCap), the irrigation from its dated file, the
// reservoir's rules indexed by the release, the lake drained through a
// hydraulic connection towards the reservoir.
Edits routingByFileAndRules(const std::string& cap) {
    return {
        {"routing_model", "ZL 1 (mode = constant 0.05)", "ZL 1 (mode = extern spring_inflow.txt 1 5)"},
        {"routing_model", "AL 2 (mode = intern_with_rule_from_reservoir)", "AL 2 (mode = intern_with_rule)"},
        {"routing_model", "AL 1 (mode = extern_with_rule abstraction.txt)",
         "AL 1 (mode = from_file input_file = irrigation_demand.txt column = 0 output = abstraction.txt)"},
        {"abstraction_rule_abstraction_2",
         "3\n0       0\n50000   0\n200000  0.05\nWeekDays = 12345\nstart_hour = 0\nstop_hour = 24\n",
         "3\n0       0\n0.02    0\n0.3     0.05\nTargetCap = " + cap + "\n"},
        {"abstraction_rule_reservoir_2", "3       120  300\n0       0     0\n100000  0.02  0.15\n450000  0.6   1.5\n",
         "3      120     300\n0      0       0\n0.05   100000  100000\n1.0    450000  300000\nTableIndex = Flow\n"},
        {"abstraction_rule_reservoir_1", "4\n0       0\n90000   0\n180000  1.5\n600000  20\n",
         "0\nHydraulicConnection {\n  TargetReservoir = 2; ChannelWidth = 3; ChannelBottom = 637.3;\n"
         "  ChannelLength = 200; RoughnessCoeff = 30;\n}\n"}};
}

// The hourly station files and observed discharge of 1 to 3 March as ones
// of `hours` hours (<name>_<hours>h.txt): the precipitation [mm] summed over
// the hours, every other value their mean, stamped at the last hour.
void writeStationsOfHours(const korvo_test::TempDir& dir, int hours) {
    for (const char* name : {"temperature", "precipitation", "radiation", "humidity", "wind", "observed_discharge"}) {
        const std::vector<std::string> lines =
            korvo_test::splitLines(readFile(korvo_test::matrixDirectory() + "/" + name + "_hourly.txt"));
        const std::size_t headerLines = std::string(name) == "observed_discharge" ? 2 : 5;
        const bool sum = std::string(name) == "precipitation";
        std::ostringstream text;
        text.precision(10);
        for (std::size_t i = 0; i < headerLines; ++i) text << lines[i] << "\n";
        std::vector<double> total;
        int summed = 0;
        for (std::size_t i = headerLines; i < lines.size(); ++i) {
            std::istringstream row(lines[i]);
            int year = 0, month = 0, day = 0, hour = 0;
            if (!(row >> year >> month >> day >> hour)) continue;
            std::vector<double> values;
            for (double v; row >> v;) values.push_back(v);
            total.resize(values.size(), 0.0);
            for (std::size_t k = 0; k < values.size(); ++k) total[k] += values[k];
            if (++summed < hours) continue;
            text << year << " " << month << " " << day << " " << hour;
            for (double v : total) text << " " << (sum ? v : v / hours);
            text << "\n";
            total.assign(total.size(), 0.0);
            summed = 0;
        }
        writeFile(dir.file(std::string(name) + "_" + std::to_string(hours) + "h.txt"), text.str());
    }
}

void writeThreeHourStations(const korvo_test::TempDir& dir) { writeStationsOfHours(dir, 3); }

// The run of the base with `edits` from 1 to `endDay` March in a directory
// of its own; the named files of its output go into `dir` as the state a
// variant starts from.
void copyStateOfEarlierRun(const korvo_test::TempDir& dir, const Edits& edits, int endDay,
                           const std::vector<std::string>& files) {
    korvo_test::TempDir earlier;
    std::string control = korvo_test::editedControl(edits);
    korvo_test::replaceOnce(control, "14     end day", std::to_string(endDay) + "      end day");
    korvo_test::writeMatrixRun(earlier, control);
    const korvo_test::Outcome run = korvo_test::runKorvo(earlier.path(), "run.ctl");
    ASSERT_EQ(run.status, 0) << run.console;
    for (const std::string& name : files) writeFile(dir.file(name), readFile(earlier.file("output/" + name)));
}

// The warm-start file of the base after 1 to 3 March.
void writeBaseWarmStartFile(const korvo_test::TempDir& dir) { copyStateOfEarlierRun(dir, {}, 3, {"storage.ftz"}); }

// Dynamic glaciers (11) with snow in the forest canopy (interception 21).
Edits glacierAndCanopySnow() { return dynamicGlacier(11) + interceptionMethod(21); }

// The land use of writeForestOnGlaciers.
const Edits kForestOnGlaciers = {
    {"standard_grids", "landuse.asc     landuse              1", "landuse_forest_on_glaciers.asc  landuse  1"}};

// The state of glacierAndCanopySnow() after 1 to 5 March: the warm-start
// file, the glaciers' firn stack, mass balances and snow on the glaciers,
// the interception storages and the canopy's snow load, albedo and age.
void writeGlacierAndCanopyState(const korvo_test::TempDir& dir) {
    copyStateOfEarlierRun(dir, glacierAndCanopySnow(), 5,
                          {"storage.ftz", "firnstack.asc", "gmb.asc", "gmbold.asc", "solid_on_glacier.asc",
                           "liquid_on_glacier.asc", "total_on_glacier.asc", "si.asc", "si_Layer_1.asc",
                           "si_Layer_2.asc", "canopy_load.asc", "canopy_albedo.asc", "canopy_snow_age.asc"});
}

// A text grid of `columns` x `rows` cells of `cellSize` [m] from the lower
// left corner (x, y) [m], each cell's value by its row and column from the
// north-west (from 1).
template <class Value>
std::string textGrid(int columns, int rows, double x, double y, double cellSize, Value value) {
    std::ostringstream text;
    text.precision(10);
    text << "ncols " << columns << "\nnrows " << rows << "\nxllcorner " << x << "\nyllcorner " << y << "\ncellsize "
         << cellSize << "\nnodata_value -9999\n";
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= columns; ++c) text << (c > 1 ? " " : "") << value(r, c);
        text << "\n";
    }
    return text.str();
}

// The same on the catchment's geometry (30 x 25 cells of 200 m).
template <class Value>
std::string catchmentGrid(Value value) {
    return textGrid(30, 25, 600000, 5200000, 200, value);
}

// The same as a binary grid of single floats (little endian): the six
// values of the geometry, six of its statistics (here 0), then the rows.
template <class Value>
std::string catchmentFloatGrid(Value value) {
    std::vector<double> values = {30, 25, 600000, 5200000, 200, -9999, 0, 0, 0, 0, 0, 0};
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 30; ++c) values.push_back(value(r, c));
    std::string bytes;
    for (double v : values) {
        const float single = static_cast<float>(v);
        std::uint32_t bits = 0;
        std::memcpy(&bits, &single, sizeof bits);
        for (int b = 0; b < 4; ++b) bytes += static_cast<char>((bits >> (8 * b)) & 0xff);
    }
    return bytes;
}

// The mean of the five stations' precipitation of each day [mm].
std::vector<double> dailyStationPrecipitation() {
    std::vector<double> means;
    const std::vector<std::string> lines =
        korvo_test::splitLines(readFile(korvo_test::matrixDirectory() + "/precipitation.txt"));
    for (std::size_t i = 5; i < lines.size(); ++i) {
        std::istringstream row(lines[i]);
        int date[4] = {};
        if (!(row >> date[0] >> date[1] >> date[2] >> date[3])) continue;
        double sum = 0.0;
        int count = 0;
        for (double v; row >> v; ++count) sum += v;
        means.push_back(count > 0 ? sum / count : 0.0);
    }
    return means;
}

// The precipitation of the 14 days as grids listed for method 9, made from
// the stations' daily mean m [mm], more towards the east: text grids of the
// catchment's geometry (T), binary float grids (B), radar images (G) of 9 x 8
// pixels of 1000 m from (599000, 5199000) whose pixel values v give
// 0.1 exp(0.1 v) [mm], and text grids of 400 m cells from (599800, 5199800)
// resampled onto the model's (C); on the days of "-" the list holds -9999
// and the grid before holds. The wet days 1 to 7 take every kind. The
// precipitation is scaled per cell by ScalingGrid_precipitation (0.88 in the
// north to 1.12 in the south).
void writePrecipitationGrids(const korvo_test::TempDir& dir) {
    const std::vector<double> mean = dailyStationPrecipitation();
    ASSERT_EQ(mean.size(), 14u);
    const std::string kinds = "T-BGC-GTB-CGTB";
    std::string list =
        "precipitation [mm per day] as grids\nYYYY MM DD HH 1000\nYYYY MM DD HH 599000\nYYYY MM DD HH 5199000\n"
        "YYYY MM DD HH grid\n";
    for (int day = 1; day <= 14; ++day) {
        const double m = mean[static_cast<std::size_t>(day - 1)];
        const auto eastward = [m](int, int c) { return m * (0.7 + 0.02 * c); };
        const std::string stem = "precipitation_" + std::to_string(day);
        std::string name;
        switch (kinds[static_cast<std::size_t>(day - 1)]) {
            case 'T':
                name = stem + ".asc";
                writeFile(dir.file(name), catchmentGrid(eastward));
                break;
            case 'B':
                name = stem + ".bin";
                writeFile(dir.file(name), catchmentFloatGrid(eastward));
                break;
            case 'C':
                name = stem + "_coarse.asc";
                writeFile(dir.file(name),
                          textGrid(16, 14, 599800, 5199800, 400, [m](int, int c) { return m * (0.7 + 0.04 * c); }));
                break;
            case 'G': {
                name = stem + ".gif";
                gif_test::Pixels pixels;
                for (int r = 1; r <= 8; ++r)
                    for (int c = 1; c <= 9; ++c) {
                        const double v = m * (0.7 + 0.1 * c) / 0.1;
                        pixels.push_back(v <= 1.0 ? 0 : static_cast<std::uint8_t>(std::lround(10.0 * std::log(v))));
                    }
                writeFile(dir.file(name),
                          gif_test::screen(9, 8) + gif_test::image(9, 8, 8, gif_test::lzw(pixels, 8)) + ";");
                break;
            }
            default:
                name = "-9999";
        }
        list += "2020 3 " + std::to_string(day) + " 24 " + name + "\n";
    }
    writeFile(dir.file("precipitation_list.txt"), list);
    writeFile(dir.file("precipitation_scaling.asc"), catchmentGrid([](int r, int) { return 0.87 + 0.01 * r; }));
}

// The monthly scenario grids of the radiation (a factor, 0.9 in the west to
// 1.05 in the east) and of the humidity (an addend [1/1], 0.05 in the north
// to -0.05 in the south).
void writeScenarioGrids(const korvo_test::TempDir& dir) {
    writeFile(dir.file("radiation_scenario.asc"), catchmentGrid([](int, int c) { return 0.895 + 0.005 * c; }));
    writeFile(dir.file("humidity_scenario.asc"), catchmentGrid([](int r, int) { return 0.05 - 0.004 * (r - 1); }));
}

// The twelve monthly grid files of scenario method 5 or 6: the same file in
// every month.
std::string monthlyScenarioGrids(const std::string& file) {
    std::string lines;
    for (int month = 1; month <= 12; ++month) lines += file + "\n";
    return lines;
}

// The daily temperature regression of temperature_regression.txt as a
// binary file (records of four little-endian int32, year to hour, and the
// eleven coefficients as little-endian doubles), without a trend plane
// (c0 -9999).
void writeBinaryRegression(const korvo_test::TempDir& dir) {
    const std::vector<std::string> lines =
        korvo_test::splitLines(readFile(korvo_test::matrixDirectory() + "/temperature_regression.txt"));
    std::string bytes;
    const auto put = [&bytes](const void* value, std::size_t size) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, value, size);
        for (std::size_t b = 0; b < size; ++b) bytes += static_cast<char>((bits >> (8 * b)) & 0xff);
    };
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::istringstream row(lines[i]);
        std::int32_t date[4] = {};
        double coefficients[11] = {};
        if (!(row >> date[0] >> date[1] >> date[2] >> date[3])) continue;
        for (double& c : coefficients) row >> c;
        coefficients[8] = -9999.0;
        for (std::int32_t d : date) put(&d, sizeof d);
        for (double c : coefficients) put(&c, sizeof c);
    }
    writeFile(dir.file("temperature_regression.bin"), bytes);
}

// The wind and humidity station files with a gap: a column of the station
// network's number before the values (AdditionalColumns=1), the Ridge
// station's wind missing from 4 to 6 March, the Outlet's humidity on
// 9 March, and no humidity at all on 11 March.
void writeStationsWithGaps(const korvo_test::TempDir& dir) {
    for (const char* name : {"wind", "humidity"}) {
        const std::vector<std::string> lines =
            korvo_test::splitLines(readFile(korvo_test::matrixDirectory() + "/" + name + ".txt"));
        std::string text = lines[0] + "\n";
        for (std::size_t i = 1; i < lines.size(); ++i) {
            std::istringstream row(lines[i]);
            std::vector<std::string> words;
            for (std::string w; row >> w;) words.push_back(w);
            if (words.size() < 5) continue;
            words.insert(words.begin() + 4, i < 5 ? "network" : "7");
            if (i >= 5) {
                const int day = std::stoi(words[2]);
                if (std::string(name) == "wind" && day >= 4 && day <= 6) words.back() = "-9999";
                if (std::string(name) == "humidity" && day == 9) words[5] = "-9999";
                if (std::string(name) == "humidity" && day == 11)
                    for (std::size_t k = 5; k < words.size(); ++k) words[k] = "-9999";
            }
            for (std::size_t k = 0; k < words.size(); ++k) text += (k > 0 ? " " : "") + words[k];
            text += "\n";
        }
        writeFile(dir.file(std::string(name) + "_gaps.txt"), text);
    }
    writeBinaryRegression(dir);
}

// The scenario lines of an interpolation section in place of "no scenarios".
Edit scenario(const std::string& section, const std::string& lines) {
    return {section, "0      no scenarios\n", "1      scenarios\n" + lines};
}

// The air pressure [hPa] at the five stations, by their elevation in the
// standard atmosphere, the same every day.
void writeAirPressureStations(const korvo_test::TempDir& dir) {
    const double elevations[] = {418, 664, 904, 1231, 1522};
    std::string values;
    for (double z : elevations) values += " " + std::to_string(1013.25 * std::pow(1.0 - 0.0065 * z / 288.15, 5.255));
    const std::vector<std::string> head =
        korvo_test::splitLines(readFile(korvo_test::matrixDirectory() + "/temperature.txt"));
    std::string text =
        "air pressure [hPa] at the stations\n" + head[1] + "\n" + head[2] + "\n" + head[3] + "\n" + head[4] + "\n";
    for (int day = 1; day <= 14; ++day) text += "2020 3 " + std::to_string(day) + " 24" + values + "\n";
    writeFile(dir.file("air_pressure.txt"), text);
}

// The debris on the glaciers (a factor of the ice melt: 0.6 in the north
// to 1.08 in the south) and the snow surface temperature [degC] (-4 in the
// west to -1.1 in the east).
void writeGlacierSurfaceGrids(const korvo_test::TempDir& dir) {
    writeFile(dir.file("debris.asc"), catchmentGrid([](int r, int) { return 0.58 + 0.02 * r; }));
    writeFile(dir.file("surface_temperature.asc"), catchmentGrid([](int, int c) { return -4.1 + 0.1 * c; }));
}

// The catchment's land use with forest (30, a canopy and an understorey) on
// the glacier cells: three of them partly glacierised (0.6), one whole.
void writeForestOnGlaciers(const korvo_test::TempDir& dir) {
    const auto cells = [](const char* file) {
        std::istringstream lines(readFile(korvo_test::matrixDirectory() + "/" + file));
        std::string line;
        for (int k = 0; k < 6; ++k) std::getline(lines, line);
        std::vector<double> values;
        for (double v; lines >> v;) values.push_back(v);
        return values;
    };
    const std::vector<double> landuse = cells("landuse.asc"), glacier = cells("glacierized_cells.asc");
    writeFile(dir.file("landuse_forest_on_glaciers.asc"), catchmentGrid([&](int r, int c) {
                  const std::size_t k = static_cast<std::size_t>((r - 1) * 30 + c - 1);
                  return glacier.at(k) > 0.0 ? 30.0 : landuse.at(k);
              }));
}

// The gauged levels of the lake (5 and 10 March) in the list layout of
// fixed columns: year from column 22, month 27, day 30, hour 33, the level
// [m a.s.l.] from column 39; lines 2 and 3 are passed over.
void writeFixedColumnLakeLevels(const korvo_test::TempDir& dir) {
    writeFile(dir.file("lake_levels_fixed.txt"),
              "water level of the lake (SP 1) [m a.s.l.], gauged\nstation           year  mo dy hh     level\n"
              "-----------------------------------------------\n"
              "lake gauge 1       xx 2020 03 05 24    637.80\n"
              "lake gauge 1       xx 2020 03 10 24    637.70\n");
}

// What a variant needs before its run beyond the edited control file.
enum class Kind {
    Run,               // one run
    NetcdfInput,       // a run writing the temperature as netCDF first, whose records the variant reads
    SplitRun,          // also run as 1 to 6 March and 7 to 14 March warm-started from the first half
    SplitRunWithinDay  // hourly, also run as 1 March to noon of 3 March and its afternoon
};

bool splitRun(Kind kind) { return kind == Kind::SplitRun || kind == Kind::SplitRunWithinDay; }

struct Variant {
    const char* name;
    const char* reaches;
    Edits edits;
    const char* fault = nullptr;  // a known fault that keeps the variant out for now
    Kind kind = Kind::Run;
    // What the variant's outputs must show beyond its record, read from its
    // output directory (ending in "/").
    void (*check)(const std::string& output) = nullptr;
    // Input files of the variant beyond the catchment's, written into the
    // run's directory before the run.
    void (*inputs)(const korvo_test::TempDir&) = nullptr;
};

// The per-cell values of a labelled list of the warm-start file's soil
// section ("(cell values of <label>)"), one per model cell in row order.
std::vector<double> warmStartCells(const std::string& output, const std::string& label) {
    const std::string warm = readFile(output + "storage.ftz");
    const std::size_t at = warm.find("(cell values of " + label + ")");
    EXPECT_NE(at, std::string::npos) << label;
    std::vector<double> values;
    if (at == std::string::npos) return values;
    const std::size_t start = warm.find('\n', at) + 1;
    std::istringstream line(warm.substr(start, warm.find('\n', start) - start));
    for (double v; line >> v;) values.push_back(v);
    return values;
}

// With permafrost the field capacity of the root zone follows the root
// depth of layer 1, which the thaw depth cuts and the day's land use sets
// again: in every forest cell (a canopy of 1.0 m over an understorey of
// 0.3 m in March) it is its soil's field capacity [vol-%] x 10 x that
// depth [m], where the depth is not 0 (frozenRootZoneHoldsNoCapacity
// checks a depth of 0); and every value is one a warm start reads back (0
// or from 1e-6 mm).
void fieldCapacityFollowsLayerOne(const std::string& output) {
    const std::vector<double> nfk = warmStartCells(output, "available_soil_moisture");
    const std::vector<double> depth = warmStartCells(output, "root_depth1");
    korvo_test::water_balance::Catchment catchment(korvo_test::matrixDirectory(), 25, 30, 40.0);
    const korvo_test::water_balance::Values soil =
        korvo_test::water_balance::textGrid(korvo_test::matrixDirectory() + "/soil.asc", catchment.cellCount);
    const korvo_test::water_balance::Values landuse =
        korvo_test::water_balance::textGrid(korvo_test::matrixDirectory() + "/landuse.asc", catchment.cellCount);
    const double fieldCapacity[] = {0.0, 15.0, 25.0, 30.0};  // [vol-%] of soils 1 to 3
    ASSERT_EQ(nfk.size(), depth.size());
    std::size_t cell = 0, cut = 0;
    for (std::size_t k = 0; k < catchment.cellCount; ++k) {
        if (catchment.zone(k) == 0) continue;
        ASSERT_LT(cell, nfk.size());
        const double n = nfk[cell], d = depth[cell];
        ++cell;
        EXPECT_TRUE(n == 0.0 || (n >= 1e-6 && n <= 1e5)) << "model cell " << cell - 1 << ": " << n;
        if (landuse[k] != 30.0 || catchment.lake[k] > -9999.0 || !(d > 0.0)) continue;
        cut += d < 1.0;
        const double expected = fieldCapacity[static_cast<int>(soil[k])] * 10.0 * d;
        EXPECT_NEAR(n, expected, 1e-9 * expected) << "model cell " << cell - 1 << ", root depth " << d;
    }
    EXPECT_EQ(cell, nfk.size());
    // The last step's thaw depth cuts the root zone of 42 forest cells (the
    // others lie under snow, where the thaw depth is 0 again).
    EXPECT_GT(cut, 30u);
}

// With permafrost a soil frozen to the surface (root depth of layer 1 cut
// to a thaw depth of 0, under snow above 1200 m) holds no field capacity in
// its root zone at the end.
void frozenRootZoneHoldsNoCapacity(const std::string& output) {
    const std::vector<double> nfk = warmStartCells(output, "available_soil_moisture");
    const std::vector<double> depth = warmStartCells(output, "root_depth1");
    ASSERT_EQ(nfk.size(), depth.size());
    std::size_t frozen = 0;
    for (std::size_t cell = 0; cell < depth.size(); ++cell) {
        if (depth[cell] != 0.0) continue;
        ++frozen;
        EXPECT_EQ(nfk[cell], 0.0) << "model cell " << cell;
    }
    EXPECT_GT(frozen, 10u);
}

// The cells under a canopy that the glacier evaluation of 10 March makes
// all glacier (the forest cells without glacier on which the snow forms a
// new glacier of the whole cell) sublimate no snow from a canopy after it:
// the canopy sublimation of the last day is 0 there.
void noCanopySublimationOnCellsTurnedGlacier(const std::string& output) {
    namespace wb = korvo_test::water_balance;
    const wb::Catchment catchment(korvo_test::matrixDirectory(), 25, 30, 40.0);
    const std::vector<double> fractions = warmStartCells(output, "GlacierizedCells");
    const wb::Values before =
        wb::textGrid(korvo_test::matrixDirectory() + "/glacierized_cells.asc", catchment.cellCount);
    const wb::Values landuse = wb::textGrid(korvo_test::matrixDirectory() + "/landuse.asc", catchment.cellCount);
    const wb::Values sublimation = wb::textGrid(output + "canopy_sublimation.asc", catchment.cellCount);
    std::size_t cell = 0, turned = 0;
    for (std::size_t k = 0; k < catchment.cellCount; ++k) {
        if (catchment.zone(k) == 0) continue;
        ASSERT_LT(cell, fractions.size());
        if (fractions[cell++] < 1.0 || before[k] >= 1.0 || landuse[k] != 30.0) continue;
        ++turned;
        EXPECT_EQ(sublimation[k], 0.0) << "cell " << k;
    }
    EXPECT_GT(turned, 0u);
}

// The days on which no station has any precipitation give none anywhere:
// the P-type option keeps the lapse rate from making rain out of a dry
// station (1 to 14 March: 6 March and 8 March on are dry).
void dryDaysStayDry(const std::string& output) {
    const auto rows = korvo_test::water_balance::tableWords(readFile(output + "precipitation_stat.txt"));
    ASSERT_EQ(rows.size(), 14u);
    for (const std::vector<std::string>& row : rows) {
        const int day = std::stoi(row.at(2));
        if (day != 6 && day < 8) continue;
        for (std::size_t k = 4; k < row.size(); ++k) EXPECT_EQ(std::stod(row[k]), 0.0) << "day " << day << ": " << k;
    }
}

// The evaluation of 4 March changed the glacier: the warm-start file at the
// end holds glacierized fractions other than those of the input grid.
void glacierEvaluationMovedTheFractions(const std::string& output) {
    const std::vector<double> fractions = warmStartCells(output, "GlacierizedCells");
    korvo_test::water_balance::Catchment catchment(korvo_test::matrixDirectory(), 25, 30, 40.0);
    const korvo_test::water_balance::Values input = korvo_test::water_balance::textGrid(
        korvo_test::matrixDirectory() + "/glacierized_cells.asc", catchment.cellCount);
    std::size_t cell = 0, moved = 0;
    for (std::size_t k = 0; k < catchment.cellCount; ++k) {
        if (catchment.zone(k) == 0) continue;
        ASSERT_LT(cell, fractions.size());
        moved += fractions[cell++] != input[k];
    }
    EXPECT_EQ(cell, fractions.size());
    EXPECT_GT(moved, 0u);
}

// The warm-start file carries the phenology's state: the grassland's
// forcing sum has grown above 0 in some cell.
void phenologyStateCarried(const std::string& output) {
    const std::vector<double> forcing = warmStartCells(output, "SumOfForcingUnits1");
    ASSERT_FALSE(forcing.empty());
    EXPECT_GT(*std::max_element(forcing.begin(), forcing.end()), 0.0);
}

// On 11 March no station has a humidity value: the interpolator keeps the
// grid of 10 March for the model, and the statistic shows those kept
// values (the catchment mean of 10 March), not the missing marker.
void keptHumidityShowsInItsStatistic(const std::string& output) {
    const auto rows = korvo_test::water_balance::tableWords(readFile(output + "humidity_stat.txt"));
    ASSERT_EQ(rows.size(), 14u);
    for (const std::vector<std::string>& row : rows) {
        ASSERT_GE(row.size(), 5u);
        EXPECT_GT(std::stod(row[4]), 0.0) << "day " << row[2];
    }
    EXPECT_EQ(std::stoi(rows[10][2]), 11);
    EXPECT_EQ(rows[10][4], rows[9][4]) << "the kept grid of 10 March";
}

// Every row of each lake's table closes its own balance: the volume of the
// row before + dV + Err is the row's volume (dV holds the volume a gauged
// level set); the row's area is the one flooded at the step's start (the
// lake's cells below the level of the row before, where no gauged level
// set another), and each term in mm is its m3 over that area: water that
// left a lake had an area to leave from.
void lakeTablesCloseTheirRows(const std::string& output) {
    const korvo_test::water_balance::Catchment catchment(korvo_test::matrixDirectory(), 25, 30, 40.0);
    const korvo_test::water_balance::Values elevation =
        korvo_test::water_balance::textGrid(output + "../elevation.asc", catchment.cellCount);
    for (const auto& [file, lake] : {std::pair<const char*, double>{"lake.txt", 1.0}, {"reservoir.txt", 2.0}}) {
        SCOPED_TRACE(file);
        const auto floodedArea = [&, lake = lake](double level) {
            double area = 0.0;
            for (std::size_t k = 0; k < catchment.cellCount; ++k)
                if (catchment.lake[k] == lake && elevation[k] < level) area += 40000.0;
            return area;
        };
        const std::string table = readFile(output + file);
        std::vector<std::string> names;
        std::istringstream head(table.substr(0, table.find('\n')));
        for (std::string word; std::getline(head, word, '\t');) names.push_back(word);
        const auto column = [&names](const std::string& name) {
            const auto at = std::find(names.begin(), names.end(), name);
            EXPECT_NE(at, names.end()) << name;
            return static_cast<std::size_t>(at - names.begin());
        };
        const std::size_t level = column("W[m]"), area = column("A[m2]"), volume = column("V[m3]"),
                          dv = column("dV[m3]"), err = column("Err[m3]"), assim = column("Assim[m3]");
        const auto rows = korvo_test::water_balance::tableWords(table);
        ASSERT_GT(rows.size(), 1u);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::vector<std::string>& row = rows[i];
            ASSERT_EQ(row.size(), names.size());
            const auto value = [&row](std::size_t k) { return std::stod(row[k]); };
            const std::string date = row[1] + "-" + row[2] + " " + row[3] + " h";
            if (i > 0) {
                EXPECT_NEAR(std::stod(rows[i - 1][volume]) + value(dv) + value(err), value(volume),
                            1e-9 * value(volume) + 1e-6)
                    << date;
                if (value(assim) == 0.0) {
                    EXPECT_EQ(value(area), floodedArea(std::stod(rows[i - 1][level]))) << date;
                }
            }
            for (const char* term : {"Qin", "Qout", "Irrig", "QGW", "ETR", "PREC", "dV", "Abstr", "Err", "Assim"}) {
                const double m3 = value(column(std::string(term) + "[m3]"));
                const double mm = value(column(std::string(term) + "[mm]"));
                if (value(area) > 0.0) {
                    EXPECT_NEAR(mm, m3 / value(area) * 1000.0, 1e-9 * std::fabs(mm) + 1e-12) << term << " " << date;
                } else {
                    EXPECT_EQ(m3, 0.0) << term << " " << date << ": water of a lake without area";
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// What the variants of the balance check and of the options not reached
// before need (the block of rows "Balance-checked options" below).

// Steps of `hours` hours over 1 to 3 March from the station files of
// writeStationsOfHours: every submodel on that step, the exposure
// correction and the routing in one sub-interval per hour.
Edits stepsOfHours(int hours) {
    const std::string h = std::to_string(hours), suffix = "_" + h + "h.txt ";
    const auto padded = [](std::string word, std::size_t width) {
        word.resize(std::max(width, word.size()), ' ');
        return word;
    };
    return {{"model_time", "24     start hour", padded(h, 7) + "start hour"},
            {"model_time", "14     end day", "3      end day"},
            {"", "1440   time step [min]", padded(std::to_string(60 * hours), 7) + "time step [min]"},
            {"", "temperature.txt\n", "temperature" + suffix.substr(0, suffix.size() - 1) + "\n"},
            {"", "precipitation.txt\n", "precipitation" + suffix.substr(0, suffix.size() - 1) + "\n"},
            {"", "radiation.txt\n", "radiation" + suffix.substr(0, suffix.size() - 1) + "\n"},
            {"", "humidity.txt\n", "humidity" + suffix.substr(0, suffix.size() - 1) + "\n"},
            {"", "wind.txt\n", "wind" + suffix.substr(0, suffix.size() - 1) + "\n"},
            {"global_radiation", "24.0   scaling factor: W/m2 as mean of the day to Wh/m2 per day",
             padded(h + ".0", 7) + "scaling factor: W/m2 as mean of the step to Wh/m2"},
            {"radiation_correction", "24     sub-intervals per day (hours)", padded(h, 7) + "sub-intervals per step"},
            {"routing_model", "1 5000 20 24 ", "1 5000 20 " + padded(h, 3)},
            {"routing_model", "observed_discharge.txt ", "observed_discharge" + suffix}};
}

void writeTwelveHourStations(const korvo_test::TempDir& dir) { writeStationsOfHours(dir, 12); }

// The station temperatures of the matrix's file `from` `kelvin` warmer in
// the file `to` (the header lines as they are).
void writeWarmerTemperature(const korvo_test::TempDir& dir, const std::string& from, const std::string& to,
                            double kelvin) {
    const std::vector<std::string> lines = korvo_test::splitLines(readFile(korvo_test::matrixDirectory() + "/" + from));
    std::ostringstream text;
    text.precision(10);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::istringstream row(lines[i]);
        int date[4] = {};
        if (i < 5 || !(row >> date[0] >> date[1] >> date[2] >> date[3])) {
            text << lines[i] << "\n";
            continue;
        }
        text << date[0] << " " << date[1] << " " << date[2] << " " << date[3];
        for (double v; row >> v;) text << " " << v + kelvin;
        text << "\n";
    }
    writeFile(dir.file(to), text.str());
}

// The hourly temperatures of 1 to 3 March 10 K warmer
// (temperature_hourly_warm.txt): the ridge's glacier melts its ice on 2 and
// 3 March.
void writeWarmHourlyTemperature(const korvo_test::TempDir& dir) {
    writeWarmerTemperature(dir, "temperature_hourly.txt", "temperature_hourly_warm.txt", 10.0);
}

// The station temperatures of the hot spell (kHotSpell): those of the warm
// spell 8 K warmer.
void writeHotTemperature(const korvo_test::TempDir& dir) {
    writeWarmerTemperature(dir, "temperature_warm.txt", "temperature_hot.txt", 8.0);
}

// The grids of writeGlacierSurfaceGrids under the hot spell (kHotSpell).
void writeGlacierSurfaceGridsAndHotTemperature(const korvo_test::TempDir& dir) {
    writeGlacierSurfaceGrids(dir);
    writeHotTemperature(dir);
}

// The run of the variant whose output directory is `output` made again in
// a directory of its own with its control file edited (each `from` replaced
// once by `to`); returns the content of the named output files.
std::vector<std::string> rerunWith(const std::string& output,
                                   const std::vector<std::pair<std::string, std::string>>& edits,
                                   const std::vector<std::string>& files) {
    const std::filesystem::path directory = std::filesystem::path(output).parent_path().parent_path();
    korvo_test::TempDir again;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.is_regular_file())
            std::filesystem::copy_file(entry.path(), again.file(entry.path().filename().string()));
    std::filesystem::create_directory(again.file("output"));
    std::string control = readFile(again.file("run.ctl"));
    for (const auto& [from, to] : edits) korvo_test::replaceOnce(control, from, to);
    writeFile(again.file("run.ctl"), control);
    const korvo_test::Outcome run = korvo_test::runKorvo(again.path(), "run.ctl");
    EXPECT_EQ(run.status, 0) << run.console;
    std::vector<std::string> contents;
    for (const std::string& name : files) contents.push_back(readFile(again.file("output/" + name)));
    return contents;
}

// One column of a table's rows (tableWords) as numbers.
std::vector<double> tableColumn(const std::string& table, std::size_t column) {
    std::vector<double> values;
    for (const std::vector<std::string>& row : korvo_test::water_balance::tableWords(table))
        values.push_back(std::stod(row.at(column)));
    return values;
}

// The melt [mm] of subbasin 2 (the glacier's) in a daily table of the
// subbasins from day `firstDay` of March on.
double subbasin2FromDay(const std::string& table, int firstDay) {
    double sum = 0.0;
    for (const std::vector<std::string>& row : korvo_test::water_balance::tableWords(table))
        if (std::stoi(row.at(2)) >= firstDay) sum += std::stod(row.at(5));
    return sum;
}

// The ice of the glacier (subbasin 2) melts within the balance check's
// second half (7 to 14 March), so that the check books ice melt.
void iceMeltsWithinTheCheckedHalf(const std::string& output) {
    EXPECT_GT(subbasin2FromDay(readFile(output + "qice_stat.txt"), 7), 0.01);
}

// The ice melts within the checked half (iceMeltsWithinTheCheckedHalf), and
// the debris grid lessens its ice melt against the same run without it.
void debrisLessensIceMeltWithinTheCheckedHalf(const std::string& output) {
    iceMeltsWithinTheCheckedHalf(output);
    const std::string debris = readFile(output + "qice_stat.txt");
    const std::string bare = rerunWith(output,
                                       {{"debris.asc  debris_on_glaciers  1\n", ""},
                                        {"14     number of standard grids", "13     number of standard grids"}},
                                       {"qice_stat.txt"})[0];
    EXPECT_LT(subbasin2FromDay(debris, 1), 0.95 * subbasin2FromDay(bare, 1));
    EXPECT_GT(subbasin2FromDay(debris, 1), 0.5 * subbasin2FromDay(bare, 1));
}

// The wind deposits snow only: the rain the cells receive (subbasin sums
// of each day) is that of the same weather without deposition (an index of
// 0 everywhere), to the table's 3 decimals, in the daily step whose night
// part snows and whose day part may rain; the snowfall is raised.
void depositionRaisesNoRain(const std::string& output) {
    const std::string rain = readFile(output + "rain_stat.txt");
    const std::vector<std::string> without =
        rerunWith(output,
                  {{"deposition_index.asc  deposition_index  1",
                    "none  deposition_index  readcode = 0   defaultValue = 0   fillcode = 0"}},
                  {"rain_stat.txt", "snowfall_stat.txt"});
    const auto deposited = korvo_test::water_balance::tableWords(rain);
    const auto undeposited = korvo_test::water_balance::tableWords(without[0]);
    ASSERT_EQ(deposited.size(), 14u);
    ASSERT_EQ(undeposited.size(), deposited.size());
    double rainfall = 0.0;
    for (std::size_t d = 0; d < deposited.size(); ++d) {
        ASSERT_EQ(undeposited[d].size(), deposited[d].size());
        for (std::size_t k = 4; k < deposited[d].size(); ++k) {
            EXPECT_NEAR(std::stod(deposited[d][k]), std::stod(undeposited[d][k]), 1e-3) << "day " << d + 1 << ": " << k;
            rainfall += std::stod(deposited[d][k]);
        }
    }
    EXPECT_GT(rainfall, 1.0);
    const auto sum = [](const std::string& table) {
        double total = 0.0;
        for (const std::vector<std::string>& row : korvo_test::water_balance::tableWords(table))
            for (std::size_t k = 4; k < row.size(); ++k) total += std::stod(row[k]);
        return total;
    };
    EXPECT_GT(sum(readFile(output + "snowfall_stat.txt")), 1.05 * sum(without[1]));
}

// The ice of the glacier (subbasin 2) melts on 3 March, the second half of
// the balance check, and its outflow store holds water at the end.
void iceMeltsOnTheLastDay(const std::string& output) {
    double lastDay = 0.0;
    for (const std::vector<std::string>& row :
         korvo_test::water_balance::tableWords(readFile(output + "qice_stat.txt")))
        if (std::stoi(row.at(2)) == 3) lastDay += std::stod(row.at(5));
    EXPECT_GT(lastDay, 0.01);
}

// The pipe's cap (TargetCap 0.55 m3/s) binds partly: against the same run
// without a cap and with a cap that lets nothing through (0.0001), the
// discharge below the reservoir (subbasin 1) lies between the two every day
// and strictly between on some, so the pipe takes less than its rule but
// not nothing. The flow at the target (the river below the reservoir, which
// the pipe does not change) lies above the cap in the warm-up and on
// 1 March (the pipe delivers nothing, as with the cap of 0.0001) and
// between 0.50 and 0.55 m3/s from 2 to 4 March (it delivers the difference
// to the cap, about 0.03 of its rule's 0.05 m3/s): on 2 March, up to which
// the two capped runs share their history, a pipe that delivered nothing
// where its cap binds partly would give the discharge of the run with the
// cap of 0.0001.
void targetCapBindsPartly(const std::string& output) {
    const std::string capped = "TargetCap = 0.55\n";
    const std::vector<double> cap = tableColumn(readFile(output + "routed_discharge.txt"), 4);
    const std::vector<double> none =
        tableColumn(rerunWith(output, {{capped, "TargetCap = 100\n"}}, {"routed_discharge.txt"})[0], 4);
    const std::vector<double> all =
        tableColumn(rerunWith(output, {{capped, "TargetCap = 0.0001\n"}}, {"routed_discharge.txt"})[0], 4);
    ASSERT_EQ(cap.size(), 14u);
    ASSERT_EQ(none.size(), cap.size());
    ASSERT_EQ(all.size(), cap.size());
    int between = 0;
    for (std::size_t d = 0; d < cap.size(); ++d) {
        EXPECT_LE(none[d], cap[d]) << "day " << d + 1;
        EXPECT_LE(cap[d], all[d]) << "day " << d + 1;
        between += none[d] < cap[d] && cap[d] < all[d];
    }
    EXPECT_GE(between, 5);
    // Far beyond the printed 5 decimals from either side.
    EXPECT_GT(cap[1] - none[1], 1e-3);
    EXPECT_GT(all[1] - cap[1], 1e-3);
}

// The correction of the station values with the refit of the precipitation
// regression raises the precipitation against the same run without the
// correction. The precipitation statistic is made when the interpolator
// makes its grid: it shows a correction of the station values (station
// mode), not one of the grid after the interpolation (grid mode, which the
// regional superposition would switch on).
void stationModeRefitsTheRegression(const std::string& output) {
    const std::vector<double> station = tableColumn(readFile(output + "precipitation_stat.txt"), 8);
    const std::vector<double> without =
        tableColumn(rerunWith(output, {{"1      do it", "0      do it"}}, {"precipitation_stat.txt"})[0], 8);
    ASSERT_EQ(station.size(), 14u);
    ASSERT_EQ(without.size(), station.size());
    double sums[2] = {};
    for (std::size_t d = 0; d < station.size(); ++d) {
        EXPECT_GE(station[d], without[d]) << "day " << d + 1;
        sums[0] += station[d];
        sums[1] += without[d];
    }
    EXPECT_GT(sums[0], 1.02 * sums[1]);
}

// A standard precipitation grid of 2 mm a day that the under-catch
// correction raises in every step: on the last day (14 March) every cell
// holds 2 mm times the factor of that day's wind w [m/s] alone (rain 1.05 +
// 0.02 w, snow 1.2 + 0.1 w), not the factors of the days before multiplied
// up (2.1, 2.205, 2.315 mm after one, two and three calm days of rain).
void standardPrecipitationCorrectedOncePerDay(const std::string& output) {
    namespace wb = korvo_test::water_balance;
    const wb::Catchment catchment(korvo_test::matrixDirectory(), 25, 30, 40.0);
    const wb::Values precipitation = wb::textGrid(output + "precipitation.asc", catchment.cellCount);
    const wb::Values wind = wb::textGrid(output + "wind.asc", catchment.cellCount);
    std::size_t cells = 0, rain = 0;
    for (std::size_t k = 0; k < catchment.cellCount; ++k) {
        if (catchment.zone(k) == 0) continue;
        ++cells;
        const double factor = precipitation[k] / 2.0, w = wind[k];
        const bool isRain = std::fabs(factor - (1.05 + 0.02 * w)) < 1e-12;
        const bool isSnow = std::fabs(factor - (1.2 + 0.1 * w)) < 1e-12;
        EXPECT_TRUE(isRain || isSnow) << "cell " << k << ": " << precipitation[k] << " mm at " << w << " m/s";
        rain += isRain;
    }
    EXPECT_GT(cells, 0u);
    EXPECT_GT(rain, 0u);  // it rains on some cells that day
}

// A run whose only temperature is the one at 14 h: the exposure correction
// corrects that one (it has no "temperature"), and its corrected temperature
// (the grid of the last step) is what the evapotranspiration, the snow and
// the interception read: it exists, follows the 14 h temperature within a few
// K and differs from it in some cells.
void exposureCorrectsTheTemperatureAt14h(const std::string& output) {
    namespace wb = korvo_test::water_balance;
    const wb::Catchment catchment(korvo_test::matrixDirectory(), 25, 30, 40.0);
    const wb::Values at14h = wb::textGrid(output + "temperature.asc", catchment.cellCount);
    const wb::Values corrected = wb::textGrid(output + "corr_temperature.asc", catchment.cellCount);
    ASSERT_EQ(at14h.size(), corrected.size());
    std::size_t cells = 0, changed = 0;
    for (std::size_t k = 0; k < catchment.cellCount; ++k) {
        if (catchment.zone(k) == 0) continue;
        ++cells;
        EXPECT_LT(std::fabs(corrected[k] - at14h[k]), 10.0) << "cell " << k;
        changed += std::fabs(corrected[k] - at14h[k]) > 1e-6;
    }
    EXPECT_GT(cells, 0u);
    EXPECT_GT(changed, 0u);
}

// The lake (SP 1) stands above its rule table (whose last row is 88000 m3
// and 0.01 m3/s) the whole run and releases more than the last row gives:
// the release continues along the table's last slope.
void lakeSpillsAboveItsRuleTable(const std::string& output) {
    const std::string table = readFile(output + "lake.txt");
    const std::vector<double> volume = tableColumn(table, 6), release = tableColumn(table, 12);
    ASSERT_EQ(volume.size(), 14u);
    ASSERT_EQ(release.size(), volume.size());
    for (std::size_t d = 0; d < volume.size(); ++d) {
        EXPECT_GT(volume[d], 88000.0) << "day " << d + 1;
        EXPECT_GT(release[d], 0.01) << "day " << d + 1;
    }
}

// The output of the write codes and statistic codes of OutputCodesYearEnd
// over 30 December to 2 January.
void writesByTheirCodes(const std::string& output) {
    const auto exists = [&output](const std::string& name) { return std::filesystem::exists(output + name); };
    // Temperature 2187: the yearly grid under a dated name, the daily means,
    // the minimum but no maximum, the mean over the vegetation period.
    EXPECT_TRUE(exists("temperature_20201231.024"));
    EXPECT_FALSE(exists("temperature_20210102.024"));
    for (const char* day : {"2012.30m", "2012.31m", "2101.01m", "2101.02m"})
        EXPECT_TRUE(exists("temperature_" + std::string(day))) << day;
    EXPECT_TRUE(exists("temperature.min"));
    EXPECT_FALSE(exists("temperature.max"));
    EXPECT_TRUE(exists("temperature_0021_vegper.mit"));
    // Radiation 296: the monthly grid under a dated name, the maximum, and
    // no sum or mean (tens 9 accumulates only).
    EXPECT_TRUE(exists("radiation_20201231.024"));
    EXPECT_TRUE(exists("radiation.max"));
    EXPECT_FALSE(exists("radiation.min"));
    for (const auto& entry : std::filesystem::directory_iterator(output)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("radiation", 0) != 0) continue;
        EXPECT_TRUE(name.find(".sum") == std::string::npos && name.find(".mit") == std::string::npos) << name;
    }
    // Humidity 4: the grid of the last step of the day.
    EXPECT_TRUE(exists("humidity.asc"));
    // Statistics of two steps a row: two rows of four days.
    for (const char* table : {"temperature_stat.txt", "humidity_stat.txt", "wind_stat.txt"})
        EXPECT_EQ(korvo_test::water_balance::tableWords(readFile(output + table)).size(), 2u) << table;
    // Statistics of three steps a row: one row, and the run ends after the
    // first step of the second interval, which the log says (and of that
    // table only: two steps a row divide the four).
    EXPECT_EQ(korvo_test::water_balance::tableWords(readFile(output + "temperature_night_stat.txt")).size(), 1u);
    const std::string log = readFile(output + "../Korvo_Diag.xml");
    const std::string unfinished = "the run ends before the end of its interval of ";
    const std::size_t at = log.find(unfinished);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(unfinished, at + 1), std::string::npos) << log;
    const std::size_t line = log.rfind('\n', at) + 1;
    const std::string entry = log.substr(line, log.find('\n', at) - line);
    EXPECT_NE(entry.find("level=\"2\""), std::string::npos) << entry;  // a WARNING
    EXPECT_NE(entry.find("interval of 3 steps"), std::string::npos) << entry;
    EXPECT_NE(entry.find("temperature_night_stat.txt is not written, 1 steps of it were summed"), std::string::npos)
        << entry;
    // The point output of a grid the run does not have: its column holds -9999.
    for (const std::vector<std::string>& row : korvo_test::water_balance::tableWords(readFile(output + "stations.txt")))
        EXPECT_TRUE(std::find(row.begin(), row.end(), "-9999") != row.end());
}

// The text of the base control file from the line that starts with `first`
// up to the line that starts with `next` (a section with its comment).
std::string baseLinesBetween(const std::string& first, const std::string& next) {
    const std::string text = readFile(korvo_test::matrixDirectory() + "/base.ctl");
    const std::size_t from = text.find("\n" + first), to = text.find("\n" + next, from + 1);
    EXPECT_NE(from, std::string::npos) << first;
    EXPECT_NE(to, std::string::npos) << next;
    return from == std::string::npos || to == std::string::npos ? first : text.substr(from + 1, to - from);
}

// The crop in the line form of the land-use table, the grassland, the
// forest, its understorey and the lake's land use by dynamic phenology 1, 2,
// 3 and 4.
const Edits kLineFormAndDynamicPhenology = {
    {"landuse_table", baseLinesBetween("10 crop {", "20 grassland {"),
     "10 crop 0.22  120 120 110 100 80 60 50 50 60 80 100 120  1 100 220 366  0.5 1.0 4.0 0.5  "
     "0.02 0.03 0.2 0.02  0.3 0.5 0.9 0.3  0.2 0.3 0.6 0.2  1.0 3.45\n"},
    {"landuse_table", "20 grassland { method = VariableDayCount;",
     "20 grassland { method = DynamicPhenology_1; F* = 20; DP1_t1_dorm = 1; DP1_T_Bf = 0; JDReset_TStart = 330; "
     "maxStartJDforDP1 = 160;"},
    {"landuse_table", "JulDays = 1, 110, 170, 280, 366;", "JulDays = 1, -1, 170, 280, 366;"},
    {"landuse_table", "30 forest { method = VariableDayCount;",
     "30 forest { method = DynamicPhenology_2; F* = 20; DP1_t1_dorm = 1; DP1_T_Bf = 0; JDReset_TStart = 330; "
     "maxStartJDforDP1 = 160; DP2_t0_dorm = 300; DP2_t1_dorm = 60; DP2_T_Bf = 5; DP2_T_Bc = 2; DP2_Par_a = 100; "
     "DP2_Par_b = -0.01; DP2_Offset_1 = -3.4; DP2_Offset_2 = 12;"},
    {"landuse_table", "JulDays = 1, 110, 170, 280, 366;", "JulDays = 1, -1, 170, 280, 366;"},
    {"landuse_table", "35 forest_understorey { method = VariableDayCount;",
     "35 forest_understorey { method = DynamicPhenology_3; ForcingThreshold = 0 30 300 400 0; DP1_t1_dorm = 1; "
     "DP1_T_Bf = 0; JDReset_TStart = 330; maxStartJDforDP1 = 160;"},
    {"landuse_table", "90 water { method = VariableDayCount;",
     "90 water { method = DynamicPhenology_4; F* = 20; DP1_t1_dorm = 1; DP1_T_Bf = 0; JDReset_TStart = 330; "
     "maxStartJDforDP1 = 160; DP4_t0_dorm = 300; DP4_t1_dorm = 60; DP4_T0 = 5; DP4_T1 = 5; DP4_Par_a = 100; "
     "DP4_Par_b = -10; DP4_T_xylstop = 5; DP4_t_xs1 = 200; DP4_SPSLF = 4;"},
    {"landuse_table",
     "JulDays = 1, 366;\n  Albedo = 0.08 0.08; rsc = 0 0; rs_evaporation = 0 0;\n"
     "  LAI = 0 0; Z0 = 0.001 0.001; VCF = 0 0; RootDepth = 0 0;\n  AltDep = 0 0;",
     "JulDays = 1, -1, 366;\n  Albedo = 0.08 0.08 0.08; rsc = 0 0 0; rs_evaporation = 0 0 0;\n"
     "  LAI = 0 0 0; Z0 = 0.001 0.001 0.001; VCF = 0 0 0; RootDepth = 0 0 0;\n  AltDep = 0 0 0;"}};

// The under-catch correction with rain and snow factors growing with the
// wind.
const Edit kPrecipitationCorrectionWithWind = {
    "precipitation_correction",
    "0      do it\n0      limit temperature [degC]\n1.0    rain: factor at calm\n"
    "0.0    rain: factor increase per m/s of wind\n1.0    snow: factor at calm\n"
    "0.0    snow: factor increase per m/s of wind",
    "1      do it\n0.5    limit temperature [degC]\n1.05   rain: factor at calm\n"
    "0.02   rain: factor increase per m/s of wind\n1.2    snow: factor at calm\n"
    "0.1    snow: factor increase per m/s of wind"};

// The meteorological variable `name` taken out of the interpolation (its
// section, from its comment line `comment` to the next section's comment
// `next`) and given as a standard grid of the value `value` in its place.
Edits meteoAsStandardGrid(const std::string& name, const std::string& comment, const std::string& next,
                          const std::string& value, const std::string& more = "") {
    return withGrids({"none  " + name + "  readcode = 0   defaultValue = " + value + "   fillcode = 0" + more}) +
           Edits{{"meteo_data_count", "6\n", "5\n"},
                 {"meteo_names", name + "\n", ""},
                 {"", baseLinesBetween(comment, next), ""}};
}

const std::vector<Variant> kVariants = {
    {"Base",
     "temperature by an elevation regression fitted each day (10), precipitation, radiation and humidity by "
     "inverse distance weighting (1), wind by the nearest station (4), exposure correction 2 with shading every "
     "step, Penman-Monteith, interception 1, degree-day snow, static glacier, soil model 2 with infiltration, "
     "lakes, routing with channels, reservoir rules and abstractions, the spring as inflow, observed discharge, "
     "point output, assimilation of a snow survey",
     {}},
    {"MonthAndYearEnds",
     "the base over 30 December 2020 to 2 January 2021: the monthly and yearly sums, means, minima and maxima "
     "written at the end of December and of 2020, and the run going on into the new year",
     kYearEnd},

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
     "temperature from a daily regression file without a trend plane (2)",
     {interpolation("temperature", "2      method: elevation regression from a file\n\ntemperature_regression.txt\n")}},
    {"IdwAndRegressionFile",
     "temperature: inverse distance weighting and a regression file with a trend plane, half each (3)",
     {interpolation("temperature",
                    "3      method: idw and regression\ntemperature.txt\ntemperature_regression_plane.txt\n")}},
    {"Bilinear",
     "precipitation bilinear between the stations of a 4 x 3 mesh around the catchment (5)",
     {interpolation("precipitation", "5      method: bilinear\nprecipitation_mesh.txt\nnone\n")}},
    {"BilinearTwoFiles",
     "temperature bilinear of sea-level value and lapse rate, two station files on the mesh (6)",
     {interpolation("temperature",
                    "6      method: bilinear of two files\ntemperature_sea_level_mesh.txt\n"
                    "temperature_lapse_mesh.txt\nnone\n")}},
    {"Spline",
     "precipitation by the bicubic spline over the 4 x 3 station mesh (7)",
     {interpolation("precipitation", "7      method: spline\nprecipitation_mesh.txt\nnone\n")}},
    {"SplineTwoFiles",
     "temperature by splines of sea-level value and lapse rate, two station files on the mesh (8)",
     {interpolation("temperature",
                    "8      method: spline of two files\ntemperature_sea_level_mesh.txt\n"
                    "temperature_lapse_mesh.txt\nnone\n")}},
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
                    "0.002 -9999 -9999 P-type   no inversion\n")},
     nullptr,
     Kind::Run,
     dryDaysStayDry},
    {"IdwAnisotropic",
     "precipitation by inverse distance weighting over an anisotropy ellipse",
     {{"precipitation", "0      anisotropy slope [deg]\n1      anisotropy b/a",
       "30     anisotropy slope [deg]\n"
       "0.5    anisotropy b/a"}}},

    {"ReadGridsTextBinaryGifResampled",
     "precipitation read from grids (9): text, binary float and radar (GIF) grids in the list, rows of -9999 that "
     "keep the grid before, a grid of 400 m cells resampled; scaled per cell by ScalingGrid_precipitation; the "
     "under-catch correction of the grid (grid mode); the radiation by inverse distance weighting with the weight "
     "3; every output grid as binary floats",
     withGrids({"precipitation_scaling.asc  ScalingGrid_precipitation  1"}) +
         Edits{
             interpolation("precipitation",
                           "9      method: read from grids\nprecipitation_list.txt\n"
                           "0.1 0.1 250 0.1 0.1   radar pixel v: 0.1 exp(0.1 v) [mm]\n"),
             {"global_radiation", "2      idw weight", "3      idw weight"},
             {"output_interval", "WriteAsciiGrids = 1", "WriteAsciiGrids = 0"},
             {"precipitation_correction", "0      do it\n0      limit temperature [degC]\n1.0    rain: factor at calm",
              "1      do it\n0.5    limit temperature [degC]\n1.05   rain: factor at calm"}},
     nullptr, Kind::Run, nullptr, writePrecipitationGrids},
    {"Scenarios",
     "scenario changes of every variable: the temperature raised by the nearest of two points (1), the night "
     "temperature scaled (2), the precipitation by percentages (3), the wind by factors (4), the radiation by a "
     "monthly factor grid (5) and the humidity by a monthly addend grid (6)",
     {scenario("temperature",
               "1      SzenMeth: added [K]\n2\n601000 5201000 0 0 1 2 3 3 3 3 3 3 3 3\n"
               "606000 5205000 0 0 2 3 4 4 4 4 4 4 4 4\n"),
      scenario("temperature_night", "2      SzenMeth: factor\n1\n603000 5203000 1 1 1.1 1.1 1 1 1 1 1 1 1 1\n"),
      scenario("precipitation",
               "3      SzenMeth: percent\n2\n601000 5201000 0 0 10 20 0 0 0 0 0 0 0 0\n"
               "606000 5205000 0 0 -10 -20 0 0 0 0 0 0 0 0\n"),
      scenario("wind_speed", "4      SzenMeth: factor\n1\n603000 5203000 1 1 1.5 1.5 1 1 1 1 1 1 1 1\n"),
      scenario("global_radiation", "5      SzenMeth: factor grids\n" + monthlyScenarioGrids("radiation_scenario.asc")),
      scenario("air_humidity", "6      SzenMeth: addend grids\n" + monthlyScenarioGrids("humidity_scenario.asc"))},
     nullptr,
     Kind::Run,
     nullptr,
     writeScenarioGrids},
    {"StationGapsWithWarnings",
     "wind and humidity station files with a leading column to skip (AdditionalColumns=1), missing values of "
     "single stations and a day without any humidity value, with the warnings about missing stations on; the "
     "temperature from a binary regression file without trend plane (2); a temperature at 14 h that no part "
     "reads, by inverse distance weighting within 1500 m, which leaves cells without a station (warnings)",
     withMeteo({{"temperature_14", "temperature.txt", "1.0", "-60", "50"}}) +
         Edits{{"output_interval", "0      warnings about missing stations off",
                "1      warnings about missing stations on"},
               interpolation("temperature",
                             "2      method: elevation regression from a file\n\ntemperature_regression.bin\n"),
               {"temperature_14", "20000  maximum distance [m]", "1500   maximum distance [m]"},
               {"wind_speed", "wind.txt\n", "wind_gaps.txt AdditionalColumns=1\n"},
               {"air_humidity", "humidity.txt\n", "humidity_gaps.txt AdditionalColumns=1\n"}},
     nullptr, Kind::Run, keptHumidityShowsInItsStatistic, writeStationsWithGaps},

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
    {"ExposureTemperatureAt14h",
     "exposure correction 2 of a run whose only temperature is the one at 14 h (\"temperature_14\", the "
     "regression of the base): the corrected temperature, which every part reads, comes from it; the point output "
     "at the stations gives it, the corrected temperature's grid of the last step is written (3)",
     {{"meteo_names", "temperature\ntemperature_night\n", "temperature_14\ntemperature_night\n"},
      {"", "\n[temperature]\n", "\n[temperature_14]\n"},
      {"radiation_correction", "0      write code of the corrected temperature",
       "3      write code of the corrected temperature"},
      {"special_output", "ID = temperature;", "ID = temperature_14;"}},
     nullptr,
     Kind::Run,
     exposureCorrectsTheTemperatureAt14h},

    {"SuperpositionTwoEntitiesGridCorrectionExposureOff",
     "precipitation by an elevation regression fitted each day (10) and corrected for the under-catch on the grid "
     "(grid mode, as the regional superposition is on; PrecipitationCorrectionRefitExposureOff corrects the "
     "station values); regional superposition of two entities, each of two input grids; no exposure correction",
     withGrids({"subbasins.asc  regression_regions  1"}) +
         Edits{interpolation("precipitation",
                             "10     method: elevation regression fitted to the station data\nprecipitation.txt\n"
                             "-9999 -9999 0.5 0 100   no inversion\n"),
               {"precipitation_correction",
                "0      do it\n0      limit temperature [degC]\n1.0    rain: factor at calm\n"
                "0.0    rain: factor increase per m/s of wind\n1.0    snow: factor at calm\n"
                "0.0    snow: factor increase per m/s of wind",
                "1      do it\n0.5    limit temperature [degC]\n1.05   rain: factor at calm\n"
                "0.02   rain: factor increase per m/s of wind\n1.2    snow: factor at calm\n"
                "0.1    snow: factor increase per m/s of wind"},
               {"RegionalSuperposition", "0      switch\n1440   time step [min]\n",
                "1      switch\n1440   time step [min]\nNumberOfEntities = 2;\nregional_water {\n"
                "  entityinputgrid = precipitation; regions = 1 2 3 4; weights = 1.0 1.1 0.9 1.05;\n"
                "  entityinputgrid = air_humidity; regions = 1 2 3 4; weights = 0.5 0.5 1.0 1.0;\n"
                "  outputgrid = regional_water.asc; writecode = 13;\n"
                "  outputtable = regional_water_stat.txt; statcode = 4001;\n}\nregional_warmth {\n"
                "  entityinputgrid = temperature; regions = 1 2 3 4; weights = 1 1 1 1;\n"
                "  entityinputgrid = temperature_night; regions = 1 2 3 4; weights = 0.5 0 0.5 0;\n"
                "  outputgrid = regional_warmth.asc; writecode = 3;\n"
                "  outputtable = regional_warmth_stat.txt; statcode = 2001;\n}\n"},
               {"radiation_correction", "1      switch", "0      switch"}}},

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
    {"PenmanMonteithNetRadiationSunshinePressure",
     "Penman-Monteith from the net radiation in place of the global radiation, with the relative sunshine "
     "duration and the air pressure interpolated (inverse distance weighting); the exposure correction with the "
     "sunshine-duration grid",
     withMeteo({{"net_radiation", "radiation.txt", "14.4", "-2000", "20000"},
                {"sunshine_duration", "radiation.txt", "0.004", "0", "1"},
                {"air_pressure", "air_pressure.txt", "1.0", "500", "1100"}}),
     nullptr, Kind::Run, nullptr, writeAirPressureStations},
    {"HamonOpenWaterFactorNetcdfOutput",
     "Hamon (2) with the open water's evaporation 1.3 times that of land (HamonCorrectionOpenWater); every output "
     "grid as netCDF",
     evapotranspirationMethod("2      method: Hamon") +
         Edits{{"output_interval", "WriteAsciiGrids = 1", "WriteNetcdfGrids = 1"},
               {"evapotranspiration", "cloudiness_stat.txt 2001   statistic of cloudiness: subbasin means\n",
                "cloudiness_stat.txt 2001   statistic of cloudiness: subbasin means\n"
                "HamonCorrectionOpenWater = 1.3\n"}}},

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
    {"SnowDegreeDayDeposition", "degree-day snow with deposition (10); the rain as subbasin sums of each day",
     snowMethod(10) + Edits{{"snow_model", "rain_stat.txt 0", "rain_stat.txt 4001"}}, nullptr, Kind::Run,
     depositionRaisesNoRain},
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
    {"DynamicGlacier",
     "dynamic glacier by degree days (11), mass balance evaluated on 4 March, in a spell 16 K warmer that melts its "
     "ice within the balance check's second half",
     kHotSpell + dynamicGlacier(11) + kGlacierEvaluatedOn4March, nullptr, Kind::Run, iceMeltsWithinTheCheckedHalf,
     writeHotTemperature},
    {"DynamicGlacierWithRadiation", "dynamic glacier with radiation (12)", kWarmSpell + dynamicGlacier(12)},
    {"DynamicGlacierSnowMethodMelt", "dynamic glacier whose snow melts by the snow method (13)",
     kWarmSpell + dynamicGlacier(13)},
    {"DynamicGlacierEnergyBalanceSnowDebris",
     "dynamic glaciers (11) under the snow energy balance (5) with the snow surface temperature read from a grid, "
     "the ice melt scaled by a debris grid; the snow survey assimilated weighted by the glacierized fraction; "
     "point output into two files, the second with the firn stack's first and second layer; in a spell 16 K warmer "
     "the bare ice of the whole glacier cell melts within the balance check's second half, the mass balance "
     "evaluated on 4 March",
     kHotSpell + dynamicGlacier(11) + kBareIceBelowTheFirn + kGlacierEvaluatedOn4March + snowMethod(5) +
         Edits{
             {"standard_grids", "14     number of standard grids", "16     number of standard grids"},
             {"standard_grids", "none            ponding_storage_top  readcode = 0   defaultValue = 0   fillcode = 0\n",
              "none            ponding_storage_top  readcode = 0   defaultValue = 0   fillcode = 0\n"
              "debris.asc  debris_on_glaciers  1\nsurface_temperature.asc  surfacetemperature  1\n"},
             {"data_assimilation", "weighing-by-glacierized-fraction = false;",
              "weighing-by-glacierized-fraction = true;"},
             {"special_output", "numfiles = 1;", "numfiles = 2;"},
             {"special_output", "\n}\n\n",
              "\n}\nfile {\n  header = firn_of_the_glacier;\n  filename = firn.txt;\n"
              "  entity { ID = firn_WE_stack; Symbol = F; Xcoords = 605500 605500 605300; "
              "Ycoords = 5202500 5202500 5202100; Level = 1 2 1; }\n}\n\n"}},
     nullptr, Kind::Run, iceMeltsWithinTheCheckedHalf, writeGlacierSurfaceGridsAndHotTemperature},

    {"Permafrost", "permafrost thaw above 1200 m limiting the root depth", permafrost(), nullptr, Kind::Run,
     frozenRootZoneHoldsNoCapacity},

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

    // Routing: inflows, abstractions and reservoir rules.
    {"RoutingFileInflowAbstractionRulesReservoirByFlow",
     "the spring's inflow from a dated file (extern), the pipe from the reservoir by a rule on the discharge with "
     "a target cap (abstraction mode 6, intern_with_rule), the irrigation from a dated file with a missing day "
     "(mode 5, from_file), the reservoir's rule table indexed by the release (TableIndex = Flow), the lake "
     "drained by a hydraulic connection towards the reservoir",
     routingByFileAndRules("0.25"), nullptr, Kind::Run, nullptr, writeRoutingTables},
    {"RoutingDelaysChangeOften",
     "the routing in 288 sub-intervals of 5 min and the spring a flashy dated inflow (writeFlashySpring): the "
     "delays of the short channels shorten and grow from step to step, and the routing's balance closes on the "
     "water the delay lines hold; also run in two halves, bit for bit the continuous run",
     {{"routing_model", "1 5000 20 24 ", "1 5000 20 288"},
      {"routing_model", "ZL 1 (mode = constant 0.05)", "ZL 1 (mode = extern spring_inflow.txt 1 5)"}},
     nullptr,
     Kind::SplitRun,
     nullptr,
     writeFlashySpring},
    {"RoutingShareAbstractionsReservoirCappedAveragedOnWorkdays",
     "the pipe from the reservoir as a share of the flow above a threshold (abstraction mode 3, intern), the "
     "irrigation the same out of the model (mode 4, extern); the reservoir in sub-steps of 15 min (dTmin) on the "
     "running average of its volume over 72 h, its release capped (TargetCap) and only on working days (WeekDays "
     "with hours 0 to 24)",
     {{"routing_model", "AL 2 (mode = intern_with_rule_from_reservoir)", "AL 2 (mode = intern 0.02 0.3 0.05 m3/s)"},
      {"routing_model", "AL 1 (mode = extern_with_rule abstraction.txt)",
       "AL 1 (mode = extern abstraction.txt 0.2 0.2 0.1 m3/s)"},
      {"routing_model", "SP 2 (file = reservoir.txt V0 = 150000 C0 = 0 0 0 0 0 0 0 0 0)",
       "SP 2 (file = reservoir.txt V0 = 150000 C0 = 0 0 0 0 0 0 0 0 0 dTmin = 900 UseRunningAvg = 72)"},
      {"abstraction_rule_reservoir_2", "450000  0.6   1.5\n",
       "450000  0.6   1.5\nTargetCap = 0.08 0.08\nWeekDays = 12345 12345\nstart_hour = 0 0\nstop_hour = 24 24\n"}}},
    {"ThreeHourSteps",
     "steps of 180 min over 1 to 3 March from three-hourly station files: every submodel on 180 min, the "
     "exposure correction and the routing in three sub-intervals; the reservoir's rules only from 6 to 18 h",
     {{"model_time", "24     start hour", "3      start hour"},
      {"model_time", "14     end day", "3      end day"},
      {"", "1440   time step [min]", "180    time step [min]"},
      {"", "temperature.txt\n", "temperature_3h.txt\n"},
      {"", "precipitation.txt\n", "precipitation_3h.txt\n"},
      {"", "radiation.txt\n", "radiation_3h.txt\n"},
      {"", "humidity.txt\n", "humidity_3h.txt\n"},
      {"", "wind.txt\n", "wind_3h.txt\n"},
      {"global_radiation", "24.0   scaling factor: W/m2 as mean of the day to Wh/m2 per day",
       "3.0    scaling factor: W/m2 as mean of three hours to Wh/m2"},
      {"radiation_correction", "24     sub-intervals per day (hours)", "3      sub-intervals per step (hours)"},
      {"routing_model", "1 5000 20 24 ", "1 5000 20 3  "},
      {"routing_model", "observed_discharge.txt ", "observed_discharge_3h.txt "},
      {"abstraction_rule_reservoir_2", "450000  0.6   1.5\n",
       "450000  0.6   1.5\nWeekDays = 1234567 1234567\nstart_hour = 6 6\nstop_hour = 18 18\n"}},
     nullptr,
     Kind::Run,
     nullptr,
     writeThreeHourStations},

    // Warm starts.
    {"WarmStartSoilSectionLakesFromGrids",
     "warm-start read code 2: the soil's zone queues and direct runoff from the warm-start file of 1 to 3 March, "
     "the routing cold; the lakes' volumes from the ponding grid (readgrids 1, full lakes) without the warm-up "
     "routing; the infiltration model's grids without its step (switch 2)",
     {{"soil_model", "0      read code of the warm start: cold start", "2      read code of the warm start"},
      {"lake_model", "0      readgrids: the lakes start from V0 of their SP line",
       "1      readgrids: the lakes' water from the ponding grid"},
      {"standard_grids", "none            ponding_storage      readcode = 0   defaultValue = 0   fillcode = 0",
       "max_ponding_storage.asc  ponding_storage  fillcode = 0"},
      {"infiltration_model", "1      switch", "2      switch"}},
     nullptr,
     Kind::Run,
     nullptr,
     writeBaseWarmStartFile},
    {"WarmStartReadCode4LakesOff",
     "warm-start read code 4 (the soil section only) with the lake model off: the reservoirs without lakes",
     {{"soil_model", "0      read code of the warm start: cold start", "4      read code of the warm start"},
      {"lake_model", "1      lake switch", "0      lake switch"}},
     nullptr,
     Kind::Run,
     nullptr,
     writeBaseWarmStartFile},
    {"WarmStartGlacierAndCanopySnow",
     "dynamic glaciers (11) and canopy snow (21) warm-started from the state after 1 to 5 March: read code 3 (the "
     "soil, routing and snow sections of the warm-start file), the firn stack, mass balances and snow on the "
     "glaciers read back (glacier read grid 1), the canopy's snow load, albedo and age (readgrid 1); snow above "
     "20 mm on glacier-free cells forms a new glacier of the whole cell on 10 March",
     glacierAndCanopySnow() +
         Edits{{"soil_model", "0      read code of the warm start: cold start", "3      read code of the warm start"},
               {"ice_firn", "0      read grid: cold start", "1      read grid: the glacier state from the grids"},
               {"interception_model", "0      readgrid: storages start empty",
                "1      readgrid: storages from the grids"},
               {"ice_firn", "1000 0.25     maxSnowPackToCreateGlacier relSizeNewGlacier",
                "20 1          maxSnowPackToCreateGlacier relSizeNewGlacier"}},
     nullptr, Kind::Run, noCanopySublimationOnCellsTurnedGlacier, writeGlacierAndCanopyState},

    // Output.
    {"OutputAggregation",
     "output grids by other write codes: the precipitation's daily sums and its grid at the end of each day under "
     "a dated name (45), the temperature every step under a dated name with its minimum and maximum over the run "
     "(302), the snow storage every step under its name with \".filled\" (68), the real evapotranspiration summed "
     "over the vegetation period of the balance, which the crop's entry puts from 3 to 12 March (1023)",
     {{"precipitation", "31     write code: grid of every day (a text grid keeps the last), monthly sums",
       "45     write code: daily sums, the grid of each day under a dated name"},
      {"temperature", "371    write code", "302    write code"},
      {"snow_model", "63             write code: grid of the last day, means of every year",
       "68             write code: every step as .filled"},
      {"evapotranspiration", "23     write code: real evapotranspiration",
       "1023   write code: real evapotranspiration"},
      {"landuse_table", "SoilTillage = 90, 270;",
       "SoilTillage = 90, 270;\n  JDVegetationResetForBalance = 63; JDVegetationWriteForBalance = 72;"}}},

    // Assimilation.
    {"LakeLevelAssimilation",
     "the gauged levels of the lake set its level and volume on 5 and 10 March",
     {{"data_assimilation", "1      number of rules\n",
       "2      number of rules\nreservoir {\n  lake-ID = 1;\n  AverageWaterTable = 637.6;\n"
       "  listfilename = lake_levels.txt;\n  options = { format = korvo; skiprows = 0; };\n}\n"}},
     nullptr,
     Kind::Run,
     lakeTablesCloseTheirRows},
    {"AssimilationFixedColumnLevelsGridRuleWithoutOptions",
     "the lake's gauged levels from a list in fixed columns (format bafu), the snow survey by a grid rule without "
     "options",
     {{"data_assimilation",
       "grid {\n  grid-ID = snow_storage_total;\n  listfilename = snow_survey_list.txt;\n  options = {\n"
       "    split-into-liquid-and-solid = true;\n    default-liquid-percentage = 0;\n"
       "    weighing-by-glacierized-fraction = false;\n  };\n}",
       "grid {\n  grid-ID = snow_storage_total;\n  listfilename = snow_survey_list.txt;\n}\n"
       "reservoir {\n  lake-ID = 1;\n  AverageWaterTable = 637.6;\n  listfilename = lake_levels_fixed.txt;\n"
       "  options = { format = bafu; skiprows = 0; };\n}"},
      {"data_assimilation", "1      number of rules\n", "2      number of rules\n"}},
     nullptr,
     Kind::Run,
     nullptr,
     writeFixedColumnLakeLevels},

    // Permafrost under the forest's two layers (a canopy over an
    // understorey): the thaw depth cuts layer 1 below layer 2 in the day's
    // steps and the field capacity follows it down and back up over the two
    // weeks; the thaw depth and its day counters carried as grids.
    {"PermafrostTwoLayersOverWeeks",
     "permafrost under the two-layer forest over two weeks: the field capacity follows the root depth of layer 1 "
     "down to the thaw depth and back at each day's end; the permafrost state as grids",
     permafrost() + kPermafrostStateGrids, nullptr, Kind::Run, fieldCapacityFollowsLayerOne},
    {"HourlyPermafrost", "permafrost in hourly steps: the thaw cuts the root zone within the day",
     kHourly + permafrost() + kPermafrostStateGrids},

    // Forest on the partly glacierised cells (g = 0.6) with snow held in
    // its canopy: the snow the canopy unloads reaches the free part's snow
    // cover, and the evaluation of 10 March, which changes the fractions,
    // keeps the water of the interception stores and the canopy's load.
    {"ForestOnGlaciersCanopySnow",
     "forest on the partly glacierised cells with snow held in its canopy (interception 21), dynamic glaciers by "
     "degree days (11)",
     glacierAndCanopySnow() + kForestOnGlaciers, nullptr, Kind::Run, nullptr, writeForestOnGlaciers},
    {"ForestOnGlaciersCanopySnowSnowMethodMelt",
     "forest on the partly glacierised cells with snow held in its canopy (interception 21), dynamic glaciers "
     "whose snow melts by the snow method (13)",
     dynamicGlacier(13) + interceptionMethod(21) + kForestOnGlaciers, nullptr, Kind::Run, nullptr,
     writeForestOnGlaciers},

    // Balance-checked options: variants that reach what a balance check
    // alone could not tell apart (each with a check or a comparison of
    // records that fails if its option had no effect), and options no
    // variant above reaches.
    {"HourlyGlacierMelt",
     "hourly steps 10 K warmer: the static glacier's ice melts on 2 and 3 March and its outflow stores recede with "
     "the recession constants per step",
     kHourly + Edits{{"", "temperature_hourly.txt\n", "temperature_hourly_warm.txt\n"}}, nullptr, Kind::Run,
     iceMeltsOnTheLastDay, writeWarmHourlyTemperature},
    {"GlacierMeltUnderDebris",
     "the static glacier melting by degree days (1) in a spell 16 K warmer, its ice melting in both halves, with its "
     "ice melt scaled by a debris grid (0.6 in the north to 1.08 in the south; less ice melt than without it)",
     kHotSpell + withGrids({"debris.asc  debris_on_glaciers  1"}), nullptr, Kind::Run,
     debrisLessensIceMeltWithinTheCheckedHalf, writeGlacierSurfaceGridsAndHotTemperature},
    {"AbstractionTargetCapBindsPartly",
     "RoutingFileInflowAbstractionRulesReservoirByFlow with the pipe's cap at 0.55 m3/s, which the flow at the "
     "target exceeds alone in the warm-up and on 1 March (the pipe delivers nothing), only with the pipe's delivery "
     "from 2 to 4 March (it delivers a part of its rule) and not at all on the rest",
     routingByFileAndRules("0.55"), nullptr, Kind::Run, targetCapBindsPartly, writeRoutingTables},
    {"PrecipitationCorrectionRefitExposureOff",
     "precipitation by an elevation regression fitted each day (10) whose lines the under-catch correction of the "
     "station values refits to corrected values along the elevation (station mode with refit, the regional "
     "superposition off); no exposure correction",
     Edits{interpolation("precipitation",
                         "10     method: elevation regression fitted to the station data\nprecipitation.txt\n"
                         "-9999 -9999 0.5 0 100   no inversion\n"),
           kPrecipitationCorrectionWithWind,
           {"radiation_correction", "1      switch", "0      switch"}},
     nullptr, Kind::Run, stationModeRefitsTheRegression},
    {"LakeSpillsAboveItsRuleTable",
     "the lake (SP 1) above the last row of its rule table (88000 m3, 0.01 m3/s) the whole run: its release follows "
     "the table's last slope",
     {{"abstraction_rule_reservoir_1", "4\n0       0\n90000   0\n180000  1.5\n600000  20\n",
       "3\n0       0\n85000   0\n88000   0.01\n"}},
     nullptr,
     Kind::Run,
     lakeSpillsAboveItsRuleTable},
    {"OutputCodesYearEnd",
     "MonthAndYearEnds with further write codes: the temperature's yearly grid under a dated name, its daily means, "
     "minimum and mean over the vegetation period (2187; from 30 December, JDVegetationResetForBalance 365, "
     "written on 1 January), the radiation's monthly grid under a dated name, its maximum and sums accumulated "
     "but not written (296), the humidity's grid at the last step of each day (4); statistics of two steps a row "
     "as the catchment's sum (3002), the listed subbasins' means (5002) and sums (6002); the night temperature's "
     "subbasin means of three steps a row (2003), whose second interval the run ends inside; the precipitation by "
     "inverse distance weighting with the weight 1; point output of a grid the run does not have",
     kYearEnd + Edits{{"temperature", "371    write code", "2187   write code"},
                      {"temperature", "temperature_stat.txt 2001", "temperature_stat.txt 3002"},
                      {"global_radiation", "53     write code", "296    write code"},
                      {"air_humidity", "3      write code", "4      write code"},
                      {"air_humidity", "humidity_stat.txt 1001", "humidity_stat.txt 5002"},
                      {"wind_speed", "wind_stat.txt 1001", "wind_stat.txt 6002"},
                      {"temperature_night", "temperature_night_stat.txt 0    statistic: none",
                       "temperature_night_stat.txt 2003    statistic: subbasin means of three steps"},
                      {"precipitation", "2      idw weight", "1      idw weight"},
                      {"landuse_table", "SoilTillage = 90, 270;",
                       "SoilTillage = 90, 270;\n  JDVegetationResetForBalance = 365; JDVegetationWriteForBalance = 1;"},
                      {"special_output", "  entity { ID = soil_storage;",
                       "  entity { ID = no_such_grid; Symbol = N; Xcoords = 602873; Ycoords = 5200509; }\n"
                       "  entity { ID = soil_storage;"}},
     nullptr, Kind::Run, writesByTheirCodes},
    {"HamonTwelveHourSteps",
     "Hamon (2) in steps of 720 min over 1 to 3 March from twelve-hourly station files (the longest step without a "
     "day and a night part), the potential evapotranspiration's grid at the last step of each day (34)",
     evapotranspirationMethod("2      method: Hamon") + stepsOfHours(12) +
         Edits{{"evapotranspiration", "etp.asc\n33 ", "etp.asc\n34 "}},
     nullptr, Kind::Run, nullptr, writeTwelveHourStations},
    {"WendlingThreeHourSteps", "Wendling (3) in steps of 180 min",
     evapotranspirationMethod("3      method: Wendling") + stepsOfHours(3), nullptr, Kind::Run, nullptr,
     writeThreeHourStations},
    {"HaudeThreeHourSteps", "Haude (4) in steps of 180 min from the temperature and humidity at 14 h (here the step's)",
     evapotranspirationMethod("4      method: Haude") +
         withMeteo({{"temperature_14", "temperature.txt", "1.0", "-60", "50"},
                    {"air_humidity_14", "humidity.txt", "0.01", "0", "1"}}) +
         stepsOfHours(3),
     nullptr, Kind::Run, nullptr, writeThreeHourStations},
    {"PrecipitationCorrectionOnGridsWindFromGrid",
     "the under-catch correction of the precipitation grid (grid mode) because the wind speed is a standard grid "
     "(3 m/s) and no interpolated variable",
     meteoAsStandardGrid("wind_speed", "# Wind speed [m/s]", "# The submodels below the forcing", "3") +
         Edits{kPrecipitationCorrectionWithWind}},
    {"PrecipitationCorrectionOnGridsTemperatureFromGrids",
     "the under-catch correction of the precipitation grid (grid mode) because the temperature is read from grids "
     "(9, the netCDF records of NetcdfGrids)",
     {interpolation("temperature",
                    "9      method: read from grids\ntemperature_list.txt\n"
                    "8.916787e-5 0.0767528404 127 6.0e-6 0.098   GIF mapping, not used for netCDF\n"),
      kPrecipitationCorrectionWithWind},
     nullptr,
     Kind::NetcdfInput},
    {"PrecipitationCorrectionWithoutPrecipitationInterpolator",
     "the under-catch correction of a precipitation grid that no interpolator makes (a standard grid of 2 mm a "
     "day; grid mode)",
     meteoAsStandardGrid("precipitation", "# Precipitation [mm/day]", "# Global radiation", "2",
                         "   writecode = 31   outname = precipitation.asc") +
         Edits{kPrecipitationCorrectionWithWind},
     nullptr, Kind::Run, standardPrecipitationCorrectedOncePerDay},
    {"LanduseLineFormAndDynamicPhenology",
     "the crop in the line form of the land-use table, the grassland, the forest, its understorey and the lake's "
     "land use by dynamic phenology 1, 2, 3 and 4 (their growing seasons opened by forcing sums)",
     kLineFormAndDynamicPhenology},

    // A warm start after a glacier evaluation.
    {"SplitRunAfterGlacierEvaluation",
     "dynamic glaciers (11) in the warm spell with their mass balance evaluated on 4 March, also run in two halves "
     "that meet after the evaluation: the glacierized fractions, codes and areas it left come from the warm-start "
     "file, so the second half is bit for bit the continuous run",
     kWarmSpell + dynamicGlacier(11) + kGlacierEvaluatedOn4March, nullptr, Kind::SplitRun,
     glacierEvaluationMovedTheFractions},

    // Warm starts with dynamic phenology: daily, hourly at a day's end and
    // hourly within a day.
    {"SplitRunDynamicPhenology",
     "the split run with dynamic phenology 1 to 4: the day's mean temperature, the moving mean, the forcing and "
     "chilling sums, the thresholds and the growing-season starts come from the warm-start file",
     kLineFormAndDynamicPhenology, nullptr, Kind::SplitRun, phenologyStateCarried},
    {"SplitRunHourlyDynamicPhenology", "the hourly split run at the end of 2 March with dynamic phenology 1 to 4",
     kHourly + kLineFormAndDynamicPhenology, nullptr, Kind::SplitRun, phenologyStateCarried},
    {"SplitRunHourlyWithinDayDynamicPhenology",
     "the hourly steps with dynamic phenology 1 to 4 also run as 1 March to noon of 3 March and the afternoon of 3 "
     "March: the steps of the day so far in the day's mean temperature come from the warm-start file",
     kHourly + kLineFormAndDynamicPhenology, nullptr, Kind::SplitRunWithinDay, phenologyStateCarried},

    // Hourly warm starts.
    {"SplitRunHourly",
     "the hourly steps also run as 1 to 2 March and 3 March warm-started from the first half: the day's relative "
     "sunshine, which the night steps take, and the vegetation parameters of 2 March's end, which the steps of 3 "
     "March take up to its end, come from the warm-start file, so the second half is bit for bit the continuous run",
     kHourly, nullptr, Kind::SplitRun},
};

// Options of a run that no variant above switches on, and why:
// - tracers (substance transport), irrigation, the file exchange of the
//   external coupling and hydrologic response units: no run reaches them
//   (README, "What Korvo does not do");
// - warm-start read code 4 gives what read code 2 gives wherever the
//   catchment has a lake grid (as here): both read the soil section only;
//   WarmStartReadCode4LakesOff runs it with the lake model off;
// - stacks are read back only by the glaciers' warm start
//   (WarmStartGlacierAndCanopySnow reads the firn stack);
// - "temperature_14" as the temperature of the under-catch correction: the
//   correction takes its temperature only by the name "temperature" (the
//   interpolator of that name, else the grid of that name, else none, when
//   every amount counts as rain); a run whose temperature is only
//   "temperature_14" corrects as without temperature;
// - several control files on one command line: RunMatrixSeveralControlFiles
//   below runs the two halves of the split run so.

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

// What a netCDF output file holds, as text: per variable a line with its
// name, its dimensions and their lengths, then its values, one per line (a
// missing value as -9999), so that the record holds the values and their
// order (column 1); the coordinates and the time stamps on one line each,
// whose numbers go into the record's layout. The attributes are left out:
// the history also holds the time of the file's writing.
std::string netcdfContent(const std::string& file) {
    std::ostringstream content;
    const netCDF::NcFile nc(file, netCDF::NcFile::read);
    for (const auto& [name, variable] : nc.getVars()) {
        std::size_t count = 1;
        content << name;
        for (const netCDF::NcDim& dimension : variable.getDims()) {
            content << " " << dimension.getName() << "=" << dimension.getSize();
            count *= dimension.getSize();
        }
        std::vector<double> values(count);
        if (count > 0) variable.getVar(values.data());
        const bool coordinate = variable.getDimCount() <= 1;
        // Grid values are single floats: six digits, as a text grid writes them.
        content.precision(coordinate ? 17 : 6);
        content << (coordinate ? ":" : "\n");
        for (double v : values) {
            if (coordinate)
                content << " c" << v;
            else
                content << (v <= -9999.0 ? -9999.0 : v) << "\n";
        }
        if (coordinate) content << "\n";
    }
    return content.str();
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

// The control file of a variant (1 to 14 March) as two halves with binary
// double grids and the sums of the water balance: 1 to 6 March, and 7 to 14
// March warm-started from the state the first leaves (of a variant over the
// year's end: 30 to 31 December and 1 to 2 January; of a variant in steps
// shorter than a day: 1 to 2 March and 3 March). Every second half holds
// wet days (7 March, 1 to 2 January, 3 March), so that a leak in proportion
// to the precipitation shows in its balance; the daily seam lies before the
// snow survey of 7 March, which the second half assimilates on its first
// step.
struct Halves {
    std::string first, second;
    std::size_t steps = 8;  // of the second half
};

// A variant's grid output in the base's form, which writeBalanceGrids turns
// into binary double grids and sums over the run: text grids in place of
// netCDF or binary floats, the base's write codes of the precipitation and
// the real evapotranspiration in place of others (the output does not
// change what the run computes).
void withBaseGridOutput(std::string& control) {
    for (const char* format : {"WriteNetcdfGrids = 1", "WriteAsciiGrids = 0"})
        if (const std::size_t at = control.find(format); at != std::string::npos)
            control.replace(at, std::string(format).size(), "WriteAsciiGrids = 1");
    for (const char* grid : {"\nprecipitation.asc\n31 ", "\netr.asc\n23 "}) {
        const std::string name = std::string(grid).substr(0, std::string(grid).size() - 3);
        const std::size_t at = control.find(name);
        if (at == std::string::npos) continue;
        const std::size_t code = at + name.size();
        control.replace(code, control.find(' ', code) - code, std::string(grid).substr(name.size(), 2));
    }
}

Halves balanceHalves(std::string control, bool withinDay = false) {
    using korvo_test::replaceOnce;
    withBaseGridOutput(control);
    korvo_test::water_balance::writeBalanceGrids(control);
    Halves halves{control, control};
    if (control.find("30     start day\n12     start month\n2020   start year") != std::string::npos) {
        // 30 December 2020 to 2 January 2021 (kYearEnd): the halves meet at the year's end.
        replaceOnce(halves.first, "2      end day\n1      end month\n2021   end year",
                    "31     end day\n12     end month\n2020   end year");
        replaceOnce(halves.second, "30     start day\n12     start month\n2020   start year",
                    "1      start day\n1      start month\n2021   start year");
        halves.steps = 2;
    } else if (const double minutes = korvo_test::water_balance::timeStep(control).minutes; minutes < 1440.0) {
        // 1 to 3 March in steps shorter than a day: the halves meet at the end
        // of 2 March, or within a day at noon of 3 March.
        if (withinDay) {
            replaceOnce(halves.first, "24     end hour", "12     end hour");
            replaceOnce(halves.second, "1      start hour\n1      start day", "13     start hour\n3      start day");
            halves.steps = static_cast<std::size_t>(720.0 / minutes);
        } else {
            replaceOnce(halves.first, "3      end day", "2      end day");
            replaceOnce(halves.second, "1      start day", "3      start day");
            halves.steps = static_cast<std::size_t>(1440.0 / minutes);
        }
    } else {
        replaceOnce(halves.first, "14     end day", "6      end day");
        replaceOnce(halves.second, "1      start day", "7      start day");
    }
    // The snowfall and rainfall summed over the run: with the deposition
    // methods the snow cover receives more than the precipitation.
    for (std::string* half : {&halves.first, &halves.second}) {
        replaceOnce(*half, "snowfall.asc   snowfall grid [mm]\n23", "snowfall.asc   snowfall grid [mm]\n13");
        if (half->find("  deposition_index  1") != std::string::npos)
            replaceOnce(*half, "rain.asc       rainfall grid [mm]\n0", "rain.asc       rainfall grid [mm]\n13");
    }
    // The runoff of the second half summed over it in one row (statistic
    // mode 4, the interval its steps): its 3 decimals bound the period's
    // runoff [mm], not each step's.
    std::ostringstream runoffCode;
    runoffCode << "runoff_stat.txt 4" << std::setw(3) << std::setfill('0') << halves.steps;
    replaceOnce(halves.second, "runoff_stat.txt 2001", runoffCode.str());
    // A variant with a warm start of its own (read codes 2 to 4, the grids
    // of the interception and the glaciers) starts its first half so; the
    // second half reads everything from the first (read codes 2 and 4 write
    // no snow section, so that it starts the glacier's stores empty).
    for (const auto& [own, cold] : std::vector<std::pair<std::string, std::string>>{
             {"2      read code of the warm start", "0      read code of the warm start: cold start"},
             {"3      read code of the warm start", "0      read code of the warm start: cold start"},
             {"4      read code of the warm start", "0      read code of the warm start: cold start"},
             {"1      readgrid: storages from the grids", "0      readgrid: storages start empty"},
             {"1      read grid: the glacier state from the grids", "0      read grid: cold start"}})
        if (const std::size_t at = halves.second.find(own); at != std::string::npos)
            halves.second.replace(at, own.size(), cold);
    korvo_test::startWarm(halves.second);
    // Standard grids of a state written at the end: read back by the second half.
    for (const char* name : {"PermafrostThawDepth", "SnowFreeDaysGrid", "SnowCoverDaysGrid"}) {
        const std::string line = std::string("none  ") + name +
                                 "  readcode = 0   defaultValue = 0   fillcode = 0   "
                                 "writecode = 3   outname = ";
        const std::size_t at = halves.second.find(line);
        if (at == std::string::npos) continue;
        const std::size_t end = halves.second.find('\n', at);
        const std::string file = halves.second.substr(at + line.size(), end - at - line.size());
        halves.second.replace(at, end - at, file + "  " + name + "  fillcode = 0   writecode = 3   outname = " + file);
    }
    // Dynamic glaciers: the glacierized fraction written at the end (and at
    // every step of the second half), the state of the glaciers (firn stack,
    // mass balances, snow on them and its temperatures) read back by the
    // second half.
    const std::string fraction = "glacierized_cells.asc  GlacierizedCells        fillcode = 0";
    if (control.find(fraction) != std::string::npos) {
        replaceOnce(halves.first, fraction, fraction + "   writecode = 3   outname = glacier_fraction.asc");
        replaceOnce(halves.second, fraction, fraction + "   writecode = 2   outname = glacier_fraction.asc");
        for (const char* grid : {"surftemp_on_glacier.asc\n", "snowtemp_on_glacier.asc\n"})
            for (std::string* half : {&halves.first, &halves.second})
                replaceOnce(*half, std::string(grid) + "0\n", std::string(grid) + "3\n");
        replaceOnce(halves.second, "0      read grid: cold start",
                    "1      read grid: the glacier state from the grids");
        // The interception and snow evaporation summed over the run; in the
        // second half also written at every step with the glacier's snow
        // evaporation, so that the balance weighs each step's with the
        // fraction of its step where the evaluation changes it.
        for (std::string* half : {&halves.first, &halves.second}) {
            const std::string code = half == &halves.second ? "12" : "13";
            replaceOnce(*half, "evrs.asc\n0\n", "evrs.asc\n" + code + "\n");
            replaceOnce(*half, "ei.asc              name of the interception evaporation grids\n33",
                        "ei.asc              name of the interception evaporation grids\n" + code);
        }
        replaceOnce(halves.second, "evaporation_on_glacier.asc\n13\n", "evaporation_on_glacier.asc\n12\n");
        // So is the snow that sublimates from a canopy over the free part.
        const std::string sublimation = "canopy_sublimation.asc\n13\n";
        if (const std::size_t at = halves.second.find(sublimation); at != std::string::npos)
            halves.second.replace(at, sublimation.size(), "canopy_sublimation.asc\n12\n");
    }
    return halves;
}

// The state the first half left, in the directory of the second: the state
// grids of the example that the run wrote, those of the snow methods of the
// energy balance (the snow pack's and its surface's temperature [K]), those
// of the snow held in the canopy (its load, albedo and age, the canopy's
// temperature of the last step), the permafrost's thaw depth and day
// counters, the dynamic glaciers' firn stack, mass balances and snow (with
// its temperatures) and the warm-start file. Returns the names of the
// grids.
std::vector<std::string> carryState(const korvo_test::TempDir& first, const korvo_test::TempDir& second) {
    std::vector<std::string> states;
    std::vector<std::string> names = korvo_test::stateGridFiles();
    names.insert(names.end(),
                 {"snowtemp.asc", "surftemp.asc", "canopy_load.asc", "canopy_albedo.asc", "canopy_snow_age.asc",
                  "canopy_temperature_old.asc", "thaw_depth.asc", "snow_free_days.asc", "snow_cover_days.asc",
                  "firnstack.asc", "gmb.asc", "gmbold.asc", "solid_on_glacier.asc", "liquid_on_glacier.asc",
                  "total_on_glacier.asc", "surftemp_on_glacier.asc", "snowtemp_on_glacier.asc"});
    for (const std::string& name : names)
        if (std::filesystem::exists(first.file("output/" + name))) {
            writeFile(second.file(name), readFile(first.file("output/" + name)));
            states.push_back(name);
        }
    writeFile(second.file("storage.ftz"), readFile(first.file("output/storage.ftz")));
    return states;
}

// A date of a table row or a list line: year, month, day, hour.
using Date = std::vector<int>;

Date rowDate(const std::vector<std::string>& row) {
    return {std::stoi(row.at(0)), std::stoi(row.at(1)), std::stoi(row.at(2)), std::stoi(row.at(3))};
}

// The lines of a list of the data assimilation that end in a date and a
// value (a grid file or a level), in either layout (the date's numbers
// separated by blanks, the value last): their dates and values.
std::vector<std::pair<Date, std::string>> listedValues(const std::string& list) {
    static const std::regex line(R"((\d{4})\s+(\d{1,2})\s+(\d{1,2})\s+(\d{1,2})\s+(\S+)\s*$)");
    std::vector<std::pair<Date, std::string>> values;
    for (const std::string& text : korvo_test::splitLines(list)) {
        std::smatch m;
        if (!std::regex_search(text, m, line)) continue;
        values.push_back({{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])}, m[5]});
    }
    return values;
}

// The blocks "<kind> { ... }" of a section's text, each up to its closing
// brace at the start of a line.
std::vector<std::string> ruleBlocks(const std::string& section, const std::string& kind) {
    std::vector<std::string> blocks;
    for (std::size_t at = section.find("\n" + kind + " {"); at != std::string::npos;
         at = section.find("\n" + kind + " {", at + 1))
        blocks.push_back(section.substr(at, section.find("\n}", at + 1) - at));
    return blocks;
}

// The value of "key = value;" in a block.
std::string blockValue(const std::string& block, const std::string& key) {
    const std::size_t at = block.find(key + " = ");
    if (at == std::string::npos) return "";
    const std::size_t from = at + key.size() + 3;
    return block.substr(from, block.find(';', from) - from);
}

// A section of a control file, from its header to the next.
std::string controlSection(const std::string& control, const std::string& name) {
    const std::size_t at = control.find("\n[" + name + "]\n");
    if (at == std::string::npos) return "";
    return control.substr(at, control.find("\n[", at + 1) - at);
}

// What the second half of a split run (its directory and control file)
// takes from outside its books, from the files the runs have
// (water_balance_check.h, FromOutside): the snow of a survey on its first
// step, the lakes' gauged levels within it, the gauge's discharge that
// presets the channel below the upper main valley, and the glacier stores
// that a first half with read code 2 or 4 leaves out of its warm-start file.
korvo_test::water_balance::FromOutside fromOutside(const korvo_test::water_balance::Catchment& catchment,
                                                   const korvo_test::TempDir& first,
                                                   const korvo_test::TempDir& second) {
    using korvo_test::water_balance::tableWords;
    korvo_test::water_balance::FromOutside outside;
    const std::string control = readFile(second.file("run.ctl"));
    const auto steps = tableWords(readFile(second.file("output/routed_discharge.txt")));
    if (steps.empty()) return outside;
    const Date firstStep = rowDate(steps.front()), lastStep = rowDate(steps.back());
    const auto within = [&](const Date& d) { return d >= firstStep && d <= lastStep; };

    const std::string assimilation = controlSection(control, "data_assimilation");
    if (assimilation.find("\n1      module switch") != std::string::npos) {
        // A survey of the snow that splits it into liquid and solid sets
        // the water of the snow; one without options sets only the total,
        // which the snow model takes again from the liquid and solid snow.
        for (const std::string& rule : ruleBlocks(assimilation, "grid")) {
            if (blockValue(rule, "grid-ID") != "snow_storage_total" ||
                blockValue(rule, "split-into-liquid-and-solid") != "true")
                continue;
            const bool weighing = blockValue(rule, "weighing-by-glacierized-fraction") == "true";
            for (const auto& [date, grid] : listedValues(readFile(second.file(blockValue(rule, "listfilename"))))) {
                if (!within(date)) continue;
                EXPECT_EQ(date, firstStep) << "a snow survey within the period: the check knows no snow before it";
                const std::vector<double> jump = korvo_test::water_balance::surveyedSnow(
                    catchment, first.file("output/"),
                    korvo_test::water_balance::textGrid(second.file(grid), catchment.cellCount), weighing);
                for (int z = 1; z <= 4; ++z) outside.snow[z] += jump[static_cast<std::size_t>(z)];
            }
        }
        // The lakes' gauged levels: the lake of the SP line of the rule's lake-ID.
        for (const std::string& rule : ruleBlocks(assimilation, "reservoir")) {
            const std::string sp = "SP " + blockValue(rule, "lake-ID") + " (file = ";
            const std::size_t at = control.find(sp);
            EXPECT_NE(at, std::string::npos) << sp;
            if (at == std::string::npos) continue;
            korvo_test::water_balance::FromOutside::LakeLevels levels;
            levels.file = control.substr(at + sp.size(), control.find(' ', at + sp.size()) - at - sp.size());
            for (const auto& listed : listedValues(readFile(second.file(blockValue(rule, "listfilename")))))
                if (within(listed.first)) {
                    levels.dates.push_back(listed.first);
                    levels.levels.push_back(std::stod(listed.second));
                }
            // The lake's cells: those of "lake_codes" that hold its number.
            const korvo_test::water_balance::Values elevation =
                korvo_test::water_balance::textGrid(second.file("elevation.asc"), catchment.cellCount);
            for (std::size_t k = 0; k < catchment.cellCount; ++k)
                if (catchment.lake[k] == std::stod(blockValue(rule, "lake-ID")))
                    levels.cellElevations.push_back(elevation[k]);
            levels.cellArea = catchment.cellM3PerMm * 1000.0;
            outside.lakeLevels.push_back(levels);
        }
    }

    // The deposition methods raise a cell's precipitation input by D times
    // the snowfall of the step's first call (D the cell's deposition index;
    // the night part of a daily step), and the calls of the step share the
    // raised input out as snow and rain (in the day part some of the
    // deposited water falls as rain). What the snow cover received beyond
    // the interpolated precipitation is its snowfall and rainfall less that
    // precipitation (the snow model reads "precipitation": the interception
    // runs after it).
    const std::string standardGrids = controlSection(control, "standard_grids");
    if (standardGrids.find("  deposition_index  1") != std::string::npos) {
        EXPECT_FALSE(korvo_test::water_balance::timeStep(control).interceptionFirst);
        const korvo_test::water_balance::Values snowfall = catchment.grid(second.file("output/snowfall.sum"));
        const korvo_test::water_balance::Values rainfall = catchment.grid(second.file("output/rain.sum"));
        const korvo_test::water_balance::Values precipitation = catchment.grid(second.file("output/precipitation.sum"));
        for (std::size_t k = 0; k < catchment.cellCount; ++k)
            if (const int z = catchment.zone(k); z > 0) outside.snow[z] += snowfall[k] + rainfall[k] - precipitation[k];
    }

    // Routing switch 2: the channel OL 1 below the upper main valley takes
    // the gauge's discharge (column 1 of the observed file) in place of the
    // section's outflow (its column in the routed discharge, 5 decimals)
    // every step.
    const std::string routing = controlSection(control, "routing_model");
    if (routing.find("\n2      module switch") != std::string::npos) {
        const double seconds = korvo_test::water_balance::timeStep(control).seconds();
        const std::size_t fileAt = routing.find("\nobserved_discharge");
        const std::string observedFile = routing.substr(fileAt + 1, routing.find(' ', fileAt) - fileAt - 1);
        std::vector<std::pair<Date, std::string>> observed;
        for (const std::string& text : korvo_test::splitLines(readFile(second.file(observedFile)))) {
            std::istringstream words(text);
            int date[4] = {};
            std::string value;
            if (words >> date[0] >> date[1] >> date[2] >> date[3] >> value)
                observed.push_back({{date[0], date[1], date[2], date[3]}, value});
        }
        for (const std::vector<std::string>& row : tableWords(readFile(second.file("output/routed_discharge.txt")))) {
            const auto gauged =
                std::find_if(observed.begin(), observed.end(), [&](const auto& o) { return o.first == rowDate(row); });
            EXPECT_NE(gauged, observed.end()) << "no gauged discharge on " << row[2] << "." << row[1];
            if (gauged == observed.end()) continue;
            outside.channels += (std::stod(gauged->second) - std::stod(row.at(4))) * seconds;
            outside.channelsBound += korvo_test::water_balance::printedHalfUnit(row.at(4)) * seconds;
        }
    }

    // Read codes 2 and 4 write no snow section: the second half, which
    // reads the whole warm-start file, starts the glacier's stores empty.
    const std::string firstControl = readFile(first.file("run.ctl"));
    outside.glacierStoresRestartEmpty =
        firstControl.find("\n2      read code of the warm start") != std::string::npos ||
        firstControl.find("\n4      read code of the warm start") != std::string::npos;
    return outside;
}

// The water balance of the second half of a split run (water_balance_check.h)
// of `steps` time steps: every subbasin, the lake and the reservoir, the
// routing and the catchment, each within a bound that a leak of 0.1 % of the
// precipitation on it exceeds. Returns how each closed.
// The end of a run (year, month, day) as its control file gives it.
std::vector<int> runEnd(const std::string& control) {
    std::smatch m;
    if (!std::regex_search(control, m, std::regex(R"(\n(\d+) +end day\n(\d+) +end month\n(\d+) +end year)"))) return {};
    return {std::stoi(m[3]), std::stoi(m[2]), std::stoi(m[1])};
}

// Whether the dynamic glaciers' mass balance is evaluated within the second
// half: its day lies after the end of the first half, up to the second's.
bool evaluatedInSecondHalf(const korvo_test::TempDir& first, const korvo_test::TempDir& second) {
    const std::string control = readFile(second.file("run.ctl"));
    std::smatch m;
    if (!std::regex_search(control, m, std::regex(R"(\n(\d+) +(\d+) +GMBEvalDay GMBEvalMonth)"))) return false;
    const std::vector<int> from = runEnd(readFile(first.file("run.ctl"))), to = runEnd(control);
    for (int year = from.at(0); year <= to.at(0); ++year) {
        const std::vector<int> day = {year, std::stoi(m[2]), std::stoi(m[1])};
        if (from < day && day <= to) return true;
    }
    return false;
}

korvo_test::water_balance::PeriodFacts checkSecondHalfBalance(const korvo_test::TempDir& first,
                                                              const korvo_test::TempDir& second, std::size_t steps) {
    // 200 m cells: 40 m3 per mm.
    korvo_test::water_balance::Catchment catchment(korvo_test::matrixDirectory(), 25, 30, 40.0);
    // Dynamic glaciers: every cell has its soil, the glacier part is the
    // fraction the runs write, and the mass balance is evaluated on
    // 10 March, in the second half (on 4 March, before it, where the halves
    // meet after the evaluation).
    const bool dynamicGlaciers = std::filesystem::exists(second.file("output/glacier_fraction.asc"));
    if (dynamicGlaciers) catchment.glacier.assign(catchment.cellCount, -9999.0);
    // Without the lake model the lakes' cells are land with soil.
    const bool lakes = readFile(second.file("run.ctl")).find("\n0      lake switch") == std::string::npos;
    if (!lakes) catchment.lake.assign(catchment.cellCount, -9999.0);
    // The spring's inflow from its dated file (writeRoutingTables, 1 to
    // 14 March, daily steps): the days of the second half.
    std::vector<double> spring;
    if (std::filesystem::exists(second.file("spring_inflow.txt"))) {
        const std::vector<std::string> lines = korvo_test::splitLines(readFile(second.file("spring_inflow.txt")));
        for (std::size_t i = lines.size() - steps; i < lines.size(); ++i)
            spring.push_back(std::stod(lines[i].substr(lines[i].rfind(' ') + 1)));
    }
    // Snow sliding onto the lakes may keep them from evaporating for the week.
    const korvo_test::water_balance::PeriodFacts facts = korvo_test::water_balance::checkBalances(
        catchment, first.file("output/"), second.file("output/"), steps, false,
        dynamicGlaciers && evaluatedInSecondHalf(first, second), spring,
        korvo_test::water_balance::timeStep(readFile(second.file("run.ctl"))), fromOutside(catchment, first, second));
    // Every bound lies below what a leak of 0.1 % of the precipitation
    // gives, and the period is wet in every subbasin and on both lakes. Not
    // yet the share of the bound that a change of the glacier fraction at
    // the glaciers' evaluation takes (the evaporation sums of a period
    // have no one weight then), which goes with the rescaling of the stores
    // at the evaluation.
    const auto tight = [](const korvo_test::water_balance::Closure& c, const std::string& what) {
        EXPECT_GT(c.precipitation, 0.0) << what;
        EXPECT_LT(c.bound, 1e-3 * c.precipitation) << what;
    };
    for (int z = 1; z <= 4; ++z) tight(facts.subbasin[z], "subbasin " + std::to_string(z));
    if (lakes) {
        tight(facts.lake, "the lake");
        tight(facts.reservoir, "the reservoir");
    }
    tight(facts.routing, "the routing");
    tight(facts.catchment, "the catchment");
    return facts;
}

// The run of `continuous` (1 to 14 March, binary double grids; in hourly
// steps 1 to 3 March) done in two halves as balanceHalves makes them, the
// second warm-started from the state the first left: the state at the end
// (every state grid and the warm-start file) is the continuous run's bit for
// bit, so are the discharges of the second half; and the water balance of
// the second half closes. `inputs` writes the variant's own input files.
void checkSplitRun(const korvo_test::TempDir& continuous, const std::string& control,
                   void (*inputs)(const korvo_test::TempDir&) = nullptr, bool withinDay = false) {
    korvo_test::TempDir first, second;
    const Halves halves = balanceHalves(control, withinDay);
    korvo_test::writeMatrixRun(first, halves.first);
    korvo_test::writeMatrixRun(second, halves.second);
    if (inputs != nullptr) {
        inputs(first);
        inputs(second);
    }
    korvo_test::Outcome run = korvo_test::runKorvo(first.path(), "run.ctl");
    ASSERT_EQ(run.status, 0) << run.console;
    std::vector<std::string> states = carryState(first, second);
    run = korvo_test::runKorvo(second.path(), "run.ctl");
    ASSERT_EQ(run.status, 0) << run.console;

    states.push_back("storage.ftz");
    for (const std::string& name : states)
        EXPECT_TRUE(readFile(continuous.file("output/" + name)) == readFile(second.file("output/" + name))) << name;
    const auto whole = korvo_test::water_balance::tableWords(readFile(continuous.file("output/routed_discharge.txt")));
    const auto half = korvo_test::water_balance::tableWords(readFile(second.file("output/routed_discharge.txt")));
    ASSERT_EQ(half.size(), halves.steps);
    ASSERT_GT(whole.size(), half.size());
    const std::size_t before = whole.size() - half.size();  // the steps of the first half
    for (std::size_t step = 0; step < half.size(); ++step)
        EXPECT_EQ(half[step], whole[before + step]) << "step " << before + step + 1;
    checkSecondHalfBalance(first, second, halves.steps);
}

// The variant run in two halves (balanceHalves) in `first` and `second`,
// the second warm-started from the state the first left, each in this
// process: neither searches the grid table by name in its steps.
void runHalves(const Variant& v, const Halves& halves, const korvo_test::TempDir& first,
               const korvo_test::TempDir& second) {
    korvo_test::writeMatrixRun(first, halves.first);
    korvo_test::writeMatrixRun(second, halves.second);
    if (v.inputs != nullptr) {
        v.inputs(first);
        v.inputs(second);
    }
    prepare(first, v.kind);
    for (const char* name : {"temperature.asc.nc", "temperature_list.txt"})
        if (std::filesystem::exists(first.file(name))) writeFile(second.file(name), readFile(first.file(name)));
    ASSERT_EQ(korvo_test::gridSearchesInTheSteps(first.path(), "run.ctl"), 0);
    carryState(first, second);
    ASSERT_EQ(korvo_test::gridSearchesInTheSteps(second.path(), "run.ctl"), 0);
}

// The split-run variants check their second half's water balance with the
// split run; every other variant checks it in its own halves.
const char* balanceNotChecked(const Variant& v) {
    if (splitRun(v.kind)) return "checked with the split run against the continuous run";
    return nullptr;
}

TEST_P(RunMatrix, RunsToTheEndAndGivesTheRecordedOutputs) {
    const Variant& v = GetParam();
    if (v.fault != nullptr) GTEST_SKIP() << v.fault;
    SCOPED_TRACE(v.reaches);
    korvo_test::TempDir dir;
    std::string control = korvo_test::editedControl(v.edits);
    if (splitRun(v.kind)) korvo_test::water_balance::writeBalanceGrids(control);
    korvo_test::writeMatrixRun(dir, control);
    if (v.inputs != nullptr) v.inputs(dir);
    prepare(dir, v.kind);
    const korvo_test::Outcome run = korvo_test::runKorvo(dir.path(), "run.ctl");
    ASSERT_EQ(run.status, 0) << run.console;
    EXPECT_EQ(run.console.find("runtime error"), std::string::npos) << run.console;

    if (splitRun(v.kind))
        checkSplitRun(dir, korvo_test::editedControl(v.edits), v.inputs, v.kind == Kind::SplitRunWithinDay);
    if (v.check != nullptr) v.check(dir.file("output/"));

    korvo_test::OutputRecord actual;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("output"))) {
        const std::string content =
            entry.path().extension() == ".nc" ? netcdfContent(entry.path().string()) : readFile(entry.path().string());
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

// The same variant run in this process. The application's connect stage
// binds every grid a part reads from another before the first step: the run
// searches the grid table by name not once in its steps, whatever method each
// part has. Run as two halves, the second warm-started from the first, the
// water balance of the second half closes (the split-run variants check it
// with their split run, balanceNotChecked).
TEST_P(RunMatrix, SearchesNoGridByNameInTheStepsAndClosesTheWaterBalance) {
    const Variant& v = GetParam();
    if (v.fault != nullptr) GTEST_SKIP() << v.fault;
    SCOPED_TRACE(v.reaches);
    const std::string control = korvo_test::editedControl(v.edits);
    if (const char* reason = balanceNotChecked(v)) {
        RecordProperty("water_balance", reason);
        korvo_test::TempDir dir;
        korvo_test::writeMatrixRun(dir, control);
        if (v.inputs != nullptr) v.inputs(dir);
        prepare(dir, v.kind);
        EXPECT_EQ(korvo_test::gridSearchesInTheSteps(dir.path(), "run.ctl"), 0);
        return;
    }
    const Halves halves = balanceHalves(control);
    korvo_test::TempDir first, second;
    runHalves(v, halves, first, second);
    if (HasFatalFailure()) return;
    checkSecondHalfBalance(first, second, halves.steps);
}

// The record of a variable of an output file of a variant
// (tests/data/matrix/records).
korvo_test::VariableRecord figure(const char* variant, const char* file, const char* variable) {
    const korvo_test::OutputRecord record =
        korvo_test::parseRecord(readFile(korvo_test::matrixDirectory() + "/records/" + std::string(variant) + ".txt"));
    const auto f = record.find(file);
    EXPECT_NE(f, record.end()) << variant << " " << file;
    if (f == record.end()) return korvo_test::VariableRecord{};
    const auto v = f->second.variables.find(variable);
    EXPECT_NE(v, f->second.variables.end()) << variant << " " << file << " " << variable;
    return v == f->second.variables.end() ? korvo_test::VariableRecord{} : v->second;
}

// Whether two records of a variable differ by more than 1e-3 of the larger.
bool differ(const korvo_test::VariableRecord& a, const korvo_test::VariableRecord& b) {
    return std::fabs(a.weighted - b.weighted) > 1e-3 * std::max(a.magnitude, b.magnitude);
}

// The variant of the name run in two halves (balanceHalves, runHalves) in
// `first` and `second`; the balances of the second half close.
void runClosedHalves(const std::string& name, Halves& halves, const korvo_test::TempDir& first,
                     const korvo_test::TempDir& second) {
    const auto v = std::find_if(kVariants.begin(), kVariants.end(),
                                [&name](const Variant& variant) { return variant.name == name; });
    ASSERT_NE(v, kVariants.end()) << name;
    halves = balanceHalves(korvo_test::editedControl(v->edits));
    runHalves(*v, halves, first, second);
    if (::testing::Test::HasFatalFailure()) return;
    checkSecondHalfBalance(first, second, halves.steps);
}

// The balance check of a split run's second half with the failures it
// finds caught in `failures` instead of reported: a planted fault must show
// there.
korvo_test::water_balance::PeriodFacts checkSecondHalfBalanceCatching(const korvo_test::TempDir& first,
                                                                      const korvo_test::TempDir& second,
                                                                      std::size_t steps,
                                                                      ::testing::TestPartResultArray& failures) {
    const ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    return checkSecondHalfBalance(first, second, steps);
}

// The balances of a split run's second half that fail, told apart by their
// messages: each subbasin's, the routing's, the catchment's, any other.
struct FailedBalances {
    korvo_test::water_balance::PeriodFacts facts;
    int subbasins = 0, routing = 0, catchment = 0, others = 0;
};

FailedBalances failedBalances(const korvo_test::TempDir& first, const korvo_test::TempDir& second, std::size_t steps) {
    FailedBalances failed;
    ::testing::TestPartResultArray failures;
    failed.facts = checkSecondHalfBalanceCatching(first, second, steps, failures);
    for (int k = 0; k < failures.size(); ++k) {
        const std::string message = failures.GetTestPartResult(k).message();
        if (message.find(", change of storage ") != std::string::npos)
            ++failed.subbasins;
        else if (message.find(", change of the lakes ") != std::string::npos)
            ++failed.routing;
        else if (message.find(", from the gauge and the lakes' levels ") != std::string::npos)
            ++failed.catchment;
        else
            ++failed.others;
    }
    return failed;
}

// The balance check sees a leak of 0.1 % of the precipitation, in daily and
// in hourly steps, and where the glacier evaluation changes the fractions
// of cells under a canopy holding snow: planted in what it reads (the
// precipitation summed over the second half raised by 0.1 %, as if the run
// had lost that share of it between the interpolation and the stores), it
// fails for every subbasin and for the catchment; without it, it closes.
TEST(RunMatrixBalanceCheck, SeesALeakOfATenthOfAPercentOfThePrecipitation) {
    for (const char* name : {"Base", "Hourly", "WarmStartGlacierAndCanopySnow"}) {
        SCOPED_TRACE(name);
        Halves halves;
        korvo_test::TempDir first, second;
        runClosedHalves(name, halves, first, second);
        if (HasFatalFailure()) return;

        // The leak: every cell's precipitation 0.1 % above what reached the
        // model's books.
        const std::string sum = second.file("output/precipitation.sum");
        std::vector<double> values = korvo_test::water_balance::littleEndianDoubles(readFile(sum));
        ASSERT_GT(values.size(), 12u);
        std::string bytes;
        for (std::size_t k = 0; k < values.size(); ++k) {
            if (k >= 12 && values[k] > -9999.0) values[k] *= 1.001;
            std::uint64_t bits = 0;
            std::memcpy(&bits, &values[k], sizeof bits);
            for (int b = 0; b < 8; ++b) bytes += static_cast<char>((bits >> (8 * b)) & 0xff);
        }
        writeFile(sum, bytes);
        const FailedBalances leaking = failedBalances(first, second, halves.steps);
        for (int z = 1; z <= 4; ++z)
            EXPECT_GT(std::fabs(leaking.facts.subbasin[z].residual), leaking.facts.subbasin[z].bound)
                << "subbasin " << z;
        EXPECT_GT(std::fabs(leaking.facts.catchment.residual), leaking.facts.catchment.bound);
        // The check says so: one failure of each subbasin's balance and one
        // of the catchment's, none elsewhere.
        EXPECT_EQ(leaking.subbasins, 4);
        EXPECT_EQ(leaking.catchment, 1);
        EXPECT_EQ(leaking.routing + leaking.others, 0);
    }
}

// The spring's channel in the routing state of a warm-start file (routing
// section 1, channel 1, its one sub-channel): where its delay line starts
// in the text, its values (positions from 1) and its read position.
struct SpringChannel {
    std::size_t from = 0, to = 0;  // the text of the line's values
    std::vector<double> line;
    std::size_t readAt = 0;  // the text of the read position
    int read = 0;
};

SpringChannel springChannel(const std::string& warm) {
    SpringChannel c;
    const std::size_t label = warm.find("\n0 5 (tracer/flow index and external inflow)\n");
    EXPECT_NE(label, std::string::npos);
    if (label == std::string::npos) return c;
    c.from = warm.find('\n', label + 1) + 1;
    c.to = warm.rfind('\n', warm.find("(wqtab[local tributary 1].Qaus[subchannel 1]", c.from));
    std::istringstream values(warm.substr(c.from, c.to - c.from));
    c.line.push_back(0.0);
    for (double v; values >> v;) c.line.push_back(v);
    c.readAt = warm.find("\n1 1 1 ", c.to);
    EXPECT_NE(c.readAt, std::string::npos);
    if (c.readAt == std::string::npos) return c;
    c.readAt += 7;
    c.read = std::stoi(warm.substr(c.readAt));
    return c;
}

// A translation whose channels make or lose water fails the routing's and
// the catchment's balances of the matrix. RoutingDelaysChangeOften run in
// two halves closes them, its spring's delay having changed; then its state
// at the end is planted as if the last step's translation had filled a
// grown delay's gap with the last buffered value (one position more of
// water that nobody delivered) or had overwritten the last position's
// water, which then never left (one position less).
TEST(RunMatrixBalanceCheck, SeesChannelsThatMakeOrLoseWater) {
    Halves halves;
    korvo_test::TempDir first, second;
    runClosedHalves("RoutingDelaysChangeOften", halves, first, second);
    if (HasFatalFailure()) return;

    const std::string path = second.file("output/storage.ftz");
    const std::string warm = readFile(path);
    const SpringChannel spring = springChannel(warm);
    ASSERT_GT(spring.read, 0);
    ASSERT_LT(static_cast<std::size_t>(spring.read) + 1, spring.line.size());
    EXPECT_NE(spring.read, springChannel(readFile(first.file("output/storage.ftz"))).read)
        << "the spring's delay is the same at the ends of both halves";
    for (const int positions : {1, -1}) {
        SCOPED_TRACE(positions > 0 ? "gap water invented" : "overwritten water lost");
        std::vector<double> line = spring.line;
        const int read = spring.read + positions;
        if (positions > 0) line[static_cast<std::size_t>(read)] = line[static_cast<std::size_t>(spring.read)];
        std::ostringstream values;
        values << std::setprecision(17);
        for (std::size_t p = 1; p < line.size(); ++p) values << line[p] << (p % 10 == 0 ? "\n" : " ");
        const std::size_t readEnd = warm.find(' ', spring.readAt);
        writeFile(path, warm.substr(0, spring.from) + values.str() + "\n" +
                            warm.substr(spring.to, spring.readAt - spring.to) + std::to_string(read) +
                            warm.substr(readEnd));
        ASSERT_EQ(springChannel(readFile(path)).read, read);
        const FailedBalances planted = failedBalances(first, second, halves.steps);
        EXPECT_EQ(planted.routing, 1);
        EXPECT_EQ(planted.catchment, 1);
        EXPECT_EQ(planted.subbasins + planted.others, 0);
    }
}

// A lake volume set 1 cm below the gauged level (10 March, 637.70 m, in the
// second half) is water the books do not hold: the check takes the set
// volume from the gauged level and the level-volume table, not from the
// lake's table, and so sees the lake's balance and its Assim column fail.
// The fault is planted into the lake's table as such a run writes it: the
// volume from 10 March on, and the step's Assim, lower by the volume of the
// centimetre.
TEST(RunMatrixBalanceCheck, SeesALakeVolumeSetACentimetreBelowItsGaugedLevel) {
    const auto v = std::find_if(kVariants.begin(), kVariants.end(), [](const Variant& variant) {
        return std::string(variant.name) == "LakeLevelAssimilation";
    });
    ASSERT_NE(v, kVariants.end());
    const Halves halves = balanceHalves(korvo_test::editedControl(v->edits));
    korvo_test::TempDir first, second;
    runHalves(*v, halves, first, second);
    if (HasFatalFailure()) return;
    checkSecondHalfBalance(first, second, halves.steps);

    // The lake's cells (lake 1 of "lake_codes") of 200 m: the volume of the
    // centimetre below the gauged level.
    const korvo_test::water_balance::Catchment catchment(korvo_test::matrixDirectory(), 25, 30, 40.0);
    const korvo_test::water_balance::Values elevation =
        korvo_test::water_balance::textGrid(second.file("elevation.asc"), catchment.cellCount);
    std::vector<double> lakeCells;
    for (std::size_t k = 0; k < catchment.cellCount; ++k)
        if (catchment.lake[k] == 1.0) lakeCells.push_back(elevation[k]);
    const double centimetre = korvo_test::water_balance::volumeAtLevel(637.70, lakeCells, 40000.0) -
                              korvo_test::water_balance::volumeAtLevel(637.69, lakeCells, 40000.0);
    ASSERT_GT(centimetre, 100.0);
    const std::string path = second.file("output/lake.txt");
    std::vector<std::string> lines = korvo_test::splitLines(readFile(path));
    ASSERT_GT(lines.size(), 3u);
    std::vector<std::string> names;
    {
        std::istringstream head(lines[0]);
        for (std::string word; std::getline(head, word, '\t');) names.push_back(word);
    }
    const auto column = [&](const char* name) {
        return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    };
    const std::size_t volume = column("V[m3]"), assimilated = column("Assim[m3]");
    ASSERT_LT(assimilated, names.size());
    std::string planted;
    int lowered = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::vector<std::string> words;
        std::istringstream row(lines[i]);
        for (std::string word; std::getline(row, word, '\t');) words.push_back(word);
        const bool fromTheTenth =
            i >= 3 && words.size() == names.size() && std::stoi(words[1]) == 3 && std::stoi(words[2]) >= 10;
        if (fromTheTenth) {
            const auto lower = [&](std::size_t k) {
                std::ostringstream out;
                out << std::setprecision(17) << std::stod(words[k]) - centimetre;
                words[k] = out.str();
            };
            lower(volume);
            if (std::stoi(words[2]) == 10) lower(assimilated);
            ++lowered;
        }
        for (std::size_t k = 0; k < words.size(); ++k) planted += (k > 0 ? "\t" : "") + words[k];
        planted += "\n";
    }
    ASSERT_EQ(lowered, 5);  // 10 to 14 March
    writeFile(path, planted);

    ::testing::TestPartResultArray failures;
    const korvo_test::water_balance::PeriodFacts faulty =
        checkSecondHalfBalanceCatching(first, second, halves.steps, failures);
    EXPECT_GT(std::fabs(faulty.lake.residual), faulty.lake.bound);
    EXPECT_NEAR(std::fabs(faulty.lake.residual), centimetre, 1e-6 * centimetre);
    int lake = 0, table = 0;
    for (int k = 0; k < failures.size(); ++k) {
        const std::string message = failures.GetTestPartResult(k).message();
        if (message.find("volumeBefore + in + rain + jump") != std::string::npos) ++lake;
        if (message.find("the gauged levels' volume in the table") != std::string::npos) ++table;
    }
    EXPECT_EQ(lake, 1);
    EXPECT_EQ(table, 1);
}

// The mesh methods compute their own formulas in the matrix, not the
// fallback of a cell without four stations around it: the mesh of their
// station files encloses every cell of the catchment's rectangle, and the
// daily precipitation of the bilinear method, the spline and the inverse
// distance weighting of the base differ in their records, so do the
// temperatures of the two-file methods.
TEST(RunMatrixMeshMethods, ReachTheirFormulas) {
    for (const char* file :
         {"precipitation_mesh.txt", "temperature_sea_level_mesh.txt", "temperature_lapse_mesh.txt"}) {
        SCOPED_TRACE(file);
        std::istringstream lines(readFile(korvo_test::matrixDirectory() + "/" + file));
        std::string line;
        std::vector<double> coordinates[2];
        for (int k = 0; k < 4 && std::getline(lines, line); ++k) {
            if (k < 2) continue;  // the title and the elevations
            std::istringstream words(line.substr(std::string("YYYY MM DD HH ").size()));
            for (double v; words >> v;) coordinates[k - 2].push_back(v);
        }
        ASSERT_EQ(coordinates[0].size(), 12u);
        ASSERT_EQ(coordinates[1].size(), 12u);
        // A lattice of 4 x 3 stations; the cell centres of the 30 x 25 cells of
        // 200 m from (600000, 5200000) within it.
        const auto [west, east] = std::minmax_element(coordinates[0].begin(), coordinates[0].end());
        const auto [south, north] = std::minmax_element(coordinates[1].begin(), coordinates[1].end());
        EXPECT_LT(*west, 600100.0);
        EXPECT_GT(*east, 600000.0 + 29.5 * 200.0);
        EXPECT_LT(*south, 5200100.0);
        EXPECT_GT(*north, 5200000.0 + 24.5 * 200.0);
        for (std::size_t k = 0; k < 12; ++k) {
            EXPECT_EQ(coordinates[0][k], coordinates[0][k % 4]) << k;
            EXPECT_EQ(coordinates[1][k], coordinates[1][k / 4 * 4]) << k;
        }
    }
    // Each subbasin's daily precipitation [mm], and the last day's temperature grid.
    for (const char* column : {"column 5", "column 6", "column 7", "column 8"}) {
        SCOPED_TRACE(column);
        const auto bilinear = figure("Bilinear", "precipitation_stat.txt", column);
        const auto spline = figure("Spline", "precipitation_stat.txt", column);
        const auto idw = figure("Base", "precipitation_stat.txt", column);
        EXPECT_TRUE(differ(bilinear, spline));
        EXPECT_TRUE(differ(bilinear, idw));
        EXPECT_TRUE(differ(spline, idw));
    }
    EXPECT_TRUE(differ(figure("BilinearTwoFiles", "temperature.asc", "cells"),
                       figure("SplineTwoFiles", "temperature.asc", "cells")));
}

// Permafrost run as two halves whose state the second half reads back (the
// thaw depth and the day counters as standard grids, kPermafrostStateGrids)
// continues the continuous run bit for bit, and the water balance of the
// second half closes.
TEST(RunMatrixPermafrost, SplitRunContinuesBitForBit) {
    const std::string control = korvo_test::editedControl(permafrost() + kPermafrostStateGrids);
    std::string continuous = control;
    korvo_test::water_balance::writeBalanceGrids(continuous);
    korvo_test::TempDir dir;
    korvo_test::writeMatrixRun(dir, continuous);
    const korvo_test::Outcome run = korvo_test::runKorvo(dir.path(), "run.ctl");
    ASSERT_EQ(run.status, 0) << run.console;
    checkSplitRun(dir, control);
}

// Variants whose option shows against the record of the variant without
// it: the correction of the grid that a wind speed of a standard grid or a
// temperature read from grids switches on changes the snowfall (the
// precipitation statistic is made before the correction of the grid), the
// line form and dynamic phenology change the potential evapotranspiration.
// (The debris grid shows against its own run without it:
// debrisLessensIceMeltWithinTheCheckedHalf.)
TEST(RunMatrixRecords, ShowTheOptionOfTheVariant) {
    for (const char* column : {"column 5", "column 6", "column 7", "column 8"}) {
        SCOPED_TRACE(column);
        EXPECT_TRUE(differ(figure("PrecipitationCorrectionOnGridsWindFromGrid", "snowfall_stat.txt", column),
                           figure("Base", "snowfall_stat.txt", column)));
        EXPECT_TRUE(differ(figure("PrecipitationCorrectionOnGridsTemperatureFromGrids", "snowfall_stat.txt", column),
                           figure("NetcdfGrids", "snowfall_stat.txt", column)));
        EXPECT_TRUE(differ(figure("LanduseLineFormAndDynamicPhenology", "etp_stat.txt", column),
                           figure("Base", "etp_stat.txt", column)));
    }
}

// Every method of the evapotranspiration table runs through a whole run: a
// variant that runs (no known fault keeps it out) has the evapotranspiration
// switched on and the method's number on the method line, the third of
// "[evapotranspiration]".
TEST(RunMatrixEvapotranspiration, EveryMethodOfTheTableHasAVariant) {
    std::vector<int> methodsRun;
    for (const Variant& v : kVariants) {
        if (v.fault) continue;
        const std::string control = korvo_test::editedControl(v.edits);
        const std::size_t at = control.find("\n[evapotranspiration]\n");
        ASSERT_NE(at, std::string::npos) << v.name;
        std::istringstream lines(control.substr(at + 1));
        std::string header, switchLine, stepLine;
        int method = 0;
        std::getline(lines, header);
        std::getline(lines, switchLine);
        std::getline(lines, stepLine);
        lines >> method;
        if (std::atoi(switchLine.c_str()) == 1) methodsRun.push_back(method);
    }
    for (const EvapotranspirationMethod* m = evapotranspirationMethodsBegin(); m != evapotranspirationMethodsEnd();
         ++m) {
        EXPECT_NE(m->kernel, nullptr) << m->number << " " << m->name << ": no kernel";
        EXPECT_NE(std::find(methodsRun.begin(), methodsRun.end(), m->number), methodsRun.end())
            << m->number << " " << m->name << ": no variant runs it";
    }
}

// Several control files on one command line run one after the other in one
// process: the first half of the split run (1 to 7 March) and the second
// (8 to 14 March), which starts from the state the first wrote into its
// output directory, end in the state of the continuous run bit for bit.
TEST(RunMatrixSeveralControlFiles, RunOneAfterTheOther) {
    std::string continuous = korvo_test::editedControl({});
    korvo_test::water_balance::writeBalanceGrids(continuous);
    korvo_test::TempDir whole, split;
    korvo_test::writeMatrixRun(whole, continuous);
    korvo_test::Outcome run = korvo_test::runKorvo(whole.path(), "run.ctl");
    ASSERT_EQ(run.status, 0) << run.console;

    // The first half writes its outputs, the state among them, into the
    // working directory, where the second finds its initial state.
    Halves halves = balanceHalves(korvo_test::editedControl({}));
    korvo_test::replaceOnce(halves.first, "DefaultOutputDirectory = $output", "DefaultOutputDirectory = ./");
    korvo_test::writeMatrixRun(split, halves.second);
    std::filesystem::rename(split.file("run.ctl"), split.file("second.ctl"));
    writeFile(split.file("first.ctl"), halves.first);
    run = korvo_test::runKorvo(split.path(), "first.ctl second.ctl");
    ASSERT_EQ(run.status, 0) << run.console;
    for (const std::string& name : korvo_test::stateGridFiles()) {
        if (!std::filesystem::exists(whole.file("output/" + name))) continue;
        EXPECT_TRUE(readFile(whole.file("output/" + name)) == readFile(split.file("output/" + name))) << name;
    }
    EXPECT_TRUE(readFile(whole.file("output/storage.ftz")) == readFile(split.file("output/storage.ftz")));
}

INSTANTIATE_TEST_SUITE_P(Variants, RunMatrix, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

}  // namespace
