// A whole run of the toy catchment (tests/data/controlfile/toy): its control
// file with two interpolated variables from three stations and no tracers
// (tests/data/framework/toy_run), and its input directory with the station
// files, three hourly rows each.
#ifndef KORVO_TESTS_FRAMEWORK_TOY_RUN_H
#define KORVO_TESTS_FRAMEWORK_TOY_RUN_H

#include <filesystem>
#include <string>

#include "controlfile/toy_catchment.h"
#include "support/test_files.h"

namespace korvo_test {

inline std::string toyRunDirectory() { return std::string(KORVO_TEST_DATA_DIR) + "/framework/toy_run"; }

// The toy control file with the sections of the run.
inline std::string toyRunControlText() {
    return ToyRun::toyControlText() + "\n" + readFile(toyRunDirectory() + "/meteo_sections.ctl");
}

// The input directory "input" of the run inside `directory`.
inline void copyToyRunInput(const std::string& directory) {
    const std::string input = directory + "/input";
    std::filesystem::copy(toyDirectory() + "/input", input, std::filesystem::copy_options::recursive);
    for (const char* file : {"temperature.txt", "precipitation.txt"})
        std::filesystem::copy_file(toyRunDirectory() + "/" + file, input + "/" + file);
}

}  // namespace korvo_test

#endif
