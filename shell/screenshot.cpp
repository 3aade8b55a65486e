// The screenshot: the whole window as an uncompressed 24-bit TGA.
#include "screenshot.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Reports the first failure to write a screenshot; holding the key would otherwise
// print one line per frame.
void ReportWriteFailure(const char* fileName)
{
    static bool reported = false;
    if (!reported) {
        std::fprintf(stderr, "vorlak: cannot write %s\n", fileName);
        reported = true;
    }
}

} // namespace

void SwapRedBlue(uint8_t* pixels, int32_t pixelCount)
{
    for (int32_t i = 0; i < pixelCount; ++i) {
        uint8_t* pixel = pixels + static_cast<size_t>(i) * 3;
        const uint8_t red = pixel[0];
        pixel[0] = pixel[2];
        pixel[2] = red;
    }
}

int WriteTga(const char* fileName, uint8_t* pixels, int32_t width, int32_t height)
{
    static const uint8_t kHeaderStart[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const uint8_t header[6] = {
        static_cast<uint8_t>(width & 0xFF),  static_cast<uint8_t>(width >> 8),
        static_cast<uint8_t>(height & 0xFF), static_cast<uint8_t>(height >> 8),
        24, 0};
    const size_t pixelBytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    SwapRedBlue(pixels, width * height);

    // Written beside the target and renamed over it, so a good file is never truncated.
    const std::string partName = std::string(fileName) + ".part";
    std::FILE* file = std::fopen(partName.c_str(), "w+b");
    if (!file) {
        ReportWriteFailure(fileName);
        return 0;
    }
    bool written = std::fwrite(kHeaderStart, 1, sizeof kHeaderStart, file) == sizeof kHeaderStart &&
                   std::fwrite(header, 1, sizeof header, file) == sizeof header &&
                   std::fwrite(pixels, 1, pixelBytes, file) == pixelBytes;
    written = (std::fclose(file) == 0) && written;
    // Where renaming cannot replace a file (Windows), the old shot is removed first.
    bool renamed = written && std::rename(partName.c_str(), fileName) == 0;
    if (written && !renamed) {
        std::remove(fileName);
        renamed = std::rename(partName.c_str(), fileName) == 0;
    }
    if (!renamed) {
        std::remove(partName.c_str());
        ReportWriteFailure(fileName);
        return 0;
    }
    return 1;
}

int SaveScreenshot(const char* fileName, int32_t width, int32_t height)
{
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(size));
    if (!buffer)
        return 0;
    // The default pack alignment of 4 leaves no row padding at 640 * 3 bytes.
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, buffer);
    WriteTga(fileName, buffer, width, height);
    std::free(buffer);
    return 1;
}
