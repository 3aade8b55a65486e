// Floating-point std::from_chars and std::to_chars for the browser build, whose C++
// library (emscripten 3.1.6's) has them for integers only. The show's mesh reader and
// the tests' call recorder are compiled unchanged against these; every other build
// keeps its library's own.
#pragma once

#include <charconv>
#include <system_error>

std::from_chars_result WebFromChars(const char* first, const char* last, float& value,
                                    std::chars_format format);
// As std::from_chars: no leading space or '+'; general (decimal, inf, nan) or hex
// (digits without "0x"); result_out_of_range leaves value as it was.
std::to_chars_result WebToChars(char* first, char* last, float value);
std::to_chars_result WebToChars(char* first, char* last, double value);
// As std::to_chars without a format: the fewest digits that read back to the same
// value, in fixed or scientific notation, whichever is shorter (fixed on a tie).

#if defined(__EMSCRIPTEN__) && defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format format = chars_format::general)
{
    return WebFromChars(first, last, value, format);
}
inline to_chars_result to_chars(char* first, char* last, float value)
{
    return WebToChars(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, double value)
{
    return WebToChars(first, last, value);
}
} // namespace std
#endif
