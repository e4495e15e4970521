#include "routing/routing_description.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "framework/diagnostics/exit_codes.h"
#include "framework/text/number_text.h"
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

// A number is its whole word: it ends at white space, at a separator of the
// element (",", ";", "(", ")") or at the end of the element; "2abc" is none.
bool endsNumber(const std::string& text, std::size_t pos, std::size_t end) {
    if (pos >= end) return true;
    const char c = text[pos];
    return std::isspace(static_cast<unsigned char>(c)) || c == ',' || c == ';' || c == '(' || c == ')';
}

// The word that starts at pos (blanks before it skipped), for an entry that
// names what stands where a number belongs.
std::string wordAt(const std::string& text, std::size_t pos, std::size_t end) {
    while (pos < end && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    std::size_t stop = pos;
    while (stop < end && !std::isspace(static_cast<unsigned char>(text[stop])) && text[stop] != ',' &&
           text[stop] != ';' && text[stop] != ')')
        ++stop;
    return text.substr(pos, stop - pos);
}

// What stands where a whole number was not found, for the failure entry.
std::string noWholeNumber(const std::string& text, std::size_t pos, std::size_t end) {
    const std::string word = wordAt(text, pos, end);
    return word.empty() ? std::string() : " (\"" + word + "\" is no whole number)";
}

bool readInteger(const std::string& text, std::size_t& pos, std::size_t end, int& value) {
    while (pos < end && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    if (pos >= end) return false;
    const char* start = text.c_str() + pos;
    char* stop = nullptr;
    errno = 0;
    const long v = std::strtol(start, &stop, 10);
    if (stop == start || errno == ERANGE || v < -2147483647L || v > 2147483647L ||
        pos + static_cast<std::size_t>(stop - start) > end ||
        !endsNumber(text, pos + static_cast<std::size_t>(stop - start), end))
        return false;
    value = static_cast<int>(v);
    pos += static_cast<std::size_t>(stop - start);
    return true;
}

// The number behind the next "=" before `end`: its whole word, a decimal
// number ("1.2abc" and "0x10" are none; "nan" and "inf" are left to the
// range check, which never passes them).
bool readAfterEquals(const std::string& text, std::size_t& pos, std::size_t end, double& value) {
    const std::size_t eq = text.find('=', pos);
    if (eq == std::string::npos || eq >= end) return false;
    std::size_t start = eq + 1;
    while (start < end && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    std::size_t stop = start;
    while (!endsNumber(text, stop, end)) ++stop;
    const std::string word = text.substr(start, stop - start);
    if (!parseNumber(word, value)) {
        // "nan" and "inf" as whole words go on to the range check, which
        // names them with the key's range and exit code.
        char* after = nullptr;
        const double parsed = std::strtod(word.c_str(), &after);
        if (word.empty() || *after != '\0' || std::isfinite(parsed)) return false;
        value = parsed;
    }
    pos = stop;
    return true;
}

// The values that follow the "=" before `pos` up to the element's next ")"
// when they are more than the one the key takes ("kh = 6,9": a decimal
// comma); empty when the key holds one.
std::vector<std::string> surplusValues(const std::string& text, std::size_t pos, std::size_t end) {
    const std::size_t eq = text.rfind('=', pos);
    const std::size_t close = std::min(end, text.find(')', pos));
    const std::vector<std::string> values = leadingValues(text.substr(eq + 1, close - eq - 1));
    return values.size() > 1 ? values : std::vector<std::string>();
}

void refuseSurplus(const RoutingDescription& d, const std::string& element, const char* key, std::size_t pos,
                   std::size_t end) {
    const std::vector<std::string> values = surplusValues(d.text, pos, end);
    if (values.empty()) return;
    std::string shown;
    for (const std::string& value : values) shown += (shown.empty() ? "" : " ") + value;
    fail(d, exit_code::kRoutingDescription,
         element + ": " + key + " holds " + std::to_string(values.size()) + " values (" + shown +
             ") where one number belongs (items are separated by commas, a decimal point is \".\")");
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

void readChannelValues(const RoutingDescription& d, const std::string& element, int code, std::size_t& pos,
                       std::size_t end, ChannelValues& values) {
    const std::string name = element + " " + std::to_string(code);
    for (int i = 0; i < ChannelValues::kCount; ++i) {
        if (!readAfterEquals(d.text, pos, end, values[i])) {
            const std::size_t eq = d.text.find('=', pos);
            const std::string found = eq < end
                                          ? std::string("; ") + channelKeys().rows[static_cast<std::size_t>(i)].name +
                                                " holds \"" + wordAt(d.text, eq + 1, end) + "\" where a number belongs"
                                          : std::string();
            fail(d, exit_code::kRoutingDescription,
                 name + " holds " + std::to_string(i) + " of its 10 channel values (each after an \"=\")" + found);
        }
        refuseSurplus(d, name, channelKeys().rows[static_cast<std::size_t>(i)].label, pos, end);
        checkKey(d, name, channelKeys(), i, values[i]);
    }
}

// Positions of every whole-word `keyword` in the text.
std::vector<std::size_t> elementsOf(const std::string& text, const char* keyword) {
    std::vector<std::size_t> at;
    for (std::size_t p = findKeyword(text, keyword, 0); p != std::string::npos; p = findKeyword(text, keyword, p + 1))
        at.push_back(p);
    return at;
}

// One number of an inflow's mode, its whole word up to a blank or the ")"
// of the mode: "0.05abc", "0x10" and "0,05" are none (a stream would read
// 0.05, 0 and 0), nor "5.9" for a whole number.
void readModeValue(const RoutingDescription& d, const ChannelElement& e, std::istream& rest, const char* format,
                   ScanTarget target, const std::string& what) {
    rest.clear();
    const std::streampos at = rest.tellg();
    if (scanStream(rest, format, {target}) == 1) {
        const int next = rest.peek();
        if (next == std::char_traits<char>::eof() || std::isspace(next) || next == ')') return;
    }
    rest.clear();
    rest.seekg(at);
    std::string word;
    rest >> word;
    word = word.substr(0, word.find(')'));
    fail(d, exit_code::kInflowError,
         "inflow " + std::to_string(e.code) + ": " + what +
             (word.empty() ? std::string(" is missing")
                           : " holds \"" + word + "\" where " +
                                 (std::string(format) == "%d" ? "a whole number" : "a number") + " belongs"));
}

void readInflowMode(const RoutingDescription& d, ChannelElement& e, std::size_t& pos, std::size_t end) {
    const std::size_t eq = d.text.find('=', pos);
    if (eq == std::string::npos || eq >= end)
        fail(d, exit_code::kInflowError, "inflow " + std::to_string(e.code) + " has no mode");
    std::istringstream rest(d.text.substr(eq + 1, end - eq - 1));
    rest >> e.modeWord;
    // The word ends where its letters end: "intern)" is "intern".
    const std::size_t letters = e.modeWord.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_");
    if (letters != std::string::npos && letters > 0) e.modeWord.resize(letters);
    if (e.modeWord == "constant") {
        e.mode = kInflowConstant;
        readModeValue(d, e, rest, "%lf", &e.constant, "the value after \"constant\"");
        checkKey(d, "ZL " + std::to_string(e.code), inflowKeys(), 0, e.constant);
    } else if (e.modeWord == "extern") {
        e.mode = kInflowExtern;
        if (!(rest >> e.file))
            fail(d, exit_code::kInflowError,
                 "inflow " + std::to_string(e.code) + ": \"extern\" needs a file name, a row and a column");
        readModeValue(d, e, rest, "%d", &e.row, "the row after the file name of \"extern\"");
        readModeValue(d, e, rest, "%d", &e.column, "the column after the row of \"extern\"");
        if (e.file.size() > kMaxInflowFileName)
            fail(d, exit_code::kInflowError,
                 "the file name of inflow " + std::to_string(e.code) + " is longer than " +
                     std::to_string(kMaxInflowFileName) + " characters");
    } else if (e.modeWord == "intern") {
        e.mode = kInflowIntern;
    } else {
        fail(d, exit_code::kInflowError,
             "the modus \"" + e.modeWord + "\" is not supported for inflow " + std::to_string(e.code));
    }
    rest.clear();
    const std::streampos at = rest.tellg();
    const std::size_t used = at == std::streampos(-1) ? end - eq - 1 : static_cast<std::size_t>(at);
    pos = eq + 1 + used;
    // Nothing more belongs to the mode: "constant 0,05" is no 0 and a comma.
    const std::size_t close = std::min(end, d.text.find(')', pos));
    const std::vector<std::string> more = leadingValues(d.text.substr(pos, close > pos ? close - pos : 0));
    if (!more.empty())
        fail(d, exit_code::kInflowError,
             "inflow " + std::to_string(e.code) + ": mode \"" + e.modeWord + "\" holds the further value \"" + more[0] +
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

std::vector<DescriptionItem> descriptionItems(const std::string& text) {
    static const char* const separators = " \t,;(";
    const std::string body = text.substr(0, text.rfind(')'));
    struct Key {
        std::size_t start, equals;
    };
    std::vector<Key> keys;
    for (std::size_t equals = body.find('='); equals != std::string::npos; equals = body.find('=', equals + 1)) {
        const std::size_t end = equals == 0 ? std::string::npos : body.find_last_not_of(" \t", equals - 1);
        const std::size_t before = end == std::string::npos ? std::string::npos : body.find_last_of(separators, end);
        keys.push_back({end == std::string::npos ? equals : before == std::string::npos ? 0 : before + 1, equals});
    }
    std::vector<DescriptionItem> items;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::size_t valueEnd = i + 1 < keys.size() ? keys[i + 1].start : body.size();
        const std::string key = trimBlanks(body.substr(keys[i].start, keys[i].equals - keys[i].start));
        const std::size_t from = keys[i].equals + 1;
        items.push_back({key, from < valueEnd ? body.substr(from, valueEnd - from) : std::string()});
    }
    return items;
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
        for (double* value : {&d.tgArea, &d.areaDivisor}) {
            if (readAfterEquals(text, pos, end, *value)) {
                refuseSurplus(d, tg, subbasinLineKeys().rows[value == &d.tgArea ? 0 : 1].label, pos, end);
                continue;
            }
            const std::size_t eq = text.find('=', pos);
            fail(d, exit_code::kRoutingDescription,
                 "the TG line needs the area [km2] and the area divisor, each after an \"=\"" +
                     (eq < end ? "; \"" + wordAt(text, eq + 1, end) + "\" stands where a number belongs"
                               : std::string()));
        }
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
            readChannelValues(d, keyword, e.code, pos, end, e.values);
            into.push_back(e);
        }
    };
    forEach("OL", d.ol, "subbasin code", [](ChannelElement&, std::size_t&, std::size_t) {});
    forEach("SUMTRIB", d.sumtrib, "subbasin code", [&](ChannelElement& e, std::size_t& pos, std::size_t end) {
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
    });
    forEach("ZL", d.zl, "inflow number",
            [&](ChannelElement& e, std::size_t& pos, std::size_t end) { readInflowMode(d, e, pos, end); });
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
                         wordAt(text, start + 2, end) + "\"");
            e.text = text.substr(pos, end - pos);
            (keyword[0] == 'A' ? d.al : d.sp).push_back(e);
        }
}
