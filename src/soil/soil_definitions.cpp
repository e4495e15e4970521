/*
 * Declares, as constant tables, the lines that the soil and infiltration sections of the control
 * file have to hold, each with its text, format, key and accepted values. Each function builds its
 * table on the first call and hands out a reference to that one object. The soil section is split
 * into three tables because the parameter rows in its middle hold one value per subbasin.
 * SoilModel picks values out of a table by their keys, so a key changed here has to change at the
 * reader too.
 */
#include "soil/soil_definitions.h"

namespace {

using A = AcceptedValues;

// Recession constants: 0 (any value below 0.001 h) counts as one hour.
constexpr const char* kOneHour = "below 0.001 (0 included): 1 hour";

// Upper ends of the soil parameters, beyond anything a catchment holds.
// A recession constant of 1e5 h (11 years) already keeps a storage
// practically full; 10 m of water is more than any soil stores or any
// step drains; 1000 mm/h is five times the heaviest rain recorded.
constexpr double kLongestRecession = 1e5;  // [h]
// Upper end of SHmax, SUZini and QBBini. They differ at the lower end: SHmax has to lie above 0,
// whereas the two start values may be 0, which means an empty start.
constexpr double kDeepestStorage = 1e4;    // [mm]
// Bounds alpha alone, which is entered per hour whatever the time step of the model is, so the
// limit needs no scaling with the step.
constexpr double kHeaviestInput = 1000.0;  // [mm/h]
// Transmissivity and drainage scalings: six orders of magnitude above 1.
constexpr double kLargestScaling = 1e6;  // [-]
// A start deficit of a thousand times the field capacity empties far more
// than any soil column holds.
constexpr double kLargestDeficitShare = 1000.0;  // [1/1 of nFK]
// A macropore threshold this high only says "no macropore flow".
constexpr double kNoMacroporeThreshold = 1e6;  // [mm/h]

}  // namespace

const SectionDefinition& soilControlLines() {
    // The German texts do not identify a row: the drainage text stands for both the SUZ and the
    // SIF code, and one text serves both the QB and the QBB statistic. The key, such as "QBB
    // statistic", tells them apart.
    static const SectionDefinition section{
        "[soil_model]",
        3,
        {
            {"Methode fuer ", "%d", "method", "", A::codes({1, 2}), "", "1 without, 2 with delayed baseflow QBB"},
            fileNameValue("Name des Saettigungsdefizit-Grids fuer ", "SD grid", "saturation deficit [mm]"),
            writeCodeValue("Writegrid Saettigungsdefizit in ", "SD code", "its write code"),
            fileNameValue("Name des SUZ-Grids fuer ", "SUZ grid", "unsaturated zone storage [mm]"),
            writeCodeValue("Writegrid Drainage in ", "SUZ code", "its write code"),
            fileNameValue("Name des SIF-Grids fuer ", "SIF grid", "interflow storage [mm]"),
            writeCodeValue("Writegrid Drainage in ", "SIF code", "its write code"),
            fileNameValue("Name des SBia-Grids fuer ", "SBia grid", "inactive soil moisture [mm]"),
            writeCodeValue("Writegrid SBia-Grid in ", "SBia code", "its write code"),
            fileNameValue("Name des nFKia-Grids fuer ", "nFKia grid", "inactive field capacity [mm]"),
            writeCodeValue("Writegrid nFKia-Grid in ", "nFKia code", "its write code"),
            fileNameValue("Name des SSP-Grids fuer ", "SSP grid", "saturated soil partition [mm]"),
            writeCodeValue("Writegrid SSP-Grid in ", "SSP code", "its write code"),
            fileNameValue("Name des QD-Grids fuer ", "QD grid", "direct runoff [mm]"),
            writeCodeValue("Writegrid QD-Grid in ", "QD code", "its write code"),
            fileNameValue("Name des QI-Grids fuer ", "QI grid", "interflow [mm]"),
            writeCodeValue("Writegrid QI-Grid in ", "QI code", "its write code"),
            fileNameValue("Name des Peakflow-Grids fuer ", "peakflow grid",
                          "largest direct runoff of a step over the run [mm]"),
            statisticValue("Name des QDstatfiles fuer ", "QD statistic", "direct runoff [mm per step]"),
            statisticValue("Name des QIstatfiles fuer ", "QI statistic", "interflow [mm per step]"),
            statisticValue("Name des QBstatfiles fuer ", "QB statistic", "baseflow [mm per step]"),
            statisticValue("Name des QBstatfiles fuer ", "QBB statistic", "delayed baseflow (method 2)"),
            statisticValue("Name des Qgstatfiles fuer ", "Qg statistic", "total runoff [mm per step]"),
            statisticValue("Name des SBstatfiles fuer ", "SB statistic", "relative soil moisture"),
            statisticValue("Name des SUZstatfiles fuer ", "SUZ statistic", "unsaturated zone storage [mm]"),
            statisticValue("Name des SIFstatfiles fuer ", "SIF statistic", "interflow storage [mm]"),
            statisticValue("Name des SDstatfiles fuer ", "SD statistic", "saturation deficit [mm]"),
        }};
    return section;
}

// m and Tkorr exclude 0: convertAndStart divides the mean deficit by m, and the baseflow factor Q0
// is proportional to Tkorr. SDini is multiplied by the field capacity of the cell, so 0.5 on a
// cell with 200 mm gives a deficit of 100 mm.
const SectionDefinition& soilParameterRows() {
    // The label for the warm-start file is not always the key: SHmax is kept as SD_QI_lim, SUZini
    // as anffuell, SDini as anfdefi, Rrueck as rueck and QDsnow as SR_Anteil. Renaming a label
    // would break the match with files already written. k_ELS_QBB, alpha and QBBini carry no
    // label.
    static const SectionDefinition section{
        "[soil_model]",
        30,
        {
            {"code", "%d", "codes", "", A::described("subbasin codes, ascending, up to the largest (exit 10)"), "",
             "one column per listed subbasin; a subbasin not listed takes the column before it"},
            {"m", "%lf", "m", "m", A::aboveZero(), "", "recession parameter of the saturated zone", "", 1,
             "FATAL: recession parameter m for subbasin ", " is negative!", true, "m", "(m:\trecession constant)\n"},
            {"Tkorr", "%lf", "Tkorr", "-", A::aboveAndAtMost(0.0, kLargestScaling), "",
             "transmissivity scaling of the saturated zone", "", 17, nullptr, "", true, "Tkorr",
             "(Tkorr:\ttransmissivity scaling for saturated zone)\n"},
            {"Kkorr", "%lf", "Kkorr", "-", A::between(0.0, kLargestScaling), "",
             "scaling of the drainage from the unsaturated zone", "", 17, nullptr, "", true, "Kkorr",
             "(Kkorr:\ttransmissivity scaling for unsaturated zone)\n"},
            {"k_ELS_QD", "%lf", "k_ELS_QD", "h", A::between(0.0, kLongestRecession), "",
             "recession constant of direct runoff", kOneHour, 17, nullptr, "", true, "k_ELS_QD",
             "(k_ELS_QD:\trecession constant surface flow)\n"},
            {"SHmax", "%lf", "SHmax", "mm", A::aboveAndAtMost(0.0, kDeepestStorage), "", "interflow storage capacity",
             "", 17, nullptr, "", true, "SD_QI_lim", "(SD_QI_lim:\tmaximum interflow storage capacity)\n"},
            {"k_ELS_QI", "%lf", "k_ELS_QI", "h", A::between(0.0, kLongestRecession), "",
             "recession constant of interflow", kOneHour, 17, nullptr, "", true, "k_ELS_QI",
             "(k_ELS_QI:\trecession constant interflow)\n"},
            {"k_ELS_QBB", "%lf", "k_ELS_QBB", "h", A::between(0.0, kLongestRecession), "",
             "recession constant of delayed baseflow", kOneHour},
            {"alpha", "%lf", "alpha", "mm/h", A::between(0.0, kHeaviestInput), "", "recharge of the delayed baseflow"},
            {"QBBini", "%lf", "QBBini", "mm/step", A::between(0.0, kDeepestStorage), "",
             "start value of the delayed baseflow"},
            {"SUZini", "%lf", "SUZini", "mm", A::between(0.0, kDeepestStorage), "",
             "start content of the interflow storage", "", 17, nullptr, "", true, "anffuell",
             "(anffuell:\tinitial interflow storage content)\n"},
            {"SDini", "%lf", "SDini", "1/1 of nFK", A::between(0.0, kLargestDeficitShare), "",
             "start saturation deficit as a share of the field capacity", "", 17, nullptr, "", true, "anfdefi",
             "(anfdefi:\tinitial saturation deficit)\n"},
            {"Pgrenz", "%lf", "Pgrenz", "mm/h", A::between(0.0, kNoMacroporeThreshold), "",
             "input intensity above which the macropores fill the unsaturated zone", "", 17, nullptr, "", true,
             "Pgrenz", "(Pgrenz:\tthreshold precipitation intensity for starting macropore flow)\n"},
            {"Rrueck", "%lf", "Rrueck", "1/1", A::share(), "",
             "reinfiltrating share of the interflow and capillary reach factor", "", 17, nullptr, "", true, "rueck",
             "(rueck:\treinfiltrating fraction of infiltration excess)\n"},
            {"QDsnow", "%lf", "QDsnow", "1/1", A::share(), "", "share of the input on snow that runs off directly", "",
             17, nullptr, "", true, "SR_Anteil", "(SR_Anteil:\tsurface runoff fraction of snowmelt)\n"},
        }};
    return section;
}

// The read code is not restricted, as the set-up sorts it by two tests: createStateGrids reads the
// state grids for 1 alone, and setUp calls readStorageSection for every value but 0. With 3, for
// instance, the grids start cold and the storage file is still read.
const SectionDefinition& soilWarmStartLines() {
    static const SectionDefinition section{
        "[soil_model]",
        45,
        {
            {"read control parameter for storage grids for ", "%d", "readcode", "", A::any(), "",
             "0: cold start; 1: the state grids of lines 4 to 15 and the warm-start file (soil, routing, snow, "
             "evapotranspiration and land-use sections); 2 or 4: the soil section only; any other value (3 too): "
             "the soil, routing, snow, evapotranspiration and land-use sections, the state grids start cold (see "
             "below)"},
            fileNameValue("name of the storage content file ", "warm-start file",
                          "read from InitialStateDirectory, written to DefaultOutputDirectory at the end"),
        }};
    return section;
}

// The switch takes any number, but the macropore share has to be a share: with 0.3, the macropores
// still take 3 mm of an excess of 10 mm. The time step is entered here again and has to agree with
// the one of the soil section.
const SectionDefinition& infiltrationSection() {
    static const SectionDefinition section{
        "[infiltration_model]",
        1,
        {
            {"ignoranzparameter fuer Infiltrationsmodell, dem Vorfahr vom ", "%d", "switch", "", A::any(), "",
             "0 off, any other value on (needs the soil model on, exit 47)"},
            {"Intervall fuer ", "%lf", "time step", "min", A::aboveZero(), "",
             "the time step of the model, as that of [soil_model] (exit 63)"},
            fileNameValue("Name des Infiltrations-Ueberschuss-Grids fuer ", "excess grid", "infiltration excess [mm]"),
            writeCodeValue("Writegrid INFEX in ", "excess code", "its write code"),
            statisticValue("Name des INFEXstatfiles fuer ", "excess statistic", "infiltration excess per subbasin"),
            fileNameValue("Name des Saettigungs-Merker-Grids fuer ", "marker grid", "saturation marker"),
            writeCodeValue("Writegrid Satt-Merker in ", "marker code", "its write code"),
            {"Durch Makroporen versickernder Anteil P fuer ", "%lf", "macropore share", "1/1", A::share(), "",
             "share of the infiltration excess that the macropores still take"},
        }};
    return section;
}
