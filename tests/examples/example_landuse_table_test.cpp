// The land-use table of the example catchment's control file, read as a run reads
// it: it must cover every code of the example's land-use grid, and its curves
// must place their fix points inside the year over the whole elevation range.

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "controlfile/table_reader_support.h"
#include "landuse/landuse_entry.h"

namespace {

std::string exampleFile(const std::string& name) {
    std::string dir = KORVO_TEST_DATA_DIR;
    // Cuts the last 11 characters without comparing them, so the path must end in "/tests/data".
    dir.erase(dir.size() - std::string("/tests/data").size());
    return dir + "/examples/catchment/" + name;
}

// The cell values of a text grid (after its six header lines), nodata left out.
std::vector<double> cellValues(const std::string& name) {
    std::ifstream in(exampleFile(name));
    EXPECT_TRUE(in.is_open()) << name;
    std::string word;
    // Six header lines of a keyword and a value make 12 words.
    for (int k = 0; k < 12; ++k) in >> word;
    std::vector<double> values;
    double value = 0;
    while (in >> value)
        if (value > -9999) values.push_back(value);
    return values;
}

}  // namespace

TEST(ExampleLanduseTable, CoversTheLandUseGridAndEvaluatesOverTheWholeYear) {
    std::ifstream in(exampleFile("catchment.ctl"));
    ASSERT_TRUE(in.is_open());
    InternFileReader file(std::string(std::istreambuf_iterator<char>(in), {}));
    // Starts empty so that the table can be filled inside the try block and outlive it. The
    // deleter also runs when an assertion leaves the test early.
    std::unique_ptr<LanduseEntry[], void (*)(LanduseEntry*)> table(nullptr, deleteLanduseTable);
    try {
        table.reset(readLanduseTable(file.cursor, 1));
    } catch (int code) {
        // The reader reports a bad table by throwing its exit code as an int; FAIL then leaves the
        // test, so the empty table is never indexed.
        FAIL() << "exit " << code << "\n" << file.console();
    }
    // Element 0 carries the number of entries in its code field, and the entries follow from 1:
    // with a count of 3 they are table[1] to table[3].
    const int count = table[0].code;
    std::set<int> codes;
    for (int i = 1; i <= count; ++i) codes.insert(table[i].getCode());
    const std::vector<double> landuse = cellValues("landuse.asc");
    ASSERT_FALSE(landuse.empty());
    // The set reduces the grid to its distinct codes, so a missing entry is reported once and not
    // for every cell.
    for (double code : std::set<double>(landuse.begin(), landuse.end()))
        EXPECT_EQ(codes.count(static_cast<int>(code)), 1u) << "land-use code " << code << " has no entry";

    const std::vector<double> elevations = cellValues("elevation.asc");
    ASSERT_FALSE(elevations.empty());
    // Only the two extreme elevations are evaluated below. The assertion above matters here, as an
    // empty list would give iterators that can't be dereferenced.
    const auto [lowest, highest] = std::minmax_element(elevations.begin(), elevations.end());
    for (int i = 1; i <= count; ++i) {
        LanduseEntry& entry = table[i];
        for (double z : {*lowest, *highest}) {
            // Day 366 covers the last day of a leap year.
            for (int day = 1; day <= 366; ++day) {
                try {
                    for (LanduseCurve curve : {LanduseCurve::Rsc, LanduseCurve::RsInterception,
                                               LanduseCurve::RsEvaporation, LanduseCurve::Z0, LanduseCurve::LAI,
                                               LanduseCurve::VCF, LanduseCurve::RootDepth, LanduseCurve::Albedo}) {
                        const double value = entry.curveAtDay(curve, *file.diag.stream(), day, z, 1, 1, 1);
                        EXPECT_GE(value, 0.0) << entry.getName() << " day " << day;
                    }
                } catch (int code) {
                    ADD_FAILURE() << entry.getName() << " at " << z << " m, day " << day << ": exit " << code << "\n"
                                  << file.console();
                    // Leaves the day loop only, so a curve that throws is reported once per entry
                    // and elevation and the remaining combinations still run.
                    break;
                }
            }
        }
    }
}
