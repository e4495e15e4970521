/*
 * Decodes the LZW image data of a GIF into a raster of pixel indices and turns such indices into
 * precipitation values. The file is walked twice through the same block loop: readHeader only
 * measures it, so that the caller can size a GifRaster, and readImage then opens it again and
 * decodes into that raster. Codes pass from the sub-blocks through decode and emitCode to
 * putPixel, which share the write position row_ and column_ and the code table. Broken input
 * surfaces as GifFormatError.
 */
#include "framework/grids/gif_raster_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "framework/run/run_files.h"

namespace {

constexpr std::size_t kWorkBufferBytes = 3000;
constexpr int kMaxCodeWidth = 12;  // [bits]
constexpr std::size_t kMaxCodes = 1u << kMaxCodeWidth;
constexpr std::uint8_t kNodataIndex = 255;
constexpr double kNodata = -9999.0;

// The low byte comes first: bytes 0x2C 0x01 give 44 + 256 = 300.
int littleEndian16(const std::uint8_t* bytes) { return bytes[0] | bytes[1] << 8; }

std::string hexByte(std::uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(byte));
    return text;
}

// The most pixels that `bytes` bytes of LZW codes can give: the codes are at
// least minimumCodeSize + 1 bits wide, and the i-th code after a clear code
// stands for at most i pixels (each entry of the code table is one pixel
// longer than an earlier one at most), never for more than the table has
// entries.
std::uint64_t mostPixelsOf(std::uint64_t bytes, int minimumCodeSize) {
    // Three bytes with minimum code size 2 hold at most 24 / 3 = 8 codes, hence at most 8 * 9 / 2
    // = 36 pixels. Clear and end codes are counted too, so the result is an upper bound.
    const std::uint64_t codes = bytes * 8 / static_cast<std::uint64_t>(minimumCodeSize + 1);
    const std::uint64_t growing = std::min<std::uint64_t>(codes, kMaxCodes);
    return growing * (growing + 1) / 2 + (codes - growing) * kMaxCodes;
}

[[noreturn]] void invalidId(std::uint8_t byte) {
    throw GifFormatError("invalid extension type ID \"0x" + hexByte(byte) + "\" found");
}

}  // namespace

GifRaster::GifRaster(const std::vector<bool>& keptRows, const std::vector<bool>& keptColumns)
    : rowSlot_(keptRows.size(), -1), columnSlot_(keptColumns.size(), -1) {
    // Slots are handed out in ascending order: with rows 2 and 3 of three kept, rowSlot_ becomes
    // -1, -1, 0, 1. Index 0 keeps -1 whatever its flag says.
    long rows = 0;
    for (std::size_t r = 1; r < keptRows.size(); ++r)
        if (keptRows[r]) rowSlot_[r] = rows++;
    for (std::size_t c = 1; c < keptColumns.size(); ++c)
        if (keptColumns[c]) columnSlot_[c] = keptColumns_++;
    pixels_.assign(static_cast<std::size_t>(rows * keptColumns_), kNodataIndex);
}

// Only for a kept row and column: unlike put, this does not test for slot -1. With 3 kept columns,
// row slot 1 and column slot 1 address pixel 1 * 3 + 1 = 4.
double GifRaster::value(int row, int column) const {
    const long rowSlot = rowSlot_[static_cast<std::size_t>(row)];
    const long columnSlot = columnSlot_[static_cast<std::size_t>(column)];
    const std::uint8_t index = pixels_[static_cast<std::size_t>(rowSlot * keptColumns_ + columnSlot)];
    return index == kNodataIndex ? kNodata : index;
}

GifRasterReader::GifRasterReader(const std::string& fileName) : fileName_(fileName) {
    buffer_.reserve(kWorkBufferBytes);
    codeTable_.reserve(kMaxCodes);
    string_.reserve(kMaxCodes);
}

std::uint8_t GifRasterReader::readByte() {
    // Held as an int, because a data byte 0xFF must stay distinct from the end-of-file value until
    // after the test.
    const int byte = stream_.get();
    if (byte == std::char_traits<char>::eof()) throw GifFormatError("the file ends before its end mark");
    return static_cast<std::uint8_t>(byte);
}

// Each call replaces the content of buffer_, so a value needed later must be taken out before the
// next read.
void GifRasterReader::readBytes(std::size_t count) {
    buffer_.resize(count);
    if (count == 0) return;
    stream_.read(reinterpret_cast<char*>(buffer_.data()), static_cast<std::streamsize>(count));
    if (static_cast<std::size_t>(stream_.gcount()) != count) throw GifFormatError("the file ends before its end mark");
}

// Opens the file and reads the signature and the logical screen descriptor.
void GifRasterReader::readScreen() {
    // Closing and clearing first lets one reader run several passes, each starting at the first
    // byte with no end-of-file state left over.
    stream_.close();
    stream_.clear();
    noteRunInput(fileName_, "grid");
    stream_.open(fileName_, std::ios::in | std::ios::binary);
    if (!stream_) throw GifFormatError("cannot open the file");
    // Six bytes of signature and seven of screen descriptor: width at offset 6, height at 8, the
    // packed colour-table byte at 10. Comparing four signature bytes admits both 87a and 89a.
    readBytes(6 + 7);
    if (std::memcmp(buffer_.data(), "GIF8", 4) != 0) throw GifFormatError("no GIF signature");
    width_ = littleEndian16(buffer_.data() + 6);
    height_ = littleEndian16(buffer_.data() + 8);
    if (width_ < 1 || height_ < 1 || width_ > kMaxGifSide || height_ > kMaxGifSide)
        throw GifFormatError("logical screen of " + std::to_string(width_) + " x " + std::to_string(height_) +
                             " pixels");
}

void GifRasterReader::readHeader(int& width, int& height) {
    readScreen();
    mostPixels_ = 0;
    images_ = 0;
    readBlocks(nullptr);
    stream_.close();
    if (images_ == 0) throw GifFormatError("no image");
    // Computed in 64 bits and checked before the size is handed out, so a tiny file cannot make
    // the caller prepare a huge raster. The outputs are set only once all checks have passed.
    const std::uint64_t screen = static_cast<std::uint64_t>(width_) * static_cast<std::uint64_t>(height_);
    if (screen > mostPixels_)
        throw GifFormatError("logical screen of " + std::to_string(width_) + " x " + std::to_string(height_) +
                             " pixels, more than the image data of the file can fill (at most " +
                             std::to_string(mostPixels_) + " pixels)");
    width = width_;
    height = height_;
}

// A colour table follows when bit 7 of the packed byte is set: 2^(n+1)
// entries of 3 bytes (n = bits 0 to 2). The pixel values are the indices
// themselves, so the colours are skipped.
void GifRasterReader::skipColourTable(std::uint8_t packed) {
    // With n = 7 this skips 3 * 256 = 768 bytes. The packed byte is passed by value because
    // readBytes overwrites the buffer it came from.
    if (packed & 0x80) readBytes(3u << ((packed & 0x07) + 1));
}

void GifRasterReader::skipSubBlocks() {
    // A size byte of 0 ends the chain; any other announces 1 to 255 data bytes, which must be
    // consumed to reach the next size byte.
    for (std::uint8_t size = readByte(); size != 0; size = readByte()) readBytes(size);
}

void GifRasterReader::readExtension() {
    const std::uint8_t label = readByte();
    switch (label) {
        case 0x01:  // plain text
        case 0xFE:  // comment
        case 0xFF:  // application
            skipSubBlocks();
            return;
        case 0xF9: {  // graphic control: one block, then the terminator
            const std::uint8_t size = readByte();
            readBytes(size);
            if (readByte() != 0)
                throw GifFormatError("Graphics COntrol extension found, but block end not found as 0x00 after " +
                                     std::to_string(size) + " bytes");
            return;
        }
        default:
            invalidId(label);
    }
}

void GifRasterReader::readImage(GifRaster& raster) {
    readScreen();
    // Positions run up to the file's height_ and width_ and index the raster's slot tables
    // directly, so a raster of another size would be addressed outside its bounds.
    if (raster.width() != width_ || raster.height() != height_)
        throw GifFormatError("a raster of " + std::to_string(raster.width()) + " x " + std::to_string(raster.height()) +
                             " pixels for a logical screen of " + std::to_string(width_) + " x " +
                             std::to_string(height_) + " pixels");
    readBlocks(&raster);
}

void GifRasterReader::readBlocks(GifRaster* raster) {
    // Needs the screen descriptor still in buffer_, so readScreen must be the last read before
    // this call.
    skipColourTable(buffer_[10]);
    for (;;) {
        const std::uint8_t byte = readByte();
        // The trailer is the only normal way out; a file without it ends in the exception from
        // readByte.
        if (byte == ';') return;
        if (byte == '!')
            readExtension();
        else if (byte == ',')
            readImageData(raster);
        else
            invalidId(byte);
    }
}

void GifRasterReader::readImageData(GifRaster* raster) {
    // Starting each image at the top-left corner is what makes a later image overwrite an earlier
    // one.
    row_ = 1;
    column_ = 1;
    readBytes(9);  // left, top, width, height, packed
    skipColourTable(buffer_[8]);
    const int minimumCodeSize = readByte();
    // The first code width is one bit more than this size, so 11 is the largest that still fits
    // the 12-bit limit.
    if (minimumCodeSize < 1 || minimumCodeSize >= kMaxCodeWidth)
        throw GifFormatError("LZW minimum code size " + std::to_string(minimumCodeSize) + " outside 1..11");
    if (!raster) {
        // The sub-blocks are read although nothing is decoded, because the stream has to stand at
        // the next block afterwards.
        ++images_;
        std::uint64_t bytes = 0;
        for (std::uint8_t size = readByte(); size != 0; size = readByte()) {
            readBytes(size);
            bytes += size;
        }
        // The maximum, not the sum, since every image starts again at the corner and none adds to
        // another's pixels.
        mostPixels_ = std::max(mostPixels_, mostPixelsOf(bytes, minimumCodeSize));
        return;
    }
    // The codes run across the sub-blocks: gather them first.
    std::vector<std::uint8_t> data;
    for (std::uint8_t size = readByte(); size != 0; size = readByte()) {
        readBytes(size);
        data.insert(data.end(), buffer_.begin(), buffer_.end());
    }
    decode(data, minimumCodeSize, *raster);
}

// Uses clearCode_, endCode_ and firstWidth_, which decode sets beforehand. The clear and end codes
// get placeholder entries so that a code equals its table index: with minimum code size 8 the
// table starts with 258 entries and the next new code is 258.
void GifRasterReader::resetCodeTable() {
    codeTable_.clear();
    for (int code = 0; code <= endCode_; ++code) {
        const auto pixel = static_cast<std::uint8_t>(code < clearCode_ ? code : 0);
        codeTable_.push_back({-1, pixel, 1, pixel});
    }
    codeWidth_ = firstWidth_;
}

void GifRasterReader::addCode(int prefix, std::uint8_t pixel) {
    if (codeTable_.size() >= kMaxCodes) return;  // full: codes stay as they are until the next clear
    const CodeEntry& head = codeTable_[static_cast<std::size_t>(prefix)];
    codeTable_.push_back({prefix, pixel, head.length + 1, head.first});
    // The width grows as soon as the next free code no longer fits: with 9-bit codes, adding entry
    // 511 makes the size 512, and the following code is read with 10 bits.
    if (codeTable_.size() == (std::size_t(1) << codeWidth_) && codeWidth_ < kMaxCodeWidth) ++codeWidth_;
}

// Kept with every entry, so that a long string costs no walk along its chain.
std::uint8_t GifRasterReader::getFirstChar(int code) const { return codeTable_[static_cast<std::size_t>(code)].first; }

// Every entry's prefix is an earlier entry, so the chain ends at a root. A
// string that lies wholly in rows not kept only moves the position on.
void GifRasterReader::emitCode(int code, GifRaster& raster) {
    const int length = codeTable_[static_cast<std::size_t>(code)].length;
    if (!touchesKeptRow(length, raster)) {
        // Zero-based pixel offset after the string. On a screen 10 wide, 5 pixels from row 2,
        // column 8 give 10 + 7 + 5 = 22, so the position becomes row 3, column 3. The row is
        // capped at height_ + 1, which putPixel treats as past the end.
        const long long at = static_cast<long long>(row_ - 1) * width_ + (column_ - 1) + length;
        row_ = static_cast<int>(std::min<long long>(at / width_ + 1, height_ + 1LL));
        column_ = static_cast<int>(at % width_) + 1;
        return;
    }
    string_.clear();
    // The prefix chain yields the pixels last to first, hence the reversed output below.
    for (int c = code; c >= 0; c = codeTable_[static_cast<std::size_t>(c)].prefix)
        string_.push_back(codeTable_[static_cast<std::size_t>(c)].pixel);
    for (auto pixel = string_.rbegin(); pixel != string_.rend(); ++pixel) putPixel(*pixel, raster);
}

bool GifRasterReader::touchesKeptRow(int length, const GifRaster& raster) const {
    // Offset of the string's last pixel, one less than the position after it. A start beyond the
    // last row leaves the loop empty and gives false.
    const long long last = static_cast<long long>(row_ - 1) * width_ + (column_ - 1) + length - 1;
    const int lastRow = static_cast<int>(std::min<long long>(last / width_ + 1, height_));
    for (int row = row_; row <= lastRow; ++row)
        if (raster.rowKept(row)) return true;
    return false;
}

void GifRasterReader::putPixel(std::uint8_t index, GifRaster& raster) {
    if (row_ > height_) return;  // pixels beyond the logical screen have no cell
    raster.put(row_, column_, index);
    if (++column_ > width_) {
        column_ = 1;
        ++row_;
    }
}

void GifRasterReader::decode(const std::vector<std::uint8_t>& data, int minimumCodeSize, GifRaster& raster) {
    clearCode_ = 1 << minimumCodeSize;
    endCode_ = clearCode_ + 1;
    firstWidth_ = minimumCodeSize + 1;
    resetCodeTable();
    // Set from the start, so data without a leading clear code decode as well.
    bool afterClear = true;
    int previous = -1;
    std::uint32_t bits = 0;  // bit buffer, least significant bit first
    int bitCount = 0;
    std::size_t next = 0;
    for (;;) {
        // Refilling stops once one code is available, so at most 11 + 8 = 19 bits are held and the
        // 32-bit buffer cannot overflow.
        while (bitCount < codeWidth_ && next < data.size()) {
            bits |= static_cast<std::uint32_t>(data[next++]) << bitCount;
            bitCount += 8;
        }
        if (bitCount < codeWidth_) return;  // no end code: the data end here
        const int code = static_cast<int>(bits & ((1u << codeWidth_) - 1));
        bits >>= codeWidth_;
        bitCount -= codeWidth_;

        if (code == clearCode_) {
            resetCodeTable();
            afterClear = true;
            continue;
        }
        if (code == endCode_) return;
        const int tableSize = static_cast<int>(codeTable_.size());
        // The first code after a clear has no predecessor: it must be a root code, and it adds no
        // table entry.
        if (afterClear) {
            if (code >= clearCode_)
                throw GifFormatError("LZW code " + std::to_string(code) + " is no pixel after a clear code");
            emitCode(code, raster);
            afterClear = false;
        } else if (code < tableSize) {
            emitCode(code, raster);
            addCode(previous, getFirstChar(code));
        } else if (code == tableSize) {
            // The code names the entry about to be made: the previous string plus its own first
            // pixel, so after pixels 4 7 it stands for 4 7 4. The entry must exist before emitCode
            // looks it up.
            addCode(previous, getFirstChar(previous));
            emitCode(code, raster);
        } else {
            throw GifFormatError("LZW code " + std::to_string(code) + " beyond the code table of " +
                                 std::to_string(tableSize) + " entries");
        }
        previous = code;
    }
}

void convertPixelValues(Grid grid, int ncols, int nrows, double f1, double x1, int threshold, double f2, double x2) {
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c) {
            double& v = grid[r][c];
            // The order of the tests matters: nodata leaves first, and 0 is caught before the
            // exponential, which would turn it into f1. With threshold 100, a value of 100 takes
            // the first formula, 101 the second and 251 becomes nodata. NaN fails every comparison
            // and also ends as nodata.
            if (v <= kNodata) continue;
            if (v == 0)
                v = 0;
            else if (v <= threshold)
                v = f1 * std::exp(x1 * v);
            else if (v <= 250)
                v = f2 * std::exp(x2 * v);
            else
                v = kNodata;
        }
}
