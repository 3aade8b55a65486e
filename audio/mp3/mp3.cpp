// MP3 decoding on libmpg123: gapless, 16-bit signed output in the file's own format.
#include "mp3.h"

#include <mpg123.h>

#include <fcntl.h>
#include <unistd.h>

#include <mutex>

// Turns an MP3 file into 16-bit PCM by driving one libmpg123 handle over a descriptor that the
// stream owns. Mp3Open fixes the rate and channel count that the size helpers later rely on, and
// Mp3Read pulls PCM until it sets the ended flag, which only a successful Mp3SeekFrame clears.
// Nothing here locks a stream, so callers must not use one from two threads at once.
struct Mp3Stream {
    mpg123_handle* handle;
    int fd;
    long rate;
    int channels;
    bool ended;
};

namespace {

// libmpg123 wants one process-wide initialisation before the first handle.
bool InitDecoderLibrary()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = mpg123_init() == MPG123_OK; });
    return ready;
}

void SetError(Mp3Error* error, Mp3Error value)
{
    if (error)
        *error = value;
}

// Gapless decoding, no printing, one format for the whole file, 16-bit signed at the
// file's own rate and channel count (no resampling, no channel mixing).
bool ConfigureDecoder(mpg123_handle* handle)
{
    const long flags = MPG123_GAPLESS | MPG123_QUIET | MPG123_NO_FRANKENSTEIN;
    if (mpg123_param(handle, MPG123_ADD_FLAGS, flags, 0.0) != MPG123_OK)
        return false;
    if (mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0.0) != MPG123_OK)
        return false;
    // Clears the formats the handle accepts by default, so that only the 16-bit ones added below
    // remain.
    if (mpg123_format_none(handle) != MPG123_OK)
        return false;
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) {
        if (mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16) !=
            MPG123_OK)
            return false;
    }
    return true;
}

bool ReadFormat(Mp3Stream* stream)
{
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    // Asking for the format makes the decoder read on to the first audio frame, so a file without
    // one fails here.
    if (mpg123_getformat(stream->handle, &rate, &channels, &encoding) != MPG123_OK)
        return false;
    if (encoding != MPG123_ENC_SIGNED_16 || rate <= 0 || (channels != 1 && channels != 2))
        return false;
    stream->rate = rate;
    stream->channels = channels;
    return true;
}

} // namespace

Mp3Stream* Mp3Open(const char* path, Mp3Error* error)
{
    // Set in advance for the early returns that name no other reason: library initialisation,
    // handle creation and configuration.
    SetError(error, kMp3ErrorMemory);
    if (!InitDecoderLibrary())
        return nullptr;
    const int fd = path ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0) {
        SetError(error, kMp3ErrorFileOpen);
        return nullptr;
    }
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    if (!handle || !ConfigureDecoder(handle)) {
        if (handle)
            mpg123_delete(handle);
        close(fd);
        return nullptr;
    }
    Mp3Stream* stream = new Mp3Stream{handle, fd, 0, 0, false};
    // From here the stream owns both handle and descriptor, so Mp3Close releases them together on
    // failure.
    if (mpg123_open_fd(handle, fd) != MPG123_OK || !ReadFormat(stream)) {
        Mp3Close(stream);
        SetError(error, kMp3ErrorFormat);
        return nullptr;
    }
    SetError(error, kMp3Ok);
    return stream;
}

void Mp3Close(Mp3Stream* stream)
{
    if (!stream)
        return;
    mpg123_close(stream->handle);
    mpg123_delete(stream->handle);
    // libmpg123 does not close a descriptor it was handed, so this is done here, after the decoder
    // has let go of it.
    close(stream->fd);
    delete stream;
}

int Mp3SampleRate(const Mp3Stream* stream)
{
    return static_cast<int>(stream->rate);
}

int Mp3Channels(const Mp3Stream* stream)
{
    return stream->channels;
}

uint32_t Mp3FrameBytes(const Mp3Stream* stream)
{
    return static_cast<uint32_t>(stream->channels) * 2u;
}

uint32_t Mp3ByteRate(const Mp3Stream* stream)
{
    return static_cast<uint32_t>(stream->rate) * Mp3FrameBytes(stream);
}

size_t Mp3Read(Mp3Stream* stream, void* buffer, size_t bytes)
{
    unsigned char* out = static_cast<unsigned char*>(buffer);
    size_t total = 0;
    while (!stream->ended && total < bytes) {
        size_t done = 0;
        const int result = mpg123_read(stream->handle, out + total, bytes - total, &done);
        // Counted before the result is looked at, because the last bytes can arrive together with
        // the end.
        total += done;
        // A new-format result only announces the format and may bring no bytes, so the loop asks
        // again instead of ending the stream.
        if (result == MPG123_OK || result == MPG123_NEW_FORMAT)
            continue;
        // MPG123_DONE, or an error the decoder could not resync past.
        stream->ended = true;
    }
    return total;
}

bool Mp3SeekFrame(Mp3Stream* stream, int64_t sampleFrame)
{
    if (sampleFrame < 0)
        return false;
    const off_t reached = mpg123_seek(stream->handle, static_cast<off_t>(sampleFrame), SEEK_SET);
    if (reached < 0)
        return false;
    // Lets reading resume after the end had been reached, as when the music is played again.
    stream->ended = false;
    return true;
}

int64_t Mp3LengthFrames(Mp3Stream* stream)
{
    // Taken first because the scan may move the read position, which is put back below.
    const off_t position = mpg123_tell(stream->handle);
    off_t length = mpg123_length(stream->handle);
    if (length < 0 && mpg123_scan(stream->handle) == MPG123_OK)
        length = mpg123_length(stream->handle);
    if (position >= 0)
        mpg123_seek(stream->handle, position, SEEK_SET);
    return length < 0 ? -1 : static_cast<int64_t>(length);
}
