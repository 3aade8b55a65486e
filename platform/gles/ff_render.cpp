// The layer's drawing: its two GLES programs (triangles, and polygon edges widened into
// window-space parallelograms), the stream buffers of immediate mode, and one draw
// call per primitive or list with the fixed-function state as uniforms.
#include "ff_internal.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

// Attribute locations of the two programs.
enum : GLuint {
    // Link binds these numbers to the shader names and FfMakeArrays points the arrays at them, so
    // both must use the same ones. The two programs reuse numbers from 0, so a vertex array object
    // fits only the program it was laid out for.
    kPosition = 0,
    kTexCoord = 1,
    kColour = 2,
    kFromPosition = 0,
    kToPosition = 1,
    kThirdPosition = 2,
    kFromTexCoord = 3,
    kToTexCoord = 4,
    kFromColour = 5,
    kToColour = 6,
    kCorner = 7
};

// Goes through eye space in a step of its own because fog needs the depth there. The colour is
// clamped at the corners, before it is interpolated. The input names must match those FfPrepare
// passes to Link.
const char kTriangleVertexShader[] = R"(#version 300 es
uniform mat4 modelview;
uniform mat4 projection;
in vec3 position;
in vec2 texCoord;
in vec4 colour;
out vec2 fragmentTexCoord;
out vec4 fragmentColour;
out float eyeDistance;
void main()
{
    vec4 eye = modelview * vec4(position, 1.0);
    gl_Position = projection * eye;
    fragmentTexCoord = texCoord;
    fragmentColour = clamp(colour, 0.0, 1.0);
    eyeDistance = abs(eye.z);
}
)";

// Each instance is one edge; its four corners (corner.x: 0 at the start, 1 at the end;
// corner.y: the side) make a parallelogram lineWidth pixels across along the minor
// axis of the window, as GL widens a line. The edge is clipped to the view volume
// first; an edge of a polygon whose facing is culled draws nothing.
const char kEdgeVertexShader[] = R"(#version 300 es
uniform mat4 modelview;
uniform mat4 projection;
uniform vec2 viewportSize;
uniform float lineWidth;
uniform int cullMask; // 1: front faces, 2: back faces
in vec3 fromPosition;
in vec3 toPosition;
in vec3 thirdPosition;
in vec2 fromTexCoord;
in vec2 toTexCoord;
in vec4 fromColour;
in vec4 toColour;
in vec2 corner;
out vec2 fragmentTexCoord;
out vec4 fragmentColour;
out float eyeDistance;
void main()
{
    vec4 eyeA = modelview * vec4(fromPosition, 1.0);
    vec4 eyeB = modelview * vec4(toPosition, 1.0);
    vec4 a = projection * eyeA;
    vec4 b = projection * eyeB;
    if (cullMask != 0) {
        vec4 c = projection * (modelview * vec4(thirdPosition, 1.0));
        int face = determinant(mat3(a.xyw, b.xyw, c.xyw)) > 0.0 ? 1 : 2;
        if ((face & cullMask) != 0) {
            gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
            return;
        }
    }
    // Clipped against the view volume, as GL clips a line before widening it.
    float startT = 0.0;
    float endT = 1.0;
    for (int plane = 0; plane < 6; ++plane) {
        float sign = plane % 2 == 0 ? 1.0 : -1.0;
        int axis = plane / 2;
        float inA = a.w + sign * a[axis];
        float inB = b.w + sign * b[axis];
        if (inA < 0.0 && inB < 0.0)
            endT = -1.0;
        else if (inA < 0.0)
            startT = max(startT, inA / (inA - inB));
        else if (inB < 0.0)
            endT = min(endT, inA / (inA - inB));
    }
    if (startT >= endT) {
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        return;
    }
    vec4 start = mix(a, b, startT);
    vec4 end = mix(a, b, endT);
    vec2 along = (end.xy / end.w - start.xy / start.w) * viewportSize;
    vec2 across = abs(along.x) >= abs(along.y) ? vec2(0.0, 1.0) : vec2(1.0, 0.0);
    float t = corner.x < 0.5 ? startT : endT;
    vec4 here = mix(a, b, t);
    vec2 offset = across * corner.y * lineWidth / viewportSize;
    gl_Position = vec4(here.xy + offset * here.w, here.zw);
    fragmentTexCoord = mix(fromTexCoord, toTexCoord, t);
    fragmentColour = clamp(mix(fromColour, toColour, t), 0.0, 1.0);
    // Each end's own distance, interpolated, as GL clips a line after its fog
    // coordinates were computed.
    eyeDistance = mix(abs(eyeA.z), abs(eyeB.z), t);
}
)";

// Texture environment GL_MODULATE, then fog by the eye-space depth (mode 0: none,
// 1: linear, 2: exponential, 3: squared exponential).
const char kFragmentShader[] = R"(#version 300 es
precision highp float;
uniform sampler2D sampler;
uniform bool textured;
uniform int fogMode;
uniform vec4 fogParameters; // linear: end, 1 / (end - start); exponential: density
uniform vec4 fogColour;
in vec2 fragmentTexCoord;
in vec4 fragmentColour;
in float eyeDistance;
out vec4 colour;
void main()
{
    vec4 result = fragmentColour;
    if (textured)
        result *= texture(sampler, fragmentTexCoord);
    if (fogMode != 0) {
        float f;
        if (fogMode == 1)
            f = (fogParameters.x - eyeDistance) * fogParameters.y;
        else if (fogMode == 2)
            f = exp(-fogParameters.z * eyeDistance);
        else
            f = exp(-(fogParameters.z * eyeDistance) * (fogParameters.z * eyeDistance));
        result.rgb = mix(fogColour.rgb, result.rgb, clamp(f, 0.0, 1.0));
    }
    colour = result;
}
)";

// Returns 0 on failure, with the shader deleted and the driver's message printed. The null length
// array tells GLES that the source ends at its terminator.
GLuint Compile(GLenum kind, const char* source)
{
    const GLuint shader = g_gles.createShader(kind);
    g_gles.shaderSource(shader, 1, &source, nullptr);
    g_gles.compileShader(shader);
    GLint compiled = 0;
    g_gles.getShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        char log[2000] = "";
        g_gles.getShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "fixed-function layer: a shader did not compile: %s\n", log);
        g_gles.deleteShader(shader);
        return 0;
    }
    return shader;
}

struct AttributeName {
    GLuint location;
    const char* name;
};

// Builds one program from its own vertex shader and the shared fragment shader, and fills in the
// uniform locations. The name stays 0 on failure. It also leaves the new program in use.
bool Link(FfProgram* program, const char* vertexSource, std::initializer_list<AttributeName> attributes)
{
    const GLuint vertex = Compile(GL_VERTEX_SHADER, vertexSource);
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vertex || !fragment)
        return false;
    const GLuint name = g_gles.createProgram();
    g_gles.attachShader(name, vertex);
    g_gles.attachShader(name, fragment);
    // Locations take effect at linking, so binding them after linkProgram would leave this program
    // with whatever places the linker chose.
    for (const AttributeName& attribute : attributes)
        g_gles.bindAttribLocation(name, attribute.location, attribute.name);
    g_gles.linkProgram(name);
    // The program is linked, so the shaders are only marked here and go when the program does.
    g_gles.deleteShader(vertex);
    g_gles.deleteShader(fragment);
    GLint linked = 0;
    g_gles.getProgramiv(name, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[2000] = "";
        g_gles.getProgramInfoLog(name, sizeof log, nullptr, log);
        std::fprintf(stderr, "fixed-function layer: a program did not link: %s\n", log);
        return false;
    }
    program->name = name;
    program->modelview = g_gles.getUniformLocation(name, "modelview");
    program->projection = g_gles.getUniformLocation(name, "projection");
    program->textured = g_gles.getUniformLocation(name, "textured");
    program->sampler = g_gles.getUniformLocation(name, "sampler");
    program->fogMode = g_gles.getUniformLocation(name, "fogMode");
    program->fogParameters = g_gles.getUniformLocation(name, "fogParameters");
    program->fogColour = g_gles.getUniformLocation(name, "fogColour");
    // The triangle program has no uniform of this name or of the next two, so it gets -1 for them.
    // SetEdgeUniforms is called for the edge program alone.
    program->viewportSize = g_gles.getUniformLocation(name, "viewportSize");
    program->lineWidth = g_gles.getUniformLocation(name, "lineWidth");
    program->cullMask = g_gles.getUniformLocation(name, "cullMask");
    // uniform1i acts on the program in use, so this has to come before the sampler is set.
    // Recording the name keeps UseProgram's check true.
    g_gles.useProgram(name);
    g_ff->programInUse = name;
    // The sampler stays on texture unit 0, the unit FfPrepare makes active and FfBindTexture
    // therefore binds to.
    g_gles.uniform1i(program->sampler, 0);
    return true;
}

// Works on the vertex array object and the array buffer bound at the time, so both must be bound
// first. The offset is in bytes and passed as a pointer, as GLES expects. Divisor 0 advances per
// vertex, 1 per instance.
void Pointer(GLuint location, GLint size, GLsizei stride, size_t offset, GLuint divisor)
{
    g_gles.enableVertexAttribArray(location);
    g_gles.vertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, stride,
                               reinterpret_cast<const void*>(offset));
    g_gles.vertexAttribDivisor(location, divisor);
}

// GL draws with an incomplete texture as if texturing were off, while GLES samples it as black, so
// the draw must know beforehand. A mipmapping filter, the default included, counts as incomplete
// here.
bool TextureComplete()
{
    const auto found = g_ff->textures.find(g_ff->boundTexture);
    if (found == g_ff->textures.end() || !found->second.hasImage)
        return false;
    const GLint filter = found->second.minFilter;
    return filter == GL_LINEAR || filter == GL_NEAREST;
}

// Each uniform is given its value only when it differs from the one it has.
bool Changed(float* kept, const float* value, size_t count, bool set)
{
    // Until set is true the kept values are uninitialised, so they are not compared. The
    // comparison is by bytes, so 0 and -0 count as different, which costs one extra upload and
    // nothing else.
    if (set && std::memcmp(kept, value, count * sizeof(float)) == 0)
        return false;
    std::memcpy(kept, value, count * sizeof(float));
    return true;
}

// The same for the single integers; the caller sends the value to GLES when this returns true.
bool Changed(int* kept, int value, bool set)
{
    if (set && *kept == value)
        return false;
    *kept = value;
    return true;
}

// Skips a repeated useProgram. It holds only while each switch of program is recorded in
// programInUse, as here and in Link.
void UseProgram(const FfProgram& program)
{
    if (g_ff->programInUse != program.name) {
        g_gles.useProgram(program.name);
        g_ff->programInUse = program.name;
    }
}

void SetUniforms(FfProgram& program)
{
    UseProgram(program);
    // Read here but set by the draw functions, after their last uniform. Setting it in this
    // function would make SetEdgeUniforms compare against values that were never stored on the
    // first draw.
    const bool set = program.valuesSet;
    if (Changed(program.modelviewValue, g_ff->modelview.data(), 16, set))
        g_gles.uniformMatrix4fv(program.modelview, 1, GL_FALSE, program.modelviewValue);
    if (Changed(program.projectionValue, g_ff->projection.data(), 16, set))
        g_gles.uniformMatrix4fv(program.projection, 1, GL_FALSE, program.projectionValue);
    // Worked out anew for each draw, because binding, filter and image may have changed since the
    // last one.
    if (Changed(&program.texturedValue, g_ff->texture2d && TextureComplete(), set))
        g_gles.uniform1i(program.textured, program.texturedValue);
    // The numbers are those the fragment shader tests: 0 when fog is off, 1 linear, 2 exponential,
    // and 3 for the remaining mode.
    int fogMode = 0;
    if (g_ff->fog)
        fogMode = g_ff->fogMode == GL_LINEAR ? 1 : g_ff->fogMode == kGlExp ? 2 : 3;
    if (Changed(&program.fogModeValue, fogMode, set))
        g_gles.uniform1i(program.fogMode, fogMode);
    const float range = g_ff->fogEnd - g_ff->fogStart;
    // The division is done once here instead of per fragment. Start 10 and end 50 give 50 and
    // 0.025, so at distance 20 the fragment keeps (50 - 20) * 0.025 = 0.75 of its colour. An equal
    // start and end would divide by zero, so the factor is then 1.
    const float parameters[4] = {g_ff->fogEnd, range != 0 ? 1 / range : 1, g_ff->fogDensity, 0};
    if (Changed(program.fogParametersValue, parameters, 4, set))
        g_gles.uniform4fv(program.fogParameters, 1, parameters);
    if (Changed(program.fogColourValue, g_ff->fogColour, 4, set))
        g_gles.uniform4fv(program.fogColour, 1, g_ff->fogColour);
}

// The edge program's own uniforms: the viewport's size, the width and the faces culled.
void SetEdgeUniforms(FfProgram& program, int cullMask)
{
    const bool set = program.valuesSet;
    // The shader divides by this size, so a viewport that is empty or not yet set counts as 1.
    const float size[2] = {static_cast<float>(g_ff->viewport[2] > 0 ? g_ff->viewport[2] : 1),
                           static_cast<float>(g_ff->viewport[3] > 0 ? g_ff->viewport[3] : 1)};
    if (Changed(program.viewportSizeValue, size, 2, set))
        g_gles.uniform2f(program.viewportSize, size[0], size[1]);
    // A line narrower than a pixel is widened to one, since a thinner parallelogram could miss the
    // pixel centres and leave gaps.
    const float width = g_ff->lineWidth > 1 ? g_ff->lineWidth : 1;
    if (Changed(&program.lineWidthValue, &width, 1, set))
        g_gles.uniform1f(program.lineWidth, width);
    if (Changed(&program.cullMaskValue, cullMask, set))
        g_gles.uniform1i(program.cullMask, cullMask);
}

// Bits of the faces (1 front, 2 back) that face culling removes now.
int CulledFaces()
{
    // With culling off the chosen face does not matter. A mode that is neither front nor back
    // gives 3, both faces.
    if (!g_ff->cullFace)
        return 0;
    return g_ff->cullFaceMode == GL_FRONT ? 1 : g_ff->cullFaceMode == GL_BACK ? 2 : 3;
}

// Uses the same bits as CulledFaces, so the masks can be combined. With front filled and back in
// lines, kGlFill gives 1 and kGlLine gives 2.
int FacesInMode(GLenum mode)
{
    return (g_ff->polygonFront == mode ? 1 : 0) | (g_ff->polygonBack == mode ? 2 : 0);
}

// GLES's own culling, for the triangles: the faces in cullMask are not drawn.
void CullTriangles(int cullMask)
{
    // GLES's own switch is set afresh before filled triangles are drawn, because FfDrawEdges turns
    // it off. The caller's setting stays in the context and is not touched here.
    if (cullMask == 0) {
        g_gles.disable(GL_CULL_FACE);
        return;
    }
    g_gles.enable(GL_CULL_FACE);
    g_gles.cullFace(cullMask == 1 ? GL_FRONT : cullMask == 2 ? GL_BACK : GL_FRONT_AND_BACK);
}

// Each buffer is made the first time its kind of drawing is needed, so a list drawn only filled
// never uploads edges. A buffer name other than 0 means the data is there; FfEndList puts fresh
// zeros in when it replaces the list.
void UploadList(FfList* list, bool edges)
{
    if (!edges && !list->triangleBuffer) {
        g_gles.genBuffers(1, &list->triangleBuffer);
        g_gles.bindBuffer(GL_ARRAY_BUFFER, list->triangleBuffer);
        g_gles.bufferData(GL_ARRAY_BUFFER, list->triangles.size() * sizeof(FfVertex), list->triangles.data(),
                          GL_STATIC_DRAW);
        FfMakeArrays(list->triangleBuffer, false, &list->triangleArrays);
    }
    if (edges && !list->edgeBuffer) {
        g_gles.genBuffers(1, &list->edgeBuffer);
        g_gles.bindBuffer(GL_ARRAY_BUFFER, list->edgeBuffer);
        g_gles.bufferData(GL_ARRAY_BUFFER, list->edges.size() * sizeof(FfEdge), list->edges.data(),
                          GL_STATIC_DRAW);
        FfMakeArrays(list->edgeBuffer, true, &list->edgeArrays);
    }
}

} // namespace

bool FfPrepare()
{
    if (!g_ff)
        return false;
    // The triangle program's name stands for the success of the whole setup.
    if (g_ff->ready)
        return g_ff->triangleProgram.name != 0;
    // Set before the attempt, so that a failure is reported once and not tried again at each draw.
    g_ff->ready = true;
    const bool linked =
        Link(&g_ff->triangleProgram, kTriangleVertexShader,
             {{kPosition, "position"}, {kTexCoord, "texCoord"}, {kColour, "colour"}}) &&
        Link(&g_ff->edgeProgram, kEdgeVertexShader,
             {{kFromPosition, "fromPosition"}, {kToPosition, "toPosition"}, {kThirdPosition, "thirdPosition"},
              {kFromTexCoord, "fromTexCoord"}, {kToTexCoord, "toTexCoord"}, {kFromColour, "fromColour"},
              {kToColour, "toColour"}, {kCorner, "corner"}});
    if (!linked) {
        // The triangle program may have linked before the edge program failed. Clearing its name
        // makes later calls return false instead of drawing with half of the setup.
        g_ff->triangleProgram.name = 0;
        return false;
    }
    // Pairs of end and side in triangle strip order. The shader moves each side by lineWidth /
    // viewportSize, and a viewport is 2 units across: width 3 in 600 pixels gives 0.005 units,
    // which is 1.5 pixels either way, 3 in all.
    const float corners[8] = {0, -1, 0, 1, 1, -1, 1, 1};
    g_gles.genBuffers(1, &g_ff->cornerBuffer);
    g_gles.bindBuffer(GL_ARRAY_BUFFER, g_ff->cornerBuffer);
    g_gles.bufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    // The stream buffers get their data at each draw; the vertex array objects below need only
    // their names. The edge layout also points at cornerBuffer, which must therefore exist by now.
    g_gles.genBuffers(1, &g_ff->streamTriangles);
    g_gles.genBuffers(1, &g_ff->streamEdges);
    FfMakeArrays(g_ff->streamTriangles, false, &g_ff->streamTriangleArrays);
    FfMakeArrays(g_ff->streamEdges, true, &g_ff->streamEdgeArrays);
    g_gles.activeTexture(GL_TEXTURE0);
    return true;
}

void FfMakeArrays(GLuint buffer, bool edges, GLuint* arrays)
{
    g_gles.genVertexArrays(1, arrays);
    g_gles.bindVertexArray(*arrays);
    g_gles.bindBuffer(GL_ARRAY_BUFFER, buffer);
    if (!edges) {
        constexpr GLsizei stride = sizeof(FfVertex);
        // Offsets follow FfVertex, nine floats or 36 bytes: position at 0, texture coordinate at
        // 12, colour at 20. A field added or moved there is followed through offsetof, but a new
        // component count must be changed here.
        Pointer(kPosition, 3, stride, offsetof(FfVertex, x), 0);
        Pointer(kTexCoord, 2, stride, offsetof(FfVertex, s), 0);
        Pointer(kColour, 4, stride, offsetof(FfVertex, r), 0);
    } else {
        constexpr GLsizei stride = sizeof(FfEdge);
        // Divisor 1 holds these values for a whole instance, so the four corners of a quad see the
        // same edge.
        Pointer(kFromPosition, 3, stride, offsetof(FfEdge, from.x), 1);
        Pointer(kToPosition, 3, stride, offsetof(FfEdge, to.x), 1);
        Pointer(kThirdPosition, 3, stride, offsetof(FfEdge, thirdX), 1);
        Pointer(kFromTexCoord, 2, stride, offsetof(FfEdge, from.s), 1);
        Pointer(kToTexCoord, 2, stride, offsetof(FfEdge, to.s), 1);
        Pointer(kFromColour, 4, stride, offsetof(FfEdge, from.r), 1);
        Pointer(kToColour, 4, stride, offsetof(FfEdge, to.r), 1);
        // Each attribute remembers the buffer bound when it was set, so changing the binding now
        // does not disturb those above. The corners have divisor 0 and run through all four for
        // each edge.
        g_gles.bindBuffer(GL_ARRAY_BUFFER, g_ff->cornerBuffer);
        Pointer(kCorner, 2, 0, 0, 0);
    }
    // Unbound so that later attribute calls cannot change this layout by accident.
    g_gles.bindVertexArray(0);
}

// Leaves culling as it finds it; FfDrawAssembled sets it first. With arrays given, vertices is not
// read and may be null, and count is the number of corners in that buffer.
void FfDrawTriangles(const FfVertex* vertices, size_t count, GLuint arrays, bool vertexColours)
{
    if (count == 0 || !FfPrepare())
        return;
    SetUniforms(g_ff->triangleProgram);
    g_ff->triangleProgram.valuesSet = true;
    if (!arrays) {
        g_gles.bindBuffer(GL_ARRAY_BUFFER, g_ff->streamTriangles);
        // Replaces the whole store at each draw, so the driver can give new memory instead of
        // waiting for an earlier draw that still reads the old.
        g_gles.bufferData(GL_ARRAY_BUFFER, count * sizeof(FfVertex), vertices, GL_STREAM_DRAW);
        arrays = g_ff->streamTriangleArrays;
    }
    g_gles.bindVertexArray(arrays);
    // Whether an array is enabled is stored in the vertex array object, so both cases set it;
    // otherwise the choice of the last draw would remain. With the array off, the shader gets the
    // one constant colour.
    if (vertexColours) {
        g_gles.enableVertexAttribArray(kColour);
    } else {
        g_gles.disableVertexAttribArray(kColour);
        g_gles.vertexAttrib4fv(kColour, g_ff->colour);
    }
    g_gles.drawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
    g_gles.bindVertexArray(0);
}

void FfDrawEdges(const FfEdge* edges, size_t count, GLuint arrays, bool vertexColours)
{
    if (count == 0 || !FfPrepare())
        return;
    FfProgram& program = g_ff->edgeProgram;
    SetUniforms(program);
    // A polygon whose face is filled gets no outline, so its faces are masked along with the
    // culled ones. With front filled, back in lines and no culling, the mask is 1 and only the
    // edges of back faces appear.
    SetEdgeUniforms(program, CulledFaces() | FacesInMode(kGlFill));
    program.valuesSet = true;
    if (!arrays) {
        g_gles.bindBuffer(GL_ARRAY_BUFFER, g_ff->streamEdges);
        g_gles.bufferData(GL_ARRAY_BUFFER, count * sizeof(FfEdge), edges, GL_STREAM_DRAW);
        arrays = g_ff->streamEdgeArrays;
    }
    g_gles.bindVertexArray(arrays);
    // Both ends need the same treatment, or an edge would fade from a recorded colour to the
    // current one.
    for (GLuint location : {kFromColour, kToColour}) {
        if (vertexColours) {
            g_gles.enableVertexAttribArray(location);
        } else {
            g_gles.disableVertexAttribArray(location);
            g_gles.vertexAttrib4fv(location, g_ff->colour);
        }
    }
    // The winding of a widened edge depends on the way the line runs, not on its polygon's facing.
    // GLES would cull some of them at random; the shader has already dropped the unwanted ones.
    g_gles.disable(GL_CULL_FACE);
    // Four strip corners make one edge's quad, so count is given as the number of instances.
    g_gles.drawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(count));
    g_gles.bindVertexArray(0);
}

// Splits the faces by polygon mode and draws at most twice, filled triangles first and edges
// after. A list is drawn in the colour current at the call, not the one recorded at each corner;
// immediate corners keep their own.
void FfDrawAssembled(const std::vector<FfVertex>& triangles, const std::vector<FfEdge>& edges,
                     FfList* list)
{
    if (!FfPrepare())
        return;
    const int culled = CulledFaces();
    // Faces in point mode are drawn as edges too, together with those in line mode.
    const int lineFaces = FacesInMode(kGlLine) | FacesInMode(kGlPoint);
    const int fillFaces = FacesInMode(kGlFill);
    FfList* compiled = list;
    // Skips the draw, and a list's upload, when every filled face is culled.
    if (fillFaces & ~culled) {
        // Faces in line mode are culled here as well, since the edges below draw them. With front
        // filled, back in lines and culling off, this culls the back only.
        CullTriangles(culled | lineFaces);
        if (compiled) {
            UploadList(compiled, false);
            FfDrawTriangles(nullptr, compiled->triangles.size(), compiled->triangleArrays, false);
        } else {
            FfDrawTriangles(triangles.data(), triangles.size(), 0, true);
        }
    }
    // If the back is in lines but also culled, 2 & ~2 is 0 and no edges are uploaded or drawn.
    if (lineFaces & ~culled) {
        if (compiled) {
            UploadList(compiled, true);
            FfDrawEdges(nullptr, compiled->edges.size(), compiled->edgeArrays, false);
        } else {
            FfDrawEdges(edges.data(), edges.size(), 0, true);
        }
    }
}
