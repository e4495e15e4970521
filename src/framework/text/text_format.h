// printf-style formatting into a std::string of any length.
#ifndef KORVO_FRAMEWORK_TEXT_FORMAT_H
#define KORVO_FRAMEWORK_TEXT_FORMAT_H

#include <cstdio>
#include <string>

template <typename... Values>
std::string formatText(const char* format, Values... values) {
    const int length = std::snprintf(nullptr, 0, format, values...);
    if (length <= 0) return std::string();
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(&text[0], text.size(), format, values...);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// 10^0 .. 10^22: every one exact in a double, so that scaling a decimal
// integer by one of them rounds only once.
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Writes `value` as "%g" writes it (six significant digits, the shorter of
// fixed and exponent notation, trailing zeros dropped) to `out`, which must
// have room for 32 characters, and returns the end. Grid files write their
// cells so, millions per grid: values of everyday size are formatted
// directly from their six rounded digits; every value whose rounding is not
// beyond doubt (near a tie at the sixth digit, very large or small
// exponents, subnormals, infinity, NaN) goes through std::to_chars, which is
// defined to give the bytes of printf. std::to_chars with a precision gives
// the same bytes for every value but takes three to ten times as long
// (FormatGeneral* in bench/korvo_bench.cpp), so it serves only those values.
char* writeGeneral(char* out, double value);

// Appends `value` as writeGeneral writes it.
inline void appendGeneral(std::string& text, double value) {
    char digits[32];
    text.append(digits, writeGeneral(digits, value));
}

#endif
