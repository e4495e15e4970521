// Grids as netCDF files: the names of file and variable, the layout the
// writer gives a time series, reading records back exactly, files of other
// layouts (rows from the south, stored row by row, scaled values, other
// dimension names) and the failures of both directions.
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <iostream>
#include <netcdf>
#include <string>
#include <vector>

#include "framework/grids/netcdf_grid_reader.h"
#include "framework/grids/netcdf_grid_writer.h"
#include "framework/grids/netcdf_names.h"
#include "grid_output_fixture.h"
#include "support/test_files.h"

namespace {

using netCDF::NcFile;

std::vector<double> doubles(const netCDF::NcVar& variable) {
    std::size_t count = 1;
    for (const netCDF::NcDim& dim : variable.getDims()) count *= dim.getSize();
    std::vector<double> values(count);
    variable.getVar(values.data());
    return values;
}

// A file of one variable "v" with the dimensions (t, <first>, <second>),
// values stored in that order at record `record` (the records before it
// never written); a "y" coordinate when yValues is not empty, over the grid's
// two dimensions when yOverTheGrid.
struct FileLayout {
    std::string first, second;
    std::size_t firstSize, secondSize;
    std::vector<double> yValues;
    std::vector<double> stored;  // one record
    netCDF::NcType::ncType type = netCDF::NcType::nc_DOUBLE;
    std::size_t record = 0;
    bool yOverTheGrid = false;
};

// A record of the fixture's model grid stored as (x, y), rows from the north.
std::vector<double> north() { return {1, 5, 2, 6, 3, 7, 4, 8}; }

// Attributes of "v" as doubles; a "_FillValue" takes the variable's type, as
// the library requires.
void writeLayout(const std::string& path, const FileLayout& layout,
                 const std::vector<std::pair<std::string, double>>& attributes = {}) {
    NcFile file(path, NcFile::replace, NcFile::nc4);
    const netCDF::NcDim t = file.addDim("t");
    const netCDF::NcDim a = file.addDim(layout.first, layout.firstSize);
    const netCDF::NcDim b = file.addDim(layout.second, layout.secondSize);
    if (!layout.yValues.empty()) {
        const std::vector<netCDF::NcDim> ydims =
            layout.yOverTheGrid    ? std::vector<netCDF::NcDim>{a, b}
            : layout.first == "y"  ? std::vector<netCDF::NcDim>{a}
            : layout.second == "y" ? std::vector<netCDF::NcDim>{b}
                                   : std::vector<netCDF::NcDim>{file.addDim("ny", layout.yValues.size())};
        file.addVar("y", netCDF::ncDouble, ydims).putVar(layout.yValues.data());
    }
    netCDF::NcVar v = file.addVar("v", netCDF::NcType(layout.type), std::vector<netCDF::NcDim>{t, a, b});
    for (const auto& [name, value] : attributes)
        v.putAtt(name, name == "_FillValue" ? v.getType() : netCDF::NcType(netCDF::ncDouble), value);
    v.putVar({layout.record, 0, 0}, {1, layout.firstSize, layout.secondSize}, layout.stored.data());
}

class NetcdfGridTest : public ::testing::Test {
protected:
    NetcdfGridTest() : part(diag.stream()) { part.run.output.InitialStateDirectory = part.directory.path() + "/"; }
    // Reads "name" through the grid reader into a new grid (freed with the test).
    Grid read(const std::string& name) {
        Grid grid = nullptr;
        part.readGrid(name, grid, GridReadOptions::newGrid());
        grids.push_back(grid);
        return grid;
    }
    // The grid's cells row by row from the north.
    static std::vector<double> cells(Grid grid) {
        std::vector<double> out;
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 4; ++c) out.push_back(grid[r][c]);
        return out;
    }
    ~NetcdfGridTest() override {
        for (Grid grid : grids) part.freeMatrix(grid, 1, 2, 1, 4);
        if (HasFailure()) std::cout << diag.console();
    }
    CapturedDiagnostics diag;
    OutputPart part;
    std::vector<Grid> grids;
};

}  // namespace

TEST(NetcdfNames, FileAndVariableOfAGridName) {
    struct Case {
        const char* grid;
        const char* file;
        const char* variable;
    };
    const Case cases[] = {
        {"out/soil.grd", "out/soil.grd.nc", "soil"},
        {"out/soil_moist-1.grd", "out/soil_moist-1.grd.nc", "soilmoist1"},
        {"c:\\run\\snow_cover.mit", "c:\\run\\snow_cover.mit.nc", "snowcover"},
        {"runoff", "runoff.nc", "runoff"},
        {"run.v2/temper_20200115.012", "run.v2/temper_20200115.012.nc", "temper20200115"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(deriveNetcdfFileName(c.grid), c.file);
        EXPECT_EQ(deriveNetcdfVariableName(c.grid), c.variable) << c.grid;
    }
}

TEST_F(NetcdfGridTest, ThreeStepsGiveOneTimeSeriesThatReadsBackExactly) {
    const std::vector<std::vector<double>> steps = {{0.1, 1.0 / 3, N, 1e-300, -2.5e10, 3.25, 7, 8.000000000000002},
                                                    {1, 2, 3, 4, 5, 6, 7, 8},
                                                    {-1, -2, N, N, 0, 0.5, 1e10, 42}};
    for (bool doublePrecision : {true, false}) {
        SCOPED_TRACE(doublePrecision ? "double" : "float");
        const std::string name = doublePrecision ? "temp_max.grd" : "temp_min.grd";
        const std::string variable = doublePrecision ? "tempmax" : "tempmin";
        for (const auto& values : steps)
            part.writeGrid(name, part.newGrid(values), GridWriteFormat::netcdf(doublePrecision));

        NcFile file(part.path(name + ".nc"), NcFile::read);
        EXPECT_EQ(file.getDim("x").getSize(), 4u);
        EXPECT_EQ(file.getDim("y").getSize(), 2u);
        EXPECT_TRUE(file.getDim("t").isUnlimited());
        EXPECT_EQ(doubles(file.getVar("t")), (std::vector<double>{0, 1, 2}));
        EXPECT_EQ(doubles(file.getVar("x")), (std::vector<double>{500, 600, 700, 800}));
        EXPECT_EQ(doubles(file.getVar("y")), (std::vector<double>{1100, 1000}));
        const netCDF::NcVar v = file.getVar(variable);
        EXPECT_EQ(v.getType(), doublePrecision ? netCDF::NcType(netCDF::ncDouble) : netCDF::NcType(netCDF::ncFloat));
        EXPECT_EQ(v.getDim(0).getName() + v.getDim(1).getName() + v.getDim(2).getName(), "txy");
        const netCDF::NcVarAtt missing = v.getAtt("missing_value");
        EXPECT_EQ(missing.getType(), netCDF::NcType(netCDF::ncDouble));
        double nodata = 0;
        missing.getValues(&nodata);
        EXPECT_EQ(nodata, N);
        bool shuffle = true, deflate = false;
        int level = 0;
        v.getCompressionParameters(shuffle, deflate, level);
        EXPECT_FALSE(shuffle);
        EXPECT_TRUE(deflate);
        EXPECT_EQ(level, 9);
        file.close();

        for (std::size_t k = 0; k < steps.size(); ++k) {
            const std::vector<double> back = cells(read(name + ".nc<" + variable + ">" + std::to_string(k)));
            for (std::size_t i = 0; i < back.size(); ++i) {
                const double expected = doublePrecision ? steps[k][i] : static_cast<float>(steps[k][i]);
                EXPECT_EQ(std::memcmp(&back[i], &expected, sizeof expected), 0) << k << " " << i;
            }
        }
    }
}

TEST_F(NetcdfGridTest, TheNextRunCreatesTheFileAnew) {
    Grid grid = part.newGrid({1, 2, 3, 4, 5, 6, 7, 8});
    part.writeGrid("runoff", grid, GridWriteFormat::netcdf(false));
    part.writeGrid("runoff", grid, GridWriteFormat::netcdf(false));
    OutputPart next(diag.stream());
    next.run.output.DefaultOutputDirectory = part.run.output.DefaultOutputDirectory;
    next.writeGrid("runoff", grid, GridWriteFormat::netcdf(false));
    EXPECT_EQ(NcFile(part.path("runoff.nc"), NcFile::read).getDim("t").getSize(), 1u);
}

TEST_F(NetcdfGridTest, CoordinatesAreTheLowerLeftCornersFromTheNorth) {
    NetcdfGridWriter writer(diag.stream());
    writer.xOrigin = 50;
    writer.yOrigin = 100;
    writer.cellSize = 10;
    const double values[] = {1, 2, 3, 4, 5, 6};  // two columns of three rows
    const double latitudes[] = {47.1, 47.2, 47.3, 47.4, 47.5, 47.6};
    writer.setLatitudes(latitudes);
    const std::string path = part.path("corner.nc");
    writer.appendGrid(true, values, nullptr, path, "corner", 3, 2, N);
    NcFile file(path, NcFile::read);
    EXPECT_EQ(doubles(file.getVar("y")), (std::vector<double>{120, 110, 100}));
    EXPECT_EQ(doubles(file.getVar("x")), (std::vector<double>{50, 60}));
    EXPECT_EQ(doubles(file.getVar("lat")), std::vector<double>(latitudes, latitudes + 6));
    EXPECT_TRUE(file.getVar("lon").isNull());
    EXPECT_EQ(doubles(file.getVar("corner")), std::vector<double>(values, values + 6));
    EXPECT_TRUE(writer.isCreated(path));
    EXPECT_TRUE(writer.isRegistered(path, "corner"));
    EXPECT_FALSE(writer.isRegistered(path, "other"));
}

TEST_F(NetcdfGridTest, StacksAndLatitudesOfTheGridTable) {
    // Standard grids "latitude" and "longitude" go into every new file.
    Grid lat = part.newGrid({47.1, 47.2, 47.3, 47.4, 47.0, 47.1, 47.2, 47.3});
    Grid lon = part.newGrid({9.1, 9.2, 9.3, 9.4, 9.1, 9.2, 9.3, 9.4});
    part.registerGrid(2, "lat.asc", lat, nullptr, 0, "latitude", 0, 1, 2);
    part.registerGrid(3, "lon.asc", lon, nullptr, 0, "longitude", 0, 1, 2);
    part.table.coordinateGrids.latitudeGridFound = part.table.coordinateGrids.longitudeGridFound = true;
    part.table.coordinateGrids.latitudeGridIndex = 2;
    part.table.coordinateGrids.longitudeGridIndex = 3;

    Stack stack = part.matrix3d(1, 2, 1, 4, 2, 2);
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 4; ++c)
            for (int k = 0; k <= 2; ++k) stack[r][c][k] = r * 100 + c * 10 + k;
    part.writeStack("firn.stk", stack, 2, GridWriteFormat::netcdf(true));
    part.freeMatrix3d(stack, 1, 2);

    NcFile file(part.path("firn.stk.nc"), NcFile::read);
    EXPECT_EQ(doubles(file.getVar("t")), (std::vector<double>{0, 1, 2}));
    const std::vector<double> levels = doubles(file.getVar("firn"));
    ASSERT_EQ(levels.size(), 24u);
    // Record k, column c, row r (x-major): r * 100 + c * 10 + k.
    EXPECT_EQ(levels[0], 110);
    EXPECT_EQ(levels[1], 210);
    EXPECT_EQ(levels[2], 120);
    EXPECT_EQ(levels[8 + 7], 241);
    EXPECT_EQ(levels[16 + 6], 142);
    EXPECT_EQ(doubles(file.getVar("lat")), (std::vector<double>{47.1, 47.0, 47.2, 47.1, 47.3, 47.2, 47.4, 47.3}));
    EXPECT_EQ(doubles(file.getVar("lon"))[7], 9.4);
    std::string units;
    file.getVar("lon").getAtt("units").getValues(units);
    EXPECT_EQ(units, "degrees east");
}

TEST_F(NetcdfGridTest, FileLayoutsOfOtherProgramsAreReadNorthFirst) {
    // Model grid 4 x 2: the northern row 1 2 3 4, the southern row 5 6 7 8.
    const std::vector<double> north = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        const char* what;
        FileLayout layout;
        std::vector<std::pair<std::string, double>> attributes;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"(t, y, x), y ascending", {"y", "x", 2, 4, {1000, 1100}, {5, 6, 7, 8, 1, 2, 3, 4}}, {}, north},
        {"(t, y, x), y descending", {"y", "x", 2, 4, {1100, 1000}, {1, 2, 3, 4, 5, 6, 7, 8}}, {}, north},
        {"(t, x, y), y ascending", {"x", "y", 4, 2, {1000, 1100}, {5, 1, 6, 2, 7, 3, 8, 4}}, {}, north},
        {"(t, x, y), no y: rows from the south", {"x", "y", 4, 2, {}, {5, 1, 6, 2, 7, 3, 8, 4}}, {}, north},
        // "y" is compared as it stands, fractions included.
        {"y in degrees from the north, 47.95 and 47.94: descending",
         {"y", "x", 2, 4, {47.95, 47.94}, {1, 2, 3, 4, 5, 6, 7, 8}},
         {},
         north},
        {"y in kilometres, 5200.2 and 5200.1: descending",
         {"x", "y", 4, 2, {5200.2, 5200.1}, {1, 5, 2, 6, 3, 7, 4, 8}},
         {},
         north},
        {"y 47.25 and 47.5: ascending", {"y", "x", 2, 4, {47.25, 47.5}, {5, 6, 7, 8, 1, 2, 3, 4}}, {}, north},
        // A "y" over the grid (a map of northings) is no list of row
        // coordinates: read as a file without "y", whatever it holds.
        {"y of two dimensions, descending: as no y",
         {"x",
          "y",
          4,
          2,
          {1100, 1000, 1100, 1000, 1100, 1000, 1100, 1000},
          {5, 1, 6, 2, 7, 3, 8, 4},
          netCDF::NcType::nc_DOUBLE,
          0,
          true},
         {},
         north},
        {"(t, yc, xc)", {"yc", "xc", 2, 4, {}, {5, 6, 7, 8, 1, 2, 3, 4}}, {}, north},
        {"scaled integers",
         {"x", "y", 4, 2, {1100, 1000}, {10, 20, 10, 20, 10, 20, 10, 20}, netCDF::NcType::nc_INT},
         {{"scale_factor", 0.1}, {"add_offset", 273.15}},
         {274.15, 274.15, 274.15, 274.15, 275.15, 275.15, 275.15, 275.15}},
        // Only the attributes of exactly these names scale.
        {"attributes whose names merely contain scale_factor and add_offset",
         {"x", "y", 4, 2, {1100, 1000}, {1, 5, 2, 6, 3, 7, 4, 8}},
         {{"original_scale_factor", 10}, {"add_offset_note", 273.15}, {"scale_factor_units", 2}},
         north},
        {"(t, lat, lon) of the model's size, no y", {"lat", "lon", 2, 4, {}, {5, 6, 7, 8, 1, 2, 3, 4}}, {}, north},
    };
    part.setRasterGeoreference(9999, 9999, 9999, nullptr);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "layout" + std::to_string(++n) + ".nc";
        writeLayout(part.path(name), c.layout, c.attributes);
        const std::vector<double> back = cells(read(name + "<v>0"));
        for (std::size_t i = 0; i < back.size(); ++i) EXPECT_NEAR(back[i], c.expected[i], 1e-12) << i;
    }
}

// Cells that the file marks as missing become the model's nodata; the marks
// are stored values, compared before the scaling.
TEST_F(NetcdfGridTest, FillValuesAndMissingValuesAreNodata) {
    using T = netCDF::NcType;
    const double nan = std::nan("");
    const std::vector<double> y = {1100, 1000};
    struct Case {
        const char* what;
        FileLayout layout;
        std::vector<std::pair<std::string, double>> attributes;
        std::vector<double> expected;  // row by row from the north
    };
    const Case cases[] = {
        // Record 0 was never written: the library's default fill (9.97e36) throughout.
        {"float record never written", {"x", "y", 4, 2, y, north(), T::nc_FLOAT, 1}, {}, std::vector<double>(8, N)},
        {"double record never written", {"x", "y", 4, 2, y, north(), T::nc_DOUBLE, 1}, {}, std::vector<double>(8, N)},
        {"short record never written", {"x", "y", 4, 2, y, north(), T::nc_SHORT, 1}, {}, std::vector<double>(8, N)},
        {"default fill of an int written into one cell",
         {"x", "y", 4, 2, y, {1, 5, 2, 6, NC_FILL_INT, 7, 4, 8}, T::nc_INT},
         {},
         {1, 2, N, 4, 5, 6, 7, 8}},
        {"_FillValue of a double",
         {"x", "y", 4, 2, y, {1, -1, 2, 6, 3, 7, -1, 8}},
         {{"_FillValue", -1}},
         {1, 2, 3, N, N, 6, 7, 8}},
        {"_FillValue of scaled shorts, before the scaling",
         {"x", "y", 4, 2, y, {2, 10, -1, 12, 6, 14, 8, 16}, T::nc_SHORT},
         {{"_FillValue", -1}, {"scale_factor", 0.5}},
         {1, N, 3, 4, 5, 6, 7, 8}},
        {"missing_value as a double of a float variable",
         {"x", "y", 4, 2, y, {1, 5, 1e20, 6, 3, 7, 4, 1e20}, T::nc_FLOAT},
         {{"missing_value", 1e20}},
         {1, N, 3, 4, 5, 6, 7, N}},
        {"_FillValue and missing_value both",
         {"x", "y", 4, 2, y, {-5, 5, 2, -7, 3, 7, 4, 8}},
         {{"_FillValue", -5}, {"missing_value", -7}},
         {N, 2, 3, 4, 5, N, 7, 8}},
        {"_FillValue NaN",
         {"x", "y", 4, 2, y, {1, nan, 2, 6, 3, 7, 4, 8}, T::nc_FLOAT},
         {{"_FillValue", nan}},
         {1, 2, 3, 4, N, 6, 7, 8}},
        // A byte has no default fill that marks missing data.
        {"bytes keep -127",
         {"x", "y", 4, 2, y, {1, 5, -127, 6, 3, 7, 4, 8}, T::nc_BYTE},
         {},
         {1, -127, 3, 4, 5, 6, 7, 8}},
    };
    part.setRasterGeoreference(9999, 9999, 9999, nullptr);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "fill" + std::to_string(++n) + ".nc";
        writeLayout(part.path(name), c.layout, c.attributes);
        EXPECT_EQ(cells(read(name + "<v>0")), c.expected);
    }

    // Resampled, a missing cell spoils the cells that weigh it, as in any grid.
    writeLayout(part.path("coarse.nc"), {"x", "y", 2, 1, {1100}, {10, 1e20}, T::nc_FLOAT}, {{"missing_value", 1e20}});
    part.setRasterGeoreference(600, 1100, 200, nullptr);
    EXPECT_EQ(cells(read("coarse.nc<v>0")), (std::vector<double>{10, N, N, N, 10, N, N, N}));
}

// Values outside the valid range are missing as the marks are: the range
// ("valid_range", else "valid_min" and "valid_max") is compared with the
// values as stored, before the scaling (a float variable's bounds as floats),
// and a NaN is never data. Three cells of -90 degC read as the section's
// lower limit gathered snow.
TEST_F(NetcdfGridTest, ValuesOutsideTheValidRangeAreNodata) {
    using T = netCDF::NcType;
    const double nan = std::nan("");
    const std::vector<double> y = {1100, 1000};
    const std::vector<double> stored = {1, 5, 2, 99, -99, 7, 4, 8};  // (x, y), rows from the north
    struct Case {
        const char* what;
        FileLayout layout;
        std::vector<std::pair<std::string, std::vector<double>>> range;  // in the variable's type
        std::vector<std::pair<std::string, double>> attributes;
        std::vector<double> expected;  // row by row from the north
    };
    const Case cases[] = {
        {"valid_range", {"x", "y", 4, 2, y, stored}, {{"valid_range", {-50, 50}}}, {}, {1, 2, N, 4, 5, N, 7, 8}},
        {"valid_min alone", {"x", "y", 4, 2, y, stored}, {{"valid_min", {-50}}}, {}, {1, 2, N, 4, 5, 99, 7, 8}},
        {"valid_max alone", {"x", "y", 4, 2, y, stored}, {{"valid_max", {50}}}, {}, {1, 2, -99, 4, 5, N, 7, 8}},
        {"valid_min and valid_max",
         {"x", "y", 4, 2, y, stored},
         {{"valid_min", {-50}}, {"valid_max", {50}}},
         {},
         {1, 2, N, 4, 5, N, 7, 8}},
        {"temperatures below valid_min",
         {"x", "y", 4, 2, y, {-90, 5, 2, 6, -90, 7, -90, 8}, T::nc_FLOAT},
         {{"valid_min", {-60}}},
         {},
         {N, 2, N, N, 5, 6, 7, 8}},
        // Stored 30 is 15 after the scaling, inside 0..20: as stored it lies outside.
        {"valid_range of scaled shorts, before the scaling",
         {"x", "y", 4, 2, y, {2, 10, -1000, 12, 6, 30, 8, 16}, T::nc_SHORT},
         {{"valid_range", {0, 20}}},
         {{"scale_factor", 0.5}},
         {1, N, 3, 4, 5, 6, N, 8}},
        {"_FillValue outside the range",
         {"x", "y", 4, 2, y, {1, 5, -1, 6, 3, 7, 4, 80}},
         {{"valid_range", {0, 50}}},
         {{"_FillValue", -1}},
         {1, N, 3, 4, 5, 6, 7, N}},
        {"a NaN without a mark", {"x", "y", 4, 2, y, {1, 5, nan, 6, 3, 7, 4, 8}}, {}, {}, {1, N, 3, 4, 5, 6, 7, 8}},
        {"no range: every value is data", {"x", "y", 4, 2, y, stored}, {}, {}, {1, 2, -99, 4, 5, 99, 7, 8}},
    };
    part.setRasterGeoreference(9999, 9999, 9999, nullptr);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "range" + std::to_string(++n) + ".nc";
        writeLayout(part.path(name), c.layout, c.attributes);
        {
            NcFile file(part.path(name), NcFile::write);
            netCDF::NcVar v = file.getVar("v");
            for (const auto& [attribute, values] : c.range)
                v.putAtt(attribute, v.getType(), values.size(), values.data());
        }
        EXPECT_EQ(cells(read(name + "<v>0")), c.expected);
    }

    // The bounds of a float variable compare as the floats they are stored as:
    // 0.1 is the float 0.1 (0.100000001...), inside a valid_max of 0.1.
    writeLayout(part.path("floats.nc"), {"x", "y", 4, 2, y, {0.1, 0.05, -1, 0.2, 0, 0, 0, 0}, T::nc_FLOAT},
                {{"valid_max", 0.1}});
    EXPECT_EQ(cells(read("floats.nc<v>0")),
              (std::vector<double>{static_cast<float>(0.1), -1, 0, 0, static_cast<float>(0.05), N, 0, 0}));
}

TEST_F(NetcdfGridTest, RecordsOnTheModelGridOrResampled) {
    const std::vector<double> north = {1, 2, 3, 4, 5, 6, 7, 8};
    writeLayout(part.path("model.nc"), {"x", "y", 4, 2, {1100, 1000}, {1, 5, 2, 6, 3, 7, 4, 8}});
    // No georeference set: the record must be of the model's size and is copied.
    EXPECT_EQ(cells(read("model.nc<v>0")), north);

    // The georeference 9999 means the model grid; the mask's nodata cells stay nodata.
    Grid mask = part.newGrid({1, N, 1, 1, 1, 1, 1, N});
    part.setRasterGeoreference(9999, 9999, 9999, mask);
    EXPECT_EQ(cells(read("model.nc<v>0")), (std::vector<double>{1, N, 3, 4, 5, 6, 7, N}));

    // A georeference of the centre of the south-western cell and a cell size:
    // two cells of 200 m (10 west, 30 east) resampled onto cells of 100 m.
    writeLayout(part.path("coarse.nc"), {"x", "y", 2, 1, {1100}, {10, 30}});
    part.setRasterGeoreference(600, 1100, 200, nullptr);
    EXPECT_EQ(cells(read("coarse.nc<v>0")), (std::vector<double>{10, 15, 25, 30, 10, 15, 25, 30}));

    // Another size on the model grid ends the run, naming the file and its size.
    part.setRasterGeoreference(9999, 9999, 9999, nullptr);
    EXPECT_EQ(thrownCode([&] { read("coarse.nc<v>0"); }), 22);
    EXPECT_NE(diag.console().find("error assigning cell values from a netCDF file to Korvo grids from file " +
                                  part.path("coarse.nc") +
                                  "<v>0. number of columns (2) and/or rows (1) in nc-file not matching "
                                  "those in Korvo (4 and 2 resp.).\n If the error occurs in interpolation method 9"),
              std::string::npos);
    writeLayout(part.path("latlon.nc"), {"lat", "lon", 3, 4, {}, std::vector<double>(12, 1.0)});
    EXPECT_EQ(thrownCode([&] { read("latlon.nc<v>0"); }), 22);
    EXPECT_NE(diag.console().find(part.path("latlon.nc") +
                                  "<v>0. Its grid dimensions (t 1, lat 3, lon 4) are not named "
                                  "x and y and hold 4 columns and 3 rows, not those of Korvo (4 and 2 resp.)."),
              std::string::npos);
}

TEST_F(NetcdfGridTest, ReadingFailures) {
    const std::string f = part.path("series.nc");
    writeLayout(f, {"x", "y", 4, 2, {1100, 1000}, north()});
    {
        NcFile file(f, NcFile::write);
        file.addVar("flat", netCDF::ncDouble, {file.getDim("x"), file.getDim("y")});
    }
    struct Case {
        const char* what;
        std::string name;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {"no variable part", f, 50,
         "Give netcdf input files as filename<varname>timestep. \"" + f + "\" is not of that form: file " + f +
             ": no \"<\" with the grid name behind the file name"},
        {"no file part", "<v>0", 50,
         "Give netcdf input files as filename<varname>timestep. \"<v>0\" is not of that form: no file name in "
         "front of \"<\""},
        {"no record number", f + "<soilstorage", 50,
         "is not of that form: file " + f +
             ", grid soilstorage: no \">\" with the record number behind the grid "
             "name"},
        {"no time step", f + "<v>", 50,
         "is not of that form: file " + f + ", grid v: the record number behind \">\" is no whole number"},
        {"time step not a number", f + "<v>first", 50,
         "is not of that form: file " + f + ", grid v: the record number behind \">\" is no whole number"},
        {"empty variable name", f + "<>0", 26, "No variable name given for reading from netCDF."},
        {"missing variable", f + "<w>0", 26, "cannot find variable w in file " + f + " for reading from netCDF."},
        {"record beyond the end", f + "<v>5", 26,
         "exception occured when reading from netCDF file " + f + ". Internal message is: "},
        {"variable of two dimensions", f + "<flat>0", 26,
         "variable flat in netCDF file " + f + " has the dimensions (x 4, y 2), not (t, x, y)"},
        {"missing file", part.path("none.nc") + "<v>0", 26,
         "exception occured when reading from netCDF file " + part.path("none.nc") + ". Internal message is: "},
    };
    NetcdfGridReader reader(diag.stream());
    for (const Case& c : cases) {
        std::string name = c.name;
        EXPECT_EQ(thrownCode([&] { reader.readTimeStep(name, N); }), c.code) << c.what;
        EXPECT_NE(diag.console().find(c.message), std::string::npos) << c.what << ": " << c.message;
    }
}

TEST_F(NetcdfGridTest, AtMost200FilesStayOpen) {
    writeLayout(part.path("step.nc"), {"x", "y", 4, 2, {1100, 1000}, north()});
    {
        NcFile file(part.path("step.nc"), NcFile::write);
        file.addVar("w", netCDF::ncDouble, {file.getDim("t"), file.getDim("x"), file.getDim("y")})
            .putVar({0, 0, 0}, {1, 4, 2}, north().data());
    }
    NetcdfGridReader reader(diag.stream());
    for (int i = 1; i <= 201; ++i) {
        const std::string copy = part.path("step" + std::to_string(i) + ".nc");
        std::filesystem::copy_file(part.path("step.nc"), copy);
        std::string name = copy + "<v>0";
        if (i <= 200) {
            EXPECT_EQ(reader.readTimeStep(name, N).values.size(), 8u);
            EXPECT_EQ(name, copy);
            continue;
        }
        // The same file under another variable is the open file.
        std::string again = part.path("step1.nc<w>0");
        EXPECT_EQ(reader.readTimeStep(again, N).values[0], 1);
        EXPECT_EQ(reader.openFileCount(), 200u);
        EXPECT_EQ(thrownCode([&] { reader.readTimeStep(name, N); }), 1100);
        EXPECT_NE(diag.console().find("more than 200 different netCDF files can not be hold open at the same time."),
                  std::string::npos);
    }
}

TEST_F(NetcdfGridTest, ASingleRowKeepsTheOrderOfTheFile) {
    NetcdfGridReader reader(diag.stream());
    for (const FileLayout& layout :
         {FileLayout{"y", "x", 1, 3, {1000}, {1, 2, 3}}, FileLayout{"x", "y", 3, 1, {1000}, {1, 2, 3}}}) {
        const std::string file = part.path(layout.first + ".nc");
        writeLayout(file, layout);
        std::string name = file + "<v>0";
        const NetcdfGrid grid = reader.readTimeStep(name, N);
        EXPECT_EQ(grid.nrows, 1);
        EXPECT_EQ(grid.ncols, 3);
        EXPECT_EQ(grid.values, (std::vector<double>{1, 2, 3}));
    }
}

TEST_F(NetcdfGridTest, AFileThatCannotBeWrittenEndsTheRun) {
    const std::string missing = part.path("no_such_dir/grid");
    Grid grid = part.newGrid({1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(thrownCode([&] { part.writeGrid(missing, grid, GridWriteFormat::netcdf(true)); }), 26);
    EXPECT_NE(diag.console().find("error creating " + missing + ".nc for writing in netCDF: "), std::string::npos);
    Stack stack = part.matrix3d(1, 2, 1, 4, 1, 2);
    EXPECT_EQ(thrownCode([&] { part.writeStack(missing, stack, 1, GridWriteFormat::netcdf(false)); }), 26);
    part.freeMatrix3d(stack, 1, 2);
}

TEST_F(NetcdfGridTest, AScaleOfSeveralValuesTakesTheFirst) {
    const std::string file = part.path("scaled.nc");
    writeLayout(file, {"x", "y", 4, 2, {1100, 1000}, north()});
    {
        NcFile nc(file, NcFile::write);
        const double scales[] = {2, 3, 4};
        nc.getVar("v").putAtt("scale_factor", netCDF::ncDouble, 3, scales);
    }
    EXPECT_EQ(cells(read("scaled.nc<v>0")), (std::vector<double>{2, 4, 6, 8, 10, 12, 14, 16}));
}

namespace {

std::string textAttribute(const netCDF::NcVar& variable, const std::string& name) {
    std::string text;
    variable.getAtt(name).getValues(text);
    return text;
}

std::string globalAttribute(const NcFile& file, const std::string& name) {
    std::string text;
    file.getAtt(name).getValues(text);
    return text;
}

}  // namespace

// A grid written by the output aggregation over three days, as a daily
// series and as the sum of the month that ends on the first day: the netCDF
// library reads back the time of every record, the units and the axes. The
// run starts at hour 24 of the last day of a month, which the time units
// give as 0 h of the next month's first day.
TEST_F(NetcdfGridTest, SeriesCarryTheirTimeUnitsAndAxes) {
    part.run.output.WriteAsciiGrids = false;
    part.run.output.WriteDoubleGrids = true;
    part.run.output.WriteNetcdfGrids = true;
    part.period.start.year = 2020;
    part.period.start.month = 1;
    part.period.start.day = 31;
    part.period.start.hour = 24;
    part.period.end = StepDate{2020, 2, 2, 24};
    Grid grid = part.newGrid({1, 2, 3, 4, 5, 6, 7, 8});
    part.registerGrid(5, "precipitation.asc", grid, nullptr, 0, "precipitation", 31, 1, 2);
    const int days[][3] = {{2020, 1, 31}, {2020, 2, 1}, {2020, 2, 2}};
    for (const auto& day : days) {
        part.currentDate.year = day[0];
        part.currentDate.month = day[1];
        part.currentDate.day = day[2];
        part.currentDate.hour = 24;
        grid[1][1] = day[2];
        part.accumulateOutputGrids(5, 0, false);
    }

    NcFile file(part.path("precipitation.asc.nc"), NcFile::read);
    EXPECT_EQ(globalAttribute(file, "Conventions"), "CF-1.8");
    EXPECT_EQ(globalAttribute(file, "title"), "Korvo output: precipitation");
    EXPECT_NE(globalAttribute(file, "history").find("created by Korvo " KORVO_VERSION), std::string::npos);
    const netCDF::NcVar time = file.getVar("time");
    ASSERT_FALSE(time.isNull());
    EXPECT_EQ(time.getDim(0).getName(), "t");
    EXPECT_EQ(textAttribute(time, "units"), "minutes since 2020-02-01 00:00:00");
    EXPECT_EQ(textAttribute(time, "calendar"), "standard");
    EXPECT_EQ(textAttribute(time, "standard_name"), "time");
    EXPECT_EQ(doubles(time), (std::vector<double>{0, 1440, 2880}));
    EXPECT_EQ(doubles(file.getVar("t")), (std::vector<double>{0, 1, 2}));
    for (const char* axis : {"x", "y"}) {
        SCOPED_TRACE(axis);
        const netCDF::NcVar coordinate = file.getVar(axis);
        EXPECT_EQ(textAttribute(coordinate, "units"), "m");
        EXPECT_EQ(textAttribute(coordinate, "axis"), axis[0] == 'x' ? "X" : "Y");
        EXPECT_NE(textAttribute(coordinate, "long_name").find("lower-left corner"), std::string::npos);
    }
    EXPECT_EQ(doubles(file.getVar("x")), (std::vector<double>{500, 600, 700, 800}));
    const netCDF::NcVar series = file.getVar("precipitation");
    EXPECT_EQ(textAttribute(series, "units"), "mm");
    EXPECT_EQ(textAttribute(series, "long_name"), "precipitation");
    EXPECT_EQ(textAttribute(series, "coordinates"), "time");
    file.close();
    // Korvo's own reader still takes the records by their numbers.
    EXPECT_EQ(cells(read("precipitation.asc.nc<precipitation>2"))[0], 2);
    EXPECT_EQ(cells(read("precipitation.asc.nc<precipitation>1"))[0], 1);

    // The sum of January, written at its last step, the first of the run.
    NcFile sum(part.path("precipitation_202001.sum.nc"), NcFile::read);
    const netCDF::NcVar january = sum.getVar("precipitation202001");
    EXPECT_EQ(textAttribute(january, "long_name"), "precipitation, sum of the month");
    EXPECT_EQ(textAttribute(january, "units"), "mm");
    EXPECT_EQ(doubles(sum.getVar("time")), (std::vector<double>{0}));
    EXPECT_EQ(globalAttribute(sum, "title"), "Korvo output: precipitation, sum of the month");
}

// Records that are no times get no "time": the levels of a stack, and a
// grid written before the first step; a grid Korvo does not know gets no
// units or long name.
TEST_F(NetcdfGridTest, RecordsThatAreNoTimesHaveNoTimeVariable) {
    part.period.start.year = 2020;
    part.period.start.month = part.period.start.day = 1;
    Stack stack = part.matrix3d(1, 2, 1, 4, 1, 1);
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 4; ++c) stack[r][c][0] = stack[r][c][1] = r + c;
    part.currentDate.year = 2020;
    part.currentDate.month = part.currentDate.day = 1;
    part.writeStack("levels.stk", stack, 1, GridWriteFormat::netcdf(false));
    part.freeMatrix3d(stack, 1, 2);
    part.currentDate.year = 0;  // before the first step
    part.writeGrid("start.asc", part.newGrid({1, 2, 3, 4, 5, 6, 7, 8}), GridWriteFormat::netcdf(false));
    for (const char* name : {"levels.stk.nc", "start.asc.nc"}) {
        SCOPED_TRACE(name);
        NcFile file(part.path(name), NcFile::read);
        EXPECT_TRUE(file.getVar("time").isNull());
        EXPECT_EQ(globalAttribute(file, "Conventions"), "CF-1.8");
        const netCDF::NcVar grid = file.getVar(deriveNetcdfVariableName(name));
        ASSERT_FALSE(grid.isNull());
        EXPECT_EQ(grid.getAtts().count("units"), 0u);
        EXPECT_EQ(grid.getAtts().count("coordinates"), 0u);
    }
}
