// The fixed-rate clock: frame rate and moment parsing, frame times and samples.
#include "fixed_clock.h"

#include <cmath>
#include <cstdlib>
#include <numeric>

namespace {

// Digits only, into value; false when empty, not all digits or too large.
bool ParseWhole(const std::string& text, uint64_t* value)
{
    if (text.empty() || text.size() > 12)
        return false;
    uint64_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + static_cast<uint64_t>(c - '0');
    }
    *value = result;
    return true;
}

// "59.94" as 5994/100.
bool ParseDecimal(const std::string& text, uint64_t* numerator, uint64_t* denominator)
{
    const size_t dot = text.find('.');
    *denominator = 1;
    if (dot == std::string::npos)
        return ParseWhole(text, numerator);
    const std::string whole = text.substr(0, dot);
    const std::string fraction = text.substr(dot + 1);
    if (fraction.empty() || fraction.size() > 6 || !ParseWhole(whole.empty() ? "0" : whole + fraction, numerator))
        return false;
    for (size_t i = 0; i < fraction.size(); ++i)
        *denominator *= 10;
    return true;
}

// A decimal of two or more places that is k x 1000/1001 rounded to those places (29.97,
// 23.976, 59.94) means that rate exactly, as video tools read the NTSC rates.
void SnapToNtsc(const std::string& text, uint64_t* numerator, uint64_t* denominator)
{
    const size_t dot = text.find('.');
    if (dot == std::string::npos || text.size() - dot - 1 < 2 || *numerator % *denominator == 0)
        return;
    // k is the whole rate just above: the decimal x 1.001, rounded.
    const uint64_t whole = (*numerator * 1001 + *denominator * 500) / (*denominator * 1000);
    // whole x 1000/1001 at the decimal's places, rounded half up, in integers.
    const uint64_t places = *denominator;
    const uint64_t rounded = (whole * 1000 * places * 2 + 1001) / (1001 * 2);
    if (whole > 0 && rounded == *numerator) {
        *numerator = whole * 1000;
        *denominator = 1001;
    }
}

} // namespace

bool ParseFrameRate(const std::string& text, FrameRate* rate)
{
    uint64_t numerator = 0;
    uint64_t denominator = 1;
    const size_t slash = text.find('/');
    bool parsed;
    if (slash == std::string::npos) {
        parsed = ParseDecimal(text, &numerator, &denominator);
        if (parsed && denominator > 0)
            SnapToNtsc(text, &numerator, &denominator);
    }
    else
        parsed = ParseWhole(text.substr(0, slash), &numerator) &&
                 ParseWhole(text.substr(slash + 1), &denominator);
    if (!parsed || numerator == 0 || denominator == 0)
        return false;
    if (numerator < denominator || numerator > 1000 * denominator)
        return false;
    const uint64_t common = std::gcd(numerator, denominator);
    *rate = FrameRate{numerator / common, denominator / common};
    return true;
}

std::string FormatFrameRate(const FrameRate& rate)
{
    if (rate.denominator == 1)
        return std::to_string(rate.numerator);
    return std::to_string(rate.numerator) + "/" + std::to_string(rate.denominator);
}

namespace {

// "12.5": seconds, at least 0.
bool ParseSeconds(const std::string& text, double* seconds)
{
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
        return false;
    char* end = nullptr;
    *seconds = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(*seconds) && *seconds >= 0 && *seconds <= 1e6;
}

// "1:30", "4:15.15" or "1:02:03.5", as the tool prints times: minutes (after hours,
// two digits) and seconds of two digits below 60, with a fraction or not.
bool ParseClock(const std::string& text, double* seconds)
{
    const size_t last = text.rfind(':');
    const std::string secondsPart = text.substr(last + 1);
    const std::string whole = secondsPart.substr(0, secondsPart.find('.'));
    double inMinute = 0;
    if (whole.size() != 2 || !ParseSeconds(secondsPart, &inMinute) || inMinute >= 60)
        return false;
    std::string minutesPart = text.substr(0, last);
    uint64_t hours = 0, minutes = 0;
    const size_t first = minutesPart.find(':');
    if (first != std::string::npos) {
        if (!ParseWhole(minutesPart.substr(0, first), &hours) || minutesPart.size() - first - 1 != 2)
            return false;
        minutesPart = minutesPart.substr(first + 1);
    }
    if (!ParseWhole(minutesPart, &minutes) || (first != std::string::npos && minutes >= 60))
        return false;
    *seconds = static_cast<double>(hours * 3600 + minutes * 60) + inMinute;
    return *seconds <= 1e6;
}

} // namespace

bool ParseMoment(const std::string& text, Moment* moment)
{
    if (!text.empty() && text.back() == 'u') {
        uint64_t units = 0;
        if (!ParseWhole(text.substr(0, text.size() - 1), &units))
            return false;
        *moment = Moment{true, 0.0, units};
        return true;
    }
    double seconds = 0;
    const bool parsed = text.find(':') == std::string::npos ? ParseSeconds(text, &seconds) : ParseClock(text, &seconds);
    if (!parsed)
        return false;
    *moment = Moment{false, seconds, 0};
    return true;
}

uint64_t FrameMilliseconds(uint64_t frame, const FrameRate& rate)
{
    return frame * 1000u * rate.denominator / rate.numerator;
}

uint64_t FrameSample(uint64_t frame, const FrameRate& rate, uint32_t sampleRate)
{
    return frame * sampleRate * rate.denominator / rate.numerator;
}

uint64_t FirstFrameAtSample(uint64_t sample, const FrameRate& rate, uint32_t sampleRate)
{
    // Smallest n with n x sampleRate x den / num >= sample, i.e. n >= sample x num / (rate x den).
    const uint64_t perFrameScale = static_cast<uint64_t>(sampleRate) * rate.denominator;
    uint64_t frame = (sample * rate.numerator + perFrameScale - 1) / perFrameScale;
    while (frame > 0 && FrameSample(frame - 1, rate, sampleRate) >= sample)
        --frame;
    while (FrameSample(frame, rate, sampleRate) < sample)
        ++frame;
    return frame;
}

uint64_t FrameMusicBytes(uint64_t frame, const FrameRate& rate, const MusicFormat& format)
{
    return FrameSample(frame, rate, format.sampleRate) * format.frameBytes;
}

uint64_t MomentSample(const Moment& moment, const MusicFormat& format)
{
    if (!moment.inUnits)
        return static_cast<uint64_t>(std::llround(moment.seconds * format.sampleRate));
    const uint64_t bytes = moment.units * kMusicUnitBytes;
    return (bytes + format.frameBytes - 1) / format.frameBytes;
}

uint32_t SampleMusicPos(uint64_t sample, const MusicFormat& format)
{
    return static_cast<uint32_t>(sample * format.frameBytes / kMusicUnitBytes);
}
