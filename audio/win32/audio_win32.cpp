// Audio backend for the Windows build: waveOut output fed ahead of the play
// position by a worker thread, MP3 decoded frame by frame by the system's MPEG
// Layer-3 ACM codec.
#include "bass.h"
#include "mp3_frames.h"

#include <mmreg.h>
#include <mmsystem.h>
#include <msacm.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr DWORD kDefaultByteRate = 176400; // 44.1 kHz, 16-bit, stereo
constexpr HSTREAM kStreamHandle = 1;       // the one stream this backend plays
constexpr int kBufferCount = 8;
constexpr DWORD kBufferMilliseconds = 60;
constexpr size_t kInputChunk = 8192; // compressed bytes handed to the codec at a time

// The open stream: compressed file, codec state and decoded bytes not yet queued.
struct StreamState {
    std::vector<uint8_t> file;
    Mp3Layout layout = {};
    WAVEFORMATEX pcmFormat = {};
    HACMSTREAM codec = nullptr;
    size_t inputAt = 0;          // next compressed byte for the codec
    uint64_t skipBytes = 0;      // decoder and encoder delay still to drop
    uint64_t remainingBytes = 0; // valid decoded bytes left (UINT64_MAX when unknown)
    std::vector<uint8_t> pending;
    bool decoderDone = false;
};

// Output device and the worker that refills its buffers. The worker and the show's
// thread share the StreamState only under g_lock.
struct OutputState {
    HWAVEOUT device = nullptr;
    HANDLE bufferDone = nullptr;
    HANDLE worker = nullptr;
    volatile LONG stopWorker = 0;
    WAVEHDR headers[kBufferCount] = {};
    std::vector<uint8_t> buffers[kBufferCount];
    bool playing = false;
};

int g_error = BASS_OK;
bool g_initialised = false;
bool g_deviceOpen = false;
StreamState* g_streamState = nullptr;
OutputState g_output;
CRITICAL_SECTION g_lock;
bool g_lockReady = false;
DWORD g_clockStart = 0;   // GetTickCount at BASS_StreamPlay, for the wall-clock position
bool g_clockRunning = false;
DWORD g_clockByteRate = kDefaultByteRate;
DWORD g_lastPosition = 0;

BOOL Fail(int code)
{
    g_error = code;
    return FALSE;
}

BOOL Succeed()
{
    g_error = BASS_OK;
    return TRUE;
}

bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    bytes->resize(size > 0 ? static_cast<size_t>(size) : 0);
    const bool ok = size > 0 && std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
    std::fclose(file);
    return ok;
}

bool OpenCodec(StreamState* stream)
{
    const Mp3FrameHeader& header = stream->layout.format;
    MPEGLAYER3WAVEFORMAT mp3Format = {};
    mp3Format.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    mp3Format.wfx.nChannels = static_cast<WORD>(header.channels);
    mp3Format.wfx.nSamplesPerSec = static_cast<DWORD>(header.sampleRate);
    mp3Format.wfx.nAvgBytesPerSec = static_cast<DWORD>(header.bitrateKbps) * 125;
    mp3Format.wfx.nBlockAlign = 1;
    mp3Format.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
    mp3Format.wID = MPEGLAYER3_ID_MPEG;
    mp3Format.fdwFlags = MPEGLAYER3_FLAG_PADDING_ISO;
    mp3Format.nBlockSize = static_cast<WORD>(header.frameBytes);
    mp3Format.nFramesPerBlock = 1;
    mp3Format.nCodecDelay = 0;

    WAVEFORMATEX& pcm = stream->pcmFormat;
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    pcm.nChannels = mp3Format.wfx.nChannels;
    pcm.nSamplesPerSec = mp3Format.wfx.nSamplesPerSec;
    pcm.wBitsPerSample = 16;
    pcm.nBlockAlign = static_cast<WORD>(pcm.nChannels * 2);
    pcm.nAvgBytesPerSec = pcm.nSamplesPerSec * pcm.nBlockAlign;
    return acmStreamOpen(&stream->codec, nullptr, &mp3Format.wfx, &pcm, nullptr, 0, 0, 0) == 0;
}

// Appends decoded bytes to pending, dropping the start-up delay and the padding at
// the end of the music.
void KeepDecoded(StreamState* stream, const uint8_t* bytes, size_t count)
{
    const size_t skip = static_cast<size_t>(std::min<uint64_t>(stream->skipBytes, count));
    stream->skipBytes -= skip;
    bytes += skip;
    count -= skip;
    const size_t keep = static_cast<size_t>(std::min<uint64_t>(stream->remainingBytes, count));
    stream->remainingBytes -= keep;
    stream->pending.insert(stream->pending.end(), bytes, bytes + keep);
}

// Runs the codec over the next chunk of compressed input.
void DecodeMore(StreamState* stream)
{
    if (stream->decoderDone)
        return;
    const size_t left = stream->file.size() - stream->inputAt;
    DWORD inputBytes = static_cast<DWORD>(std::min(left, kInputChunk));
    DWORD outputBytes = 0;
    if (inputBytes == 0 || acmStreamSize(stream->codec, inputBytes, &outputBytes, ACM_STREAMSIZEF_SOURCE) != 0) {
        stream->decoderDone = true;
        return;
    }
    std::vector<uint8_t> input(stream->file.begin() + static_cast<ptrdiff_t>(stream->inputAt),
                               stream->file.begin() + static_cast<ptrdiff_t>(stream->inputAt + inputBytes));
    std::vector<uint8_t> output(outputBytes + 4 * 4608);
    ACMSTREAMHEADER header = {};
    header.cbStruct = sizeof header;
    header.pbSrc = input.data();
    header.cbSrcLength = inputBytes;
    header.pbDst = output.data();
    header.cbDstLength = static_cast<DWORD>(output.size());
    const bool last = stream->inputAt + inputBytes >= stream->file.size();
    if (acmStreamPrepareHeader(stream->codec, &header, 0) != 0) {
        stream->decoderDone = true;
        return;
    }
    const DWORD flags = ACM_STREAMCONVERTF_BLOCKALIGN | (last ? ACM_STREAMCONVERTF_END : 0);
    const bool converted = acmStreamConvert(stream->codec, &header, flags) == 0;
    acmStreamUnprepareHeader(stream->codec, &header, 0);
    if (!converted || (header.cbSrcLengthUsed == 0 && header.cbDstLengthUsed == 0)) {
        stream->decoderDone = true;
        return;
    }
    stream->inputAt += header.cbSrcLengthUsed;
    KeepDecoded(stream, output.data(), header.cbDstLengthUsed);
    if (stream->inputAt >= stream->file.size() || stream->remainingBytes == 0)
        stream->decoderDone = true;
}

// Fills one output buffer with music, then silence once the music is over, so the
// device position keeps growing at the same rate past the end.
void FillBuffer(int index)
{
    WAVEHDR& header = g_output.headers[index];
    std::vector<uint8_t>& buffer = g_output.buffers[index];
    StreamState* stream = g_streamState;
    size_t filled = 0;
    while (filled < buffer.size()) {
        if (stream->pending.empty() && !stream->decoderDone)
            DecodeMore(stream);
        if (stream->pending.empty())
            break;
        const size_t count = std::min(buffer.size() - filled, stream->pending.size());
        std::memcpy(buffer.data() + filled, stream->pending.data(), count);
        stream->pending.erase(stream->pending.begin(), stream->pending.begin() + static_cast<ptrdiff_t>(count));
        filled += count;
    }
    std::memset(buffer.data() + filled, 0, buffer.size() - filled);
    header.dwFlags &= ~WHDR_DONE;
    waveOutWrite(g_output.device, &header, sizeof header);
}

DWORD WINAPI FeedWorker(LPVOID)
{
    while (!g_output.stopWorker) {
        WaitForSingleObject(g_output.bufferDone, 20);
        EnterCriticalSection(&g_lock);
        for (int i = 0; i < kBufferCount && !g_output.stopWorker; ++i) {
            if (g_output.headers[i].dwFlags & WHDR_DONE)
                FillBuffer(i);
        }
        LeaveCriticalSection(&g_lock);
    }
    return 0;
}

bool StartOutput(StreamState* stream)
{
    g_output.bufferDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (waveOutOpen(&g_output.device, WAVE_MAPPER, &stream->pcmFormat,
                    reinterpret_cast<DWORD_PTR>(g_output.bufferDone), 0, CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        g_output.device = nullptr;
        return false;
    }
    const size_t bufferBytes =
        stream->pcmFormat.nAvgBytesPerSec * kBufferMilliseconds / 1000 / stream->pcmFormat.nBlockAlign *
        stream->pcmFormat.nBlockAlign;
    waveOutPause(g_output.device);
    for (int i = 0; i < kBufferCount; ++i) {
        g_output.buffers[i].assign(bufferBytes, 0);
        WAVEHDR& header = g_output.headers[i];
        header = {};
        header.lpData = reinterpret_cast<LPSTR>(g_output.buffers[i].data());
        header.dwBufferLength = static_cast<DWORD>(bufferBytes);
        waveOutPrepareHeader(g_output.device, &header, sizeof header);
        FillBuffer(i);
    }
    g_output.stopWorker = 0;
    g_output.worker = CreateThread(nullptr, 0, FeedWorker, nullptr, 0, nullptr);
    waveOutRestart(g_output.device);
    g_output.playing = true;
    return true;
}

void StopOutput()
{
    if (g_output.worker) {
        InterlockedExchange(&g_output.stopWorker, 1);
        SetEvent(g_output.bufferDone);
        WaitForSingleObject(g_output.worker, INFINITE);
        CloseHandle(g_output.worker);
        g_output.worker = nullptr;
    }
    if (g_output.device) {
        waveOutReset(g_output.device);
        for (WAVEHDR& header : g_output.headers)
            waveOutUnprepareHeader(g_output.device, &header, sizeof header);
        waveOutClose(g_output.device);
        g_output.device = nullptr;
    }
    if (g_output.bufferDone) {
        CloseHandle(g_output.bufferDone);
        g_output.bufferDone = nullptr;
    }
    g_output.playing = false;
}

void FreeStream()
{
    if (!g_streamState)
        return;
    if (g_streamState->codec)
        acmStreamClose(g_streamState->codec, 0);
    delete g_streamState;
    g_streamState = nullptr;
}

DWORD DevicePosition()
{
    MMTIME time = {};
    time.wType = TIME_BYTES;
    if (waveOutGetPosition(g_output.device, &time, sizeof time) != MMSYSERR_NOERROR || time.wType != TIME_BYTES)
        return g_lastPosition;
    return time.u.cb;
}

DWORD ClockPosition()
{
    const DWORD elapsed = GetTickCount() - g_clockStart;
    return static_cast<DWORD>(static_cast<uint64_t>(elapsed) * g_clockByteRate / 1000);
}

} // namespace

DWORD BASS_GetVersion()
{
    return BASS_VERSION_EXPECTED;
}

BOOL BASS_Init(int device, DWORD frequency, DWORD flags, HWND window)
{
    if (!g_lockReady) {
        InitializeCriticalSection(&g_lock);
        g_lockReady = true;
    }
    if (g_initialised)
        return Fail(BASS_ERROR_ALREADY);
    g_initialised = true;
    g_deviceOpen = waveOutGetNumDevs() > 0;
    return g_deviceOpen ? Succeed() : Fail(BASS_ERROR_DRIVER);
}

HSTREAM BASS_StreamCreateFile(BOOL fromMemory, const void* file, DWORD offset, DWORD length, DWORD flags)
{
    if (fromMemory || !file)
        return Fail(BASS_ERROR_FILEOPEN), 0;
    StreamState* stream = new StreamState;
    if (!ReadWholeFile(static_cast<const char*>(file), &stream->file)) {
        delete stream;
        return Fail(BASS_ERROR_FILEOPEN), 0;
    }
    if (!FindMp3Layout(stream->file.data(), stream->file.size(), &stream->layout) || !OpenCodec(stream)) {
        if (stream->codec)
            acmStreamClose(stream->codec, 0);
        delete stream;
        return Fail(BASS_ERROR_FORMAT), 0;
    }
    const uint64_t blockAlign = stream->pcmFormat.nBlockAlign;
    stream->inputAt = stream->layout.audioStart;
    stream->skipBytes = static_cast<uint64_t>(stream->layout.skipSamples) * blockAlign;
    stream->remainingBytes = stream->layout.totalSamples >= 0
                                 ? static_cast<uint64_t>(stream->layout.totalSamples) * blockAlign
                                 : UINT64_MAX;
    FreeStream();
    g_streamState = stream;
    Succeed();
    return kStreamHandle;
}

BOOL BASS_Start()
{
    return g_initialised ? Succeed() : Fail(BASS_ERROR_INIT);
}

BOOL BASS_StreamPlay(HSTREAM stream, BOOL flush, DWORD flags)
{
    g_clockStart = GetTickCount();
    g_clockRunning = true;
    g_lastPosition = 0;
    if (stream != kStreamHandle || !g_streamState) {
        g_clockByteRate = kDefaultByteRate;
        return Fail(BASS_ERROR_HANDLE);
    }
    g_clockByteRate = g_streamState->pcmFormat.nAvgBytesPerSec;
    // Without a device the stream plays silently: its position follows the clock.
    if (!g_deviceOpen)
        return Succeed();
    if (!g_lockReady) {
        InitializeCriticalSection(&g_lock);
        g_lockReady = true;
    }
    StopOutput();
    return StartOutput(g_streamState) ? Succeed() : Fail(BASS_ERROR_START);
}

DWORD BASS_ChannelGetPosition(DWORD handle)
{
    DWORD position = 0;
    if (g_output.playing && handle == kStreamHandle)
        position = DevicePosition();
    else if (g_clockRunning)
        position = ClockPosition();
    // Never report a position earlier than one already reported.
    if (position < g_lastPosition)
        position = g_lastPosition;
    g_lastPosition = position;
    return position;
}

int BASS_ErrorGetCode()
{
    return g_error;
}

BOOL BASS_Stop()
{
    if (g_output.device)
        waveOutPause(g_output.device);
    return Succeed();
}

BOOL BASS_Free()
{
    StopOutput();
    FreeStream();
    g_initialised = false;
    g_deviceOpen = false;
    g_clockRunning = false;
    return Succeed();
}
