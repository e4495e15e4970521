/*
 * Describes the lines and keys of the routing input as constant tables: an entry gives its name or
 * prompt text, scan format, label, unit, accepted values, default and description, in some cases
 * followed by a note on special values and an exit code. Each function builds its table in a local
 * static on the first call and returns a const reference, so later calls get the same object. The
 * functions depend on no call order, and nothing is parsed or checked against the ranges here.
 */
#include "routing/routing_definitions.h"

namespace {

using A = AcceptedValues;

// A channel value of 0 or below takes its default.
constexpr const char* kDefaulted = "0 or below: the default";

}  // namespace

const SectionDefinition& routingHeadLines() {
    static const SectionDefinition section{
        "[routing_model]",
        3,
        {
            {"qmin qmax intervals sub-intervals", "%lf%lf%lf%d", "table range", "l/(s km2)",
             A::described("0 < qmin < qmax, 1..100000 intervals, at least 1 sub-interval"), "",
             "range of the water-level/discharge tables, their intervals and the sub-intervals per step"},
            statisticValue("name of the Qstatfiles for ", "discharge statistic",
                           "routed discharge [m3/s or mm, line 3 of [output_interval]] with the observed discharge"),
            fileNameValue("name of spec.discharge files for ", "observed file",
                          "observed discharge [m3/s] (a file that cannot be opened: no comparison, with a WARNING "
                          "naming the file)"),
            {"number column descriptors for", "%d", "column descriptors", "", A::atLeast(0.0), "",
             "number of lines `<subbasin code> <column of the observed file>` that follow; then the steps before "
             "the comparison with the observation starts"},
        }};
    return section;
}

const SectionDefinition& comparisonLines() {
    // The lines follow the n column descriptors of line 6, so they have no
    // fixed number: the reader names the line it stands on.
    static const SectionDefinition section{
        "[routing_model]",
        0,
        {
            {"subbasin index for column indexing", "%d", "descriptor subbasin", "",
             A::described("a subbasin code of the zone grid (otherwise exit 41)"), "",
             "lines 7 to 6+n, first value: the subbasin compared with the observation"},
            {"column number for column indexing", "%d", "descriptor column", "", A::any(), "",
             "lines 7 to 6+n, second value: its column of the observed file, counted from 1 behind the four date "
             "columns",
             "0 or below: no comparison; above the file's value columns: exit 203"},
            {"Zeitoffset fuer Beginn der R-square-Berechnung fuer ", "%d", "R-square offset", "steps", A::any(), "",
             "line 7+n: steps before the lagged comparison with the observation starts",
             "0 or below: from the first step"},
        }};
    return section;
}

// AT must be above zero because it divides an area. The label "TG AE" keeps this AE apart from the
// channel's key of the same name, which has its own default.
const SectionDefinition& subbasinLineKeys() {
    static const SectionDefinition section{
        "[routing_model]",
        0,
        {
            {"AE", "%lf", "TG AE", "km2", A::any(), "",
             "catchment area of the subbasin (the zone grid's area replaces it where they differ)"},
            {"AT", "%lf", "TG AT", "-", A::aboveZero(), "", "area divisor", "", 41},
        }};
    return section;
}

// The ranges are open because 0 or below is replaced, not rejected: Bm = -1 becomes 0.1 m. The
// note on the slope repeats its default and the root, sqrt(0.001) = 0.0316, so a new default there
// needs a new note as well.
const SectionDefinition& channelKeys() {
    static const SectionDefinition section{
        "[routing_model]",
        0,
        {
            {"kh", "%lf", "kh", "h", A::any(), "0.01", "storage constant of the main channel", kDefaulted},
            {"kv", "%lf", "kv", "h", A::any(), "0.01", "storage constant of the flood plain", kDefaulted},
            {"Bm", "%lf", "Bm", "m", A::any(), "0.1", "width of the main channel", kDefaulted},
            {"Bv", "%lf", "Bv", "m", A::any(), "0.1", "width of the flood plains", kDefaulted},
            {"Tm", "%lf", "Tm", "m", A::any(), "0.1", "depth of the main channel", kDefaulted},
            {"Mm", "%lf", "Mm", "m^(1/3)/s", A::any(), "1", "Manning coefficient (Strickler form) of the main channel",
             kDefaulted},
            {"Mv", "%lf", "Mv", "m^(1/3)/s", A::any(), "1", "Manning coefficient (Strickler form) of the flood plain",
             kDefaulted},
            {"I", "%lf", "I", "1/1", A::any(), "0.001", "slope", "0 or below: the slope 0.001 (root 0.0316)"},
            {"L", "%lf", "L", "m", A::any(), "1", "channel length", kDefaulted},
            {"AE", "%lf", "AE", "km2", A::any(), "0.000001", "catchment area of the channel", kDefaulted},
        }};
    return section;
}

// Unlike the channel values, a negative inflow is outside the accepted range instead of being
// replaced; 0 is accepted.
const SectionDefinition& inflowKeys() {
    static const SectionDefinition section{"[routing_model]",
                                           0,
                                           {
                                               {"constant", "%lf", "ZL mode = constant", "m3/s", A::atLeast(0.0), "",
                                                "constant inflow into the channel of the ZL element", "", 42},
                                           }};
    return section;
}

// Three values in fixed order, followed by the unit word. With threshold 2, fraction 0.5 and
// maximum 3, a flow of 10 offers (10 - 2) * 0.5 = 4, the maximum limits that to 3, and 7 stays in
// the channel.
const SectionDefinition& abstractionValues() {
    static const SectionDefinition section{
        "[routing_model]",
        0,
        {
            {"threshold", "%lf", "AL threshold", "mm per step or m3/s", A::atLeast(0.0), "",
             "flow that stays in the channel: nothing is taken below it, and the rest never falls below it"},
            {"fraction", "%lf", "AL fraction", "1/1", A::share(), "", "share of the flow above the threshold taken"},
            {"maximum", "%lf", "AL maximum", "mm per step or m3/s", A::atLeast(0.0), "",
             "largest abstraction of a step (the unit word after the three values: `mm` or `m3/s`)"},
        }};
    return section;
}

// The defaults 60 and 0 equal the initial values of dTmin_ and runningAvg_ in Reservoir; keep them
// in step. A time step of 60 min with dTmin = 60 gives 3600 / 60 = 60 sub-steps, while a dTmin
// longer than the step would give none and so no release. The rules read the running mean only for
// a window above 1 h; 0 and 1 both use the current volume. A lake filled from its ponding grid
// replaces V0.
const SectionDefinition& reservoirKeys() {
    static const SectionDefinition section{
        "[routing_model]",
        0,
        {
            {"file", "%s", "file", "", A::described("file name, required"), "",
             "output table of the reservoir or lake"},
            {"V0", "%lf", "V0", "m3", A::atLeast(0.0), "", "stored volume at the start (required)", "", 35},
            {"C0", "%lf", "C0", "", A::described("nine numbers, required"), "",
             "initial concentrations of the tracers"},
            {"dTmin", "%lf", "dTmin", "s", A::aboveZero(), "60",
             "sub-step of the reservoir balance; not longer than the time step (exit 228)", "", 35},
            {"UseRunningAvg", "%d", "UseRunningAvg", "h", A::atLeast(0.0), "0",
             "window of the running average (whole hours)", "", 35},
        }};
    return section;
}

// For a reservoir, the cap limits the release itself, and only when it is above 0. Week days and
// hours are tested once per time step, not per sub-step; outside them the release is 0, unless the
// volume exceeds the last key of a table without a flow index. With TableIndex = Flow that check
// of the last key is skipped.
const SectionDefinition& ruleKeys() {
    static const SectionDefinition section{
        "[abstraction_rule_<kind>_<n>]",
        0,
        {
            {"TargetCap", "list", "TargetCap", "m3/s", A::described("one number per rule column"), "none",
             "the flow at the target plus the delivery never exceeds it (0 or below: no cap)"},
            {"WeekDays", "list", "WeekDays", "",
             A::described("one run of the digits 1 (Monday) to 7 (Sunday) per rule column"), "none",
             "week days on which the rule acts (the window of start_hour and stop_hour)"},
            {"start_hour", "list", "start_hour", "h", A::described("one whole hour per rule column"), "none",
             "first hour of the rule's window on its week days"},
            {"stop_hour", "list", "stop_hour", "h", A::described("one whole hour per rule column"), "none",
             "last hour of the rule's window on its week days"},
            {"TableIndex", "%s", "TableIndex", "", A::described("Flow (in any case)"), "none",
             "the rule columns hold the keys (discharges or volumes) and the key column the rates"},
        }};
    return section;
}
