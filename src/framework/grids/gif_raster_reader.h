// Radar composites as GIF images (87a/89a): every pixel holds a class index,
// not a colour. The reader decodes the image into a raster of these indices
// (index 255 is nodata); convertPixelValues turns indices into precipitation.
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

    // Decodes the file into raster rows 1..height, columns 1..width (the
    // logical screen, allocated by the caller; row 1 is the top row). Every
    // image fills the raster from its top-left corner row by row, whatever
    // its position or interlacing; a later image overwrites an earlier one.
    // Throws GifFormatError for a bad block or code and for a file that ends
    // before its trailer.
    void readImage(Grid raster);

private:
    struct CodeEntry {
        int prefix;          // -1 for a root code
        std::uint8_t pixel;  // last pixel of the code's string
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
    void readBlocks(Grid raster);
    void readImageData(Grid raster);
    void decode(const std::vector<std::uint8_t>& data, int minimumCodeSize, Grid raster);

    void resetCodeTable();
    void addCode(int prefix, std::uint8_t pixel);
    std::uint8_t getFirstChar(int code) const;
    void emitCode(int code, Grid raster);
    void putPixel(std::uint8_t index, Grid raster);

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
