// Scene 5 drawn by Mesa with one-colour pictures: what picture 0 and the first group
// leave on the screen through the fog in each phase.
#include "scene_record.h"

#include "assets.h"

#include <ostream>

namespace {

// Layers that draw nothing, invisible veils, white small textures and black pictures,
// so a picture's grey shows its alpha and the fog alone.
class Scene5PixelTest : public HeadlessShowTest {
protected:
    void SetUp() override
    {
        HeadlessShowTest::SetUp();
        ASSERT_EQ(HeadlessStartShow(), 1);
        g_listAse6 = EmptyDisplayList();
        for (GLuint texture : g_texSmall)
            FillTexture(texture, 255, 255, 255, 255);
        FillTexture(g_texShared, 255, 255, 255, 0);
        for (GLuint texture : g_texSet5)
            FillTexture(texture, 0, 0, 0, 255);
        glBindTexture(GL_TEXTURE_2D, g_texSmall[0]);
    }
};

} // namespace

// One row per phase, entered in the first frame; frame 2 shows 200 ticks.
struct Scene5PixelCase {
    uint32_t musicPos;
    double firstPicture0; // frame 0: fadeIn[0] = 0, or fadeOut[0] = 1
    double laterPicture0; // frame 2: 0.2, or 0.8
    double laterGroup1; // frame 2: fadeIn[1] = 0.6, or 0 when group 1 is not drawn
};

void PrintTo(const Scene5PixelCase& row, std::ostream* out)
{
    *out << "music " << row.musicPos;
}

class Scene5PixelPhaseTest : public Scene5PixelTest,
                             public ::testing::WithParamInterface<Scene5PixelCase> { };

TEST_P(Scene5PixelPhaseTest, PictureZeroAndGroupOneShowTheirAlphaThroughTheFog)
{
    const Scene5PixelCase& row = GetParam();
    const uint32_t pos = row.musicPos;
    const RecordedScene run = RecordScene(5, ScriptShowing({{0, pos}, {0, pos}, {200, pos}}), {0, 2});
    ASSERT_EQ(run.frames.size(), 3u);
    ASSERT_FALSE(run.frames[0].gl.draws.empty());
    ASSERT_FALSE(run.frames[2].gl.draws.empty());
    const double firstFogEnd = run.frames[0].gl.draws[0].state.fogEnd;
    const double laterFogEnd = run.frames[2].gl.draws[0].state.fogEnd;

    // Picture 0 alone on the right, the first picture of group 1 alone at the top left.
    const Rgb first = FramePixel(run.frames[0].pixels, 600, 300);
    EXPECT_NEAR(first.r, FoggedBlackOverWhite(row.firstPicture0, firstFogEnd, 0.83), 2)
        << "scene 5, frame 0 at music " << pos << ", picture 0";
    const Rgb later = FramePixel(run.frames[2].pixels, 600, 300);
    EXPECT_NEAR(later.r, FoggedBlackOverWhite(row.laterPicture0, laterFogEnd, 0.83), 2)
        << "scene 5, frame 2 (200 ticks) at music " << pos << ", picture 0";
    const Rgb group = FramePixel(run.frames[2].pixels, 100, 200);
    EXPECT_NEAR(group.r, FoggedBlackOverWhite(row.laterGroup1, laterFogEnd, 0.83), 2)
        << "scene 5, frame 2 (200 ticks) at music " << pos << ", group 1";
}

INSTANTIATE_TEST_SUITE_P(Phases, Scene5PixelPhaseTest,
    ::testing::Values(Scene5PixelCase {2350, 0.0, 0.2, 0.0}, Scene5PixelCase {2351, 0.0, 0.2, 0.6},
        Scene5PixelCase {2700, 0.0, 0.2, 0.6},
        // One frame passes phases 1 and 2.
        Scene5PixelCase {2701, 1.0, 0.8, 0.6},
        // One frame passes phases 1, 2 and 3.
        Scene5PixelCase {2851, 1.0, 0.8, 0.6}));
