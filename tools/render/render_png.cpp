// PNG writing on libpng.
#include "render_png.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace {

// libpng reports errors by jumping back here; only plain data lives across the jump.
bool WriteRows(std::FILE* file, const std::vector<png_bytep>& rows, int width, int height)
{
    // The error and warning callbacks are left null, so libpng prints its own message to stderr
    // and then jumps. If either struct cannot be made, the destroy call below copes with a null
    // png and frees whatever exists.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // This must be armed before the first call that can fail. An error in any libpng call below
    // returns here a second time with a nonzero value, and both structs are freed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, Z_BEST_SPEED);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool WriteRgbPng(const std::string& path, const uint8_t* rgb, int width, int height, bool bottomUp)
{
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        // With height 4 and bottomUp, output row 0 takes source row 3 and row 3 takes row 0. The
        // table holds pointers into rgb, not copies.
        const int source = bottomUp ? height - 1 - y : y;
        rows[static_cast<size_t>(y)] = const_cast<png_bytep>(rgb + static_cast<size_t>(source) * width * 3);
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool written = WriteRows(file, rows, width, height);
    // fclose comes first in the expression so the file is closed even after a failed write. It
    // also flushes, so a full disk may show only here.
    written = std::fclose(file) == 0 && written;
    if (!written)
        std::remove(path.c_str());
    return written;
}
