// The bundled example catchment run by the korvo executable over its first
// three days: the run ends normally, and the forcing grids of the last day
// agree at a few cells with values computed here from the station files
// alone: inverse distance weighting of precipitation, the nearest station's
// wind speed, and for temperature the least-squares line over elevation plus
// the least-squares plane in x and y through what the line leaves (no
// inversion layer is configured, so one line serves every elevation); and
// the potential evapotranspiration that the example computes from them.
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "../support/korvo_process.h"
#include "../support/steps_searches.h"
#include "../support/test_files.h"
#include "example_copy.h"

namespace {

using korvo_test::readFile;

constexpr double kXll = 600000.0, kYll = 5200000.0, kCellSize = 100.0;
constexpr int kRows = 50;

struct Stations {
    std::vector<double> z, x, y, values;  // station 0..4
};

// Header and the row of `day` (January 2020) of a station file of the example.
Stations readStations(const std::string& file, int day) {
    Stations s;
    std::istringstream in(readFile(kExample + "/" + file));
    std::string line;
    std::getline(in, line);
    for (std::vector<double>* header : {&s.z, &s.x, &s.y}) {
        std::getline(in, line);
        std::istringstream fields(line.substr(line.find("HH") + 2));
        for (double v; fields >> v;) header->push_back(v);
    }
    std::getline(in, line);  // names
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int year = 0, month = 0, d = 0, hour = 0;
        fields >> year >> month >> d >> hour;
        if (year == 2020 && month == 1 && d == day) {
            for (double v; fields >> v;) s.values.push_back(v);
            break;
        }
    }
    return s;
}

// Cell (row, col) of a text grid written by the run.
double cell(const std::string& grid, int row, int col) {
    std::istringstream in(grid);
    std::string word;
    for (int k = 0; k < 12; ++k) in >> word;
    double value = 0.0;
    for (int i = 0; i < (row - 1) * 60 + col; ++i) in >> value;
    return value;
}

double centreX(int col) { return kXll + (col - 0.5) * kCellSize; }
double centreY(int row) { return kYll + (kRows - row + 0.5) * kCellSize; }

struct Cell {
    int row, col;
};
// The outlet, the lake shore, the upper main valley and the eastern ridge.
const Cell kCells[] = {{46, 30}, {25, 16}, {8, 31}, {26, 55}, {33, 44}};

}  // namespace

TEST(ExampleCatchment, FirstThreeDaysGiveTheForcingOfTheStations) {
    korvo_test::TempDir dir;
    korvo_test::copyExampleForThreeDays(dir);

    const korvo_test::Outcome run = korvo_test::runKorvo(dir.path(), "catchment.ctl");
    ASSERT_EQ(run.status, 0) << run.console;

    const std::string precipitation = readFile(dir.file("output/precipitation.asc"));
    const std::string wind = readFile(dir.file("output/wind.asc"));
    const std::string temperature = readFile(dir.file("output/temperature.asc"));
    const std::string elevation = readFile(kExample + "/elevation.asc");
    const Stations p = readStations("precipitation.txt", 3);
    const Stations w = readStations("wind.txt", 3);
    const Stations t = readStations("temperature.txt", 3);
    ASSERT_EQ(p.values.size(), 5u);
    ASSERT_EQ(w.values.size(), 5u);
    ASSERT_EQ(t.values.size(), 5u);

    // Least-squares line of temperature over elevation [K/m]: the stations
    // follow the lapse rate of the generator.
    double mz = 0, mt = 0, mx = 0, my = 0;
    for (std::size_t i = 0; i < 5; ++i) mz += t.z[i] / 5, mt += t.values[i] / 5, mx += t.x[i] / 5, my += t.y[i] / 5;
    double szt = 0, szz = 0;
    for (std::size_t i = 0; i < 5; ++i) szt += (t.z[i] - mz) * (t.values[i] - mt), szz += (t.z[i] - mz) * (t.z[i] - mz);
    const double lapse = szt / szz;
    EXPECT_NEAR(lapse, -0.0065, 0.001);
    // Plane r = px (x - mx) + py (y - my) through the residuals of the line
    // (they have mean 0), by the 2 x 2 normal equations about the mean.
    double sxx = 0, sxy = 0, syy = 0, sxr = 0, syr = 0;
    for (std::size_t i = 0; i < 5; ++i) {
        const double dx = t.x[i] - mx, dy = t.y[i] - my;
        const double r = t.values[i] - (mt + lapse * (t.z[i] - mz));
        sxx += dx * dx, sxy += dx * dy, syy += dy * dy, sxr += dx * r, syr += dy * r;
    }
    const double det = sxx * syy - sxy * sxy;
    const double px = (sxr * syy - syr * sxy) / det, py = (syr * sxx - sxr * sxy) / det;

    for (const Cell& c : kCells) {
        const double x = centreX(c.col), y = centreY(c.row);
        double weights = 0, sum = 0, nearest = 1e300, nearestValue = 0;
        for (std::size_t i = 0; i < 5; ++i) {
            const double d2 = (p.x[i] - x) * (p.x[i] - x) + (p.y[i] - y) * (p.y[i] - y);
            if (p.values[i] > -999) weights += 1 / d2, sum += p.values[i] / d2;
            if (d2 < nearest && w.values[i] > -999) nearest = d2, nearestValue = w.values[i];
        }
        const std::string at = "cell " + std::to_string(c.row) + "," + std::to_string(c.col);
        EXPECT_NEAR(cell(precipitation, c.row, c.col), sum / weights, 1e-4 * (1 + sum / weights)) << at;
        EXPECT_NEAR(cell(wind, c.row, c.col), nearestValue, 1e-6) << at;
        const double z = cell(elevation, c.row, c.col);
        const double fitted = mt + lapse * (z - mz) + px * (x - mx) + py * (y - my);
        EXPECT_NEAR(cell(temperature, c.row, c.col), fitted, 1e-3) << at;
    }
    // Outside the catchment every grid holds nodata.
    EXPECT_EQ(cell(precipitation, 1, 1), -9999.0);
    EXPECT_EQ(cell(temperature, 1, 1), -9999.0);

    // The point output holds the day's grids at the station cells: behind
    // its three header lines, the row of the last day has the temperature
    // of the five stations, then their precipitation, their snow storage and
    // their relative soil moisture.
    std::istringstream table(readFile(dir.file("output/stations.txt")));
    std::string line;
    std::getline(table, line);
    EXPECT_EQ(
        line,
        "YY\tMM\tDD\tHH\tT/29/45\tT/17/26\tT/50/17\tT/37/11\tT/55/26\tP/29/45\tP/17/26\tP/50/17\tP/37/11\tP/55/26\t"
        "S/29/45\tS/17/26\tS/50/17\tS/37/11\tS/55/26\tSB/29/45\tSB/17/26\tSB/50/17\tSB/37/11\tSB/55/26");
    for (int row = 2; row <= 6; ++row) std::getline(table, line);
    std::istringstream day3(line);
    int date[4] = {};
    for (int& part : date) day3 >> part;
    EXPECT_EQ(date[2], 3);
    const Cell stations[] = {{45, 29}, {26, 17}, {17, 50}, {11, 37}, {26, 55}};
    const std::string snow = readFile(dir.file("output/snow_storage.asc"));
    for (const std::string* grid : {&temperature, &precipitation, &snow}) {
        for (const Cell& c : stations) {
            double value = -1;
            day3 >> value;
            EXPECT_NEAR(value, cell(*grid, c.row, c.col), 1e-5 * (1 + std::fabs(value))) << c.row << "," << c.col;
        }
    }
    for (const Cell& c : stations) {
        double soilMoisture = -1;
        day3 >> soilMoisture;
        EXPECT_GT(soilMoisture, 0.0) << c.row << "," << c.col;
        EXPECT_LE(soilMoisture, 1.0) << c.row << "," << c.col;
    }

    // Potential evapotranspiration by Penman-Monteith on a January day:
    // transpiration and soil evaporation of a few tenths of a millimetre,
    // the soil's share within the total, nodata outside.
    const std::string etp = readFile(dir.file("output/etp.asc"));
    const std::string evaporation = readFile(dir.file("output/evap.asc"));
    for (const Cell& c : kCells) {
        const std::string at = "cell " + std::to_string(c.row) + "," + std::to_string(c.col);
        EXPECT_GT(cell(etp, c.row, c.col), 0.0) << at;
        EXPECT_LT(cell(etp, c.row, c.col), 2.0) << at;
        EXPECT_GE(cell(evaporation, c.row, c.col), 0.0) << at;
        EXPECT_LE(cell(evaporation, c.row, c.col), cell(etp, c.row, c.col)) << at;
    }
    EXPECT_EQ(cell(etp, 1, 1), -9999.0);
    const std::string statistic = readFile(dir.file("output/etp_stat.txt"));
    EXPECT_NE(statistic.find("pot_transpiration0(Penman/Monteith)_"), std::string::npos);
    EXPECT_NE(statistic.find("2020\t 1\t 3\t24\t"), std::string::npos) << statistic;
}

// The data assimilation replaces the snow storage by the snow survey of
// 15 February early in that day's step: at the station cells the point
// output of that day shows the survey's value, less what melted or
// evaporated within the day, where the day before it showed the model's.
TEST(ExampleCatchment, SnowSurveyReplacesTheSnowStorage) {
    korvo_test::TempDir dir;
    korvo_test::copyExample(dir);
    std::string control = readFile(dir.file("catchment.ctl"));
    const std::string year = "31     end day\n12     end month";
    ASSERT_NE(control.find(year), std::string::npos);
    control.replace(control.find(year), year.size(), "15     end day\n2      end month");
    korvo_test::writeFile(dir.file("catchment.ctl"), control);
    const korvo_test::Outcome run = korvo_test::runKorvo(dir.path(), "catchment.ctl");
    ASSERT_EQ(run.status, 0) << run.console;

    // The rows of 14 and 15 February: the snow storage of the five stations
    // behind the date, temperature and precipitation.
    std::istringstream table(readFile(dir.file("output/stations.txt")));
    std::string line, before, after;
    while (std::getline(table, line)) {
        if (line.rfind("2020\t2\t14\t", 0) == 0) before = line;
        if (line.rfind("2020\t2\t15\t", 0) == 0) after = line;
    }
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    const auto snowAt = [](const std::string& row) {
        std::istringstream fields(row);
        std::vector<double> values;
        for (double v; fields >> v;) values.push_back(v);
        return std::vector<double>(values.begin() + 14, values.begin() + 19);
    };
    const std::vector<double> model = snowAt(before), assimilated = snowAt(after);
    ASSERT_EQ(assimilated.size(), 5u);
    const std::string survey = readFile(kExample + "/snow_survey.asc");
    const Cell stations[] = {{45, 29}, {26, 17}, {17, 50}, {11, 37}, {26, 55}};
    int changed = 0;
    for (std::size_t i = 0; i < 5; ++i) {
        const double surveyed = cell(survey, stations[i].row, stations[i].col);
        EXPECT_LE(assimilated[i], surveyed + 1e-9) << i;
        EXPECT_GT(assimilated[i], surveyed - 1.0) << i;
        changed += std::fabs(model[i] - surveyed) > 5.0;
    }
    // Ridge and Northslope had far less snow than the survey found.
    EXPECT_GE(changed, 2);
}

// Every part of the example binds the grids it reads from the others in the
// application's connect stage: through the snow survey of 15 February, no
// step searches the grid table by name.
TEST(ExampleCatchment, SearchesNoGridByNameInTheSteps) {
    korvo_test::TempDir dir;
    korvo_test::copyExample(dir);
    korvo_test::applyChanges(
        dir, {{"catchment.ctl", "31     end day\n12     end month", "16     end day\n2      end month"}});
    EXPECT_EQ(korvo_test::gridSearchesInTheSteps(dir.path(), "catchment.ctl"), 0);
}

// The sums over the vegetation period read the start, stop and duration of
// the period, which the control-file reader makes in the connect stage only
// when an output asks for them: they are bound in that stage as well, so the
// steps search nothing by name, and the sums are those of the first steps'
// look-up. Here the real evapotranspiration sums its vegetation period
// (write code 1023), written on day 46 (15 February).
TEST(ExampleCatchment, VegetationPeriodSumsSearchNoGridByNameInTheSteps) {
    korvo_test::TempDir dir;
    korvo_test::copyExample(dir);
    korvo_test::applyChanges(
        dir,
        {{"catchment.ctl", "31     end day\n12     end month", "16     end day\n2      end month"},
         {"catchment.ctl", "23     write code: real evapotranspiration", "1023   write code: real evapotranspiration"},
         {"catchment.ctl", "10 crop { method = VariableDayCount;",
          "10 crop { method = VariableDayCount; JDVegetationWriteForBalance = 46;"}});
    EXPECT_EQ(korvo_test::gridSearchesInTheSteps(dir.path(), "catchment.ctl"), 0);

    const std::string sums = readFile(dir.file("output/etr_0020_vegper.sum"));
    std::istringstream in(sums);
    std::string word;
    for (int k = 0; k < 12; ++k) in >> word;
    int cells = 0;
    double total = 0.0;
    for (double value; in >> value;)
        if (value != -9999.0) ++cells, total += value;
    // As the look-up at the first step gave them [mm]: 0 where the land
    // use has begun no vegetation period yet.
    EXPECT_EQ(cells, 1283);
    EXPECT_NEAR(total, 14308.22713, 1e-4);
    const double expected[] = {0.0, 11.3236, 14.0261, 0.0, 13.2902};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(cell(sums, kCells[i].row, kCells[i].col), expected[i], 1e-9) << i;
}
