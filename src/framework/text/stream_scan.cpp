#include "framework/text/stream_scan.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <limits>
#include <sstream>

namespace {

constexpr int kEnd = std::char_traits<char>::eof();

bool isSpace(int c) { return c != kEnd && std::isspace(static_cast<unsigned char>(c)); }
bool isDigitIn(int c, int base) {
    if (c == kEnd) return false;
    if (base == 16) return std::isxdigit(static_cast<unsigned char>(c)) != 0;
    if (base == 8) return c >= '0' && c <= '7';
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

void skipSpace(std::istream& in) {
    while (isSpace(in.peek())) in.get();
}

// Reads characters for one conversion; `width` counts down what may still be taken.
struct FieldReader {
    std::istream& in;
    int width;
    std::string text;
    int peek() { return width > 0 ? in.peek() : kEnd; }
    void take() {
        text.push_back(static_cast<char>(in.get()));
        --width;
    }
    // A number is the whole field: it ends at white space, at the end of the
    // input, at the character the format expects next, or at a separator of
    // lists and comments (",", ";", "(", ")"); "2001abc", "0x10" and "7e1x"
    // are no numbers, where fscanf would take the number they start with. A
    // field cut by its width ends there.
    bool endsNumber(char nextInFormat) {
        const int c = in.peek();
        if (width == 0 || c == kEnd || isSpace(c)) return true;
        if (nextInFormat != '\0' && nextInFormat != '%' && !std::isspace(static_cast<unsigned char>(nextInFormat)) &&
            c == static_cast<unsigned char>(nextInFormat))
            return true;
        return c == ',' || c == ';' || c == '(' || c == ')';
    }
    bool takeIf(const char* choices) {
        int c = peek();
        if (c == kEnd) return false;
        for (const char* p = choices; *p; ++p)
            if (c == *p) {
                take();
                return true;
            }
        return false;
    }
};

// Integer text in the given base (0: as %i, from the prefix). False when no digit.
bool readInteger(FieldReader& field, int base, long long& value) {
    field.takeIf("+-");
    if (base == 0) {
        base = 10;
        if (field.peek() == '0') {
            field.take();
            base = 8;
            if (field.takeIf("xX"))
                base = 16;
            else if (!isDigitIn(field.peek(), 8)) {
                value = 0;
                return true;
            }
        }
    }
    bool digits = !field.text.empty() && std::isdigit(static_cast<unsigned char>(field.text.back()));
    while (isDigitIn(field.peek(), base)) {
        field.take();
        digits = true;
    }
    if (!digits) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(field.text.c_str(), &end, base);
    return errno != ERANGE;
}

bool equalsIgnoringCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return i == a.size() && !b[i];
}

bool readFloating(FieldReader& field, double& value) {
    field.takeIf("+-");
    const std::size_t signLength = field.text.size();
    if (std::isalpha(field.peek())) {  // inf, infinity, nan
        while (std::isalpha(field.peek())) field.take();
        const std::string word = field.text.substr(signLength);
        if (!equalsIgnoringCase(word, "inf") && !equalsIgnoringCase(word, "infinity") &&
            !equalsIgnoringCase(word, "nan"))
            return false;
    } else {
        bool digits = false;
        while (isDigitIn(field.peek(), 10)) {
            field.take();
            digits = true;
        }
        if (field.takeIf("."))
            while (isDigitIn(field.peek(), 10)) {
                field.take();
                digits = true;
            }
        if (!digits) return false;
        if (field.takeIf("eE")) {
            field.takeIf("+-");
            bool exponent = false;
            while (isDigitIn(field.peek(), 10)) {
                field.take();
                exponent = true;
            }
            // "1.5e" is no number: taking it as 1.5 would hide a value cut
            // short in its file.
            if (!exponent) return false;
        }
    }
    // "nan", "inf" and values beyond the range of a double are no numbers a
    // model can compute with: the conversion fails.
    value = std::strtod(field.text.c_str(), nullptr);
    return std::isfinite(value);
}

// A whole number written as a decimal integer ("24", "-7") or in the
// floating form of an exact integral value ("2.4e1", "24.0"); a fraction
// ("2.5"), a value beyond the range of long long, "nan" and "inf" are none.
bool readWholeDecimal(FieldReader& field, long long& value) {
    // A letter stays unread: "%d" reads no word ("inf", "x").
    field.takeIf("+-");
    const int c = field.peek();
    if (c != '.' && !isDigitIn(c, 10)) return false;
    double number = 0.0;
    if (!readFloating(field, number)) return false;
    const std::string& text = field.text;
    if (text.find_first_of(".eE") == std::string::npos) {
        // Plain digits: every digit counts, beyond the 53 bits of a double.
        errno = 0;
        value = std::strtoll(text.c_str(), nullptr, 10);
        return errno != ERANGE;
    }
    // 2^63 is the first double beyond long long; the smallest long long is
    // -2^63 itself.
    if (number != std::trunc(number) || number >= 9223372036854775808.0 || number < -9223372036854775808.0)
        return false;
    value = static_cast<long long>(number);
    return true;
}

bool storeInteger(const ScanTarget& target, long long value) {
    switch (target.kind()) {
        case ScanTarget::Kind::Int:
            if (value < INT_MIN || value > INT_MAX) return false;
            *static_cast<int*>(target.target()) = static_cast<int>(value);
            return true;
        case ScanTarget::Kind::Long:
            if (value < LONG_MIN || value > LONG_MAX) return false;
            *static_cast<long*>(target.target()) = static_cast<long>(value);
            return true;
        default:
            return false;
    }
}

bool storeFloating(const ScanTarget& target, double value) {
    switch (target.kind()) {
        case ScanTarget::Kind::Double:
            *static_cast<double*>(target.target()) = value;
            return true;
        case ScanTarget::Kind::Float:
            if (std::fabs(value) > std::numeric_limits<float>::max()) return false;
            *static_cast<float*>(target.target()) = static_cast<float>(value);
            return true;
        default:
            return false;
    }
}

bool storeText(const ScanTarget& target, const std::string& text) {
    switch (target.kind()) {
        case ScanTarget::Kind::Text:
            *static_cast<std::string*>(target.target()) = text;
            return true;
        case ScanTarget::Kind::Char:
            if (text.size() != 1) return false;
            *static_cast<char*>(target.target()) = text[0];
            return true;
        default:
            return false;
    }
}

}  // namespace

int scanStream(std::istream& in, const char* format, std::initializer_list<ScanTarget> targets) {
    const ScanTarget* next = targets.begin();
    int stored = 0;
    bool converted = false;  // a conversion (stored or suppressed) succeeded
    auto result = [&](bool inputEnded) { return inputEnded && !converted ? -1 : stored; };

    for (const char* f = format; *f; ++f) {
        if (std::isspace(static_cast<unsigned char>(*f))) {
            skipSpace(in);
            continue;
        }
        if (*f != '%' || f[1] == '%') {
            if (*f == '%') {
                ++f;
                skipSpace(in);
            }
            const int c = in.peek();
            if (c == kEnd) return result(true);
            if (c != static_cast<unsigned char>(*f)) return result(false);
            in.get();
            continue;
        }
        ++f;
        const bool suppress = *f == '*';
        if (suppress) ++f;
        int width = 0;
        while (std::isdigit(static_cast<unsigned char>(*f))) width = width * 10 + (*f++ - '0');
        while (*f == 'h' || *f == 'l' || *f == 'L' || *f == 'q' || *f == 'j' || *f == 'z' || *f == 't') ++f;
        const char conversion = *f;
        if (!conversion) break;
        if (!suppress && next == targets.end()) return result(false);

        if (conversion != 'c') skipSpace(in);
        if (in.peek() == kEnd) return result(true);
        FieldReader field{in, width > 0 ? width : INT_MAX, {}};
        bool ok = false;
        switch (conversion) {
            case 'd':
            case 'u': {
                long long value = 0;
                ok = readWholeDecimal(field, value) && field.endsNumber(f[1]) &&
                     (suppress || storeInteger(*next, value));
                break;
            }
            case 'i': {
                long long value = 0;
                ok = readInteger(field, 0, value) && field.endsNumber(f[1]) && (suppress || storeInteger(*next, value));
                break;
            }
            case 'f':
            case 'e':
            case 'g':
            case 'E':
            case 'G':
            case 'a': {
                double value = 0;
                ok = readFloating(field, value) && field.endsNumber(f[1]) && (suppress || storeFloating(*next, value));
                break;
            }
            case 's':
                while (field.peek() != kEnd && !isSpace(field.peek())) field.take();
                ok = suppress || storeText(*next, field.text);
                break;
            case 'c':
                if (width == 0) field.width = 1;
                while (field.peek() != kEnd) field.take();
                ok = suppress || storeText(*next, field.text);
                break;
            default:
                return result(false);
        }
        if (!ok) return result(false);
        converted = true;
        if (!suppress) {
            ++stored;
            ++next;
        }
    }
    return stored;
}

bool atWordEnd(std::istream& in) {
    const int c = in.peek();
    return c == kEnd || isSpace(c);
}

bool scanWholeNumber(std::istream& in, double& value) {
    std::string field;
    if (scanStream(in, "%s", {&field}) != 1) return false;
    std::istringstream text(field);
    double number = 0.0;
    if (scanStream(text, "%lf", {&number}) != 1 || text.peek() != kEnd) return false;
    value = number;
    return true;
}

bool readLine(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) {
        line.clear();
        return false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

void skipByteOrderMark(std::istream& in) {
    char mark[3] = {0, 0, 0};
    in.read(mark, 3);
    if (in.gcount() == 3 && mark[0] == '\xEF' && mark[1] == '\xBB' && mark[2] == '\xBF') return;
    in.clear();
    in.seekg(0);
}

long long linesLeft(std::istream& in) {
    const std::streampos start = in.tellg();
    if (start == std::streampos(-1)) return 0;
    long long lines = 0;
    bool open = false;  // characters after the last line end
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        const std::streamsize got = in.gcount();
        for (std::streamsize i = 0; i < got; ++i) {
            if (buffer[i] == '\n') {
                ++lines;
                open = false;
            } else {
                open = true;
            }
        }
    }
    in.clear();
    in.seekg(start);
    return lines + (open ? 1 : 0);
}
