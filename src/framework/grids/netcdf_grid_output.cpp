#include "framework/grids/netcdf_grid_output.h"

#include <vector>

#include "framework/grids/grid_files.h"
#include "framework/grids/grid_memory.h"
#include "framework/grids/grid_registry.h"
#include "framework/grids/netcdf_grid_writer.h"
#include "framework/grids/netcdf_names.h"
#include "framework/output/output_grid_description.h"
#include "framework/run/calendar.h"
#include "framework/text/text_format.h"

namespace {

// The cells in x-major order (columns from the west, each from the north);
// value(r, c) is asked only where rowExists(r).
template <typename RowExists, typename Value>
std::vector<double> xMajor(const ModelGridGeometry& model, RowExists rowExists, Value value) {
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(model.ncols) * static_cast<std::size_t>(model.nrows));
    for (int c = 1; c <= model.ncols; ++c)
        for (int r = 1; r <= model.nrows; ++r) values.push_back(rowExists(r) ? value(r, c) : model.nodata);
    return values;
}

// Cells outside the columns the grid holds of a row are nodata.
std::vector<double> gridValues(const ModelGridGeometry& model, Grid grid) {
    std::vector<RowRange> held(static_cast<std::size_t>(model.nrows) + 1);
    for (int r = 1; r <= model.nrows; ++r)
        held[static_cast<std::size_t>(r)] = GridMemory::storedColumns(grid, r, model.ncols);
    return xMajor(
        model, [grid](int r) { return grid && grid[r]; },
        [&](int r, int c) {
            const RowRange& columns = held[static_cast<std::size_t>(r)];
            return c >= columns.first && c <= columns.last ? grid[r][c] : model.nodata;
        });
}

// Hands the writer the time of the record: minutes from the model start to
// the data time stamp of the current step, both as the station data stamp
// them (hour 24 is 0 h of the next day). No time before the first step or
// for the levels of a stack.
void setRecordTime(NetcdfGridWriter& writer, StepDate runStart, StepDate current, bool recordsAreTimes) {
    writer.timeUnits.clear();
    writer.recordTime = 0.0;
    if (!recordsAreTimes || !isCalendarDate(runStart) || !isCalendarDate(current)) return;
    const long long start = hoursSinceYearOne(runStart);
    const long long now = hoursSinceYearOne(current);
    // The start written as a date of 0 to 23 h.
    int year = runStart.year, month = runStart.month, day = runStart.day, hour = runStart.hour;
    if (hour == 24) {
        hour = 0;
        if (++day > daysInMonth(year, month)) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    writer.timeUnits = formatText("minutes since %04d-%02d-%02d %02d:00:00", year, month, day, hour);
    writer.recordTime = static_cast<double>(now - start) * 60.0;
}

// Appends one record of x-major values to the file and variable of `path`.
void appendRecord(GridFiles& files, const std::string& path, const std::vector<double>& values, bool doublePrecision,
                  bool recordsAreTimes) {
    const ModelGridGeometry& model = files.geometry();
    NetcdfGridWriter& writer = files.netcdfWriter();
    setRecordTime(writer, files.runStart(), files.currentDate(), recordsAreTimes);
    writer.xOrigin = model.xll;
    writer.yOrigin = model.yll;
    writer.cellSize = model.cellsize;
    // Latitudes and longitudes of the cells, when the control file names such grids.
    std::vector<double> latitudes;
    std::vector<double> longitudes;
    const GridRegistry* registry = files.registry();
    const GridRegistry::CoordinateGrids* coordinates = registry ? &registry->coordinateGrids : nullptr;
    if (coordinates && coordinates->latitudeGridFound)
        latitudes = gridValues(model, registry->entry(coordinates->latitudeGridIndex).grid);
    if (coordinates && coordinates->longitudeGridFound)
        longitudes = gridValues(model, registry->entry(coordinates->longitudeGridIndex).grid);
    writer.setLatitudes(latitudes.empty() ? nullptr : latitudes.data());
    writer.setLongitudes(longitudes.empty() ? nullptr : longitudes.data());

    std::vector<float> singles;
    if (!doublePrecision) singles.assign(values.begin(), values.end());
    writer.appendGrid(doublePrecision, values.data(), singles.data(), deriveNetcdfFileName(path),
                      deriveNetcdfVariableName(path), model.nrows, model.ncols, model.nodata);
    writer.setLatitudes(nullptr);
    writer.setLongitudes(nullptr);
}

}  // namespace

void appendNetcdfGrid(GridFiles& files, const std::string& path, Grid grid, bool doublePrecision) {
    appendRecord(files, path, gridValues(files.geometry(), grid), doublePrecision, true);
}

void appendNetcdfStack(GridFiles& files, const std::string& path, Stack stack, int highestLevel, bool doublePrecision) {
    for (int level = 0; level <= highestLevel; ++level)
        appendRecord(files, path,
                     xMajor(
                         files.geometry(), [stack](int r) { return stack && stack[r]; },
                         [stack, level](int r, int c) { return stack[r][c][level]; }),
                     doublePrecision, false);
}

DescribedNetcdfOutput::DescribedNetcdfOutput(GridFiles& files, const std::string& gridName,
                                             const std::string& statistic) {
    if (!files.output().WriteNetcdfGrids) return;
    const OutputGridDescription description = describeOutputGrid(gridName);
    NetcdfGridWriter& writer = files.netcdfWriter();
    writer.units = description.units;
    writer.longName = description.longName;
    if (!writer.longName.empty() && !statistic.empty()) writer.longName += ", " + statistic;
    files_ = &files;
}

DescribedNetcdfOutput::~DescribedNetcdfOutput() {
    if (!files_) return;
    NetcdfGridWriter& writer = files_->netcdfWriter();
    writer.units.clear();
    writer.longName.clear();
}
