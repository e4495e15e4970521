#include "framework/text/text_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kSignificant = 6;           // the precision of "%g"
constexpr int kLowestFastExponent = -16;  // decimal exponents whose scaling stays exact
constexpr int kHighestFastExponent = 16;
// How far the scaled value may lie from a tie and still round beyond doubt:
// scaling rounds once, by at most half a unit in the last place of a value
// below 10^6 (about 6e-11).
constexpr double kTieMargin = 1e-9;

char* writeByToChars(char* out, double value) {
    return std::to_chars(out, out + 32, value, std::chars_format::general, kSignificant).ptr;
}

// magnitude x 10^(5 - exponent), exactly rounded once.
double scaled(double magnitude, int exponent) {
    const int shift = kSignificant - 1 - exponent;
    return shift >= 0 ? magnitude * kExactPowersOfTen[shift] : magnitude / kExactPowersOfTen[-shift];
}

// "00" to "99": two digits per division instead of one.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The six digits of `digits` (100000..999999), most significant first.
void sixDigits(std::uint32_t digits, char* text) {
    const std::uint32_t high = digits / 10000;
    const std::uint32_t low = digits % 10000;
    std::memcpy(text, kDigitPairs + 2 * high, 2);
    std::memcpy(text + 2, kDigitPairs + 2 * (low / 100), 2);
    std::memcpy(text + 4, kDigitPairs + 2 * (low % 100), 2);
}

}  // namespace

char* writeGeneral(char* out, double value) {
    if (value == 0.0) {  // "0" or "-0"
        if (std::signbit(value)) *out++ = '-';
        *out++ = '0';
        return out;
    }
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-15 && magnitude < 1e15)) return writeByToChars(out, value);

    // The decimal exponent from the binary one: magnitude lies in
    // [2^b, 2^(b+1)), so the exponent is floor(b log10 2) or one more
    // (floor(b log10 2) = floor(b 78913 / 2^18) for these b); decided by
    // the scaled value without a branch.
    std::uint64_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int binaryExponent = static_cast<int>((bits >> 52) & 0x7ff) - 1023;
    const int product = binaryExponent * 78913;
    int exponent = product >= 0 ? product / 262144 : -((-product + 262143) / 262144);
    exponent += scaled(magnitude, exponent) >= 1e6 ? 1 : 0;
    if (exponent < kLowestFastExponent || exponent > kHighestFastExponent) return writeByToChars(out, value);
    const double m = scaled(magnitude, exponent);
    if (!(m >= 1e5 && m < 1e6)) return writeByToChars(out, value);

    // Round to six digits, half to even on the exact value: a scaled value
    // near a tie is left to to_chars.
    const double whole = static_cast<double>(static_cast<std::uint32_t>(m));  // floor of a positive value
    const double fraction = m - whole;
    if (std::fabs(fraction - 0.5) < kTieMargin) return writeByToChars(out, value);
    std::uint32_t digits = static_cast<std::uint32_t>(whole) + (fraction > 0.5 ? 1 : 0);
    if (digits == 1000000) {
        digits = 100000;
        ++exponent;
    }
    char text[16] = {};  // six digits, room for block copies
    sixDigits(digits, text);
    // Digits left after dropping trailing zeros (at most five of them), counted
    // without a branch that the varied values would mispredict.
    const int used = kSignificant - (digits % 10 == 0) - (digits % 100 == 0) - (digits % 1000 == 0) -
                     (digits % 10000 == 0) - (digits % 100000 == 0);

    if (value < 0) *out++ = '-';
    if (exponent < -4 || exponent >= kSignificant) {
        // d.ddddde+XX
        *out++ = text[0];
        if (used > 1) {
            *out++ = '.';
            for (int i = 1; i < used; ++i) *out++ = text[i];
        }
        *out++ = 'e';
        *out++ = exponent < 0 ? '-' : '+';
        const int e = exponent < 0 ? -exponent : exponent;
        *out++ = static_cast<char>('0' + e / 10);
        *out++ = static_cast<char>('0' + e % 10);
        return out;
    }
    // Whole blocks of eight bytes are copied and the end set behind the
    // digits used: `out` has room for 32 characters.
    if (exponent >= 0) {
        // exponent + 1 digits before the point, the rest after it.
        const int integerDigits = exponent + 1;
        std::memcpy(out, text, 8);
        out += integerDigits;
        if (used > integerDigits) {
            *out = '.';
            std::memcpy(out + 1, text + integerDigits, 8);
            out += 1 + used - integerDigits;
        }
        return out;
    }
    // 0.000ddd: -exponent - 1 zeros after the point (at most three).
    std::memcpy(out, "0.000", 5);
    out += 1 - exponent;
    std::memcpy(out, text, 8);
    return out + used;
}
