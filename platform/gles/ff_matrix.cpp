// The layer's two matrices: the calls that replace or multiply the current one, and
// gluPerspective, computed as GLU computes it.
#include "ff_internal.h"

#include <cmath>

namespace {

// The pointer goes straight into the context, so writing through it changes the matrix the next
// draw uses. It is null without a context, which callers test.
FfMatrix* Current()
{
    if (!g_ff)
        return nullptr;
    return g_ff->matrixMode == kGlProjection ? &g_ff->projection : &g_ff->modelview;
}

// The current matrix times m, as every GL transform call multiplies it.
void MultiplyCurrent(const FfMatrix& m)
{
    if (FfMatrix* current = Current())
        *current = FfMultiply(*current, m);
}

} // namespace

FfMatrix FfIdentity()
{
    return FfMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// The element at a row and column is at column * 4 + row. The product is built in its own matrix,
// so an argument may be the one the caller then overwrites, as in MultiplyCurrent.
FfMatrix FfMultiply(const FfMatrix& left, const FfMatrix& right)
{
    FfMatrix product;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += left[k * 4 + row] * right[column * 4 + k];
            product[column * 4 + row] = sum;
        }
    }
    return product;
}

void FfMatrixMode(GLenum mode)
{
    if (!g_ff)
        return;
    if (mode != kGlModelview && mode != kGlProjection) {
        FfUnsupported("a matrix mode other than GL_MODELVIEW and GL_PROJECTION");
        return;
    }
    g_ff->matrixMode = mode;
}

void FfLoadIdentity()
{
    if (FfMatrix* current = Current())
        *current = FfIdentity();
}

// The offset goes in the fourth column. Since the current matrix is on the left, the transform
// issued last is applied to a vertex first.
void FfTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    FfMatrix m = FfIdentity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    MultiplyCurrent(m);
}

void FfScalef(GLfloat x, GLfloat y, GLfloat z)
{
    FfMatrix m = FfIdentity();
    m[0] = x;
    m[5] = y;
    m[10] = z;
    MultiplyCurrent(m);
}

void FfRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    // An axis of no length has no direction to divide out, so the matrix is left alone.
    if (length == 0)
        return;
    x /= length;
    y /= length;
    z /= length;
    const double radians = angle * 3.14159265358979323846 / 180.0;
    const auto s = static_cast<float>(std::sin(radians));
    const auto c = static_cast<float>(std::cos(radians));
    const float k = 1 - c;
    // Written a column to a line. For 90 degrees about (0, 0, 2), z becomes 1, s = 1 and c = 0, so
    // the first column is (0, 1, 0): x turns to y. The formula holds only for a unit axis.
    const FfMatrix m = {x * x * k + c,     y * x * k + z * s, x * z * k - y * s, 0,
                        x * y * k - z * s, y * y * k + c,     y * z * k + x * s, 0,
                        x * z * k + y * s, y * z * k - x * s, z * z * k + c,     0,
                        0,                 0,                 0,                 1};
    MultiplyCurrent(m);
}

void FfPerspective(double fovy, double aspect, double zNear, double zFar)
{
    const double radians = fovy / 2 * 3.14159265358979323846 / 180;
    const double depth = zFar - zNear;
    const double sine = std::sin(radians);
    // These would divide by zero below; the current matrix then stays unchanged.
    if (depth == 0 || sine == 0 || aspect == 0)
        return;
    const double cotangent = std::cos(radians) / sine;
    FfMatrix m = FfIdentity();
    m[0] = static_cast<float>(cotangent / aspect);
    m[5] = static_cast<float>(cotangent);
    // With zNear 1 and zFar 3 this is -2 and m[14] is -3. Since m[11] makes w equal -z, z = -1
    // gives -1 / 1 = -1 and z = -3 gives 3 / 3 = 1, the two ends of the depth range.
    m[10] = static_cast<float>(-(zFar + zNear) / depth);
    m[11] = -1;
    m[14] = static_cast<float>(-2 * zNear * zFar / depth);
    m[15] = 0;
    MultiplyCurrent(m);
}
