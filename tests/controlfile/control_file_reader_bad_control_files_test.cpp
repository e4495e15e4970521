// Faulty control files and grids of the toy catchment: each ends the run with
// one FATAL entry and its exit code.
#include <gtest/gtest.h>

#include "controlfile/toy_catchment.h"

using korvo_test::lastEntryIs;
using korvo_test::replaced;
using korvo_test::ToyRun;
using korvo_test::writeFile;

namespace {

// A small zone grid inside the extent of the toy elevation model.
const char kZoneHeader[] = "ncols 3\nnrows 2\nxllcorner 1000\nyllcorner 2000\ncellsize 10\nNODATA_value -9999\n";

// One fault: a piece of the toy control file is exchanged and, where the fault lies in a grid, a
// grid file is added that the new text names.
struct BadCase {
    // Names the case when an expectation fails.
    const char* what;
    const char* from;      // text of the toy control file ...
    const char* to;        // ... replaced by this
    // nullptr when the control text alone is at fault; no file is written then and gridText is not
    // used.
    const char* gridName;  // a grid file written into input/ (or none) ...
    // A std::string, since some cases join kZoneHeader with their own rows.
    std::string gridText;  // ... with this content
    // 17 stands for faults in the control text, 97 for an output list out of order, 21 for a grid
    // file that cannot be opened, 22 for an unusable grid header, 3 for a zone code out of range
    // and 7 for a zone grid without data.
    int code;
    std::string entry;  // the FATAL entry without its level word
};

}  // namespace

TEST(ControlFileReaderBadControlFiles, EndTheRunWithOneFatalEntry) {
    // Common end of the two entries about standard grid lines.
    const std::string keyNotFoundEnd = "; defaultsnot found!";
    const BadCase cases[] = {
        {"missing section", "[coordinates]", "[coordinate]", nullptr, "", 17,
         "error in control file, [coordinates]; (EOF)not found!"},
        {"missing section read in a later stage", "[model_time]", "[modeltime]", nullptr, "", 17,
         "error in control file, [model_time]; (EOF)not found!"},
        {"missing values 2 to 4 of [output_interval]",
         "0      warnings off\n1      routed discharge in m3/s\n60     min_to_int_end [min]\n", "", nullptr, "", 17,
         "error in control file, warning switch; not found! [output_interval] line 2 holds "
         "\"WriteAsciiGrids\" where a number belongs"},
        {"missing value 4 of [output_interval]", "60     min_to_int_end [min]\n", "", nullptr, "", 17,
         "error in control file, min_to_int_end; not found! [output_interval] line 4 holds "
         "\"WriteAsciiGrids\" where a number belongs"},
        {"missing end year", "2001   end year", "", nullptr, "", 17,
         "error in control file, end year in ; defaultsnot found! [model_time] line 8 (end year) holds \"[zone_grid]\" "
         "where a number belongs; accepted: 1..9999 (below 1000: + 1900), not before the start"},
        {"standard grid without fill code", "defaultValue = 1.5   fillcode = 0", "defaultValue = 1.5", nullptr, "", 17,
         "error in control file, \nerror reading the fillcode for standard grid 2 (found neither in old nor in new "
         "style standard grid definition) in\n" +
             keyNotFoundEnd},
        {"fewer standard grid lines than counted", "4      number of standard grids", "5", nullptr, "", 17,
         "error in control file, \nerror reading a grid name or identifier 5 in\n" + keyNotFoundEnd},
        {"bad read code", "readcode = 0", "readcode = zero", nullptr, "", 17,
         "error in control file, [standard_grids] line 3 (readcode) holds \"zero\" where a number belongs; "
         "accepted: -2147483648..2147483647"},
        {"zero output control", "24     steps", "0     steps", nullptr, "", 17,
         "error in control file, [output_interval]: output control (steps between progress lines) is 0; it must "
         "lie between 1 and 2147483647"},
        {"no meteorological variable", "[meteo_data_count]\n2", "[meteo_data_count]\n0", nullptr, "", 17,
         "error in control file, [meteo_data_count]: number of meteorological variables is 0; it must lie between "
         "1 and 999"},
        {"negative output list", "2      number of subbasins", "-1     number of subbasins", nullptr, "", 17,
         "error in control file, [output_list]: number of subbasins in output list is -1; it must lie between 0 "
         "and 32768"},
        {"standard grids beyond the grid table", "4      number of standard grids", "998", nullptr, "", 17,
         "error in control file, [standard_grids] line 1 (count): 998 is outside the accepted range 0..997"},
        {"negative count of standard grids", "4      number of standard grids", "-1", nullptr, "", 17,
         "error in control file, [standard_grids] line 1 (count): -1 is outside the accepted range 0..997"},
        {"write flag other than 0 or 1", "WriteAsciiGrids = 1", "WriteAsciiGrids = 2", nullptr, "", 17,
         "error in control file, [output_interval]: no valid value for WriteAsciiGrids in the line: "
         "WriteAsciiGrids = 2 (expected 0 or 1)"},
        {"output list not rising", "7\n12\n", "12\n7\n", nullptr, "", 97,
         "\nError in control file: order of subbasin codes in output_list!\nif output should be written for a "
         "specified set of subbasins,\n(specified by a statcode of 5 for averaging in time or 6 for summing in "
         "time)\nthan the codes has to be arranged in ascendend order\n.look in [output_list]\n"},
        {"missing zone grid file", "zones.asc   subbasins", "nothere.asc", nullptr, "", 21,
         "error opening input/nothere.asc (the grid of [zone_grid]): No such file or directory"},
        {"missing standard grid file", "$soilgrid   soil_types", "nothere.asc   soil_types", nullptr, "", 21,
         "still error opening input/nothere.asc - no retry. The file is the grid soil_types of [standard_grids] "
         "line 2. Reason: No such file or directory"},
        {"zone grid header of unknown format", "zones.asc   subbasins", "bad.asc", "bad.asc",
         "NCols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 10\nNODATA_value -9999\n1 1 1\n1 1 1\n", 22,
         "could not recognise file format (ascii, float or double) for input/bad.asc"},
        {"zone grid header without a number", "zones.asc   subbasins", "bad.asc", "bad.asc", "ncols 3\nnrows two\n", 22,
         "error reading input/bad.asc: header line 2 (nrows) holds \"two\" where a whole number belongs"},
        {"zone grid of no rows", "zones.asc   subbasins", "bad.asc", "bad.asc",
         "ncols 3\nnrows 0\nxllcorner 0\nyllcorner 0\ncellsize 10\nNODATA_value -9999\n", 22,
         "the header of input/bad.asc gives no usable grid geometry (ncols 3, nrows 0, xllcorner 0, yllcorner 0, "
         "cellsize 10, nodata -9999)"},
        {"zone code above 32767", "zones.asc   subbasins", "bad.asc", "bad.asc",
         std::string(kZoneHeader) + "1 2 3\n4 5 32768\n", 3,
         "invalid zone code in bad.asc!\n (codes has to be between 0 and 32767)!"},
        {"negative zone code", "zones.asc   subbasins", "bad.asc", "bad.asc",
         std::string(kZoneHeader) + "-1 2 3\n4 5 6\n", 3,
         "invalid zone code in bad.asc!\n (codes has to be between 0 and 32767)!"},
        {"zone grid without data", "zones.asc   subbasins", "bad.asc", "bad.asc",
         std::string(kZoneHeader) + "-9999 -9999 -9999\n-9999 -9999 -9999\n", 7,
         "all cells in the zone grid bad.asc are NODATA!"},
    };
    // Each case gets a ToyRun of its own, so a fault cannot reach the next case.
    for (const BadCase& c : cases) {
        // The text in `from` has to match the toy control file, blanks included; a change to that
        // file must be carried over to the cases, or they no longer bring in their fault.
        ToyRun run(replaced(ToyRun::toyControlText(), c.from, c.to));
        // Has to stand between the two neighbouring lines: the path comes from the run's
        // directory, and the stages read the file. The control text says only "bad.asc", which is
        // looked for in input/.
        if (c.gridName) writeFile(run.file(std::string("input/") + c.gridName), c.gridText);
        // Runs the stages one after the other, because some faults, such as the missing
        // [model_time], show only in a later one. EXPECT lets the remaining cases run after a
        // failure.
        EXPECT_EQ(run.runStages(), c.code) << c.what;
        // Looks at the last entry, so anything reported after the fatal one would fail the case.
        EXPECT_TRUE(lastEntryIs(run.console(), c.entry)) << c.what;
    }
}

// A keyed value ("key = value") is its whole word: a number with letters
// behind it, or a fraction where a whole number belongs, is no value, where
// reading the number it starts with would run on with a value never meant.
TEST(ControlFileReaderBadControlFiles, KeyedValuesAreWholeWords) {
    // No exit code among the fields: all these faults end with 17.
    struct Case {
        const char* from;  // text of the toy control file ...
        const char* to;    // ... replaced by this
        // Names the line, the key, the word found and the accepted values, so each case also fixes
        // the range of its key: 0 to 2 for fillcode, 0 or 1 for WriteAsciiGrids.
        std::string entry;
    };
    const std::string grid = "error in control file, [standard_grids] line 3 ";
    const std::string output = "error in control file, [output_interval] line 5 (WriteAsciiGrids) holds \"";
    const auto oldForm = [](int grid) {
        return "error in control file, \nerror reading the fillcode for standard grid " + std::to_string(grid) +
               " (found neither in old nor in new style standard grid definition) in\n; defaultsnot found! "
               "[standard_grids] ";
    };
    // The wrong words mostly begin with a usable number: "0abc" and "0.5" would pass as 0 and
    // "1.5abc" as 1.5 if reading stopped at the first character that does not fit. "0x1" is
    // refused as well, since hexadecimal notation is not accepted. The word must appear in the
    // entry as it was written, not as the number it starts with.
    const Case cases[] = {
        {"readcode = 0   defaultValue", "readcode = 0abc   defaultValue",
         grid + "(readcode) holds \"0abc\" where a number belongs; accepted: -2147483648..2147483647"},
        {"1.5   fillcode = 0", "1.5   fillcode = 0abc",
         grid + "(fillcode) holds \"0abc\" where a number belongs; accepted: 0, 1 or 2"},
        {"1.5   fillcode = 0", "1.5   fillcode = 0.5",
         grid + "(fillcode) holds \"0.5\" where a number belongs; accepted: 0, 1 or 2"},
        {"defaultValue = 1.5", "defaultValue = 1.5abc",
         grid + "(defaultValue) holds \"1.5abc\" where a number belongs; accepted: -1e+18..1e+18"},
        // A decimal comma makes two values, of which the first was taken.
        {"defaultValue = 1.5", "defaultValue = 0,5",
         grid + "(defaultValue) holds 2 values \"0,5\" where 1 belongs (a decimal point is \".\"); accepted: "
                "-1e+18..1e+18"},
        {"WriteAsciiGrids = 1", "WriteAsciiGrids = 1abc", output + "1abc\" where a number belongs; accepted: 0 or 1"},
        {"WriteAsciiGrids = 1", "WriteAsciiGrids = 1.5", output + "1.5\" where a number belongs; accepted: 0 or 1"},
        // The older form of a grid line: its fill code the third word.
        {"landuse.asc   landuse   0", "landuse.asc   landuse   0abc",
         oldForm(3) + "line 4 (fillcode) holds \"0abc\" where a whole number belongs; accepted: 0, 1 or 2"},
        {"$soilgrid   soil_types   1", "$soilgrid   soil_types   1.5",
         oldForm(1) + "line 2 (fillcode) holds \"1.5\" where a whole number belongs; accepted: 0, 1 or 2"},
        {"$soilgrid   soil_types   1", "$soilgrid   soil_types   0x1",
         oldForm(1) + "line 2 (fillcode) holds \"0x1\" where a whole number belongs; accepted: 0, 1 or 2"},
    };
    for (const Case& c : cases) {
        ToyRun run(replaced(ToyRun::toyControlText(), c.from, c.to));
        // The replacement text identifies the case in a failure message, as `from` occurs more
        // than once in the table.
        EXPECT_EQ(run.runStages(), 17) << c.to;
        EXPECT_TRUE(lastEntryIs(run.console(), c.entry)) << c.to;
    }
}

// The floating form of an exact whole number is that number.
TEST(ControlFileReaderBadControlFiles, KeyedWholeNumbersInExponentForm) {
    // 0.1e1 is exactly 1 and is accepted, while the 1.5 of the test above is refused: what counts
    // is the value of the whole word, not whether it has a decimal point.
    ToyRun run(replaced(ToyRun::toyControlText(), "WriteAsciiGrids = 1", "WriteAsciiGrids = 0.1e1"));
    // The reader's settings are looked at only after a run without a fault; otherwise the console
    // text tells why it ended.
    ASSERT_EQ(run.runStages(), 0) << run.console();
    // True shows that the exponent was applied: reading only the leading 0 of "0.1e1" would have
    // switched the flag off.
    EXPECT_TRUE(run.reader->services.run.output.WriteAsciiGrids);
}
