// A control-file reader on a 2 x 3 model grid for the tests of the variable,
// periodic and statistics grids. Its zone grid (entry 1) holds
//     5      5  9
//     5 nodata  9
// and the zone tables ranked from it. The reader records the grid files it
// reads and the entries it hands to the output; grid files, outputs and the
// model log live in a fresh directory, the working directory meanwhile.
#ifndef KORVO_TESTS_CONTROLFILE_CONTROL_FILE_GRIDS_FIXTURE_H
#define KORVO_TESTS_CONTROLFILE_CONTROL_FILE_GRIDS_FIXTURE_H

#include <gtest/gtest.h>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "controlfile/control_file_grids.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/output/zone_ranking.h"
#include "framework/run/part_services.h"
#include "framework/test_grid.h"
#include "framework/text/control_file_cursor.h"
#include "support/test_files.h"

namespace korvo_test {

using GridRows = std::initializer_list<std::initializer_list<double>>;

// The reader's services, faked: they record the grid files read and the
// entries handed to the output instead of writing them.
class RecordingServices : public PartServices {
public:
    using PartServices::PartServices;
    void readGrid(const std::string& name, Grid& grid, const GridReadOptions& options) override {
        gridsRead.push_back(name);
        PartServices::readGrid(name, grid, options);
    }
    void accumulateOutputGrids(int index, int /*ownRegion*/, bool /*skipEndOutputs*/) override {
        gridsWritten.push_back(index);
    }
    std::vector<std::string> gridsRead;
    std::vector<int> gridsWritten;
};

class ControlFileGridsFixture {
public:
    static constexpr int kRows = 2;
    static constexpr int kColumns = 3;
    static constexpr double kNodata = -9999.0;

    ControlFileGridsFixture() : diag(console, dir.file("diag.xml"), 4), memory(&diag), reader(memory) {
        memory.moduleName = "defaults";
        reader.run.gridRegistry = &table;
        reader.run.nrows = kRows;
        reader.run.ncols = kColumns;
        reader.run.firstRow = 1;
        reader.run.lastRow = kRows;
        reader.run.nodata = kNodata;
        reader.run.cellsize = 1.0;
        reader.run.output.InitialStateDirectory = dir.path() + "/";
        reader.run.output.DefaultOutputDirectory = dir.path() + "/";
        Grid zones = addGrid(1, "[zone_grid]", "zones.asc", {{5, 5, 9}, {5, kNodata, 9}});
        ZoneGridSource source;
        source.cells = zones;
        source.nrows = kRows;
        source.ncols = kColumns;
        source.cellSize = 1.0;
        ranking = rankZoneGrid(nullptr, source, ZoneRankingStyle::ZoneGrid);
        reader.run.zoneTables.zoneTable = ranking.zones.data();
        reader.run.zoneTables.codeToZone = ranking.codeToZone.data();
        reader.run.zoneTables.rowRange = ranking.rowRange.data();
        reader.run.zoneTables.zoneCount = ranking.zoneCount;
        reader.run.zoneTables.maxZoneCode = ranking.maxZoneCode;
    }
    ~ControlFileGridsFixture() {
        grids.finishStatistics();
        for (int i = 1; i <= kLastSearchedGridIndex; ++i) {
            GridTableEntry& entry = table.entry(i);
            if (entry.gridName.empty()) continue;
            memory.freeMatrix(entry.grid, entry.firstRow, entry.lastRow, 1, kColumns);
            memory.freeMatrix(entry.periodic.originalGrid, entry.firstRow, entry.lastRow, 1, kColumns);
            entry.periodic.originalGrid = nullptr;
            reader.unregisterGrid(i);
        }
    }
    ControlFileGridsFixture(const ControlFileGridsFixture&) = delete;
    ControlFileGridsFixture& operator=(const ControlFileGridsFixture&) = delete;

    // Registers a grid of the given rows (north first) at index, rows 1..kRows.
    Grid addGrid(int index, const std::string& name, const std::string& fileName, GridRows rows, int writeCode = 0) {
        Grid grid = memory.matrix(1, kRows, 1, kColumns, kRows);
        setCells(grid, rows);
        reader.registerGrid(index, fileName, grid, nullptr, 0, name, writeCode, 1, kRows);
        return grid;
    }
    static void setCells(Grid grid, GridRows rows) { setGridRows(grid, rows); }
    // Writes a text grid of the model's geometry into the directory.
    void writeGridFile(const std::string& name, GridRows rows) const {
        std::ostringstream text;
        text << "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value -9999\n";
        for (const auto& row : rows) {
            for (double value : row) text << value << ' ';
            text << '\n';
        }
        writeFile(dir.file(name), text.str());
    }
    // Writes the intern file of the reader.
    void writeInternFile(const std::string& content) {
        controlFileName = dir.file("run.ctl.intern");
        writeFile(controlFileName, content);
    }
    bool consoleHas(const std::string& text) const { return console.str().find(text) != std::string::npos; }

    TempDir dir;
    WorkingDir working{dir.path()};
    std::ostringstream console;
    DiagnosticsStream diag;
    GridRegistry table;
    GridMemory memory;
    std::string controlFileName;
    ControlFileCursor cursor{memory.diagnostics, memory.moduleName, controlFileName};
    RecordingServices reader;
    ZoneRanking ranking;
    ControlFileGrids grids{reader, cursor};
};

}  // namespace korvo_test

#endif
