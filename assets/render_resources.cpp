// The GL objects of the show, created once inside window creation: the 57 textures
// from the archive, the six mesh lists and the cube list, and the initial GL state.
#include "asset_folder.h"
#include "assets.h"
#include "show_output.h"

#include <GL/glu.h>

#include <iterator>
#include <string>

GLuint g_listAse1, g_listAse2, g_listAse3, g_listAse4, g_listAse5, g_listAse6;
GLuint g_listCube;

namespace {

// The texture slots in the order of their glGenTextures calls.
struct TextureSlots {
    GLuint* names;
    int count;
};

const TextureSlots kTextureSlots[] = {
    {g_texSmall, 3}, {&g_texScene1, 1}, {&g_texShared, 1}, {g_texSet2, 8}, {g_texSet3, 9},
    {g_texSet4, 7},  {g_texSet5, 10},   {g_texSet6, 7},    {g_texSet7, 5}, {g_texSet8, 6},
};

// The mesh lists in the order they are compiled.
struct MeshList {
    GLuint* list;
    const Mesh* mesh;
};

const MeshList kMeshLists[] = {
    {&g_listAse2, &g_meshAse2}, {&g_listAse6, &g_meshAse6}, {&g_listAse4, &g_meshAse4},
    {&g_listAse3, &g_meshAse3}, {&g_listAse1, &g_meshAse1}, {&g_listAse5, &g_meshAse5},
};

// The cube of half-size 6: six counter-clockwise quads, each corner (s, t, x, y, z).
const GLfloat kCubeCorners[24][5] = {
    {0, 0, -6, -6, 6},  {1, 0, 6, -6, 6},   {1, 1, 6, 6, 6},    {0, 1, -6, 6, 6},
    {1, 0, -6, -6, -6}, {1, 1, -6, 6, -6},  {0, 1, 6, 6, -6},   {0, 0, 6, -6, -6},
    {0, 1, -6, 6, -6},  {0, 0, -6, 6, 6},   {1, 0, 6, 6, 6},    {1, 1, 6, 6, -6},
    {1, 1, -6, -6, -6}, {0, 1, 6, -6, -6},  {0, 0, 6, -6, 6},   {1, 0, -6, -6, 6},
    {1, 0, 6, -6, -6},  {1, 1, 6, 6, -6},   {0, 1, 6, 6, 6},    {0, 0, 6, -6, 6},
    {0, 0, -6, -6, -6}, {1, 0, -6, -6, 6},  {1, 1, -6, 6, 6},   {0, 1, -6, 6, -6},
};

void GenerateTextureNames()
{
    for (const TextureSlots& slots : kTextureSlots)
        glGenTextures(slots.count, slots.names);
}

// Every texture of the table from "data" in the asset folder; a texture that fails to load keeps its name
// without an image.
void LoadTextures()
{
    const std::string archive = AssetPath(kDataFileName);
    const char* const dataFile = archive.c_str();
    for (const TextureTableEntry& e : g_textureTable) {
        const GLuint texture = *e.slot;
        if (e.kind == TextureKind::Rgb)
            LoadPackedTextureRgb(dataFile, e.colourOffset, e.colourLength, e.width,
                                 e.height, texture, GL_LINEAR, GL_LINEAR);
        else if (e.kind == TextureKind::GreenKey)
            LoadPackedTextureGreenKey(dataFile, e.colourOffset, e.colourLength, e.width,
                                      e.height, e.alphaOffset, e.alphaLength, texture,
                                      GL_LINEAR, GL_LINEAR);
        else
            LoadPackedTextureWhiteKey(dataFile, e.colourOffset, e.colourLength, e.width,
                                      e.height, e.alphaOffset, e.alphaLength, texture,
                                      GL_LINEAR, GL_LINEAR);
    }
}

void SetInitialState()
{
    glEnable(GL_TEXTURE_2D);
    glCullFace(GL_BACK);
    glClearColor(1, 1, 1, 0);
    glClearDepth(1.0);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
}

// 100 degrees with the integer aspect width / height (640 x 480 gives exactly 1).
void SetProjection(int32_t width, int32_t height)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(100.0, static_cast<double>(width / (height > 0 ? height : 1)),
                   static_cast<double>(0.1f), 100.0);
    glMatrixMode(GL_MODELVIEW);
}

// The mesh's triangles copied into a list: positions and texture coordinates only.
void CompileMeshList(GLuint* list, const Mesh& mesh)
{
    *list = glGenLists(1);
    glNewList(*list, GL_COMPILE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, mesh.vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, mesh.texCoords);
    glDrawElements(GL_TRIANGLES, mesh.faceCount * 3, GL_UNSIGNED_INT, mesh.faces);
    glEndList();
    // Drawn from arrays, its corners leave the current texture coordinate as it was
    // (GL leaves it undefined after arrays; Mesa keeps it).
    NoteListEnd(*list, false, 0.0f, 0.0f);
}

void CompileCubeList()
{
    g_listCube = glGenLists(1);
    glNewList(g_listCube, GL_COMPILE);
    glBegin(GL_QUADS);
    for (const GLfloat* corner : kCubeCorners) {
        glTexCoord2f(corner[0], corner[1]);
        glVertex3f(corner[2], corner[3], corner[4]);
    }
    glEnd();
    glEndList();
    // Drawn corner by corner, it leaves the current texture coordinate at its last.
    const GLfloat* last = kCubeCorners[std::size(kCubeCorners) - 1];
    NoteListEnd(g_listCube, true, last[0], last[1]);
}

} // namespace

void InitRenderResources(int32_t width, int32_t height)
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GenerateTextureNames();
    LoadTextures();
    SetInitialState();
    SetProjection(width, height);
    glBindTexture(GL_TEXTURE_2D, g_texSmall[0]);
    for (const MeshList& meshList : kMeshLists)
        CompileMeshList(meshList.list, *meshList.mesh);
    CompileCubeList();
}
