// The golden run: the example catchment over January and the first days of
// February 2020 (daily, monthly and catchment outputs all written at least
// once) must give every output file byte for byte as recorded in
// tests/data/examples/golden_run.txt. Faster grid reading, writing and
// interpolation must not change a single byte of what a hydrologist gets.
//
// The record holds every file of the output directory and the derived grids
// that the run writes beside the input grids ("*.intern*", named "run/...").
// A line of the record: file name, size
// [bytes], 64-bit FNV-1a hash of the content in hexadecimal. When an output
// changes on purpose, the test prints the record of the new run to paste.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "../support/korvo_process.h"
#include "../support/test_files.h"
#include "example_copy.h"

namespace {

std::uint64_t fnv1a(const std::string& bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

std::string recordLine(const std::string& name, const std::string& content) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(content)));
    return name + " " + std::to_string(content.size()) + " " + hash;
}

// file name -> record line, for every file of the directory whose name holds
// `part`, named prefix + file name.
void addToRecord(std::map<std::string, std::string>& record, const std::string& directory,
                 const std::string& prefix, const std::string& part) {
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = prefix + entry.path().filename().string();
        if (entry.is_regular_file() && name.find(part) != std::string::npos)
            record[name] = recordLine(name, korvo_test::readFile(entry.path().string()));
    }
}

std::map<std::string, std::string> recordedGoldenRun() {
    std::map<std::string, std::string> record;
    std::istringstream lines(korvo_test::readFile(std::string(KORVO_TEST_DATA_DIR) + "/examples/golden_run.txt"));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#') record[line.substr(0, line.find(' '))] = line;
    return record;
}

}  // namespace

TEST(ExampleCatchment, GoldenRunGivesTheRecordedOutputsByteForByte) {
    korvo_test::TempDir dir;
    korvo_test::copyExample(dir);
    std::string control = korvo_test::readFile(dir.file("catchment.ctl"));
    const std::string year = "31     end day\n12     end month";
    ASSERT_NE(control.find(year), std::string::npos);
    control.replace(control.find(year), year.size(), "3      end day\n2      end month");
    korvo_test::writeFile(dir.file("catchment.ctl"), control);

    const korvo_test::Outcome run = korvo_test::runKorvo(dir.path(), "catchment.ctl");
    ASSERT_EQ(run.status, 0) << run.console;

    const std::map<std::string, std::string> expected = recordedGoldenRun();
    std::map<std::string, std::string> actual;
    addToRecord(actual, dir.file("output"), "", "");
    addToRecord(actual, dir.path(), "run/", ".intern");
    ASSERT_FALSE(expected.empty());
    std::string newRecord;
    for (const auto& file : actual) newRecord += file.second + "\n";
    EXPECT_EQ(actual, expected) << "the outputs of this run:\n" << newRecord;
}
