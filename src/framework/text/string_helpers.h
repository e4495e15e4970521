// Small text helpers shared by the readers of list values, names and fixed columns.
#ifndef KORVO_FRAMEWORK_STRING_HELPERS_H
#define KORVO_FRAMEWORK_STRING_HELPERS_H

#include <string>
#include <vector>

// Splits text into items at any of the delimiter characters and appends them to
// items; consecutive delimiters give no empty items. An item that starts with a
// double quote (when the quote is not itself a delimiter) runs to its closing quote
// and keeps its quotes and backslashes; a quote after an odd number of backslashes
// does not close it. Without a closing quote the item runs to the end of the text.
// A character right after a closing quote that is not a delimiter starts the next
// item. Returns the number of elements of items after the call.
int splitQuoted(const std::string& text, const std::string& delimiters, std::vector<std::string>& items);

// Keeps the characters from position start to start+last (both included) and
// returns the same text. With start or last below 0 the text stays unchanged; a
// range that reaches past the end keeps what there is from start on, and a start
// at or beyond the end leaves an empty text.
std::string& cutString(std::string& text, int start, int last);

// Offset of the first occurrence of sub in text; 0 when it does not occur (as for
// an occurrence at the start).
int findOffset(const std::string& text, const std::string& sub);

// The number of single-character insertions, deletions and substitutions
// that turn a into b (0 for equal texts).
int editDistance(const std::string& a, const std::string& b);

// The words that stand directly before an "=" in text (blanks and tabs may
// lie between), in their order; a word ends at a blank, tab, line end, ";",
// ",", a brace or a parenthesis. A word joined to an "=" before it
// ("outname=a=b") is part of a value.
std::vector<std::string> wordsBeforeEquals(const std::string& text);

// The system's reason why a file could not be opened (no such file, no
// permission, a directory), from the errno of the failed open, as ": <reason>";
// empty when the system gave none.
std::string openFailureReason(int error);

#endif
