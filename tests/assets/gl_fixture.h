// Test fixture for the GL side of the assets: a headless asset folder and start-up's own
// first steps (meshes, window, render resources) with every GL call recorded, and the
// GL feedback of a list.
#pragma once

#include "assets.h"
#include "gl_record.h"
#include "test_support.h"

#include <vector>

class ShowWindowTest : public HeadlessShowTest {
protected:
    // Runs start-up as far as the hidden show window (OpenShowWindow): the meshes read
    // as start-up reads them, WM_CREATE made the GL context current and called
    // InitRenderResources. The GL calls made on the way are kept in creationCalls.
    void CreateShowWindow();

    std::vector<GlCall> creationCalls;
};

struct FeedbackVertex {
    float x, y, z; // window coordinates
    float s, t;    // texture coordinates
};

struct FeedbackPrimitive {
    std::vector<FeedbackVertex> vertices; // a polygon's corners, or a line's two ends
};

std::vector<FeedbackPrimitive> FeedbackOfList(GLuint list, GLenum polygonMode);
// What calling the list draws in the real GL, through GL feedback with an orthographic
// view of the box from -8 to 8 on every axis onto the 640x480 viewport
// (x_w = 40 (x + 8), y_w = 30 (y + 8), z_w = (8 - z) / 16), culling off and the polygon
// mode given. The projection, modelview and polygon mode are restored afterwards.

FeedbackVertex ExpectedFeedback(float x, float y, float z, float s, float t);
// The feedback vertex for an object-space corner under that view.
