// Rule blocks of the point-output and data-assimilation sections: each rule or
// output file is a block of lines in braces whose items read key = value;
//   grid {
//     grid-ID = snowstorage_solid;
//     listfilename = swe_list.txt;
//     options = { split-into-liquid-and-solid = true; ... };
//   }
// The functions here gather such a block from the control file into one text,
// read single items and lists from it and cut nested blocks out of it. Keys
// are whole keys (framework/block_text.h); numbers must be whole numbers.
#ifndef KORVO_OUTPUT_RULE_BLOCKS_H
#define KORVO_OUTPUT_RULE_BLOCKS_H

#include <iosfwd>
#include <string>
#include <vector>

enum class BlockRead {
    Complete,        // block holds the block's lines, each with its line end
    EndBeforeBlock,  // the stream ended before the block's first line
    EndInsideBlock,  // the stream ended while the block was still open
};

// Skips blank lines, then gathers lines (each with "\n") until the braces
// read so far are balanced and at least one "}" was read: a rule on one line
// is complete in itself, and the "{" may stand on the line after the rule's
// name.
BlockRead readBlockLines(std::istream& in, std::string& block);

enum class KeyValue {
    Absent,     // no item with this key: the target is unchanged
    Read,       // the target holds the value
    Blank,      // the item has nothing but white space: the target is unchanged
    NotNumber,  // a numeric item (or list entry) that is no number: the target is unchanged
};

// Scalar items: the first item of the key. The value runs to the item's ";"
// (without one: to the end of the text or the next "}"). A string item is the
// first word of the value. With NotNumber, `notNumber` (when given) receives
// the value as it stands ("0.5abc"), for the entry that refuses it.
KeyValue readIntKey(const std::string& text, const std::string& key, int& target, std::string* notNumber = nullptr);
KeyValue readDoubleKey(const std::string& text, const std::string& key, double& target,
                       std::string* notNumber = nullptr);
KeyValue readStringKey(const std::string& text, const std::string& key, std::string& target);

// List items: the last item of the key, split at blanks, tabs, line ends, ";"
// and ","; the numbers are appended to the list (with NotNumber, those before
// the bad entry, and `notNumber` receives that entry).
KeyValue readDoubleListKey(const std::string& text, const std::string& key, std::vector<double>& list,
                           std::string* notNumber = nullptr);
KeyValue readIntListKey(const std::string& text, const std::string& key, std::vector<int>& list,
                        std::string* notNumber = nullptr);

// Cuts the first brace block out of the text: `block` receives the text after
// the first "{" up to and including the first "}" after it (the rest of the
// text when there is none), and the text keeps what follows that "}". Returns
// false, leaving both unchanged, when the text holds no "{".
bool extractBraceBlock(std::string& text, std::string& block);

#endif
