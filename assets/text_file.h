// A whole file's bytes held read-only in memory, for readers that parse in place.
#pragma once

#include <cstddef>

struct TextFile {
    const char* data;
    size_t length;
    void* storage;      // what the backing keeps for the bytes (a mapping or a buffer)
    size_t storageSize;
};

bool OpenTextFile(const char* fileName, TextFile* file);
// The file's bytes at file->data (length bytes); false when it cannot be opened or
// read, with nothing held.
void CloseTextFile(TextFile* file);
// Releases what OpenTextFile holds and zeroes *file.
