// The audio-library subset in the browser: the page has decoded the music (the
// browser's own MP3 decoder) before the show starts, and plays it through Web Audio.
// The position is the played-out time, less the output latency, in bytes of 44.1 kHz
// 16-bit stereo, never decreasing; without audio, or for music that did not decode,
// it follows the wall clock from BASS_StreamPlay, as the native layers do. On the
// page's fixed-rate timeline it is the timeline's.
#include "bass.h"

#include "show_timeline.h"
#include "web_platform.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr HSTREAM kStream = 1;
constexpr double kByteRate = kMusicByteRate; // the show's music format

int g_error = BASS_OK;
bool g_initialised;
bool g_streamOpen;
bool g_playing;        // on the page's audio output
bool g_clockStarted;
double g_clockStart;   // ms, when positions follow the wall clock
uint64_t g_lastPosition;
bool g_stopped;
uint64_t g_stoppedAt;
uint64_t g_pendingStart; // bytes: where the next play starts the music
uint64_t g_startBytes;   // where the playing music started
bool g_paused;
uint64_t g_pausedAt;
double g_pausedSince; // ms

// 1: the page's audio output runs; 0: there is none. Waits for the output's answer to
// the viewer's click, which the page bounds, while the show has been starting up.
EM_ASYNC_JS(int, PageAudioInit, (), { return (await Module.vorlak.audioInit()) ? 1 : 0; });
// 0: decoded and ready; 2: no such file; 6: not music the browser decodes.
EM_JS(int, PageAudioOpen, (const char* name), { return Module.vorlak.audioOpen(UTF8ToString(name)); });
EM_JS(int, PageAudioPlay, (double fromSeconds), { return Module.vorlak.audioPlay(fromSeconds) ? 1 : 0; });
EM_JS(void, PageAudioPause, (int paused), { Module.vorlak.audioPause(paused !== 0); });
// Seconds of music played out since play, latency taken off; below 0 before it sounds.
EM_JS(double, PageAudioPlayedSeconds, (), { return Module.vorlak.audioPlayedSeconds(); });
EM_JS(void, PageAudioStop, (), { Module.vorlak.audioStop(); });

BOOL Fail(int error)
{
    g_error = error;
    return FALSE;
}

BOOL Succeed()
{
    g_error = BASS_OK;
    return TRUE;
}

uint64_t CurrentPosition()
{
    if (WebVirtualTimeline())
        return g_startBytes + WebTimelineMusicBytes();
    if (g_playing)
        return g_startBytes + static_cast<uint64_t>(std::max(0.0, PageAudioPlayedSeconds()) * kByteRate);
    return g_startBytes + static_cast<uint64_t>(std::max(0.0, emscripten_get_now() - g_clockStart) * kByteRate / 1000);
}

} // namespace

DWORD BASS_GetVersion()
{
    g_error = BASS_OK;
    return BASS_VERSION_EXPECTED;
}

BOOL BASS_Init(int device, DWORD frequency, DWORD flags, HWND window)
{
    if (g_initialised)
        return Fail(BASS_ERROR_ALREADY);
    if (!PageAudioInit())
        return Fail(BASS_ERROR_DRIVER);
    g_initialised = true;
    return Succeed();
}

HSTREAM BASS_StreamCreateFile(BOOL fromMemory, const void* file, DWORD offset, DWORD length, DWORD flags)
{
    if (fromMemory || offset != 0 || length != 0 || !file) {
        Fail(BASS_ERROR_UNKNOWN);
        return 0;
    }
    const int result = PageAudioOpen(static_cast<const char*>(file));
    if (result != BASS_OK) {
        Fail(result);
        return 0;
    }
    g_streamOpen = true;
    Succeed();
    return kStream;
}

BOOL BASS_Start()
{
    return g_initialised ? Succeed() : Fail(BASS_ERROR_INIT);
}

BOOL BASS_StreamPlay(HSTREAM stream, BOOL flush, DWORD flags)
{
    g_clockStarted = true;
    g_clockStart = emscripten_get_now();
    g_startBytes = g_pendingStart / 4 * 4;
    g_pendingStart = 0;
    g_lastPosition = g_startBytes;
    g_paused = false;
    WebMusicStarted();
    if (stream != kStream || !g_streamOpen)
        return Fail(BASS_ERROR_HANDLE);
    if (!g_initialised)
        return Succeed(); // plays silently, by the clock
    g_playing = PageAudioPlay(static_cast<double>(g_startBytes) / kByteRate) != 0;
    return g_playing ? Succeed() : Fail(BASS_ERROR_START);
}

DWORD BASS_ChannelGetPosition(DWORD handle)
{
    g_error = BASS_OK;
    if (!g_clockStarted)
        return 0;
    const uint64_t position = g_stopped ? g_stoppedAt : g_paused ? g_pausedAt : CurrentPosition();
    g_lastPosition = std::max(g_lastPosition, position);
    return static_cast<DWORD>(g_lastPosition & 0xFFFFFFFFu);
}

BOOL BASS_ChannelSetPosition(DWORD handle, DWORD position)
{
    g_pendingStart = position;
    return handle == kStream && g_streamOpen ? Succeed() : Fail(BASS_ERROR_HANDLE);
}

BOOL BASS_ChannelPause(DWORD handle)
{
    if (!g_clockStarted || g_paused)
        return Fail(BASS_ERROR_START);
    g_pausedAt = std::max(g_lastPosition, CurrentPosition());
    g_pausedSince = emscripten_get_now();
    g_paused = true;
    if (g_playing)
        PageAudioPause(1);
    return Succeed();
}

BOOL BASS_ChannelResume(DWORD handle)
{
    if (!g_paused)
        return Fail(BASS_ERROR_START);
    g_paused = false;
    // The page's audio clock stood still while suspended; the wall clock did not.
    if (g_playing)
        PageAudioPause(0);
    else
        g_clockStart += emscripten_get_now() - g_pausedSince;
    return Succeed();
}

BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info)
{
    if (handle != kStream || !g_streamOpen || !info)
        return Fail(BASS_ERROR_HANDLE);
    info->freq = kMusicSampleRate;
    info->chans = 2;
    return Succeed();
}

int BASS_ErrorGetCode()
{
    return g_error;
}

BOOL BASS_Stop()
{
    if (!g_initialised)
        return Fail(BASS_ERROR_INIT);
    if (g_clockStarted && !g_stopped) {
        g_stoppedAt = std::max(g_lastPosition, CurrentPosition());
        g_stopped = true;
    }
    PageAudioStop();
    g_playing = false;
    return Succeed();
}

BOOL BASS_Free()
{
    PageAudioStop();
    g_playing = false;
    g_streamOpen = false;
    const bool wasInitialised = g_initialised;
    g_initialised = false;
    return wasInitialised ? Succeed() : Fail(BASS_ERROR_INIT);
}
