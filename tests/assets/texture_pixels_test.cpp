// Tests of the loaders' pixel building: the two key colours, exact-match keys, keyed
// pixels keeping their colour, and the RGB loader's row reversal.
#include "assets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// alpha is the input; the other two are the alphas expected after keying the same pixel with green
// and with white.
struct KeyCase {
    std::array<uint8_t, 3> colour;
    uint8_t alpha;
    uint8_t greenKeyAlpha;
    uint8_t whiteKeyAlpha;
};

// Several rows miss a key by one in a single channel, so a tolerant match fails. The last row
// shows that an alpha of 0 passes through for a pixel that is neither key.
const KeyCase kKeyCases[] = {
    {{0, 255, 0}, 200, 0, 200},
    {{255, 255, 255}, 90, 90, 0},
    {{0, 254, 0}, 17, 17, 17},
    {{1, 255, 0}, 18, 18, 18},
    {{0, 255, 1}, 19, 19, 19},
    {{255, 255, 254}, 20, 20, 20},
    {{254, 255, 255}, 21, 21, 21},
    {{12, 34, 56}, 255, 255, 255},
    {{0, 0, 0}, 0, 0, 0},
};

// Joins all the cases into one image, three colour bytes and one alpha byte per pixel, so pixel i
// of the result belongs to kKeyCases[i].
std::vector<uint8_t> Keyed(uint8_t red, uint8_t green, uint8_t blue)
{
    std::vector<uint8_t> colour;
    std::vector<uint8_t> alpha;
    for (const KeyCase& c : kKeyCases) {
        colour.insert(colour.end(), c.colour.begin(), c.colour.end());
        alpha.push_back(c.alpha);
    }
    // No expected byte is 0xCD, so an output byte left unwritten fails its comparison.
    std::vector<uint8_t> rgba(alpha.size() * 4, 0xCD);
    // The count is in pixels, not bytes.
    BuildKeyedImage(colour.data(), alpha.data(), static_cast<int32_t>(alpha.size()), red, green,
                    blue, rgba.data());
    return rgba;
}

TEST(KeyedImage, GreenAndWhiteKeysMatchExactlyAndKeepTheColour)
{
    const std::vector<uint8_t> green = Keyed(0, 255, 0);
    const std::vector<uint8_t> white = Keyed(255, 255, 255);
    for (size_t i = 0; i < std::size(kKeyCases); ++i) {
        const KeyCase& c = kKeyCases[i];
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(green[4 * i + k], c.colour[k]) << "pixel " << i;
            EXPECT_EQ(white[4 * i + k], c.colour[k]) << "pixel " << i;
        }
        EXPECT_EQ(green[4 * i + 3], c.greenKeyAlpha) << "pixel " << i;
        EXPECT_EQ(white[4 * i + 3], c.whiteKeyAlpha) << "pixel " << i;
    }
}

TEST(ReverseRows, LastStoredRowComesFirst)
{
    // 2 x 2 RGB: row 0 = P00 P01, row 1 = P10 P11.
    const uint8_t plane[] = {0, 0, 1, 0, 1, 1, 10, 0, 1, 10, 1, 1};
    uint8_t out[12] = {};
    ReverseRows(plane, 2, 2, 3, out);
    const uint8_t expected[] = {10, 0, 1, 10, 1, 1, 0, 0, 1, 0, 1, 1};
    EXPECT_TRUE(std::equal(std::begin(out), std::end(out), std::begin(expected)));
}

TEST(ReverseRows, OddHeightKeepsTheMiddleRow)
{
    // Four pixels of 3 bytes make 12-byte rows, and the 60 bytes all get distinct values, so any
    // misplaced byte is noticed.
    std::vector<uint8_t> plane(4 * 3 * 5);
    for (size_t i = 0; i < plane.size(); ++i)
        plane[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> out(plane.size());
    ReverseRows(plane.data(), 4, 5, 3, out.data());
    // Output row r must equal stored row 4 - r; row 2 maps to itself.
    for (int row = 0; row < 5; ++row)
        for (int byte = 0; byte < 12; ++byte)
            EXPECT_EQ(out[row * 12 + byte], plane[(4 - row) * 12 + byte]);
}

} // namespace
