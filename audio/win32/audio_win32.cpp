// Audio backend for the Windows build: waveOut output fed ahead of the play
// position by a worker thread, MP3 decoded frame by frame by the system's MPEG
// Layer-3 ACM codec. Music played again while it plays out goes on from where it
// was heard into the new start with a crossfade, on the same device.
#include "acm_stream.h"
#include "bass.h"
#include "crossfade.h"
#include "show_timeline.h"

#include <mmreg.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD kDefaultByteRate = kMusicByteRate; // the show's music format
constexpr HSTREAM kStreamHandle = 1;       // the one stream this backend plays
constexpr int kBufferCount = 8;
constexpr DWORD kBufferMilliseconds = 60;
// While the music is made ready at a new start, the music already handed to the device
// plays out, topped up only where less than this is left: the new start comes sooner.
constexpr DWORD kLeastQueuedMilliseconds = 2 * kBufferMilliseconds;

// Output device and the worker that refills its buffers. While output runs only the
// worker reads the stream; the show's thread joins it before closing the stream.
struct OutputState {
    HWAVEOUT device = nullptr;
    HANDLE bufferDone = nullptr;
    HANDLE worker = nullptr;
    volatile LONG stopWorker = 0;
    WAVEHDR headers[kBufferCount] = {};
    std::vector<uint8_t> buffers[kBufferCount];
    DWORD writtenBytes = 0; // to the device since it was opened
    DWORD positionBase = 0; // the device's position where the playing music starts
    bool playing = false;
    Crossfade fade; // the worker's while it runs
};

int g_error = BASS_OK;
bool g_initialised = false;
bool g_stopped = false; // BASS_Stop paused the output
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

void FreeStream()
{
    if (g_streamState)
        AcmStreamClose(g_streamState);
    g_streamState = nullptr;
}

// Fills one output buffer with music, then silence once the music is over, so the
// device position keeps growing at the same rate past the end.
void FillBuffer(int index)
{
    WAVEHDR& header = g_output.headers[index];
    std::vector<uint8_t>& buffer = g_output.buffers[index];
    const size_t filled = AcmStreamRead(g_streamState, buffer.data(), buffer.size());
    g_streamRead = true;
    g_output.fade.MixInto(reinterpret_cast<int16_t*>(buffer.data()), filled / AcmStreamFormat(g_streamState)->nBlockAlign);
    g_output.writtenBytes += static_cast<DWORD>(buffer.size());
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
    g_output.writtenBytes = 0;
    g_output.positionBase = 0;
    g_output.fade.Cancel();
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

void StopWorker()
{
    if (!g_output.worker)
        return;
    InterlockedExchange(&g_output.stopWorker, 1);
    SetEvent(g_output.bufferDone);
    WaitForSingleObject(g_output.worker, INFINITE);
    CloseHandle(g_output.worker);
    g_output.worker = nullptr;
}

// Bytes the device has played since it was opened or reset.
bool DeviceBytes(DWORD* bytes)
{
    MMTIME time = {};
    time.wType = TIME_BYTES;
    if (waveOutGetPosition(g_output.device, &time, sizeof time) != MMSYSERR_NOERROR || time.wType != TIME_BYTES)
        return false;
    *bytes = time.u.cb;
    return true;
}

// With the worker stopped: hands the device more of the playing music where it has
// less than kLeastQueuedMilliseconds left.
void KeepQueueFed()
{
    DWORD played = 0;
    if (!g_output.device || !DeviceBytes(&played))
        return;
    const DWORD least = AcmStreamFormat(g_streamState)->nAvgBytesPerSec / 1000 * kLeastQueuedMilliseconds;
    const auto queued = [&] { return static_cast<LONG>(g_output.writtenBytes - played); };
    for (int i = 0; i < kBufferCount && queued() < static_cast<LONG>(least); ++i) {
        if (g_output.headers[i].dwFlags & WHDR_DONE)
            FillBuffer(i);
    }
}

// The music from `again` on, on the open device, the worker stopped: what was handed to
// the device plays out, then the music that would have followed it fades out under the
// new start. Returns once the new start is reached (or the device stalls), so the
// position can go on from it.
void RestartOutput(AcmStream* again)
{
    const WAVEFORMATEX* format = AcmStreamFormat(g_streamState);
    const DWORD blockAlign = format->nBlockAlign;
    const size_t tailBytes = size_t{Crossfade::TailFrames(format->nSamplesPerSec)} * blockAlign;
    const size_t got = AcmStreamRead(g_streamState, reinterpret_cast<uint8_t*>(g_output.fade.Tail()), tailBytes);
    g_output.fade.Begin(static_cast<uint32_t>(got / blockAlign), format->nChannels);
    FreeStream();
    g_streamState = again;
    g_streamRead = false;
    g_output.positionBase = g_output.writtenBytes;
    for (int i = 0; i < kBufferCount; ++i) {
        if (g_output.headers[i].dwFlags & WHDR_DONE)
            FillBuffer(i);
    }
    g_output.stopWorker = 0;
    g_output.worker = CreateThread(nullptr, 0, FeedWorker, nullptr, 0, nullptr);
    const DWORD waitStart = GetTickCount();
    DWORD played = 0;
    while (DeviceBytes(&played) && static_cast<LONG>(played - g_output.positionBase) < 0 &&
           GetTickCount() - waitStart < 2 * kBufferCount * kBufferMilliseconds)
        Sleep(1);
}

void StopOutput()
{
    StopWorker();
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

DWORD DevicePosition()
{
    DWORD played = 0;
    if (!DeviceBytes(&played))
        return g_lastPosition;
    const DWORD since = played - g_output.positionBase;
    return g_startBytes + (static_cast<LONG>(since) < 0 ? 0 : since);
}

DWORD ClockPosition()
{
    const DWORD elapsed = GetTickCount() - g_clockStart;
    return g_startBytes + static_cast<DWORD>(static_cast<uint64_t>(elapsed) * g_clockByteRate / 1000);
}

// Decodes and drops the stream's next bytes: the codec decodes only forwards. Calls
// between(), if given, before each piece.
void SkipMusic(AcmStream* stream, DWORD bytes, void (*between)() = nullptr)
{
    std::vector<uint8_t> scratch(65536);
    while (bytes > 0) {
        if (between)
            between();
        const size_t got = AcmStreamRead(stream, scratch.data(), std::min<size_t>(bytes, scratch.size()));
        if (got == 0)
            break;
        bytes -= static_cast<DWORD>(got);
    }
}

// The stream read from its beginning again, then up to bytes into the music.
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
    SkipMusic(g_streamState, bytes);
    return true;
}

// The stream opened again and read up to bytes into the music, beside the one playing,
// whose output is kept fed meanwhile.
AcmStream* OpenStreamAt(DWORD bytes)
{
    int error = BASS_OK;
    AcmStream* again = AcmStreamOpen(g_streamPath.c_str(), &error);
    if (again)
        SkipMusic(again, bytes, KeepQueueFed);
    return again;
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
    const bool audible = g_output.playing && !g_paused && !g_stopped;
    g_paused = false;
    g_stopped = false;
    bool restarted = false;
    if (g_deviceOpen && stream == kStreamHandle && g_streamState) {
        // The new start is made ready while the music handed to the device plays out,
        // then the output goes over to it without stopping.
        if (audible)
            StopWorker();
        AcmStream* again = audible ? OpenStreamAt(startBytes) : nullptr;
        if (again) {
            RestartOutput(again);
            restarted = true;
        } else {
            StopOutput();
            RewindStream(startBytes);
        }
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
    if (!g_deviceOpen || restarted)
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
    g_stopped = g_output.device != nullptr;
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
