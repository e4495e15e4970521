/*
 * Builds the tables that describe the input lines of two control-file sections, one row for each
 * line, in the order of the lines. Each public function creates its table on the first call and
 * returns the same object from then on. A table's first line number plus a row's position gives
 * the line of the section, so the four "[interception_model]" tables continue one another without
 * a gap. Texts put together at run time stay in static strings, because rows refer to them by
 * pointer. The two helpers turn the method table into wording for the method's line.
 */
#include "evaporation/evaporation_definitions.h"

#include <string>
#include <vector>

#include "evaporation/evapotranspiration_methods.h"
#include "framework/diagnostics/exit_codes.h"

namespace {

using A = AcceptedValues;

// "1 Penman-Monteith, 2 Hamon, ..." of the method table.
std::string evapotranspirationMethodList() {
    // The separator goes in front of an item and depends on the list being empty so far, so no
    // comma trails and a table without rows gives an empty text.
    std::string list;
    for (const EvapotranspirationMethod* m = evapotranspirationMethodsBegin(); m != evapotranspirationMethodsEnd(); ++m)
        list += (list.empty() ? "" : ", ") + std::to_string(m->number) + " " + m->name;
    return list;
}

// The numbers of the single-layer methods, a run of neighbours as "2-4".
std::string singleLayerMethodNumbers() {
    // Walks the table once and finishes each run of single-layer rows before looking further. If
    // row 1 is per layer and rows 2, 3 and 4 are not, m stops at 2, last advances to 4 and the
    // text becomes "2-4". Neighbours are rows, not numbers: a range reads correctly only while the
    // numbers within a run rise by one.
    std::string text;
    const EvapotranspirationMethod* m = evapotranspirationMethodsBegin();
    const EvapotranspirationMethod* const end = evapotranspirationMethodsEnd();
    while (m != end) {
        // A per-layer row adds no text, but it separates the runs on either side of it.
        if (m->perLayer) {
            ++m;
            continue;
        }
        // Ends up on the final row of the run. The comparison with end has to come before the look
        // at the following row, which must not be read past the table.
        const EvapotranspirationMethod* last = m;
        while (last + 1 != end && !(last + 1)->perLayer) ++last;
        text += (text.empty() ? "" : ", ") + std::to_string(m->number);
        // A run of one adds nothing here, a run of two is listed as "2, 3", and a longer one
        // becomes a range with its last number.
        if (last != m) text += (last == m + 1 ? ", " : "-") + std::to_string(last->number);
        // What follows is either the end or a per-layer row, so no number appears twice and the
        // loop always advances.
        m = last + 1;
    }
    return text;
}

}  // namespace

// The method's accepted numbers and its texts both come from the method table, so a method added
// there appears here without an edit. The other rows are fixed, and their order is the order of
// the lines in the section.
const SectionDefinition& evapotranspirationSection() {
    // The texts of the method's line, from the method table.
    static const std::string methods = evapotranspirationMethodList();
    // These strings are static and stand before the section because its rows take c_str() pointers
    // into them. They must outlive the section and never change; a temporary string would leave
    // the rows with dangling pointers.
    static const std::string meaning =
        methods + " (" + singleLayerMethodNumbers() + " only with one vegetation layer, exit 44)";
    // Begins with a blank because it is worded to follow the refused method number, after the
    // "FATAL" text of the same row.
    static const std::string allowed = " in [evapotranspiration] (allowed: " + methods + ")";
    static const SectionDefinition section{
        "[evapotranspiration]",
        3,
        {
            {"Methode fuer ", "%d", "method", "", A::codes(evapotranspirationMethodNumbers()), "", meaning.c_str(), "",
             10, "FATAL: unknown evapotranspiration method ", allowed.c_str()},
            {"PEC-parameter", "12 numbers", "Hamon factors", "-", A::atLeast(0.0), "",
             "12 monthly Hamon factors, January to December, each (fewer: exit 45)"},
            {"fh-parameter", "12 numbers", "Haude factors", "-", A::atLeast(0.0), "",
             "12 monthly Haude factors, January to December, each (fewer: exit 45)"},
            {"fk - Coastfactor (WENDLING) for", "%lf", "fk", "-", A::atLeast(0.0), "", "coast factor of Wendling"},
            fileNameValue("Name of the ETP-Grids for ", "ETP grid", "potential evapotranspiration [mm]"),
            writeCodeValue("Writegrid ETP for ", "ETP code", "its write code"),
            statisticValue("Name of ETP-stat.file for ", "ETP statistic", "its statistic"),
            fileNameValue("Name of the ETR-Grids for ", "ETR grid", "real evapotranspiration [mm]"),
            writeCodeValue("Writegrid ETR for    ", "ETR code", "its write code"),
            statisticValue("Name of the ETR-stat.file for ", "ETR statistic", "its statistic"),
            fileNameValue("Name of the evaporation_potential-grid for ", "EVAP grid",
                          "potential soil evaporation [mm]"),
            writeCodeValue("Writegrid EVAP for    ", "EVAP code", "its write code"),
            statisticValue("Name of the evaporation_potential-stat.files for ", "EVAP statistic", "its statistic"),
            fileNameValue("Name of the evaporation_real grid for ", "EVAPR grid", "real soil evaporation [mm]"),
            writeCodeValue("Writegrid evaporation real for    ", "EVAPR code", "its write code"),
            statisticValue("Name of the evaporation_real-stat.files for ", "EVAPR statistic", "its statistic"),
            fileNameValue("Name of the snow evaporation grid for ", "ETS grid", "snow evaporation [mm]"),
            writeCodeValue("Writegrid snow evaporation for    ", "ETS code", "its write code"),
            statisticValue("Name of the evaporation_real-stat.files for ", "ETS statistic", "its statistic"),
            fileNameValue("Name of the EIP-Grids for ", "EIP grid", "potential interception evaporation [mm]"),
            writeCodeValue("Writegrid ETP for ", "EIP code", "its write code"),
            statisticValue("Name of EIP-stat.file for ", "EIP statistic", "its statistic"),
            statisticValue("Name of the RGEX-stat.file for ", "RGEX statistic",
                           "statistic of the global radiation used [Wh/m2]"),
            {"c0 c1 c2 c3", "4 numbers", "c0 c1 c2 c3", "-", A::described("c0 0.05..0.5, sum 1 (within 0.01), exit 10"),
             "", "global / clear-sky radiation c0 + c1 s + c2 s^2 + c3 s^3 from the relative sunshine s"},
            {"CS0 CS1 CS2 CS3", "4 numbers", "CS0 CS1 CS2 CS3", "-", A::any(), "",
             "relative sunshine from the radiation ratio, each"},
            {"a b", "2 numbers", "a b", "-", A::any(), "", "clear-sky transmissivity a + b cos(day of the year), each"},
            {"scale height", "%lf", "scale height", "m", A::atLeast(0.0), "0",
             "scale height of the daily temperature amplitude (above 0 for Penman-Monteith on steps longer than "
             "720 min)"},
            // No place on earth sees a day warm by more than about 50 K.
            {"temperature amplitudes", "12 numbers", "amplitudes", "K", A::between(0.0, 50.0), "0",
             "12 daily temperature amplitudes, January to December, each"},
            {"fraction for temperature amplitude", "2 numbers", "dayFraction annualVariability", "-",
             A::described("dayFraction 0..1 (exit 10)"), "", "share of the amplitude by day, annual variability"},
            {"cloudiness statistic", "line", "cloudiness statistic", "", A::described("file name and statistics code"),
             "none", "statistic of cloudiness (a line shorter than 3 characters: none)"},
            {"HamonCorrectionOpenWater", "%lf", "HamonCorrectionOpenWater", "-", A::atLeast(0.0), "1",
             "optional `HamonCorrectionOpenWater = <factor>`: Hamon factor of open water"},
        }};
    return section;
}

const SectionDefinition& evapotranspirationLineValues() {
    // The sum rule of c0 to c3 follows from the polynomial: at full sunshine, s = 1, it yields
    // their sum, which must be the whole clear-sky radiation. With 0.2, 0.6, 0.1 and 0.1 the ratio
    // is 1 at s = 1, 0.5375 at s = 0.5 and c0 = 0.2 at s = 0. CS0 to CS3 lead the other way, from
    // the radiation ratio to the sunshine. Rules that join several coefficients, such as the sum
    // or the root, stand here as text, since a row's range covers one number.
    static const SectionDefinition section{
        "[evapotranspiration]",
        0,
        {
            {"c0", "%lf", "c0", "1/1", A::described("0.05..0.5 (exit 10)"), "",
             "line 26: diffuse share of the clear-sky radiation", "", exit_code::kSectionValueError},
            {"c1", "%lf", "c1", "", A::any(), "0", "line 26: factor of s (c0 + c1 + c2 + c3 = 1 within 0.01, exit 10)"},
            {"c2", "%lf", "c2", "", A::any(), "0", "line 26: factor of s^2"},
            {"c3", "%lf", "c3", "", A::any(), "0", "line 26: factor of s^3"},
            {"CS0", "%lf", "CS0", "", A::any(), "0",
             "line 27: relative sunshine CS0 + CS1 x + CS2 x^2 + CS3 x^3 from the radiation ratio x (a root between "
             "0 and 1 needed, exit 10)"},
            {"CS1", "%lf", "CS1", "", A::any(), "0", "line 27: factor of x"},
            {"CS2", "%lf", "CS2", "", A::any(), "0", "line 27: factor of x^2"},
            {"CS3", "%lf", "CS3", "", A::any(), "0", "line 27: factor of x^3"},
            {"a", "%lf", "a", "1/1", A::any(), "0", "line 28: clear-sky transmissivity a + b cos(day of the year)"},
            {"b", "%lf", "b", "1/1", A::any(), "0", "line 28: its seasonal amplitude"},
            {"dayFraction", "%lf", "dayFraction", "1/1", A::described("0..1 (exit 10)"), "",
             "line 31: share of the amplitude by day", "", exit_code::kSectionValueError},
            {"annualVariability", "%lf", "annualVariability", "", A::any(), "",
             "line 31: annual variability of the amplitude"},
        }};
    return section;
}

const SectionDefinition& interceptionSection() {
    // The supported methods are written twice in the first row, as the accepted codes and in the
    // refusal text, so a new method needs both, and its digits explained in the meaning.
    static const SectionDefinition section{
        "[interception_model]",
        3,
        {
            {" method for ", "%d", "method", "", A::codes({1, 2, 11, 12, 21, 22, 31, 32}), "",
             "tens digit: 0 after the snow model, 1 before it, 2 as 1 with snow held in the forest canopy, 3 as 2 "
             "with the canopy energy balance; units digit: the evaporation is limited by 1 the potential "
             "transpiration, 2 the potential interception evaporation",
             "", 1161, "FATAL: method ",
             " is not supported in interception model (use one of 1, 2, 11, 12, 21, 22, 31, 32)"},
            fileNameValue("name outflow grid for ", "throughfall grid",
                          "throughfall [mm] (the layers get `_Layer_<k>`)"),
            writeCodeValue("write code outflow grid for ", "throughfall code", "its write code"),
            statisticValue("name outflow statistics file for ", "throughfall statistic", "its statistic"),
            fileNameValue("name potential interception evaporation grid for ", "evaporation grid",
                          "interception evaporation [mm]"),
            writeCodeValue("write code potential interception evaporation grid for ", "evaporation code",
                           "its write code"),
            statisticValue("name potential interception statistics file for ", "evaporation statistic",
                           "its statistic"),
            fileNameValue("name interception storage grid for ", "storage grid", "interception storage [mm]"),
            writeCodeValue("write code interception storage grid for ", "storage code", "its write code"),
            statisticValue("name interception storage statistics file for ", "storage statistic", "its statistic"),
            {"parameter interception storage maximum water layer thickness for ", "%lf", "capacity per LAI", "mm",
             A::atLeast(0.0), "", "interception capacity per unit LAI where the land use gives none"},
            {"readgrid parameter for ", "%d", "readgrid", "", A::any(), "",
             "1: the storages are read from their grids; any other value: they start empty"},
        }};
    return section;
}

// Makes three rows out of each entry of a compact list, so that file, write code and statistic of
// a grid cannot get out of step.
const SectionDefinition& snowCanopyGridLines() {
    // Each grid of the snow-canopy model: file, write code and statistic; the
    // labels are those the reader names when a line cannot be read.
    struct Grid {
        const char* what;  // the grid, and the start of the three names
        const char* name;
        const char* code;
        const char* statistic;
        // Used for the file row only; the other two rows of a grid have fixed meanings.
        const char* meaning;
    };
    static const Grid grids[] = {
        {"sub-canopy temperature", "name sub-canopy temperature grid for ",
         "write code sub-canopy temperature grid for ", "name sub-canopy stemperature statistics file for ",
         "air temperature below the canopy [degC]"},
        {"sub-canopy humidity", "name sub-canopy relative humidity grid for ",
         "write code sub-canopy relative humidity grid for ", "name sub-canopy relative humidity statistics file for ",
         "relative humidity below the canopy"},
        {"sub-canopy radiation", "name sub-canopy shortwave radiation grid for ",
         "write code sub-canopy shortwave radiation grid for ",
         "name sub-canopy shortwave radiation statistics file for ", "short-wave radiation below the canopy"},
        {"sub-canopy wind", "name sub-canopy windspeed grid for ", "write code sub-canopy windspeed grid for ",
         "name sub-canopy windspeed statistics file for ", "wind speed below the canopy [m/s]"},
        {"canopy load", "name snow canopy load grid for ", "write code snow canopy load grid for ",
         "name snow canopy load statistics file for ", "snow held in the canopy [mm]"},
        {"canopy snow age", "name snow canopy load grid for ", "write code snow canopy load grid for ",
         "name snow canopy load statistics file for ", "age of the snow in the canopy"},
        {"canopy albedo", "name snow canopy load grid for ", "write code snow canopy load grid for ",
         "name snow canopy load statistics file for ", "albedo of the snow in the canopy"},
        {"canopy sublimation", "name snow canopy load grid for ", "write code snow canopy load grid for ",
         "name snow canopy load statistics file for ", "sublimation from the canopy [mm per step]"},
        {"unload solid", "name snow canopy unload (snow) grid for ", "write code snow canopy unload (snow) grid for ",
         "name snow canopy unload (snow) statistics file for ", "snow falling off the canopy [mm per step]"},
        {"unload liquid", "name snow canopy liquid water output grid for ",
         "write code snow canopy liquid water output grid for ",
         "name snow canopy liquid water output statistics file for ", "liquid water leaving the canopy [mm per step]"},
    };
    // The lambda runs once, when the first call initialises the static table.
    static const SectionDefinition section = [] {
        SectionDefinition lines{"[interception_model]", 15, {}};
        // Being static, the names survive the lambda, and as they are complete before the section
        // is, they are destroyed after it at program end.
        static std::vector<std::string> names;  // the rows keep pointers to them
        // Room for all names is needed up front: a growing vector would move its strings, and
        // pointers already taken from short names, whose characters can lie inside the string
        // object, would dangle.
        names.reserve(3 * (sizeof grids / sizeof grids[0]));
        for (const Grid& g : grids) {
            // A name is stored before its pointer is taken through back(), so each push_back has
            // to stay directly ahead of its row.
            names.push_back(std::string(g.what) + " grid");
            lines.rows.push_back(fileNameValue(g.name, names.back().c_str(), g.meaning));
            names.push_back(std::string(g.what) + " code");
            lines.rows.push_back(writeCodeValue(g.code, names.back().c_str(), "its write code"));
            names.push_back(std::string(g.what) + " statistic");
            lines.rows.push_back(statisticValue(g.statistic, names.back().c_str(), "its statistic"));
        }
        return lines;
    }();
    return section;
}

const SectionDefinition& snowCanopyValues() {
    static const SectionDefinition section{
        "[interception_model]",
        45,
        {
            {"minimum LAI value above which the snow canopy model will be started for", "%lf", "minimum LAI", "-",
             A::atLeast(0.0), "", "leaf area index above which the snow canopy model starts"},
            {"minimum z0 value above which the snow canopy model will be started for", "%lf", "minimum z0", "m",
             A::atLeast(0.0), "", "roughness length above which the snow canopy model starts"},
            {"LAI scaling factor for the snow canopy model for", "%lf", "LAI scaling factor", "-", A::aboveZero(), "",
             "scaling of the leaf area index in the canopy load"},
        }};
    return section;
}

// Since the four grids share their labels, a row is identified by its name and position alone, not
// by its label.
const SectionDefinition& canopyEnergyBalanceLines() {
    // Four grids, each read with the same three labels.
    static const char* const what[] = {"energy balance", "canopy temperature", "old canopy temperature", "spare"};
    // Runs parallel to the array above: index g picks the name and the meaning of the same grid.
    static const char* const meaning[] = {"energy balance of the canopy", "canopy temperature",
                                          "canopy temperature of the step before (a state grid)", "not used"};
    static const SectionDefinition section = [] {
        SectionDefinition lines{"[interception_model]", 48, {}};
        static std::vector<std::string> names;  // the rows keep pointers to them
        // Four grids with three names each. The room must be raised along with the number of
        // grids, or a reallocation would invalidate pointers already held by rows, as for the
        // short "spare grid".
        names.reserve(12);
        for (int g = 0; g < 4; ++g) {
            names.push_back(std::string(what[g]) + " grid");
            lines.rows.push_back(
                fileNameValue("name canopy energy balance grid for ", names.back().c_str(), meaning[g]));
            names.push_back(std::string(what[g]) + " code");
            lines.rows.push_back(
                writeCodeValue("write code canopy energy balance grid for ", names.back().c_str(), "its write code"));
            names.push_back(std::string(what[g]) + " statistic");
            lines.rows.push_back(statisticValue("name canopy energy balance output statistics file for ",
                                                names.back().c_str(), "its statistic"));
        }
        return lines;
    }();
    return section;
}
