// Base of every model part (control-file reader, interpolators, corrections,
// submodels): its name, switch and time step, its reading of the control
// file (cursor) and the services it works with (part_services.h: the grid
// geometry, the run clock, the grid registry, the grid files, the grid output
// and the settings handed over from the control file).
#ifndef KORVO_FRAMEWORK_MODEL_OBJECT_H
#define KORVO_FRAMEWORK_MODEL_OBJECT_H

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/diagnostics/exit_codes.h"
#include "framework/grids/grid.h"
#include "framework/grids/grid_file_options.h"
#include "framework/grids/grid_files.h"
#include "framework/grids/grid_memory.h"
#include "framework/grids/grid_registry.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/grids/model_grid_geometry.h"
#include "framework/output/output_accumulation.h"
#include "framework/output/zone_tables.h"
#include "framework/run/calendar.h"
#include "framework/run/hand_over_settings.h"
#include "framework/run/part_services.h"
#include "framework/run/part_settings.h"
#include "framework/text/control_file_cursor.h"
#include "framework/text/stream_scan.h"

class ModelObject : public GridMemory {
public:
    // Everything zero, empty or absent except the defaults listed with the fields.
    ModelObject(DiagnosticsStream* diagnostics, const std::string& controlFileName);
    // As above, and takes the write flags, the two directories and the
    // parallel-region values from the hand-over.
    ModelObject(DiagnosticsStream* diagnostics, const std::string& controlFileName, const HandOverSettings& settings);
    // Writes "DEBUG: deleting module <moduleName>". Neither closes the control file
    // explicitly nor touches the grid table: derived destructors unregister
    // their grids first.
    ~ModelObject() override;

    // What the part is: its name and switch (GridMemory), its time step
    // (the run period's minutes to the interval end) and its reading of the
    // control file.
    std::string controlFileName;
    // The part's reading of the control file (findSection, readValue, ...).
    ControlFileCursor cursor;
    // What the part works with (part_services.h); the helpers a part calls
    // are handed this record, not the part.
    PartServices services;

    void setEndTime(StepDate date) { services.period.end = date; }
    double getHourShift() const { return services.period.hourShift; }
    void setActive(int flag) { active = flag; }
    // The connect stage: the grids whose values the part uses in its step,
    // once it is on (a switched-off part, or one that only hands a grid on
    // or writes it out: none). Only such a grid must hold a value on every
    // catchment cell; a look-up by name is no use.
    virtual std::vector<Grid> gridsUsedInSteps() { return {}; }
    // Straight line through (x1, y1) and (x2, y2) at x, extrapolating outside;
    // y1 when x1 == x2.
    static double interpolateLinear(double x1, double y1, double x2, double y2, double x);

    // Days of month 1..12 (February always 28); element 0 is not used.
    static constexpr const int (&monthLength)[13] = kMonthLengthWithoutLeapDay;

    // Forwarders to the services, which the parts' own code still calls by
    // these names (part_services.h says what each does).
    void takeHandOver(const HandOverSettings& settings) { services.takeHandOver(settings); }
    void writeModelLog(const std::string& message) { services.writeModelLog(message); }
    void setLogInterval(int steps) { services.setLogInterval(steps); }
    int getLogInterval() const { return services.getLogInterval(); }
    bool progressLineDue(StepDate date) { return services.progressLineDue(date); }
    int findGrid(const std::string& name, bool includeWithoutGrid) {
        return services.findGrid(name, includeWithoutGrid);
    }
    int requireGrid(const std::string& name) { return services.requireGrid(name); }
    int requireGridOf3(const std::string& name1, const std::string& name2, const std::string& name3) {
        return services.requireGridOf3(name1, name2, name3);
    }
    int requireGridOf4(const std::string& name1, const std::string& name2, const std::string& name3,
                       const std::string& name4) {
        return services.requireGridOf4(name1, name2, name3, name4);
    }
    Grid optionalGrid(const std::string& name) { return services.optionalGrid(name); }
    void noteGridsUsedInSteps(const std::vector<Grid>& grids) { services.noteGridsUsedInSteps(grids); }
    void registerGrid(int index, const std::string& fileName, Grid grid, Stack stack, int levels,
                      const std::string& gridName, int writeCode, int firstRow, int lastRow) {
        services.registerGrid(index, fileName, grid, stack, levels, gridName, writeCode, firstRow, lastRow);
    }
    void unregisterGrid(int index) { services.unregisterGrid(index); }
    void copyCellsWhereData(int sourceIndex, int maskIndex, Grid target) {
        services.copyCellsWhereData(sourceIndex, maskIndex, target);
    }
    ModelGridGeometry gridGeometry() const { return services.gridGeometry(); }
    Grid catchmentMatrix() { return services.catchmentMatrix(); }
    Grid catchmentMatrix(int first, int last) { return services.catchmentMatrix(first, last); }
    GridFiles& gridFiles() { return services.gridFiles(); }
    int readStack(const std::string& name, Stack& stack) { return services.readStack(name, stack); }
    void readGrid(const std::string& name, Grid& grid, const GridReadOptions& options) {
        services.readGrid(name, grid, options);
    }
    std::string gridFileOf(const std::string& name) const { return services.gridFileOf(name); }
    void writeStack(const std::string& name, Stack stack, int highestLevel, GridWriteFormat format) {
        services.writeStack(name, stack, highestLevel, format);
    }
    void writeGrid(const std::string& name, Grid grid, GridWriteFormat format) {
        services.writeGrid(name, grid, format);
    }
    void writeGridUnlessUnchanged(const std::string& name, Grid grid, GridWriteFormat format) {
        services.writeGridUnlessUnchanged(name, grid, format);
    }
    void writeGridMasked(const std::string& name, Grid grid, GridWriteFormat format) {
        services.writeGridMasked(name, grid, format);
    }
    void setRasterGeoreference(double x, double y, double cellsize, Grid mask) {
        services.setRasterGeoreference(x, y, cellsize, mask);
    }
    [[noreturn]] void writeError(const std::string& fileName, int code) { services.writeError(fileName, code); }
    [[noreturn]] void readError(const std::string& fileName, int code) { services.readError(fileName, code); }
    OutputAccumulation& outputAccumulation() { return services.outputAccumulation(); }
    void writeCurrentStack(int index) { services.writeCurrentStack(index); }
    void accumulateOutputGrids(int index, int ownRegion, bool skipEndOutputs) {
        services.accumulateOutputGrids(index, ownRegion, skipEndOutputs);
    }
    void connectOutputGrids() { services.connectOutputGrids(); }

    // The services' fields under the names the parts' own code still uses.
    int& ncols = services.ncols;
    int& nrows = services.nrows;
    int& firstRow = services.firstRow;
    int& lastRow = services.lastRow;
    double& xll = services.xll;
    double& yll = services.yll;
    double& cellsize = services.cellsize;
    double& nodata = services.nodata;
    ZoneTables& zoneTables = services.zoneTables;
    StepDate& currentDate = services.currentDate;
    RunPeriod& period = services.period;
    ParameterTables& tables = services.tables;
    OutputSettings& output = services.output;
    GridRegistry*& gridRegistry = services.gridRegistry;
    Instances& instances = services.instances;
    double (&fileHeader)[12] = services.fileHeader;
    RasterInput& rasterInput = services.rasterInput;
    std::map<std::string, double>& resampledGrids = services.resampledGrids;
    std::set<std::string>& resampledGeometries = services.resampledGeometries;

protected:
    std::string lineBuffer;     // scratch line
    std::string headingBuffer;  // section heading while a submodel reads its section
};

// The catchment cells of the part's services (part_services.h).
inline ColumnRange catchmentColumns(const ModelObject& part, int row) { return catchmentColumns(part.services, row); }
inline ZoneGridRow zoneGridRow(const ModelObject& part, int row) { return zoneGridRow(part.services, row); }
inline bool insideZoneGrid(const ModelObject& part, int row, int column) {
    return insideZoneGrid(part.services, row, column);
}

#endif
