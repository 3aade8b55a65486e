// The drawing surface of the default pictures: coverage, rounding to few levels, and
// erosion.
#include "canvas.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Paints small masks onto small canvases and checks single pixels against values that can be
// worked out by hand. A mask holds one coverage value per pixel, row by row; Paint rounds it to
// the given number of levels before mixing the colour in, and ErodeMask makes a smaller mask from
// an existing one.
TEST(Paint, RoundsCoverageToItsLevelsAndSetsAlphaOnlyWhereItPaints)
{
    Mask mask = NewMask(4, 1);
    mask.cover = {0.0f, 0.3f, 0.6f, 1.0f};
    struct Case {
        int levels;
        std::vector<uint8_t> red, alpha;
    };
    // Two levels round 0.3 down to 0 and 0.6 up to 1. Three levels allow 0, 0.5 and 1, so both
    // become 0.5 and red is 255 + (55 - 255) x 0.5 = 155. Alpha is not mixed: it becomes 200
    // wherever the rounded coverage is above 0 and otherwise stays 9.
    const Case cases[] = {{2, {255, 255, 55, 55}, {9, 9, 200, 200}},
                          {3, {255, 155, 155, 55}, {9, 200, 200, 200}}};
    for (const Case& c : cases) {
        Canvas canvas = NewCanvas(4, 1, kWhite, 9);
        Paint(&canvas, mask, Colour{55, 0, 0}, 200, c.levels);
        std::vector<uint8_t> red;
        for (int x = 0; x < 4; ++x)
            red.push_back(canvas.rgb[3 * x]);
        EXPECT_EQ(red, c.red) << c.levels << " levels";
        EXPECT_EQ(canvas.alpha, c.alpha) << c.levels << " levels";
    }
}

TEST(Paint, HardEdgesLeaveOnlyTwoColours)
{
    Mask mask = NewMask(32, 32);
    // A fractional radius and a slanted segment cross pixels partway, giving the rounding
    // something to do.
    AddDisc(&mask, 16, 16, 9.3f);
    AddSegment(&mask, 2, 30, 30, 3, 2.5f);
    Canvas canvas = NewCanvas(32, 32, kWhite, 255);
    Paint(&canvas, mask, Colour{10, 20, 30}, 255, 2);
    std::set<std::vector<uint8_t>> colours;
    for (size_t i = 0; i < canvas.alpha.size(); ++i)
        colours.insert({canvas.rgb[3 * i], canvas.rgb[3 * i + 1], canvas.rgb[3 * i + 2]});
    // A single mixed edge pixel would add a third colour, and an unpainted canvas would leave just
    // one.
    EXPECT_EQ(colours, (std::set<std::vector<uint8_t>>{{255, 255, 255}, {10, 20, 30}}));
}

TEST(ErodeMask, ShrinksAShapeByItsRadius)
{
    Mask box = NewMask(12, 12);
    AddBox(&box, 2, 2, 10, 10);
    // The box covers pixels 2 to 9 each way; taking 2 off every side leaves 4 to 7, so 3 and 8 are
    // the first pixels outside.
    Mask eroded = ErodeMask(box, 2);
    auto covered = [](const Mask& m, int x, int y) { return m.cover[y * m.width + x] > 0.5f; };
    EXPECT_TRUE(covered(box, 2, 6));
    EXPECT_FALSE(covered(eroded, 3, 6));
    EXPECT_TRUE(covered(eroded, 4, 6));
    EXPECT_TRUE(covered(eroded, 7, 7));
    EXPECT_FALSE(covered(eroded, 8, 6));
}

} // namespace
