// Scene 7 drawn by Mesa: in the frame that passes both cues at once the overlay's
// picture 2, opaque at depth 1, covers the whole band.
#include "scene_record.h"

#include "assets.h"

namespace {

class Scene7PixelTest : public HeadlessShowTest {};

} // namespace

TEST_F(Scene7PixelTest, OverlayCoversTheWholeBandInTheFrameThatPassesBothCues)
{
    ASSERT_EQ(HeadlessStartShow(), 1);
    for (GLuint texture : g_texSmall)
        FillTexture(texture, 255, 255, 255, 255);
    for (GLuint texture : g_texSet7)
        FillTexture(texture, 0, 0, 0, 255);
    // Picture 2 lies at depth 1, where a unit quad covers the whole 45-degree view.
    const RecordedScene run = RecordScene(7, {{0, 3751}}, {0});
    ASSERT_EQ(run.frames.size(), 1u);
    const std::vector<uint8_t>& frame = run.frames[0].pixels;
    ASSERT_FALSE(frame.empty());
    EXPECT_TRUE(BarsAreBlack(frame));
    const int grey = FoggedBlackOverWhite(1.0, 25.0, 1.0);
    for (int y = 100; y < 380; y += 3) {
        for (int x = 0; x < 640; x += 3)
            ASSERT_NEAR(FramePixel(frame, x, y).g, grey, 2) << "scene 7 at 3751u, pixel " << x << ", " << y;
    }
}
