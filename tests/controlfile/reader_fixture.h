// What the helpers of the control-file reader are handed, for their tests:
// the services of a reader named "defaults" over a bare grid memory and a
// cursor on its control file, a small intern file written into a fresh
// directory, with a diagnostics stream whose FATAL entries can be read back.
#ifndef KORVO_TESTS_CONTROLFILE_READER_FIXTURE_H
#define KORVO_TESTS_CONTROLFILE_READER_FIXTURE_H

#include <gtest/gtest.h>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/framework_test_support.h"
#include "framework/grids/grid_memory.h"
#include "framework/run/part_services.h"
#include "framework/test_grid.h"
#include "framework/text/control_file_cursor.h"
#include "support/test_files.h"

namespace korvo_test {

class ReaderFixture {
public:
    ReaderFixture() : diag(console, dir.file("diag.xml"), 4), memory(&diag), reader(memory) {
        memory.moduleName = "defaults";
    }
    ~ReaderFixture() {
        for (Grid grid : grids) memory.freeMatrix(grid, 1, reader.nrows, 1, reader.ncols);
    }
    ReaderFixture(const ReaderFixture&) = delete;
    ReaderFixture& operator=(const ReaderFixture&) = delete;

    // Gives the reader a grid table and a geometry of rows x columns, nodata -9999.
    void useGridTable(int rows, int columns) {
        registry = GridRegistry();
        reader.gridRegistry = &registry;
        reader.nrows = rows;
        reader.ncols = columns;
        reader.nodata = -9999.0;
    }
    // Registers a grid with the given rows of values (north first) at index.
    Grid addGrid(int index, const std::string& name, const std::string& fileName,
                 std::initializer_list<std::initializer_list<double>> rows) {
        Grid grid = memory.matrix(1, reader.nrows, 1, reader.ncols, reader.nrows);
        grids.push_back(grid);
        setGridRows(grid, rows);
        registry.entry(index).grid = grid;
        registry.entry(index).gridName = name;
        registry.entry(index).fileName = fileName;
        return grid;
    }

    // Writes content as the intern file and opens it as the reader's control file.
    void open(const std::string& content) {
        cursor.stream.close();
        cursor.stream.clear();
        controlFileName = dir.file("run.ctl.intern");
        writeFile(controlFileName, content);
        cursor.stream.open(controlFileName);
        ASSERT_TRUE(cursor.stream.is_open());
    }

    // Descriptions of the FATAL entries of the diagnostics file, in order.
    std::vector<std::string> fatalEntries() const {
        std::vector<std::string> entries;
        const std::string head = "\t<line level=\"0\" description= \"";
        for (const std::string& line : splitLines(readFile(dir.file("diag.xml"))))
            if (line.compare(0, head.size(), head) == 0)
                entries.push_back(line.substr(head.size(), line.size() - head.size() - 3));
        return entries;
    }
    // The file form of a FATAL entry's text (given with its "FATAL: ").
    static std::string fileForm(const std::string& fatalText) {
        return DiagnosticsStream::escape(fatalText.substr(fatalText.find(": ") + 2));
    }

    TempDir dir;
    std::ostringstream console;
    DiagnosticsStream diag;
    GridMemory memory;            // allocation, the name "defaults" and the stream
    std::string controlFileName;  // the reader's control file
    ControlFileCursor cursor{memory.diagnostics, memory.moduleName, controlFileName};
    PartServices reader;  // the reader's services
    GridRegistry registry;
    std::vector<Grid> grids;  // made by addGrid
};

}  // namespace korvo_test

#endif
