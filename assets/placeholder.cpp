// Stand-ins until the real decoder, loaders, mesh reader and resources land.
#include "assets.h"

#include <cstdio>

// Defines the texture and list names, which start at zero and get no GL objects here, and sets
// fixed state on the current GL context.
GLuint g_texSmall[3];
GLuint g_texScene1;
GLuint g_texShared;
GLuint g_texSet2[8];
GLuint g_texSet3[9];
GLuint g_texSet4[7];
GLuint g_texSet5[10];
GLuint g_texSet6[7];
GLuint g_texSet7[5];
GLuint g_texSet8[6];
GLuint g_listAse1, g_listAse2, g_listAse3, g_listAse4, g_listAse5, g_listAse6;
GLuint g_listCube;

void InitRenderResources(int32_t width, int32_t height)
{
    // Rows are taken as unpadded: at the default alignment of 4, a 5-pixel RGB row of 15 bytes
    // would be stepped over as 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glEnable(GL_TEXTURE_2D);
    glClearColor(1, 1, 1, 0);
    glClearDepth(1.0);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
}
