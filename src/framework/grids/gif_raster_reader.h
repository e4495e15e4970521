// Radar composites as GIF images (87a/89a): every pixel holds a class index,
// not a colour. The reader decodes the image into a raster of these indices
// (index 255 is nodata) that keeps only the pixels a resampling reads;
// convertPixelValues turns indices into precipitation.
#ifndef KORVO_FRAMEWORK_GIF_RASTER_READER_H
#define KORVO_FRAMEWORK_GIF_RASTER_READER_H

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/grids/grid.h"

// A GIF that cannot be decoded; what() is the reason. An internal signal of
// the decoder, which knows no diagnostics stream: the grid reading that calls
// it (readGifIntoGrid) catches it at once and fails with its FATAL entry and
// exit_code::kGridRead, naming the file.
class GifFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Larger logical screens are no radar image: rejected before allocation.
constexpr int kMaxGifSide = 20000;  // [pixels]

// The pixel indices of a logical screen of rows 1..height, columns 1..width
// (row 1 the top row), of which only the rows and columns marked as kept are
// stored, one byte a pixel: a resampling onto the model grid reads two rows
// and two columns around each model cell, so the memory follows the model
// grid, not the image (a screen of 20000 x 20000 pixels would take 3.2 GB
// as doubles). A pixel not decoded holds 255, nodata.
class GifRaster {
public:
    // Flags 0..height and 0..width (index 0 unused).
    GifRaster(const std::vector<bool>& keptRows, const std::vector<bool>& keptColumns);
    int width() const { return static_cast<int>(columnSlot_.size()) - 1; }
    int height() const { return static_cast<int>(rowSlot_.size()) - 1; }
    bool rowKept(int row) const { return rowSlot_[static_cast<std::size_t>(row)] >= 0; }
    // Stores the pixel when its row and column are kept.
    void put(int row, int column, std::uint8_t index) {
        const long rowSlot = rowSlot_[static_cast<std::size_t>(row)];
        const long columnSlot = columnSlot_[static_cast<std::size_t>(column)];
        if (rowSlot >= 0 && columnSlot >= 0)
            pixels_[static_cast<std::size_t>(rowSlot * keptColumns_ + columnSlot)] = index;
    }
    // A kept pixel as a value: its index, -9999 for 255.
    double value(int row, int column) const;
    // Pixels stored (kept rows times kept columns).
    std::size_t storedPixels() const { return pixels_.size(); }

private:
    std::vector<long> rowSlot_;     // row -> its place among the kept rows, -1 when not kept
    std::vector<long> columnSlot_;  // column -> its place among the kept columns, -1 when not kept
    long keptColumns_ = 0;
    std::vector<std::uint8_t> pixels_;
};

class GifRasterReader {
public:
    explicit GifRasterReader(const std::string& fileName);

    // Width and height of the logical screen [pixels], read before anything
    // is allocated for it: the blocks of the file are walked without
    // decoding. Throws GifFormatError for a file that cannot be opened, is no
    // GIF, ends within its header, whose screen has no pixel or a side above
    // kMaxGifSide, that holds no image, whose screen has more pixels than the
    // data of its largest image can fill, or whose blocks are broken.
    void readHeader(int& width, int& height);

    // Decodes the file into the raster (of the logical screen's size; only
    // its kept pixels are stored). Every image fills the raster from its
    // top-left corner row by row, whatever its position or interlacing; a
    // later image overwrites an earlier one. The strings of codes that fall
    // into rows not kept are skipped by their length, so decoding costs the
    // codes and the kept rows, not the screen. Throws GifFormatError for a
    // bad block or code and for a file that ends before its trailer.
    void readImage(GifRaster& raster);

private:
    struct CodeEntry {
        int prefix;          // -1 for a root code
        std::uint8_t pixel;  // last pixel of the code's string
        int length;          // pixels of the code's string
        std::uint8_t first;  // first pixel of the code's string
    };

    std::uint8_t readByte();
    void readBytes(std::size_t count);  // into buffer_
    void readScreen();
    void skipColourTable(std::uint8_t packed);
    void skipSubBlocks();
    void readExtension();
    // Walks the blocks up to the end mark; with a raster the images are
    // decoded into it, without one only the pixels that the LZW data of the
    // largest image can give at most are counted into mostPixels_.
    void readBlocks(GifRaster* raster);
    void readImageData(GifRaster* raster);
    void decode(const std::vector<std::uint8_t>& data, int minimumCodeSize, GifRaster& raster);

    void resetCodeTable();
    void addCode(int prefix, std::uint8_t pixel);
    std::uint8_t getFirstChar(int code) const;
    void emitCode(int code, GifRaster& raster);
    // Whether a string of `length` pixels from the current position touches a kept row.
    bool touchesKeptRow(int length, const GifRaster& raster) const;
    void putPixel(std::uint8_t index, GifRaster& raster);

    std::string fileName_;
    std::ifstream stream_;
    std::vector<std::uint8_t> buffer_;
    int width_ = 0;
    int height_ = 0;
    std::uint64_t mostPixels_ = 0;  // of the images walked without a raster
    int images_ = 0;
    std::vector<CodeEntry> codeTable_;
    std::vector<std::uint8_t> string_;  // pixels of one code, last first
    int codeWidth_ = 0;                 // [bits]
    int clearCode_ = 0;
    int endCode_ = 0;
    int firstWidth_ = 0;
    int row_ = 1;
    int column_ = 1;
};

// For every cell v of rows 1..nrows, columns 1..ncols, in place: v <= -9999
// stays, 0 stays 0, v <= threshold gives f1 * exp(x1 * v), v <= 250 gives
// f2 * exp(x2 * v), larger values -9999 [mm/step with the default factors].
void convertPixelValues(Grid grid, int ncols, int nrows, double f1, double x1, int threshold, double f2, double x2);

#endif
