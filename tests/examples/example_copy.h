// A copy of the bundled example catchment (control file, grids, station
// files) in a test directory, with an empty "output" directory for the run;
// or the same copy with the run ending after 3 January 2020.
#ifndef KORVO_TESTS_EXAMPLES_EXAMPLE_COPY_H
#define KORVO_TESTS_EXAMPLES_EXAMPLE_COPY_H

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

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

// Replaces the first `from` in the text by `to`.
inline void replaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// One text of a file of the copy replaced by another.
struct FileChange {
    const char* file;
    const char* from;
    const char* to;
};

inline void applyChanges(const TempDir& dir, const std::vector<FileChange>& changes) {
    for (const FileChange& change : changes) {
        std::string text = readFile(dir.file(change.file));
        replaceOnce(text, change.from, change.to);
        writeFile(dir.file(change.file), text);
    }
}

// The example's state grids that a warm start reads: the soil moisture, all
// six soil state grids, the snow cover's (solid and liquid storage, total,
// snow days, snow age) and the interception storages of both layers.
inline const std::vector<std::string>& stateGridFiles() {
    static const std::vector<std::string> names = {
        "sd.asc",       "suz.asc",           "sif.asc",        "sbia.asc",        "nfkia.asc",
        "ssp.asc",      "soil_moisture.asc", "snow_solid.asc", "snow_liquid.asc", "snow_storage.asc",
        "snowdays.asc", "snowage.asc",       "si.asc",         "si_Layer_1.asc",  "si_Layer_2.asc"};
    return names;
}

// The example's control file with binary double grids and every state grid
// written at the end of the run.
inline void writeDoubleStateGrids(std::string& control) {
    replaceOnce(control, "WriteAsciiGrids = 1", "WriteDoubleGrids = 1");
    replaceOnce(control, "soil_storage.asc       soil_storage            1",
                "soil_storage.asc       soil_storage            1   writecode = 3   outname = soil_moisture.asc");
    for (const char* grid :
         {"sbia.asc      inactive soil moisture grid\n", "nfkia.asc     inactive field capacity grid\n",
          "ssp.asc       saturated soil partition grid\n", "snowdays.asc   snow days grid\n",
          "snowage.asc    snow age grid [days]\n", "snow_solid.asc solid snow storage [mm]\n",
          "snow_liquid.asc  liquid snow storage [mm]\n"})
        replaceOnce(control, std::string(grid) + "0", std::string(grid) + "3");
}

// Such a control file starting warm: the soil, snow and interception state
// from the grids of stateGridFiles() and the warm-start file storage.ftz in
// the working directory.
inline void startWarm(std::string& control) {
    replaceOnce(control, "soil_storage.asc       soil_storage", "soil_moisture.asc      soil_storage");
    replaceOnce(control, "0      read code of the warm start: cold start", "1      read code of the warm start");
    replaceOnce(control, "0      readgrid: cold start without snow", "1      readgrid: snow state from the grids");
    replaceOnce(control, "0      readgrid: storages start empty", "1      readgrid: storages from the grids");
}

}  // namespace korvo_test

const std::string kExample = korvo_test::exampleDirectory();

#endif
