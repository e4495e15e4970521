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
            case 'u':
            case 'i': {
                long long value = 0;
                ok = readInteger(field, conversion == 'i' ? 0 : 10, value) && (suppress || storeInteger(*next, value));
                break;
            }
            case 'f':
            case 'e':
            case 'g':
            case 'E':
            case 'G':
            case 'a': {
                double value = 0;
                ok = readFloating(field, value) && (suppress || storeFloating(*next, value));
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
