/*
 * Builds interpolators from control-file sections assembled as strings and checks what the
 * constructor makes of them. A section is a method number, that method's input lines, the common
 * tail from tailWith and the scenario lines; its input files are written into the directory of a
 * fresh MeteoModel. Sections that can be read are checked through the resulting parameters, start
 * data and grid-table entries, faulty ones through the exit code and the exact FATAL entry.
 * Entries 1 to 5 of the grid table hold the model's own grids, so a result grid belongs at entry
 * 6. The tests also check that entries are released again, after a normal end as well as after a
 * failed construction.
 */
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "framework/output/zone_statistic.h"
#include "meteo/interpolator.h"
#include "meteo_test_support.h"
#include "support/test_files.h"

using namespace meteo_test;

namespace {

// Two data rows for three stations. The first row is the one in force after construction: its
// values 1 2 3 and its date, 1 January 2020 24 h, are what the valid cases expect.
const std::string kStations = stationFile("2020 1 1 24 1 2 3\n2020 1 2 24 4 5 6\n");
// After the date a row holds intercept and slope of the lowest band, its upper height, the same
// three for the middle band, then intercept and slope of the top band. The first row thus gives
// heights 500 and 1500, a[3] = 3 and b[2] = 0.2.
const std::string kRegressionRows =
    "jr mo\n2020 1 1 24 1 0.1 500 2 0.2 1500 3 0.3 -9999 0 0\n2020 1 2 24 1 0.1 500 2 0.2 1500 3 0.3 -9999 0 0\n";
// Three header rows carry one number each behind the date columns, then a names row and a single
// dated entry, for the same start date as the station files.
const std::string kList =
    "grids\nYYYY MM DD HH 500\nYYYY MM DD HH 1000\nYYYY MM DD HH 2000\nnames\n2020 1 1 24 day1.asc\n";

// Lines 4 to 17 of a section with the given nodata bound, idw weight and
// maximum distance; scenarios follow.
std::string tailWith(const std::string& bound, const std::string& weight, const std::string& distance) {
    // The words behind the grid name and the write code are there on purpose: a value has to be
    // read without the text that follows it on its line. Slope 0 and ratio 1 mean no anisotropy.
    // The last four lines are two pairs of limit and replacement, so values below -50 go with -60
    // and values above 50 with 60. Callers must append the scenario lines, at least "0".
    return "result.asc   grid file\n12           write code\n0.1\nstat.txt 1001\n" + bound + "\n" + weight +
           "\n0.25\n" + distance + "\n0\n1\n-50\n-60\n50\n60\n";
}

// Both station files get the same content, so methods that read two files find matching stations
// unless a test overwrites second.txt afterwards.
void writeInputs(MeteoModel& model) {
    model.write("stations.txt", kStations);
    model.write("second.txt", kStations);
    model.write("regress.txt", kRegressionRows);
    model.write("list.txt", kList);
}

// A section that must be accepted, with the checks that are special to it; what is common to the
// accepted sections is checked in the loop of the test.
struct ValidCase {
    const char* what;
    std::string section;  // after the heading
    // Runs while the interpolator is still alive; it must not keep the reference, because the
    // interpolator is destroyed right afterwards.
    std::function<void(Interpolator&, MeteoModel&)> check;
};

// A section that must be refused. The whole message is compared, so a changed wording, blank or
// line break in it fails the case.
struct BadCase {
    const char* what;
    std::string control;  // whole control file; empty: none is written
    int code;
    std::string fatal;  // the FATAL entry without its level word; "<dir>" the input directory
    // May be nullptr. It is called after writeInputs and before the construction, so it can
    // replace input files or alter the grid table.
    std::function<void(MeteoModel&)> prepare;
};

}  // namespace

TEST(MeteoSection, ValidSectionPerMethodFamily) {
    const std::string tail = tailWith("999", "2", "50000") + "0\n";
    const ValidCase cases[] = {
        {"inverse distance from one station file",
         "1\nstations.txt   AdditionalColumns=0 station data\nnot used\n" + tail,
         [](Interpolator& m, MeteoModel& model) {
             EXPECT_EQ(m.parameters().stationFileCount, 1);
             EXPECT_EQ(m.getStationFileName(0), model.path("stations.txt"));
             // Station arrays count from 1: index 3 is the last of the three stations and index 0
             // is no station.
             EXPECT_EQ(m.getStationCount(), 3);
             EXPECT_EQ(m.getStationElevations()[3], 1200);
             EXPECT_EQ(m.getStationX()[2], 1500);
             EXPECT_EQ(m.getStationY()[3], 1000);
             EXPECT_EQ(joined(m.getStationValues().data(), 1, 3), "1 2 3");
             EXPECT_EQ(m.parameters().resultGridFile, "result.asc");
             EXPECT_EQ(m.parameters().resultWriteCode, 12);
             EXPECT_EQ(m.parameters().scalingFactor, 0.1);
             EXPECT_EQ(m.parameters().statisticFile, "stat.txt");
             EXPECT_EQ(m.getStatistic()->fileName(), model.path("stat.txt"));  // the output directory in front
             EXPECT_EQ(m.parameters().statisticCode, 1001);
             EXPECT_EQ(m.parameters().nodataBound, 999);
             EXPECT_EQ(m.parameters().idwFraction, 0.25);
             EXPECT_EQ(m.parameters().maxDistance, 50000.0 * 50000.0);  // weight 2: squared distances
             EXPECT_EQ(m.parameters().lowerLimit, -50);
             EXPECT_EQ(m.parameters().lowerReplacement, -60);
             EXPECT_EQ(m.parameters().upperLimit, 50);
             EXPECT_EQ(m.parameters().upperReplacement, 60);
             // The description gives the maximum distance as written in the section, 50000,
             // although maxDistance holds its square by now.
             EXPECT_EQ(m.description(),
                       "temperature interpolated with idw from " + model.path("stations.txt") +
                           ", zones from zones.asc, weighting =  2.0,  maxentf =    50000, control file " +
                           model.path("run.ctl.intern") + ", additional columns: 0");
             // Statistic code 1001: the statistic is on and its header holds the description.
             ASSERT_NE(m.getStatistic(), nullptr);
             EXPECT_TRUE(m.getStatistic()->isActive());
             const std::vector<std::string> lines =
                 korvo_test::splitLines(korvo_test::readFile(model.path("stat.txt")));
             // Guards the access to lines[1]. The file is read while the interpolator still lives,
             // so the header has to be on disk once the construction is done.
             ASSERT_GE(lines.size(), 2u);
             EXPECT_EQ(lines[1], m.description() + "_submodel:");
         }},
        {"regression file", "2\n\nregress.txt\n" + tail,
         [](Interpolator& m, MeteoModel& model) {
             EXPECT_EQ(m.getRegressionFileName(), model.path("regress.txt"));
             EXPECT_EQ(m.state().regressionInput[1].textMode, 1);
             // The bands count from 1 here too, hence four elements for three bands.
             double low = 0, high = 0, a[4], b[4];
             m.getRegressionCoefficients(1, low, high, a, b);
             EXPECT_EQ(low, 500);
             EXPECT_EQ(high, 1500);
             EXPECT_EQ(a[3], 3);
             EXPECT_EQ(b[2], 0.2);
             EXPECT_EQ(m.description(), "temperature interpolated with regression from  " + model.path("regress.txt") +
                                            ", zones from zones.asc, control file: " + model.path("run.ctl.intern"));
         }},
        {"station file and regression file", "3\nstations.txt\n" + std::string("regress.txt\n") + tail,
         [](Interpolator& m, MeteoModel& model) {
             EXPECT_EQ(m.getStationCount(), 3);
             EXPECT_EQ(m.state().regression[1].intercepts[1], 1);
             // The distance fraction 0.25 appears as 0.2: it is exact in binary, and a tie at one
             // decimal is rounded to the even digit.
             EXPECT_EQ(m.description(),
                       "temperature interpolated with idw+regression from " + model.path("stations.txt") +
                           ", zones from zones.asc,weighting =  2.0, fraction distance: =  0.2 max distance =    "
                           "50000, control file " +
                           model.path("run.ctl.intern") + ", additional columns: 0");
         }},
        {"grid list", "9\nlist.txt\n8.9e-5 0.077 120 6e-6 0.098   GIF mapping\n" + tail,
         [](Interpolator& m, MeteoModel& model) {
             // The order on the line is f1, x1, threshold, f2, x2; the words "GIF mapping" behind
             // the fifth value must not disturb the reading.
             EXPECT_EQ(m.services.rasterInput.gifF1, 8.9e-5);
             EXPECT_EQ(m.services.rasterInput.gifX1, 0.077);
             EXPECT_EQ(m.services.rasterInput.gifThreshold, 120);
             EXPECT_EQ(m.services.rasterInput.gifF2, 6e-6);
             EXPECT_EQ(m.services.rasterInput.gifX2, 0.098);
             // The entry for the start date is chosen during construction. No day1.asc is written
             // by this test, so choosing the name must not depend on the grid file being there.
             EXPECT_EQ(m.state().currentGridFile, "day1.asc");
             // Lines 2, 3 and 4 of the list: cell size and lower-left corner of the listed grids
             EXPECT_EQ(m.services.rasterInput.cellsize, 500);
             EXPECT_EQ(m.services.rasterInput.x, 1000);
             EXPECT_EQ(m.services.rasterInput.y, 2000);
             // The raster input shares the grid of table entry 1 as its mask: the pointers are
             // compared, not the cells.
             EXPECT_EQ(m.services.rasterInput.mask, model.table().entry(1).grid);
             EXPECT_EQ(model.table().entry(m.getOwnIndex()).firstRow, 1);
             EXPECT_EQ(model.table().entry(m.getOwnIndex()).lastRow, kRows);
         }},
        {"fitted regression, five values", "10\nstations.txt\n300 1500 0.5 1 200\n" + tail,
         [](Interpolator& m, MeteoModel&) {
             // The values are taken by position: lower height, upper height, tolerance, overlap
             // switch, cluster range. Five distinct numbers reveal a swap.
             EXPECT_EQ(m.parameters().lowerInversion, 300);
             EXPECT_EQ(m.parameters().upperInversion, 1500);
             EXPECT_EQ(m.parameters().tolerance, 0.5);
             EXPECT_EQ(m.parameters().overlap, 1);
             EXPECT_EQ(m.parameters().clusterRange, 200);
             // The sixth value is optional; -9999 marks that no fixed lapse rate was given.
             EXPECT_EQ(m.parameters().lapseRate, -9999);
         }},
        {"fitted regression with idw, six values", "11\nstations.txt\n300 1500 0.5 0 200 -0.0065\n" + tail,
         [](Interpolator& m, MeteoModel&) { EXPECT_EQ(m.parameters().lapseRate, -0.0065); }},
        {"lapse rate alone", "12\nstations.txt\n-0.0065\n" + tail,
         [](Interpolator& m, MeteoModel&) {
             EXPECT_EQ(m.parameters().lapseRate, -0.0065);
             // With a single value there is no inversion: the height and the upper lapse rate stay
             // at the -9999 mark. One value or three are accepted, while two are refused (see "two
             // lapse-rate values" in BadSections).
             EXPECT_EQ(m.parameters().upperInversion, -9999);
             EXPECT_EQ(m.parameters().upperLapseRate, -9999);
             EXPECT_EQ(m.parameters().precipitationMode, 0);
         }},
        {"lapse rates with inversion and P-type", "12\nstations.txt\n0.0005 1200 0.0008 P-type\n" + tail,
         [](Interpolator& m, MeteoModel&) {
             EXPECT_EQ(m.parameters().upperInversion, 1200);
             EXPECT_EQ(m.parameters().upperLapseRate, 0.0008);
             // The word P-type behind the three numbers switches this from 0 to 1.
             EXPECT_EQ(m.parameters().precipitationMode, 1);
         }},
        {"weight 2.5 keeps the distance", "4\nstations.txt\nnone\n" + tailWith("999", "2.5", "1000") + "0\n",
         [](Interpolator& m, MeteoModel&) { EXPECT_EQ(m.parameters().maxDistance, 1000); }},
        {"weight just below 2.001 squares it", "4\nstations.txt\nnone\n" + tailWith("999", "2.0009", "1000") + "0\n",
         [](Interpolator& m, MeteoModel&) { EXPECT_EQ(m.parameters().maxDistance, 1000000); }},
        {"scenario table in percent",
         "1\nstations.txt\nnone\n" + tailWith("999", "1", "1000") +
             "1\n3\n1\n500 600 10 20 30 40 50 60 70 80 90 100 -10 0\n",
         [](Interpolator& m, MeteoModel&) {
             // Behind the tail stand 1, the method 3 and the number of table rows, 1.
             EXPECT_EQ(m.parameters().SzenMeth, 3);
             ASSERT_EQ(m.parameters().SzenNum, 1);
             EXPECT_EQ(m.parameters().scenarioPoints[1][1], 500);
             // Columns 1 and 2 of a row are not converted; columns 3 to 14 hold twelve percentages
             // that become factors 1 + p / 100. So 10 in column 3 gives 1.1, -10 in column 13
             // gives 0.9 and 0 in column 14 gives 1.0.
             EXPECT_EQ(m.parameters().scenarioPoints[1][3], 1.1);
             EXPECT_EQ(m.parameters().scenarioPoints[1][13], 0.9);
             EXPECT_EQ(m.parameters().scenarioPoints[1][14], 1.0);
         }},
    };
    for (const ValidCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new model per case gives an empty directory, a grid table with entry 6 free and an
        // empty diagnostics log, so no case sees the traces of another.
        MeteoModel model;
        writeInputs(model);
        // Has to be an ASSERT: without a built interpolator, model.last() below would have nothing
        // to return.
        ASSERT_EQ(model.create("[temperature]\n" + c.section), 0);
        Interpolator& m = model.last();
        // Level 0 holds the FATAL entries; a section that is accepted must not leave one.
        EXPECT_EQ(model.entries(0), std::vector<std::string>());
        EXPECT_EQ(dataDate(m), "1.1.2020 24");
        EXPECT_EQ(m.isEndOfData(), 0);
        // The entry belongs to the table, not to the interpolator, so looking at entry 6 remains
        // valid after the interpolators are cleared below.
        const GridTableEntry& entry = model.table().entry(m.getOwnIndex());
        EXPECT_EQ(m.getOwnIndex(), 6);
        EXPECT_EQ(entry.gridName, "temperature");
        EXPECT_EQ(entry.fileName, "result.asc");
        EXPECT_EQ(entry.grid, m.getResultGrid());
        // The last cell stands for the grid: before the first interpolation the result holds the
        // missing value, not zeros.
        EXPECT_EQ(m.getResultGrid()[kRows][kColumns], -9999);
        c.check(m, model);
        // Destroys the interpolator, which has to give its table entry back; m dangles from here
        // on.
        model.interpolators.clear();
        EXPECT_TRUE(model.table().entry(6).gridName.empty()) << "entry released";
    }
}

// The cases follow the section from the heading down to the scenario lines, then the checks that
// need other grids or files. Since the list of FATAL entries must hold exactly one text, a reader
// that went on after its first error and reported a second one would fail too.
TEST(MeteoSection, BadSections) {
    const std::string tail = tailWith("999", "2", "50000") + "0\n";
    const std::string stations = "1\nstations.txt\nnone\n";
    // Two stations instead of the three in stations.txt, which gives the counts "2 and 3" in the
    // message.
    const std::string differentCount =
        "text\nYYYY MM DD HH 400 800\nYYYY MM DD HH 500 1500\nYYYY MM DD HH 500 1500\nnames\n2020 1 1 24 1 2\n";
    // Same count and elevations as stations.txt, but station 2 has y = 1501 instead of 1500.
    // Station 1 agrees, so the comparison has to get past the first station to find the
    // difference.
    const std::string movedStation =
        "text\nYYYY MM DD HH 400 800 1200\nYYYY MM DD HH 500 1500 2500\n"
        "YYYY MM DD HH 500 1501 1000\nnames\n2020 1 1 24 1 2 3\n";
    // Scenarios on, method 5, but names for January to November only. The named grids do not exist
    // either; as the missing twelfth name is what gets reported, the names have to be complete
    // before a grid is opened.
    const std::string scenarioNames = "1\n5\njan\nfeb\nmar\napr\nmay\njun\njul\naug\nsep\noct\nnov\n";
    // Makes a preparation that hides one of the model's grids by renaming its entry, since grids
    // are looked up by name. The name is captured by value because the inner lambda outlives this
    // call.
    const auto removeGrid = [](const char* name) {
        return [name](MeteoModel& model) {
            for (int i = 1; i <= 5; ++i)
                if (model.table().entry(i).gridName == name) model.table().entry(i).gridName = "renamed";
        };
    };

    // Station files are numbered from 0 in the messages, so a missing second file line is "nr. 1".
    // A method that is no number ends with 17, as an unreadable control-file value, whereas a
    // number outside 1..12 ends with 53; the first message mentions the second code.
    const BadCase cases[] = {
        {"section missing", "[humidity]\n1\n", 17, "error in control file, [temperature]; (EOF)not found!", nullptr},
        {"control file missing", "", 28, "error opening <dir>/run.ctl.intern", nullptr},
        {"method no number", "[temperature]\nidw\n", 17,
         "error in control file, 1 [idw], 2 [regress], [3] [idw+regr], 4 [thiessen] 5 [bilinear] 6 [BIGRES] 7 "
         "[bicubic spline] 8 [SPLINERES] 9 [ReadGrid] 10 [EDR from station data] 11 [IDW + EDR from station data] 12 "
         "[Thiessen combines with elevation gradient] for ; temperaturenot found! [temperature] line 1 (method) "
         "holds \"idw\" where a number belongs; accepted: 1..12 (exit 53)",
         nullptr},
        {"empty station line", "[temperature]\n1\n\nnone\n" + tail, 49,
         "error reading station data file name nr. 0 for interpolation of temperature", nullptr},
        {"second station line missing", "[temperature]\n6\nstations.txt\n", 49,
         "error reading station data file name nr. 1 for interpolation of temperature", nullptr},
        {"additional columns no number", "[temperature]\n1\nstations.txt AdditionalColumns=two\nnone\n" + tail, 49,
         "error reading the number of additional columns (AdditionalColumns=) of station data file nr. 0 for "
         "interpolation of temperature: \"two\"; accepted: 0..1000",
         nullptr},
        {"additional columns negative", "[temperature]\n1\nstations.txt AdditionalColumns=-2\nnone\n" + tail, 49,
         "error reading the number of additional columns (AdditionalColumns=) of station data file nr. 0 for "
         "interpolation of temperature: \"-2\"; accepted: 0..1000",
         nullptr},
        {"four GIF parameters", "[temperature]\n9\nlist.txt\n8.9e-5 0.077 127 6e-6\n" + tail, 49,
         "error reading the required 5 GIF-Mapping parameters f1 (default=8.916787e-5), x1 (0.0767528404), threshold "
         "(127), f2 (default=6.00e-006), x2 (0.098) for interpolation of temperature",
         nullptr},
        {"four regression parameters", "[temperature]\n10\nstations.txt\n300 1500 0.5 1\n" + tail, 49,
         "error reading the required 5 or 6 regression parameters <lower inversion> <upper inversion> <tolerance> "
         "<overlap> <clusterrange> [<lapse rate above upper inversion>] for interpolation of temperature",
         nullptr},
        {"two lapse-rate values", "[temperature]\n12\nstations.txt\n-0.0065 1200\n" + tail, 49,
         "error reading the required parameter \"lapse rate\" and/or optional parameters inversion_hight and fix "
         "upper lapse rate for interpolation of temperature",
         nullptr},
        {"write code no number", "[temperature]\n" + stations + "result.asc\ncode\n", 17,
         "error in control file, grid write code for result grid in ; temperaturenot found! [temperature] line 5 "
         "(result code) holds \"code\" where a number belongs; accepted: write code",
         nullptr},
        {"section ends early", "[temperature]\n" + stations + "result.asc\n0\n1.0\n", 17,
         "error in control file, name of the statistic result file in ; temperaturenot found!", nullptr},
        {"nodata bound -9999", "[temperature]\n" + stations + tailWith("-9999", "2", "50000") + "0\n", 17,
         "error in control file, nodata value in temperature: -9999 is no positive bound N below 2^53 (values outside "
         "[-N, N] "
         "are missing)",
         nullptr},
        {"nodata bound 0", "[temperature]\n" + stations + tailWith("0", "2", "50000") + "0\n", 17,
         "error in control file, nodata value in temperature: 0 is no positive bound N below 2^53 (values outside [-N, "
         "N] are "
         "missing)",
         nullptr},
        {"eleven scenario grids", "[temperature]\n" + stations + tailWith("999", "2", "50000") + scenarioNames, 17,
         "error in control file: scenario grid for month 12 in temperature not found!\nThere have to be exactly 12 "
         "filenames after the sceario application mode\nreferring to each of the 12 months if using scenario method "
         "5.\nHowever, if methods 0..4 are used, NO FILENAMES are allowed there\n (for backwards compatibility "
         "reasons)",
         nullptr},
        {"scenario row one value short",
         "[temperature]\n" + stations + tailWith("999", "2", "50000") +
             "1\n1\n1\n500 600 1 2 3 4 5 6 7 8 9 10 11\n"
             "1 2 3\n",
         48, "error! scenario-data row 1, column 14 in temperature: read error!", nullptr},
        {"method 13", "[temperature]\n13\nstations.txt\nnone\n" + tail, 53,
         "error! interpolation method has to range from 1..12 (here: 13)\n", nullptr},
        // The method is refused before the lines it would decide on are read.
        {"method 0 before an empty station line", "[temperature]\n0\n\nnone\n" + tail, 53,
         "error! interpolation method has to range from 1..12 (here: 0)\n", nullptr},
        {"no RelCellArea", "[temperature]\n" + stations + tail, 74,
         "\n-----------------------------------------------------------\nKorvo-NUB no longer works without a "
         "RelCellArea-Grid.\nIf this message appears, then something is wrong with the code,\nso please contact the "
         "author.\n-----------------------------------------------------------\n\n",
         removeGrid("RelCellArea")},
        {"no CoordY", "[temperature]\n" + stations + tail, 33,
         "\n---------------- !!! ERROR !!!  --------------------------\nCoordY not found in memory,\nThese data are "
         "needed within temperature \nif they are interpolated data, please specify an interpolator for\nCoordY in "
         "the control file or read it in as a standardfile,\n"
         "-----------------------------------------------------------\n",
         removeGrid("CoordY")},
        {"two files with different station counts", "[temperature]\n6\nstations.txt\nsecond.txt\nnone\n" + tail, 73,
         "\n------- Error 73 in Interpolation input data ---------\nmeteorological station files <dir>/second.txt "
         "\nand <dir>/stations.txt contain a different number of stations \n(2 and 3, resp.)\nthese data has to be "
         "identical in both files for interpolation method 6\n------- Program terminated due to input data error "
         "---------\n\n",
         [differentCount](MeteoModel& model) { model.write("second.txt", differentCount); }},
        {"two files with a moved station", "[temperature]\n8\nstations.txt\nsecond.txt\nnone\n" + tail, 73,
         "\n------- Error 73 in Interpolation input data ---------\nAltitude and/or coordinates of station 2 are "
         "different in\nmeteorological station files <dir>/second.txt\nH: 800,\tX: 1500\tY: 1501\nand\n"
         "<dir>/stations.txt\nH: 800,\tX: 1500\tY: 1500\nThese data has to be identical in both files for "
         "interpolation method 6\n------- Program terminated due to input data error ---------\n\n",
         [movedStation](MeteoModel& model) { model.write("second.txt", movedStation); }},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        MeteoModel model;
        writeInputs(model);
        // A nullptr in the table becomes an empty std::function, which tests false and is skipped.
        if (c.prepare) c.prepare(model);
        // Stays 0 if neither branch yields a code; 0 matches none of the expected codes.
        int code = 0;
        if (c.control.empty()) {
            // The path is passed on without the file having been written, which is how the missing
            // control file comes about.
            code = thrownCode([&] {
                Interpolator m(model.diag.stream(), "temperature", model.path("run.ctl.intern"), 6, model.settings,
                               nullptr, 0);
            });
        } else {
            // The interpolator is built directly at entry 6 rather than through model.create, so
            // that the place to look for leftovers is fixed beforehand.
            const std::string control = model.write("run.ctl.intern", c.control);
            code = thrownCode(
                [&] { Interpolator m(model.diag.stream(), "temperature", control, 6, model.settings, nullptr, 0); });
        }
        EXPECT_EQ(code, c.code);
        // The directory differs from model to model, so the expected text can be completed only
        // here.
        const std::string expected = korvo_test::replacedAll(c.fatal, "<dir>", model.directory.path());
        EXPECT_EQ(model.entries(0), std::vector<std::string>{MeteoModel::inFile(expected)});
        // When a constructor throws, C++ does not run the destructor of that object. An
        // interpolator that has already registered its result grid must therefore undo this itself
        // on the way out, or the table would keep a name and a pointer to a grid that is gone.
        EXPECT_TRUE(model.table().entry(6).gridName.empty()) << "nothing left registered";
        EXPECT_EQ(model.table().entry(6).grid, nullptr);
    }
}

// A caller may name an entry that is already in use. The construction must refuse it and must
// leave the owner's entry as it was.
TEST(MeteoSection, OwnEntryMustBeFree) {
    MeteoModel model;
    writeInputs(model);
    // The name alone marks an entry as taken; no grid is attached here.
    model.table().entry(6).gridName = "precipitation";
    const std::string control =
        model.write("run.ctl.intern", "[temperature]\n1\nstations.txt\nnone\n" + tailWith("999", "2", "50000") + "0\n");
    const int code =
        thrownCode([&] { Interpolator m(model.diag.stream(), "temperature", control, 6, model.settings, nullptr, 0); });
    EXPECT_EQ(code, 12);
    EXPECT_EQ(model.entries(0),
              std::vector<std::string>{"grid-table entry 6 for the result grid of temperature is not free"});
    // The clean-up after the failure must not release an entry the interpolator never acquired.
    EXPECT_EQ(model.table().entry(6).gridName, "precipitation");
}

// Methods 6 and 8 compare the stations of their two files one by one; files
// with the same stations pass on to the start search in both files.
TEST(MeteoSection, TwoFilesWithTheSameStations) {
    MeteoModel model;
    writeInputs(model);
    // Method 6 reads two station lines before its third input line; the second one also carries
    // the AdditionalColumns setting, which must not become part of the file name.
    const int code = model.create("[temperature]\n6\nstations.txt\nsecond.txt AdditionalColumns=0\nnone\n" +
                                  tailWith("999", "2", "50000") + "0\n");
    // Only the station comparison is of interest here, so any result other than its code 73 will
    // do.
    EXPECT_NE(code, 73);
    const std::vector<std::string> progress = model.entries(4);
    int searches = 0;
    // rfind with position 0 can match at the start only, so this is a prefix test; the file name
    // that ends the entry is left open.
    for (const std::string& entry : progress)
        if (entry.rfind("looking for starting date 1.1.2020 for temperature in ", 0) == 0) ++searches;
    // One search per station file: a second search shows that the comparison was passed and that
    // the second file is positioned as well.
    EXPECT_EQ(searches, 2);
}

// The monthly scenario grid takes the first free grid-table entry, not
// simply the one after the result grid.
TEST(MeteoSection, ScenarioGridTakesAFreeEntry) {
    MeteoModel model;
    korvo_test::WorkingDir inside(model.directory.path());  // the grid reader's model log
    writeInputs(model);
    std::string names;
    for (int month = 1; month <= 12; ++month) {
        const std::string name = "scenario" + std::to_string(month) + ".asc";
        // Three columns, two rows and 1000 m cells, like the model's grids. The upper left cell
        // holds the number of the month and the other cells 1, so that cell tells which month's
        // file was loaded.
        model.write(name, "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1000\nnodata_value -9999\n" +
                              std::to_string(month) + " 1 1\n1 1 1\n");
        names += name + "\n";
    }
    TestGrid other(kRows, kColumns, 0.0);
    // Occupies the entry right behind the result grid, so the scenario grid has to move on to 8.
    model.table().entry(7).gridName = "other";
    model.table().entry(7).grid = other.grid();
    ASSERT_EQ(model.create("[temperature]\n1\nstations.txt\nnone\n" + tailWith("999", "2", "50000") + "1\n5\n" + names),
              0);
    Interpolator& m = model.last();
    EXPECT_EQ(m.getOwnIndex(), 6);
    EXPECT_EQ(m.grids().scenarioGridIndex, 8);
    EXPECT_EQ(model.table().entry(8).gridName, "scenariogrid_temperature");
    // Table and interpolator must share one grid, so the pointers are compared.
    EXPECT_EQ(model.table().entry(8).grid, m.grids().scenarioGrid);
    // The start date 1 January 2020 selects the first file; February's would give 2 here.
    EXPECT_EQ(m.grids().scenarioGrid[1][1], 1);  // January
    EXPECT_EQ(model.table().entry(7).gridName, "other");
    model.interpolators.clear();
    EXPECT_TRUE(model.table().entry(8).gridName.empty());
    // Clearing must release entries 6 and 8 and pass over 7 between them, so releasing by range
    // would be wrong.
    EXPECT_EQ(model.table().entry(7).grid, other.grid());
}
