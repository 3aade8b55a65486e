// Helpers for the project's tests.
//
// Files: MakeTempFolder / RemoveFolder for scratch space, WriteTextFile and
// ReadWholeFile for small fixtures.
//
// Music: WriteTestMp3 makes a small real MP3 (a sine tone encoded with LAME, with the
// info frame that carries the encoder delay), so tests of anything that opens
// "qnd.mp3" use a genuine file; TestTone gives the exact PCM that was encoded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TestMp3Options {
    int sampleRate = 44100;
    int channels = 2;
    double seconds = 1.0;
    double frequency = 440.0;
    double amplitude = 8000.0; // peak of the 16-bit tone
};

std::vector<int16_t> TestTone(const TestMp3Options& options);
// The interleaved 16-bit PCM WriteTestMp3 encodes: the same tone on every channel,
// seconds x sampleRate sample frames.
bool WriteTestMp3(const std::string& path, const TestMp3Options& options = {});
// Encodes TestTone(options) as a CBR 128 kbit/s MP3 at path; false on any failure.

std::string MakeTempFolder(const std::string& tag);
// A new empty folder under the system's temporary directory, named after tag; "" on
// failure. The caller removes it with RemoveFolder.
void RemoveFolder(const std::string& folder);
// Deletes the folder and everything in it; errors are ignored.
bool WriteTextFile(const std::string& path, const std::string& text);
// Writes text (any bytes) to path, replacing it; false on failure.
std::string ReadWholeFile(const std::string& path);
// The file's bytes, or "" when it cannot be read.
