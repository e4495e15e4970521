#include "framework/text/string_helpers.h"

#include <algorithm>
#include <cstring>

namespace {

// End of a double-quoted item that starts at open: the position after its closing
// quote, or npos when the quote is never closed.
std::size_t quotedItemEnd(const std::string& text, std::size_t open) {
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] != '"') continue;
        std::size_t backslashes = 0;
        while (i - backslashes > open + 1 && text[i - backslashes - 1] == '\\') ++backslashes;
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
    return static_cast<int>(items.size());
}

std::string& cutString(std::string& text, int start, int last) {
    if (start < 0 || last < 0) return text;
    const std::size_t from = static_cast<std::size_t>(start);
    if (from >= text.size()) {
        text.clear();
        return text;
    }
    const std::size_t count = static_cast<std::size_t>(last) + 1;
    text = text.substr(from, count);
    return text;
}

int findOffset(const std::string& text, const std::string& sub) {
    const std::size_t pos = text.find(sub);
    return pos == std::string::npos ? 0 : static_cast<int>(pos);
}

int editDistance(const std::string& a, const std::string& b) {
    // One row of the distance table at a time: row[j] is the distance from
    // the first i characters of a to the first j characters of b.
    std::vector<int> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::vector<std::string> wordsBeforeEquals(const std::string& text) {
    // A block spreads its items over lines, opens nested blocks with "{" and
    // a routing element its values with "(".
    static const char* const separators = " \t;,\r\n{}()";
    std::vector<std::string> words;
    for (std::size_t equals = text.find('='); equals != std::string::npos; equals = text.find('=', equals + 1)) {
        const std::size_t end = text.find_last_not_of(" \t", equals == 0 ? std::string::npos : equals - 1);
        if (equals == 0 || end == std::string::npos || text[end] == '=' || std::strchr(separators, text[end])) continue;
        const std::size_t before = text.find_last_of(std::string(separators) + "=", end);
        // A word right after another "=" is part of that key's value.
        if (before != std::string::npos && text[before] == '=') continue;
        const std::size_t begin = before == std::string::npos ? 0 : before + 1;
        words.push_back(text.substr(begin, end + 1 - begin));
    }
    return words;
}

std::string openFailureReason(int error) {
    return error != 0 ? std::string(": ") + std::strerror(error) : std::string();
}
