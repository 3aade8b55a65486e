// The emulated display mode's frame rectangle: aspect kept, centred, never stretched.
#include "offscreen_frame.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct LetterboxCase {
    int outputWidth, outputHeight;
    PresentRect expected;
};

class Letterbox : public testing::TestWithParam<LetterboxCase> {};

TEST_P(Letterbox, FitsThe640By480Frame)
{
    const LetterboxCase& c = GetParam();
    const PresentRect rect = LetterboxRect(640, 480, c.outputWidth, c.outputHeight);
    EXPECT_EQ(rect.x, c.expected.x);
    EXPECT_EQ(rect.y, c.expected.y);
    EXPECT_EQ(rect.width, c.expected.width);
    EXPECT_EQ(rect.height, c.expected.height);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, Letterbox,
    testing::Values(LetterboxCase{640, 480, {0, 0, 640, 480}},       // the mode itself
                    LetterboxCase{1280, 960, {0, 0, 1280, 960}},     // exactly twice
                    LetterboxCase{1600, 900, {200, 0, 1200, 900}},   // wide: bars left and right
                    LetterboxCase{1920, 1080, {240, 0, 1440, 1080}},
                    LetterboxCase{1366, 768, {171, 0, 1024, 768}},   // odd border, split evenly
                    LetterboxCase{1280, 1024, {0, 32, 1280, 960}},   // tall: bars above and below
                    LetterboxCase{480, 640, {0, 140, 480, 360}},     // portrait
                    LetterboxCase{641, 480, {0, 0, 640, 480}},       // one spare column
                    LetterboxCase{1000, 1, {499, 0, 1, 1}},          // rounded to a whole pixel
                    LetterboxCase{0, 480, {0, 0, 0, 0}},             // minimised
                    LetterboxCase{640, -1, {0, 0, 0, 0}}));

TEST(Letterbox, NeverStretchesOrLeavesTheOutput)
{
    for (int width = 1; width <= 2000; width += 37) {
        for (int height = 1; height <= 1500; height += 29) {
            const PresentRect rect = LetterboxRect(640, 480, width, height);
            ASSERT_GE(rect.x, 0);
            ASSERT_GE(rect.y, 0);
            ASSERT_LE(rect.x + rect.width, width);
            ASSERT_LE(rect.y + rect.height, height);
            // One side fills the output; the other keeps 4:3 to within rounding.
            ASSERT_TRUE(rect.width == width || rect.height == height);
            ASSERT_LE(std::abs(rect.width * 3 - rect.height * 4), 2) << width << "x" << height;
            // Centred: the borders on either side differ by at most one pixel.
            ASSERT_LE(std::abs((width - rect.width - rect.x) - rect.x), 1);
            ASSERT_LE(std::abs((height - rect.height - rect.y) - rect.y), 1);
        }
    }
}

} // namespace
