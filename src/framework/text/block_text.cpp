/*
 * Finds "key = value;" items in the text of a brace block by plain searching, without building a
 * parsed form. The lookups share two steps: findWholeWord proposes places where the key stands
 * alone, and itemAt decides whether a "=" follows and cuts out the value. A place without "=" is
 * passed over and the search goes on behind it. findRepeatedKey works the other way round,
 * starting at each "=" and walking back to its key.
 */
#include "framework/text/block_text.h"

#include <cctype>
#include <map>
#include <utility>
#include <vector>

#include "framework/text/stream_scan.h"

namespace {

// Characters that can be part of a key ("n-factor", "F*", "DP2_T_Bf").
bool isKeyCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '*' || c == '-'; }

// Line ends count as blanks, so a key and its "=" may stand on different lines.
const char kBlanks[] = " \t\r\n\v\f";

// The item of the whole key standing at `pos`, if it is one.
BlockItem itemAt(const std::string& block, std::size_t pos, std::size_t keySize, std::string& value) {
    // Nothing is written to value before the "=" is confirmed, so an absent item leaves the
    // caller's text as it was.
    const std::size_t equals = block.find_first_not_of(kBlanks, pos + keySize);
    if (equals == std::string::npos || block[equals] != '=') return BlockItem::Absent;
    const std::size_t semicolon = block.find(';', equals + 1);
    if (semicolon == std::string::npos) {
        value = block.substr(equals + 1);
        return BlockItem::Unterminated;
    }
    // Blanks around the value stay in it: "ksat = 5;" has "=" at 5 and ";" at 8, which gives the
    // two characters " 5".
    value = block.substr(equals + 1, semicolon - equals - 1);
    return BlockItem::Found;
}

}  // namespace

std::size_t findWholeWord(const std::string& text, const std::string& word, std::size_t from) {
    if (word.empty()) return std::string::npos;
    // In "my_ksat = 1; ksat = 2;" the match of "ksat" at 3 is refused because of the "_" before
    // it, and the search resumes at 4 and finds 13.
    for (std::size_t pos = text.find(word, from); pos != std::string::npos; pos = text.find(word, pos + 1)) {
        const std::size_t end = pos + word.size();
        if (pos > 0 && isKeyCharacter(text[pos - 1])) continue;
        if (end < text.size() && isKeyCharacter(text[end])) continue;
        return pos;
    }
    return std::string::npos;
}

bool findRepeatedKey(const std::string& text, RepeatedKey& repeated) {
    std::vector<std::size_t> open;                                    // the "{" of every block open here
    std::map<std::pair<std::size_t, std::string>, std::size_t> seen;  // (block, key) -> offset
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The offset is stored plus one, so that a brace at offset 0 stays distinct from 0, which
        // stands for the text outside any brace.
        if (text[i] == '{') open.push_back(i + 1);
        if (text[i] == '}' && !open.empty()) open.pop_back();
        if (text[i] != '=') continue;
        // For a "=" at offset 0 the subtraction would wrap around; the next line drops that case,
        // as no key can stand before it.
        const std::size_t end = text.find_last_not_of(kBlanks, i == 0 ? std::string::npos : i - 1);
        if (i == 0 || end == std::string::npos || !isKeyCharacter(text[end])) continue;
        std::size_t begin = end;
        while (begin > 0 && isKeyCharacter(text[begin - 1])) --begin;
        // A word right after another "=" is part of that key's value.
        const std::size_t before = begin == 0 ? std::string::npos : text.find_last_not_of(kBlanks, begin - 1);
        if (before != std::string::npos && text[before] == '=') continue;
        std::string key = text.substr(begin, end + 1 - begin);
        // emplace keeps the first offset when the pair is already there. In "a = 1; b { a = 2; } a
        // = 3;" the inner "a" is filed under block 10 and the others under 0, so the result is
        // first 0 and second 20.
        const auto place = seen.emplace(std::make_pair(open.empty() ? 0 : open.back(), key), begin);
        if (place.second) continue;
        repeated = {key, place.first->second, begin};
        return true;
    }
    return false;
}

std::string lineAround(const std::string& text, std::size_t at) {
    // The search starts before `at`, so an offset on a line end belongs to the line which that
    // character closes.
    const std::size_t begin = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
    const std::size_t from = begin == std::string::npos ? 0 : begin + 1;
    const std::size_t end = text.find('\n', from);
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

BlockItem findBlockItem(const std::string& block, const std::string& key, std::string& value) {
    std::size_t end = 0;
    return findBlockItemFrom(block, key, 0, value, end);
}

BlockItem findBlockItemFrom(const std::string& block, const std::string& key, std::size_t from, std::string& value,
                            std::size_t& end) {
    for (std::size_t pos = findWholeWord(block, key, from); pos != std::string::npos;
         pos = findWholeWord(block, key, pos + 1)) {
        const BlockItem item = itemAt(block, pos, key.size(), value);
        if (item == BlockItem::Absent) continue;
        // itemAt has made sure that only blanks lie between the key and its "=", so this search
        // meets the same "=" and the same ";" again.
        end = item == BlockItem::Found ? block.find(';', block.find('=', pos + key.size())) : block.size();
        return item;
    }
    return BlockItem::Absent;
}

BlockItem findLastBlockItem(const std::string& block, const std::string& key, std::string& value) {
    BlockItem last = BlockItem::Absent;
    std::string text;
    for (std::size_t pos = findWholeWord(block, key); pos != std::string::npos;
         pos = findWholeWord(block, key, pos + 1)) {
        const BlockItem item = itemAt(block, pos, key.size(), text);
        if (item == BlockItem::Absent) continue;
        last = item;
        // Each hit overwrites the one before, so value and the returned state both belong to the
        // last item, even if that one is unterminated and an earlier one was complete.
        value = text;
    }
    return last;
}

bool readEntryLine(std::istream& in, std::string& line) {
    while (readLine(in, line))
        if (line.find_first_not_of(kBlanks) != std::string::npos) return true;
    line.clear();
    return false;
}
