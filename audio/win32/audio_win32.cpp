// Audio backend for the Windows build: waveOut output fed ahead of the play
// position by a worker thread, MP3 decoded frame by frame by the system's MPEG
// Layer-3 ACM codec.
#include "acm_stream.h"
#include "bass.h"
#include "show_timeline.h"

#include <mmreg.h>
#include <mmsystem.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD kDefaultByteRate = kMusicByteRate; // the show's music format
constexpr HSTREAM kStreamHandle = 1;       // the one stream this backend plays
constexpr int kBufferCount = 8;
constexpr DWORD kBufferMilliseconds = 60;

// Output device and the worker that refills its buffers. While output runs only the
// worker reads the stream; the show's thread joins it before closing the stream.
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
AcmStream* g_streamState = nullptr;
OutputState g_output;
DWORD g_clockStart = 0;   // GetTickCount at BASS_StreamPlay, for the wall-clock position
bool g_clockRunning = false;
DWORD g_clockByteRate = kDefaultByteRate;
DWORD g_lastPosition = 0;
std::string g_streamPath;  // reopened when the music starts again, or elsewhere
bool g_streamRead = false; // music was read from the open stream
DWORD g_pendingStart = 0;  // bytes: where the next BASS_StreamPlay starts the music
DWORD g_startBytes = 0;    // where the playing music started
bool g_paused = false;
DWORD g_pausedAt = 0;
DWORD g_pausedSince = 0;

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

// Fills one output buffer with music, then silence once the music is over, so the
// device position keeps growing at the same rate past the end.
void FillBuffer(int index)
{
    WAVEHDR& header = g_output.headers[index];
    std::vector<uint8_t>& buffer = g_output.buffers[index];
    const size_t filled = AcmStreamRead(g_streamState, buffer.data(), buffer.size());
    g_streamRead = true;
    std::memset(buffer.data() + filled, 0, buffer.size() - filled);
    header.dwFlags &= ~WHDR_DONE;
    waveOutWrite(g_output.device, &header, sizeof header);
}

DWORD WINAPI FeedWorker(LPVOID)
{
    while (!g_output.stopWorker) {
        WaitForSingleObject(g_output.bufferDone, 20);
        for (int i = 0; i < kBufferCount && !g_output.stopWorker; ++i) {
            if (g_output.headers[i].dwFlags & WHDR_DONE)
                FillBuffer(i);
        }
    }
    return 0;
}

bool StartOutput(AcmStream* stream)
{
    g_output.bufferDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const WAVEFORMATEX* format = AcmStreamFormat(stream);
    if (waveOutOpen(&g_output.device, WAVE_MAPPER, format,
                    reinterpret_cast<DWORD_PTR>(g_output.bufferDone), 0, CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        g_output.device = nullptr;
        return false;
    }
    const size_t bufferBytes =
        format->nAvgBytesPerSec * kBufferMilliseconds / 1000 / format->nBlockAlign * format->nBlockAlign;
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
    if (g_streamState)
        AcmStreamClose(g_streamState);
    g_streamState = nullptr;
}

DWORD DevicePosition()
{
    MMTIME time = {};
    time.wType = TIME_BYTES;
    if (waveOutGetPosition(g_output.device, &time, sizeof time) != MMSYSERR_NOERROR || time.wType != TIME_BYTES)
        return g_lastPosition;
    return g_startBytes + time.u.cb;
}

DWORD ClockPosition()
{
    const DWORD elapsed = GetTickCount() - g_clockStart;
    return g_startBytes + static_cast<DWORD>(static_cast<uint64_t>(elapsed) * g_clockByteRate / 1000);
}

// The stream read from its beginning again, then up to bytes into the music: the codec
// decodes only forwards.
bool RewindStream(DWORD bytes)
{
    if (g_streamRead || bytes > 0) {
        int error = BASS_OK;
        AcmStream* again = AcmStreamOpen(g_streamPath.c_str(), &error);
        if (!again)
            return false;
        FreeStream();
        g_streamState = again;
        g_streamRead = false;
    }
    std::vector<uint8_t> scratch(65536);
    while (bytes > 0) {
        const size_t got = AcmStreamRead(g_streamState, scratch.data(), std::min<size_t>(bytes, scratch.size()));
        if (got == 0)
            break;
        bytes -= static_cast<DWORD>(got);
    }
    return true;
}

} // namespace

DWORD BASS_GetVersion()
{
    return BASS_VERSION_EXPECTED;
}

BOOL BASS_Init(int device, DWORD frequency, DWORD flags, HWND window)
{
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
    int error = BASS_OK;
    AcmStream* stream = AcmStreamOpen(static_cast<const char*>(file), &error);
    if (!stream)
        return Fail(error), 0;
    FreeStream();
    g_streamState = stream;
    g_streamPath = static_cast<const char*>(file);
    g_streamRead = false;
    Succeed();
    return kStreamHandle;
}

BOOL BASS_Start()
{
    return g_initialised ? Succeed() : Fail(BASS_ERROR_INIT);
}

BOOL BASS_StreamPlay(HSTREAM stream, BOOL flush, DWORD flags)
{
    const DWORD frameBytes = g_streamState ? AcmStreamFormat(g_streamState)->nBlockAlign : 4;
    const DWORD startBytes = g_pendingStart / frameBytes * frameBytes;
    g_pendingStart = 0;
    g_paused = false;
    if (g_deviceOpen && stream == kStreamHandle && g_streamState) {
        StopOutput();
        RewindStream(startBytes);
    }
    g_clockStart = GetTickCount();
    g_clockRunning = true;
    g_startBytes = startBytes;
    g_lastPosition = startBytes;
    if (stream != kStreamHandle || !g_streamState) {
        g_clockByteRate = kDefaultByteRate;
        return Fail(BASS_ERROR_HANDLE);
    }
    g_clockByteRate = AcmStreamFormat(g_streamState)->nAvgBytesPerSec;
    // Without a device the stream plays silently: its position follows the clock.
    if (!g_deviceOpen)
        return Succeed();
    return StartOutput(g_streamState) ? Succeed() : Fail(BASS_ERROR_START);
}

DWORD BASS_ChannelGetPosition(DWORD handle)
{
    DWORD position = 0;
    if (g_paused)
        position = g_pausedAt;
    else if (g_output.playing && handle == kStreamHandle)
        position = DevicePosition();
    else if (g_clockRunning)
        position = ClockPosition();
    // Never report a position earlier than one already reported.
    if (position < g_lastPosition)
        position = g_lastPosition;
    g_lastPosition = position;
    return position;
}

BOOL BASS_ChannelSetPosition(DWORD handle, DWORD position)
{
    g_pendingStart = position;
    return handle == kStreamHandle && g_streamState ? Succeed() : Fail(BASS_ERROR_HANDLE);
}

BOOL BASS_ChannelPause(DWORD handle)
{
    if (!g_clockRunning || g_paused)
        return Fail(BASS_ERROR_START);
    g_pausedAt = BASS_ChannelGetPosition(handle);
    g_pausedSince = GetTickCount();
    g_paused = true;
    if (g_output.device)
        waveOutPause(g_output.device);
    return Succeed();
}

BOOL BASS_ChannelResume(DWORD handle)
{
    if (!g_paused)
        return Fail(BASS_ERROR_START);
    g_paused = false;
    // The wall clock's origin moves on by the time paused; the device goes on from where
    // it paused.
    g_clockStart += GetTickCount() - g_pausedSince;
    if (g_output.device)
        waveOutRestart(g_output.device);
    return Succeed();
}

BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info)
{
    if (handle != kStreamHandle || !g_streamState || !info)
        return Fail(BASS_ERROR_HANDLE);
    info->freq = AcmStreamFormat(g_streamState)->nSamplesPerSec;
    info->chans = AcmStreamFormat(g_streamState)->nChannels;
    return Succeed();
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
