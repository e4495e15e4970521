// A tiny GIF writer for the tests: LZW codes as an encoder writes them
// (with the code width growing as the reader's table grows, clear codes when
// the table is full), or every pixel as its own root code, packed into a GIF
// file with the blocks a test asks for.
#ifndef KORVO_TESTS_FRAMEWORK_GIF_TEST_ENCODER_H
#define KORVO_TESTS_FRAMEWORK_GIF_TEST_ENCODER_H

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace gif_test {

using Pixels = std::vector<std::uint8_t>;

// Codes packed least significant bit first, with the width the reader
// expects: it grows when the reader's table reaches 2^width entries.
class CodeWriter {
public:
    explicit CodeWriter(int minimumCodeSize) : m_(minimumCodeSize) { clear(); }
    int clearCode() const { return 1 << m_; }
    // A clear code; the reader's table starts again.
    void clear() {
        put(clearCode());
        width_ = m_ + 1;
        readerEntries_ = clearCode() + 2;
        first_ = true;
        ++clears;
    }
    // A code after which the reader adds an entry (not the first after a clear).
    void code(int value) {
        put(value);
        if (!first_ && ++readerEntries_ == (1 << width_) && width_ < 12) ++width_;
        first_ = false;
        maxWidth = std::max(maxWidth, width_);
    }
    void end() { put(clearCode() + 1); }
    // Any value at the current width, without changing the reader's table.
    void raw(int value) { put(value); }
    std::string bytes() {
        std::string out = bytes_;
        if (bits_ > 0) out += static_cast<char>(buffer_ & 0xff);
        return out;
    }
    int maxWidth = 0;
    int clears = -1;  // the clear of the constructor does not count

private:
    void put(int value) {
        if (width_ == 0) width_ = m_ + 1;
        buffer_ |= static_cast<std::uint32_t>(value) << bits_;
        bits_ += width_;
        while (bits_ >= 8) {
            bytes_ += static_cast<char>(buffer_ & 0xff);
            buffer_ >>= 8;
            bits_ -= 8;
        }
    }
    int m_;
    int width_ = 0;
    int readerEntries_ = 0;
    bool first_ = true;
    std::uint32_t buffer_ = 0;
    int bits_ = 0;
    std::string bytes_;
};

// Every pixel its own root code; a clear code after every `clearEvery` codes
// (0: never).
inline std::string rootCodes(const Pixels& pixels, int m, int clearEvery, CodeWriter* stats = nullptr) {
    CodeWriter w(m);
    int sinceClear = 0;
    for (std::uint8_t p : pixels) {
        if (clearEvery > 0 && sinceClear == clearEvery) {
            w.clear();
            sinceClear = 0;
        }
        w.code(p);
        ++sinceClear;
    }
    w.end();
    if (stats) *stats = w;
    return w.bytes();
}

// LZW compression as a GIF encoder does it.
inline std::string lzw(const Pixels& pixels, int m, CodeWriter* stats = nullptr) {
    CodeWriter w(m);
    std::map<std::pair<int, int>, int> table;
    int next = w.clearCode() + 2;
    int prefix = pixels.at(0);
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        const auto key = std::make_pair(prefix, static_cast<int>(pixels[i]));
        const auto found = table.find(key);
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        w.code(prefix);
        table[key] = next++;
        if (next == 4095) {
            w.clear();
            table.clear();
            next = w.clearCode() + 2;
        }
        prefix = pixels[i];
    }
    w.code(prefix);
    w.end();
    if (stats) *stats = w;
    return w.bytes();
}

// `count` pixels of one index as an encoder compresses them: after the clear
// code every code is the one the table is about to get (each string one
// pixel longer than the one before) until the table is full; then the
// longest string again and again, without a clear. A few hundred kilobytes
// fill a screen of 20000 x 20000 pixels.
inline std::string uniformRun(std::uint64_t count, std::uint8_t index, int m) {
    CodeWriter w(m);
    std::uint64_t left = count;
    int code = index;
    std::uint64_t length = 1;
    const int firstEntry = w.clearCode() + 2;
    while (left > 0) {
        w.code(code);
        left -= std::min<std::uint64_t>(left, length);
        // The next code stands for the entry the table adds now, until it is full.
        if (code == index)
            code = firstEntry;
        else if (code < 4095)
            ++code;
        else
            continue;
        ++length;
    }
    w.end();
    return w.bytes();
}

inline std::string u16(int value) { return {static_cast<char>(value & 0xff), static_cast<char>((value >> 8) & 0xff)}; }

// Data sub-blocks of at most 255 bytes and the terminator.
inline std::string subBlocks(const std::string& data) {
    std::string out;
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::string part = data.substr(at, 255);
        out += static_cast<char>(part.size());
        out += part;
    }
    return out + '\0';
}

// Signature, logical screen of width x height with a global colour table of
// 2^(tableBits+1) entries (none when tableBits < 0).
inline std::string screen(int width, int height, int tableBits = 7) {
    std::string out = "GIF89a" + u16(width) + u16(height);
    out += static_cast<char>(tableBits >= 0 ? 0x80 | tableBits : 0);
    out += std::string("\0\0", 2);
    if (tableBits >= 0) out += std::string(3u << (tableBits + 1), '\x10');
    return out;
}

// An image descriptor (packed byte as given) and its LZW data.
inline std::string image(int width, int height, int m, const std::string& codes, int packed = 0) {
    std::string out = "," + u16(0) + u16(0) + u16(width) + u16(height);
    out += static_cast<char>(packed);
    if (packed & 0x80) out += std::string(3u << ((packed & 7) + 1), '\x20');
    out += static_cast<char>(m);
    return out + subBlocks(codes);
}

}  // namespace gif_test

#endif
