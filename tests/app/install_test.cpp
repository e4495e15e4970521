// 'cmake --install' puts the korvo program into <prefix>/bin and nothing
// else of the project: no library, header, test or example.

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace {

// Installs the build tree that holds KORVO_BINARY into an empty prefix and compares the complete
// list of files found there, so one file too many fails as surely as a missing program.
TEST(Install, PutsOnlyTheProgramIntoBin) {
    const korvo_test::TempDir prefix;
    const korvo_test::TempDir logDir;
    const std::filesystem::path buildDir = std::filesystem::path(KORVO_BINARY).parent_path();
    // The single quotes keep paths with blanks whole in the shell. The log goes to a second
    // directory, because inside the prefix it would count as an installed file.
    const std::string command = "'" KORVO_CMAKE "' --install '" + buildDir.string() + "' --prefix '" + prefix.path() +
                                "' > '" + logDir.file("install.log") + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << korvo_test::readFile(logDir.file("install.log"));

    std::vector<std::string> installed;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(prefix.path()))
        if (!entry.is_directory()) installed.push_back(std::filesystem::relative(entry.path(), prefix.path()).string());
    // A failed comparison ends the test here, before the permissions of a file that may not exist
    // are asked for.
    ASSERT_EQ(installed, std::vector<std::string>{"bin/korvo"});
    const auto permissions = std::filesystem::status(prefix.file("bin/korvo")).permissions();
    EXPECT_NE(permissions & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
}

}  // namespace
