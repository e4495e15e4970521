// Checks the committed example catchment as plain text, independent of Korvo's
// readers: what a control file built on the example relies on.

#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// KORVO_TEST_DATA_DIR is <source>/tests/data; the example lies in <source>/examples.
std::string exampleDir() {
    // Turns "/src/tests/data" into "/src/examples/catchment/". The closing slash lets the readers
    // append a bare file name.
    std::string dir = KORVO_TEST_DATA_DIR;
    const std::string tail = "/tests/data";
    // The length is tested first because the subtraction is unsigned and would wrap for a shorter
    // path. A path with another ending is kept whole.
    if (dir.size() >= tail.size() && dir.compare(dir.size() - tail.size(), tail.size(), tail) == 0)
        dir.erase(dir.size() - tail.size());
    return dir + "/examples/catchment/";
}

const std::string kExampleDir = exampleDir();
// Compared with == throughout: -9999 has an exact double form, so the parsed text gives the same
// value.
constexpr double kMissing = -9999.0;

// keywords and header run in parallel. Both stay shorter than six when the header can't be parsed,
// so tests assert the header size before indexing it.
struct TextGrid {
    std::vector<std::string> keywords;
    std::vector<double> header;  // ncols, nrows, xllcorner, yllcorner, cellsize, nodata
    std::vector<double> cells;   // row by row from the north
};

TextGrid readTextGrid(const std::string& name) {
    TextGrid grid;
    std::ifstream in(kExampleDir + name);
    EXPECT_TRUE(in.is_open()) << name;
    std::string keyword;
    double value = 0;
    // k is tested before the extraction, so the first cell is never taken for a seventh keyword. A
    // malformed pair leaves the stream failed, and the cell loop then reads nothing.
    for (int k = 0; k < 6 && in >> keyword >> value; ++k) {
        grid.keywords.push_back(keyword);
        grid.header.push_back(value);
    }
    while (in >> value) grid.cells.push_back(value);
    // The loop above ends on a failed read in either case; only running out of text sets eof,
    // while a stray word stops it earlier.
    EXPECT_TRUE(in.eof()) << name << ": a cell value that is not a number";
    return grid;
}

// Two indexes run through this: elevation, x, y and the inner vectors of values go by station,
// days and the outer vector of values by row.
struct StationFile {
    std::vector<double> elevation, x, y;
    std::vector<std::time_t> days;            // UTC midnight at the start of each row's date
    std::vector<std::vector<double>> values;  // per row, one value per station
};

// The numbers of a header line after its four date-column tokens.
std::vector<double> headerNumbers(const std::string& line) {
    // "YYYY MM DD HH 450 900" gives {450, 900}; the four leading tokens are dropped unread,
    // whatever they say.
    std::istringstream in(line);
    std::string token;
    for (int k = 0; k < 4; ++k) in >> token;
    std::vector<double> numbers;
    double value = 0;
    while (in >> value) numbers.push_back(value);
    EXPECT_TRUE(in.eof()) << "header line with a token that is not a number: " << line;
    return numbers;
}

StationFile readStationFile(const std::string& name) {
    StationFile file;
    std::ifstream in(kExampleDir + name);
    EXPECT_TRUE(in.is_open()) << name;
    std::string line;
    // The five header lines are known only by their order: title, elevation, x, y, names. Each
    // getline must stay in its place, or a later line is read as the wrong quantity.
    std::getline(in, line);  // free text
    std::getline(in, line);
    file.elevation = headerNumbers(line);
    std::getline(in, line);
    file.x = headerNumbers(line);
    std::getline(in, line);
    file.y = headerNumbers(line);
    std::getline(in, line);  // station names
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::tm date{};
        // Starting from 0 makes an empty or cut-off row fail the check for hour 24 below.
        int hour = 0;
        row >> date.tm_year >> date.tm_mon >> date.tm_mday >> hour;
        EXPECT_EQ(hour, 24) << name << ": " << line;
        // std::tm counts years from 1900 and months from 0, so 2020 2 15 becomes 120, 1, 15. The
        // hour is left out of the date, and timegm reads it as UTC, so no daylight-saving shift
        // enters.
        date.tm_year -= 1900;
        date.tm_mon -= 1;
        file.days.push_back(timegm(&date));
        std::vector<double> values;
        double value = 0;
        while (row >> value) values.push_back(value);
        EXPECT_TRUE(row.eof()) << name << ": " << line;
        file.values.push_back(values);
    }
    return file;
}

TEST(ExampleCatchment, GridsShareGeometryAndCatchmentCells) {
    const TextGrid dem = readTextGrid("elevation.asc");
    // The zone-grid header reader recognises text grids by a leading lower-case "ncol".
    EXPECT_EQ(dem.keywords,
              (std::vector<std::string>{"ncols", "nrows", "xllcorner", "yllcorner", "cellsize", "nodata_value"}));
    ASSERT_EQ(dem.header.size(), 6u);
    EXPECT_EQ(dem.header[5], kMissing);
    // Asserted because the other grids are compared with these cells by index; 60 columns and 50
    // rows need 3000 cells.
    ASSERT_EQ(dem.cells.size(), static_cast<size_t>(dem.header[0] * dem.header[1]));
    int catchmentCells = 0;
    for (double z : dem.cells) {
        if (z == kMissing) continue;
        ++catchmentCells;
        EXPECT_GE(z, 300.0);
        EXPECT_LE(z, 1700.0);
    }
    // Without this a grid of almost nothing but nodata would pass, as the range checks skip such
    // cells.
    EXPECT_GT(catchmentCells, 500);

    struct Case {
        const char* file;
        std::set<int> codes;  // each occurs, and no other
    };
    const Case cases[] = {
        {"subbasins.asc", {1, 2, 3, 4}},
        {"soil.asc", {1, 2, 3}},
        {"landuse.asc", {10, 20, 30, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const TextGrid grid = readTextGrid(c.file);
        EXPECT_EQ(grid.keywords, dem.keywords);
        EXPECT_EQ(grid.header, dem.header);
        ASSERT_EQ(grid.cells.size(), dem.cells.size());
        std::set<int> found;
        for (size_t k = 0; k < grid.cells.size(); ++k) {
            // Both must be missing or both hold a value. The assertion ends the whole test at the
            // first mismatch, so one shifted grid doesn't report thousands of cells.
            ASSERT_EQ(grid.cells[k] == kMissing, dem.cells[k] == kMissing) << "cell " << k;
            if (grid.cells[k] == kMissing) continue;
            const int code = static_cast<int>(grid.cells[k]);
            // The cast truncates, so a cell of 2.5 becomes 2 and fails here.
            EXPECT_EQ(code, grid.cells[k]) << "cell " << k;
            EXPECT_EQ(c.codes.count(code), 1u) << "cell " << k << " holds " << code;
            found.insert(code);
        }
        // Catches a listed code that occurs in no cell; the count above catches the opposite, a
        // cell with an unlisted code.
        EXPECT_EQ(found, c.codes);
    }
}

TEST(ExampleCatchment, StationFilesHoldFiveStationsForEveryDayOf2020) {
    const TextGrid dem = readTextGrid("elevation.asc");
    ASSERT_EQ(dem.header.size(), 6u);
    // Outer edge from the lower-left corner: 600000 + 60 columns * 100 m = 606000.
    const double east = dem.header[2] + dem.header[0] * dem.header[4];
    const double north = dem.header[3] + dem.header[1] * dem.header[4];
    std::tm first{};
    first.tm_year = 2020 - 1900;
    // The zeroed month already means January, but day 0 would normalise to 31 December 2019.
    first.tm_mday = 1;
    const std::time_t start = timegm(&first);

    struct Case {
        const char* file;
        double low, high;  // plausible daily values
    };
    const Case cases[] = {
        {"temperature.txt", -35.0, 40.0}, {"precipitation.txt", 0.0, 200.0}, {"radiation.txt", 0.0, 450.0},
        {"humidity.txt", 5.0, 100.0},     {"wind.txt", 0.0, 40.0},
    };
    StationFile reference;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const StationFile file = readStationFile(c.file);
        ASSERT_EQ(file.elevation.size(), 5u);
        // The first file in the list sets the station geometry and matches itself; the later files
        // must repeat it exactly.
        if (reference.x.empty()) reference = file;
        EXPECT_EQ(file.elevation, reference.elevation);
        EXPECT_EQ(file.x, reference.x);
        EXPECT_EQ(file.y, reference.y);
        for (size_t s = 0; s < 5; ++s) {
            EXPECT_GT(file.x[s], dem.header[2]);
            EXPECT_LT(file.x[s], east);
            EXPECT_GT(file.y[s], dem.header[3]);
            EXPECT_LT(file.y[s], north);
        }

        ASSERT_EQ(file.days.size(), 366u);
        int missing = 0;
        for (size_t d = 0; d < file.days.size(); ++d) {
            // Checks each row by its position: row 32 (d = 31) must lie 2678400 s after the start,
            // 1 February. A skipped, doubled or swapped day therefore shows up.
            EXPECT_EQ(file.days[d], start + static_cast<std::time_t>(d) * 86400) << "row " << d + 1;
            ASSERT_EQ(file.values[d].size(), 5u) << "row " << d + 1;
            int missingToday = 0;
            for (double v : file.values[d]) {
                // Must come before the range checks, since -9999 lies below every lower limit.
                if (v == kMissing) {
                    ++missingToday;
                    continue;
                }
                EXPECT_GE(v, c.low) << "row " << d + 1;
                EXPECT_LE(v, c.high) << "row " << d + 1;
            }
            EXPECT_LT(missingToday, 5) << "row " << d + 1 << " has no value";
            missing += missingToday;
        }
        // Each file must contain gaps, but only 1 to 19 among its 366 * 5 = 1830 values.
        EXPECT_GT(missing, 0);
        EXPECT_LT(missing, 20);
    }
}

// The stations are listed from the lowest up; it is colder and wetter higher up.
TEST(ExampleCatchment, WeatherFollowsStationElevation) {
    const StationFile temperature = readStationFile("temperature.txt");
    const StationFile precipitation = readStationFile("precipitation.txt");
    ASSERT_EQ(temperature.elevation.size(), 5u);
    ASSERT_EQ(precipitation.elevation.size(), 5u);
    // Averages the days that have a value. The row length is tested because the reader accepts
    // rows of any length, and a station with no value yields kMissing instead of a division by
    // zero.
    auto meanOf = [](const StationFile& file, size_t station) {
        double sum = 0;
        int count = 0;
        for (const auto& row : file.values) {
            if (row.size() > station && row[station] != kMissing) {
                sum += row[station];
                ++count;
            }
        }
        return count > 0 ? sum / count : kMissing;
    };
    // Starts at 1 because each station is compared with the one below it; equal neighbours fail
    // too.
    for (size_t s = 1; s < 5; ++s) {
        SCOPED_TRACE(s);
        EXPECT_GT(temperature.elevation[s], temperature.elevation[s - 1]);
        EXPECT_LT(meanOf(temperature, s), meanOf(temperature, s - 1));
        EXPECT_GT(meanOf(precipitation, s), meanOf(precipitation, s - 1));
    }
}

}  // namespace
