// The show drawn at another size: the same calls, but for those in pixel units, each
// mapped by the scale rule; and the rule itself.
#include "show_fingerprint.h"
#include "show_output.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ShowOutputRule, BandIsScaledByTheSmallerRatioCentredAndNeverCropped)
{
    struct Case {
        int width, height;
        double scale;
        int bandX, bandY, bandWidth, bandHeight;
    };
    const Case cases[] = {
        {640, 480, 1, 0, 100, 640, 280},       // the show's own frame
        {1920, 1080, 3, 0, 120, 1920, 840},    // 1080p
        {3840, 2160, 6, 0, 240, 3840, 1680},   // 4K
        {1280, 1024, 2, 0, 232, 1280, 560},
        {1000, 200, 200.0 / 280, 271, 0, 457, 200}, // a wide window: height decides
        {320, 480, 0.5, 0, 170, 320, 140},     // narrower than the frame
    };
    for (const Case& c : cases) {
        const ShowOutput output = ShowOutputOfSize(c.width, c.height);
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_DOUBLE_EQ(output.scale, c.scale);
        EXPECT_EQ(output.bandX, c.bandX);
        EXPECT_EQ(output.bandY, c.bandY);
        EXPECT_EQ(output.bandWidth, c.bandWidth);
        EXPECT_EQ(output.bandHeight, c.bandHeight);
    }
}

// One frame's calls with the pixel-unit ones taken out, and those apart.
struct SplitFrame {
    uint64_t otherDigest;
    size_t otherCount;
    std::vector<std::string> pixelCalls;
};

bool InPixelUnits(const GlCall& call)
{
    const std::string name = call.name;
    return name == "glViewport" || name == "glScissor" || name == "glLineWidth" || name == "glPointSize";
}

std::vector<SplitFrame> RecordSplit(const FingerprintOutput& output)
{
    std::vector<SplitFrame> frames;
    const auto observe = [&frames](const FingerprintFrame&, std::vector<GlCall>& calls) {
        SplitFrame split{0, 0, {}};
        std::vector<GlCall> others;
        for (const GlCall& call : calls) {
            if (InPixelUnits(call))
                split.pixelCalls.push_back(FormatGlCall(call));
            else
                others.push_back(call);
        }
        split.otherDigest = DigestGlCalls(others.data(), others.size());
        split.otherCount = others.size();
        frames.push_back(std::move(split));
    };
    ShowFingerprint fingerprint;
    std::string error;
    ResetHeadlessShow();
    EXPECT_TRUE(RecordShowFingerprint(VORLAK_SHOW_FOLDER, FrameRate{25, 1}, &fingerprint, &error, observe, output))
        << error;
    return frames;
}

// The same call at three times the size: boxes mapped onto the 1920x1080 output (the
// band's corner to (0, 120)), widths three times as wide.
std::string TimesThree(const std::string& call)
{
    int x, y, width, height;
    float lineWidth;
    char name[32];
    if (std::sscanf(call.c_str(), "%31[a-zA-Z](%d, %d, %d, %d)", name, &x, &y, &width, &height) == 5)
        return std::string(name) + "(" + std::to_string(3 * x) + ", " + std::to_string(120 + 3 * (y - 100)) +
               ", " + std::to_string(3 * width) + ", " + std::to_string(3 * height) + ")";
    if (std::sscanf(call.c_str(), "glLineWidth(%f)", &lineWidth) == 1)
        return "glLineWidth(" + std::to_string(static_cast<int>(3 * lineWidth)) + ")";
    return "?" + call;
}

TEST(ShowAtAnotherSize, At1080pTheWholeShowMakesTheSameCallsButThoseInPixelUnitsTimesThree)
{
    const std::vector<SplitFrame> own = RecordSplit({640, 480});
    const std::vector<SplitFrame> large = RecordSplit({1920, 1080});
    ASSERT_EQ(own.size(), large.size());
    size_t pixelCalls = 0;
    for (size_t f = 0; f < own.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(static_cast<long long>(f) - 1));
        ASSERT_EQ(own[f].otherCount, large[f].otherCount);
        ASSERT_EQ(own[f].otherDigest, large[f].otherDigest);
        ASSERT_EQ(own[f].pixelCalls.size(), large[f].pixelCalls.size());
        for (size_t c = 0; c < own[f].pixelCalls.size(); ++c)
            ASSERT_EQ(TimesThree(own[f].pixelCalls[c]), large[f].pixelCalls[c]);
        pixelCalls += own[f].pixelCalls.size();
    }
    // Start-up's viewport and scissor box, and the line width each of seven scenes sets.
    EXPECT_EQ(pixelCalls, 9u);
}

} // namespace
