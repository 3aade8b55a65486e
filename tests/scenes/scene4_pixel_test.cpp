// Scene 4 drawn by Mesa: the sprites of the cloud are pale cyan on the white clear colour.
#include "scene_record.h"

namespace {

class Scene4PixelTest : public HeadlessShowTest {};

TEST_F(Scene4PixelTest, SpritesArePaleCyanOnWhite)
{
    // After 1930 ticks the tumble has swung the cloud's centre to about 10 units in
    // front of the camera, left of the axis; frame 2 gives birth to a burst there.
    const RecordedScene run = RecordScene(4, {{0, 0}, {19300, 0}, {19300, 0}, {19300, 0}}, {3});
    ASSERT_EQ(run.frames.size(), 4u);
    const std::vector<uint8_t>& frame = run.frames[3].pixels;
    EXPECT_TRUE(BarsAreBlack(frame));
    int cyan = 0;
    for (int y = 100; y < 380; ++y) {
        for (int x = 0; x < 640; x += 2) {
            const Rgb pixel = FramePixel(frame, x, y);
            cyan += pixel.r + 15 < pixel.g && pixel.r + 15 < pixel.b ? 1 : 0;
        }
    }
    EXPECT_GT(cyan, 500) << "scene 4, frame after the burst at 1930 ticks";
}

} // namespace
