/*
 * Feeds the interpolator small input files written on the spot and checks what it makes of them:
 * dates, values, end of data, exit codes and log entries. A test puts files and settings into a
 * model, has it construct an interpolator from a section text, and then moves through the rows
 * with advanceStep. The construction already stands on the start row, so n steps lead n rows
 * further as long as the rows and the model period last. Files, settings and the block budget must
 * therefore be in place before the construction. The block budget belongs to the class and not to
 * one object, so a test that changes it puts it back.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "meteo/interpolator.h"
#include "meteo_test_support.h"
#include "support/test_files.h"

using namespace meteo_test;

namespace {

// "2020 1 <day> 24 <values>\n"
std::string row(int day, const std::string& values, const char* end = "\n") {
    // The hour is fixed at 24, so rows of successive days are one day apart; row(3, "7 8 9.5", "")
    // gives "2020 1 3 24 7 8 9.5" without a line end.
    return "2020 1 " + std::to_string(day) + " 24 " + values + end;
}

std::string regressionText(const std::string& rows) { return "jr mo regression of the test\n" + rows; }

// A binary regression record: four int32 and eleven doubles, little-endian.
std::string regressionRecord(int year, int month, int day, int hour, const std::vector<double>& c) {
    // Bytes are appended one by one from the lowest, so the record comes out the same whatever the
    // byte order of the machine. Its length is 4 * 4 + 11 * 8 = 104 bytes.
    std::string bytes;
    for (int value : {year, month, day, hour}) {
        // Unsigned before shifting, so that the sign has no part in the result. The shift binds
        // tighter than &, so the mask applies to the shifted value.
        const std::uint32_t bits = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(bits >> (8 * i) & 0xff));
    }
    for (int k = 0; k < 11; ++k) {
        // A list shorter than eleven is filled up with 0.0 and the record keeps its full length.
        // An empty list with a zero date gives the end marker record used below.
        const double value = k < static_cast<int>(c.size()) ? c[static_cast<std::size_t>(k)] : 0.0;
        std::uint64_t bits;
        // Copying the bytes is the defined way to see a double as an integer; reading it through a
        // cast pointer would break the aliasing rules.
        std::memcpy(&bits, &value, sizeof bits);
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(bits >> (8 * i) & 0xff));
    }
    return bytes;
}

// Must equal the length that regressionRecord produces. A record of this size filled with the
// letter x reads as 0x78787878 = 2021161080 in each of the four date fields, which the date check
// has to refuse.
constexpr std::size_t kRegressionRecordSize = 104;
// In the order of state(): a1 b1 h_low a2 b2 h_up a3 b3 c0 cx cy. The two lists differ at each
// place, so a coefficient left over from the row before shows up.
const std::vector<double> kCoefficients1 = {1, 0.1, 500, 2, 0.2, 1500, 3, 0.3, 4, 0.01, 0.02};
// The -9999 of c0 stays -9999 in the expected states; -1000 appears only for coefficients that are
// absent or no numbers, and for those marked along with them.
const std::vector<double> kCoefficients2 = {5, -0.5, 600, 6, -0.6, 1600, 7, -0.7, -9999, 0, 0};

// What the current row holds: station values 1..n, the regression
// coefficients a1 b1 h_low a2 b2 h_up a3 b3 c0 cx cy, or the listed grid.
std::string state(Interpolator& m) {
    // The method decides what is compared. Methods other than 9 and 2 fall through to the first
    // station file, so for method 3 the regression and for method 6 the second station file do not
    // show in this text.
    if (m.parameters().method == 9) return m.state().currentGridFile;
    if (m.parameters().method == 2) {
        // Element 0 is a filler because joined is asked for elements 1 to 11. The order is that of
        // the columns in the file, with each band limit behind the intercept and slope of its
        // band, not the grouping of the arrays in the state.
        const double c[12] = {0,
                              m.state().regression[1].intercepts[1],
                              m.state().regression[1].slopes[1],
                              m.state().regression[1].bandLow,
                              m.state().regression[1].intercepts[2],
                              m.state().regression[1].slopes[2],
                              m.state().regression[1].bandHigh,
                              m.state().regression[1].intercepts[3],
                              m.state().regression[1].slopes[3],
                              m.state().regression[1].c0,
                              m.state().regression[1].cx,
                              m.state().regression[1].cy};
        return joined(c, 1, 11);
    }
    // Station values start at index 1 as well, so count is both the number of stations and the
    // index of the last value.
    return joined(m.state().stations[0].values.data(), 1, m.state().stations[0].count);
}

struct Entry {
    int level;         // 0 FATAL, 2 WARNING, 3 INFO
    std::string text;  // without the level word; "<dir>" stands for the input directory
};

// One run from its input files to its expected result. Where code is not 0 the run has to stop,
// and date, state and ended are then not compared.
struct FileCase {
    const char* what;
    std::string head;  // section lines from the method to the method line
    // Name and content of each file to write. An empty list leaves the station file absent, which
    // is how the failure to open it is tested.
    std::vector<std::pair<std::string, std::string>> files;
    // One step leads from 1.1. to 2.1.; five steps go one beyond the model end on 5.1. The steps
    // stop early at the first one that throws.
    int advances;       // advanceStep calls after construction
    // In the table 49 stands for a station file that cannot be opened or whose header does not
    // fit, 51 for a start date not found, 52 for refused dates or values, including station and
    // regression dates that differ, and 73 for two station files at different dates.
    int code;           // exit code of the construction or of the last advance; 0 none
    std::string date;   // data date afterwards (code 0)
    std::string state;  // see state()
    // True once a step had no further row to take, be it for the end of a file, an end marker or
    // the model end. The date then stays that of the last step with data.
    bool ended;
    // Number and order within a level have to match, so an empty list demands that nothing is
    // logged at the three levels compared.
    std::vector<Entry> entries;  // every FATAL, WARNING and INFO entry expected
    // Rows stamped 95 are expected to be read as 1995, so their case moves the model period to
    // that year; with 2020 the start date would not be found.
    int year;                    // of the model period
};

const char kStation[] = "1\nstations.txt\nnone\n";
const char kRegression[] = "2\nunused line\nregress.txt\n";
// Differs from kRegression in the file name alone; no other line of the section says that binary
// records take the place of text rows.
const char kRegressionBinary[] = "2\nunused line\nregress.bin\n";
// Follows the date of the last row in the warning. The end date is written out, so this text fits
// only runs that end on 5.1.2020.
const char kEnded[] = " h, before the model end 5.1.2020 24 h; the run ends with this step";

// Day d holds 10 * (d - 1) plus the station number, so each value tells its row and its place: 21
// 22 23 can only be day 3.
const std::string kDays15 =
    row(1, "1 2 3") + row(2, "11 12 13") + row(3, "21 22 23") + row(4, "31 32 33") + row(5, "41 42 43");

}  // namespace

// Where a bad row comes after a valid start row, the construction succeeds and the step that
// reaches the row fails. Where it is the start row or stands before it, the construction itself
// fails, hence the cases with 0 advances and a code. A gap between dates is measured against the
// step of the rows before: from 1.1. to 2.1. is 24 h, from 2.1. to 4.1. is 48 h and is refused.
TEST(MeteoInputFiles, AwkwardFiles) {
    const std::string coefficientRows =
        "2020 1 1 24 1 0.1 500 2 0.2 1500 3 0.3 4 0.01 0.02\n120 1 2 24 5 -0.5 600 6 -0.6 1600 7 -0.7 -9999 0 0\n";
    // Two complete records, 208 bytes. The 50 bytes that one case appends are less than a third
    // record and have to be dropped with a warning.
    const std::string binaryDays12 =
        regressionRecord(2020, 1, 1, 24, kCoefficients1) + regressionRecord(2020, 1, 2, 24, kCoefficients2);
    std::vector<double> withNan = kCoefficients2;
    // Element 4 is b2. The expected state has -1000 there and in a1 too: a gap among the
    // regression coefficients marks the row as having no regression through a1, while the others
    // stay as read. The short text row "1 2" works alike: a1 is lost, b1 keeps its 2.
    withNan[4] = std::numeric_limits<double>::quiet_NaN();

    // A gap in the trend plane marks c0: "1 2 3 4 5 6 7 8 9 x 11" leaves c0 and cx at -1000, but
    // a1 to b3 remain as read. Station values count from -999 to 999 inclusive, so -999 stays
    // while 1000 and -9999 become -1000. When the regression file ends before the station file,
    // the station row of 3.1. (21 22 23) has already been taken over, yet the date remains 2.1.
    const FileCase cases[] = {
        {"plain rows",
         kStation,
         {{"stations.txt", stationFile(kDays15)}},
         2,
         0,
         "3.1.2020 24",
         "21 22 23",
         false,
         {},
         2020},
        {"end date reached: no message",
         kStation,
         {{"stations.txt", stationFile(kDays15 + row(6, "1 1 1"))}},
         5,
         0,
         "5.1.2020 24",
         "41 42 43",
         true,
         {},
         2020},
        {"start date not found",
         kStation,
         {{"stations.txt", stationFile(row(2, "1 2 3") + row(3, "1 2 3"))}},
         0,
         51,
         "",
         "",
         false,
         {{0, "\nfile <dir>/stations.txt dosnt contain date 1.1.2020, hour 24(feof)!"}},
         2020},
        {"dates out of order",
         kStation,
         {{"stations.txt", stationFile(row(1, "1 2 3") + row(2, "1 2 3") + row(3, "1 2 3") + row(2, "1 2 3"))}},
         3,
         52,
         "",
         "",
         false,
         {{0,
           "\nerror in date columns of <dir>/stations.txt, line 9: the date 2.1.2020 24 h does not follow the "
           "date 3.1.2020 24 h of the row before (not later)"}},
         2020},
        {"date repeated",
         kStation,
         {{"stations.txt", stationFile(row(1, "1 2 3") + row(2, "1 2 3") + row(2, "1 2 3"))}},
         2,
         52,
         "",
         "",
         false,
         {{0,
           "\nerror in date columns of <dir>/stations.txt, line 8: the date 2.1.2020 24 h does not follow the "
           "date 2.1.2020 24 h of the row before (not later)"}},
         2020},
        {"a day missing",
         kStation,
         {{"stations.txt", stationFile(row(1, "1 2 3") + row(2, "1 2 3") + row(4, "1 2 3"))}},
         2,
         52,
         "",
         "",
         false,
         {{0,
           "\nerror in date columns of <dir>/stations.txt, line 8: the date 4.1.2020 24 h does not follow the "
           "date 2.1.2020 24 h of the row before by the time step of the data (24 h; a gap of 48 h)"}},
         2020},
        {"no calendar date",
         kStation,
         {{"stations.txt", stationFile(row(1, "1 2 3") + row(2, "1 2 3") + "2020 1 32 24 1 2 3\n")}},
         2,
         52,
         "",
         "",
         false,
         {{0,
           "\nerror in date columns of <dir>/stations.txt, line 8: 32.1.2020 24 h is no calendar date (year "
           "1..9999, month 1..12, a day of the month, hour 0..24)"}},
         2020},
        {"row without a date",
         kStation,
         {{"stations.txt", stationFile(row(1, "1 2 3") + "2020 1 x 24 1 2 3\n")}},
         1,
         52,
         "",
         "",
         false,
         {{0,
           "\nerror in date columns of <dir>/stations.txt, line 7: no date (year, month, day, hour) in \"2020 1 "
           "x 24 1 2 3\""}},
         2020},
        {"row without a date before the start row",
         kStation,
         {{"stations.txt", stationFile("2019 12 31 24 1 2 3\n2020 1 1\n" + row(1, "1 2 3"))}},
         0,
         52,
         "",
         "",
         false,
         {{0,
           "\nerror in date columns of <dir>/stations.txt, line 7: no date (year, month, day, hour) in \"2020 1 "
           "1\""}},
         2020},
        {"CRLF and blank lines",
         kStation,
         {{"stations.txt",
           "text\r\nYYYY MM DD HH 400 800 1200\r\nYYYY MM DD HH 500 1500 2500\r\n"
           "YYYY MM DD HH 500 1500 1000\r\nnames\r\n" +
               row(1, "1 2 3", "\r\n") + "\r\n  \t\r\n" + row(2, "4 5 6", "\r\n") + row(3, "7 8 9", "\r\n")}},
         2,
         0,
         "3.1.2020 24",
         "7 8 9",
         false,
         {},
         2020},
        {"last row without line end",
         kStation,
         {{"stations.txt", stationFile(row(1, "1 2 3") + row(2, "4 5 6") + row(3, "7 8 9.5", ""))}},
         2,
         0,
         "3.1.2020 24",
         "7 8 9.5",
         false,
         {},
         2020},
        {"missing and out-of-range values",
         kStation,
         {{"stations.txt", stationFile(row(1, "1 2 3") + row(2, "-9999 1000 -999"))}},
         1,
         0,
         "2.1.2020 24",
         "-1000 -1000 -999",
         false,
         {},
         2020},
        // A row with a value too few or too many would hand every later
        // value to another station.
        {"short row: refused, not shifted",
         kStation,
         {{"stations.txt", stationFile(row(1, "1 2 3") + row(2, "4") + row(3, "7 8 9"))}},
         1,
         52,
         "",
         "",
         false,
         {{0,
           "\nerror in the station values of <dir>/stations.txt, line 7: the row holds 1 values, the header has 3 "
           "stations (lines 2 to 4); a missing value is written as -9999"}},
         2020},
        {"start row with a value too few",
         kStation,
         {{"stations.txt", stationFile(row(1, "2 3") + row(2, "4 5 6"))}},
         0,
         52,
         "",
         "",
         false,
         {{0,
           "\nerror in the station values of <dir>/stations.txt, line 6: the row holds 2 values, the header has 3 "
           "stations (lines 2 to 4); a missing value is written as -9999"}},
         2020},
        {"row with a value too many",
         kStation,
         {{"stations.txt", stationFile(row(1, "1 2 3") + row(2, "4 5 6 7 comment"))}},
         1,
         52,
         "",
         "",
         false,
         {{0,
           "\nerror in the station values of <dir>/stations.txt, line 7: the row holds 4 values, the header has 3 "
           "stations (lines 2 to 4); a missing value is written as -9999"}},
         2020},
        {"text after the values is a comment",
         kStation,
         {{"stations.txt", stationFile(row(1, "1 2 3") + row(2, "4 5 6 checked 7"))}},
         1,
         0,
         "2.1.2020 24",
         "4 5 6",
         false,
         {},
         2020},
        // A word where a value belongs is refused, as in every other table:
        // taken as missing, a file written with decimal commas would lose
        // every value and keep the grid of the step before.
        {"value written with a decimal comma",
         kStation,
         {{"stations.txt", stationFile(row(1, "1 2 3") + row(2, "1,5 2 3"))}},
         1,
         52,
         "",
         "",
         false,
         {{0,
           "\nerror in the station values of <dir>/stations.txt, line 7: the value of station 1 is \"1,5\", no "
           "number; accepted: a number (decimals with a point), a missing value written as -9999 (any number "
           "outside [-999, 999])"}},
         2020},
        {"values that are no numbers",
         kStation,
         {{"stations.txt", stationFile(row(1, "1 2 3") + row(2, "2.5 12abc nan"))}},
         1,
         52,
         "",
         "",
         false,
         {{0,
           "\nerror in the station values of <dir>/stations.txt, line 7: the value of station 2 is \"12abc\", no "
           "number; accepted: a number (decimals with a point), a missing value written as -9999 (any number "
           "outside [-999, 999])"}},
         2020},
        {"start row with a dash for a missing value",
         kStation,
         {{"stations.txt", stationFile(row(1, "1 - 3") + row(2, "4 5 6"))}},
         0,
         52,
         "",
         "",
         false,
         {{0,
           "\nerror in the station values of <dir>/stations.txt, line 6: the value of station 2 is \"-\", no "
           "number; accepted: a number (decimals with a point), a missing value written as -9999 (any number "
           "outside [-999, 999])"}},
         2020},
        {"years below 100",
         kStation,
         {{"stations.txt", stationFile("95 1 1 24 1 2 3\n95 1 2 24 4 5 6\n")}},
         1,
         0,
         "2.1.1995 24",
         "4 5 6",
         false,
         {},
         1995},
        {"end marker row",
         kStation,
         {{"stations.txt", stationFile(row(1, "1 2 3") + row(2, "4 5 6") + "0 0 0 0\n" + row(4, "7 8 9"))}},
         2,
         0,
         "2.1.2020 24",
         "4 5 6",
         true,
         {{2, std::string("the input of temperature ends in <dir>/stations.txt (end marker in line 8): "
                          "the last date read is 2.1.2020 24") +
                  kEnded}},
         2020},
        {"file ends before the end date",
         kStation,
         {{"stations.txt", stationFile(row(1, "1 2 3") + row(2, "4 5 6") + row(3, "7 8 9"))}},
         3,
         0,
         "3.1.2020 24",
         "7 8 9",
         true,
         {{2, std::string("the input of temperature ends in <dir>/stations.txt (end of file): the last date read is "
                          "3.1.2020 24") +
                  kEnded}},
         2020},
        {"additional columns",
         "1\nstations.txt AdditionalColumns=1\nnone\n",
         {{"stations.txt",
           "text\nYYYY MM DD HH ID 400 800 1200\nYYYY MM DD HH ID 500 1500 2500\n"
           "YYYY MM DD HH ID 500 1500 1000\nnames\n" +
               row(1, "a 1 2 3") + row(2, "b 4 5 6")}},
         1,
         0,
         "2.1.2020 24",
         "4 5 6",
         false,
         {},
         2020},
        {"station file missing: the system's reason and the section",
         kStation,
         {},
         0,
         49,
         "",
         "",
         false,
         {{0, "\nerror opening <dir>/stations.txt (the station file of [temperature]): No such file or directory"}},
         2020},
        {"coordinates missing on line 4",
         kStation,
         {{"stations.txt",
           "text\nYYYY MM DD HH 400 800 1200\nYYYY MM DD HH 500 1500 2500\n"
           "YYYY MM DD HH 500 1500\nnames\n" +
               row(1, "1 2 3")}},
         0,
         49,
         "",
         "",
         false,
         {{0,
           "\nerror reading the station description of <dir>/stations.txt: line 4 holds 2 numbers after its first "
           "4 columns, line 2 holds 3 station elevations"}},
         2020},
        {"more coordinates than elevations",
         kStation,
         {{"stations.txt",
           "text\nYYYY MM DD HH 400 800 1200\nYYYY MM DD HH 500 1500 2500 3500\n"
           "YYYY MM DD HH 500 1500 1000 1000\nnames\n" +
               row(1, "1 2 3")}},
         0,
         49,
         "",
         "",
         false,
         {{0,
           "\nerror reading the station description of <dir>/stations.txt: line 3 holds 4 numbers after its first "
           "4 columns, line 2 holds 3 station elevations"}},
         2020},
        {"no station on line 2",
         kStation,
         {{"stations.txt",
           "text\nYYYY MM DD HH elevations\nYYYY MM DD HH 1\nYYYY MM DD HH 1\nnames\n" + row(1, "1 2 3")}},
         0,
         49,
         "",
         "",
         false,
         {{0, "\nno station in <dir>/stations.txt: line 2 holds no number after its first 4 columns"}},
         2020},

        {"regression text, year 120 is 2020",
         kRegression,
         {{"regress.txt", regressionText(coefficientRows)}},
         1,
         0,
         "2.1.2020 24",
         "5 -0.5 600 6 -0.6 1600 7 -0.7 -9999 0 0",
         false,
         {},
         2020},
        {"regression text, short row gives no regression",
         kRegression,
         {{"regress.txt", regressionText(coefficientRows + "2020 1 3 24 1 2\n")}},
         2,
         0,
         "3.1.2020 24",
         "-1000 2 -1000 -1000 -1000 -1000 -1000 -1000 -1000 -1000 -1000",
         false,
         {{2,
           "file <dir>/regress.txt, line 4: 9 of 11 regression coefficients absent or not numbers, taken as "
           "missing; the row gives no regression; no trend plane"}},
         2020},
        {"regression text, cx no number: no trend plane",
         kRegression,
         {{"regress.txt", regressionText(coefficientRows + "2020 1 3 24 1 2 3 4 5 6 7 8 9 x 11\r\n")}},
         2,
         0,
         "3.1.2020 24",
         "1 2 3 4 5 6 7 8 -1000 -1000 11",
         false,
         {{2,
           "file <dir>/regress.txt, line 4: 1 of 11 regression coefficients absent or not numbers, taken as "
           "missing; no trend plane"}},
         2020},
        {"regression binary",
         kRegressionBinary,
         {{"regress.bin", binaryDays12}},
         1,
         0,
         "2.1.2020 24",
         "5 -0.5 600 6 -0.6 1600 7 -0.7 -9999 0 0",
         false,
         {},
         2020},
        {"regression binary: incomplete last record",
         kRegressionBinary,
         {{"regress.bin", binaryDays12 + std::string(50, '\1')}},
         2,
         0,
         "2.1.2020 24",
         "5 -0.5 600 6 -0.6 1600 7 -0.7 -9999 0 0",
         true,
         {{2, "file <dir>/regress.bin ends with an incomplete record of 50 bytes after record 2; it is ignored"},
          {2, std::string("the input of temperature ends in <dir>/regress.bin (end of file): the last date read is "
                          "2.1.2020 24") +
                  kEnded}},
         2020},
        {"regression binary: NaN is missing",
         kRegressionBinary,
         {{"regress.bin",
           regressionRecord(2020, 1, 1, 24, kCoefficients1) + regressionRecord(2020, 1, 2, 24, withNan)}},
         1,
         0,
         "2.1.2020 24",
         "-1000 -0.5 600 6 -1000 1600 7 -0.7 -9999 0 0",
         false,
         {{2,
           "file <dir>/regress.bin, record 2: 1 of 11 regression coefficients absent or not numbers, taken as "
           "missing; the row gives no regression"}},
         2020},
        {"regression binary: end marker",
         kRegressionBinary,
         {{"regress.bin", binaryDays12 + regressionRecord(0, 0, 0, 0, {})}},
         2,
         0,
         "2.1.2020 24",
         "5 -0.5 600 6 -0.6 1600 7 -0.7 -9999 0 0",
         true,
         {{2, std::string("the input of temperature ends in <dir>/regress.bin (end marker in record 3): "
                          "the last date read is 2.1.2020 24") +
                  kEnded}},
         2020},
        {"regression binary: no dates in the records",
         kRegressionBinary,
         {{"regress.bin", std::string(kRegressionRecordSize, 'x')}},
         0,
         52,
         "",
         "",
         false,
         {{0,
           "\nerror in date columns of <dir>/regress.bin, record 1: 2021161080 2021161080 2021161080 2021161080 "
           "is no date"}},
         2020},
        {"regression binary: start date not found",
         kRegressionBinary,
         {{"regress.bin", regressionRecord(2020, 1, 2, 24, kCoefficients1)}},
         0,
         51,
         "",
         "",
         false,
         {{0, "\nEOF reached: <dir>/regress.bin, date 1.1.2020, 24. h not found!"}},
         2020},

        {"regression file ends before the station file",
         "3\nstations.txt\nregress.txt\n",
         {{"stations.txt", stationFile(kDays15)}, {"regress.txt", regressionText(coefficientRows)}},
         2,
         0,
         "2.1.2020 24",
         "21 22 23",
         true,
         {{2, std::string("the input of temperature ends in <dir>/regress.txt (end of file): the last date read is "
                          "2.1.2020 24") +
                  kEnded}},
         2020},
        {"regression and station dates differ",
         "3\nstations.txt\nregress.txt\n",
         {{"stations.txt", stationFile(kDays15)},
          {"regress.txt",
           regressionText("2020 1 1 24 1 2 3 4 5 6 7 8 9 10 11\n2020 1 3 24 1 2 3 4 5 6 7 8 9 10 11\n")}},
         1,
         52,
         "",
         "",
         false,
         {{0,
           "-----------------------------------------------------------------------------\nerror in date column of "
           "temperature for IDW*Regress \n\nDate from station/regress file <dir>/stations.txt:\n2.1.2020 24 "
           "h\n\nbut date from regres file <dir>/regress.txt:\n3.1.2020 24 "
           "h\n\n-----------------------------------------------------------------------------\n"}},
         2020},

        {"two station files at different dates",
         "6\nstations.txt\nsecond.txt\nnone\n",
         {{"stations.txt", stationFile(row(1, "1 2 3") + row(2, "4 5 6"))},
          {"second.txt", stationFile(row(1, "1 2 3") + row(3, "4 5 6"))}},
         1,
         73,
         "",
         "",
         false,
         {{0, "error reading date from stationfiles:"}},
         2020},

        {"input list: row without a grid name",
         "9\nlist.txt\n8.9e-5 0.077 127 6e-6 0.098\n",
         {{"list.txt", "grids\nYYYY MM DD HH 1000\nYYYY MM DD HH 0\nYYYY MM DD HH 0\nnames\n" + row(1, "grid1.asc") +
                           "2020 1 2 24\n" + row(3, "grid3.asc")}},
         1,
         0,
         "2.1.2020 24",
         "-9999",
         false,
         {{2, "file <dir>/list.txt, line 7: no grid file name, taken as -9999 (the last grid read is used again)"}},
         2020},
        {"input list: end of file",
         "9\nlist.txt\n8.9e-5 0.077 127 6e-6 0.098\n",
         {{"list.txt", "grids\nYYYY MM DD HH 1000\nYYYY MM DD HH 0\nYYYY MM DD HH 0\nnames\n" + row(1, "grid1.asc") +
                           row(2, "grid2.asc", "")}},
         2,
         0,
         "2.1.2020 24",
         "grid2.asc",
         true,
         {{2, std::string("the input of temperature ends in <dir>/list.txt (end of file): the last date read is "
                          "2.1.2020 24") +
                  kEnded}},
         2020},
    };

    // A new model for each case keeps the files, settings and log entries of one case out of the
    // next.
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        MeteoModel model;
        // The period has to be set before create, since the construction searches the file for the
        // start date.
        model.setPeriod(c.year);
        for (const auto& file : c.files) model.write(file.first, file.second);
        // Gives 0 or the exit code with which the construction stopped. The interpolator is asked
        // for only after a 0.
        int code = model.create("[temperature]\n" + c.head + sectionTail());
        if (code == 0) {
            Interpolator& m = model.last();
            for (int i = 0; i < c.advances && code == 0; ++i) {
                // A result of -1 means that nothing was thrown. It must not replace the 0 that
                // stands for success; any other result becomes the code and ends the loop through
                // its condition.
                const int thrown = thrownCode([&] { m.advanceStep(); });
                if (thrown != -1) code = thrown;
            }
            // Tests the code the case expects, not the one met: a case that expects a stop has no
            // date or state to compare with.
            if (c.code == 0) {
                EXPECT_EQ(dataDate(m), c.date);
                EXPECT_EQ(state(m), c.state);
                EXPECT_EQ(m.isEndOfData(), c.ended ? 1 : 0);
            }
        }
        EXPECT_EQ(code, c.code);
        // Each level is compared by itself, so the order between a FATAL and a WARNING entry is
        // not tested, and level 1 is left out.
        for (int level : {0, 2, 3}) {
            // The directory is known only once the model exists, so the expected text gets its
            // path here and not in the table.
            std::vector<std::string> expected;
            for (const Entry& e : c.entries)
                if (e.level == level)
                    expected.push_back(
                        MeteoModel::inFile(korvo_test::replacedAll(e.text, "<dir>", model.directory.path())));
            EXPECT_EQ(model.entries(level), expected) << "level " << level;
        }
    }
}

// Blocks of two station rows (48 bytes each) and of one regression row:
// every refill must go on at the row after the block before, whatever the
// line ends.
TEST(MeteoInputFiles, BlocksResumeAtTheirOffsets) {
    // A station row ending in \r\n is one byte longer than the same row ending in \n. An offset
    // counted without the \r would drift by one byte a row, and the next block would start inside
    // a line.
    for (const char* end : {"\n", "\r\n"}) {
        MeteoModel model;
        std::string rows;
        // The first station value is the day, and a1 in the regression rows below is the day too,
        // so a row skipped or read twice shows at once.
        for (int day = 1; day <= 5; ++day) rows += row(day, std::to_string(day) + " 0 -1", end);
        model.write("stations.txt", stationFile(rows));
        model.write("regress.txt",
                    regressionText("2020 1 1 24 1 2 3 4 5 6 7 8 9 10 11\n2020 1 2 24 2 2 3 4 5 6 7 8 9 10 11\n"
                                   "2020 1 3 24 3 2 3 4 5 6 7 8 9 10 11\n2020 1 4 24 4 2 3 4 5 6 7 8 9 10 11\n"
                                   "2020 1 5 24 5 2 3 4 5 6 7 8 9 10 11\n"));
        // The budget counts the bytes of a row as held in memory, not its characters in the file.
        // The 96 bytes take two station rows but only one regression row, so the two files are
        // refilled at different steps.
        Interpolator::setBlockBytes(2 * 48);
        const int code = model.create("[temperature]\n3\nstations.txt\nregress.txt\n" + sectionTail());
        // Put back before the first ASSERT, which leaves the test when it fails; the small budget
        // would otherwise stay in force for the tests that follow.
        Interpolator::setBlockBytes(Interpolator::kStationBlockBytes);
        ASSERT_EQ(code, 0);
        Interpolator& m = model.last();
        // The capacities are a condition for the rest: with larger blocks the loop below would
        // pass without a single refill.
        ASSERT_EQ(m.state().stationInput[0].rows.capacity, 2);
        ASSERT_EQ(m.state().regressionInput[1].rows.capacity, 1);
        // Day 1 was read by the construction. Five rows at two to a block take at least three
        // fills, and the regression file needs one for each row.
        for (int day = 2; day <= 5; ++day) {
            m.advanceStep();
            EXPECT_EQ(dataDate(m), std::to_string(day) + ".1.2020 24");
            EXPECT_EQ(m.state().stations[0].values[1], day);
            EXPECT_EQ(m.state().regression[1].intercepts[1], day);
        }
        m.advanceStep();
        EXPECT_EQ(m.isEndOfData(), 1);
        EXPECT_TRUE(model.entries(0).empty());
        EXPECT_TRUE(model.entries(3).empty());  // the end date, not the end of a file
    }
}

// The block budget set before construction sizes the blocks of station and
// regression files (at least one row each), and reading goes on across them.
TEST(MeteoInputFiles, SettableBlockBudget) {
    struct Case {
        int bytes;
        int stationRows;  // three stations: 8 * 4 + 16 bytes a row
        int regressionRows;
    };
    // Of 48-byte station rows, 100 bytes hold 2 and 480 bytes hold 10; 1 byte holds none, which is
    // raised to 1. Four regression rows in 480 bytes mean that one takes more than 96 and at most
    // 120 bytes, so at 100 bytes the block has one row.
    for (const Case& c : {Case{100, 2, 1}, Case{1, 1, 1}, Case{480, 10, 4}}) {
        SCOPED_TRACE(c.bytes);
        MeteoModel model;
        std::string rows;
        for (int day = 1; day <= 5; ++day) rows += row(day, std::to_string(day) + " 0 -1", "\n");
        model.write("stations.txt", stationFile(rows));
        std::string coefficients;
        for (int day = 1; day <= 5; ++day)
            coefficients += "2020 1 " + std::to_string(day) + " 24 " + std::to_string(day) + " 2 3 4 5 6 7 8 9 10 11\n";
        model.write("regress.txt", regressionText(coefficients));
        Interpolator::setBlockBytes(c.bytes);
        const int code = model.create("[temperature]\n3\nstations.txt\nregress.txt\n" + sectionTail());
        // Blocks keep the size they got at construction, so the default can return here and the
        // capacities below still follow c.bytes.
        Interpolator::setBlockBytes(Interpolator::kStationBlockBytes);
        ASSERT_EQ(code, 0);
        Interpolator& m = model.last();
        EXPECT_EQ(m.state().stationInput[0].rows.capacity, c.stationRows);
        EXPECT_EQ(m.state().regressionInput[1].rows.capacity, c.regressionRows);
        // With a capacity of 10 the five station rows fit into one block, with 1 each row needs
        // its own, so the same values are expected with and without a change of block.
        for (int day = 2; day <= 5; ++day) {
            m.advanceStep();
            EXPECT_EQ(m.state().stations[0].values[1], day);
            EXPECT_EQ(m.state().regression[1].intercepts[1], day);
        }
    }
    // The loop sets the shared budget three times; a value left behind would change the block
    // sizes of interpolators constructed later.
    EXPECT_EQ(Interpolator::blockBytes(), Interpolator::kStationBlockBytes);
}

// The driver ends the run after the step in which the first interpolator
// runs out of data; the others are at the same date and nothing fails.
TEST(MeteoInputFiles, OneInputEndingEndsTheRun) {
    // Temperature has rows up to 3.1. and precipitation up to 5.1., so only the first runs out
    // before the model end.
    MeteoModel model;
    model.write("temperature.txt", stationFile(row(1, "1 2 3") + row(2, "4 5 6") + row(3, "7 8 9")));
    model.write("precipitation.txt", stationFile(kDays15));
    ASSERT_EQ(model.create("[temperature]\n1\ntemperature.txt\nnone\n" + sectionTail(), "temperature"), 0);
    ASSERT_EQ(model.create("[precipitation]\n4\nprecipitation.txt\nnone\n" + sectionTail(), "precipitation"), 0);
    // Entries count from 1, with nothing at 0, as the loop below and anyInputEnded use them. The
    // pointers only borrow the objects, so the list must not outlive the model.
    Interpolator* list[3] = {nullptr, model.interpolators[0].get(), model.interpolators[1].get()};

    int steps = 0;
    for (;;) {
        ++steps;
        // Both are advanced before the end is asked for. In the last step temperature therefore
        // stays on 3.1. while precipitation has already gone on to 4.1.
        for (int i = 1; i <= 2; ++i) list[i]->advanceStep();
        // Leaves before the dates are compared, since they differ in the step that ends the run.
        // The limit of 10 stops the loop if the end goes unnoticed, and the count of steps below
        // then fails.
        if (anyInputEnded(list, 2) || steps == 10) break;
        EXPECT_EQ(dataDate(*list[1]), dataDate(*list[2])) << "step " << steps;
    }

    // Steps 1 and 2 reach 2.1. and 3.1.; step 3 finds no further temperature row.
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(dataDate(*list[1]), "3.1.2020 24");
    EXPECT_EQ(list[2]->isEndOfData(), 0);
    EXPECT_TRUE(model.entries(0).empty());
    ASSERT_EQ(model.entries(2).size(), 1u);
    EXPECT_NE(model.entries(2)[0].find(model.path("temperature.txt") + " (end of file)"), std::string::npos);
    EXPECT_TRUE(anyInputEnded(list, 0));  // no interpolator: one step only
}

TEST(MeteoInputFiles, RewindAndEndAtCurrentDate) {
    MeteoModel model;
    model.write("stations.txt", stationFile(kDays15));
    ASSERT_EQ(model.create("[temperature]\n1\nstations.txt\nnone\n" + sectionTail()), 0);
    Interpolator& m = model.last();
    m.advanceStep();
    m.advanceStep();
    // Rewinding leads to the place before the start row, not onto it: the next step reads 1.1.
    // once more, whereas the first step after the construction reads 2.1. A run repeated this way
    // needs one step more to reach the same date.
    m.rewindToStart();
    m.advanceStep();  // the start row again
    EXPECT_EQ(dataDate(m), "1.1.2020 24");
    EXPECT_EQ(m.state().stations[0].values[1], 1);
    m.advanceStep();
    EXPECT_EQ(dataDate(m), "2.1.2020 24");

    // Moves the end from 5.1. to the date just read, 2.1. The next step reports the end although
    // three more rows follow in the file, and the date does not move.
    m.setEndToCurrentDate();
    m.advanceStep();
    EXPECT_EQ(m.isEndOfData(), 1);
    EXPECT_EQ(dataDate(m), "2.1.2020 24");
    EXPECT_TRUE(model.entries(3).empty());
}

// Rewinding after the end of the model period was reached: every kind of
// input starts again at its start row.
TEST(MeteoInputFiles, RewindAfterTheEnd) {
    std::string regressionRows, listRows;
    for (int day = 1; day <= 5; ++day) {
        // Eleven coefficients with the day as a1, so that the start row can be told from the other
        // rows.
        regressionRows += row(day, std::to_string(day) + " 0 500 2 0 1500 3 0 -9999 0 0");
        listRows += row(day, "grid" + std::to_string(day) + ".asc");
    }
    const struct {
        const char* head;
        const char* file;
        std::string content;
        const char* start;  // state() at the start row
    } cases[] = {
        {kStation, "stations.txt", stationFile(kDays15), "1 2 3"},
        {kRegression, "regress.txt", regressionText(regressionRows), "1 0 500 2 0 1500 3 0 -9999 0 0"},
        {"9\nlist.txt\n8.9e-5 0.077 127 6e-6 0.098\n", "list.txt",
         "grids\nYYYY MM DD HH 1000\nYYYY MM DD HH 0\nYYYY MM DD HH 0\nnames\n" + listRows, "grid1.asc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        MeteoModel model;
        // Only the list is written for the third case, not the grids it names, because state()
        // compares just the name of the grid.
        model.write(c.file, c.content);
        ASSERT_EQ(model.create("[temperature]\n" + std::string(c.head) + sectionTail()), 0);
        Interpolator& m = model.last();
        // Four steps lead from 1.1. to 5.1., and the fifth meets the model end.
        for (int step = 1; step <= 5; ++step) m.advanceStep();
        ASSERT_EQ(m.isEndOfData(), 1);
        EXPECT_EQ(dataDate(m), "5.1.2020 24");
        // Both the place in the file and the end flag have to go back. The checks after the next
        // step would fail if the flag stayed at 1 or if the reading went on behind 5.1.
        m.rewindToStart();
        m.advanceStep();
        EXPECT_EQ(m.isEndOfData(), 0);
        EXPECT_EQ(dataDate(m), "1.1.2020 24");
        EXPECT_EQ(state(m), c.start);
        // A second step shows that the reading moves on from the start row and does not repeat it.
        m.advanceStep();
        EXPECT_EQ(dataDate(m), "2.1.2020 24");
        EXPECT_TRUE(model.entries(0).empty());
    }
}

// The end of the input is seen one step ahead, so that the application can
// make the last step with data the end of the run: true on the third of
// five days when the file holds three rows (or an end marker after them),
// never when the rows reach the end date.
TEST(MeteoInputFiles, InputEndIsSeenOneStepAhead) {
    std::string regressionRows, listRows;
    for (int day = 1; day <= 3; ++day) {
        regressionRows += row(day, std::to_string(day) + " 0 500 2 0 1500 3 0 -9999 0 0");
        listRows += row(day, "grid" + std::to_string(day) + ".asc");
    }
    const std::string threeDays = row(1, "1 2 3") + row(2, "4 5 6") + row(3, "7 8 9");
    const std::string list = "grids\nYYYY MM DD HH 1000\nYYYY MM DD HH 0\nYYYY MM DD HH 0\nnames\n";
    const struct {
        const char* name;
        const char* head;
        const char* file;
        std::string content;
        int lastDay;  // 0: the input reaches the end date
        const char* reason;
    } cases[] = {
        {"station file ends", kStation, "stations.txt", stationFile(threeDays), 3, "(end of file)"},
        {"end marker", kStation, "stations.txt", stationFile(threeDays + "0 0 0 0 1 1 1\n" + row(4, "1 1 1")), 3,
         "(end marker in line 9)"},
        {"regression file ends", kRegression, "regress.txt", regressionText(regressionRows), 3, "(end of file)"},
        {"input list ends", "9\nlist.txt\n8.9e-5 0.077 127 6e-6 0.098\n", "list.txt", list + listRows, 3,
         "(end of file)"},
        {"rows up to the end date", kStation, "stations.txt", stationFile(kDays15), 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MeteoModel model;
        model.write(c.file, c.content);
        ASSERT_EQ(model.create("[temperature]\n" + std::string(c.head) + sectionTail()), 0);
        Interpolator& m = model.last();
        // The question is asked while the row of this day is current, before the step that leaves
        // it. With three rows the third step sets the end flag and the loop stops there; with five
        // rows all five days are run.
        for (int day = 1; day <= 5 && !m.isEndOfData(); ++day) {
            EXPECT_EQ(dataDate(m), std::to_string(day) + ".1.2020 24");
            // A lastDay of 0 equals none of the days 1 to 5, so the answer has to be false
            // throughout, on 5.1. too: reaching the model end is not an end of the input.
            EXPECT_EQ(m.inputEndsAfterThisStep(), day == c.lastDay) << "day " << day;
            m.advanceStep();
        }
        EXPECT_EQ(m.isEndOfData(), 1);
        EXPECT_TRUE(model.entries(0).empty());
        const std::vector<std::string> warnings = model.entries(2);
        // A run that reaches the end date logs no warning, so there is no entry to look into.
        if (c.lastDay == 0) {
            EXPECT_TRUE(warnings.empty());
            continue;
        }
        // Both the question on day 3 and the step after it meet the end of the input, yet only one
        // entry may result.
        ASSERT_EQ(warnings.size(), 1u) << "the end is announced once";
        EXPECT_NE(warnings[0].find(model.path(c.file) + " " + c.reason +
                                   ": the last date read is 3.1.2020 24 h, before the model end 5.1.2020 24 h"),
                  std::string::npos)
            << warnings[0];
    }
}

// The flag is read for the start row straight after the construction. Missing values are left out
// of the comparison, so -9999 2.5 2.5 counts as equal, and so does a row without one valid value;
// a single 2.6 beside 2.5 gives 0.
TEST(MeteoInputFiles, AllValuesEqualFlag) {
    const struct {
        const char* values;
        short equal;
    } cases[] = {{"2.5 2.5 2.5", 1}, {"-9999 2.5 2.5", 1}, {"-9999 -9999 -9999", 1}, {"2.5 2.5 2.6", 0}};
    for (const auto& c : cases) {
        MeteoModel model;
        model.write("stations.txt", stationFile(row(1, c.values)));
        ASSERT_EQ(model.create("[temperature]\n1\nstations.txt\nnone\n" + sectionTail()), 0);
        EXPECT_EQ(model.last().state().stations[0].allValuesEqual, c.equal) << c.values;
    }
}

// Header and row lines of any length: 1500 stations need lines of about
// 9000 characters, and the names on line 5 are longer still.
TEST(MeteoInputFiles, ManyStations) {
    const int n = 1500;
    std::string elevations, xs, ys, names, values;
    for (int i = 1; i <= n; ++i) {
        elevations += " " + std::to_string(400 + i);
        xs += " " + std::to_string(100000 + i);
        ys += " " + std::to_string(200000 + i);
        names += " station_with_a_long_name_" + std::to_string(i);
        // Station 1500 gets 1500 % 900 = 600, that is 600.5. Without the remainder the stations
        // from 999 on would lie above the bound and be read as missing.
        values += " " + std::to_string(i % 900) + ".5";  // within the bound 999
    }
    MeteoModel model;
    model.write("stations.txt", "text\nYYYY MM DD HH" + elevations + "\nYYYY MM DD HH" + xs + "\nYYYY MM DD HH" + ys +
                                    "\nYYYY MM DD HH" + names + "\n" + row(1, values) + row(2, values));
    ASSERT_EQ(model.create("[temperature]\n1\nstations.txt\nnone\n" + sectionTail()), 0);
    Interpolator& m = model.last();
    // The row must hold as many values as the header has stations, so a header or row line cut off
    // at some length would already fail the construction or this count.
    ASSERT_EQ(m.getStationCount(), n);
    // Indices start at 1, so n is the last station, the first to be lost from a line cut short.
    // Numbers of this size, whole or with a half, are exact in a double, so plain equality will
    // do.
    EXPECT_EQ(m.getStationElevations()[n], 400 + n);
    EXPECT_EQ(m.getStationY()[n], 200000 + n);
    EXPECT_EQ(m.getStationValues()[n], n % 900 + 0.5);
    // The second row repeats the values, so the check after it covers a long line read by a step
    // and not by the construction.
    m.advanceStep();
    EXPECT_EQ(dataDate(m), "2.1.2020 24");
    EXPECT_EQ(m.getStationValues()[n], n % 900 + 0.5);
    EXPECT_TRUE(model.entries(2).empty());
}

// The model steps by the interval of the input rows: from the start row to
// the row after it, read at set-up without reporting that row (the step
// that reaches it does).
TEST(MeteoInputFiles, DataStepFromTheStartRowToTheNext) {
    struct Case {
        const char* what;
        std::string rows;
        // Expected interval; 0 where the row after the start row gives no later date.
        long long minutes;
    };
    // From 1.1. 24 h to 2.1. 1 h is one hour, 60 minutes; from 1.1. to 3.1. is 48 h, 2880 minutes.
    // The row of 31.12. at 12 h lies 36 h before the start row and would give 2160 if it counted.
    const Case cases[] = {
        {"daily rows", kDays15, 1440},
        {"rows before the start do not count", "2019 12 31 12 0 0 0\n" + row(1, "1 2 3") + row(2, "4 5 6"), 1440},
        {"hourly rows", row(1, "1 2 3") + "2020 1 2 1 4 5 6\n", 60},
        {"rows two days apart", row(1, "1 2 3") + row(3, "4 5 6"), 2880},
        {"a single row", row(1, "1 2 3"), 0},
        {"the end marker next", row(1, "1 2 3") + "0 0 0 0\n", 0},
        {"no date next", row(1, "1 2 3") + "next day 4 5 6\n", 0},
        {"a date not later", row(1, "1 2 3") + row(1, "4 5 6"), 0},
    };
    for (const Case& c : cases) {
        MeteoModel model;
        model.write("stations.txt", stationFile(c.rows));
        // Set-up has to succeed even where the next row has no date or repeats the last one. Such
        // a row is refused with code 52 only by the step that reaches it, as AwkwardFiles shows.
        ASSERT_EQ(model.create("[temperature]\n1\nstations.txt\nnone\n" + sectionTail()), 0) << c.what;
        EXPECT_EQ(model.last().dataStepMinutes(), c.minutes) << c.what;
        EXPECT_TRUE(model.entries(0).empty()) << c.what;
    }
}

// The step of a row ends at its hour plus min_to_int_end. A setting that
// puts that end beyond hour 24 contradicts the stamps of the data (daily
// rows stamped 24 mark the end of their day): the sun of the row's day
// would never shine on such a step, so the run is refused at the first such
// row, naming the setting, the file and the line.
TEST(MeteoInputFiles, StepEndBeyondTheDayIsRefused) {
    struct Case {
        const char* what;
        double minToIntEnd;  // [min]
        // The start date is looked for together with its hour, so rows that begin at hour 0 or 23
        // need a model start at that hour.
        int startHour;
        std::string rows;
        int advances;
        int code;
        const char* fatal;  // a part of the FATAL entry ("" none)
    };
    const std::string hourly = "2020 1 1 23 1 2 3\n2020 1 1 24 4 5 6\n2020 1 2 1 7 8 9\n";
    // The end hour is the stamp plus the shift in hours, and 24 is still accepted: 0 + 1440 / 60 =
    // 24 passes, 24 + 24 = 48 is refused. With a shift of 60 the row at 23 ends at 24 and the
    // construction succeeds; the row at 24 would end at 25, so the first step stops.
    const Case cases[] = {
        {"daily rows stamped 24, shift 0", 0, 24, kDays15, 2, 0, ""},
        {"daily rows stamped 0, shift 1440", 1440, 0, "2020 1 1 0 1 2 3\n2020 1 2 0 4 5 6\n2020 1 3 0 7 8 9\n", 2, 0,
         ""},
        {"daily rows stamped 24, shift 1440: the start row", 1440, 24, kDays15, 0, 52,
         "min_to_int_end 1440 min contradicts the time stamp of <dir>/stations.txt, line 6 (1.1.2020 24 h): its "
         "step would end at hour 48, after the end of its day"},
        {"hourly rows stamped at their end, shift 0", 0, 23, hourly, 2, 0, ""},
        {"hourly rows stamped at their end, shift 60: the first row at hour 24", 60, 23, hourly, 1, 52,
         "line 7 (1.1.2020 24 h): its step would end at hour 25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeteoModel model;
        // The messages call this setting min_to_int_end. It has to be set before create, because
        // the start row is already checked there.
        model.settings.intervalMinutes = c.minToIntEnd;
        model.settings.start.hour = c.startHour;
        model.write("stations.txt", stationFile(c.rows));
        int code = model.create("[temperature]\n1\nstations.txt\nnone\n" + sectionTail());
        for (int i = 0; i < c.advances && code == 0; ++i) {
            const int thrown = thrownCode([&] { model.last().advanceStep(); });
            if (thrown != -1) code = thrown;
        }
        EXPECT_EQ(code, c.code);
        const std::vector<std::string> fatal = model.entries(0);
        // Without an expected text there must be no FATAL entry at all, not just a different one.
        if (*c.fatal == '\0') {
            EXPECT_TRUE(fatal.empty());
            continue;
        }
        ASSERT_EQ(fatal.size(), 1u);
        // The table gives only a part of the entry, hence the search in place of equality. The
        // size check before it makes sure that there is an entry to search.
        EXPECT_NE(fatal[0].find(MeteoModel::inFile(korvo_test::replacedAll(c.fatal, "<dir>", model.directory.path()))),
                  std::string::npos)
            << fatal[0];
    }
}
