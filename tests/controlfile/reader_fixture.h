// What the helpers of the control-file reader are handed, for their tests:
// the services of a reader (part_services_fixture.h) with a diagnostics
// stream whose FATAL entries can be read back; grids are set into the grid
// table's entries directly.
#ifndef KORVO_TESTS_CONTROLFILE_READER_FIXTURE_H
#define KORVO_TESTS_CONTROLFILE_READER_FIXTURE_H

#include <gtest/gtest.h>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/framework_test_support.h"
#include "framework/part_services_fixture.h"
#include "framework/test_grid.h"
#include "support/test_files.h"

namespace korvo_test {

class ReaderFixture : public PartServicesFixture {
public:
    ReaderFixture() : PartServicesFixture(&diag) {}
    ~ReaderFixture() {
        for (Grid grid : grids) memory.freeMatrix(grid, 1, reader.run.nrows, 1, reader.run.ncols);
    }

    // Registers a grid with the given rows of values (north first) at index.
    Grid addGrid(int index, const std::string& name, const std::string& fileName,
                 std::initializer_list<std::initializer_list<double>> rows) {
        Grid grid = memory.matrix(1, reader.run.nrows, 1, reader.run.ncols, reader.run.nrows);
        grids.push_back(grid);
        setGridRows(grid, rows);
        registry.entry(index).grid = grid;
        registry.entry(index).gridName = name;
        registry.entry(index).fileName = fileName;
        return grid;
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

    std::ostringstream console;
    DiagnosticsStream diag{console, dir.file("diag.xml"), 4};
    PartServices& reader = services;  // the reader's services
    std::vector<Grid> grids;          // made by addGrid
};

}  // namespace korvo_test

#endif
