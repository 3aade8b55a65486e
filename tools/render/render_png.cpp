// PNG writing on libpng.
#include "render_png.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Shared by all writes and read without a lock, so set it before other threads start writing
// files.
bool g_pngMessages;

// What went wrong while one file was written: the first system error, libpng's words.
struct WriteState {
    std::FILE* file;
    int systemError;
    char library[200];
};

// libpng requires that an error handler does not return, so this one jumps to the setjmp in
// WriteRows. The first message is kept for WriteRgbPng to report.
void OnPngError(png_structp png, png_const_charp message)
{
    WriteState* state = static_cast<WriteState*>(png_get_error_ptr(png));
    if (state->library[0] == '\0')
        std::snprintf(state->library, sizeof state->library, "%s", message);
    if (g_pngMessages)
        std::fprintf(stderr, "libpng error: %s\n", message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp message)
{
    if (g_pngMessages)
        std::fprintf(stderr, "libpng warning: %s\n", message);
}

void WriteData(png_structp png, png_bytep data, size_t length)
{
    WriteState* state = static_cast<WriteState*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, state->file) != length) {
        // errno is saved at once, before later library calls can change it.
        if (state->systemError == 0)
            state->systemError = errno;
        png_error(png, "Write Error");
    }
}

// Nothing to do, since fclose flushes the file. A null callback would not do: libpng's default
// flush treats the io pointer as a FILE*, and here it is a WriteState.
void FlushData(png_structp) {}

// libpng reports errors by jumping back here; only plain data lives across the jump.
bool WriteRows(WriteState* state, const std::vector<png_bytep>& rows, int width, int height)
{
    // The same state serves as error pointer here and as io pointer in png_set_write_fn, so both
    // kinds of callback reach it.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Reached a second time, with a nonzero value, when OnPngError jumps. Both pointers were set
    // before setjmp and are not changed after it, so they are still valid to destroy.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, state, WriteData, FlushData);
    png_set_compression_level(png, Z_BEST_SPEED);
    // One fixed filter spares libpng from trying several on every row.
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

bool WriteRgbTga(const std::string& path, const uint8_t* rgbBottomUp, int width, int height, std::string* why)
{
    // Sizes are stored low byte first in 16 bits, so neither side may exceed 65535: a width of 640
    // is written as 0x80, 0x02. The final 0 marks the rows as bottom first, which is why they need
    // no reordering.
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                static_cast<uint8_t>(width & 0xFF), static_cast<uint8_t>(width >> 8),
                                static_cast<uint8_t>(height & 0xFF), static_cast<uint8_t>(height >> 8), 24, 0};
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        *why = std::strerror(errno);
        return false;
    }
    // TGA keeps its pixels blue first.
    std::vector<uint8_t> bgr(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < bgr.size(); i += 3) {
        bgr[i] = rgbBottomUp[i + 2];
        bgr[i + 1] = rgbBottomUp[i + 1];
        bgr[i + 2] = rgbBottomUp[i];
    }
    bool written = std::fwrite(header, 1, sizeof header, file) == sizeof header &&
                   std::fwrite(bgr.data(), 1, bgr.size(), file) == bgr.size();
    // Read before fclose, which may change errno.
    int error = written ? 0 : errno;
    // Buffered data may reach the disk only now, so a full disk can first show up here.
    if (std::fclose(file) != 0 && error == 0)
        error = errno;
    if (written && error == 0)
        return true;
    // A partial file is removed. If the failed call left no error number, EIO stands in so that
    // the reason is not "Success".
    std::remove(path.c_str());
    *why = std::strerror(error != 0 ? error : EIO);
    return false;
}

void SetPngMessages(bool shown)
{
    g_pngMessages = shown;
}

bool WriteRgbPng(const std::string& path, const uint8_t* rgb, int width, int height, bool bottomUp,
                 std::string* why)
{
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        // Flipping only reorders row pointers and copies no pixels: with height 3, output row 0
        // points to source row 2.
        const int source = bottomUp ? height - 1 - y : y;
        rows[static_cast<size_t>(y)] = const_cast<png_bytep>(rgb + static_cast<size_t>(source) * width * 3);
    }
    WriteState state = {std::fopen(path.c_str(), "wb"), 0, {}};
    if (!state.file) {
        if (why)
            *why = std::strerror(errno);
        return false;
    }
    bool written = WriteRows(&state, rows, width, height);
    // The close runs whether or not WriteRows succeeded, and its failure turns a finished write
    // into a failed one.
    if (std::fclose(state.file) != 0) {
        if (state.systemError == 0)
            state.systemError = errno;
        written = false;
    }
    // The system error comes first because libpng would only say "Write Error" for it. The file is
    // already closed when it is removed.
    if (!written) {
        std::remove(path.c_str());
        if (why)
            *why = state.systemError != 0 ? std::strerror(state.systemError)
                                          : std::string("libpng: ") + (state.library[0] ? state.library : "failed");
    }
    return written;
}
