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

#endif
