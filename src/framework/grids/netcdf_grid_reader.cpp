#include "framework/grids/netcdf_grid_reader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <netcdf>
#include <optional>
#include <utility>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/run/run_files.h"

namespace {

struct RecordName {
    std::string file;
    std::string variable;
    std::size_t record = 0;
};

// "filename<varname>timestep"; false when the name is not of that form.
bool splitRecordName(const std::string& name, RecordName& parts) {
    const std::size_t open = name.find('<');
    const std::size_t close = name.find('>');
    if (open == std::string::npos || open == 0 || close == std::string::npos || close == 0 || close < open)
        return false;
    parts.file = name.substr(0, open);
    parts.variable = name.substr(open + 1, close - open - 1);
    const std::string digits = name.substr(close + 1, 10);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    const unsigned long record = std::strtoul(digits.c_str(), nullptr, 10);
    if (errno != 0 || record > static_cast<unsigned long>(INT_MAX)) return false;
    parts.record = record;
    return true;
}

// What a name that splitRecordName refuses lacks, in the user's words.
std::string recordNameFault(const std::string& name) {
    const std::size_t open = name.find('<');
    const std::size_t close = name.find('>');
    if (open == std::string::npos) return "file " + name + ": no \"<\" with the grid name behind the file name";
    if (open == 0) return "no file name in front of \"<\"";
    if (close == std::string::npos || close < open)
        return "file " + name.substr(0, open) + ", grid " + name.substr(open + 1) +
               ": no \">\" with the record number behind the grid name";
    return "file " + name.substr(0, open) + ", grid " + name.substr(open + 1, close - open - 1) +
           ": the record number behind \">\" is no whole number from 0 to 2147483647";
}

bool namesX(const std::string& dimension) { return dimension.find('x') != std::string::npos; }

// The values of a numeric attribute (the library refuses text).
std::vector<double> attributeValues(const netCDF::NcVarAtt& attribute) {
    std::vector<double> values(std::max<std::size_t>(attribute.getAttLength(), 1));
    attribute.getValues(values.data());
    return values;
}

// Rows run south to north in the file unless its "y" descends from the first
// value to the second, compared as they stand (degrees from the north such
// as 47.95, 47.94 descend as well as metres do). A "y" that is no list of
// at least two coordinates (a grid of two dimensions, say) counts as no "y";
// a single row keeps the order of the file.
bool ascendingRows(const netCDF::NcFile& file, int nrows) {
    const netCDF::NcVar y = file.getVar("y");
    if (nrows < 2) return false;
    if (y.isNull() || y.getDimCount() != 1 || y.getDim(0).getSize() < 2) return true;
    double first[2] = {0, 0};
    y.getVar(std::vector<std::size_t>{0}, std::vector<std::size_t>{2}, first);
    return !(first[1] < first[0]);
}

// The layout of the record's grid from the variable's own dimensions
// (t, a, b): its size and whether it is stored column by column (true).
bool takeGridLayout(DiagnosticsStream* diagnostics, const netCDF::NcVar& variable, const RecordName& parts,
                    NetcdfGrid& grid) {
    const int dimCount = variable.getDimCount();
    for (int i = 0; i < dimCount; ++i)
        grid.dimensions +=
            (i ? ", " : "") + variable.getDim(i).getName() + " " + std::to_string(variable.getDim(i).getSize());
    if (dimCount != 3)
        failWithEntry(diagnostics, exit_code::kOutputRefused, "FATAL: variable ", parts.variable, " in netCDF file ",
                      parts.file, " has the dimensions (", grid.dimensions,
                      "), not (t, x, y) of a time series of grids.");
    const std::string second = variable.getDim(1).getName();
    const std::string third = variable.getDim(2).getName();
    const std::size_t secondSize = variable.getDim(1).getSize();
    const std::size_t thirdSize = variable.getDim(2).getSize();
    const bool columnsFirst = namesX(second);  // (t, x, y): stored column by column
    grid.namedXY = columnsFirst || namesX(third);
    if (secondSize == 0 || thirdSize == 0 || secondSize > INT_MAX || thirdSize > INT_MAX ||
        secondSize * thirdSize > (std::size_t(1) << 31))
        failWithEntry(diagnostics, exit_code::kOutputRefused, "FATAL: variable ", parts.variable, " in netCDF file ",
                      parts.file, " has no grid of a usable size (", grid.dimensions, ").");
    grid.ncols = static_cast<int>(columnsFirst ? secondSize : thirdSize);
    grid.nrows = static_cast<int>(columnsFirst ? thirdSize : secondSize);
    return columnsFirst;
}

// The value that the library writes into every cell never written, for a
// variable without a "_FillValue" of its own; bytes and characters have
// none that marks missing data (a byte of -127 or 255 is taken as data, as
// the netCDF conventions advise).
std::optional<double> defaultFill(const netCDF::NcType& type) {
    switch (type.getId()) {
        case NC_SHORT:
            return NC_FILL_SHORT;
        case NC_USHORT:
            return NC_FILL_USHORT;
        case NC_INT:
            return NC_FILL_INT;
        case NC_UINT:
            return NC_FILL_UINT;
        case NC_INT64:
            return static_cast<double>(NC_FILL_INT64);
        case NC_UINT64:
            return static_cast<double>(NC_FILL_UINT64);
        case NC_FLOAT:
            return NC_FILL_FLOAT;
        case NC_DOUBLE:
            return NC_FILL_DOUBLE;
        default:
            return std::nullopt;
    }
}

// The stored values that mark a cell without data: the "_FillValue" (or the
// library's default fill where the variable has none) and every
// "missing_value", as the variable stores them (a double attribute of a
// float variable as the float it would be stored as).
std::vector<double> missingMarks(const netCDF::NcVar& variable,
                                 const std::map<std::string, netCDF::NcVarAtt>& attributes) {
    std::vector<double> marks;
    const auto fill = attributes.find("_FillValue");
    if (fill != attributes.end()) {
        marks = attributeValues(fill->second);
        marks.resize(1);
    } else if (const std::optional<double> libraryFill = defaultFill(variable.getType())) {
        marks.push_back(*libraryFill);
    }
    const auto missing = attributes.find("missing_value");
    if (missing != attributes.end()) {
        const std::vector<double> values = attributeValues(missing->second);
        marks.insert(marks.end(), values.begin(), values.end());
    }
    if (variable.getType() == netCDF::ncFloat)
        for (double& mark : marks) mark = static_cast<float>(mark);
    return marks;
}

// What turns a stored value into the model's: the stored values that count
// as missing and the scaling of the others.
struct StoredValueRule {
    // Stored values outside [lowest, highest] are missing (NaN among them).
    double lowest = -std::numeric_limits<double>::infinity();
    double highest = std::numeric_limits<double>::infinity();
    std::vector<double> marks;  // stored values that mark a missing cell
    double scale = 1.0;
    double offset = 0.0;
    double nodata = 0.0;

    // The model value of one stored value: a value inside the valid range
    // that is no mark, scaled; else the nodata value.
    double operator()(double stored) const {
        if (!(stored >= lowest && stored <= highest)) return nodata;
        for (const double mark : marks)
            if (stored == mark) return nodata;
        return stored * scale + offset;
    }
};

// The valid range of the variable's stored values as the conventions give
// it: "valid_range" (lowest and highest), otherwise "valid_min" and
// "valid_max" (either may stand alone); compared as stored, before the
// scaling, like the marks (the bounds of a float variable as floats).
void takeValidRange(const netCDF::NcVar& variable, const std::map<std::string, netCDF::NcVarAtt>& attributes,
                    StoredValueRule& rule) {
    const auto stored = [&](double bound) {
        return variable.getType() == netCDF::ncFloat ? static_cast<double>(static_cast<float>(bound)) : bound;
    };
    if (const auto range = attributes.find("valid_range"); range != attributes.end()) {
        const std::vector<double> bounds = attributeValues(range->second);
        if (bounds.size() >= 2) {
            rule.lowest = stored(bounds[0]);
            rule.highest = stored(bounds[1]);
        }
        return;
    }
    if (const auto lowest = attributes.find("valid_min"); lowest != attributes.end())
        rule.lowest = stored(attributeValues(lowest->second)[0]);
    if (const auto highest = attributes.find("valid_max"); highest != attributes.end())
        rule.highest = stored(attributeValues(highest->second)[0]);
}

// The rule of the variable's attributes: "scale_factor" and "add_offset"
// (the first value of each), the missing marks and the valid range.
StoredValueRule storedValueRule(const netCDF::NcVar& variable, double nodata) {
    const std::map<std::string, netCDF::NcVarAtt> attributes = variable.getAtts();
    StoredValueRule rule;
    rule.nodata = nodata;
    if (const auto found = attributes.find("scale_factor"); found != attributes.end())
        rule.scale = attributeValues(found->second)[0];
    if (const auto found = attributes.find("add_offset"); found != attributes.end())
        rule.offset = attributeValues(found->second)[0];
    takeValidRange(variable, attributes, rule);
    // A mark outside the range (NaN among them, which no == would match) is
    // missing already.
    for (const double mark : missingMarks(variable, attributes))
        if (mark >= rule.lowest && mark <= rule.highest) rule.marks.push_back(mark);
    return rule;
}

// The values of the record as stored, read as doubles whatever the stored
// type: exact for floats and for integers of up to 53 bits, so that the
// marks and the range compare exactly.
std::vector<double> readStoredRecord(const netCDF::NcVar& variable, std::size_t record) {
    const std::size_t secondSize = variable.getDim(1).getSize();
    const std::size_t thirdSize = variable.getDim(2).getSize();
    const std::vector<std::size_t> start = {record, 0, 0};
    const std::vector<std::size_t> count = {1, secondSize, thirdSize};
    std::vector<double> stored(secondSize * thirdSize);
    variable.getVar(start, count, stored.data());
    return stored;
}

}  // namespace

NetcdfGridReader::NetcdfGridReader(DiagnosticsStream* diagnostics) : diagnostics_(diagnostics) {}

NetcdfGridReader::~NetcdfGridReader() = default;

const netCDF::NcFile& NetcdfGridReader::openFile(const std::string& fileName) {
    auto open = openFiles_.find(fileName);
    if (open == openFiles_.end()) {
        if (openFiles_.size() >= kMaxOpenNetcdfFiles)
            failWithEntry(diagnostics_, exit_code::kTooManyNetcdfFiles,
                          "FATAL: more than 200 different netCDF files can not be hold open at the same time. "
                          "If you read time series of input grids from netCDF, please put all the single nc "
                          "files into one large file or into some groups of files");
        noteRunInput(fileName, "netCDF grid");
        open = openFiles_.emplace(fileName, std::make_unique<netCDF::NcFile>(fileName, netCDF::NcFile::read)).first;
    }
    return *open->second;
}

NetcdfGrid NetcdfGridReader::readTimeStep(std::string& name, double nodata) {
    RecordName parts;
    if (!splitRecordName(name, parts))
        failWithEntry(diagnostics_, exit_code::kStationFileClose,
                      "FATAL: Give netcdf input files as filename<varname>timestep. \"", name,
                      "\" is not of that form: ", recordNameFault(name));
    name = parts.file;
    if (parts.variable.empty())
        failWithEntry(diagnostics_, exit_code::kOutputRefused,
                      "FATAL: No variable name given for reading from netCDF.");

    NetcdfGrid grid;
    try {
        const netCDF::NcFile& file = openFile(parts.file);
        const netCDF::NcVar variable = file.getVar(parts.variable);
        if (variable.isNull())
            failWithEntry(diagnostics_, exit_code::kOutputRefused, "FATAL: cannot find variable ", parts.variable,
                          " in file ", parts.file, " for reading from netCDF.");
        const bool columnsFirst = takeGridLayout(diagnostics_, variable, parts, grid);
        const bool ascending = ascendingRows(file, grid.nrows);
        const StoredValueRule toModel = storedValueRule(variable, nodata);
        std::vector<double> stored = readStoredRecord(variable, parts.record);

        // One pass over the record: each stored value checked against the
        // range and the marks and scaled, into x-major order with the
        // northern row first; a record stored so (as Korvo writes it) is
        // converted where it lies.
        const std::size_t nrows = static_cast<std::size_t>(grid.nrows);
        const std::size_t ncols = static_cast<std::size_t>(grid.ncols);
        if (columnsFirst && !ascending) {
            for (double& value : stored) value = toModel(value);
            grid.values = std::move(stored);
        } else {
            grid.values.resize(stored.size());
            for (std::size_t c = 0; c < ncols; ++c) {
                double* column = grid.values.data() + c * nrows;
                for (std::size_t r = 0; r < nrows; ++r) {
                    const std::size_t fileRow = ascending ? nrows - 1 - r : r;
                    column[r] = toModel(columnsFirst ? stored[c * nrows + fileRow] : stored[fileRow * ncols + c]);
                }
            }
        }
    } catch (const netCDF::exceptions::NcException& e) {
        failWithEntry(diagnostics_, exit_code::kOutputRefused,
                      "FATAL: exception occured when reading from netCDF file ", parts.file,
                      ". Internal message is: ", e.what());
    }
    return grid;
}
