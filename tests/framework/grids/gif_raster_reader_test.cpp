// Radar images as GIF files: decoding the pixel indices (made by a tiny
// encoder here), the failures of broken files, the conversion of indices to
// precipitation and the path through the grid reader.
#include "framework/grids/gif_raster_reader.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "framework/framework_test_support.h"
#include "framework/gif_test_encoder.h"
#include "framework/grid_output_fixture.h"
#include "support/test_files.h"

namespace {

using gif_test::Pixels;

// A raster that keeps every pixel of rows 1..height, columns 1..width.
GifRaster wholeRaster(int width, int height) {
    return GifRaster(std::vector<bool>(static_cast<std::size_t>(height) + 1, true),
                     std::vector<bool>(static_cast<std::size_t>(width) + 1, true));
}

// The cells row by row from the top, 255 shown as -9999.
std::vector<double> cells(const GifRaster& raster) {
    std::vector<double> out;
    for (int r = 1; r <= raster.height(); ++r)
        for (int c = 1; c <= raster.width(); ++c) out.push_back(raster.value(r, c));
    return out;
}

std::vector<double> expectedCells(const Pixels& pixels) {
    std::vector<double> out;
    for (std::uint8_t p : pixels) out.push_back(p == 255 ? -9999.0 : p);
    return out;
}

// Pseudo-random indices 0..254 (a fixed linear congruential sequence).
Pixels noise(std::size_t count) {
    Pixels out;
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        out.push_back(static_cast<std::uint8_t>((state >> 16) % 255));
    }
    return out;
}

class GifReaderTest : public ::testing::Test {
protected:
    std::string file(const std::string& content) { return directory.write("radar.gif", content); }
    // Decodes content into a width x height raster.
    std::vector<double> decode(const std::string& content, int width, int height) {
        GifRasterReader reader(file(content));
        int w = 0, h = 0;
        reader.readHeader(w, h);
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        GifRaster raster = wholeRaster(width, height);
        reader.readImage(raster);
        return cells(raster);
    }
    // The reason a file cannot be decoded ("" when it can).
    std::string failure(const std::string& content) {
        try {
            GifRasterReader reader(file(content));
            int w = 0, h = 0;
            reader.readHeader(w, h);
            GifRaster raster = wholeRaster(w, h);
            reader.readImage(raster);
        } catch (const GifFormatError& error) {
            return error.what();
        }
        return "";
    }
    korvo_test::TempDir directory;
};

}  // namespace

TEST_F(GifReaderTest, DecodesThePixelIndices) {
    Pixels small = {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 2, 2, 3, 0};  // 7 x 2, two-bit codes
    Pixels runs;  // 16 x 4: runs of one index (codes not yet in the table) and nodata 255
    for (int i = 0; i < 64; ++i) runs.push_back(i < 20 ? 7 : i < 40 ? static_cast<std::uint8_t>(i % 3) : 255);
    const Pixels wide = noise(64 * 64);
    gif_test::CodeWriter wideStats(8), rootStats(8);
    struct Case {
        const char* what;
        int width, height;
        Pixels pixels;
        std::string codes;
        int m;
    };
    const Case cases[] = {
        {"root codes, clear after every two", 7, 2, small, gif_test::rootCodes(small, 2, 2), 2},
        {"root codes with the width growing", 16, 4, runs, gif_test::rootCodes(runs, 8, 0, &rootStats), 8},
        {"runs and index 255", 16, 4, runs, gif_test::lzw(runs, 8), 8},
        {"width growing to 12 bits, clear codes", 64, 64, wide, gif_test::lzw(wide, 8, &wideStats), 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string gif =
            gif_test::screen(c.width, c.height) + gif_test::image(c.width, c.height, c.m, c.codes) + ";";
        EXPECT_EQ(decode(gif, c.width, c.height), expectedCells(c.pixels));
    }
    EXPECT_EQ(rootStats.maxWidth, 9);
    EXPECT_EQ(wideStats.maxWidth, 12);
    EXPECT_GE(wideStats.clears, 1);
}

TEST_F(GifReaderTest, BlocksAroundTheImage) {
    const Pixels first = {1, 2, 3, 4, 5, 6};
    const std::string comment = std::string("!\xFE", 2) + gif_test::subBlocks("radar composite");
    const std::string application = std::string("!\xFF", 2) + gif_test::subBlocks("NETSCAPE2.0");
    const std::string plainText = std::string("!\x01", 2) + gif_test::subBlocks(std::string(12, 'p') + "text");
    const std::string control = std::string("!\xF9\x04\x01\x00\x00\xFF\x00", 8);
    // Local colour table and the interlace flag: the rows are placed as stored.
    const std::string gif = gif_test::screen(3, 2, -1) + comment + application + plainText + control +
                            gif_test::image(3, 2, 4, gif_test::lzw(first, 4), 0x80 | 0x40 | 3) + ";";
    EXPECT_EQ(decode(gif, 3, 2), expectedCells(first));

    // A later image overwrites the raster from the top-left corner.
    const std::string two = gif_test::screen(3, 2) + gif_test::image(3, 2, 8, gif_test::lzw(first, 8)) +
                            gif_test::image(3, 1, 8, gif_test::lzw({9, 9, 9}, 8)) + ";";
    EXPECT_EQ(decode(two, 3, 2), (std::vector<double>{9, 9, 9, 4, 5, 6}));
}

// A raster that keeps a few rows and columns holds there what the whole
// raster holds: strings of codes that lie wholly in other rows are skipped,
// those that cross into a kept row are placed pixel by pixel.
TEST_F(GifReaderTest, KeptRowsAndColumnsHoldWhatTheWholeImageHolds) {
    const int width = 60;
    const int height = 50;
    Pixels runs;  // runs of 97 pixels: strings that cross row ends
    for (int i = 0; i < width * height; ++i) runs.push_back(static_cast<std::uint8_t>((i / 97) % 5));
    struct Case {
        const char* what;
        std::string codes;
    };
    const Case cases[] = {
        {"noise", gif_test::lzw(noise(width * height), 8)},
        {"runs", gif_test::lzw(runs, 8)},
        {"one index throughout", gif_test::uniformRun(width * height, 3, 8)},
    };
    std::vector<bool> rows(height + 1, false), columns(width + 1, false);
    for (int r : {1, 17, 18, 50}) rows[static_cast<std::size_t>(r)] = true;
    for (int c : {1, 2, 3, 31, 60}) columns[static_cast<std::size_t>(c)] = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path =
            file(gif_test::screen(width, height) + gif_test::image(width, height, 8, c.codes) + ";");
        GifRaster whole = wholeRaster(width, height);
        GifRaster kept(rows, columns);
        GifRasterReader(path).readImage(whole);
        GifRasterReader(path).readImage(kept);
        EXPECT_EQ(kept.storedPixels(), 20u);
        for (int r = 1; r <= height; ++r) {
            if (!rows[static_cast<std::size_t>(r)]) continue;
            for (int col = 1; col <= width; ++col) {
                if (!columns[static_cast<std::size_t>(col)]) continue;
                EXPECT_EQ(kept.value(r, col), whole.value(r, col)) << "row " << r << ", column " << col;
            }
        }
    }
}

TEST_F(GifReaderTest, BrokenFilesAreReported) {
    const Pixels pixels = {1, 2, 3, 4};
    const std::string head = gif_test::screen(2, 2);
    const std::string good = head + gif_test::image(2, 2, 8, gif_test::lzw(pixels, 8)) + ";";
    gif_test::CodeWriter beyond(2);  // table of 6 entries after a clear
    beyond.code(1);
    beyond.raw(7);
    gif_test::CodeWriter afterClear(2);
    afterClear.raw(6);
    struct Case {
        const char* what;
        std::string content;
        std::string reason;
    };
    const Case cases[] = {
        {"extension of unknown label", head + std::string("!\x77\x00", 3) + ";",
         "invalid extension type ID \"0x77\" found"},
        {"block of unknown kind", head + "B;", "invalid extension type ID \"0x42\" found"},
        {"graphic control without its terminator", head + std::string("!\xF9\x04\x01\x00\x00\xFF\x05", 8) + ";",
         "Graphics COntrol extension found, but block end not found as 0x00 after 4 bytes"},
        {"file ending inside the image data", good.substr(0, good.size() - 4), "the file ends before its end mark"},
        {"file without its end mark", good.substr(0, good.size() - 1), "the file ends before its end mark"},
        {"file ending inside the header", good.substr(0, 9), "the file ends before its end mark"},
        {"screen of no pixel", gif_test::screen(0, 5) + ";", "logical screen of 0 x 5 pixels"},
        {"screen beyond any radar image", gif_test::screen(20001, 20001) + ";",
         "logical screen of 20001 x 20001 pixels"},
        {"code beyond the table", head + gif_test::image(2, 2, 2, beyond.bytes()) + ";",
         "LZW code 7 beyond the code table of 6 entries"},
        {"no pixel after a clear code", gif_test::screen(1, 1) + gif_test::image(1, 1, 2, afterClear.bytes()) + ";",
         "LZW code 6 is no pixel after a clear code"},
        {"no LZW code size", head + gif_test::image(2, 2, 0, "") + ";", "LZW minimum code size 0 outside 1..11"},
        {"no GIF", "GIF7" + std::string(20, '\0'), "no GIF signature"},
        // The screen is weighed against the file before a raster is allocated.
        {"no image", head + ";", "no image"},
        {"only blocks that are no image", head + std::string("!\xFE", 2) + gif_test::subBlocks("radar") + ";",
         "no image"},
        {"14 bytes with a screen of 20000 x 20000 pixels", gif_test::screen(20000, 20000, -1) + ";", "no image"},
        // One byte of 3-bit codes: two codes, of one and two pixels at most.
        {"screen larger than the image data can fill", head + gif_test::image(2, 2, 2, "\x44") + ";",
         "logical screen of 2 x 2 pixels, more than the image data of the file can fill (at most 3 pixels)"},
        {"screen of 20000 x 20000 pixels and a small image",
         gif_test::screen(20000, 20000) + gif_test::image(2, 2, 8, gif_test::lzw(pixels, 8)) + ";",
         "logical screen of 20000 x 20000 pixels, more than the image data of the file can fill"},
    };
    for (const Case& c : cases) EXPECT_EQ(failure(c.content).substr(0, c.reason.size()), c.reason) << c.what;
    EXPECT_EQ(failure(good), "");
}

TEST(GifPixelValues, ConvertedByTheTwoRanges) {
    struct Case {
        double index, expected, tolerance;
    };
    const Case cases[] = {{0, 0, 0},         {1, 9.628e-05, 1e-8}, {127, 1.526, 1e-3}, {128, 1.648, 1e-3},
                          {250, 1.921e4, 5}, {251, -9999, 0},      {-9999, -9999, 0},  {-12000, -12000, 0}};
    std::vector<double> row(1 + std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) row[i + 1] = cases[i].index;
    double* rows[2] = {nullptr, row.data()};
    convertPixelValues(rows, static_cast<int>(std::size(cases)), 1, 8.916787e-05, 0.0767528404, 127, 8.916787e-05,
                       0.0767528404);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_NEAR(row[i + 1], cases[i].expected, cases[i].tolerance) << "index " << cases[i].index;

    // The threshold divides the two ranges.
    double values[] = {0, 10, 11};
    double* grid[2] = {nullptr, values};
    convertPixelValues(grid, 2, 1, 1.0, 0.0, 10, 2.0, 0.0);
    EXPECT_EQ(values[1], 1.0);
    EXPECT_EQ(values[2], 2.0);
}

TEST(GifGridReading, RadarImageOntoTheModelGrid) {
    CapturedDiagnostics diag;
    OutputPart part(diag.stream());
    part.run.output.InitialStateDirectory = part.directory.path() + "/";
    // The image covers the model grid cell for cell: the samples fall on the
    // pixel centres.
    const Pixels pixels = {0, 1, 127, 128, 250, 251, 255, 10};
    korvo_test::writeFile(part.path("radar.gif"),
                          gif_test::screen(4, 2) + gif_test::image(4, 2, 8, gif_test::lzw(pixels, 8)) + ";");
    part.setRasterGeoreference(500, 1000, 100, nullptr);
    Grid grid = nullptr;
    part.readGrid("radar.gif", grid, GridReadOptions::newGrid());
    const double expected[] = {0, 9.628e-05, 1.526, 1.648, 1.921e4, -9999, -9999, 8.916787e-05 * std::exp(0.767528404)};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(grid[i / 4 + 1][i % 4 + 1], expected[i], std::abs(expected[i]) * 1e-3) << i;
    part.freeMatrix(grid, 1, 2, 1, 4);

    // Without a georeference the radar composite's own is taken and kept;
    // there the image of 4 x 2 km lies far away from the catchment, which it
    // must cover: refused before its raster is allocated.
    part.setRasterGeoreference(0, 0, 0, nullptr);
    grid = nullptr;
    EXPECT_EQ(thrownCode([&] { part.readGrid("radar.gif", grid, GridReadOptions::newGrid()); }), 22);
    EXPECT_EQ(grid, nullptr);
    EXPECT_NE(
        diag.console().find("the grid " + part.path("radar.gif") +
                            " does not cover the catchment: the centre of row 1, column 1 lies outside its extent"),
        std::string::npos)
        << diag.console();
    EXPECT_EQ(part.rasterInput.x, 255000);
    EXPECT_EQ(part.rasterInput.y, -160000);
    EXPECT_EQ(part.rasterInput.cellsize, 1000);
    part.setRasterGeoreference(500, 1000, 100, nullptr);

    // A broken image ends the run naming the file.
    const std::string broken = korvo_test::readFile(part.path("radar.gif"));
    korvo_test::writeFile(part.path("cut.gif"), broken.substr(0, broken.size() - 5));
    grid = nullptr;
    EXPECT_EQ(thrownCode([&] { part.readGrid("cut.gif", grid, GridReadOptions::newGrid()); }), 22);
    EXPECT_NE(diag.console().find("error reading GIF " + part.path("cut.gif") + " (the file ends before its end mark)"),
              std::string::npos)
        << diag.console();
}

namespace {

// Services over a memory that notes the largest grid it frees: the grid reader frees every
// grid it allocates for a file before it returns.
class MeasuredPart : public OutputPart {
public:
    using OutputPart::OutputPart;
    void freeMatrix(Grid matrix, int firstRow, int lastRow, int firstColumn, int lastColumn) override {
        if (matrix) largestFreed = std::max(largestFreed, static_cast<long long>(lastRow - firstRow + 1) * lastColumn);
        OutputPart::freeMatrix(matrix, firstRow, lastRow, firstColumn, lastColumn);
    }
    long long largestFreed = 0;  // [cells]
};

}  // namespace

// A radar composite far larger than the catchment is not held whole: only the
// pixels around the model cells are kept (the memory follows the model grid;
// a screen of 20000 x 20000 pixels took 3.2 GB before it was resampled).
TEST(GifGridReading, OnlyThePixelsAroundTheModelCellsAreKept) {
    CapturedDiagnostics diag;
    MeasuredPart part(diag.stream());
    part.run.output.InitialStateDirectory = part.directory.path() + "/";
    // 2000 x 1000 pixels of 1 m from (100, 500) around the model's 4 x 2 cells
    // of 100 m from (500, 1000); index 10 throughout.
    korvo_test::writeFile(
        part.path("composite.gif"),
        gif_test::screen(2000, 1000) + gif_test::image(2000, 1000, 8, gif_test::uniformRun(2000 * 1000, 10, 8)) + ";");
    part.setRasterGeoreference(100, 500, 1, nullptr);
    Grid grid = nullptr;
    ASSERT_EQ(thrownCode([&] { part.readGrid("composite.gif", grid, GridReadOptions::newGrid()); }), -1)
        << diag.console();
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 4; ++c) EXPECT_NEAR(grid[r][c], 8.916787e-05 * std::exp(0.767528404), 1e-9);
    part.freeMatrix(grid, 1, 2, 1, 4);
    EXPECT_LE(part.largestFreed, 8) << "a grid of " << part.largestFreed << " cells";
}
