// Whole-file text on POSIX: regular files are mapped (no copy, no fresh pages), other
// files are read into a heap buffer.
#include "text_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// Gives the whole file as one block of bytes, mapped where possible and read into a growing heap
// buffer otherwise. OpenTextFile tries the mapping first and falls back to ReadStream. storageSize
// carries the choice to CloseTextFile: non-zero means a mapping to unmap, zero a buffer to free.
bool MapRegularFile(int descriptor, size_t size, TextFile* file)
{
    void* mapping = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
    if (mapping == MAP_FAILED)
        return false;
    madvise(mapping, size, MADV_SEQUENTIAL);
    *file = {static_cast<const char*>(mapping), size, mapping, size};
    return true;
}

bool ReadStream(int descriptor, TextFile* file)
{
    size_t capacity = 1 << 16, length = 0;
    char* buffer = static_cast<char*>(std::malloc(capacity));
    for (;;) {
        if (!buffer)
            return false;
        ssize_t got = read(descriptor, buffer + length, capacity - length);
        if (got < 0) {
            std::free(buffer);
            return false;
        }
        if (got == 0)
            break;
        length += static_cast<size_t>(got);
        // A full buffer must grow before the next read: a request for zero bytes would return 0
        // and pass for end of file.
        if (length == capacity) {
            // When this fails the old block is still owned here, so it is freed, and the null
            // buffer ends the loop at its top.
            char* grown = static_cast<char*>(std::realloc(buffer, capacity *= 2));
            if (!grown)
                std::free(buffer);
            buffer = grown;
        }
    }
    *file = {buffer, length, buffer, 0};
    return true;
}

} // namespace

bool OpenTextFile(const char* fileName, TextFile* file)
{
    int descriptor = open(fileName, O_RDONLY);
    if (descriptor < 0)
        return false;
    struct stat status;
    bool opened = false;
    if (fstat(descriptor, &status) == 0 && !S_ISDIR(status.st_mode)) {
        bool mappable = S_ISREG(status.st_mode) && status.st_size > 0;
        opened = (mappable && MapRegularFile(descriptor, static_cast<size_t>(status.st_size), file)) ||
                 ReadStream(descriptor, file);
    }
    // A mapping outlives its descriptor, so closing is right on both paths.
    close(descriptor);
    return opened;
}

void CloseTextFile(TextFile* file)
{
    if (file->storageSize > 0)
        munmap(file->storage, file->storageSize);
    else
        std::free(file->storage);
    *file = {};
}
