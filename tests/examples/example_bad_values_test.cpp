// Illegal values in the submodel sections of the example's control file, one
// at a time, as a careful user would try them: each run ends at start-up
// with the exit code and the FATAL entry that names section, line, the value
// and the accepted range, never with a finished run on impossible numbers.
#include <gtest/gtest.h>
#include <string>

#include "../support/korvo_process.h"
#include "../support/test_files.h"
#include "example_copy.h"

namespace {

// One row of a test table: an edit of catchment.ctl and the failure it must cause. The pointers
// are not owned. Most rows point at string literals, but a row built from c_str() needs its string
// to stay alive and unchanged until runCases returns.
struct BadValue {
    // Searched as plain text from the start of the control file, and the first hit is the one
    // changed. The text must therefore match the example to the space, and must be long enough
    // that no earlier section contains it.
    const char* line;     // a line of the example's control file
    // The padding usually keeps the columns of the control file in place. The text may also hold
    // line breaks, so that one case can add the lines a larger count calls for.
    const char* changed;  // the same line with one value changed
    // Holds the full code as the console prints it, for example 1161, and not the process status.
    // runCases does the capping.
    int code;             // the exit code (a process status above 255 is 255)
    // Must be one continuous piece of the message, with numbers as the program prints them rather
    // than as the file spells them: -8e-6 in the file becomes -8e-06 here, 1e308 becomes 1e+308
    // and -1.0 becomes -1. It may stop early, but must stay specific enough to occur just once in
    // the diagnostics file.
    const char* entry;    // part of the FATAL entry
};

// Runs the program once for each row of the half-open range from begin to end. The checks are
// EXPECT and not ASSERT, so a failing row does not stop the rows after it; each message carries
// the changed line, because all rows of a table share the same source lines.
void runCases(const BadValue* begin, const BadValue* end) {
    for (const BadValue* c = begin; c != end; ++c) {
        // A new directory for each row keeps the rows independent: the edit of one row cannot
        // reach the next, and the diagnostics and output files looked at below can only come from
        // this run.
        korvo_test::TempDir dir;
        korvo_test::copyExample(dir);
        std::string control = korvo_test::readFile(dir.file("catchment.ctl"));
        // If the text is not found, the ASSERT inside replaceOnce records a failure but returns
        // from replaceOnce alone. The loop then goes on and runs the unchanged example, so a
        // missing text should be looked at before the other failures of the same row.
        korvo_test::replaceOnce(control, c->line, c->changed);
        korvo_test::writeFile(dir.file("catchment.ctl"), control);
        const korvo_test::Outcome run = korvo_test::runKorvo(dir.path(), "catchment.ctl");
        // The status is compared with the capped code: 17 stays 17, while 409, 1161 and 1299 all
        // become 255. The console output is added to the message because it shows what the program
        // complained about instead.
        EXPECT_EQ(run.status, c->code > 255 ? 255 : c->code) << c->changed << "\n" << run.console;
        // The console text tells apart the codes that the cap makes equal, such as 409 and 1299.
        // It is a substring search, so "exit code 1" would also be found in "exit code 17"; for
        // small codes it is the status check above that settles the exact number.
        EXPECT_NE(run.console.find("Program aborted with exit code " + std::to_string(c->code)), std::string::npos)
            << c->changed;
        // The console is searched for the entry with plain quotes, so this check has to use
        // c->entry and not the escaped copy made below for the XML file.
        EXPECT_NE(run.console.find(c->entry), std::string::npos) << c->changed << "\n" << run.console;
        // One entry in the diagnostics file holds it.
        std::string entry = c->entry;
        // In the XML file a quote is written as an entity, so holds "nan" is searched as holds
        // &quot;nan&quot;. The search resumes at the replaced position; this ends because the
        // entity itself contains no quote. Only quotes are converted, so an entry with an
        // ampersand or an angle bracket would need its own replacement here.
        for (std::size_t at = entry.find('"'); at != std::string::npos; at = entry.find('"', at))
            entry.replace(at, 1, "&quot;");
        const std::string diagnostics = korvo_test::readFile(dir.file("Korvo_Diag.xml"));
        // The position is kept because the check for a second copy starts just behind it.
        const std::size_t first = diagnostics.find(entry);
        EXPECT_NE(first, std::string::npos) << c->changed;
        // Without a first hit there is nothing to count. npos + 1 would wrap round to 0 and search
        // the whole text again, so the second check is left out.
        if (first != std::string::npos) {
            // Searching from first + 1 finds any further copy, so an error that is reported twice,
            // for example by the reader and again by its caller, fails the row.
            EXPECT_EQ(diagnostics.find(entry, first + 1), std::string::npos) << c->changed;
        }
        // Nothing of a run was written: the run ended at start-up.
        EXPECT_FALSE(std::filesystem::exists(dir.file("output/storage.ftz"))) << c->changed;
    }
}

}  // namespace

TEST(ExampleBadValues, SnowAndGlacierSections) {
    // The line numbers in the entries count from the line after the section heading, so a line
    // added to a section of the example shifts the numbers expected here. CWH is tried below and
    // above its closed range 0..1. For kfirn_els the range is open at 0, and -0 compares equal to
    // 0, so it is refused as well. The words nan and inf are reported as no number at all, not as
    // out of range. Method 15 has its own code 409, seen as status 255.
    const BadValue cases[] = {
        {"0.1    CWH", "-1     CWH", 17, "[snow_model] line 7 (CWH): -1 is outside the accepted range 0..1 [1/1]"},
        {"0.1    CWH", "1.5    CWH", 17, "[snow_model] line 7 (CWH): 1.5 is outside the accepted range 0..1"},
        {"0.1    CWH", "nan    CWH", 17,
         "[snow_model] line 7 (CWH) holds \"nan\" where a number belongs; accepted: 0..1 [1/1]"},
        {"3.0    C0: degree", "fast   C0: degree", 17,
         "[snow_model] line 9 (C0) holds \"fast\" where a number belongs; accepted: 0..1e+18 [mm/(K day)]"},
        {"1      method: degree-day", "15     method: degree-day", 409,
         "snow method 15 in [snow_model] is unknown; the snow methods are 1 to 14"},
        {"1.0    transzone", "-1.0   transzone", 17, "[snow_model] line 4 (transzone): -1 is outside"},
        {"0.85   ALBsnow_max", "1.2    ALBsnow_max", 17, "[snow_model] line 16 (ALBsnow_max): 1.2 is outside"},
        {"20     kfirn_els", "-0     kfirn_els", 17,
         "[ice_firn] line 11 (kfirn_els): -0 is outside the accepted range above 0, at most 1e+18 [steps]"},
        {"10     kice_els", "-10    kice_els", 17, "[ice_firn] line 10 (kice_els): -10 is outside the accepted range"},
        {"10     kice_els", "inf    kice_els", 17, "[ice_firn] line 10 (kice_els) holds \"inf\" where a number"},
        {"1      Glacier-Method", "3      Glacier-Method", 80, "Method for glacier melt must be 1"},
        {"0.0    initial Qice_els", "-1     initial Qice_els", 17, "[ice_firn] line 13 (Qice_els): -1 is outside"},
    };
    runCases(std::begin(cases), std::end(cases));
}

TEST(ExampleBadValues, SoilAndInfiltrationSections) {
    // Lines with four values hold one value for each subbasin, and the entry must name the right
    // one: the bad value is put at different positions, so -0.5 in second place has to be reported
    // for subbasin 2 and -24 in fourth place for subbasin 4. The codes are not uniform: a negative
    // m ends with 1 and its own wording, and nan for QDsnow ends with 10, while the other rows end
    // with 17.
    const BadValue cases[] = {
        {"2      method: with delayed", "3      method: with delayed", 17,
         "[soil_model] line 3 (method): 3 is outside the accepted range 1 or 2"},
        {"0.025 0.03 0.03 0.035     m:", "-0.025 0.03 0.03 0.035     m:", 1,
         "recession parameter m for subbasin 1 is negative! (-0.025)"},
        {"1e-6 1e-6 1e-6 1e-6       Tkorr", "1e-6 -0.5 1e-6 1e-6       Tkorr", 17,
         "[soil_model] line 32 (Tkorr) of subbasin 2: -0.5 is outside the accepted range above 0, at most 1e+06"},
        {"12 18 18 24               k_ELS_QD", "12 18 18 -24              k_ELS_QD", 17,
         "[soil_model] line 34 (k_ELS_QD) of subbasin 4: -24 is outside the accepted range 0..100000 [h]"},
        {"0.8 0.8 0.8 0.8           SDini", "-0.2 0.8 0.8 0.8          SDini", 17,
         "[soil_model] line 41 (SDini) of subbasin 1: -0.2 is outside"},
        {"0.3 0.3 0.3 0.3           Rrueck", "0.3 0.3 1.3 0.3           Rrueck", 17,
         "[soil_model] line 43 (Rrueck) of subbasin 3: 1.3 is outside the accepted range 0..1 [1/1]"},
        {"0.1 0.1 0.1 0.1           QDsnow", "0.1 nan 0.1 0.1           QDsnow", 10,
         "[soil_model] line 44 (QDsnow) of subbasin 2 holds \"nan\" where a number belongs; accepted: 0..1"},
        {"0.3    share of the excess", "1.5    share of the excess", 17,
         "[infiltration_model] line 8 (macropore share): 1.5 is outside the accepted range 0..1"},
        {"0.3    share of the excess", "lots   share of the excess", 17,
         "[infiltration_model] line 8 (macropore share) holds \"lots\""},
    };
    runCases(std::begin(cases), std::end(cases));
}

TEST(ExampleBadValues, RoutingDescriptions) {
    // Values inside a routing description are named by key and object instead of by line. There
    // nan and inf are reported as outside the accepted range, whereas the plain lines of the
    // section say that no number was found. The two abstraction rows first swap the rule for a
    // form with numbers: "1 1.5 2" has a bad fraction of 1.5 with a valid maximum, and "1 0.5 -2"
    // a valid fraction with a bad maximum of -2.
    const BadValue cases[] = {
        {"OL 1 (kh = 6, kv = 12, Bm = 6, Bv = 40,", "OL 1 (kh = 6, kv = 12, Bm = 6, Bv = inf,", 17,
         "routing description 3 (TG 4): [routing_model] key Bv of OL 1: inf is outside the accepted range "
         "-1e+18..1e+18 "
         "[m]"},
        {"TG 1 (AE = 1.94, AT = 1)", "TG 1 (AE = nan, AT = 1)", 17,
         "routing description 1 (TG 1): [routing_model] key TG AE of TG 1: nan is outside the accepted range"},
        {"TG 1 (AE = 1.94, AT = 1)", "TG 1 (AE = 1.94, AT = inf)", 41, "key TG AT of TG 1: inf is outside"},
        {"ZL 1 (mode = constant 0.05)", "ZL 1 (mode = constant -0.05)", 42,
         "[routing_model] key ZL mode = constant of ZL 1: -0.05 is outside the accepted range 0..1e+18 [m3/s]"},
        {"AL 1 (mode = extern_with_rule abstraction.txt)", "AL 1 (mode = extern abstraction.txt 1 1.5 2 m3/s)", 17,
         "[routing_model] abstraction 1 key AL fraction: 1.5 is outside the accepted range 0..1 [1/1]"},
        {"AL 1 (mode = extern_with_rule abstraction.txt)", "AL 1 (mode = extern abstraction.txt 1 0.5 -2 m3/s)", 17,
         "[routing_model] abstraction 1 key AL maximum: -2 is outside the accepted range 0..1e+18"},
        {"SP 2 (file = reservoir.txt V0 = 150000", "SP 2 (file = reservoir.txt V0 = -150000", 35,
         "for reservoir 2: V0 is no volume of 0 m3 or more"},
        {"30     steps before the comparison", "nan    steps before the comparison", 17,
         "[routing_model] line 8 (R-square offset) holds \"nan\" where a number belongs; accepted: "
         "-2147483648..2147483647 "
         "[steps]"},
        {"4 1    subbasin 4 (the outlet)", "4 one  subbasin 4 (the outlet)", 17,
         "error reading a column number for column indexing in routing model"},
        {"4 1    subbasin 4 (the outlet)", "9 1    subbasin 4 (the outlet)", 41,
         "column descriptor 1 of [routing_model]: there is no subbasin with code 9"},
    };
    runCases(std::begin(cases), std::end(cases));
}

TEST(ExampleBadValues, EvapotranspirationAndInterceptionSections) {
    const BadValue cases[] = {
        {"1      method: Penman-Monteith", "5      method: Penman-Monteith", 10,
         "unknown evapotranspiration method 5 in [evapotranspiration]"},
        {"1      method: Penman-Monteith", "PM     method: Penman-Monteith", 17,
         "[evapotranspiration] line 3 (method) holds \"PM\" where a number belongs; accepted: 1, 2, 3 or 4"},
        {"0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3   Haude",
         "0.3 0.3 0.3 -0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3  Haude", 17,
         "[evapotranspiration] line 5 (Haude factors): -0.3 is outside the accepted range 0..1e+18"},
        {"4 5 6 7 7 7 7 7 6 5 4 4   daily", "4 5 6 7 7 -7 7 7 6 5 4 4  daily", 17,
         "[evapotranspiration] line 30 (amplitudes): -7 is outside the accepted range 0..50 [K]"},
        {"0.23 0.52 0.25 0      global", "0.23 nan 0.25 0       global", 17,
         "[evapotranspiration] line 26 (c1) holds \"nan\" where a number belongs; accepted: -1e+18..1e+18"},
        {"4 5 6 7 7 7 7 7 6 5 4 4   daily", "4 5 6 inf 7 7 7 7 6 5 4 4 daily", 17,
         "[evapotranspiration] line 30 (amplitudes) holds \"inf\" where a number belongs; accepted: 0..50 [K]"},
        {"1      method: after the snow model", "13     method: after the snow model", 1161,
         "method 13 is not supported in interception model"},
        {"0.2    interception capacity", "-0.2   interception capacity", 17,
         "[interception_model] line 13 (capacity per LAI): -0.2 is outside the accepted range 0..1e+18 [mm]"},
        {"0.2    interception capacity", "nan    interception capacity", 17,
         "[interception_model] line 13 (capacity per LAI) holds \"nan\" where a number belongs"},
    };
    runCases(std::begin(cases), std::end(cases));
}

TEST(ExampleBadValues, CorrectionAndLakeSections) {
    // Zero is tried where it is the first value refused: z0_OpenWater must be above 0, and the
    // number of sub-intervals must be at least 1. The upper end of the sub-intervals depends on
    // the time step and is tried in ValuesBeyondTheUpperEndOfTheirRange.
    const BadValue cases[] = {
        {"1.0    rain: factor at calm", "-1.0   rain: factor at calm", 17,
         "[precipitation_correction] line 3 (rain factor): -1 is outside the accepted range 0..1e+18"},
        {"0.0    snow: factor increase", "inf    snow: factor increase", 17,
         "[precipitation_correction] line 6 (snow increase) holds \"inf\" where a number belongs"},
        {"2      method: terrain shading", "5      method: terrain shading", 17,
         "section [radiation_correction]: the method of correction is 5; it must be 1 (shading)"},
        {"24     sub-intervals per day", "0      sub-intervals per day", 17,
         "the number of sub-intervals per time step is 0; it must be at least 1"},
        {"1.0    Tkorr [K]: temperature change", "nan    Tkorr [K]: temperature change", 17,
         "[radiation_correction] line 6 (Tkorr) holds \"nan\""},
        {"0.08   Albedo_OpenWater", "1.08   Albedo_OpenWater", 17,
         "[lake_model] line 3 (Albedo_OpenWater): 1.08 is outside the accepted range 0..1"},
        {"0.001  z0_OpenWater", "0      z0_OpenWater", 17,
         "[lake_model] line 4 (z0_OpenWater): 0 is outside the accepted range above 0, at most 1e+18 [m]"},
    };
    runCases(std::begin(cases), std::end(cases));
}

// The line starting with -9999 holds several values, and two of them are broken in turn: the last
// one is reported as the cluster range and the third as the tolerance. Both end with 49, whereas
// the other lines of the section end with 17. Any section with the same lines placed before
// [temperature] in the control file would receive the changes instead.
TEST(ExampleBadValues, InterpolationSections) {
    // The first of these lines stands in "[temperature]".
    const BadValue cases[] = {
        {"0.5    idw fraction", "1.5    idw fraction", 17,
         "[temperature] line 10 (idw fraction): 1.5 is outside the accepted range 0..1"},
        {"20000  maximum distance [m]", "-20000 maximum distance [m]", 17,
         "[temperature] line 11 (maximum distance): -20000 is outside the accepted range above 0, at most 1e+18 [m]"},
        {"2      idw weight", "nan    idw weight", 17,
         "[temperature] line 9 (idw weight) holds \"nan\" where a number belongs"},
        {"1.0    scaling factor", "one    scaling factor", 17, "[temperature] line 6 (scaling factor) holds \"one\""},
        {"-9999 -9999 0.5 0 100", "-9999 -9999 0.5 0 -100", 49,
         "[temperature] line 3 (cluster range): -100 is outside the accepted range 0..1e+18 [m]"},
        {"-9999 -9999 0.5 0 100", "-9999 -9999 nan 0 100", 49,
         "for interpolation of temperature; tolerance holds \"nan\"; accepted: 0..1e+18 [m]"},
    };
    runCases(std::begin(cases), std::end(cases));
}

TEST(ExampleBadValues, LanduseSoilAndMultilayerTables) {
    // Errors in the land use and soil tables end with 29 and name the land use or soil type; those
    // of k_extinct and LAI_scale end with 110 and name just the parameter. In a list of values one
    // element is enough to refuse the key: the third Albedo, 1.25, fails although the other five
    // are within 0..1.
    const BadValue cases[] = {
        {"Albedo = 0.25 0.22 0.2 0.2 0.22 0.25;", "Albedo = 0.25 0.22 1.25 0.2 0.22 0.25;", 29,
         "[landuse_table] land use 10 key Albedo: 1.25 is outside the accepted range 0..1 [1/1]"},
        {"TReduWet = 0.95;", "TReduWet = nan;", 29,
         "parameter \"TReduWet\" of land use 10 holds \"nan\", which is not a number; accepted: 0..1 [1/1]"},
        {"2 loamy_slope    25  42 8e-6 250", "2 loamy_slope    25  142 8e-6 250", 29,
         "soil type loamy_slope, key \"mSB\": 142 is outside the accepted range 0..100 [vol-%]"},
        {"2 loamy_slope    25  42 8e-6 250", "2 loamy_slope    25  42 -8e-6 250", 29,
         "soil type loamy_slope, key \"ksat_topmodel\": -8e-06 is outside the accepted range above 0, at most 1e+18 "
         "[m/s]"},
        {"k_extinct = 0.4;", "k_extinct = -0.4;", 110,
         "parameter \"k_extinct\": -0.4 is outside the accepted range 0..1e+18"},
        {"LAI_scale = 10;", "LAI_scale = inf;", 110,
         "parameter \"LAI_scale\" holds \"inf\", which is not a number; accepted: 0..1e+18 [s/m]"},
    };
    runCases(std::begin(cases), std::end(cases));
}

TEST(ExampleBadValues, SubstanceTransport) {
    // The example has no tracer, so the count line is replaced by a count of 1 followed by a
    // complete tracer line. Only gwini = -1 is out of range in it, so that the entry has to name
    // this key and no other. The adjacent literals join to one text, with a single line break
    // after the count.
    const char* tracer =
        "1      number of tracers\nchloride non_radioactive non_evaporating min_conc = 0 "
        "max_conc = 10 mg/l soilini = 0 gwini = -1 statcode = 0 gridcode = 0 path = x "
        "statext = .txt gridext = .asc";
    const BadValue cases[] = {
        {"0      number of tracers", tracer, 56,
         "[substance_transport] tracer 1 key gwini: -1 is outside the accepted range 0..1e+18"},
        {"0      number of tracers", "none   number of tracers", 17,
         "[substance_transport] line 1 (count) holds \"none\" where a number belongs; accepted: at most 9"},
    };
    runCases(std::begin(cases), std::end(cases));
}

TEST(ExampleBadValues, GeneralSections) {
    const BadValue cases[] = {
        {"47.0   geographic latitude", "95     geographic latitude", 17,
         "[coordinates] line 1 (latitude): 95 is outside the accepted range -90..90 [deg]"},
        {"47.0   geographic latitude", "nan    geographic latitude", 17,
         "[coordinates] line 1 (latitude) holds \"nan\" where a number belongs"},
        {"24     start hour", "25     start hour", 17,
         "[model_time] line 1 (start hour): 25 is outside the accepted range 0..24 [h]"},
        {"landuse.asc     landuse              1", "landuse.asc     landuse              3", 17,
         "[standard_grids] grid 1 (landuse) key fillcode: 3 is outside the accepted range 0, 1 or 2"},
        {"0      number of variable grids", "1      number of variable grids\nlanduse.asc  extra 3 0\n0\n1", 17,
         "[variable_grids] line 2 (fillcode): 3 is outside the accepted range 0, 1 or 2"},
        {"13     number of standard grids", "-13    number of standard grids", 17,
         "[standard_grids] line 1 (count): -13 is outside the accepted range 0..997"},
        {"13     number of standard grids", "many   number of standard grids", 17,
         "[standard_grids] line 1 (count) holds \"many\" where a number belongs; accepted: 0..997"},
        {"0      number of variable grids", "many   number of variable grids", 17,
         "[variable_grids] line 1 (count) holds \"many\" where a number belongs; accepted: "
         "-2147483648..2147483647"},
    };
    runCases(std::begin(cases), std::end(cases));
}

TEST(ExampleBadValues, PointOutputAndDataAssimilation) {
    // In sections with "item = value" pairs the entry quotes the item, and within
    // [data_assimilation] also the number of the rule. Code 1299 is checked as status 255 and in
    // full on the console.
    const BadValue cases[] = {
        {"numfiles = 1;", "numfiles = -1;", 104,
         "[special_output]: item \"numfiles\" is -1, outside the accepted range 0..2147483647"},
        {"1      number of rules", "-2     number of rules", 1299,
         "[data_assimilation] line 3 (rules): -2 is outside the accepted range 0..2147483647"},
        {"default-liquid-percentage = 0;", "default-liquid-percentage = 120;", 1299,
         "[data_assimilation], rule 1: item \"default-liquid-percentage\" is 120, outside the accepted range 0..100 "
         "[%]"},
        {"default-liquid-percentage = 0;", "default-liquid-percentage = nan;", 1299,
         "[data_assimilation], rule 1: item \"default-liquid-percentage\" holds no number"},
    };
    runCases(std::begin(cases), std::end(cases));
}

// Every part steps with the model: the daily rows of the station data. A part
// that computed with its own step of 60 minutes would take its rates per
// hour for a day (the real evapotranspiration 90 times too small).
TEST(ExampleBadValues, TimeStepsOtherThanTheModels) {
    // The common end of all the messages. The 1440 minutes come from the daily rows of the
    // [temperature] station data, so station data with another interval would change this text.
    const std::string model =
        " minutes; it must be the time step of the model, 1440 minutes (the interval of the rows "
        "of the input data of [temperature])";
    // The joined texts need an owner, because BadValue keeps bare pointers. The array stands
    // before the cases and is const, so the pointers from c_str() hold until the end of the test.
    // The order must match the indices used in the cases, and entries[0] is used once more after
    // them.
    const std::string entries[] = {
        "the time step of [radiation_correction] is 60" + model, "the time step of [evapotranspiration] is 60" + model,
        "the time step of [snow_model] is 120" + model,          "the time step of [interception_model] is 60" + model,
        "the time step of [soil_model] is 60" + model,           "the time step of [infiltration_model] is 60" + model,
        "the time step of [routing_model] is 60" + model,        "the time step of [special_output] is 60" + model,
        "the time step of [data_assimilation] is 60" + model,
    };
    // The searched text reaches from the section heading to the step, since the step line alone
    // recurs in other sections and the first of them would be changed. Each replacement is padded
    // to the four characters of 1440. Each row changes one section, all of them switched on, and
    // has to name that very section with code 63.
    const BadValue cases[] = {
        {"[radiation_correction]\n1      switch\n1440", "[radiation_correction]\n1      switch\n60  ", 63,
         entries[0].c_str()},
        {"[evapotranspiration]\n1      module switch\n1440", "[evapotranspiration]\n1      module switch\n60  ", 63,
         entries[1].c_str()},
        {"[snow_model]\n1      module switch\n1440", "[snow_model]\n1      module switch\n120 ", 63,
         entries[2].c_str()},
        {"[interception_model]\n1      module switch\n1440", "[interception_model]\n1      module switch\n60  ", 63,
         entries[3].c_str()},
        {"[soil_model]\n1      module switch\n1440", "[soil_model]\n1      module switch\n60  ", 63,
         entries[4].c_str()},
        {"[infiltration_model]\n1      switch\n1440", "[infiltration_model]\n1      switch\n60  ", 63,
         entries[5].c_str()},
        {"[routing_model]\n1      module switch (1 = on)\n1440", "[routing_model]\n1      module switch (1 = on)\n60  ",
         63, entries[6].c_str()},
        {"[special_output]\n1      module switch (1 = on)\n1440",
         "[special_output]\n1      module switch (1 = on)\n60  ", 63, entries[7].c_str()},
        {"[data_assimilation]\n1      module switch (1 = on)\n1440",
         "[data_assimilation]\n1      module switch (1 = on)\n60  ", 63, entries[8].c_str()},
        // A part that is off computes nothing with its step.
    };
    runCases(std::begin(cases), std::end(cases));

    // Every step line at 60: the parts agree with each other, not with the
    // data. The first part that is on names the mismatch.
    korvo_test::TempDir dir;
    // This run is written out instead of going through runCases, because it changes many places of
    // the file at once and a BadValue describes a single replacement.
    korvo_test::copyExample(dir);
    std::string control = korvo_test::readFile(dir.file("catchment.ctl"));
    // Each pass changes the first step line still at 1440 and searches again from the start. The
    // loop ends because the new text "60  " no longer matches, and since it has four characters
    // too, nothing behind it moves.
    for (std::size_t at; (at = control.find("1440   time step [min]")) != std::string::npos;)
        control.replace(at, 4, "60  ");
    korvo_test::writeFile(dir.file("catchment.ctl"), control);
    const korvo_test::Outcome run = korvo_test::runKorvo(dir.path(), "catchment.ctl");
    EXPECT_EQ(run.status, 63) << run.console;
    // With all steps equal, a check of the parts against each other would pass. The expected entry
    // is that of [radiation_correction], so this line depends on the order in which the parts are
    // checked.
    EXPECT_NE(run.console.find(entries[0]), std::string::npos) << run.console;
    EXPECT_FALSE(std::filesystem::exists(dir.file("output/storage.ftz")));

    // A part that is off may keep any step.
    korvo_test::TempDir off;
    korvo_test::copyExample(off);
    // Read again from the second, fresh copy, which drops the step lines changed above; otherwise
    // this run would fail for their sake.
    control = korvo_test::readFile(off.file("catchment.ctl"));
    // The switch value 0 is part of the searched text, so if the example ever switches this
    // section on, the replacement fails here instead of testing a part that is on.
    korvo_test::replaceOnce(control, "[RegionalSuperposition]\n0      switch\n1440",
                            "[RegionalSuperposition]\n0      switch\n60  ");
    korvo_test::writeFile(off.file("catchment.ctl"), control);
    const korvo_test::Outcome offRun = korvo_test::runKorvo(off.path(), "catchment.ctl");
    // The one run in these tests that has to finish. It computes the whole period of the example
    // and so takes longer than the runs that end at start-up.
    EXPECT_EQ(offRun.status, 0) << offRun.console;
}

// Values beyond any catchment, each in a range with an upper end: none runs
// on to nan or inf, each ends the run at start-up naming the range.
TEST(ExampleBadValues, ValuesBeyondTheUpperEndOfTheirRange) {
    // 1e308 is still a finite double, so it passes as a number and has to be stopped by the range;
    // ten times as much would already overflow to inf. For sub-intervals the upper end is derived
    // from the time step: 1440 minutes allow 1..1440, so 1441 is the first value refused. A
    // different step in [radiation_correction] would change that expected text.
    const BadValue cases[] = {
        {"0.05 0.05 0.05 0.05       QBBini", "1e308 0.05 0.05 0.05      QBBini", 17,
         "[soil_model] line 39 (QBBini) of subbasin 1: 1e+308 is outside the accepted range 0..10000 [mm/step]"},
        {"0.004 0.004 0.004 0.004   alpha", "0.004 1e308 0.004 0.004   alpha", 17,
         "[soil_model] line 38 (alpha) of subbasin 2: 1e+308 is outside the accepted range 0..1000 [mm/h]"},
        // Beyond the shared bound the entry names the range, not the sign.
        {"0.025 0.03 0.03 0.035     m:", "1e308 0.03 0.03 0.035     m:", 1,
         "[soil_model] line 31 (m) of subbasin 1: 1e+308 is outside the accepted range above 0, at most 1e+18 [m]"},
        {"1e-6 1e-6 1e-6 1e-6       Tkorr", "1e-6 1e-6 1e308 1e-6      Tkorr", 17,
         "[soil_model] line 32 (Tkorr) of subbasin 3: 1e+308 is outside the accepted range above 0, at most 1e+06"},
        {"12 18 18 24               k_ELS_QD", "12 18 18 1e308            k_ELS_QD", 17,
         "[soil_model] line 34 (k_ELS_QD) of subbasin 4: 1e+308 is outside the accepted range 0..100000 [h]"},
        {"5 5 5 5                   SUZini", "5 5 5 1e308               SUZini", 17,
         "[soil_model] line 40 (SUZini) of subbasin 4: 1e+308 is outside the accepted range 0..10000 [mm]"},
        {"0.8 0.8 0.8 0.8           SDini", "1e308 0.8 0.8 0.8         SDini", 17,
         "[soil_model] line 41 (SDini) of subbasin 1: 1e+308 is outside the accepted range 0..1000"},
        {"8 8 8 8                   Pgrenz", "8 8 8 1e308               Pgrenz", 17,
         "[soil_model] line 42 (Pgrenz) of subbasin 4: 1e+308 is outside the accepted range 0..1e+06 [mm/h]"},
        {"0.0    initial Qice_els", "1e308  initial Qice_els", 17,
         "[ice_firn] line 13 (Qice_els): 1e+308 is outside the accepted range 0..10000 [mm/step]"},
        {"0.0    initial Qfirn_els", "1e308  initial Qfirn_els", 17,
         "[ice_firn] line 14 (Qfirn_els): 1e+308 is outside the accepted range 0..10000 [mm/step]"},
        {"0.0    initial Qsnow_els", "1e308  initial Qsnow_els", 17,
         "[ice_firn] line 15 (Qsnow_els): 1e+308 is outside the accepted range 0..10000 [mm/step]"},
        {"1.0    Tkorr [K]: temperature change", "1e308  Tkorr [K]: temperature change", 17,
         "[radiation_correction] line 6 (Tkorr): 1e+308 is outside the accepted range -50..50 [K]"},
        {"RootDepth = 0.2 0.3 0.6 0.6 0.3 0.2;", "RootDepth = 0.2 0.3 1e308 0.6 0.3 0.2;", 29,
         "[landuse_table] land use 10 key RootDepth: 1e+308 is outside the accepted range -1e+18..100 [m]"},
        {"4 5 6 7 7 7 7 7 6 5 4 4   daily", "4 5 6 7 7 7 7 1e308 6 5 4 4   daily", 17,
         "[evapotranspiration] line 30 (amplitudes): 1e+308 is outside the accepted range 0..50 [K]"},
        // A step cut into more sub-intervals than minutes would run for hours.
        {"24     sub-intervals per day", "100000000 sub-intervals per day", 17,
         "[radiation_correction] line 12 (sub-intervals): 100000000 is outside the accepted range 1..1440 (at most "
         "one per minute of the time step of 1440 minutes)"},
        {"24     sub-intervals per day", "1441   sub-intervals per day", 17,
         "[radiation_correction] line 12 (sub-intervals): 1441 is outside the accepted range 1..1440"},
    };
    runCases(std::begin(cases), std::end(cases));
}

// Every value of a line of several values is read whole: a word where one
// of them belongs would leave it 0 without a word.
TEST(ExampleBadValues, WordsAmongTheValuesOfALine) {
    // In each row valid numbers stand before the word, in second, third and twelfth place, so a
    // reader that checks just the first value of a line would not notice it. The last row puts
    // "four" at the very end of the twelve amplitudes.
    const BadValue cases[] = {
        {"0.75 0.05     clear-sky", "0.75 abc      clear-sky", 17,
         "[evapotranspiration] line 28 (b) holds \"abc\" where a number belongs; accepted: -1e+18..1e+18"},
        {"0.23 0.52 0.25 0      global", "0.23 0.52 x 0         global", 17,
         "[evapotranspiration] line 26 (c2) holds \"x\" where a number belongs"},
        {"4 5 6 7 7 7 7 7 6 5 4 4   daily", "4 5 6 7 7 7 7 7 6 5 4 four daily", 17,
         "[evapotranspiration] line 30 (amplitudes) holds \"four\" where a number belongs; accepted: 0..50 [K]"},
    };
    runCases(std::begin(cases), std::end(cases));
}

// A rule table looks up the row below the stored volume: the volumes must
// not descend.
TEST(ExampleBadValues, ReservoirRuleVolumesAscend) {
    // Each row drops one zero from a volume, as a slip of the pen would: 600000 becomes 60000,
    // which is below the 180000 before it, and 450000 becomes 45000, below 100000. The searched
    // text spans two table rows to hit the right reservoir. The entry names the row with the lower
    // volume, not the one before it, and the tables have different numbers of columns.
    const BadValue cases[] = {
        {"180000  1.5\n600000  20", "180000  1.5\n60000   20", 226,
         "section [abstraction_rule_reservoir_1]: row 4: the volume 60000 is below the volume 180000 of the row "
         "before (the first column holds the volumes in m3 in ascending order)"},
        {"100000  0.02  0.15\n450000  0.6   1.5", "100000  0.02  0.15\n45000   0.6   1.5", 226,
         "section [abstraction_rule_reservoir_2]: row 3: the volume 45000 is below the volume 100000"},
    };
    runCases(std::begin(cases), std::end(cases));
}
