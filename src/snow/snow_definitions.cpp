/*
 * Describes the input values of the sections [snow_model], [ice_firn] and [permafrost] as constant
 * tables; nothing is read or computed here. A row gives the text around a value, its scan format,
 * name and unit, the accepted values, a default where there is one and a description, and some
 * rows add an exit code and a message. The number after the section name is the position of the
 * first row, and the following rows count on from it, so two tables can cover one section without
 * a gap. One further table starts at 0 and holds the ranges of single numbers that share a row
 * elsewhere. Row order therefore carries meaning, and several descriptions cite positions.
 */
#include "snow/snow_definitions.h"

#include "framework/diagnostics/exit_codes.h"

namespace {

using A = AcceptedValues;

// Start outflow of a glacier's ice, firn and snow storages: 10 m of water
// per step is beyond any melt.
constexpr double kLargestGlacierOutflow = 1e4;  // [mm/step]

}  // namespace

// The table covers positions 3 to 43 with 41 rows, and snowExtraLinesSection() continues at 44.
// Adding or removing a row here shifts everything behind it, so the start number there has to move
// as well. The accepted methods 1 to 14 are those for which meltKind() returns a kind other than
// none. A new method needs a case there, its entry in the slide and deposition sets of
// snow_cell.h, and here the code list, the description and the message that names the range.
// Method 7, for example, appears in all three groups of the description: energy balance, slides
// and deposition.
const SectionDefinition& snowModelSection() {
    static const SectionDefinition section{
        "[snow_model]",
        3,
        {
            {"method for ", "%d", "method", "", A::codes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}), "",
             "snow method: 1 degree-day; the energy balance for 5, 6, 7 and 11, snow slides for 6, 7, 8, 9, 12 "
             "and 14, wind-driven deposition for 7, 9, 10, 11, 13 and 14",
             "", 409, "FATAL: snow method ", " in [snow_model] is unknown; the snow methods are 1 to 14"},
            {"transzone for ", "%lf", "transzone", "K", A::atLeast(0.0), "",
             "half width of the rain/snow transition around T0R"},
            {"T0R for ", "%lf", "T0R", "degC", A::any(), "", "rain/snow threshold temperature"},
            {"T0 for ", "%lf", "T0", "degC", A::any(), "", "melt threshold temperature (above T0R: T0R is set to T0)"},
            {"CWH for ", "%lf", "CWH", "1/1", A::share(), "",
             "liquid water holding capacity as a share of the solid storage"},
            {"CRFR for ", "%lf", "CRFR", "-", A::atLeast(0.0), "", "refreezing coefficient (methods 3 and 4)"},
            {"C0 for ", "%lf", "C0", "mm/(K day)", A::atLeast(0.0), "", "degree-day factor"},
            {"C1 for ", "%lf", "C1", "mm/(K day)", A::atLeast(0.0), "", "temperature-wind melt factor, constant part"},
            {"C2 for ", "%lf", "C2", "mm s/(K day m)", A::atLeast(0.0), "",
             "temperature-wind melt factor, part per m/s of wind"},
            {"z0 for ", "%lf", "z0", "m", A::atLeast(0.0), "", "roughness length (read, not used)"},
            {"RMFMIN for ", "%lf", "RMFMIN", "-", A::atLeast(0.0), "", "minimum of the seasonal radiation melt factor"},
            {"RMFMAX for ", "%lf", "RMFMAX", "-", A::atLeast(0.0), "", "maximum of the seasonal radiation melt factor"},
            {"ALBsnow_min for ", "%lf", "ALBsnow_min", "-", A::share(), "", "albedo of old snow"},
            {"ALBsnow_max for ", "%lf", "ALBsnow_max", "-", A::share(), "", "albedo of fresh snow"},
            fileNameValue("Name of the rain-grid for ", "rain grid", "rainfall of the step [mm]"),
            writeCodeValue("Writegrid of rain-grid for ", "rain code", "write code of the rainfall grid"),
            statisticValue("Name of the rain statistics for ", "rain statistic", "rainfall statistic"),
            fileNameValue("Name of the snow grid for ", "snow grid", "snowfall of the step [mm]"),
            writeCodeValue("Writegrid of the snow grid for ", "snow code", "write code of the snowfall grid"),
            statisticValue("Name of the snow statistics for ", "snow statistic", "snowfall statistic"),
            fileNameValue("Name of the snowdays grid for ", "snowdays grid", "snow days"),
            writeCodeValue("Writegrid of the snowdays grid for ", "snowdays code", "write code of the snow days"),
            statisticValue("Name of the snowdays statistics for ", "snowdays statistic", "snow days statistic"),
            fileNameValue("Name of the snow age grid for ", "snow age grid", "snow age [days]"),
            writeCodeValue("Writegrid of the snow age grid for ", "snow age code", "write code of the snow age"),
            statisticValue("Name of the snow age statistics for ", "snow age statistic", "snow age statistic"),
            statisticValue("name of the albedo statistics for ", "albedo statistic", "albedo statistic"),
            fileNameValue("Name of the snow outflow grid for ", "outflow grid", "water leaving the snow cover [mm]"),
            writeCodeValue("Writegrid of the snow outflow grid for ", "outflow code", "write code of the outflow"),
            statisticValue("Name of the snow outflow statistics for ", "outflow statistic", "outflow statistic"),
            fileNameValue("Name of the snow melt only outflow grid for ", "melt grid", "outflow of melting snow [mm]"),
            writeCodeValue("Writegrid of the snow melt only outflow grid for ", "melt code",
                           "write code of the melt outflow"),
            statisticValue("Name of the snow melt only outflow statistics for ", "melt statistic",
                           "melt outflow statistic"),
            fileNameValue("Name of the snow storage grids for ", "solid grid", "solid snow storage [mm]"),
            writeCodeValue("Writegrid of the snow storage grids for ", "solid code", "write code of the solid storage"),
            fileNameValue("Name of the liquid storage grids for ", "liquid grid", "liquid snow storage [mm]"),
            writeCodeValue("Writegrid of the liquid storage grids for ", "liquid code",
                           "write code of the liquid storage"),
            statisticValue("Name of the total snow storage statistics for ", "total statistic",
                           "statistic of the total snow storage"),
            fileNameValue("name of the total snow storage grid for ", "total grid", "total snow storage [mm]"),
            writeCodeValue("Writegrid of the total snow storage grid for ", "total code",
                           "write code of the total storage"),
            {"readgrid forr storage grids for ", "%d", "readgrid", "", A::any(), "",
             "1: the state grids (storages, snow days and age, with methods 5 to 14 the temperatures) are read from "
             "their files; any other value: cold start without snow (the glacier outflows of the warm-start file "
             "follow the readcode of [soil_model])"},
        }};
    // The grid rows mostly come as name, write code and statistic, but the order breaks in places
    // and has to be kept as it is: the albedo has a statistic alone, the solid and liquid storages
    // have no statistic, and the statistic of the total storage stands before its grid. The
    // readgrid row accepts any integer, yet only 1 means reading the state, so 0 and 2 both give a
    // cold start. The table is a function-local static, built on the first call and alive until
    // the program ends; later calls return the same object, and callers may keep the reference.
    return section;
}

// Continues [snow_model] with positions 44 to 65. The first row is written out instead of using
// fileNameValue() because it carries its own condition, a name of at least 2 characters, with exit
// 404. The slope defaults overlap on purpose of their meaning: snow slides from 30 degrees and is
// no longer deposited from 55. By these descriptions a cell of 20 degrees can only receive snow,
// one of 40 degrees can both receive and release it, and one of 60 degrees can only release it.
// Exit 408 belongs to three rows, so the message and not the code tells which value was refused.
const SectionDefinition& snowExtraLinesSection() {
    static const SectionDefinition section{
        "[snow_model]",
        44,
        {
            {"", "line", "snowtemp grid", "", A::described("file name, at least 2 characters"), "",
             "snow pack temperature [K] (methods above 4; a shorter line: exit 404)"},
            writeCodeValue("Writegrid of the snow pack temperature grid for ", "snowtemp code",
                           "write code of the snow pack temperature"),
            statisticValue("Name of the snow pack temperature statistics for ", "snowtemp statistic",
                           "snow pack temperature statistic"),
            fileNameValue("Name of the snow surface temperature grid for ", "surftemp grid",
                          "snow surface temperature [K]"),
            writeCodeValue("Writegrid of the snow surface temperature grid for ", "surftemp code",
                           "write code of the surface temperature"),
            statisticValue("Name of the snow surface temperature statistics for ", "surftemp statistic",
                           "surface temperature statistic"),
            fileNameValue("Name of the input mass grid for ", "input mass grid", "snow entering the slides [mm]"),
            writeCodeValue("Writegrid of the input mass grid for ", "input mass code", "write code of the input mass"),
            statisticValue("Name of the input mass statistics for ", "input mass statistic", "input mass statistic"),
            fileNameValue("Name of the mobile mass grid for ", "mobile mass grid", "sliding snow [mm]"),
            writeCodeValue("Writegrid of the mobile mass grid for ", "mobile mass code",
                           "write code of the mobile mass"),
            statisticValue("Name of the mobile mass statistics for ", "mobile mass statistic", "mobile mass statistic"),
            fileNameValue("Name of the deposition grid for ", "deposition grid", "deposited snow [mm]"),
            writeCodeValue("Writegrid of the deposition grid for ", "deposition code", "write code of the deposition"),
            statisticValue("Name of the deposition statistics for ", "deposition statistic", "deposition statistic"),
            {"maximum slope for deposition for ", "%lf", "maxDepositionSlope", "deg", A::between(0.0, 90.0), "55",
             "slope at and above which no snow is deposited", "", 405,
             "FATAL: maxDepositionSlope not within parameter bounds of [0...90] Here: "},
            {"maximum deposition factor for ", "%lf", "maxDepositionFactor", "-", A::aboveZero(), "1",
             "largest deposition factor", "", 406,
             "FATAL: maxDepositionFactor not within parameter bounds of (0...inf). Here: "},
            {"minimum slope for slides for ", "%lf", "minSlideSlope", "deg", A::aboveAndAtMost(0.0, 90.0), "30",
             "slope from which snow slides", "", 407,
             "FATAL: minSlideSlope not within parameter bounds of [0...90]. Here: "},
            {"slide mass fraction for ", "%lf", "slideMassFrac", "1/1", A::aboveAndAtMost(0.0, 1.0), "0.01",
             "share of the snow that slides", "", 408,
             "FATAL: slideMassFrac not within parameter bounds of (0...1.0]. Here: "},
            {"incoming long wave radiation correction factor for ", "%lf", "LWINcorr", "-", A::aboveAndAtMost(0.0, 3.0),
             "1", "correction of the incoming long-wave radiation", "", 408,
             "FATAL: incoming long wave radiation correction factor LWINcorr not within parameter bounds of "
             "(0...3.0]. Here: "},
            {"outgoing long wave radiation correction factor for ", "%lf", "LWOUTcorr", "-",
             A::aboveAndAtMost(0.0, 3.0), "1", "correction of the outgoing long-wave radiation", "", 408,
             "FATAL: outgoing long wave radiation correction factor LWOUTcorr not within parameter bounds of "
             "(0...3.0]. Here: "},
            {"EnBalScaling", "%lf", "EnBalScaling", "-", A::atLeast(0.0), "1",
             "scaling of the energy balance (optional: no number keeps 1 with a WARNING)"},
        }};
    // The last three rows have the default 1, as do LWINcorr, LWOUTcorr and EnBalScaling in
    // SnowCellParameters; a changed default has to be changed in both places, or a parameter set
    // filled from the input differs from one left at its initial values. Their lower bounds
    // differ: a long-wave correction must be above 0 and at most 3, while the scaling may be
    // exactly 0. The scaling is the optional value, and being the last row it can be absent
    // without moving the position of another one.
    return section;
}

// Positions 1 to 22 of [ice_firn], the part that static and dynamic glaciers share;
// dynamicGlacierLinesSection() goes on at 23 for methods 11 to 13. Methods 11 and 12 repeat the
// melt of 1 and 2 for dynamic glaciers, so MF matters for 2 and 12, while 13 takes the melt of
// snow from the snow method. The method list is repeated in the description and in the message,
// and both must follow a change of the accepted codes. Each recession constant is a number of
// steps and must be above zero, so 0 is refused and cannot stand for immediate outflow.
const SectionDefinition& iceFirnSection() {
    static const SectionDefinition section{
        "[ice_firn]",
        1,
        {
            {"Glacier-Method for ", "%d", "Glacier-Method", "", A::codes({1, 2, 11, 12, 13}), "",
             "1 degree-day factors, 2 with radiation (static glaciers of `ice_firn`); 11 and 12 the same for dynamic "
             "glaciers (`GlacierizedCells` with `GlacierCodes`, exit 33 without them), 13 dynamic glaciers whose "
             "snow melts by the snow method",
             "", 80,
             "FATAL: \n-----------Fatal Error:----------\nMethod for glacier melt must be 1(resp 11 for dynamic model; "
             "t-index)\n or 2 (resp. 12 for dynamic model; t-index with correction by radiation) or 13 (dynamic "
             "glaciers with T-Index for ice and firn and the melt method used for snow as in the snow model)",
             "", false},
            {"DDFice  for ", "%lf", "DDFice", "mm/(K day)", A::atLeast(0.0), "", "degree-day factor of ice"},
            {"DDFfirn for ", "%lf", "DDFfirn", "mm/(K day)", A::atLeast(0.0), "", "degree-day factor of firn"},
            {"DDFsnow for ", "%lf", "DDFsnow", "mm/(K day)", A::atLeast(0.0), "",
             "degree-day factor of snow on glaciers"},
            {"MF  for ", "%lf", "MF", "mm/(K day)", A::atLeast(0.0), "",
             "melt factor of the radiation-corrected temperature index (methods 2, 12)"},
            {"Aice_min for ", "%lf", "Aice_min", "-", A::atLeast(0.0), "",
             "minimum of the seasonal radiation factor of ice"},
            {"Aice_max for ", "%lf", "Aice_max", "-", A::atLeast(0.0), "",
             "maximum of the seasonal radiation factor of ice"},
            {"Asnow_min for ", "%lf", "Asnow_min", "-", A::atLeast(0.0), "",
             "minimum of the seasonal radiation factor of snow"},
            {"Asnow_max for ", "%lf", "Asnow_max", "-", A::atLeast(0.0), "",
             "maximum of the seasonal radiation factor of snow"},
            {"kice_els for ", "%lf", "kice_els", "steps", A::aboveZero(), "",
             "recession constant of the ice outflow storage"},
            {"kfirn_els ", "%lf", "kfirn_els", "steps", A::aboveZero(), "",
             "recession constant of the firn outflow storage"},
            {"ksnow_els for ", "%lf", "ksnow_els", "steps", A::aboveZero(), "",
             "recession constant of the outflow storage of snow on glaciers"},
            {"initial Qice_els for ", "%lf", "Qice_els", "mm/step", A::between(0.0, kLargestGlacierOutflow), "",
             "start outflow of the ice storage"},
            {"initial Qfirn_els ", "%lf", "Qfirn_els", "mm/step", A::between(0.0, kLargestGlacierOutflow), "",
             "start outflow of the firn storage"},
            {"initial Qsnow_els for ", "%lf", "Qsnow_els", "mm/step", A::between(0.0, kLargestGlacierOutflow), "",
             "start outflow of the storage of snow on glaciers"},
            fileNameValue("name of the firn grid for ", "firn grid", "firn melt [mm]"),
            writeCodeValue("write code for firn grid for ", "firn code", "write code of the firn melt"),
            statisticValue("name of the qfirn-statistic-file for ", "firn statistic", "statistic of the firn melt"),
            fileNameValue("name of the ice grid for ", "ice grid", "ice melt [mm]"),
            writeCodeValue("write code for ice grid for ", "ice code", "write code of the ice melt"),
            statisticValue("name of the qice-statistic-file for ", "ice statistic", "statistic of the ice melt"),
            statisticValue("name of the qglac-statistic-file for ", "glacier statistic",
                           "statistic of the glacier outflow; its name needs a `.` (exit 411), after which the "
                           "statistic of snow melt on the glacier is named (`qglac_stat_qsgl_.txt`)"),
        }};
    // The three start outflows may be 0, which starts the storage empty, and may reach
    // kLargestGlacierOutflow. That limit applies per step and does not scale with the step length:
    // 10000 mm per step is 10 m a day with daily steps but 240 m a day with hourly ones. It
    // catches absurd input rather than judging a plausible melt. The recession constants are also
    // counted in steps, so a constant of 30 means 30 days with daily steps and 30 hours with
    // hourly ones; both groups of values have to be converted when the step length changes.
    return section;
}

// Positions 23 to 53 of [ice_firn]. Four rows hold several numbers each, at 25, 26, 27 and 53;
// their rows only say how many numbers are expected and in which format, and
// dynamicGlacierValues() has the range of each number. The glacier readgrid row names the
// positions of the state files: firn stack 28, mass balances 31 and 33, solid, liquid and total
// snow 39, 41 and 43, temperatures 47 and 49. The melt at 45 and the evaporation at 51 are not in
// that list. A row inserted before any of these makes the list wrong, so it has to be updated
// together with the table.
const SectionDefinition& dynamicGlacierLinesSection() {
    static const SectionDefinition section{
        "[ice_firn]",
        23,
        {
            statisticValue("name of the qSnowOnGlac-statistic-file for ", "snow on glacier statistic",
                           "statistic of the snow melt on glaciers (methods 11-13)"),
            {"read grid parameter for glacier model ", "%d", "glacier readgrid", "", A::any(), "",
             "1 reads the glacier state (firn stack, both mass balances, snow on the glacier, with an energy-balance "
             "snow method its temperatures) from the files of lines 28, 31, 33, 39, 41, 43, 47 and 49; any other "
             "value starts with the firn of line 25 and empty storages"},
            {"", "%d %lf %lf", "firn_levels firn_base deltafirnper100m", "-, m, mm per 100 m",
             A::described("three numbers, each as below (exit 80)"), "", "firn layers, firn base, firn gradient"},
            {"", "%d %d", "GMBEvalDay GMBEvalMonth", "", A::described("two numbers, each as below (exit 80)"), "",
             "day and month of the mass-balance evaluation"},
            {"", "%lf %lf %d %d", "VAscaling VAexponent numElevBands extraWeightFactorBand0", "",
             A::described("four numbers, each as below (exit 80)"), "", "volume-area scaling and elevation bands"},
            fileNameValue("name of the firn stack for ", "firn stack",
                          "firn stack [mm] (the whole stack, all layers, is written; read code 1 reads it back)"),
            writeCodeValue("write code for the firn stack in ", "firn stack code", "write code of the firn stack"),
            statisticValue("name of the firn-statistic-file for ", "firn water statistic", "firn statistic"),
            fileNameValue("name of the glacier mass balance grid for ", "mass balance grid", "mass balance [mm]"),
            writeCodeValue("write code for glacier mass balance grid in ", "mass balance code",
                           "write code of the mass balance"),
            fileNameValue("name of the glacier mass balance grid (old reference) for ", "old mass balance grid",
                          "mass balance of the old reference [mm]"),
            writeCodeValue("write code for glacier mass balance grid (old reference) in ", "old mass balance code",
                           "write code of the old mass balance"),
            statisticValue("name of the glacier mass balance statistics file (1) for ", "mass balance statistic 1",
                           "mass balance per subbasin"),
            statisticValue("name of the glacier mass balance statistics file (2) for ", "mass balance statistic 2",
                           "mass balance per glacier part of the subbasin"),
            {"global debris scaling factor (requirede when using a debris_on_glaciers grid) ", "%lf", "debris factor",
             "-", A::atLeast(0.0), "1", "scaling of the debris_on_glaciers grid"},
            statisticValue("name of the snow statistics for snow on glacier for ", "snow without glaciers statistic",
                           "statistic of the snow without glaciers"),
            fileNameValue("name of the snow storage grid (solid fraction of WE, glacierized fraction of cell) for ",
                          "solid on glacier grid", "solid snow on the glacier [mm]"),
            writeCodeValue("write code for snow storage grid (solid fraction of WE, glacierized fraction of cell) in ",
                           "solid on glacier code", "its write code"),
            fileNameValue("name of the snow storage grid (liquid fraction of WE, glacierized fraction of cell) for ",
                          "liquid on glacier grid", "liquid snow on the glacier [mm]"),
            writeCodeValue("write code for snow storage grid (liquid fraction of WE, glacierized fraction of cell) in ",
                           "liquid on glacier code", "its write code"),
            fileNameValue("name of the snow storage grid (total on glacierized fraction of cell) for ",
                          "total on glacier grid", "total snow on the glacier [mm]"),
            writeCodeValue("write code for snow storage grid (total on glacierized fraction of cell) in ",
                           "total on glacier code", "its write code"),
            fileNameValue("name of the snow snow melt grid (incl. rain, total on glacierized fraction of cell) for ",
                          "melt on glacier grid", "snow melt on the glacier [mm]"),
            writeCodeValue("write code for snow melt grid (incl. rain, total on glacierized fraction of cell) in ",
                           "melt on glacier code", "its write code"),
            fileNameValue(
                "name of the snow surface temperature grid (incl. rain, total on glacierized fraction of cell) for ",
                "surftemp on glacier grid", "snow surface temperature on the glacier [K]"),
            writeCodeValue(
                "write code for snow surface temperature  (incl. rain, total on glacierized fraction of cell) in ",
                "surftemp on glacier code", "its write code"),
            fileNameValue("name of the snow temperature grid (incl. rain, total on glacierized fraction of cell) for ",
                          "snowtemp on glacier grid", "snow temperature on the glacier [K]"),
            writeCodeValue(
                "write code for snow temperature grid (incl. rain, total on glacierized fraction of cell) in ",
                "snowtemp on glacier code", "its write code"),
            fileNameValue("name of the snow evaporation grid (incl. rain, total on glacierized fraction of cell) for ",
                          "evaporation on glacier grid", "snow evaporation on the glacier [mm]"),
            writeCodeValue(
                "write code for snow evaporation grid (incl. rain, total on glacierized fraction of cell) in ",
                "evaporation on glacier code", "its write code"),
            {"", "%lf %lf", "maxSnowPackToCreateGlacier relSizeNewGlacier", "mm, 1/1",
             A::described("two numbers, optional, each as below"), "1000 0.25",
             "snow kept on a cell before a new glacier forms, and the new glacier's share of the cell"},
        }};
    // The closing row is optional and its two defaults stand in one text, "1000 0.25", in the
    // order of the two %lf. The same defaults appear one by one at the end of
    // dynamicGlacierValues(), and the two places must agree. As the last position it can be left
    // out without shifting another row. The debris factor before it has the default 1, which
    // leaves the debris grid as it is. With a readgrid code other than 1 the firn comes from the
    // three numbers at position 25, so those matter for a cold start in particular.
    return section;
}

// The ranges behind the combined rows of dynamicGlacierLinesSection(). The start number 0 fits a
// table whose rows are no positions of their own; the position is given in each description
// instead. The eleven rows follow the order and types of the combined formats: three numbers for
// 25, two for 26, four for 27 and two for 53. A number added to one of those formats needs its row
// at the matching place here. Every row carries exit_code::kGlacierError, whereas the combined
// rows write "exit 80" as plain text, which does not follow a change of the constant.
const SectionDefinition& dynamicGlacierValues() {
    static const SectionDefinition section{
        "[ice_firn]",
        0,
        {
            {"", "%d", "firn_levels", "", A::atLeast(1.0), "", "line 25: number of firn layers", "",
             exit_code::kGlacierError},
            {"", "%lf", "firn_base", "m", A::any(), "", "line 25: elevation below which a glacier starts without firn",
             "", exit_code::kGlacierError},
            {"", "%lf", "deltafirnper100m", "mm per 100 m", A::atLeast(0.0), "",
             "line 25: start firn of each layer per 100 m above firn_base", "", exit_code::kGlacierError},
            {"", "%d", "GMBEvalDay", "", A::between(1.0, 31.0), "",
             "line 26: day of the month on which the glacier mass balance is evaluated", "", exit_code::kGlacierError},
            {"", "%d", "GMBEvalMonth", "", A::between(1.0, 12.0), "", "line 26: month of that evaluation", "",
             exit_code::kGlacierError},
            {"", "%lf", "VAscaling", "", A::aboveZero(), "", "line 27: volume = VAscaling area^VAexponent", "",
             exit_code::kGlacierError},
            {"", "%lf", "VAexponent", "", A::aboveZero(), "", "line 27: exponent of the volume-area relation", "",
             exit_code::kGlacierError},
            {"", "%d", "numElevBands", "", A::atLeast(1.0), "", "line 27: elevation bands of a glacier", "",
             exit_code::kGlacierError},
            {"", "%d", "extraWeightFactorBand0", "", A::atLeast(0.0), "",
             "line 27: how many extra times the lowest band takes a change", "", exit_code::kGlacierError},
            {"", "%lf", "maxSnowPackToCreateGlacier", "mm", A::atLeast(0.0), "1000",
             "line 53 (optional): snow kept on a cell before the rest forms a glacier", "", exit_code::kGlacierError},
            {"", "%lf", "relSizeNewGlacier", "1/1", A::aboveAndAtMost(0.0, 1.0), "0.25",
             "line 53 (optional): glacierized share of a cell on which a new glacier forms", "",
             exit_code::kGlacierError},
        }};
    // Worked example for the start firn, following the descriptions: with firn_base 2800 m and
    // deltafirnper100m 200, ice at 3000 m lies 200 m above the base and gets 200 / 100 x 200 = 400
    // mm in each layer, or 2000 mm with 5 layers, so raising firn_levels also raises the start
    // mass. Below the base the firn starts at zero. For a new glacier the default keeps 1000 mm of
    // snow on the cell: of 1400 mm, 400 mm go into the glacier. An extraWeightFactorBand0 of 0 is
    // valid and gives the lowest band no extra share of a change.
    return section;
}

// Positions 1 to 5 of [permafrost]. Method 1 is the sole accepted code, so a second method means
// extending the code list, the description and the message together. Its square root of time makes
// thawing slow down: after 16 days the depth is 4 alpha and after 64 days 8 alpha, four times the
// time for twice the depth. The factor alpha is not a value of this table.
const SectionDefinition& permafrostSection() {
    static const SectionDefinition section{
        "[permafrost]",
        1,
        {
            {"Permafrost-Method for ", "%d", "Permafrost-Method", "", A::codes({1}), "", "1: alpha sqrt(time)", "", 80,
             "FATAL: method for permafrost melt must be 1 (alpha*sqrt(time))", "", false},
            {"Min_Snow_Age_Refreeze for ", "%lf", "Min_Snow_Age_Refreeze", "days", A::atLeast(0.0), "",
             "minimum snow age for refreezing"},
            {"Max_SWE_SnowFree for ", "%lf", "Max_SWE_SnowFree", "mm", A::atLeast(0.0), "",
             "largest snow water equivalent counted as snow-free"},
            statisticValue("name of thaw depth statistics file ", "thaw depth statistic",
                           "statistic of the thaw depth"),
            {"reduced k_sat (in m/s)", "%lf", "reduced k_sat", "m/s", A::atLeast(0.0), "",
             "saturated conductivity of frozen soil"},
        }};
    // Max_SWE_SnowFree is an inclusive limit by its description: with 5 mm, a cover of exactly 5
    // mm still counts as snow-free. A value of 0 is accepted and leaves only cells without any
    // snow in that class. The conductivity is expected in m/s, and since the check only refuses
    // negative numbers, a value typed in mm/h or m/day passes unnoticed; 0 is accepted too and
    // describes frozen soil that lets no water through.
    return section;
}
