// Whole-file text through the standard streams: the file read into a heap buffer.
#include "text_file.h"

#include <cstdio>
#include <cstdlib>

// Measures the file by seeking to its end, then reads it into one heap buffer that CloseTextFile
// frees. A stream that cannot seek is refused.
bool OpenTextFile(const char* fileName, TextFile* file)
{
    std::FILE* stream = std::fopen(fileName, "rb");
    if (!stream)
        return false;
    long size = std::fseek(stream, 0, SEEK_END) == 0 ? std::ftell(stream) : -1;
    char* buffer = nullptr;
    size_t length = 0;
    // An empty file still asks for one byte, so a null buffer can only mean failure.
    if (size >= 0 && std::fseek(stream, 0, SEEK_SET) == 0)
        buffer = static_cast<char*>(std::malloc(size > 0 ? static_cast<size_t>(size) : 1));
    if (buffer) {
        // length is the count really read, which may be below size.
        length = std::fread(buffer, 1, static_cast<size_t>(size), stream);
        if (std::ferror(stream)) {
            std::free(buffer);
            buffer = nullptr;
        }
    }
    std::fclose(stream);
    if (!buffer)
        return false;
    *file = {buffer, length, buffer, 0};
    return true;
}

void CloseTextFile(TextFile* file)
{
    std::free(file->storage);
    *file = {};
}
