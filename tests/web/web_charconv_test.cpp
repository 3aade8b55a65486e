// The browser build's floating-point conversions against the native C++ library's own:
// the same text for every float and double tried, the same value and end for every
// text.
#include "web_charconv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace {

// Checks WebToChars and WebFromChars against std::to_chars and std::from_chars, so the native
// library is the reference and no expected texts are written down. Native and Web turn a number
// into text through one or the other, and the first test compares these texts for chosen and
// random numbers. The second compares value, end position and error code when reading.
template <typename Float>
std::string Native(Float value)
{
    // The shortest text of a double has at most 24 characters, as in -2.2250738585072014e-308, so
    // 64 are enough. No terminating zero is written; ptr marks the end.
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

template <typename Float>
std::string Web(Float value)
{
    char text[64];
    return std::string(text, WebToChars(text, text + sizeof text, value).ptr);
}

TEST(WebCharconv, WritesEveryNumberAsTheNativeLibraryDoes)
{
    // Holds the limits, such as the largest and the smallest float and minus zero, and numbers
    // near the change of notation: 25 stays as it is, while 100000 becomes the shorter 1e+05.
    const float chosen[] = {0.1f, 1e-05f, 100000, 1e+06f, 123456792, 0.5f, -2.41f, 3.4028235e+38f, 1e-45f,
                            -0.0f, 25, 0.10000000149f, 1.3f, 0.013f, 6.5f, 1234567.f};
    for (float value : chosen)
        EXPECT_EQ(Web(value), Native(value)) << Native(value);
    // The value of 0.1f as a double. As a float it is written 0.1, as a double it needs all these
    // digits.
    EXPECT_EQ(Web(0.10000000149011612), Native(0.10000000149011612));
    EXPECT_EQ(Web(1e21), Native(1e21));
    std::mt19937_64 random(18);
    // Random bits reach subnormals, infinities and NaNs as well as plain numbers. The fixed seed
    // makes a failure repeatable.
    for (int i = 0; i < 20000; ++i) {
        const uint64_t bits = random();
        float f;
        double d;
        const uint32_t low = static_cast<uint32_t>(bits);
        std::memcpy(&f, &low, 4);
        std::memcpy(&d, &bits, 8);
        ASSERT_EQ(Web(f), Native(f)) << "float bits " << low;
        ASSERT_EQ(Web(d), Native(d)) << "double bits " << bits;
        // Numbers from -1000 to 999.999 in steps of a thousandth, which random bits would seldom
        // give. The cast to a signed type must come before the subtraction, or it would wrap.
        const float small = static_cast<float>(static_cast<int64_t>(bits % 2000000) - 1000000) / 1000.0f;
        ASSERT_EQ(Web(small), Native(small));
    }
}

TEST(WebCharconv, ReadsTextsAsTheNativeLibraryDoes)
{
    // Covers where reading stops and what is refused: "0x1.8p3" in general format ends after the
    // 0, "1.8p3" in hex is 12, and a plus sign or leading space is an error.
    struct Case {
        const char* text;
        std::chars_format format;
    } cases[] = {
        {"1.5", std::chars_format::general}, {"-0.13 rest", std::chars_format::general},
        {"1e5x", std::chars_format::general}, {"0x1.8p3", std::chars_format::general},
        {"1.8p3", std::chars_format::hex},     {"-1Ap-2", std::chars_format::hex},
        {"inf", std::chars_format::general},   {"+1", std::chars_format::general},
        {" 1", std::chars_format::general},    {"", std::chars_format::general},
        {"-", std::chars_format::general},     {"1e999", std::chars_format::general},
        {".5", std::chars_format::general},    {"x", std::chars_format::hex},
    };
    for (const Case& c : cases) {
        const char* end = c.text + std::strlen(c.text);
        // Both start at 7, so a failed read that ought to leave the value alone is compared too.
        float native = 7, web = 7;
        const std::from_chars_result expected = std::from_chars(c.text, end, native, c.format);
        const std::from_chars_result got = WebFromChars(c.text, end, web, c.format);
        EXPECT_EQ(got.ptr - c.text, expected.ptr - c.text) << '"' << c.text << '"';
        EXPECT_EQ(got.ec, expected.ec) << '"' << c.text << '"';
        // Compared as text because NaN is not equal to itself and -0 equals 0 as numbers.
        EXPECT_EQ(Native(web), Native(native)) << '"' << c.text << '"';
    }
}

} // namespace
