// What a new user meets first: the README's layout table names every folder
// of the sources, and the repository keeps the outputs of runs and builds
// out of version control.

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include "support/test_files.h"

namespace {

const std::filesystem::path kRepository = std::filesystem::path(KORVO_TEST_DATA_DIR) / ".." / "..";

// Exit status and output of a shell command.
int run(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    return pclose(pipe);
}

std::string git(const std::string& arguments) { return "git -C '" + kRepository.string() + "' " + arguments; }

}  // namespace

TEST(RepositoryLayout, ReadmeNamesEveryFolderOfTheSources) {
    const std::string readme = korvo_test::readFile((kRepository / "README.md").string());
    const std::string layout = readme.substr(readme.find("## Layout"));
    // Every folder of src/ and of src/framework/ (which is split by concern)
    // has its row.
    int folders = 0;
    for (const std::string parent : {"src", "src/framework"}) {
        for (const auto& entry : std::filesystem::directory_iterator(kRepository / parent)) {
            if (!entry.is_directory()) continue;
            ++folders;
            const std::string row = "| `" + parent + "/" + entry.path().filename().string() + "/` |";
            EXPECT_NE(layout.find(row), std::string::npos) << row << " is missing in the layout table of README.md";
        }
    }
    EXPECT_GE(folders, 17);
}

TEST(RepositoryLayout, RunOutputsAndBuildsStayOutOfVersionControl) {
    std::string output;
    if (run(git("rev-parse --is-inside-work-tree"), output) != 0) GTEST_SKIP() << "not a git work tree: " << output;
    // What a run of korvo, tools/example and the builds leave behind.
    for (const char* path :
         {"Korvo_Diag.xml", "examples/catchment/Korvo_Diag.xml", "out/example/catchment.ctl", "build/korvo",
          "build-sanitize/korvo", "build-bench/bench/korvo_bench", "catchment.ctl.intern", "modell.log", "modell_0.log",
          "W_V_Table_01.dat", "wq_table.001", "wq_tabZL.002", "examples/catchment/output/etr_2000.sum",
          "examples/catchment/elevation.asc.intern.slp", "whole_run_diag.xml"}) {
        EXPECT_EQ(run(git("check-ignore -q --no-index '") + path + "'", output), 0)
            << path << " is not ignored " << output;
    }
    // The example's inputs and the sources are not.
    for (const char* path : {"examples/catchment/catchment.ctl", "examples/catchment/observed_discharge.txt",
                             "src/app/main.cpp", "tests/data/examples/golden_run.txt"})
        EXPECT_NE(run(git("check-ignore -q --no-index '") + path + "'", output), 0) << path << " is ignored";
    // No run output is committed.
    ASSERT_EQ(run(git("ls-files"), output), 0) << output;
    std::istringstream files(output);
    for (std::string file; std::getline(files, file);) {
        const std::string name = std::filesystem::path(file).filename().string();
        EXPECT_NE(name, "Korvo_Diag.xml") << file;
        // The expected copies of test data are kept on purpose.
        const bool expected = std::filesystem::path(file).extension() == ".expected";
        EXPECT_TRUE(expected || name.find(".intern") == std::string::npos) << file;
        EXPECT_NE(std::filesystem::path(file).extension(), ".log") << file;
    }
}
