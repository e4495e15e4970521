// Reads one record of a grid variable from a netCDF file named as
// "filename<varname>timestep". The files stay open (at most
// kMaxOpenNetcdfFiles per reader) so that a time series read record by record
// is opened once.
#ifndef KORVO_FRAMEWORK_NETCDF_GRID_READER_H
#define KORVO_FRAMEWORK_NETCDF_GRID_READER_H

#include <map>
#include <memory>
#include <string>
#include <vector>

class DiagnosticsStream;
namespace netCDF {
class NcFile;
}

constexpr std::size_t kMaxOpenNetcdfFiles = 200;

// One record as the reader hands it over.
struct NetcdfGrid {
    // nrows * ncols values in x-major order: index = column * nrows + row,
    // columns from the west, rows from the north; value * scale_factor +
    // add_offset, or the nodata value asked for where the file marks a cell
    // as missing or its value lies outside the valid range.
    std::vector<double> values;
    int nrows = 0;
    int ncols = 0;
    // One of the two grid dimensions of the variable is named with an "x".
    bool namedXY = true;
    // The variable's dimensions as "name length, ..." for messages.
    std::string dimensions;
};

class NetcdfGridReader {
public:
    explicit NetcdfGridReader(DiagnosticsStream* diagnostics);
    // Closes every open file.
    ~NetcdfGridReader();
    NetcdfGridReader(const NetcdfGridReader&) = delete;
    NetcdfGridReader& operator=(const NetcdfGridReader&) = delete;

    // Reads record `timestep` of variable `varname` from `filename` (opened as
    // it stands) and cuts `name` to the file name. The variable has the
    // dimensions (t, a, b); a grid dimension whose name contains "x" is the
    // x dimension (then the other is y), otherwise (t, rows, columns) is
    // taken. When the file has a variable "y" of one dimension whose first
    // value lies above its second the first row is the northern one,
    // otherwise the last. A cell that holds the "_FillValue" (the library's
    // default fill for a variable without one, none for bytes) or a
    // "missing_value", or a value outside the "valid_range" (else below
    // "valid_min" or above "valid_max"; NaN always), compared as stored
    // before the scaling, becomes `nodata`; the others are value *
    // "scale_factor" + "add_offset" (the attributes of exactly these names).
    // Failures (FATAL entry, thrown code): a name not of that form 50, no
    // variable name 26, more than kMaxOpenNetcdfFiles files 1100, a missing
    // variable 26, a variable not of three dimensions or a library failure
    // (for instance a record beyond the end) 26.
    NetcdfGrid readTimeStep(std::string& name, double nodata);

    std::size_t openFileCount() const { return openFiles_.size(); }

private:
    // The file, opened on its first record and kept open for the next ones.
    const netCDF::NcFile& openFile(const std::string& fileName);

    DiagnosticsStream* diagnostics_;
    std::map<std::string, std::unique_ptr<netCDF::NcFile>> openFiles_;
};

#endif
