// Tests of the texture loaders on the virtual backend: what each uploads from small
// archives of our own, and the failures that upload nothing.
#include "chunk_writer.h"
#include "gl_fixture.h"

#include <GL/gl.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A chunk of literals only, that decodes to exactly plain.
Bytes LiteralChunk(const Bytes& plain)
{
    // Each byte becomes one literal, so a chunk made from n bytes decodes to n bytes, and the size
    // cases below count on that.
    ChunkWriter w;
    // The opening literal has its own writer call and reads plain[0] unconditionally, so plain
    // must hold at least one byte.
    PutFirstLiteral(w, plain[0]);
    for (size_t i = 1; i < plain.size(); ++i)
        PutLiteral(w, plain[i]);
    PutEnd(w);
    return w.bytes;
}

// 2 x 2 pixels: pure green (alpha 200), pure white (90), near green (17), near white
// (18).
const Bytes kColour = {0, 255, 0, 255, 255, 255, 0, 254, 0, 255, 255, 254};
// The two key pixels start with non-zero alphas, so a 0 read back for them can only come from the
// key.
const Bytes kAlpha = {200, 90, 17, 18};

// Offsets count bytes from the start of the file, and lengths are packed chunk lengths, not
// decoded plane sizes.
struct Archive {
    std::string fileName;
    int32_t colourOffset, colourLength, alphaOffset, alphaLength;
    int32_t shortAlphaOffset, shortAlphaLength; // a chunk of 3 bytes, after the alpha chunk
};

// The layout of a file of 7 leading bytes, the colour chunk, the alpha chunk and the
// 3-byte chunk; WriteArchive writes it.
Archive ArchiveLayout(const std::string& fileName, const Bytes& colour, const Bytes& alpha)
{
    // The chunks are packed again just to measure them, which gives the layout without touching
    // the disk. FailureCases depends on this, as it needs the offsets without writing a file.
    const int32_t colourLength = static_cast<int32_t>(LiteralChunk(colour).size());
    const int32_t alphaLength = static_cast<int32_t>(LiteralChunk(alpha).size());
    const int32_t shortLength = static_cast<int32_t>(LiteralChunk({1, 2, 3}).size());
    // The colour chunk starts at 7 rather than 0, so a loader that ignored its offset would read
    // the leading filler. Each later offset is the sum of what precedes it.
    return {fileName, 7, colourLength, 7 + colourLength, alphaLength,
            7 + colourLength + alphaLength, shortLength};
}

// Order and contents here must match ArchiveLayout, which computes the offsets independently.
// Changing the filler size, the chunk order or the short chunk in one of them makes the returned
// offsets wrong.
Archive WriteArchive(const std::string& fileName, const Bytes& colour, const Bytes& alpha)
{
    std::string bytes(7, 'x');
    for (const Bytes& plain : {colour, alpha, Bytes{1, 2, 3}}) {
        const Bytes chunk = LiteralChunk(plain);
        bytes.append(chunk.begin(), chunk.end());
    }
    EXPECT_TRUE(WriteTextFile(fileName, bytes));
    return ArchiveLayout(fileName, colour, alpha);
}

// size must be width * height * components of format: 16 for 2 x 2 RGBA, 12 for 2 x 2 RGB. The
// texture stays bound afterwards.
Bytes ReadBack(GLuint texture, GLenum format, size_t size)
{
    Bytes pixels(size);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default pack alignment of 4 would pad each 6-byte RGB row of a 2-pixel-wide image to 8,
    // so two rows would run to byte 14 of a 12-byte buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// This only reserves a name. The texture object comes into being at the first bind, which lets the
// failure tests use glIsTexture to see whether a loader got that far. A current GL context is
// needed.
GLuint NewTexture()
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    return texture;
}

class TextureLoader : public ShowWindowTest {};

TEST_F(TextureLoader, KeyedLoadersMakeOnlyTheirKeyTransparent)
{
    // A fatal assertion inside a helper returns only from the helper; this wrapper ends the test
    // as well, so no GL call follows a failed window creation.
    ASSERT_NO_FATAL_FAILURE(CreateShowWindow());
    const Archive a = WriteArchive("keyed.bin", kColour, kAlpha);
    const GLuint green = NewTexture(), white = NewTexture();
    // The two filters differ, magnification first and then minification, so swapped arguments
    // would show up in the queries below.
    EXPECT_EQ(LoadPackedTextureGreenKey(a.fileName.c_str(), a.colourOffset, a.colourLength, 2, 2,
                                        a.alphaOffset, a.alphaLength, green, GL_NEAREST,
                                        GL_LINEAR),
              0);
    // These queries act on whatever is bound, so they must come before the white load, which binds
    // another texture.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), green);
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);
    EXPECT_EQ(LoadPackedTextureWhiteKey(a.fileName.c_str(), a.colourOffset, a.colourLength, 2, 2,
                                        a.alphaOffset, a.alphaLength, white, GL_LINEAR,
                                        GL_LINEAR),
              0);
    // Only the first pixel's alpha changes, 200 to 0, and its colour stays 0, 255, 0. Near green
    // keeps 17, so the match has no tolerance. Unlike the RGB loader, the rows come back in stored
    // order.
    EXPECT_EQ(ReadBack(green, GL_RGBA, 16),
              (Bytes{0, 255, 0, 0, 255, 255, 255, 90, 0, 254, 0, 17, 255, 255, 254, 18}));
    EXPECT_EQ(ReadBack(white, GL_RGBA, 16),
              (Bytes{0, 255, 0, 200, 255, 255, 255, 0, 0, 254, 0, 17, 255, 255, 254, 18}));
}

TEST_F(TextureLoader, RgbLoaderUploadsTheLastStoredRowFirst)
{
    ASSERT_NO_FATAL_FAILURE(CreateShowWindow());
    // Row 0 = P00 P01, row 1 = P10 P11.
    const Bytes plane = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The RGB loader takes no alpha arguments, but the archive still needs a non-empty alpha plane
    // to pack, hence the single 0.
    const Archive a = WriteArchive("rgb.bin", plane, {0});
    const GLuint texture = NewTexture();
    EXPECT_EQ(LoadPackedTextureRgb(a.fileName.c_str(), a.colourOffset, a.colourLength, 2, 2,
                                   texture, GL_LINEAR, GL_LINEAR),
              0);
    // Rows swap as whole units: bytes 7 to 12 move to the front, while pixel order within a row
    // and channel order within a pixel stay as stored.
    EXPECT_EQ(ReadBack(texture, GL_RGB, 12), (Bytes{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}));
    GLint format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    // The legacy internal format 3 means the same as GL_RGB, and a driver may report either value.
    EXPECT_TRUE(format == 3 || format == GL_RGB) << format;
}

TEST_F(TextureLoader, MissingFileMakesNoGlCall)
{
    ASSERT_NO_FATAL_FAILURE(CreateShowWindow());
    const GLuint texture = NewTexture();
    // A file that cannot be opened gives 1, distinct from the 2 that the failure cases below
    // expect for bad ranges, chunks and sizes.
    EXPECT_EQ(LoadPackedTextureGreenKey("no-such-file", 0, 10, 2, 2, 10, 10, texture, GL_LINEAR,
                                        GL_LINEAR),
              1);
    EXPECT_EQ(LoadPackedTextureWhiteKey("no-such-file", 0, 10, 2, 2, 10, 10, texture, GL_LINEAR,
                                        GL_LINEAR),
              1);
    EXPECT_EQ(LoadPackedTextureRgb("no-such-file", 0, 10, 2, 2, texture, GL_LINEAR, GL_LINEAR), 1);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // The binding present after window creation must survive all three failed loads.
    EXPECT_EQ(static_cast<GLuint>(bound), g_texSmall[0]);
    EXPECT_FALSE(glIsTexture(texture)); // a generated name becomes a texture when bound
}

// The name also becomes the test's suffix, so it must be unique and use only characters allowed in
// a test name.
struct FailureCase {
    std::string name;
    int32_t colourOffset, colourLength, width, height, alphaOffset, alphaLength;
    bool colourFails; // the RGB loader, which reads only the colour chunk, fails too
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages
// instead of the struct's raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextureLoaderFailure : public ShowWindowTest,
                             public testing::WithParamInterface<FailureCase> {};

// Reads of the keyed test's archive that must not upload anything.
std::vector<FailureCase> FailureCases()
{
    // The parameters are built before any test body runs, so only the layout is computed here;
    // each test writes the file itself, from the same two planes.
    const Archive a = ArchiveLayout("keyed.bin", kColour, kAlpha);
    // Size cases, worked out: 2 x 3 pixels need 18 colour bytes but the chunk decodes to 12; the
    // short alpha gives 3 bytes for 4 pixels; 2^20 x 2^20 is 2^40 pixels, which becomes 0 if cut
    // to 32 bits.
    const int32_t c = a.colourOffset, cl = a.colourLength, al = a.alphaOffset, all = a.alphaLength;
    return {
        {"ColourPastTheEnd", c, cl + 500, 2, 2, al, all, true},
        {"OffsetPastTheEnd", 100000, cl, 2, 2, al, all, true},
        {"NegativeOffset", -7, cl, 2, 2, al, all, true},
        {"ColourShorterThanThePlane", c, cl, 2, 3, al, all, true},
        {"ChunkCutShort", c, cl - 1, 2, 2, al, all, true},
        {"ChunkNotAtItsStart", c + 1, cl, 2, 2, al, all, true},
        {"ZeroLength", c, 0, 2, 2, al, all, true},
        {"NegativeLength", c, -1, 2, 2, al, all, true},
        {"ZeroWidth", c, cl, 0, 2, al, all, true},
        {"NegativeHeight", c, cl, 2, -2, al, all, true},
        {"HugeSize", c, cl, 1 << 20, 1 << 20, al, all, true},
        {"AlphaPastTheEnd", c, cl, 2, 2, al + 3 * all, all, false},
        {"AlphaShorterThanThePlane", c, cl, 2, 2, a.shortAlphaOffset, a.shortAlphaLength, false},
    };
}

TEST_P(TextureLoaderFailure, UploadsNothing)
{
    ASSERT_NO_FATAL_FAILURE(CreateShowWindow());
    const FailureCase& c = GetParam();
    WriteArchive("keyed.bin", kColour, kAlpha);
    const GLuint texture = NewTexture();
    // With a bad alpha chunk only, the RGB loader would succeed and bind the texture, which would
    // break the final check, so it is left out.
    if (c.colourFails) {
        EXPECT_EQ(LoadPackedTextureRgb("keyed.bin", c.colourOffset, c.colourLength, c.width,
                                       c.height, texture, GL_LINEAR, GL_LINEAR),
                  2);
    }
    EXPECT_EQ(LoadPackedTextureGreenKey("keyed.bin", c.colourOffset, c.colourLength, c.width,
                                        c.height, c.alphaOffset, c.alphaLength, texture,
                                        GL_LINEAR, GL_LINEAR),
              2);
    EXPECT_EQ(LoadPackedTextureWhiteKey("keyed.bin", c.colourOffset, c.colourLength, c.width,
                                        c.height, c.alphaOffset, c.alphaLength, texture,
                                        GL_LINEAR, GL_LINEAR),
              2);
    // All the loads share one name, so this single check covers each of them: any bind would have
    // turned it into a texture.
    EXPECT_FALSE(glIsTexture(texture));
}

INSTANTIATE_TEST_SUITE_P(Archives, TextureLoaderFailure, testing::ValuesIn(FailureCases()),
                         [](const testing::TestParamInfo<FailureCase>& param) {
                             return param.param.name;
                         });

} // namespace
