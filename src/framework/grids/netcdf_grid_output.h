// Grid and stack output as records of a netCDF variable: the grid writers'
// side of NetcdfGridWriter. The file is the output name followed by ".nc",
// the variable the output name without directory, extension, "_" and "-".
#ifndef KORVO_FRAMEWORK_NETCDF_GRID_OUTPUT_H
#define KORVO_FRAMEWORK_NETCDF_GRID_OUTPUT_H

#include <string>

#include "framework/grids/grid.h"

class GridFiles;

// Appends rows 1..nrows of `grid` (a missing row as nodata) as one record,
// in double or single precision, to the file of `path` (directory included).
// With "latitude"/"longitude" standard grids they go into "lat"/"lon" of a
// file that is created now.
void appendNetcdfGrid(GridFiles& files, const std::string& path, Grid grid, bool doublePrecision);

// While it lives, the netCDF grid variables that `files` adds carry the
// description of the grid `gridName` (see describeOutputGrid), its long name
// followed by ", <statistic>" when one is given ("sum of the month"); does
// nothing when the files write no netCDF grids.
class DescribedNetcdfOutput {
public:
    DescribedNetcdfOutput(GridFiles& files, const std::string& gridName, const std::string& statistic);
    ~DescribedNetcdfOutput();
    DescribedNetcdfOutput(const DescribedNetcdfOutput&) = delete;
    DescribedNetcdfOutput& operator=(const DescribedNetcdfOutput&) = delete;

private:
    GridFiles* files_ = nullptr;  // none when nothing was described
};

// Appends levels 0..highestLevel of `stack` as successive records.
void appendNetcdfStack(GridFiles& files, const std::string& path, Stack stack, int highestLevel, bool doublePrecision);

#endif
