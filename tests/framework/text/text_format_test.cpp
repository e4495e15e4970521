// Grid cells are written by appendGeneral instead of snprintf("%g"): the
// bytes must be the same for every value a grid can hold.
#include "framework/text/text_format.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

std::string printed(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string appended(double value) {
    std::string text = "x";  // appends behind what is there
    appendGeneral(text, value);
    return text.substr(1);
}

}  // namespace

TEST(AppendGeneral, WritesTheBytesOfPercentGForChosenValues) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> values = {
        0.0, -0.0, -9999.0, 9999.0, -9999.5, 1.0, -1.0, 0.1, 0.5, 2.5,
        // rounding at the sixth significant digit, up, down and to even
        123456.5, 123457.5, 1234565.0, 1.234565, 1.234575, 0.9999995, 9.999995, 99999.95, 999999.5, 999999.4,
        0.00012345650, 1e-4, 9.99999e-5, 0.0001, 0.00009999995, 1e5, 1e6, 999999.0, 1e15, 1e16, 123456789.0,
        // the extremes of a double
        std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(), std::numeric_limits<double>::min(),
        std::numeric_limits<double>::denorm_min(), -4.9406564584124654e-324, 2.2250738585072009e-308, 1e-310, -1e-320,
        inf, -inf, std::nan(""), -std::nan(""),
        // rounding boundaries of the six digits and of the switch between
        // fixed and exponent notation, both signs
        9.9999995, -9.9999995, 9.9999994, 99.999995, 0.99999949, 0.0001, -0.0001, 0.00010000005, 1e-5, -1e-5,
        9.9999949e-5, 9.9999951e-5, 0.000099999949, 999999.49999, -999999.5000001, 100000.5, 99999.5, 0.000123456,
        1.5e-5, 123456.0, 1234567.0, 12345678.9, 1e14, 999999999999999.0, 1e-15, 9.999995e-16, 1e-16,
        // tiny and huge exponents, the three-digit exponents of printf
        1e-100, -2.5e-200, 7.7e-300, 1e100, -3.3e200, 6.02e23, 1.6e-19, 1e308,
        // nodata values and their neighbours
        -9999.0, -9999.000001, -9998.9999995, -99999.0, -1e30, 1e30,
        // typical model values
        273.15, -6.5e-3, 0.0065, 1.0 / 3.0, 2.0 / 3.0, 602950.0, 5200450.0, 1558.0, 403.5, 635.2, 3.14159265358979};
    for (double value : values) EXPECT_EQ(appended(value), printed(value)) << printed(value);
}

TEST(AppendGeneral, WritesTheBytesOfPercentGForOverAMillionRandomValues) {
    std::mt19937_64 random(20201);
    std::uniform_real_distribution<double> decimal(-5000.0, 5000.0);
    std::uniform_int_distribution<int> exponent(-320, 308);
    std::uniform_int_distribution<int> nearExponent(-20, 20);
    std::uniform_int_distribution<long> sevenDigits(1, 9999999);
    for (int i = 0; i < 1200000; ++i) {
        double value;
        switch (i % 6) {
            case 4:  // a tie at the sixth digit, or as near to it as a double gets
                value = (static_cast<double>(sevenDigits(random) / 10) + 0.5) * std::pow(10.0, nearExponent(random));
                break;
            case 5:  // up to seven decimal digits: rounding at the sixth
                value = static_cast<double>(sevenDigits(random)) * std::pow(10.0, nearExponent(random));
                break;
            case 0: {  // any bit pattern: every exponent, subnormals, NaNs
                const std::uint64_t bits = random();
                std::memcpy(&value, &bits, sizeof value);
                break;
            }
            case 1:
                value = decimal(random);
                break;
            case 2:
                value = std::round(decimal(random) * 1000.0) / 1000.0;
                break;  // three decimals
            default:
                value = decimal(random) * std::pow(10.0, exponent(random));
                break;
        }
        const std::string expected = printed(value);
        const std::string actual = appended(value);
        if (actual != expected) {
            ADD_FAILURE() << "value " << expected << " written as " << actual;
            return;
        }
    }
}
