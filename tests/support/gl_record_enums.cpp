// Names of the GL constants the show passes, for readable call records.
#include "gl_record.h"

#include <cstdio>

// Turns GL bit masks and enum values into text by looking them up in small fixed tables. A value
// the tables don't know comes out in hex rather than being dropped, so the text never hides what
// was passed. The two functions are independent and keep no state between calls. A mask is taken
// apart bit by bit and can give several names, while an enum gives exactly one.
std::string GlMaskName(GLbitfield mask)
{
    std::string names;
    const struct {
        GLbitfield bit;
        const char* name;
    } kBits[] = {{GL_COLOR_BUFFER_BIT, "GL_COLOR_BUFFER_BIT"},
                 {GL_DEPTH_BUFFER_BIT, "GL_DEPTH_BUFFER_BIT"},
                 {GL_STENCIL_BUFFER_BIT, "GL_STENCIL_BUFFER_BIT"}};
    for (const auto& bit : kBits) {
        if (mask & bit.bit) {
            names += names.empty() ? "" : "|";
            names += bit.name;
            // Named bits are cleared as they are printed, so what is left in mask afterwards is
            // the part without a name. 0x4001 gives "GL_COLOR_BUFFER_BIT|0x1".
            mask &= ~bit.bit;
        }
    }
    // An empty mask has no names and no remainder, yet still prints as "0x0" so the argument
    // doesn't vanish from the record.
    if (mask || names.empty()) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(mask));
        names += names.empty() ? "" : "|";
        names += text;
    }
    return names;
}

// Searches the table from the top and returns at the first match, so where two entries had equal
// values the earlier one would win. Order therefore matters when adding a constant.
std::string GlEnumName(GLenum value)
{
    struct Named {
        GLenum value;
        const char* name;
    };
    // Values that two names share (GL_ZERO, GL_NONE, GL_FALSE...) print by the name the
    // show uses for them; GL_ONE and GL_TRUE likewise.
    static const Named kNames[] = {
        {GL_ZERO, "GL_ZERO"},
        {GL_ONE, "GL_ONE"},
        {GL_TRIANGLES, "GL_TRIANGLES"},
        {GL_TRIANGLE_STRIP, "GL_TRIANGLE_STRIP"},
        {GL_QUADS, "GL_QUADS"},
        {GL_SRC_ALPHA, "GL_SRC_ALPHA"},
        {GL_ONE_MINUS_SRC_ALPHA, "GL_ONE_MINUS_SRC_ALPHA"},
        {GL_SRC_COLOR, "GL_SRC_COLOR"},
        {GL_DST_COLOR, "GL_DST_COLOR"},
        {GL_FRONT, "GL_FRONT"},
        {GL_BACK, "GL_BACK"},
        {GL_FRONT_AND_BACK, "GL_FRONT_AND_BACK"},
        {GL_CULL_FACE, "GL_CULL_FACE"},
        {GL_FOG, "GL_FOG"},
        {GL_DEPTH_TEST, "GL_DEPTH_TEST"},
        {GL_BLEND, "GL_BLEND"},
        {GL_SCISSOR_TEST, "GL_SCISSOR_TEST"},
        {GL_TEXTURE_2D, "GL_TEXTURE_2D"},
        {GL_LESS, "GL_LESS"},
        {GL_LEQUAL, "GL_LEQUAL"},
        {GL_FOG_DENSITY, "GL_FOG_DENSITY"},
        {GL_FOG_START, "GL_FOG_START"},
        {GL_FOG_END, "GL_FOG_END"},
        {GL_FOG_MODE, "GL_FOG_MODE"},
        {GL_FOG_COLOR, "GL_FOG_COLOR"},
        {GL_FOG_HINT, "GL_FOG_HINT"},
        {GL_NICEST, "GL_NICEST"},
        {GL_FASTEST, "GL_FASTEST"},
        {GL_DONT_CARE, "GL_DONT_CARE"},
        {GL_EXP, "GL_EXP"},
        {GL_EXP2, "GL_EXP2"},
        {GL_LINEAR, "GL_LINEAR"},
        {GL_NEAREST, "GL_NEAREST"},
        {GL_MODELVIEW, "GL_MODELVIEW"},
        {GL_PROJECTION, "GL_PROJECTION"},
        {GL_SMOOTH, "GL_SMOOTH"},
        {GL_FLAT, "GL_FLAT"},
        {GL_LINE, "GL_LINE"},
        {GL_FILL, "GL_FILL"},
        {GL_POINT, "GL_POINT"},
        {GL_COMPILE, "GL_COMPILE"},
        {GL_COMPILE_AND_EXECUTE, "GL_COMPILE_AND_EXECUTE"},
        {GL_VERTEX_ARRAY, "GL_VERTEX_ARRAY"},
        {GL_TEXTURE_COORD_ARRAY, "GL_TEXTURE_COORD_ARRAY"},
        {GL_FLOAT, "GL_FLOAT"},
        {GL_UNSIGNED_BYTE, "GL_UNSIGNED_BYTE"},
        {GL_UNSIGNED_SHORT, "GL_UNSIGNED_SHORT"},
        {GL_UNSIGNED_INT, "GL_UNSIGNED_INT"},
        {GL_RGB, "GL_RGB"},
        {GL_RGBA, "GL_RGBA"},
        {GL_TEXTURE_MAG_FILTER, "GL_TEXTURE_MAG_FILTER"},
        {GL_TEXTURE_MIN_FILTER, "GL_TEXTURE_MIN_FILTER"},
        {GL_UNPACK_ALIGNMENT, "GL_UNPACK_ALIGNMENT"},
        {GL_PACK_ALIGNMENT, "GL_PACK_ALIGNMENT"},
    };
    for (const Named& named : kNames) {
        if (named.value == value)
            return named.name;
    }
    char text[16];
    // Pads to at least four digits, so an unlisted 0x20 prints as "0x0020"; larger values simply
    // take more.
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}
