/*
 * Appends grids to netCDF-4 files, building a file on its first write and extending it afterwards.
 * appendGrid picks its path from createdFiles_ and writtenVariables_, which record what this
 * writer object has done, not what lies on disk. Both paths end in putRecord. Creation defines the
 * dimensions and coordinates before the grid variable, because addGridVariable looks them up in
 * the file. The public fields must be set before the call, since appendGrid reads them as they
 * stand then.
 */
#include "framework/grids/netcdf_grid_writer.h"

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <netcdf>
#include <vector>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/run/run_files.h"

namespace {

constexpr int kDeflateLevel = 9;

// Shuffle off, deflate on. Called right after addVar, before any values go into the variable.
void compress(const netCDF::NcVar& variable) { variable.setCompression(false, true, kDeflateLevel); }

// Reads as many values as the product of the lengths of dims, so the array behind the pointer must
// be at least that long.
netCDF::NcVar addCoordinate(netCDF::NcFile& file, const char* name, const std::vector<netCDF::NcDim>& dims,
                            const char* units, const double* values) {
    netCDF::NcVar variable = file.addVar(name, netCDF::ncDouble, dims);
    compress(variable);
    variable.putAtt("units", units);
    variable.putVar(values);
    return variable;
}

// The x or y axis: the lower-left corners of the cells in the model's
// projected system [m].
void addAxis(netCDF::NcFile& file, const char* name, const netCDF::NcDim& dim, const char* axis, const char* longName,
             const std::vector<double>& values) {
    netCDF::NcVar variable = addCoordinate(file, name, {dim}, "m", values.data());
    variable.putAtt("axis", axis);
    variable.putAtt("long_name", longName);
}

// "<now, UTC>: created by Korvo <version>", the first line of "history".
std::string creationHistory() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    char stamp[32] = "unknown time";
    // If the conversion fails, the stamp keeps its initial text and the history line is still
    // written.
    if (gmtime_r(&now, &utc)) std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(stamp) + ": created by Korvo " KORVO_VERSION;
}

bool hasVariable(const netCDF::NcFile& file, const char* name) { return !file.getVar(name).isNull(); }

// Adds the grid variable (t, x, y) with its nodata value and what is known
// of it; its coordinates are the record times and the cells' latitudes and
// longitudes when the file has them.
void addGridVariable(netCDF::NcFile& file, const std::string& variableName, bool doublePrecision, double nodata,
                     const std::string& units, const std::string& longName) {
    // The order fixes the storage: y varies fastest, so a record lies in the file just as the
    // caller's x-major array does and needs no reordering.
    const std::vector<netCDF::NcDim> dims = {file.getDim("t"), file.getDim("x"), file.getDim("y")};
    netCDF::NcVar variable = file.addVar(
        variableName, doublePrecision ? netCDF::NcType(netCDF::ncDouble) : netCDF::NcType(netCDF::ncFloat), dims);
    compress(variable);
    // Stored as a double even for a float variable; the reader rounds the mark to float before it
    // compares.
    variable.putAtt("missing_value", netCDF::ncDouble, nodata);
    if (!units.empty()) variable.putAtt("units", units);
    if (!longName.empty()) variable.putAtt("long_name", longName);
    std::string coordinates;
    // Asks the file rather than the writer's fields, so a variable added in a later call names the
    // coordinates that the file really has. With all three present the attribute is "time lat
    // lon".
    for (const char* name : {"time", "lat", "lon"})
        if (hasVariable(file, name)) coordinates += (coordinates.empty() ? "" : " ") + std::string(name);
    if (!coordinates.empty()) variable.putAtt("coordinates", coordinates);
}

void putRecord(netCDF::NcFile& file, const std::string& variableName, std::size_t record, bool doublePrecision,
               const double* doubleValues, const float* floatValues, int nrows, int ncols) {
    // One slab of 1 x ncols x nrows. With nrows 2 and ncols 3, the value at index 3 lands at x 1,
    // y 1.
    const std::vector<std::size_t> start = {record, 0, 0};
    const std::vector<std::size_t> count = {1, static_cast<std::size_t>(ncols), static_cast<std::size_t>(nrows)};
    netCDF::NcVar variable = file.getVar(variableName);
    if (doublePrecision)
        variable.putVar(start, count, doubleValues);
    else
        variable.putVar(start, count, floatValues);
}

}  // namespace

// Only the pointer is kept, so the array must outlive every call that may create a file; null
// leaves "lat" out of files created later.
void NetcdfGridWriter::setLatitudes(const double* values) {
    hasLatitudes = values != nullptr;
    latitudes = values;
}

void NetcdfGridWriter::setLongitudes(const double* values) {
    hasLongitudes = values != nullptr;
    longitudes = values;
}

bool NetcdfGridWriter::isCreated(const std::string& fileName) const {
    return std::find(createdFiles_.begin(), createdFiles_.end(), fileName) != createdFiles_.end();
}

void NetcdfGridWriter::addCreatedFile(const std::string& fileName) { createdFiles_.push_back(fileName); }

bool NetcdfGridWriter::isRegistered(const std::string& fileName, const std::string& variableName) const {
    return std::find(writtenVariables_.begin(), writtenVariables_.end(), std::make_pair(fileName, variableName)) !=
           writtenVariables_.end();
}

void NetcdfGridWriter::registerVariable(const std::string& fileName, const std::string& variableName) {
    writtenVariables_.emplace_back(fileName, variableName);
}

void NetcdfGridWriter::appendGrid(bool doublePrecision, const double* doubleValues, const float* floatValues,
                                  const std::string& fileName, const std::string& variableName, int nrows, int ncols,
                                  double nodata) {
    try {
        const bool created = isCreated(fileName);
        // A file of this run grows record by record.
        const std::string target = outputTarget(fileName, "netCDF grid", RunFileKind::Other, created);
        if (created) {
            // Looked up before the variable is registered, as the answer decides between extending
            // a series and adding a variable.
            const bool known = isRegistered(fileName, variableName);
            if (!known) registerVariable(fileName, variableName);
            netCDF::NcFile file(target, netCDF::NcFile::write);
            std::size_t record = 0;
            if (known) {
                // The next record of the series: its number goes into "t",
                // its time into "time".
                record = file.getDim("t").getSize();
                file.getVar("t").putVar({record}, static_cast<double>(record));
                if (!timeUnits.empty() && hasVariable(file, "time")) file.getVar("time").putVar({record}, recordTime);
            } else {
                // A variable new to an existing file starts at record 0, whose "t" and "time" were
                // written when the file was created.
                addGridVariable(file, variableName, doublePrecision, nodata, units, longName);
            }
            putRecord(file, variableName, record, doublePrecision, doubleValues, floatValues, nrows, ncols);
            // Closed explicitly inside the try, so that an error while flushing reaches the
            // handler below.
            file.close();
            return;
        }
        addCreatedFile(fileName);
        registerVariable(fileName, variableName);
        // Replaces any file of that name; the nc4 format is needed for the deflated variables.
        netCDF::NcFile file(target, netCDF::NcFile::replace, netCDF::NcFile::nc4);
        file.putAtt("Conventions", "CF-1.8");
        file.putAtt("title", "Korvo output: " + (longName.empty() ? variableName : longName));
        file.putAtt("history", creationHistory());
        const netCDF::NcDim x = file.addDim("x", static_cast<std::size_t>(ncols));
        const netCDF::NcDim y = file.addDim("y", static_cast<std::size_t>(nrows));
        // No length makes the dimension unlimited, which lets later calls add records.
        const netCDF::NcDim t = file.addDim("t");
        std::vector<double> xs(static_cast<std::size_t>(ncols));
        for (int i = 0; i < ncols; ++i) xs[static_cast<std::size_t>(i)] = xOrigin + i * cellSize;
        std::vector<double> ys(static_cast<std::size_t>(nrows));
        // Row 0 is the northern one, so y descends: yOrigin 0, cellSize 10 and 3 rows give 20, 10,
        // 0. The reader sees the descending "y" and keeps the row order.
        for (int i = 0; i < nrows; ++i) ys[static_cast<std::size_t>(i)] = yOrigin + (nrows - 1 - i) * cellSize;
        addAxis(file, "x", x, "X", "x of the lower-left corner of the cell, m East of reference point", xs);
        addAxis(file, "y", y, "Y", "y of the lower-left corner of the cell, m North of reference point", ys);
        netCDF::NcVar recordNumbers = file.addVar("t", netCDF::ncDouble, t);
        recordNumbers.putAtt("long_name", "record number");
        recordNumbers.putVar({0}, 0.0);
        if (!timeUnits.empty()) {
            netCDF::NcVar time = file.addVar("time", netCDF::ncDouble, t);
            time.putAtt("standard_name", "time");
            time.putAtt("long_name", "time stamp of the model step that wrote the record");
            time.putAtt("units", timeUnits);
            time.putAtt("calendar", "standard");
            time.putVar({0}, recordTime);
        }
        if (hasLatitudes && latitudes) addCoordinate(file, "lat", {x, y}, "degrees north", latitudes);
        if (hasLongitudes && longitudes) addCoordinate(file, "lon", {x, y}, "degrees east", longitudes);
        // Comes after time, lat and lon, otherwise "coordinates" would miss them.
        addGridVariable(file, variableName, doublePrecision, nodata, units, longName);
        putRecord(file, variableName, 0, doublePrecision, doubleValues, floatValues, nrows, ncols);
        file.close();
    } catch (const netCDF::exceptions::NcException& e) {
        failWithEntry(diagnostics_, exit_code::kOutputRefused, "FATAL: error creating ", fileName,
                      " for writing in netCDF: ", e.what());
    }
}
