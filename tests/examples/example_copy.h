// A copy of the bundled example catchment (control file, grids, station
// files) in a test directory, with an empty "output" directory for the run;
// or the same copy with the run ending after 3 January 2020.
#ifndef KORVO_TESTS_EXAMPLES_EXAMPLE_COPY_H
#define KORVO_TESTS_EXAMPLES_EXAMPLE_COPY_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../support/test_files.h"

namespace korvo_test {

inline const std::string& exampleDirectory() {
    static const std::string directory = std::string(KORVO_TEST_DATA_DIR) + "/../../examples/catchment";
    return directory;
}

inline void copyExample(const TempDir& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(exampleDirectory())) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".ctl" || ext == ".asc" || ext == ".txt")
            std::filesystem::copy_file(entry.path(), dir.file(entry.path().filename().string()));
    }
    std::filesystem::create_directory(dir.file("output"));
}

inline void copyExampleForThreeDays(const TempDir& dir) {
    copyExample(dir);
    std::string control = readFile(dir.file("catchment.ctl"));
    const std::string year = "31     end day\n12     end month";
    ASSERT_NE(control.find(year), std::string::npos);
    control.replace(control.find(year), year.size(), "3      end day\n1      end month");
    writeFile(dir.file("catchment.ctl"), control);
}

}  // namespace korvo_test

const std::string kExample = korvo_test::exampleDirectory();

#endif
