// Sample-exact music for the renderer's WAV and video export.
#include "render_audio.h"

#include "mp3.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Decodes spans of MP3 music into interleaved 16-bit samples and writes such samples out as WAV. A
// reader goes from OpenMusic through ReadMusic to CloseMusic, and its nextSample decides whether a
// read has to seek first. A WavFile goes through WavCreate, WavAppend and WavFinish, with
// dataBytes growing on the way, so that a real file's header can be written again at the end with
// the final sizes. Write errors pass through Failed, which leaves in systemError what WavFailure
// later puts into words.
void PutLe(uint8_t* at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Keeps the first failure's errno; false.
bool Failed(WavFile* wav)
{
    // A short write may leave errno at 0; EIO stands in then, because 0 in systemError means that
    // nothing has failed.
    if (wav->systemError == 0)
        wav->systemError = errno != 0 ? errno : EIO;
    return false;
}

// The 44-byte header of a PCM WAV file with dataBytes of samples.
void BuildWavHeader(uint8_t* header, uint32_t sampleRate, int channels, uint64_t dataBytes)
{
    // The size fields have 32 bits and the RIFF size is data + 36, so data stops at 4294967259,
    // which makes the RIFF size exactly 4294967295 instead of wrapping round.
    const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(dataBytes, 0xFFFFFFFFu - 36));
    const uint32_t blockAlign = static_cast<uint32_t>(channels) * 2;
    std::memcpy(header, "RIFF", 4);
    PutLe(header + 4, 36 + data, 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutLe(header + 16, 16, 4);
    PutLe(header + 20, 1, 2); // PCM
    PutLe(header + 22, static_cast<uint32_t>(channels), 2);
    PutLe(header + 24, sampleRate, 4);
    // Bytes per second: 44100 Hz stereo has a blockAlign of 4, which gives 176400.
    PutLe(header + 28, sampleRate * blockAlign, 4);
    PutLe(header + 32, blockAlign, 2);
    PutLe(header + 34, 16, 2);
    std::memcpy(header + 36, "data", 4);
    PutLe(header + 40, data, 4);
}

} // namespace

bool ProbeMusic(const std::string& path, MusicFormat* format, int* channels)
{
    Mp3Stream* stream = Mp3Open(path.c_str(), nullptr);
    *format = kShowMusicFormat;
    *channels = 2;
    // The defaults are already stored, so the caller has a usable format even on false.
    if (!stream)
        return false;
    *format = MusicFormat{static_cast<uint32_t>(Mp3SampleRate(stream)), Mp3FrameBytes(stream)};
    *channels = Mp3Channels(stream);
    Mp3Close(stream);
    return true;
}

MusicReader OpenMusic(const std::string& path)
{
    MusicReader reader = {Mp3Open(path.c_str(), nullptr), kShowMusicFormat, 2, 0};
    if (reader.stream) {
        reader.format = MusicFormat{static_cast<uint32_t>(Mp3SampleRate(reader.stream)),
                                    Mp3FrameBytes(reader.stream)};
        reader.channels = Mp3Channels(reader.stream);
    }
    return reader;
}

void ReadMusic(MusicReader* reader, uint64_t fromSample, uint64_t toSample, std::vector<int16_t>* pcm)
{
    const size_t channels = static_cast<size_t>(reader->channels);
    const uint64_t frames = toSample > fromSample ? toSample - fromSample : 0;
    pcm->assign(static_cast<size_t>(frames) * channels, 0);
    if (!reader->stream || frames == 0)
        return;
    // Reading [0, 1000) and then [1000, 2000) needs no seek; going back to 500 does.
    if (reader->nextSample != fromSample)
        Mp3SeekFrame(reader->stream, static_cast<int64_t>(fromSample));
    const size_t wanted = pcm->size() * sizeof(int16_t);
    size_t got = 0;
    // One call may return fewer bytes than asked for, so reading goes on until the span is full or
    // nothing more comes.
    while (got < wanted) {
        const size_t read = Mp3Read(reader->stream, reinterpret_cast<uint8_t*>(pcm->data()) + got, wanted - got);
        if (read == 0)
            break; // past the end: the rest stays silent
        got += read;
    }
    // Set to the end of the span even after a short read, so the following span still counts as
    // reading straight on.
    reader->nextSample = toSample;
}

void CloseMusic(MusicReader* reader)
{
    Mp3Close(reader->stream);
    reader->stream = nullptr;
}

bool WavCreate(WavFile* wav, const std::string& path, uint32_t sampleRate, int channels,
               uint64_t expectedDataBytes)
{
    const bool toStdout = path == "-";
    *wav = WavFile{toStdout ? stdout : std::fopen(path.c_str(), "wb"), sampleRate, channels, 0, 0};
    if (!wav->file)
        return Failed(wav);
    uint8_t header[44];
    BuildWavHeader(header, sampleRate, channels, toStdout ? expectedDataBytes : 0);
    return std::fwrite(header, 1, sizeof header, wav->file) == sizeof header || Failed(wav);
}

bool WavAppend(WavFile* wav, const std::vector<int16_t>& pcm)
{
    const size_t bytes = pcm.size() * sizeof(int16_t);
    wav->dataBytes += bytes;
    return std::fwrite(pcm.data(), 1, bytes, wav->file) == bytes || Failed(wav);
}

bool WavFinish(WavFile* wav)
{
    if (!wav->file)
        return false;
    uint8_t header[44];
    BuildWavHeader(header, wav->sampleRate, wav->channels, wav->dataBytes);
    // Standard output is left where it stands: its header carries the planned sizes.
    if (wav->file == stdout) {
        wav->file = nullptr;
        return std::fflush(stdout) == 0 || Failed(wav);
    }
    bool ok = (std::fseek(wav->file, 0, SEEK_SET) == 0 &&
               std::fwrite(header, 1, sizeof header, wav->file) == sizeof header) || Failed(wav);
    // The close comes before "&& ok" so that it runs even when rewriting the header failed; it
    // also flushes buffered data and can itself report a full disk.
    ok = (std::fclose(wav->file) == 0 || Failed(wav)) && ok;
    wav->file = nullptr;
    return ok;
}

std::string WavFailure(const WavFile& wav)
{
    return std::strerror(wav.systemError != 0 ? wav.systemError : EIO);
}
