// Scene 1 drawn by Mesa: the blank white band its set-up presents before the first frame.
#include "scene_record.h"

namespace {

class Scene1PixelTest : public HeadlessShowTest {};

TEST_F(Scene1PixelTest, SetUpPresentsABlankWhiteBandBetweenBlackBars)
{
    const RecordedScene run = RecordScene(1, {{0, 0}, {0, 0}}, {0});
    ASSERT_EQ(run.frames.size(), 2u);
    const std::vector<uint8_t>& blank = run.frames[0].pixels;
    EXPECT_TRUE(BarsAreBlack(blank));
    for (int y = 100; y < 380; y += 7) {
        for (int x = 0; x < 640; x += 5)
            ASSERT_EQ(FramePixel(blank, x, y), (Rgb{255, 255, 255})) << "scene 1, blank band, pixel " << x << "," << y;
    }
}

} // namespace
