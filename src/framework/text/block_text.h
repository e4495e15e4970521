// Items of the brace blocks of the control file, shared by every reader of
// such blocks (the parameter tables, the point output, the data assimilation):
//   3 meadow { method = VariableDayCount; JulDays = 1, 120, 240, 366; ... }
//   grid { grid-ID = snowstorage_solid; listfilename = swe.txt; }
// An item is found by its whole key: "ksat" never matches inside
// "ksat_topmodel" or "my_ksat", "ID" never inside "grid-ID", and a key written
// inside another item's value is not taken for an item, because the key must
// be followed by "=".
#ifndef KORVO_FRAMEWORK_BLOCK_TEXT_H
#define KORVO_FRAMEWORK_BLOCK_TEXT_H

#include <cstddef>
#include <iosfwd>
#include <string>

enum class BlockItem {
    Absent,        // no item with this key
    Found,         // value holds the text between "=" and the next ";"
    Unterminated,  // the key and its "=" are there, but no ";" follows: value
                   // holds the text after "=" to the end of the block
};

// Looks up the item `key` in `block`: the first place where the key stands as a
// whole word followed by blanks and "=". The value is the text after that "="
// up to (not including) the next ";".
BlockItem findBlockItem(const std::string& block, const std::string& key, std::string& value);

// The same from offset `from` of the block on, for groups of items that
// repeat in order; `end` receives the offset of the ";" that ends the value
// (the block's size when the value is unterminated).
BlockItem findBlockItemFrom(const std::string& block, const std::string& key, std::size_t from, std::string& value,
                            std::size_t& end);

// The same for the last such place of the key in the block.
BlockItem findLastBlockItem(const std::string& block, const std::string& key, std::string& value);

// A key that stands twice in one brace block: its two places in the text.
struct RepeatedKey {
    std::string key;
    std::size_t first = 0;   // offset of its first place
    std::size_t second = 0;  // offset of the place that repeats it
};

// Looks for the first key (a word followed by blanks and "=", not itself part
// of a value after another "=") that stands a second time in the same brace
// block of `text`: the readers take one of the two and drop the other without
// a word. Keys of a nested block (`options = { ... }`, an entity) count in
// that block only, so that blocks of the same kind may repeat their keys.
// The text outside any brace counts as one block.
bool findRepeatedKey(const std::string& text, RepeatedKey& repeated);

// The line of `text` that holds offset `at`, without its line end.
std::string lineAround(const std::string& text, std::size_t at);

// Position of the first place at or after `from` where `word` stands as a
// whole word (no key character directly before or after it); npos when none.
std::size_t findWholeWord(const std::string& text, const std::string& word, std::size_t from = 0);

// Reads the next line that holds more than white space into `line`: the
// symbol pass leaves a blank line where an indented comment line stood, and
// such lines between the entries of a table or the blocks of a section are
// skipped. Returns false, with an empty line, when the stream ends first.
bool readEntryLine(std::istream& in, std::string& line);

#endif
