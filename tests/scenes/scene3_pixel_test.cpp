// Scene 3 drawn by Mesa: the tiles start behind the camera, so the first frame is white;
// 600 ticks on their black outlines, greyed by the fog, show above and below the centre.
#include "scene_record.h"

namespace {

class Scene3PixelTest : public HeadlessShowTest {};

TEST_F(Scene3PixelTest, FirstFrameShowsNoTilesThenOutlinesAppear)
{
    const RecordedScene run = RecordScene(3, {{0, 0}, {6000, 0}, {6000, 0}}, {0, 2});
    ASSERT_EQ(run.frames.size(), 3u);
    const std::vector<uint8_t>& first = run.frames[0].pixels;
    EXPECT_TRUE(BarsAreBlack(first));
    for (int y = 100; y < 380; y += 3) {
        for (int x = 0; x < 640; x += 3)
            ASSERT_EQ(FramePixel(first, x, y), (Rgb{255, 255, 255})) << "scene 3, first frame at " << x << "," << y;
    }
    // Grey outlines in the ceiling and in the floor half of the band (at 8 units, a third
    // of the way to the fog's end, at the nearest).
    int ceiling = 0, floor = 0;
    for (int y = 100; y < 380; ++y) {
        for (int x = 0; x < 640; x += 2) {
            const Rgb pixel = FramePixel(run.frames[2].pixels, x, y);
            if (pixel.r < 230 && pixel.r == pixel.g && pixel.g == pixel.b)
                (y < 240 ? ceiling : floor) += 1;
        }
    }
    EXPECT_GT(ceiling, 100) << "scene 3, frame after 600 ticks";
    EXPECT_GT(floor, 100) << "scene 3, frame after 600 ticks";
}

} // namespace
