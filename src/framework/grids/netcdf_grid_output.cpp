#include "framework/grids/netcdf_grid_output.h"

#include <vector>

#include "framework/grids/netcdf_grid_writer.h"
#include "framework/grids/netcdf_names.h"
#include "framework/output/output_grid_description.h"
#include "framework/run/calendar.h"
#include "framework/run/model_object.h"
#include "framework/text/text_format.h"

namespace {

// The cells in x-major order (columns from the west, each from the north);
// value(r, c) is asked only where rowExists(r).
template <typename RowExists, typename Value>
std::vector<double> xMajor(const ModelObject& part, RowExists rowExists, Value value) {
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(part.ncols) * static_cast<std::size_t>(part.nrows));
    for (int c = 1; c <= part.ncols; ++c)
        for (int r = 1; r <= part.nrows; ++r) values.push_back(rowExists(r) ? value(r, c) : part.nodata);
    return values;
}

// Cells outside the columns the grid holds of a row are nodata.
std::vector<double> gridValues(const ModelObject& part, Grid grid) {
    std::vector<RowRange> held(static_cast<std::size_t>(part.nrows) + 1);
    for (int r = 1; r <= part.nrows; ++r)
        held[static_cast<std::size_t>(r)] = GridMemory::storedColumns(grid, r, part.ncols);
    return xMajor(
        part, [grid](int r) { return grid && grid[r]; },
        [&](int r, int c) {
            const RowRange& columns = held[static_cast<std::size_t>(r)];
            return c >= columns.first && c <= columns.last ? grid[r][c] : part.nodata;
        });
}

// Hands the writer the time of the record: minutes from the model start to
// the data time stamp of the part's current step, both as the station data
// stamp them (hour 24 is 0 h of the next day). No time before the first step
// or for the levels of a stack.
void setRecordTime(NetcdfGridWriter& writer, const ModelObject& part, bool recordsAreTimes) {
    writer.timeUnits.clear();
    writer.recordTime = 0.0;
    if (!recordsAreTimes || !isCalendarDate(part.period.start) || !isCalendarDate(part.currentDate)) return;
    const long long start = hoursSinceYearOne(part.period.start);
    const long long now = hoursSinceYearOne(part.currentDate);
    // The start written as a date of 0 to 23 h.
    int year = part.period.start.year, month = part.period.start.month, day = part.period.start.day,
        hour = part.period.start.hour;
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
void appendRecord(ModelObject& part, const std::string& path, const std::vector<double>& values, bool doublePrecision,
                  bool recordsAreTimes) {
    NetcdfGridWriter& writer = part.netcdfWriter();
    setRecordTime(writer, part, recordsAreTimes);
    writer.xOrigin = part.xll;
    writer.yOrigin = part.yll;
    writer.cellSize = part.cellsize;
    // Latitudes and longitudes of the cells, when the control file names such grids.
    std::vector<double> latitudes;
    std::vector<double> longitudes;
    const GridRegistry* registry = part.gridRegistry;
    const GridRegistry::CoordinateGrids* coordinates = registry ? &registry->coordinateGrids : nullptr;
    if (coordinates && coordinates->latitudeGridFound)
        latitudes = gridValues(part, registry->entry(coordinates->latitudeGridIndex).grid);
    if (coordinates && coordinates->longitudeGridFound)
        longitudes = gridValues(part, registry->entry(coordinates->longitudeGridIndex).grid);
    writer.setLatitudes(latitudes.empty() ? nullptr : latitudes.data());
    writer.setLongitudes(longitudes.empty() ? nullptr : longitudes.data());

    std::vector<float> singles;
    if (!doublePrecision) singles.assign(values.begin(), values.end());
    writer.appendGrid(doublePrecision, values.data(), singles.data(), deriveNetcdfFileName(path),
                      deriveNetcdfVariableName(path), part.nrows, part.ncols, part.nodata);
    writer.setLatitudes(nullptr);
    writer.setLongitudes(nullptr);
}

}  // namespace

void appendNetcdfGrid(ModelObject& part, const std::string& path, Grid grid, bool doublePrecision) {
    appendRecord(part, path, gridValues(part, grid), doublePrecision, true);
}

void appendNetcdfStack(ModelObject& part, const std::string& path, Stack stack, int highestLevel,
                       bool doublePrecision) {
    for (int level = 0; level <= highestLevel; ++level)
        appendRecord(part, path,
                     xMajor(
                         part, [stack](int r) { return stack && stack[r]; },
                         [stack, level](int r, int c) { return stack[r][c][level]; }),
                     doublePrecision, false);
}

DescribedNetcdfOutput::DescribedNetcdfOutput(ModelObject& part, const std::string& gridName,
                                             const std::string& statistic) {
    if (!part.output.WriteNetcdfGrids) return;
    const OutputGridDescription description = describeOutputGrid(gridName);
    NetcdfGridWriter& writer = part.netcdfWriter();
    writer.units = description.units;
    writer.longName = description.longName;
    if (!writer.longName.empty() && !statistic.empty()) writer.longName += ", " + statistic;
    part_ = &part;
}

DescribedNetcdfOutput::~DescribedNetcdfOutput() {
    if (!part_) return;
    NetcdfGridWriter& writer = part_->netcdfWriter();
    writer.units.clear();
    writer.longName.clear();
}
