// A copy of the example catchment for a test run: control file, grids and
// station files in a fresh directory with an empty "output" folder, the run
// ending after 3 January 2020.
#ifndef KORVO_TESTS_EXAMPLES_EXAMPLE_COPY_H
#define KORVO_TESTS_EXAMPLES_EXAMPLE_COPY_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../support/test_files.h"

const std::string kExample = std::string(KORVO_TEST_DATA_DIR) + "/../../examples/catchment";

inline void copyExampleForThreeDays(const korvo_test::TempDir& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(kExample)) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".ctl" || ext == ".asc" || ext == ".txt")
            std::filesystem::copy_file(entry.path(), dir.file(entry.path().filename().string()));
    }
    std::filesystem::create_directory(dir.file("output"));
    std::string control = korvo_test::readFile(dir.file("catchment.ctl"));
    const std::string year = "31     end day\n12     end month";
    ASSERT_NE(control.find(year), std::string::npos);
    control.replace(control.find(year), year.size(), "3      end day\n1      end month");
    korvo_test::writeFile(dir.file("catchment.ctl"), control);
}

#endif
