// The reference's table of what the read code of [soil_model] reads, model by
// model, against what the models do with each code.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "framework/run/warm_start_file.h"

namespace {

// Cells are what stands between two bars, stripped of blanks: "| 2 or 4 | x |" gives "2 or 4" and
// "x". The text before the first bar is read and dropped, so a row has to begin with a bar for its
// first cell to count.
std::vector<std::string> cellsOf(const std::string& row) {
    std::vector<std::string> cells;
    std::istringstream in(row);
    std::string cell;
    std::getline(in, cell, '|');  // before the first bar
    while (std::getline(in, cell, '|')) {
        const std::size_t first = cell.find_first_not_of(' ');
        const std::size_t last = cell.find_last_not_of(' ');
        // A cell of blanks alone has no first character to cut from, and substr at npos would
        // throw, so it becomes an empty cell and keeps its column.
        cells.push_back(first == std::string::npos ? std::string() : cell.substr(first, last - first + 1));
    }
    // Blanks behind the closing bar come out as one more empty cell, which would spoil the column
    // count. An empty last column is dropped in the same way.
    if (!cells.empty() && cells.back().empty()) cells.pop_back();
    return cells;
}

}  // namespace

TEST(WarmStartReadCodes, ReferenceTableIsWhatTheModelsRead) {
    std::ifstream in(std::filesystem::path(KORVO_TEST_DATA_DIR) / ".." / ".." / "docs" / "control-file.md");
    std::string line;
    // rfind from position 0 matches only at the start of a line. If no line matches, the loop ends
    // on a failed read, which is what the next check sees.
    while (std::getline(in, line) && line.rfind("| readcode | soil model | routing | snow model", 0) != 0) {}
    ASSERT_TRUE(in) << "no read-code table in docs/control-file.md";
    std::getline(in, line);  // |---|
    // The codes each row stands for.
    const std::vector<std::pair<std::string, std::vector<int>>> rows = {
        {"0", {0}}, {"1", {1}}, {"2 or 4", {2, 4}}, {"any other value (3, 5, -1, ...)", {3, 5, -1}}};
    // Each pass takes the next line of the document, so the table's rows must stand in the order
    // of this list with nothing between them.
    for (const auto& [label, codes] : rows) {
        ASSERT_TRUE(std::getline(in, line));
        const std::vector<std::string> cells = cellsOf(line);
        ASSERT_EQ(cells.size(), 6u) << line;
        EXPECT_EQ(cells[0], label);
        for (int code : codes) {
            SCOPED_TRACE(code);
            // Both sides are truth values, so a cell that promises a section the code does not
            // read fails just like one that keeps silent about a section it reads.
            EXPECT_EQ(cells[1].find("the soil section") != std::string::npos,
                      WarmStartFile::readsSection(WarmStartModel::Soil, code))
                << cells[1];
            // Only code 1 reads the soil model's state grids from their files.
            EXPECT_EQ(cells[1].find("from the files") != std::string::npos, code == 1) << cells[1];
            EXPECT_EQ(cells[2] == "the routing section", WarmStartFile::readsSection(WarmStartModel::Routing, code))
                << cells[2];
            EXPECT_EQ(cells[3] == "the snow section", WarmStartFile::readsSection(WarmStartModel::Snow, code))
                << cells[3];
            EXPECT_EQ(cells[4] == "the evapotranspiration section",
                      WarmStartFile::readsSection(WarmStartModel::Evapotranspiration, code))
                << cells[4];
            EXPECT_EQ(cells[5] == "the land-use section", WarmStartFile::readsSection(WarmStartModel::Landuse, code))
                << cells[5];
        }
    }
}
