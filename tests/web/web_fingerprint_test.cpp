// The browser build's whole-show GL call stream against the Linux build's, argument by
// argument: the WebAssembly recorder (run by node, the same module the page runs) and
// the native one play the show at 25 fps and at 60000/1001 fps; every call must have
// the same name and arguments, but for floating-point arguments, which may differ
// where the two math libraries round a sine differently: at most kMostUlps units in
// the last place each, and in at most one argument in kArgumentsPerDifference. The
// counts are reported either way.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr uint64_t kMostUlps = 4;
constexpr uint64_t kArgumentsPerDifference = 1000;
constexpr uint8_t kFloat = 4, kDouble = 5; // GlArgKind

struct Call {
    char name[256];
    uint8_t argCount;
    uint8_t kinds[16];
    uint64_t bits[16];
};

struct Tally {
    uint64_t frames = 0, calls = 0, floatArguments = 0, differing = 0, mostUlps = 0;
    std::string mismatch; // the first difference of another kind than rounding
};

bool Read(std::FILE* stream, void* data, size_t size)
{
    return std::fread(data, 1, size, stream) == size;
}

bool ReadCall(std::FILE* stream, Call* call)
{
    uint8_t length;
    if (!Read(stream, &length, 1) || !Read(stream, call->name, length) || !Read(stream, &call->argCount, 1) ||
        call->argCount > 16)
        return false;
    call->name[length] = '\0';
    for (int i = 0; i < call->argCount; ++i)
        if (!Read(stream, &call->kinds[i], 1) || !Read(stream, &call->bits[i], 8))
            return false;
    return true;
}

// Distance in units in the last place between two floats (or doubles) of one sign.
uint64_t Ulps(uint8_t kind, uint64_t a, uint64_t b)
{
    const auto ordered = [kind](uint64_t bits) -> int64_t {
        if (kind == kFloat) {
            const auto value = static_cast<int32_t>(static_cast<uint32_t>(bits));
            return value < 0 ? INT32_MIN - int64_t{value} : value;
        }
        const auto value = static_cast<int64_t>(bits);
        return value < 0 ? INT64_MIN - value : value;
    };
    const int64_t difference = ordered(a) - ordered(b);
    return static_cast<uint64_t>(difference < 0 ? -difference : difference);
}

std::string Where(const Tally& tally, int64_t frame, const Call& call)
{
    return "frame " + std::to_string(frame) + ", call " + std::to_string(tally.calls) + " (" + call.name + ")";
}

void CompareCalls(const Call& native, const Call& web, int64_t frame, Tally* tally)
{
    if (std::strcmp(native.name, web.name) != 0 || native.argCount != web.argCount) {
        tally->mismatch = Where(*tally, frame, native) + ": the browser build calls " + web.name;
        return;
    }
    for (int i = 0; i < native.argCount && tally->mismatch.empty(); ++i) {
        const uint8_t kind = native.kinds[i];
        if (kind != web.kinds[i]) {
            tally->mismatch = Where(*tally, frame, native) + ": argument " + std::to_string(i) + " of another kind";
        } else if (kind == kFloat || kind == kDouble) {
            ++tally->floatArguments;
            const uint64_t ulps = Ulps(kind, native.bits[i], web.bits[i]);
            tally->differing += ulps != 0;
            tally->mostUlps = std::max(tally->mostUlps, ulps);
        } else if (native.bits[i] != web.bits[i]) {
            tally->mismatch = Where(*tally, frame, native) + ": argument " + std::to_string(i) + " differs";
        }
    }
}

Tally CompareStreams(std::FILE* native, std::FILE* web)
{
    Tally tally;
    char mark[2];
    while (tally.mismatch.empty() && Read(native, mark, 1)) {
        int64_t frames[2];
        uint32_t counts[2];
        if (!Read(web, mark + 1, 1) || mark[0] != 'F' || mark[1] != 'F' || !Read(native, &frames[0], 8) ||
            !Read(native, &counts[0], 4) || !Read(web, &frames[1], 8) || !Read(web, &counts[1], 4) ||
            frames[0] != frames[1] || counts[0] != counts[1]) {
            tally.mismatch = "frame " + std::to_string(tally.frames) + ": the streams part (a frame or call count differs)";
            break;
        }
        ++tally.frames;
        for (uint32_t i = 0; i < counts[0] && tally.mismatch.empty(); ++i, ++tally.calls) {
            Call fromNative, fromWeb;
            if (!ReadCall(native, &fromNative) || !ReadCall(web, &fromWeb))
                tally.mismatch = "frame " + std::to_string(frames[0]) + ": a stream ends inside a call";
            else
                CompareCalls(fromNative, fromWeb, frames[0], &tally);
        }
    }
    if (tally.mismatch.empty() && Read(web, mark, 1))
        tally.mismatch = "the browser build draws more frames";
    return tally;
}

class WebFingerprint : public testing::TestWithParam<const char*> {};

TEST_P(WebFingerprint, CallsAreTheNativeBuildsWithinRounding)
{
    const std::string arguments = std::string(" stream ") + VORLAK_SHOW_FOLDER + " " + GetParam();
    std::FILE* native = popen((std::string(VORLAK_NATIVE_FINGERPRINT) + arguments).c_str(), "r");
    std::FILE* web = popen(("node " + std::string(VORLAK_WEB_FINGERPRINT) + arguments).c_str(), "r");
    ASSERT_TRUE(native && web);
    const Tally tally = CompareStreams(native, web);
    EXPECT_EQ(pclose(native), 0);
    EXPECT_EQ(pclose(web), 0);
    std::printf("%s fps: %llu frames, %llu calls, %llu floating-point arguments, %llu differ (at most %llu ulps)\n",
                GetParam(), static_cast<unsigned long long>(tally.frames),
                static_cast<unsigned long long>(tally.calls), static_cast<unsigned long long>(tally.floatArguments),
                static_cast<unsigned long long>(tally.differing), static_cast<unsigned long long>(tally.mostUlps));
    EXPECT_EQ(tally.mismatch, "");
    EXPECT_GT(tally.frames, 6000u);
    EXPECT_LE(tally.mostUlps, kMostUlps);
    EXPECT_LE(tally.differing * kArgumentsPerDifference, tally.floatArguments);
}

INSTANTIATE_TEST_SUITE_P(Rates, WebFingerprint, testing::Values("25", "60000/1001"),
                         [](const testing::TestParamInfo<const char*>& rate) {
                             return std::string(rate.param) == "25" ? "At25fps" : "At60000_1001fps";
                         });

} // namespace
