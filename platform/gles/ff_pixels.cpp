// Textures and pixels of the layer: names, bindings, parameters and images passed to
// GLES (the layer keeps whether each texture is complete), the unpack and pack
// alignments, and glReadPixels in GL_RGB.
#include "ff_internal.h"

#include <cstddef>
#include <vector>

using std::size_t;

namespace {

// GL 1.1's internal formats as GLES names them: a component count or a format.
GLenum GlesFormat(GLint internalFormat)
{
    // A name not listed passes unchanged, so a sized format such as GL_RGBA8 reaches FfTexImage2D
    // as itself and is refused there for differing from GL_RGBA.
    switch (internalFormat) {
    case 1: return GL_LUMINANCE;
    case 2: return GL_LUMINANCE_ALPHA;
    case 3: return GL_RGB;
    case 4: return GL_RGBA;
    default: return static_cast<GLenum>(internalFormat);
    }
}

std::size_t Components(GLenum format)
{
    switch (format) {
    case GL_RGBA: return 4;
    case GL_RGB: return 3;
    case GL_LUMINANCE_ALPHA: return 2;
    default: return 1;
    }
}

} // namespace

void FfGenTextures(GLsizei count, GLuint* textures)
{
    if (!g_ff || count <= 0 || !textures)
        return;
    g_gles.genTextures(count, textures);
    // Gives each new name a record with no image, so it counts as incomplete until level 0
    // arrives.
    for (GLsizei i = 0; i < count; ++i)
        g_ff->textures[textures[i]];
}

void FfBindTexture(GLenum target, GLuint texture)
{
    if (!g_ff)
        return;
    if (target != GL_TEXTURE_2D) {
        FfUnsupported("a texture target other than GL_TEXTURE_2D");
        return;
    }
    // The parameter and image calls name no texture; they find their record by this name. Texture
    // 0 gets a record too.
    g_ff->boundTexture = texture;
    g_ff->textures[texture];
    g_gles.bindTexture(target, texture);
}

void FfTexParameteri(GLenum target, GLenum name, GLint value)
{
    if (!g_ff || target != GL_TEXTURE_2D)
        return;
    // Kept because TextureComplete decides by it at draw time whether the texture can be used.
    if (name == GL_TEXTURE_MIN_FILTER)
        g_ff->textures[g_ff->boundTexture].minFilter = value;
    // GL 1.1's GL_CLAMP is GLES's edge clamp, which the show's filters cannot tell apart.
    if ((name == GL_TEXTURE_WRAP_S || name == GL_TEXTURE_WRAP_T) && value == 0x2900)
        value = GL_CLAMP_TO_EDGE;
    g_gles.texParameteri(target, name, value);
}

void FfTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                  GLint border, GLenum format, GLenum type, const void* pixels)
{
    if (!g_ff || target != GL_TEXTURE_2D)
        return;
    if (border != 0 || type != GL_UNSIGNED_BYTE) {
        FfUnsupported("a texture image with a border or of other than GL_UNSIGNED_BYTE");
        return;
    }
    const GLenum gles = GlesFormat(internalFormat);
    // GLES takes an unsized internal format only when it equals the format of the pixels, and no
    // conversion is done here. A count of 3 with GL_RGB passes; 3 with GL_RGBA does not.
    if (gles != format) {
        FfUnsupported("a texture image whose internal format is not its format");
        return;
    }
    g_gles.texImage2D(target, level, static_cast<GLint>(gles), width, height, 0, format, type, pixels);
    // Only level 0 decides whether there is an image. Giving it a zero width or height takes the
    // image away again.
    if (level == 0)
        g_ff->textures[g_ff->boundTexture].hasImage = width > 0 && height > 0;
}

void FfPixelStorei(GLenum name, GLint value)
{
    if (!g_ff)
        return;
    if (name == GL_UNPACK_ALIGNMENT) {
        g_ff->unpackAlignment = value;
        g_gles.pixelStorei(name, value);
    } else if (name == GL_PACK_ALIGNMENT) {
        // Read back as RGBA, whose rows need no padding; the rows handed out get it.
        g_ff->packAlignment = value;
    }
}

void FfReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                  void* pixels)
{
    if (!g_ff || width <= 0 || height <= 0 || !pixels)
        return;
    if ((format != GL_RGB && format != GL_RGBA) || type != GL_UNSIGNED_BYTE) {
        FfUnsupported("glReadPixels of other than GL_RGB or GL_RGBA bytes");
        return;
    }
    // Pixels are read as RGBA whatever was asked for, a combination GLES accepts, and narrowed
    // below. The cast comes first so that the product is computed in size_t.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    g_gles.pixelStorei(GL_PACK_ALIGNMENT, 4);
    g_gles.readPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    const size_t components = Components(format);
    // An alignment of 0 or less is treated as 1, which keeps the division below valid.
    const size_t alignment = static_cast<size_t>(g_ff->packAlignment > 0 ? g_ff->packAlignment : 1);
    const size_t row = static_cast<size_t>(width) * components;
    // Rounds the row up to the alignment: three RGB pixels are 9 bytes, so alignment 4 gives (9 +
    // 3) / 4 * 4 = 12.
    const size_t stride = (row + alignment - 1) / alignment * alignment;
    auto* out = static_cast<uint8_t*>(pixels);
    // Rows keep GL's order, the bottom one first. The padding bytes at a row's end are not
    // written.
    for (GLsizei j = 0; j < height; ++j) {
        const uint8_t* from = rgba.data() + static_cast<size_t>(j) * width * 4;
        uint8_t* to = out + j * stride;
        // For GL_RGB the copy stops after three components, which drops the alpha.
        for (GLsizei i = 0; i < width; ++i)
            for (size_t c = 0; c < components; ++c)
                to[i * components + c] = from[i * 4 + c];
    }
}
