/*
 * Holds the item tables that the readers of the sections look keys up in. Each function builds its
 * table on the first call and returns the same object from then on, so callers may keep references
 * into it. The rule code finds items by their name through at(), so a key renamed here has to be
 * renamed there too.
 */
#include "output/output_definitions.h"

// One flat table covers the section's count, the file blocks and the entity blocks inside them;
// the description of an item tells which block it belongs to.
const SectionDefinition& specialOutputKeys() {
    // A local static is built when first needed, which avoids depending on the order in which
    // globals of different source files are initialised.
    static const SectionDefinition section{
        "[special_output]",
        0,
        {
            {"numfiles", "%d", "numfiles", "", AcceptedValues::atLeast(0), "", "number of file blocks that follow", "",
             104},
            {"header", "%s", "header", "", AcceptedValues::text(), "", "file block: text of the second header line"},
            fileNameValue("filename", "filename", "file block: the table, in DefaultOutputDirectory"),
            {"ID", "%s", "ID", "", AcceptedValues::text(), "",
             "entity block: the grid whose values are written (no such grid: its columns hold -9999)"},
            {"Symbol", "%s", "Symbol", "", AcceptedValues::text(), "", "entity block: label of its columns"},
            {"Xcoords", "%lf", "Xcoords", "m", AcceptedValues::described("inside the grid (otherwise exit 1008)"), "",
             "entity block: x of each point"},
            {"Ycoords", "%lf", "Ycoords", "m",
             AcceptedValues::described("inside the grid, one per X (otherwise exit 1008, 1006)"), "",
             "entity block: y of each point"},
            {"Level", "%d", "Level", "",
             AcceptedValues::described("1..levels of the grid, one per point or none (otherwise exit 1009, 1007)"), "",
             "entity block: layer of a layered grid at each point"},
        }};
    return section;
}

// Kept apart from the rule items because the count stands on a fixed line of the section, while
// the items are found by name inside a block. readRules reads it before the first block, and 0 is
// accepted: the module then runs without rules.
const SectionDefinition& assimilationCountLine() {
    // The 3 is the line of the section that holds the count, behind the module switch and the time
    // step.
    static const SectionDefinition section{
        "[data_assimilation]",
        3,
        {
            {"number of data-assimilation rules ", "%d", "rules", "", AcceptedValues::atLeast(0), "",
             "number of rule blocks that follow", "", 1299},
        }};
    return section;
}

// Grid and reservoir rules share this table, and readRules checks every block against the whole of
// it before looking at the kind. An item of one kind is therefore a known key in a block of the
// other.
const SectionDefinition& assimilationRuleKeys() {
    // The word "options" is not listed, as it names a nested block; readRules passes it to the key
    // check itself. The korvo default of "format" is also set in readReservoirRuleItems, so the
    // two must be kept in step.
    static const SectionDefinition section{
        "[data_assimilation]",
        0,
        {
            {"grid-ID", "%s", "grid-ID", "", AcceptedValues::text(), "",
             "grid rule: the grid of the run that is set (no such grid, or one of codes such as landuse or "
             "soil_types: exit 1210)"},
            fileNameValue("listfilename", "listfilename", "grid or reservoir rule: its list of dates and values"),
            {"split-into-liquid-and-solid", "%s", "split-into-liquid-and-solid", "",
             AcceptedValues::described("true or another word (off)"), "",
             "grid rule option: split a snow total into liquid and solid storage"},
            {"weighing-by-glacierized-fraction", "%s", "weighing-by-glacierized-fraction", "",
             AcceptedValues::described("true or another word (off)"), "",
             "grid rule option: share the snow between glacier and other storage"},
            {"default-liquid-percentage", "%lf", "default-liquid-percentage", "%", AcceptedValues::between(0.0, 100.0),
             "", "grid rule option with split on: liquid share of the snow total", "", 1299},
            {"lake-ID", "%d", "lake-ID", "",
             AcceptedValues::described("a reservoir number of the routing (otherwise exit 1220)"), "",
             "reservoir rule: the lake or reservoir whose level is set"},
            {"AverageWaterTable", "%lf", "AverageWaterTable", "m a.s.l.", AcceptedValues::any(), "",
             "reservoir rule: mean water level (read, not used)", "", 1299},
            {"format", "%s", "format", "", AcceptedValues::described("korvo or bafu (otherwise exit 1220)"), "korvo",
             "reservoir rule option: layout of the list"},
            {"skiprows", "%d", "skiprows", "", AcceptedValues::atLeast(0), "0",
             "reservoir rule option: lines of the list passed over", "", 1299},
        }};
    return section;
}
