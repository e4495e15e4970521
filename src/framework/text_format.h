// printf-style formatting into a std::string of any length.
#ifndef KORVO_FRAMEWORK_TEXT_FORMAT_H
#define KORVO_FRAMEWORK_TEXT_FORMAT_H

#include <charconv>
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

// Appends `value` as "%g" writes it (six significant digits, the shorter of
// fixed and exponent notation, trailing zeros dropped): std::to_chars in the
// general format with precision 6 is defined to give exactly those bytes,
// at several times the speed of snprintf. Grid files write their cells so.
inline void appendGeneral(std::string& text, double value) {
    char digits[32];  // "-1.23457e-308" and "-nan" fit with room to spare
    const std::to_chars_result done =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
    text.append(digits, done.ptr);
}

#endif
