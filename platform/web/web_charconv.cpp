// Floating-point conversions through the C library: strtof with from_chars's stricter
// rules, and the shortest round-trip digits found by widening printf's precision.
#include "web_charconv.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool IsSpace(char c)
{
    // The range from '\t' to '\r' also takes in newline, vertical tab and form feed. Unlike
    // isspace, the test doesn't depend on the locale.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

template <typename Float>
Float Parse(const char* text, char** end)
{
    // A float must be read by strtof: going through strtod and then narrowing would round twice
    // and could give a neighbouring value.
    if constexpr (sizeof(Float) == 4)
        return std::strtof(text, end);
    else
        return std::strtod(text, end);
}

// The digits and decimal exponent of the shortest "%.Ne" that reads back as value.
template <typename Float>
std::string ShortestDigits(Float value, int* exponent)
{
    char text[64];
    // 9 significant digits always identify a float and 17 a double. Precision counts the digits
    // after the point, so the last pass, at 8 or 16, writes exactly that many. For 0.25, "2e-01"
    // reads back wrong and "2.5e-01" ends the search.
    const int most = sizeof(Float) == 4 ? 9 : 17;
    for (int precision = 0; precision < most; ++precision) {
        std::snprintf(text, sizeof text, "%.*e", precision, static_cast<double>(value));
        if (Parse<Float>(text, nullptr) == value)
            break;
    }
    const char* e = std::strchr(text, 'e');
    *exponent = std::atoi(e + 1);
    std::string digits;
    // Keeps digits only, which drops the decimal point whatever character the locale uses for it.
    for (const char* p = text; p != e; ++p)
        if (*p >= '0' && *p <= '9')
            digits += *p;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    return digits;
}

std::string Scientific(const std::string& digits, int exponent)
{
    std::string text = digits.substr(0, 1);
    if (digits.size() > 1)
        text += "." + digits.substr(1);
    char tail[16];
    // The exponent has a sign and at least two digits, as printf writes it: "1e-05", "1e+100".
    std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return text + tail;
}

// An integral value is written with all its digits, exactly, as printf's "%.0f" does.
std::string Fixed(const std::string& digits, int exponent, double value)
{
    // Digits "15" with exponent -3 get two zeros after the point: "0.0015".
    if (exponent < 0)
        return "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    const size_t whole = static_cast<size_t>(exponent) + 1;
    // With exponent 1 there are two whole digits, so "125" becomes "12.5" below. With no fraction
    // left, printf writes the number; the largest double has 309 digits, which fits the buffer.
    if (digits.size() <= whole) {
        char text[400];
        std::snprintf(text, sizeof text, "%.0f", value);
        return text;
    }
    return digits.substr(0, whole) + "." + digits.substr(whole);
}

template <typename Float>
std::to_chars_result ToChars(char* first, char* last, Float value)
{
    std::string text;
    // signbit also sees the sign of a negative zero, which a comparison with 0 would miss, so -0.0
    // becomes "-0".
    if (std::signbit(value))
        text = "-";
    if (std::isnan(value)) {
        text += "nan";
    } else if (std::isinf(value)) {
        text += "inf";
    } else if (value == 0) {
        text += "0";
    } else {
        int exponent = 0;
        const std::string digits = ShortestDigits(std::fabs(value), &exponent);
        const std::string fixed = Fixed(digits, exponent, std::fabs(static_cast<double>(value)));
        const std::string scientific = Scientific(digits, exponent);
        // 10000 ties with "1e+04" at five characters and stays fixed; 100000 is longer than
        // "1e+05" and turns scientific.
        text += fixed.size() <= scientific.size() ? fixed : scientific;
    }
    // When the text doesn't fit, nothing is written. On success no terminating null is added, so
    // callers must use the returned pointer as the end.
    if (static_cast<size_t>(last - first) < text.size())
        return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc{}};
}

} // namespace

std::from_chars_result WebFromChars(const char* first, const char* last, float& value, std::chars_format format)
{
    const char* body = first != last && *first == '-' ? first + 1 : first;
    // strtof would skip leading space and accept a sign here, so " 1", "+1" and "--1" have to be
    // refused first.
    if (body == last || IsSpace(*body) || *body == '+' || *body == '-')
        return {first, std::errc::invalid_argument};
    const bool hex = format == std::chars_format::hex;
    // strtof would take "0x" in a decimal text as the start of a hexadecimal one.
    const bool prefixed = body + 1 < last && body[0] == '0' && (body[1] == 'x' || body[1] == 'X');
    if (!hex && prefixed) {
        // Only the "0" is consumed: "-0x1" gives negative zero and a pointer to the "x".
        value = first == body ? 0.0f : -0.0f;
        return {body + 1, std::errc{}};
    }
    // The copy supplies the terminating null that strtof needs and the range may lack. The hex
    // prefix goes after the sign: "-1a" becomes "-0x1a".
    const std::string text = std::string(first, body) + (hex ? "0x" : "") + std::string(body, last);
    char* end = nullptr;
    // strtof sets errno on a range error but doesn't clear it on success, so an old ERANGE would
    // be mistaken for a new one.
    errno = 0;
    const float parsed = std::strtof(text.c_str(), &end);
    const size_t used = static_cast<size_t>(end - text.c_str());
    const size_t added = hex ? 2 : 0;
    // Something beyond the sign and the added prefix must have been read. Hex "zz" becomes "0xzz",
    // of which strtof takes just the "0": 1 is not above 2, so it is invalid.
    if (used <= static_cast<size_t>(body - first) + added)
        return {first, std::errc::invalid_argument};
    // Maps the end back to the caller's text: for "-0x1a", 5 characters used less 2 added is first
    // + 3.
    const char* stop = first + (used - added);
    if (errno == ERANGE)
        return {stop, std::errc::result_out_of_range};
    value = parsed;
    return {stop, std::errc{}};
}

std::to_chars_result WebToChars(char* first, char* last, float value)
{
    return ToChars(first, last, value);
}

std::to_chars_result WebToChars(char* first, char* last, double value)
{
    return ToChars(first, last, value);
}
