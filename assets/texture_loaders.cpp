// The texture loaders: chunks read from the archive by offset, decoded into planes,
// built into pixels and uploaded into a texture object the caller generated.
#include "assets.h"

#include <cstdio>
#include <memory>
#include <new>

namespace {

constexpr int kUploaded = 0;
constexpr int kCannotOpen = 1;
constexpr int kNotLoaded = 2;

// The largest plane a loader accepts: bigger than any GL 1.1 texture, small enough
// that its byte counts fit in 32 bits.
constexpr int64_t kMaxPixels = int64_t{1} << 26;

using Buffer = std::unique_ptr<uint8_t[]>;

Buffer Allocate(int64_t size)
{
    return Buffer(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
}

bool SizeUsable(int32_t width, int32_t height)
{
    return width > 0 && height > 0 && int64_t{width} * height <= kMaxPixels;
}

// Reads one packed chunk at its absolute offset and decodes it into a plane of
// exactly planeSize bytes; false on a short read, a lack of memory or a chunk that
// does not decode to that size.
bool ReadPlane(std::FILE* file, int32_t offset, int32_t length, int64_t planeSize,
               uint8_t* plane)
{
    if (offset < 0 || length <= 0)
        return false;
    Buffer packed = Allocate(length);
    if (!packed || std::fseek(file, offset, SEEK_SET) != 0 ||
        std::fread(packed.get(), 1, static_cast<size_t>(length), file) !=
            static_cast<size_t>(length))
        return false;
    return DepackChunk(packed.get(), static_cast<size_t>(length), plane,
                       static_cast<size_t>(planeSize)) == planeSize;
}

void Upload(GLuint texture, GLint magFilter, GLint minFilter, GLint internalFormat,
            GLenum format, int32_t width, int32_t height, const uint8_t* pixels)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE,
                 pixels);
}

struct KeyColour {
    uint8_t red, green, blue;
};

// A colour chunk and an alpha chunk into an RGBA texture whose key colour is
// transparent; rows in stored order.
int LoadKeyedTexture(const char* fileName, int32_t colourOffset, int32_t colourLength,
                     int32_t width, int32_t height, int32_t alphaOffset, int32_t alphaLength,
                     GLuint texture, GLint magFilter, GLint minFilter, KeyColour key)
{
    std::FILE* file = std::fopen(fileName, "rb");
    if (!file)
        return kCannotOpen;
    const int64_t pixels = int64_t{width} * height;
    Buffer colour = SizeUsable(width, height) ? Allocate(pixels * 3) : nullptr;
    Buffer alpha = colour ? Allocate(pixels) : nullptr;
    bool planesRead = alpha && ReadPlane(file, colourOffset, colourLength, pixels * 3, colour.get()) &&
                      ReadPlane(file, alphaOffset, alphaLength, pixels, alpha.get());
    std::fclose(file);
    Buffer rgba = planesRead ? Allocate(pixels * 4) : nullptr;
    if (!rgba)
        return kNotLoaded;
    BuildKeyedImage(colour.get(), alpha.get(), static_cast<int32_t>(pixels), key.red, key.green,
                    key.blue, rgba.get());
    Upload(texture, magFilter, minFilter, GL_RGBA, GL_RGBA, width, height, rgba.get());
    return kUploaded;
}

} // namespace

int LoadPackedTextureGreenKey(const char* fileName, int32_t colourOffset, int32_t colourLength,
                              int32_t width, int32_t height, int32_t alphaOffset,
                              int32_t alphaLength, GLuint texture, GLint magFilter,
                              GLint minFilter)
{
    return LoadKeyedTexture(fileName, colourOffset, colourLength, width, height, alphaOffset,
                            alphaLength, texture, magFilter, minFilter, {0, 255, 0});
}

int LoadPackedTextureWhiteKey(const char* fileName, int32_t colourOffset, int32_t colourLength,
                              int32_t width, int32_t height, int32_t alphaOffset,
                              int32_t alphaLength, GLuint texture, GLint magFilter,
                              GLint minFilter)
{
    return LoadKeyedTexture(fileName, colourOffset, colourLength, width, height, alphaOffset,
                            alphaLength, texture, magFilter, minFilter, {255, 255, 255});
}

// One colour chunk into an opaque RGB texture whose last stored row is uploaded first.
int LoadPackedTextureRgb(const char* fileName, int32_t colourOffset, int32_t colourLength,
                         int32_t width, int32_t height, GLuint texture, GLint magFilter,
                         GLint minFilter)
{
    std::FILE* file = std::fopen(fileName, "rb");
    if (!file)
        return kCannotOpen;
    const int64_t planeSize = int64_t{width} * height * 3;
    Buffer decoded = SizeUsable(width, height) ? Allocate(planeSize) : nullptr;
    bool planeRead = decoded && ReadPlane(file, colourOffset, colourLength, planeSize, decoded.get());
    std::fclose(file);
    Buffer upload = planeRead ? Allocate(planeSize) : nullptr;
    if (!upload)
        return kNotLoaded;
    ReverseRows(decoded.get(), width, height, 3, upload.get());
    Upload(texture, magFilter, minFilter, 3, GL_RGB, width, height, upload.get());
    return kUploaded;
}
