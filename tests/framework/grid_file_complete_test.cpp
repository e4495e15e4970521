// A grid file that another program is still writing is not complete.
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "framework/grids/grid_reader.h"
#include "support/test_files.h"

namespace {

// A binary double grid of 2 x 1 cells (header of twelve values), cut to `bytes` bytes.
std::string binaryGrid(std::size_t bytes) {
    // Twelve header values and two cells make 14 doubles, 112 bytes. The cases below cut that at
    // 108 bytes, in the middle of the last cell, and at 80 bytes, inside the 96-byte header.
    const std::vector<double> values = {2, 1, 0, 0, 100, -9999, 2, 1, 2, 3, 1.5, 0.5, 1.0, 2.0};
    std::string data(values.size() * sizeof(double), '\0');
    for (std::size_t i = 0; i < values.size(); ++i) {
        unsigned char little[8];
        std::uint64_t bits = 0;
        std::memcpy(&bits, &values[i], sizeof bits);
        // Shifting puts the least significant byte first whatever the byte order of the host, so
        // the file content does not depend on the machine.
        for (int b = 0; b < 8; ++b) little[b] = static_cast<unsigned char>(bits >> (8 * b));
        std::memcpy(&data[i * 8], little, 8);
    }
    return data.substr(0, bytes);
}

}  // namespace

TEST(GridFileComplete, HeaderAndEveryValueMustBeThere) {
    korvo_test::TempDir dir;
    const std::string header = "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 10\nNODATA_value -9999\n";
    struct Case {
        const char* what;
        std::string content;
        bool complete;
    };
    const Case cases[] = {
        {"text grid", header + "1 2\n3 4\n", true},
        {"text grid without its last value", header + "1 2\n3\n", false},
        {"text header cut short", "ncols 2\nnrows 2\nxllcorner 0\n", false},
        {"empty file", "", false},
        {"binary grid", binaryGrid(14 * 8), true},
        {"binary grid without its last value", binaryGrid(13 * 8 + 4), false},
        {"binary header cut short", binaryGrid(10 * 8), false},
    };
    for (const Case& c : cases) {
        // Text and binary cases are written under the same name without an extension, so the
        // answer has to come from the content.
        const std::string name = dir.write("grid", c.content);
        EXPECT_EQ(gridFileComplete(name), c.complete) << c.what;
    }
    // A file that does not exist counts as incomplete and raises no error.
    EXPECT_FALSE(gridFileComplete(dir.file("missing.asc")));
}
