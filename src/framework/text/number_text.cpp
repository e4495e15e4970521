/*
 * Turns value texts into numbers and lists and refuses a text that is only partly a number. The
 * parse functions trim the text, convert it with strtod or strtol, and accept the result only if
 * the conversion used up every character and stayed in range. The output argument is written on
 * success alone, so a caller's earlier value survives a refusal. For lists, leadingValues takes
 * the items of splitList up to the first that looksNumeric turns down.
 */
#include "framework/text/number_text.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "framework/text/string_helpers.h"

const char* const kListSeparators = " \t\r\n\v\f,;";

std::string trimBlanks(const std::string& text, const char* blanks) {
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    const std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

bool parseNumber(const std::string& text, double& value) {
    // Only blanks, tabs and line ends are cut here; strtod skips any other
    // leading white space itself.
    const std::string number = trimBlanks(text, " \t\r\n");
    // Decimal numbers only: strtod would take "0x10" for 16 and "0x1p3" for 8.
    if (number.empty() || number.find_first_of("xX") != std::string::npos) return false;
    // strtod sets errno on a range error but does not reset it, so an old ERANGE would refuse a
    // good number.
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(number.c_str(), &end);
    // "12abc" stops strtod before the end of the text; "nan" is consumed whole and is caught by
    // isfinite.
    if (end != number.c_str() + number.size() || errno == ERANGE || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

bool toWholeNumber(double value, int& whole) {
    // The range is checked before the cast, since converting a double outside the range of int is
    // undefined.
    if (!std::isfinite(value) || value != std::trunc(value) || value < INT_MIN || value > INT_MAX) return false;
    whole = static_cast<int>(value);
    return true;
}

bool parseWholeNumber(const std::string& text, int& value) {
    const std::string number = trimBlanks(text);
    if (number.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(number.c_str(), &end, 10);
    // Where long is wider than int, a value such as 3000000000 converts without ERANGE and is
    // stopped by the comparison with INT_MAX.
    if (end != number.c_str() + number.size() || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) return false;
    value = static_cast<int>(parsed);
    return true;
}

// Looks at the beginning only: "-.5" and "5abc" pass, "-" and ".x" do not. Whether the whole text
// is a number is for parseNumber to decide.
bool looksNumeric(const std::string& text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i < text.size() && text[i] == '.') ++i;
    return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
}

std::vector<std::string> leadingValues(const std::string& text) {
    std::vector<std::string> values;
    for (const std::string& word : splitList(text)) {
        if (!looksNumeric(word)) break;
        values.push_back(word);
    }
    return values;
}

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    splitQuoted(text, kListSeparators, items);
    return items;
}
