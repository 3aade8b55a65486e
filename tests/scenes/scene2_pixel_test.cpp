// Scene 2 drawn by Mesa: a frame without ticks repeats the image before it, and the shade
// darkens the band.
#include "scene_record.h"

namespace {

class Scene2PixelTest : public HeadlessShowTest {};

TEST_F(Scene2PixelTest, FrameWithoutTicksRepeatsThePreviousImage)
{
    const RecordedScene run = RecordScene(2, {{0, 800}, {4000, 800}, {4000, 800}, {4000, 800}}, {2, 3});
    ASSERT_EQ(run.frames.size(), 4u);
    EXPECT_TRUE(run.frames[2].pixels == run.frames[3].pixels);
    const std::vector<GlCall>& before = run.frames[2].gl.calls;
    const std::vector<GlCall>& again = run.frames[3].gl.calls;
    ASSERT_EQ(before.size(), again.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(FormatGlCall(before[i]), FormatGlCall(again[i])) << "scene 2, frame 3 at 400 ticks, call " << i;
    // The shade darkens part of the band; the rest of it stays white.
    int dark = 0, white = 0;
    for (int x = 0; x < 640; x += 4) {
        const Rgb pixel = FramePixel(run.frames[3].pixels, x, 150);
        dark += pixel.r < 250 ? 1 : 0;
        white += pixel == Rgb{255, 255, 255} ? 1 : 0;
    }
    EXPECT_GT(dark, 0);
    EXPECT_GT(white, 0);
    EXPECT_TRUE(BarsAreBlack(run.frames[3].pixels));
}

} // namespace
