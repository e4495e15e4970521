// Strict reading of numbers and lists from the value texts of control-file
// tables: a value counts only when its whole text is a number, so that a typing
// error ends the run instead of leaving a field at zero.
#ifndef KORVO_FRAMEWORK_NUMBER_TEXT_H
#define KORVO_FRAMEWORK_NUMBER_TEXT_H

#include <string>
#include <vector>

// Separators of list items in table values: blanks, tabs, line ends, "," and ";".
extern const char* const kListSeparators;

// The text without the blanks around it (by default all white space); empty
// when the text holds nothing else.
std::string trimBlanks(const std::string& text, const char* blanks = " \t\r\n\v\f");

// True when the whole text (surrounding white space aside) is a finite
// decimal number: "12abc", "0x10", "nan" and "inf" are none.
bool parseNumber(const std::string& text, double& value);

// True when the whole text (surrounding white space aside) is a decimal integer
// that fits a 32-bit int: "3" and "-9999" are whole, "3.0", "3.5", "1e3" and
// "x3" are not (codes and counts are written as plain integers).
bool parseWholeNumber(const std::string& text, int& value);

// True when value has no fractional part and fits a 32-bit int.
bool toWholeNumber(double value, int& whole);

// True when the text begins like a number (a digit, or a sign or point and a
// digit), so that it is meant as a value and not as a word.
bool looksNumeric(const std::string& text);

// The values a key's text begins with: its words, separated by blanks,
// tabs, "," and ";", up to the first that does not look numeric ("0,5
// fillcode = 0" begins with "0" and "5"). A key that takes one number and
// begins with two was written with a decimal comma, or lost its separator.
std::vector<std::string> leadingValues(const std::string& text);

// The non-empty items of a list text, split at kListSeparators.
std::vector<std::string> splitList(const std::string& text);

#endif
