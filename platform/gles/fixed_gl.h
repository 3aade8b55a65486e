// The show's GL 1.1 and GLU subset drawn with GLES 3 / WebGL 2: the layer's contexts
// and its calls by name. A program links either gl11_entry.cpp, which gives the calls
// their GL names (the show then draws through the layer), or a recorder that passes
// the show's calls on through FfEntry.
//
// What the layer draws, as GL 1.1 would: immediate mode (GL_TRIANGLES,
// GL_TRIANGLE_STRIP, GL_QUADS) with texture coordinates and colours; display lists
// compiled once into buffers and replayed (they hold geometry: glBegin/glEnd and
// glDrawElements over the client vertex and texture-coordinate arrays, with the array
// contents copied when compiled); the model-view and projection matrices with
// glLoadIdentity, glTranslatef, glRotatef, glScalef and gluPerspective; fog in the
// linear, exponential and squared exponential modes, computed per fragment from the
// eye-space depth; GL_TEXTURE_2D with the GL_MODULATE environment (an incomplete
// texture draws untextured); blending, depth test, face culling, scissor;
// glPolygonMode(GL_FRONT_AND_BACK, GL_LINE) as the polygons' own edges (a quad's four,
// never a diagonal), culled by the polygon's facing; lines of any width as
// parallelograms widened along the minor axis of the window, clipped at the near
// plane; glReadPixels as GL_RGB or GL_RGBA bytes; the state queries glIsEnabled,
// glGetIntegerv and glGetFloatv for the state it keeps. Anything else is ignored, said
// once on stderr.
#pragma once

struct FfContext;

FfContext* FfCreateContext();
// A new context with GL 1.1's defaults, for one GLES context. Its GLES objects
// (shaders, buffers) are made the first time it is current.
void FfMakeCurrent(FfContext* context);
// The context the calls go to from now on (its GLES context must be current), or none
// (nullptr): calls with no context current are ignored.
void FfDestroyContext(FfContext* context);
// Forgets a context and what it kept; its GLES objects go with its GLES context.
void* FfEntry(const char* glName);
// The layer's own call for a GL or GLU name ("glRotatef", "gluPerspective"), with the
// GL signature; nullptr for a name the layer does not provide.
