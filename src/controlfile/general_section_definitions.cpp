/*
 * Describes the general sections of the control file as tables: per value the label, scan format,
 * name, unit, accepted values, default and explanation. Each function returns a reference to a
 * local static, built at its first call and unchanged afterwards, so callers may keep the
 * reference. Two sections are split into a table of positional lines and a table of keys.
 * A::between, A::atLeast and A::codes are given numbers to compare with, whereas A::described is
 * given only words, so its limits cannot be taken from the table as numbers.
 */
#include "controlfile/general_section_definitions.h"

#include "framework/grids/grid_table_entry.h"

namespace {

using A = AcceptedValues;

}  // namespace

// The rows stand in the order of the lines in the section, so a new row in between would shift the
// meaning of those after it. For min_to_int_end with hourly data: if 13:00 marks the interval from
// 13:00 to 14:00 the value is 60, and if it marks 12:00 to 13:00 it is 0.
const SectionDefinition& outputIntervalLines() {
    static const SectionDefinition section{
        "[output_interval]",
        1,
        {
            {"output control", "%d", "output control", "steps", A::described("at least 1"), "",
             "steps between progress lines on the console: the first step of the run writes its lines, then every "
             "n-th step (1: every step; 30 in a daily run: the 1st, 31st, 61st, ... day)"},
            {"warning switch", "%d", "warning switch", "", A::any(), "",
             "warnings about cells without a station in reach (see below): 0 off, 1 on (other values: 1)"},
            {"routing output unit (0 mm, 1 m3/s)", "%d", "routing output unit", "", A::any(), "",
             "unit of the routed discharge: 0 mm, 1 m3/s (other values: 0)"},
            {"min_to_int_end", "%lf", "min_to_int_end", "min", A::any(), "",
             "shift from the time stamp of the data to the end of their interval (0 when the hour marks the end of "
             "the step; the step length when it marks the start); below 0 taken as 0"},
        }};
    return section;
}

// Shares its section name with outputIntervalLines but describes the values given by key, so their
// order does not carry meaning. The three Write switches accept just 0 and 1, unlike the warning
// switch among the lines, which takes any number.
const SectionDefinition& outputIntervalKeys() {
    static const SectionDefinition section{
        "[output_interval]",
        0,
        {
            {"WriteAsciiGrids", "%d", "WriteAsciiGrids", "", A::codes({0, 1}), "0", "1: output grids as text"},
            {"WriteDoubleGrids", "%d", "WriteDoubleGrids", "", A::codes({0, 1}), "0",
             "1: binary output grids in double precision (with netCDF: netCDF in double precision)"},
            {"WriteNetcdfGrids", "%d", "WriteNetcdfGrids", "", A::codes({0, 1}), "0", "1: output grids as netCDF"},
            {"InitialStateDirectory", "%s", "InitialStateDirectory", "", A::described("a directory"),
             "working directory", "put in front of the relative names of input grids and the warm-start file read"},
            {"DefaultOutputDirectory", "%s", "DefaultOutputDirectory", "", A::described("a directory"),
             "working directory", "put in front of the relative names of output files"},
        }};
    return section;
}

// The bounds are those of the quantities themselves: a pole at 90 degrees, half a turn at 180 and
// a full day at 24 hours. The sun moves 360 / 24 = 15 degrees an hour, so a time zone one hour
// ahead of UTC has the reference meridian 15.
const SectionDefinition& coordinatesSection() {
    static const SectionDefinition section{
        "[coordinates]",
        1,
        {
            {"geographic latitude", "%lf", "latitude", "deg", A::between(-90.0, 90.0), "",
             "geographic latitude of the catchment"},
            {"geographic longitude", "%lf", "longitude", "deg", A::between(-180.0, 180.0), "",
             "geographic longitude, east positive"},
            {"reference meridian", "%lf", "reference meridian", "deg", A::between(-180.0, 180.0), "",
             "reference meridian of the time zone of the data"},
            {"time shift of data time to lokal time", "%lf", "time shift", "h", A::between(-24.0, 24.0), "",
             "shift of the data time to local time"},
        }};
    return section;
}

// Hours outside 0 to 24 are not accepted, while days and months accept any number because they are
// taken into their range instead. Years below 1000 get 1900 added: 95 becomes 1995, but 999
// becomes 2899 and 1000 stays 1000. The order of start and end is stated only in words, as one row
// cannot refer to another.
const SectionDefinition& modelTimeSection() {
    static const SectionDefinition section{
        "[model_time]",
        1,
        {
            {"starting hour in ", "%d", "start hour", "h", A::between(0.0, 24.0), "", "hour of the first step"},
            {"starting day in ", "%d", "start day", "", A::any(), "",
             "day of the start (taken into 1..length of its month)"},
            {"starting month in ", "%d", "start month", "", A::any(), "", "month of the start (taken into 1..12)"},
            {"starting year in ", "%d", "start year", "", A::described("1..9999 (below 1000: + 1900)"), "",
             "year of the start"},
            {"end hour in ", "%d", "end hour", "h", A::between(0.0, 24.0), "", "hour of the last step"},
            {"and day in ", "%d", "end day", "", A::any(), "", "day of the end (taken into 1..length of its month)"},
            {"end month in ", "%d", "end month", "", A::any(), "", "month of the end (taken into 1..12)"},
            {"end year in ", "%d", "end year", "", A::described("1..9999 (below 1000: + 1900), not before the start"),
             "", "year of the end"},
        }};
    return section;
}

// A distance of 0 is accepted, a negative one is not.
const SectionDefinition& regionTransitionSection() {
    static const SectionDefinition section{
        "[region_transition_distance]",
        1,
        {
            {"transition distance (if or if not using a region grid) ", "%lf", "transition distance", "m",
             A::atLeast(0.0), "", "distance over which the regression regions of the interpolation blend"},
        }};
    return section;
}

const SectionDefinition& standardGridCountLine() {
    // Entries 3..count+2 of the grid table: the part that grid look-ups search.
    static const SectionDefinition section{
        "[standard_grids]",
        1,
        {
            {"counter/number of grids ", "%d", "count", "", A::between(0.0, kLastSearchedGridIndex - 2), "",
             "number of grid lines that follow, one grid a line"},
        }};
    return section;
}

// Describes the keys that one grid line may carry. The format and the default of a row have to
// agree: persistent scans two numbers and its default "1 0" supplies both. With readcode 0 and
// defaultValue 2.5, each cell that has a zone becomes 2.5 and no file is read.
const SectionDefinition& standardGridKeys() {
    static const SectionDefinition section{
        "[standard_grids]",
        0,
        {
            {"fillcode", "%d", "fillcode", "", A::codes({0, 1, 2}), "",
             "0 leave nodata holes inside the catchment, 1 fill them from the nearest cells (at most 10 cells away, "
             "exit 25 beyond), 2 fill them with defaultValue; the third word of a line in the older form"},
            {"readcode", "%d", "readcode", "", A::any(), "1",
             "1 or more: read the file; otherwise the grid is defaultValue wherever the zone grid has a zone"},
            {"defaultValue", "%lf", "defaultValue", "", A::any(), "0", "value of a grid that is not read"},
            {"writecode", "%d", "writecode", "", A::described("write code"), "0", "write code of the grid"},
            {"outname", "%s", "outname", "", A::described("file name"), "the file name", "output file name"},
            {"statfile", "%s", "statfile", "", A::described("file name"), "none", "file of the zone statistic"},
            {"statcode", "%d", "statcode", "", A::described("statistics code"), "0", "code of the zone statistic"},
            {"periodicity", "%d %s %d", "periodicity", "", A::described("<length> <unit> <phase>"), "none",
             "a periodic series of files; not for the grids the set-up converts or builds on "
             "(hydraulic_conductivity, topographic_faktor, flow_times, soil_types, zonegrid_soilmodel, lake_codes, "
             "ice_firn, max_ponding_storage: exit 17)"},
            {"persistent", "%d %d", "persistent", "", A::described("<flag> <steps>"), "1 0",
             "with periodicity: whether the last grid of a period persists"},
        }};
    return section;
}

// The limit is the largest code plus one because zone codes start at 0: if the largest is 12,
// there are 13 possible codes, 0 to 12, and no more than 13 can be listed without repeating one.
const SectionDefinition& outputListSection() {
    static const SectionDefinition section{
        "[output_list]",
        1,
        {
            {"number of subbasins in output list", "%d", "count", "", A::described("0 up to the largest zone code + 1"),
             "", "number of subbasins whose columns the statistics of modes 5 and 6 write"},
            {"codes in output-list", "%d", "codes", "", A::described("ascending (exit 97)"), "",
             "one subbasin code a line"},
        }};
    return section;
}

// This count also fixes how many lines of [meteo_names] are read, so the two sections must be
// changed together: a count of 3 needs three names.
const SectionDefinition& meteoDataCountSection() {
    static const SectionDefinition section{
        "[meteo_data_count]",
        1,
        {
            {"number of meteorological variables", "%d", "count", "", A::described("at least 1"), "",
             "number of meteorological variables, named in [meteo_names]"},
        }};
    return section;
}

// The section may be absent, which then means one sub-step, so the soil model keeps its full time
// step. With 4 sub-steps a step of 60 minutes is divided into parts of 15 minutes.
const SectionDefinition& substepSection() {
    static const SectionDefinition section{
        "[soil_surface_groundwater_substeps]",
        1,
        {
            {"sub step counter from [soil_surface_groundwater_substeps] not found", "%d", "sub-steps", "",
             A::described("at least 1"), "1 (without the section)",
             "number of sub-steps into which the soil model divides its time step"},
        }};
    return section;
}

// Code 0 is a valid subbasin and does not mean "no data"; a cell outside the catchment needs the
// nodata value. The upper limit 32767 is the largest signed 16-bit number.
const SectionDefinition& zoneGridSection() {
    static const SectionDefinition section{
        "[zone_grid]",
        1,
        {fileNameValue(" Name for ", "zone grid",
                       "subbasin grid, codes 0..32767; its cells with data are the catchment")}};
    return section;
}

const SectionDefinition& elevationModelSection() {
    static const SectionDefinition section{
        "[elevation_model]", 1, {fileNameValue(" Name for ", "elevation model", "elevation model [m a.s.l.]")}};
    return section;
}

// A single row stands for all the names, since their number is known only from the count. A name
// serves both as grid and as interpolation section, so a repeated one would make two variables
// share both.
const SectionDefinition& meteoNamesSection() {
    static const SectionDefinition section{
        "[meteo_names]",
        1,
        {{"name of meteorological variable", "%s", "names", "", A::described("a word, each once (exit 17)"), "",
          "one name a line, as many as [meteo_data_count] gives: the grid and the interpolation section of the "
          "variable"}}};
    return section;
}
