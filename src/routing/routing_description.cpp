#include "routing/routing_description.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/text/number_text.h"
#include "framework/text/section_rows.h"
#include "framework/text/stream_scan.h"
#include "routing/routing_definitions.h"

const char* const kRoutingKeywords[6] = {"TG", "OL", "SUMTRIB", "ZL", "AL", "SP"};

namespace {

// Characters that join a keyword to a longer word or a file name.
bool joinsBefore(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '/' || c == '\\' || c == '-';
}
bool joinsAfter(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

[[noreturn]] void fail(const RoutingDescription& d, int code, const std::string& what) {
    throw DescriptionError{
        code, "routing description " + std::to_string(d.number) + " (TG " + std::to_string(d.tgCode) + "): " + what};
}

// The end of the element that starts at `from`: the next keyword of any kind.
std::size_t elementEnd(const std::string& text, std::size_t from) {
    std::size_t end = text.size();
    for (const char* keyword : kRoutingKeywords) {
        const std::size_t at = findKeyword(text, keyword, from);
        if (at < end) end = at;
    }
    return end;
}

// The word that starts at pos (blanks before it skipped): an element's
// number, up to white space or the "(" of its items. "1,5", "2)" and "1abc"
// are such words, and no whole number.
std::string headWord(const std::string& text, std::size_t pos, std::size_t end) {
    while (pos < end && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    std::size_t stop = pos;
    while (stop < end && !std::isspace(static_cast<unsigned char>(text[stop])) && text[stop] != '(') ++stop;
    return text.substr(pos, stop - pos);
}

// What stands where a whole number was not found, for the failure entry.
std::string noWholeNumber(const std::string& text, std::size_t pos, std::size_t end) {
    const std::string word = headWord(text, pos, end);
    return word.empty() ? std::string() : " (\"" + word + "\" is no whole number)";
}

// The whole number that is the next word; pos goes behind it.
bool readInteger(const std::string& text, std::size_t& pos, std::size_t end, int& value) {
    while (pos < end && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    const std::string word = headWord(text, pos, end);
    if (!parseWholeNumber(word, value)) return false;
    pos += word.size();
    return true;
}

// The number of an item's value: its one word, a decimal number ("1.2abc",
// "0x10" and "15)000" are none; "nan" and "inf" are left to the range
// check, which names them with the key's range and exit code).
std::string numberOf(const std::vector<std::string>& words, double& value) {
    if (words.empty()) return "no value";
    if (words.size() > 1) {
        std::string shown;
        for (const std::string& word : words) shown += (shown.empty() ? "" : " ") + word;
        return std::to_string(words.size()) + " values (" + shown +
               ") where one number belongs (items are separated by commas, a decimal point is \".\")";
    }
    const std::string& word = words[0];
    if (parseNumber(word, value)) return std::string();
    char* after = nullptr;
    const double parsed = std::strtod(word.c_str(), &after);
    if (*after != '\0' || std::isfinite(parsed) || word.find_first_of("xX") != std::string::npos)
        return "\"" + word + "\" where a number belongs";
    value = parsed;
    return std::string();
}

// A value of the element checked against its declared key (nan and inf
// never pass).
void checkKey(const RoutingDescription& d, const std::string& element, const SectionDefinition& keys, int index,
              double value) {
    const ValueDefinition& key = keys.rows[static_cast<std::size_t>(index)];
    if (key.accepted.admits(value)) return;
    std::ostringstream text;
    text << definedPlace(keys.section, 0, key) << " of " << element << ": " << value
         << " is outside the accepted range " << acceptedText(key);
    fail(d, key.exitCode, text.str());
}

std::vector<std::string> labelsOf(const SectionDefinition& keys) {
    std::vector<std::string> labels;
    for (const ValueDefinition& key : keys.rows) labels.emplace_back(key.label);
    return labels;
}

// The items of an element whose keys stand in a fixed order; refuses what
// orderedItemsFault finds.
std::vector<DescriptionItem> itemsInOrder(const RoutingDescription& d, const std::string& element,
                                          const std::string& text, const std::vector<std::string>& keys) {
    std::vector<DescriptionItem> items = descriptionItems(text);
    const std::string fault = orderedItemsFault(items, keys);
    if (!fault.empty()) fail(d, exit_code::kRoutingDescription, element + " " + fault);
    return items;
}

// The number of key `index` of `keys` from its item.
void readNumber(const RoutingDescription& d, const std::string& element, const SectionDefinition& keys,
                std::size_t index, const DescriptionItem& item, double& value) {
    const std::string fault = numberOf(splitList(item.value), value);
    if (!fault.empty())
        fail(d, exit_code::kRoutingDescription, element + ": " + keys.rows[index].label + " holds " + fault);
}

void readChannelValues(const RoutingDescription& d, const std::string& element,
                       const std::vector<DescriptionItem>& items, std::size_t first, ChannelValues& values) {
    for (int i = 0; i < ChannelValues::kCount; ++i) {
        readNumber(d, element, channelKeys(), static_cast<std::size_t>(i), items[first + static_cast<std::size_t>(i)],
                   values[i]);
        checkKey(d, element, channelKeys(), i, values[i]);
    }
}

// Positions of every whole-word `keyword` in the text.
std::vector<std::size_t> elementsOf(const std::string& text, const char* keyword) {
    std::vector<std::size_t> at;
    for (std::size_t p = findKeyword(text, keyword, 0); p != std::string::npos; p = findKeyword(text, keyword, p + 1))
        at.push_back(p);
    return at;
}

// The words of an inflow's mode: the mode word and its data, separated by
// blanks ("constant 0,05" holds the one word "0,05", no 0 and a 5).
void readInflowMode(const RoutingDescription& d, ChannelElement& e, const DescriptionItem& mode) {
    const std::string inflow = "inflow " + std::to_string(e.code);
    std::istringstream in(mode.value);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    e.modeWord = words.empty() ? std::string() : words[0];
    // A whole number is one whole word: "5.9", "1abc" and "0)5" are none.
    const auto wholeNumber = [&](std::size_t i, int& target, const std::string& what) {
        if (i >= words.size()) fail(d, exit_code::kInflowError, inflow + ": " + what + " is missing");
        std::istringstream value(words[i]);
        if (scanStream(value, "%d", {&target}) == 1 && value.peek() == std::char_traits<char>::eof()) return;
        fail(d, exit_code::kInflowError,
             inflow + ": " + what + " holds \"" + words[i] + "\" where a whole number belongs");
    };
    std::size_t used = 1;
    if (e.modeWord == "constant") {
        e.mode = kInflowConstant;
        if (words.size() < 2) fail(d, exit_code::kInflowError, inflow + ": the value after \"constant\" is missing");
        const std::string fault = numberOf({words[1]}, e.constant);
        if (!fault.empty()) fail(d, exit_code::kInflowError, inflow + ": the value after \"constant\" holds " + fault);
        checkKey(d, "ZL " + std::to_string(e.code), inflowKeys(), 0, e.constant);
        used = 2;
    } else if (e.modeWord == "extern") {
        e.mode = kInflowExtern;
        if (words.size() < 2)
            fail(d, exit_code::kInflowError, inflow + ": \"extern\" needs a file name, a row and a column");
        e.file = words[1];
        wholeNumber(2, e.row, "the row after the file name of \"extern\"");
        wholeNumber(3, e.column, "the column after the row of \"extern\"");
        if (e.file.size() > kMaxInflowFileName)
            fail(
                d, exit_code::kInflowError,
                "the file name of " + inflow + " is longer than " + std::to_string(kMaxInflowFileName) + " characters");
        used = 4;
    } else if (e.modeWord == "intern") {
        e.mode = kInflowIntern;
    } else {
        fail(d, exit_code::kInflowError, "the modus \"" + e.modeWord + "\" is not supported for " + inflow);
    }
    // Nothing more belongs to the mode: "constant 0.05 0.07" is no 0.05.
    if (words.size() > used)
        fail(d, exit_code::kInflowError,
             inflow + ": mode \"" + e.modeWord + "\" holds the further value \"" + words[used] +
                 "\" (items are separated by commas, a decimal point is \".\")");
}

}  // namespace

std::size_t findKeyword(const std::string& text, const std::string& keyword, std::size_t from) {
    for (std::size_t at = text.find(keyword, from); at != std::string::npos; at = text.find(keyword, at + 1)) {
        const bool before = at > 0 && joinsBefore(text[at - 1]);
        const std::size_t after = at + keyword.size();
        if (!before && !(after < text.size() && joinsAfter(text[after]))) return at;
    }
    return std::string::npos;
}

bool holdsKeyword(const std::string& text, const std::string& keyword) {
    return findKeyword(text, keyword, 0) != std::string::npos;
}

int countOccurrences(const std::string& text, const std::string& keyword) {
    int count = 0;
    if (keyword == "&") {
        for (char c : text) count += c == '&';
        return count;
    }
    for (std::size_t at = findKeyword(text, keyword, 0); at != std::string::npos;
         at = findKeyword(text, keyword, at + 1))
        ++count;
    return count;
}

bool isDescriptionLine(const std::string& line) {
    for (const char* keyword : kRoutingKeywords)
        if (holdsKeyword(line, keyword)) return true;
    return false;
}

const std::vector<std::string>& descriptionKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> list = {"mode", "input_file", "column", "output"};
        for (const SectionDefinition* section : {&subbasinLineKeys(), &reservoirKeys()})
            for (const ValueDefinition& key : section->rows) list.emplace_back(key.label);
        return list;
    }();
    return keys;
}

namespace {

// Blanks, commas, ";" and "=" part the words of an element.
bool partsWords(char c) { return std::isspace(static_cast<unsigned char>(c)) || c == ',' || c == ';' || c == '='; }

}  // namespace

std::vector<DescriptionItem> descriptionItems(const std::string& text) {
    // The parentheses that open or close a group of items: "(" at the
    // start of a word, ")" at its end. Inside a word ("15)000", "6(x",
    // "lake(1).txt") a parenthesis is part of it, so that such a word is no
    // number. `plain` is the text with the groups' parentheses blanked out,
    // `level` the depth of the groups in front of each character.
    std::string plain = text;
    std::vector<int> level(text.size() + 1, 0);
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        level[i] = depth;
        const char c = text[i];
        const bool opens =
            c == '(' && (i == 0 || partsWords(text[i - 1]) || (plain[i - 1] == ' ' && text[i - 1] != ' '));
        const bool closes =
            c == ')' && (i + 1 == text.size() || partsWords(text[i + 1]) || text[i + 1] == '(' || text[i + 1] == ')');
        if (opens || closes) plain[i] = ' ';
        if (opens) ++depth;
        if (closes && depth > 0) --depth;
    }
    level[text.size()] = depth;
    // Each "=" with the word in front of it, its key.
    struct Key {
        std::size_t start, equals;
    };
    std::vector<Key> keys;
    for (std::size_t equals = plain.find('='); equals != std::string::npos; equals = plain.find('=', equals + 1)) {
        std::size_t start = equals;
        while (start > 0 && std::isspace(static_cast<unsigned char>(plain[start - 1]))) --start;
        while (start > 0 && !partsWords(plain[start - 1])) --start;
        keys.push_back({start, equals});
    }
    std::vector<DescriptionItem> items;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::size_t from = keys[i].equals + 1;
        // The value ends at the next key or where the group of its "=" closes.
        std::size_t to = i + 1 < keys.size() ? keys[i + 1].start : text.size();
        for (std::size_t p = from; p < to; ++p)
            if (level[p + 1] < level[from]) to = p;
        std::string value = from < to ? plain.substr(from, to - from) : std::string();
        // A comma or ";" behind the value parts it from the next item.
        value = trimBlanks(value);
        while (!value.empty() && (value.back() == ',' || value.back() == ';'))
            value = trimBlanks(value.substr(0, value.size() - 1));
        items.push_back({trimBlanks(plain.substr(keys[i].start, keys[i].equals - keys[i].start)), value});
    }
    return items;
}

std::string orderedItemsFault(const std::vector<DescriptionItem>& items, const std::vector<std::string>& keys) {
    const auto listed = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    const auto known = [&](const std::string& key) {
        return listed(keys, key) || listed(descriptionKeys(), key) || listed(labelsOf(channelKeys()), key);
    };
    std::string order;
    for (const std::string& key : keys) order += (order.empty() ? "" : ", ") + key;
    order = " (its items: " + order + ", in this order)";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i == items.size())
            return "holds " + std::to_string(i) + " of its " + std::to_string(keys.size()) + " items: " + keys[i] +
                   " is missing" + order;
        const std::string& key = items[i].key;
        if (key == keys[i]) continue;
        if (key.empty()) return "holds an \"=\" without its key where " + keys[i] + " belongs" + order;
        if (std::find(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(i), key) !=
            keys.begin() + static_cast<std::ptrdiff_t>(i))
            return "holds " + key + " twice";
        // A word that is no key at all counts for the key of its place; it
        // gets its WARNING with the nearest key.
        if (known(key)) return "holds " + key + " where " + keys[i] + " belongs" + order;
    }
    if (items.size() > keys.size()) {
        const std::string& key = items[keys.size()].key;
        return listed(keys, key) ? "holds " + key + " twice"
                                 : "holds the item \"" + key + " =\" behind its last item " + keys.back() + order;
    }
    return std::string();
}

void readNumberWord(DiagnosticsStream* diagnostics, const std::string& place, const ValueDefinition& key,
                    const std::string& word, ScanTarget target) {
    std::istringstream in(word);
    readKeyedValues(diagnostics, place, 0, key, in, {target});
    // The conversion stops at a parenthesis: "15)000" would be 15.
    in.clear();
    if (in.peek() != std::char_traits<char>::eof())
        failWithEntry(diagnostics, exit_code::kControlFileError, "FATAL: error in control file, ",
                      definedPlace(place, 0, key), " holds \"", word,
                      "\" where a number belongs; accepted: ", acceptedText(key));
}

void parseDescription(RoutingDescription& d) {
    const std::string& text = d.text;
    {
        std::size_t pos = findKeyword(text, "TG", 0);
        const std::size_t end = elementEnd(text, pos + 2);
        pos += 2;
        if (!readInteger(text, pos, end, d.tgCode))
            fail(d, exit_code::kRoutingDescription, "no subbasin code after \"TG\"" + noWholeNumber(text, pos, end));
        const std::string tg = "TG " + std::to_string(d.tgCode);
        const std::vector<DescriptionItem> items =
            itemsInOrder(d, tg, text.substr(pos, end - pos), labelsOf(subbasinLineKeys()));
        readNumber(d, tg, subbasinLineKeys(), 0, items[0], d.tgArea);
        readNumber(d, tg, subbasinLineKeys(), 1, items[1], d.areaDivisor);
        checkKey(d, tg, subbasinLineKeys(), 0, d.tgArea);
        if (!(d.areaDivisor > 0.0))
            fail(d, exit_code::kUnknownSubbasin,
                 "the area divisor must be above 0 (is " + std::to_string(d.areaDivisor) + ")");
        checkKey(d, tg, subbasinLineKeys(), 1, d.areaDivisor);
        if (countOccurrences(text, "TG") > 1)
            fail(d, exit_code::kRoutingDescription, "a description holds one TG element");
    }
    // Each element: its keyword, the integer after it, then what the kind reads.
    const auto forEach = [&](const std::string& keyword, std::vector<ChannelElement>& into, const char* what,
                             const auto& readRest) {
        for (std::size_t start : elementsOf(text, keyword.c_str())) {
            ChannelElement e;
            std::size_t pos = start + keyword.size();
            const std::size_t end = elementEnd(text, pos);
            if (!readInteger(text, pos, end, e.code))
                fail(d, exit_code::kRoutingDescription,
                     std::string("no ") + what + " after \"" + keyword + "\"" + noWholeNumber(text, pos, end));
            readRest(e, pos, end);
            into.push_back(e);
        }
    };
    const std::vector<std::string> channel = labelsOf(channelKeys());
    const auto readChannel = [&](const std::string& keyword, ChannelElement& e, std::size_t pos, std::size_t end) {
        const std::string element = keyword + " " + std::to_string(e.code);
        readChannelValues(d, element, itemsInOrder(d, element, text.substr(pos, end - pos), channel), 0, e.values);
    };
    forEach("OL", d.ol, "subbasin code",
            [&](ChannelElement& e, std::size_t pos, std::size_t end) { readChannel("OL", e, pos, end); });
    forEach("SUMTRIB", d.sumtrib, "subbasin code", [&](ChannelElement& e, std::size_t pos, std::size_t end) {
        // The further codes stand behind "&" up to the channel values.
        std::size_t codesEnd = std::min(text.find(" (k", pos), text.find('=', pos));
        if (codesEnd > end) codesEnd = end;
        for (std::size_t amp = text.find('&', pos); amp < codesEnd; amp = text.find('&', amp + 1)) {
            std::size_t at = amp + 1;
            int code = 0;
            if (!readInteger(text, at, codesEnd, code))
                fail(d, exit_code::kRoutingDescription,
                     "SUMTRIB " + std::to_string(e.code) + ": no subbasin code after an \"&\"" +
                         noWholeNumber(text, at, codesEnd));
            if (static_cast<int>(e.furtherCodes.size()) == kMaxFurtherCodes)
                fail(d, exit_code::kUnknownSubbasin,
                     "SUMTRIB " + std::to_string(e.code) + " joins more than " + std::to_string(kMaxFurtherCodes + 1) +
                         " subbasins");
            e.furtherCodes.push_back(code);
        }
        readChannel("SUMTRIB", e, pos, end);
    });
    std::vector<std::string> inflow = {"mode"};
    inflow.insert(inflow.end(), channel.begin(), channel.end());
    forEach("ZL", d.zl, "inflow number", [&](ChannelElement& e, std::size_t pos, std::size_t end) {
        const std::string element = "ZL " + std::to_string(e.code);
        const std::vector<DescriptionItem> items = itemsInOrder(d, element, text.substr(pos, end - pos), inflow);
        readInflowMode(d, e, items[0]);
        readChannelValues(d, element, items, 1, e.values);
    });
    d.abstractions = countOccurrences(text, "AL");
    d.reservoirs = countOccurrences(text, "SP");
    for (const char* keyword : {"AL", "SP"})
        for (std::size_t start : elementsOf(text, keyword)) {
            NumberedElement e;
            std::size_t pos = start + 2;
            const std::size_t end = elementEnd(text, pos);
            if (!readInteger(text, pos, end, e.number) || e.number < 1)
                fail(d, exit_code::kRoutingDescription,
                     std::string("no number (1 or more) after \"") + keyword + "\" but \"" +
                         headWord(text, start + 2, end) + "\"");
            e.text = text.substr(pos, end - pos);
            (keyword[0] == 'A' ? d.al : d.sp).push_back(e);
        }
}
