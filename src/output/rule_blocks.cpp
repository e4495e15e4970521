/*
 * Gathers brace blocks from the control file into one text and reads items, lists and nested
 * blocks out of that text. The numeric readers share two templates, one for a single value and one
 * for a list, and hand in the parser for their type. Like the string reader, both pass what the
 * item search found through one step that cuts an unterminated value and tells absent, blank and
 * present apart. No state is kept between calls, and a problem goes back to the caller as an enum
 * value or a bool.
 */
#include "output/rule_blocks.h"

#include <sstream>

#include "framework/text/block_text.h"
#include "framework/text/number_text.h"
#include "framework/text/stream_scan.h"

namespace {

// The value text of the item, or Absent. An item without its ";" ends at the
// block's closing brace.
KeyValue itemValue(BlockItem item, std::string& value) {
    if (item == BlockItem::Absent) return KeyValue::Absent;
    if (item == BlockItem::Unterminated) {
        // For a last item such as `a = 5 }` the brace is still in the value; cut there, `5`
        // remains and can be parsed.
        const std::size_t brace = value.find('}');
        if (brace != std::string::npos) value.erase(brace);
    }
    return trimBlanks(value).empty() ? KeyValue::Blank : KeyValue::Read;
}

// NotNumber, handing the word at fault to the caller that asked for it.
KeyValue notNumber(const std::string& word, std::string* notNumber) {
    if (notNumber) *notNumber = trimBlanks(word);
    return KeyValue::NotNumber;
}

template <class Parse, class Value>
KeyValue readList(const std::string& text, const std::string& key, std::vector<Value>& list, Parse parse,
                  std::string* bad) {
    std::string value;
    const KeyValue found = itemValue(findLastBlockItem(text, key, value), value);
    if (found != KeyValue::Read) return found;
    for (const std::string& entry : splitList(value)) {
        Value number{};
        if (!parse(entry, number)) return notNumber(entry, bad);
        list.push_back(number);
    }
    return KeyValue::Read;
}

template <class Parse, class Value>
KeyValue readNumber(const std::string& text, const std::string& key, Value& target, Parse parse, std::string* bad) {
    std::string value;
    const KeyValue found = itemValue(findBlockItem(text, key, value), value);
    if (found != KeyValue::Read) return found;
    // Parsed into a local first, so a parse that fails cannot disturb the preset in `target`.
    Value number{};
    if (!parse(value, number)) return notNumber(value, bad);
    target = number;
    return KeyValue::Read;
}

}  // namespace

BlockRead readBlockLines(std::istream& in, std::string& block) {
    block.clear();
    std::string line;
    if (!readEntryLine(in, line)) return BlockRead::EndBeforeBlock;
    // A name line without a brace leaves the depth at 0, so depth alone would end the block before
    // it opens; `closed` prevents that. For the lines `file {`, `entity { ID = a; }` and `}` the
    // depth is 1, 1 and 0, and the third line completes the block.
    int depth = 0;
    bool closed = false;
    for (;;) {
        block += line + "\n";
        for (char c : line) {
            if (c == '{') ++depth;
            if (c == '}') {
                --depth;
                closed = true;
            }
        }
        // Tested once per line, so text behind the last brace on the line still belongs to this
        // block.
        if (closed && depth <= 0) return BlockRead::Complete;
        if (!readLine(in, line)) return BlockRead::EndInsideBlock;
    }
}

KeyValue readIntKey(const std::string& text, const std::string& key, int& target, std::string* notNumber) {
    return readNumber(text, key, target, parseWholeNumber, notNumber);
}

KeyValue readDoubleKey(const std::string& text, const std::string& key, double& target, std::string* notNumber) {
    return readNumber(text, key, target, parseNumber, notNumber);
}

KeyValue readStringKey(const std::string& text, const std::string& key, std::string& target) {
    std::string value;
    const KeyValue found = itemValue(findBlockItem(text, key, value), value);
    if (found == KeyValue::Read) std::istringstream(value) >> target;
    return found;
}

KeyValue readDoubleListKey(const std::string& text, const std::string& key, std::vector<double>& list,
                           std::string* notNumber) {
    return readList(text, key, list, parseNumber, notNumber);
}

KeyValue readIntListKey(const std::string& text, const std::string& key, std::vector<int>& list,
                        std::string* notNumber) {
    return readList(text, key, list, parseWholeNumber, notNumber);
}

bool extractBraceBlock(std::string& text, std::string& block) {
    const std::size_t open = text.find('{');
    if (open == std::string::npos) return false;
    const std::size_t close = text.find('}', open + 1);
    if (close == std::string::npos) {
        block = text.substr(open + 1);
        return true;
    }
    // The length takes in the closing brace: `a{b}c` has its braces at 1 and 3, so the two
    // characters `b}` go into the block and `c` stays in the text.
    block = text.substr(open + 1, close - open);
    // What stood in front of the "{" goes too, so items outside the nested block must be read
    // before it is cut out.
    text.erase(0, close + 1);
    return true;
}
