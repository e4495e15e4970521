#include "framework/grids/netcdf_grid_reader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <netcdf>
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

// The first value of a numeric attribute (the library refuses text).
double attributeValue(const netCDF::NcVarAtt& attribute) {
    std::vector<double> values(std::max<std::size_t>(attribute.getAttLength(), 1));
    attribute.getValues(values.data());
    return values[0];
}

// Rows run south to north in the file when its "y" values do not descend
// (taken as whole numbers); a single row or a file without "y" keeps the
// order the layout implies.
bool ascendingRows(const netCDF::NcFile& file, int nrows) {
    const netCDF::NcVar y = file.getVar("y");
    if (y.isNull()) return true;
    if (nrows < 2 || y.getDimCount() != 1 || y.getDim(0).getSize() < 2) return false;
    double first[2] = {0, 0};
    y.getVar(std::vector<std::size_t>{0}, std::vector<std::size_t>{2}, first);
    return !(std::trunc(first[1]) < std::trunc(first[0]));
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

// The values of the record as stored, with the variable's scale factor and
// offset applied.
std::vector<double> readRecordValues(const netCDF::NcVar& variable, std::size_t record) {
    double scale = 1.0;
    double offset = 0.0;
    for (const auto& [attributeName, attribute] : variable.getAtts()) {
        if (attributeName.find("scale_factor") != std::string::npos)
            scale = attributeValue(attribute);
        else if (attributeName.find("add_offset") != std::string::npos)
            offset = attributeValue(attribute);
    }
    const std::size_t secondSize = variable.getDim(1).getSize();
    const std::size_t thirdSize = variable.getDim(2).getSize();
    const std::size_t cells = secondSize * thirdSize;
    const std::vector<std::size_t> start = {record, 0, 0};
    const std::vector<std::size_t> count = {1, secondSize, thirdSize};
    std::vector<double> stored(cells);
    if (variable.getType() == netCDF::ncDouble) {
        variable.getVar(start, count, stored.data());
    } else {
        std::vector<float> singles(cells);
        variable.getVar(start, count, singles.data());
        std::copy(singles.begin(), singles.end(), stored.begin());
    }
    for (double& value : stored) value = value * scale + offset;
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

NetcdfGrid NetcdfGridReader::readTimeStep(std::string& name) {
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
        const std::vector<double> stored = readRecordValues(variable, parts.record);

        // Into x-major order with the northern row first.
        const std::size_t nrows = static_cast<std::size_t>(grid.nrows);
        const std::size_t ncols = static_cast<std::size_t>(grid.ncols);
        grid.values.resize(stored.size());
        for (std::size_t c = 0; c < ncols; ++c)
            for (std::size_t r = 0; r < nrows; ++r) {
                const std::size_t fileRow = ascending ? nrows - 1 - r : r;
                grid.values[c * nrows + r] = columnsFirst ? stored[c * nrows + fileRow] : stored[fileRow * ncols + c];
            }
    } catch (const netCDF::exceptions::NcException& e) {
        failWithEntry(diagnostics_, exit_code::kOutputRefused,
                      "FATAL: exception occured when reading from netCDF file ", parts.file,
                      ". Internal message is: ", e.what());
    }
    return grid;
}
