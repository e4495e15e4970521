/*
 * Describes values of control-file sections as data: format, unit, accepted range, default text,
 * meaning and exit code. The small builders at the top assemble single definitions, and each
 * public function wraps its list in a function-local static SectionDefinition, built on the first
 * call and then returned by reference. A caller looks a value up by its name, for instance through
 * a SectionRow, which takes label and format from the definition and keeps its address. Sections
 * that open with a count have two tables, one for the count line and one for the lines it
 * announces. Nothing is read or checked here, so a changed entry changes what the readers accept
 * and report.
 */
#include "framework/text/table_definitions.h"

#include "framework/diagnostics/exit_codes.h"
#include "framework/text/value_range.h"

namespace {

using A = AcceptedValues;

// Base of the other builders and the one to call when an entry needs its own format or exit code.
// The exit code comes last, so a caller that sets it must also pass a note. Name, unit, default,
// meaning and note are all plain texts: two of them swapped still compile and give a wrong
// description, so check the order when adding an entry.
ValueDefinition tableValue(const char* format, const char* name, const char* unit, AcceptedValues accepted,
                           const char* defaultValue, const char* meaning, const char* note = "",
                           int exitCode = exit_code::kTableEntryError) {
    // The name goes in twice, as the label shown in the failure entry and as the name used for
    // look-up, so a table key is reported under its own spelling. Entries whose label differs from
    // the name are written with braces instead of this builder. The members are filled by
    // position, so this list must follow the order in ValueDefinition.
    return {name, format, name, unit, accepted, defaultValue, meaning, note, exitCode};
}

// For one floating value. There is no parameter for the exit code, so an entry that must end the
// run with another code has to call tableValue directly, as k_extinct does.
ValueDefinition number(const char* name, const char* unit, AcceptedValues accepted, const char* defaultValue,
                       const char* meaning, const char* note = "") {
    // Under "%lf" scanStream wants the whole field to be a finite number: "1.5e", "nan" and
    // "2001abc" fail, and "7,5" stops before the comma with 7 stored.
    return tableValue("%lf", name, unit, accepted, defaultValue, meaning, note);
}

// For one whole number. The accepted range is given in the same type as for floating values, so
// whole-number limits are written as 0.0 or 366.0.
ValueDefinition whole(const char* name, const char* unit, AcceptedValues accepted, const char* defaultValue,
                      const char* meaning, const char* note = "") {
    // "%d" also takes an integral value in floating form: "2.4e1" gives 24, while "2.5" fails. A
    // number too large for the target fails as well, even where the entry accepts any value.
    return tableValue("%d", name, unit, accepted, defaultValue, meaning, note);
}

// A list of one value per fix day (per horizon in the soil table).
ValueDefinition list(const char* name, const char* unit, AcceptedValues accepted, const char* defaultValue,
                     const char* meaning, const char* note = "") {
    // "list" is a marker and no scan conversion. scanStream would compare its four letters with
    // the input and store nothing, so code that reads a list must convert the items one by one
    // with a format of its own.
    return tableValue("list", name, unit, accepted, defaultValue, meaning, note);
}

// A day of the year; beyond -366..366 a shift added to it could overflow.
const A kDay = A::between(-366.0, 366.0);

}  // namespace

// Keys of a land-use entry. Several ranges are wider than the physical one because a note gives
// the value out of range a meaning: LAI accepts any number and its note turns negatives into 0,
// and the n-factors use -9999.9 for none. Narrowing such a range would refuse tables that rely on
// the note. The eight switches of useInternalParameters go by position, so in "11101111" it is the
// fourth, LAI, that differs.
const SectionDefinition& landuseTableKeys() {
    static const SectionDefinition section{
        "[landuse_table]",
        0,
        {
            number("RootDist", "", A::any(), "", "root distribution parameter (line form: with model variant 2 only)"),
            number("TReduWet", "1/1", A::share(), "", "share of transpiration left when the soil is wet"),
            tableValue("%s", "useInternalParameters", "", A::described("eight switches 0 or 1"), "11111111",
                       "whether the start values of Z0, RootDepth, VCF, LAI, rs_interception, rsc, rs_evaporation "
                       "and Albedo (in this order) come from the entry's curves"),
            number("LimitReduWet", "1/1", A::share(), "0", "limit of the wetness reduction"),
            number("ETPHamonFactor", "", A::atLeast(0.0), "1", "factor of the Hamon evapotranspiration"),
            number("HReduDry", "m", A::atLeast(0.0), "", "suction from which transpiration is reduced by dryness"),
            whole("StartVegetationPeriodForBalance", "", A::atLeast(0.0), "0",
                  "fix point at which the vegetation period of the balance begins", "0: none"),
            whole("StopVegetationPeriodForBalance", "", A::atLeast(0.0), "0",
                  "fix point at which the vegetation period of the balance ends", "0: none"),
            whole("JDVegetationResetForBalance", "d", kDay, "-1",
                  "day of the year on which the vegetation-period balances start anew (the first entry with a "
                  "positive day sets it for the table; 1 when none does)",
                  "0 or below: none"),
            whole("JDVegetationWriteForBalance", "d", kDay, "-1",
                  "day of the year on which the vegetation-period balances are written (as above; 365 when none "
                  "does)",
                  "0 or below: none"),
            number("IntercepCap", "mm", A::any(), "-1", "interception capacity per unit of leaf area index",
                   "negative: the interception model's own capacity"),
            number("StressFactorDynPhen", "", A::atLeast(0.0), "0", "stress factor of the forcing units"),
            tableValue("list", "JulDays", "d", kDay, "",
                       "fix days of the year, one per value of the curves (DynamicPhenology_3: from 1 to 366)",
                       "negative (dynamic phenology): the start of the growing season"),
            number("F*", "", A::any(), "", "forcing sum that starts the growing season (DynamicPhenology_1, _2, _4)"),
            whole("DP1_t1_dorm", "d", A::any(), "", "day of the year from which forcing units are summed"),
            number("DP1_T_Bf", "degC", A::any(), "", "base temperature of the forcing units"),
            whole("JDReset_TStart", "d", kDay, "", "day of the year on which forcing sum and phenology start reset"),
            whole("maxStartJDforDP1", "d", kDay, "", "latest day of the year on which the growing season starts"),
            whole("DP2_t0_dorm", "d", A::any(), "", "DynamicPhenology_2: day from which chilling is counted"),
            whole("DP2_t1_dorm", "d", A::any(), "", "DynamicPhenology_2: day from which forcing is counted"),
            number("DP2_T_Bf", "degC", A::any(), "", "DynamicPhenology_2: base temperature of forcing"),
            number("DP2_T_Bc", "degC", A::any(), "", "DynamicPhenology_2: base temperature of chilling"),
            number("DP2_Par_a", "", A::any(), "", "DynamicPhenology_2: a of the forcing threshold a exp(b chilling)"),
            number("DP2_Par_b", "", A::any(), "", "DynamicPhenology_2: b of the forcing threshold"),
            number("DP2_Offset_1", "degC", A::any(), "-3.4", "DynamicPhenology_2: lower limit of chilling units"),
            number("DP2_Offset_2", "degC", A::any(), "12", "DynamicPhenology_2: upper limit of chilling units"),
            whole("DP4_t0_dorm", "d", A::any(), "", "DynamicPhenology_4: first day of dormancy"),
            whole("DP4_t1_dorm", "d", A::any(), "", "DynamicPhenology_4: end of dormancy"),
            number("DP4_T0", "degC", A::any(), "", "DynamicPhenology_4: temperature T0"),
            number("DP4_T1", "degC", A::any(), "", "DynamicPhenology_4: temperature T1"),
            number("DP4_Par_a", "", A::any(), "", "DynamicPhenology_4: parameter a"),
            number("DP4_Par_b", "", A::any(), "", "DynamicPhenology_4: parameter b"),
            number("DP4_T_xylstop", "degC", A::any(), "", "DynamicPhenology_4: temperature that stops the xylem"),
            whole("DP4_t_xs1", "d", A::any(), "", "DynamicPhenology_4: parameter t_xs1"),
            whole("DP4_SPSLF", "", A::any(), "", "DynamicPhenology_4: parameter SPSLF"),
            list("ForcingThreshold", "", A::any(), "",
                 "DynamicPhenology_3: forcing sum at which each fix point is "
                 "reached",
                 "0 or below: a fix point on its fixed day"),
            list("Albedo", "1/1", A::share(), "", "albedo at each fix day (line form: one value)"),
            list("rsc", "s/m", A::any(), "", "surface canopy resistance (line form: 12 monthly values)",
                 "below 0: 0 in the parameter grids"),
            list("LAI", "m2/m2", A::any(), "", "leaf area index", "below 0: 0 in the parameter grids"),
            list("Z0", "m", A::any(), "", "roughness length", "below 0.01: 0.01 in the parameter grids"),
            list("VCF", "1/1", A::any(), "", "vegetation cover fraction", "taken into 0..1 in the parameter grids"),
            // The deepest roots found reach some 70 m.
            list("RootDepth", "m", A::between(-kLargestUsableValue, 100.0), "", "root depth",
                 "below 0.01: 0.01 in the parameter grids"),
            list("AltDep", "d/m", A::any(), "", "shift of each fix day with the elevation above 400 m",
                 "negative: earlier with elevation"),
            list("rs_interception", "s/m", A::any(), "20", "resistance of interception evaporation",
                 "below 0: 0 in the parameter grids"),
            list("rs_evaporation", "s/m", A::any(), "200",
                 "resistance of soil evaporation (line form: the canopy resistances)",
                 "below 0: 0 in the parameter grids"),
            tableValue("list", "SoilTillage", "d", kDay, "none", "days of the year of soil tillage"),
            tableValue("%s", "SR_cultivation", "", A::described("conserving, nonconserving or other"), "other",
                       "cultivation (soil erosion)"),
            number("SR_CropDistX", "m", A::atLeast(0.0), "0.3", "crop distance across (soil erosion)"),
            number("SR_CropDistY", "m", A::atLeast(0.0), "0.3", "crop distance along (soil erosion)"),
            number("SR_K_ST", "", A::atLeast(0.0), "10", "soil-erosion parameter K_ST"),
            number("SR_C_WR", "", A::atLeast(0.0), "1.5", "soil-erosion parameter C_WR"),
            list("SR_rough_coeff1", "", A::any(), "0.0198 0.712 0.142", "three roughness coefficients (soil erosion)"),
            list("SR_rough_coeff2", "", A::any(), "0.0198 0.712 0.142", "three roughness coefficients (soil erosion)"),
            list("SR_StemDiameter", "m", A::atLeast(0.0), "0.01", "stem diameter at each fix day (soil erosion)"),
            list("SR_ResidCovrg", "1/1", A::share(), "0.01", "residue coverage at each fix day (soil erosion)"),
            list("n-factor", "", A::any(), "-9999.9", "permafrost n-factor at each fix day", "-9999.9: none"),
            number("nf_freezing", "", A::any(), "-9999.9", "permafrost n-factor of freezing", "-9999.9: none"),
            number("nf_thawing", "", A::any(), "-9999.9", "permafrost n-factor of thawing", "-9999.9: none"),
        }};
    // The reference stays valid until the program ends. SectionRow depends on that, because it
    // stores the addresses of the section and of the definition found in it and copies neither.
    return section;
}

// Keys of a soil type, in two scales for water content: FCap and mSB are in vol-% and run to 100,
// theta_sat and theta_res are shares up to 1. The same content is 35 in one and 0.35 in the other,
// so a range or default cannot be copied across. Defaults are texts for the reader, some of them
// words or formulas such as "thickness of layer 1" or "1 - 1/Par_n", and cannot be relied on to
// convert to a number.
const SectionDefinition& soilTableKeys() {
    static const SectionDefinition section{
        "[soil_table]",
        0,
        {
            number("FCap", "vol-%", A::between(0.0, 100.0), "25 (block)",
                   "field capacity (line form: the third value)"),
            number("mSB", "vol-%", A::between(0.0, 100.0), "35 (block)",
                   "maximum soil water content (line form: the fourth value)"),
            number("ksat_topmodel", "m/s", A::aboveZero(), "1e-5 (block)",
                   "saturated conductivity of the TOPMODEL soil (line form: the fifth value)"),
            number("suction", "mm", A::atLeast(0.0), "300 (block)",
                   "suction at the wetting front of the infiltration (line form: the sixth value)"),
            tableValue("list", "layers", "", A::described("whole numbers, at least 1"), "",
                       "number of layers of each horizon; the same total in every soil type (exit 30)"),
            list("ksat", "m/s", A::aboveZero(), "", "saturated conductivity of each horizon"),
            list("theta_sat", "1/1", A::share(), "", "saturated water content of each horizon"),
            list("theta_res", "1/1", A::share(), "", "residual water content of each horizon"),
            list("alpha", "1/m", A::atLeast(0.0), "", "van Genuchten alpha of each horizon"),
            list("Par_n", "", A::aboveZero(), "", "van Genuchten n of each horizon"),
            list("thickness", "m", A::aboveZero(), "", "thickness of the layers of each horizon"),
            number("EvapMaxDepth", "m", A::atLeast(0.0), "thickness of layer 1", "greatest depth of soil evaporation"),
            number("ThicknessScaling", "", A::aboveZero(), "1", "factor of every layer thickness"),
            tableValue("list", "GrainSizeDist", "1/1", A::described("seven shares (sand above 0) that sum to 1"),
                       "0.3333 0.3333 0.3334 0 0 0 0", "shares of sand, silt, clay and stones 1 to 4"),
            number("SU_PAR00 .. SU_PAR10", "", A::any(), "0", "additional soil parameters, read and kept"),
            list("Par_tau", "", A::any(), "0.5", "Mualem tortuosity exponent of each horizon"),
            list("k_recession", "", A::atLeast(0.0), "1",
                 "recession of the conductivity with depth: ksat times k to the power of the depth [m] in the "
                 "horizon"),
            number("PMacroThresh", "mm/h", A::atLeast(0.0), "1000", "precipitation intensity that fills macropores"),
            number("MacroCapacity", "mm/h", A::atLeast(0.0), "0", "capacity of the macropores"),
            number("CapacityRedu", "", A::atLeast(0.0), "1", "reduction of the macropore capacity"),
            number("MacroDepth", "m", A::atLeast(0.0), "1", "depth of the macropores"),
            list("DryHeatCapacity", "", A::any(), "-1", "heat capacity of the dry soil of each horizon",
                 "negative: not given"),
            list("DryDensity", "", A::any(), "-1", "dry density of each horizon", "negative: not given"),
            list("DryThermalConduct", "", A::any(), "-1", "thermal conductivity of the dry soil of each horizon",
                 "negative: not given"),
            number("KMinFrozenSoil", "m/s", A::any(), "-1", "least conductivity of frozen soil",
                   "0 or below: not given"),
            number("maxratio", "", A::any(), "1000", "read and kept"),
            list("Par_m", "", A::aboveZero(), "1 - 1/Par_n", "van Genuchten m of each horizon"),
            number("MaxInterflowDepth", "m", A::atLeast(0.0), "2",
                   "depth below which the conductivity recedes no "
                   "more"),
        }};
    // Some entries depend on each other's numbers. The seven default shares of GrainSizeDist add
    // up to 1 (0.3333 + 0.3333 + 0.3334 + four zeros), so changing one means changing another. The
    // k_recession default of 1 leaves ksat unchanged at any depth; with 0.5, a ksat of 1e-5 falls
    // to 2.5e-6 at 2 m. The SU_PAR entry stands for eleven keys, 00 to 10.
    return section;
}

// Keys of a multilayer land-use type. They call tableValue directly because their failures end the
// run with kLayerTableEntry, which number, whole and list cannot pass on. The accepted values of
// Landuse_Layers are only a sentence with no limits, so the land-use codes and the equal layer
// counts have to be checked by the code that uses them.
const SectionDefinition& multilayerLanduseKeys() {
    static const SectionDefinition section{
        "[multilayer_landuse]",
        0,
        {
            tableValue("list", "Landuse_Layers", "", A::described("codes of [landuse_table] (otherwise exit 312)"), "",
                       "land use of each layer, layer 1 (the top) first; the same number of layers in every type "
                       "(exit 111)",
                       "-9999: no land use in that layer", exit_code::kLayerTableEntry),
            tableValue("%lf", "k_extinct", "", A::atLeast(0.0), "0.3",
                       "extinction of the radiation passing a layer: exp(-k_extinct LAI)", "",
                       exit_code::kLayerTableEntry),
            tableValue("%lf", "LAI_scale", "s/m", A::atLeast(0.0), "10",
                       "aerodynamic resistance added per unit of leaf area index above a layer", "",
                       exit_code::kLayerTableEntry),
        }};
    // Worked through the formulas given above: with the default k_extinct of 0.3 and a leaf area
    // index of 2, exp(-0.6) lets about 55 % of the radiation pass, and the default LAI_scale of 10
    // adds 20 s/m. A k_extinct of 0 is accepted and lets all of it pass, as exp(0) is 1.
    return section;
}

// The count that opens the section. Look it up as "count"; the longer text in front is the label
// for the failure entry, and its blanks belong to the message. Built with braces, it takes
// ValueDefinition's own exit code and not the kTableEntryError that tableValue would fill in.
const SectionDefinition& substanceCountLine() {
    static const SectionDefinition section{
        "[substance_transport]",
        1,
        {
            {" number of tracers in ", "%d", "count", "", A::described("at most 9 (otherwise exit 58)"), "",
             "number of substances carried with the water, one line each after this one (a run carries none)",
             "0 or below: none"},
        }};
    // This line must be read before any substance, since its value says how many follow: 2 means
    // two more lines, described by substanceKeys(). The limit of 9 is only text here, with no
    // number to compare against.
    return section;
}

// Describes one substance, in the same section as substanceCountLine() but as a table of its own,
// because its values repeat for each substance while the count stands once.
const SectionDefinition& substanceKeys() {
    const auto value = [](const char* format, const char* name, const char* unit, AcceptedValues accepted,
                          const char* meaning, const char* note = "") {
        // Fixes the exit code for the whole table, so an added entry cannot fall back to
        // kTableEntryError by omission. The default is fixed as well: a value that needs one has
        // to call tableValue itself.
        return tableValue(format, name, unit, accepted, "", meaning, note, exit_code::kTracerError);
    };
    // The initializer runs on the first call only, so the helper above does its work once,
    // although it is created anew on each call.
    static const SectionDefinition section{
        "[substance_transport]",
        0,
        {
            value("%s", "radioactive", "", A::described("radioactive or non_radioactive"),
                  "whether the substance decays"),
            value("%lf", "half_time", "d", A::aboveZero(), "half time of a radioactive substance, followed by `d`"),
            value("%s", "evaporating", "", A::described("evaporating or non_evaporating"),
                  "whether the substance evaporates with the water"),
            value("%lf", "min_conc", "", A::atLeast(0.0), "least concentration (in the unit of max_conc)"),
            value("%lf", "max_conc", "", A::atLeast(0.0),
                  "greatest concentration, followed by its unit mg/l, g/l or kg/kg (none: kg/kg)"),
            value("%lf", "soilini", "", A::atLeast(0.0), "start concentration in the soil"),
            value("%lf", "gwini", "", A::atLeast(0.0), "start concentration in the groundwater"),
            value("%d", "statcode", "", A::described("statistics code"), "statistics code of the substance's files"),
            value("%d", "gridcode", "", A::described("write code"), "write code of its grids"),
            value("%s", "path", "", A::described("a directory"), "directory of its files"),
            value("%s", "statext", "", A::described("a word"), "ending of its statistics files"),
            value("%s", "gridext", "", A::described("a word"), "ending of its grids"),
        }};
    // half_time and max_conc are followed by a unit that their "%lf" does not cover. The unit must
    // stand apart: scanStream reads 12.3 from "12.3 d" and leaves the "d" for the caller, but
    // refuses "12.3d", because a number has to end at white space or a separator.
    return section;
}

// The count that opens the section, again looked up as "count" and reported by its label. Any
// whole number passes the range, since 0 and negative counts both mean that there are no grids; a
// loop over the grids must cope with a negative count.
const SectionDefinition& variableGridCountLine() {
    static const SectionDefinition section{
        "[variable_grids]",
        1,
        {
            {" number of variable grids ", "%d", "count", "", A::any(), "",
             "number of grids read anew during the run, three lines each after this one", "0 or below: none"},
        }};
    // Each grid takes three lines, so a count of 3 announces nine. Reading too few of them for one
    // grid would shift all grids after it.
    return section;
}

// The values of one grid in file order: four on its first line, then the write code and the read
// flag on a line each. The last two carry a long label for the failure entry, so look them up by
// the short name, "write code" or "read flag".
const SectionDefinition& variableGridValues() {
    static const SectionDefinition section{
        "[variable_grids]",
        0,
        {
            {"file", "%s", "file", "", A::described("file name"), "", "first line of a grid: the grid file"},
            {"identifier", "%s", "identifier", "", A::described("a word"), "",
             "the grid's name for the submodels (\"soil_storage\": the soil storage read anew)"},
            {"fillcode", "%d", "fillcode", "", A::codes({0, 1, 2}), "",
             "0 leave nodata holes inside the catchment, 1 fill them from the nearest cells, 2 fill them with the "
             "default value"},
            {"default value", "%lf", "default value", "", A::any(), "",
             "value of the cells inside the catchment when the grid is not read"},
            {"Writegrid for a variable grid ", "%d", "write code", "", A::described("write code"), "",
             "second line: write code of the grid"},
            {"Readgrid for a variable grid ", "%d", "read flag", "", A::any(), "",
             "third line: 1 reads the file (anew whenever it changes); any other value: the default value"},
        }};
    // The default value matters in two cases: it fills the holes when the fill code is 2, and it
    // fills the catchment when the grid is not read. For the read flag only 1 means reading; 0, 2
    // and -1 all select the default value, so it must not be tested as merely nonzero.
    return section;
}

// Covers the values of all four irrigation methods in one table, so which of them apply depends on
// the method: suctions for 1 to 3, the ratio for 4, a number of dates for 1. A reader has to know
// the method before it can tell what comes next.
const SectionDefinition& irrigationTableValues() {
    static const SectionDefinition section{
        "[irrigation_table]",
        0,
        {
            whole("code", "", A::any(), "", "irrigation type as in the grid \"irrigation_codes\""),
            tableValue("%s", "name", "", A::described("a word of at most 50 characters"), "", "name of the type"),
            whole("method", "", A::described("1, 2, 3 or 4"), "",
                  "1 a table of dates, 2 schedule rules, 3 by suction, 4 by the ratio of real to potential "
                  "evapotranspiration"),
            whole("origin", "", A::any(), "", "where the water comes from (kept, not used)"),
            number("psi_dry", "", A::atLeast(0.0), "20 (method 4)",
                   "suction at which irrigation starts (methods 1 to 3)"),
            number("psi_wet", "", A::atLeast(0.0), "3.45 (method 4)", "suction at which it ends (methods 1 to 3)"),
            number("min(ETR/ETP)", "1/1", A::share(), "", "method 4: ratio below which irrigation starts"),
            whole("tabcnt", "", A::atLeast(0.0), "", "method 1: number of dates, each month, day and amount"),
            number("amount", "mm/d", A::atLeast(0.0), "", "water of one irrigation date (methods 1 and 2)"),
        }};
    // The 50-character limit of the name is only text, and "%s" takes a word of any length.
    // Writing the limit into the format as "%50s" would not refuse a longer word: scanStream would
    // stop after 50 characters and leave the rest to be read as the next value.
    return section;
}

// Values of the coupling section in the order of its lines. The grid and statistics lists are
// described by their counts plus the codes within an entry; the file and grid names inside an
// entry have no definition of their own.
const SectionDefinition& externalCouplingValues() {
    const auto value = [](const char* format, const char* name, const char* unit, AcceptedValues accepted,
                          const char* defaultValue, const char* meaning, const char* note = "") {
        // Unlike the helper in substanceKeys(), this one takes a default, because several values
        // have one that holds when the section is absent.
        return tableValue(format, name, unit, accepted, defaultValue, meaning, note, exit_code::kSectionValueError);
    };
    // Two formats need care. scanStream skips the "l" of "%ld" and stores by the kind of the
    // target, so the variable's type decides the range. "%c" does not skip white space, so the
    // stream must already stand on the mode letter; otherwise a blank or line end is taken as the
    // mode.
    static const SectionDefinition section{
        "[ExternalCoupling]",
        0,
        {
            value("%d", "coupling mode", "", A::codes({0, 1}), "0 (without the section)",
                  "line 1: 1 exchanges grids with another model; 0 reads nothing more"),
            value("%s", "semaphore file", "", A::described("file name"), "", "line 2: file that signals new grids"),
            value("%ld", "wait interval", "", A::atLeast(0.0), "100 (without the section)",
                  "line 3: wait interval for scanning for the other model's grids"),
            value("%c", "grid mode", "", A::described("I, H, D, M or Y"), "I (without the section)",
                  "line 4: coupling mode of the grids"),
            value("%d", "external time step", "min", A::aboveZero(), "", "line 5: the other model's time step"),
            value("%d", "grids to read", "", A::atLeast(0.0), "",
                  "a count, then one entry each: external file, internal grid name, fill code, rename code"),
            value("%d", "fill code", "", A::codes({0, 1, 2}), "",
                  "of a grid to read: 0 leave nodata holes, 1 fill them from the nearest cells, 2 with the default"),
            value("%d", "rename code", "", A::any(), "",
                  "of a grid to read: 1 rename the file after reading, 0 delete it, any other value keep it"),
            value("%d", "grids to write", "", A::atLeast(0.0), "",
                  "a count, then one entry each: external name, internal grid name, write code"),
            value("%d", "statistics to write", "", A::atLeast(0.0), "",
                  "a count, then one entry each: file, statistic name, write code"),
            value("%s", "inform semaphore file", "", A::described("file name"), "",
                  "file written to tell the other model that grids are ready"),
            value("%s", "inform semaphore content", "", A::described("a word"), "", "its content"),
        }};
    // A count of 2 grids to read is followed by two entries of four values each. In such an entry
    // the rename code 0 deletes the other model's file after reading, so 0 is not a neutral
    // setting; a value other than 0 and 1 keeps the file.
    return section;
}

// The opening lines of the section, in reading order. A switch of 0 ends the reading, so the other
// three lines need not exist then. The pre-spin-up flag and the repeat count are not used, but
// they still have to be read, because the number of grids comes after them.
const SectionDefinition& spinUpLines() {
    static const SectionDefinition section{
        "[SpinUp]",
        1,
        {
            {"SpinUp-switch not found", "%d", "switch", "", A::any(), "0 (without the section)",
             "0 off (nothing more is read); any other value on"},
            {"doTemperaturePreSpinUp not found", "%d", "pre-spin-up", "", A::any(), "0",
             "temperature pre-spin-up flag (kept, not used)"},
            {"repeatCnt not found", "%d", "repeat count", "", A::atLeast(0.0), "0",
             "number of spin-up repetitions (kept, not used)"},
            {"numGrids not found", "%d", "grid count", "", A::atLeast(0.0), "0",
             "number of classification grids, one line each after this one (0: one response unit per zone)", "", 17,
             "FATAL: error in control file, [SpinUp]: the number of classification grids is ",
             "; it must not be negative"},
        }};
    // The last entry spells out note and exit code 17 to reach the two texts behind them, which
    // frame the refused number: a count of -2 gives "the number of classification grids is -2; it
    // must not be negative". A count of 0 is accepted and means one response unit per zone.
    return section;
}

// The three values of one classification grid, repeated for as many lines as the grid count of
// spinUpLines() says. A class width of 0 is refused, as it could not divide the grid's values into
// classes.
const SectionDefinition& spinUpGridValues() {
    static const SectionDefinition section{
        "[SpinUp]",
        0,
        {
            {"grid", "%s", "grid", "", A::described("a grid name"), "", "a classification grid (read by name)"},
            {"class width", "%lf", "class width", "", A::aboveZero(), "",
             "width of a class of the grid's values (in the unit of the grid)"},
            {"spacing", "%s", "spacing", "", A::described("a word"), "", "kept, not used"},
        }};
    // The spacing word is not used, but it belongs to each line: two grids make six values, and
    // leaving the word unread would make it the name of the next grid.
    return section;
}
