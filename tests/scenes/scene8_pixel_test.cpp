// Scene 8 drawn by Mesa: the blank white first frame, and the two wall pictures side by
// side at depth 2.41 filling the band from edge to edge.
#include "scene_record.h"

#include "assets.h"

namespace {

class Scene8PixelTest : public HeadlessShowTest {
protected:
    // Start-up, then the small textures white and the picture set black.
    void StartAndPaint()
    {
        ASSERT_EQ(HeadlessStartShow(), 1);
        for (GLuint texture : g_texSmall)
            FillTexture(texture, 255, 255, 255, 255);
        for (GLuint texture : g_texSet8)
            FillTexture(texture, 0, 0, 0, 255);
    }
};

} // namespace

TEST_F(Scene8PixelTest, FirstFrameIsABlankWhiteBand)
{
    StartAndPaint();
    const RecordedScene run = RecordScene(8, ScriptShowing({{0, 3950}, {0, 3950}, {500, 3950}}), {0, 2});
    ASSERT_EQ(run.frames.size(), 3u);
    const std::vector<uint8_t>& first = run.frames[0].pixels;
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(BarsAreBlack(first));
    int notWhite = 0;
    for (int y = 100; y < 380; ++y) {
        for (int x = 0; x < 640; ++x)
            notWhite += FramePixel(first, x, y) == Rgb{255, 255, 255} ? 0 : 1;
    }
    EXPECT_EQ(notWhite, 0) << "scene 8, frame 0 at 3950u";
    // After 500 ticks the meshes and the wall show.
    EXPECT_NE(FramePixel(run.frames[2].pixels, 320, 240), (Rgb{255, 255, 255})) << "scene 8 after 500 ticks";
}

TEST_F(Scene8PixelTest, TwoWallPicturesFillTheBandFromEdgeToEdge)
{
    StartAndPaint();
    FillTexture(g_texSet8[0], 255, 0, 0, 255);
    FillTexture(g_texSet8[1], 0, 0, 255, 255);
    FillTexture(g_texSet8[2], 0, 0, 0, 0);
    const RecordedScene run = RecordScene(8, ScriptShowing({{0, 3950}, {0, 3950}, {1100, 3950}}), {2});
    ASSERT_EQ(run.frames.size(), 3u);
    const std::vector<uint8_t>& frame = run.frames[2].pixels;
    ASSERT_FALSE(frame.empty());
    EXPECT_TRUE(BarsAreBlack(frame));
    // Fogged at depth 2.41 of 25: 90% of the colour over white.
    for (int y = 100; y < 380; ++y) {
        for (int x : {0, 1, 160, 317}) {
            const Rgb pixel = FramePixel(frame, x, y);
            ASSERT_TRUE(pixel.r > 245 && pixel.g < 35 && pixel.b < 35) << "scene 8, pixel " << x << ", " << y;
        }
        for (int x : {322, 480, 638, 639}) {
            const Rgb pixel = FramePixel(frame, x, y);
            ASSERT_TRUE(pixel.b > 245 && pixel.r < 35 && pixel.g < 35) << "scene 8, pixel " << x << ", " << y;
        }
    }
}
