// A part's services without a part, for the tests of the helpers a part hands
// them to: a bare GridMemory named "defaults" over the test's diagnostics
// stream, the PartServices record over it, a grid table, and the cursor of a
// small intern file that the test writes into a fresh directory.
#ifndef KORVO_TESTS_FRAMEWORK_PART_SERVICES_FIXTURE_H
#define KORVO_TESTS_FRAMEWORK_PART_SERVICES_FIXTURE_H

#include <gtest/gtest.h>
#include <ios>
#include <string>

#include "framework/grids/grid_memory.h"
#include "framework/grids/grid_registry.h"
#include "framework/run/part_services.h"
#include "framework/text/control_file_cursor.h"
#include "support/test_files.h"

namespace korvo_test {

class PartServicesFixture {
public:
    // diagnostics: the stream the services write to (it may be a member of
    // the derived fixture, made after this one).
    explicit PartServicesFixture(DiagnosticsStream* diagnostics) : memory(diagnostics), services(memory) {
        memory.moduleName = "defaults";
    }
    PartServicesFixture(const PartServicesFixture&) = delete;
    PartServicesFixture& operator=(const PartServicesFixture&) = delete;

    // Writes content as the intern file and opens it as the control file.
    void open(const std::string& content) {
        cursor.stream.close();
        cursor.stream.clear();
        controlFileName = dir.write("run.ctl.intern", content);
        cursor.stream.open(controlFileName, std::ios::binary);
        ASSERT_TRUE(cursor.stream.is_open());
    }
    // Gives the services a fresh grid table and a model grid of rows x
    // columns, nodata -9999.
    void useGridTable(int rows, int columns) {
        registry = GridRegistry();
        services.run.gridRegistry = &registry;
        services.run.nrows = rows;
        services.run.ncols = columns;
        services.run.nodata = -9999.0;
    }

    TempDir dir;
    GridRegistry registry;
    GridMemory memory;  // allocation, the name "defaults" and the stream
    PartServices services;
    std::string controlFileName;  // the control file
    ControlFileCursor cursor{memory.diagnostics, memory.moduleName, controlFileName};
};

}  // namespace korvo_test

#endif
