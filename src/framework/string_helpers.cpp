/*
 * Splits text into items, cuts a string down in place and finds a substring's offset. Splitting
 * relies on a helper that honours backslash escapes inside quotes.
 */
#include "framework/string_helpers.h"

namespace {

// End of a double-quoted item that starts at open: the position after its closing
// quote, or npos when the quote is never closed.
std::size_t quotedItemEnd(const std::string& text, std::size_t open) {
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] != '"') continue;
        std::size_t backslashes = 0;
        while (i - backslashes > open + 1 && text[i - backslashes - 1] == '\\') ++backslashes;
        // An even run of backslashes escapes only itself, so this quote closes the item; after an
        // odd run it is text.
        if (backslashes % 2 == 0) return i + 1;
    }
    return std::string::npos;
}

}  // namespace

int splitQuoted(const std::string& text, const std::string& delimiters, std::vector<std::string>& items) {
    const bool quotesGroup = delimiters.find('"') == std::string::npos;
    std::size_t pos = text.find_first_not_of(delimiters);
    while (pos != std::string::npos) {
        std::size_t end;
        if (quotesGroup && text[pos] == '"') {
            end = quotedItemEnd(text, pos);
            if (end == std::string::npos) {
                // An unclosed quote takes the rest of the text, delimiters included, as last item.
                items.push_back(text.substr(pos));
                break;
            }
        } else {
            end = text.find_first_of(delimiters, pos);
            if (end == std::string::npos) end = text.size();
        }
        items.push_back(text.substr(pos, end - pos));
        pos = text.find_first_not_of(delimiters, end);
    }
    // Items are appended, so the count includes entries the caller left in the vector.
    return static_cast<int>(items.size());
}

std::string& cutString(std::string& text, int start, int last) {
    if (start < 0 || last < 0) return text;
    const std::size_t from = static_cast<std::size_t>(start);
    if (from >= text.size()) {
        text.clear();
        return text;
    }
    // last is one less than the greatest length kept, not an end index: "abcdef" with 2 and 1
    // becomes "cd".
    const std::size_t count = static_cast<std::size_t>(last) + 1;
    text = text.substr(from, count);
    return text;
}

int findOffset(const std::string& text, const std::string& sub) {
    const std::size_t pos = text.find(sub);
    // 0 stands for no match as well as a match at the start.
    return pos == std::string::npos ? 0 : static_cast<int>(pos);
}
