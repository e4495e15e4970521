// Writes the time series of one grid as one variable of a NetCDF-4 file, one
// record per call. Layout of a file:
//   global attributes "Conventions" ("CF-1.8"), "title" and "history";
//   dimensions x (ncols), y (nrows), t (unlimited);
//   x(x), y(y): the lower-left corners of the cells [m], y from the north,
//     deflated at level 9, with "units" "m", "axis" and "long_name";
//   t(t): record numbers 0, 1, 2, ...;
//   time(t): when the records are times (timeUnits set as the file is
//     created), the time of each record in "minutes since <model start>",
//     calendar "standard";
//   lat(x, y), lon(x, y) [deg] when handed over before the file is created;
//   <variable>(t, x, y): float or double, deflated at level 9, attribute
//     "missing_value" (double) = the nodata value, and "units",
//     "long_name" and "coordinates" where known.
// The file is opened and closed within every call, so it is complete after
// every time step. The first write of a file by a writer creates it anew
// (an existing file of that name is replaced).
#ifndef KORVO_FRAMEWORK_NETCDF_GRID_WRITER_H
#define KORVO_FRAMEWORK_NETCDF_GRID_WRITER_H

#include <string>
#include <utility>
#include <vector>

class DiagnosticsStream;

class NetcdfGridWriter {
public:
    explicit NetcdfGridWriter(DiagnosticsStream* diagnostics) : diagnostics_(diagnostics) {}

    // Appends one record of nrows x ncols values in x-major order (index =
    // column * nrows + row, columns from the west, rows from the north):
    // doubleValues when doublePrecision, floatValues otherwise. A library
    // failure: "FATAL: error creating <file> for writing in netCDF: ...",
    // throws 26.
    void appendGrid(bool doublePrecision, const double* doubleValues, const float* floatValues,
                    const std::string& fileName, const std::string& variableName, int nrows, int ncols, double nodata);

    // ncols * nrows values in x-major order, written as "lat" / "lon" when a
    // file is created (not owned).
    void setLatitudes(const double* values);
    void setLongitudes(const double* values);

    bool isCreated(const std::string& fileName) const;
    void addCreatedFile(const std::string& fileName);
    bool isRegistered(const std::string& fileName, const std::string& variableName) const;
    void registerVariable(const std::string& fileName, const std::string& variableName);

    // Georeference of the next record: lower-left corner of the grid and
    // cell size [m].
    double xOrigin = 0.0;
    double yOrigin = 0.0;
    double cellSize = 1.0;
    bool hasLatitudes = false;
    bool hasLongitudes = false;
    const double* latitudes = nullptr;   // not owned
    const double* longitudes = nullptr;  // not owned

    // Time of the next record: "minutes since YYYY-MM-DD HH:MM:SS" and the
    // minutes since then. Empty units: the records are no times (the levels
    // of a stack, a grid written before the first step); a file created so
    // has no "time" variable.
    std::string timeUnits;
    double recordTime = 0.0;
    // "units" and "long_name" of a grid variable that the next call adds;
    // empty ones are not written.
    std::string units;
    std::string longName;

private:
    DiagnosticsStream* diagnostics_;
    std::vector<std::string> createdFiles_;
    std::vector<std::pair<std::string, std::string>> writtenVariables_;  // (file, variable)
};

#endif
