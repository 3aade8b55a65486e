// Scene 6 drawn by Mesa with one-colour pictures: picture 0, drawn filled after the
// outline panels, covers its whole area.
#include "scene_record.h"

#include "assets.h"

class Scene6PixelTest : public HeadlessShowTest { };

TEST_F(Scene6PixelTest, PicturesAreFilledAfterTheOutlinePanels)
{
    // White small textures and black pictures, so picture 0's grey shows the fog alone.
    ASSERT_EQ(HeadlessStartShow(), 1);
    for (GLuint texture : g_texSmall)
        FillTexture(texture, 255, 255, 255, 255);
    for (GLuint texture : g_texSet6)
        FillTexture(texture, 0, 0, 0, 255);
    glBindTexture(GL_TEXTURE_2D, g_texSmall[0]);

    // Passing 3300 at once makes picture 0 opaque in the first frame; the last panel
    // drawn is an outline, yet picture 0 covers its whole area, panels behind included.
    const RecordedScene run = RecordScene(6, {{0, 3301}}, {0});
    ASSERT_EQ(run.frames.size(), 1u);
    EXPECT_EQ(run.endState.polygonModeFront, static_cast<GLenum>(GL_FILL));
    EXPECT_EQ(run.endState.lineWidth, 3.0f);
    const std::vector<uint8_t>& frame = run.frames[0].pixels;
    const uint8_t grey = FoggedBlackOverWhite(1.0, 10.0, 0.56);
    for (int y = 102; y < 378; y += 4) {
        for (int x = 200; x < 640; x += 4) {
            const Rgb pixel = FramePixel(frame, x, y);
            ASSERT_NEAR(pixel.r, grey, 2)
                << "scene 6, frame 0 at music 3301, picture 0 at " << x << ", " << y;
            ASSERT_NEAR(pixel.b, grey, 2)
                << "scene 6, frame 0 at music 3301, picture 0 at " << x << ", " << y;
        }
    }
}
