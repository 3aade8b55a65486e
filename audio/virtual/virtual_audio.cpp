// Headless audio: the music file is opened and its MP3 frames found, as a real backend
// needs them to play it, and the position follows the virtual clock or whatever the
// driver sets.
#include "virtual_audio.h"

#include "bass.h"
#include "mp3_frames.h"
#include "show_timeline.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr uint32_t kDefaultByteRate = kMusicByteRate; // the show's music format
constexpr HSTREAM kStreamHandle = 1;

bool g_initCalled;
bool g_failInit;
bool g_freed;
int g_error = BASS_OK;
bool g_streamOpen;
uint32_t g_byteRate = kDefaultByteRate;
uint32_t g_sampleRate = kMusicSampleRate;
bool g_playStarted; // BASS_StreamPlay was called, with or without a stream
bool g_playing;     // and succeeded, and output was not stopped since
DWORD g_playTick;
bool g_explicit;
uint64_t g_explicitBytes;
bool g_frozen; // stopped: the position holds
uint64_t g_frozenBytes;
uint64_t g_lastBytes;
uint64_t g_pendingStart; // where the next play starts the music
uint64_t g_startBytes;   // where the clock-following position started
bool g_paused;
DWORD g_pauseTick;
uint32_t g_version = BASS_VERSION_EXPECTED;
std::vector<std::string> g_calls;

// FALSE is 0, so BASS_StreamCreateFile can also return this as its null handle.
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

void CloseStream()
{
    g_streamOpen = false;
    g_byteRate = kDefaultByteRate;
    g_sampleRate = kMusicSampleRate;
}

// The music's format from its frames; BASS_OK, or the error a real backend would give.
int ProbeMusicFile(const char* path, uint32_t* byteRate, uint32_t* sampleRate)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return BASS_ERROR_FILEOPEN;
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0)
        bytes.insert(bytes.end(), block, block + got);
    std::fclose(file);
    Mp3Layout layout;
    if (!FindMp3Layout(bytes.data(), bytes.size(), &layout))
        return BASS_ERROR_FORMAT;
    *byteRate = static_cast<uint32_t>(layout.format.sampleRate * layout.format.channels * 2);
    *sampleRate = static_cast<uint32_t>(layout.format.sampleRate);
    return BASS_OK;
}

// Bytes played by now, before the never-decreasing rule.
uint64_t RawBytes()
{
    if (g_frozen)
        return g_frozenBytes;
    if (g_explicit)
        return g_explicitBytes;
    if (!g_playStarted)
        return 0;
    const DWORD elapsed = GetTickCount() - g_playTick;
    return g_startBytes + static_cast<uint64_t>(elapsed) * g_byteRate / 1000u;
}

uint64_t PlayedBytes()
{
    g_lastBytes = std::max(g_lastBytes, RawBytes());
    return g_lastBytes;
}

void StopOutput()
{
    // Must run before g_frozen is set, or RawBytes would return the old frozen value. A second
    // stop reads the same position back, so BASS_Free after BASS_Stop does not move it.
    g_frozenBytes = PlayedBytes();
    g_frozen = true;
    g_playing = false;
}

} // namespace

DWORD BASS_GetVersion()
{
    g_calls.push_back("BASS_GetVersion");
    return g_version;
}

BOOL BASS_Init(int device, DWORD frequency, DWORD flags, HWND window)
{
    g_calls.push_back("BASS_Init");
    if (g_initCalled && !g_freed)
        return Fail(BASS_ERROR_ALREADY);
    // Set before g_failInit is looked at: a failed init still counts as initialised, and another
    // one gives BASS_ERROR_ALREADY until BASS_Free.
    g_initCalled = true;
    g_freed = false;
    return g_failInit ? Fail(BASS_ERROR_DRIVER) : Succeed();
}

HSTREAM BASS_StreamCreateFile(BOOL fromMemory, const void* file, DWORD offset, DWORD length,
                              DWORD flags)
{
    g_calls.push_back("BASS_StreamCreateFile");
    if (!g_initCalled || g_freed)
        return Fail(BASS_ERROR_INIT);
    if (fromMemory || !file)
        return Fail(BASS_ERROR_FILEOPEN);
    CloseStream();
    uint32_t byteRate = kDefaultByteRate;
    uint32_t sampleRate = kMusicSampleRate;
    const int error = ProbeMusicFile(static_cast<const char*>(file), &byteRate, &sampleRate);
    if (error != BASS_OK)
        return Fail(error);
    g_streamOpen = true;
    g_byteRate = byteRate;
    g_sampleRate = sampleRate;
    Succeed();
    return kStreamHandle;
}

BOOL BASS_Start()
{
    g_calls.push_back("BASS_Start");
    return g_initCalled && !g_freed ? Succeed() : Fail(BASS_ERROR_INIT);
}

BOOL BASS_StreamPlay(HSTREAM stream, BOOL flush, DWORD flags)
{
    g_calls.push_back("BASS_StreamPlay");
    // Whatever happens, the position now runs from here, so the show advances.
    g_playStarted = true;
    g_playTick = GetTickCount();
    g_frozen = false;
    g_paused = false;
    g_startBytes = g_pendingStart / 4 * 4;
    g_pendingStart = 0;
    g_lastBytes = g_startBytes;
    // Music played again starts its position again; the driver moves it on from there.
    g_explicitBytes = g_startBytes;
    if (stream != kStreamHandle || !g_streamOpen)
        return Fail(BASS_ERROR_HANDLE);
    g_playing = true;
    return Succeed();
}

DWORD BASS_ChannelGetPosition(DWORD handle)
{
    g_calls.push_back("BASS_ChannelGetPosition");
    // A bad handle only sets the error; the position is returned all the same, so callers keep
    // their time without a stream.
    if (handle != kStreamHandle || !g_streamOpen)
        g_error = BASS_ERROR_HANDLE;
    else
        g_error = BASS_OK;
    return static_cast<DWORD>(PlayedBytes());
}

BOOL BASS_ChannelSetPosition(DWORD handle, DWORD position)
{
    g_calls.push_back("BASS_ChannelSetPosition");
    g_pendingStart = position;
    return handle == kStreamHandle && g_streamOpen ? Succeed() : Fail(BASS_ERROR_HANDLE);
}

BOOL BASS_ChannelPause(DWORD handle)
{
    g_calls.push_back("BASS_ChannelPause");
    if (!g_playStarted || g_frozen)
        return Fail(BASS_ERROR_START);
    StopOutput();
    g_paused = true;
    g_pauseTick = GetTickCount();
    return Succeed();
}

BOOL BASS_ChannelResume(DWORD handle)
{
    g_calls.push_back("BASS_ChannelResume");
    if (!g_paused)
        return Fail(BASS_ERROR_START);
    // A clock-following position goes on from where it held: its origin moves on by the
    // time paused.
    g_paused = false;
    g_frozen = false;
    g_playTick += GetTickCount() - g_pauseTick;
    g_playing = g_streamOpen;
    return Succeed();
}

BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info)
{
    g_calls.push_back("BASS_ChannelGetInfo");
    if (handle != kStreamHandle || !g_streamOpen || !info)
        return Fail(BASS_ERROR_HANDLE);
    info->freq = g_sampleRate;
    info->chans = g_byteRate / g_sampleRate / 2;
    return Succeed();
}

int BASS_ErrorGetCode()
{
    g_calls.push_back("BASS_ErrorGetCode");
    return g_error;
}

BOOL BASS_Stop()
{
    g_calls.push_back("BASS_Stop");
    if (!g_initCalled || g_freed)
        return Fail(BASS_ERROR_INIT);
    StopOutput();
    return Succeed();
}

BOOL BASS_Free()
{
    g_calls.push_back("BASS_Free");
    if (!g_initCalled || g_freed)
        return Fail(BASS_ERROR_INIT);
    // Comes before CloseStream, which resets the byte rate the clock position is computed from: at
    // 192 000 bytes/s, one second would otherwise freeze as 176 400.
    StopOutput();
    CloseStream();
    g_freed = true;
    return Succeed();
}

void VirtualAudioReset()
{
    CloseStream();
    g_initCalled = false;
    g_failInit = false;
    g_freed = false;
    g_error = BASS_OK;
    g_playStarted = false;
    g_playing = false;
    g_playTick = 0;
    g_explicit = false;
    g_explicitBytes = 0;
    g_frozen = false;
    g_frozenBytes = 0;
    g_lastBytes = 0;
    g_pendingStart = 0;
    g_startBytes = 0;
    g_paused = false;
    g_version = BASS_VERSION_EXPECTED;
    g_calls.clear();
}

void VirtualAudioSetPosition(uint64_t bytes)
{
    g_explicit = true;
    g_explicitBytes = bytes;
}

void VirtualAudioFollowClock()
{
    // The clock kept its start tick meanwhile, so the position jumps to the time since
    // BASS_StreamPlay, or holds at the highest one reported.
    g_explicit = false;
}

uint32_t VirtualAudioByteRate()
{
    return g_byteRate;
}

bool VirtualAudioPlaying()
{
    return g_playing;
}

bool VirtualAudioFreed()
{
    return g_freed;
}

void VirtualAudioFailInit(bool fail)
{
    g_failInit = fail;
}

void VirtualAudioSetVersion(uint32_t version)
{
    g_version = version;
}

// Refers to the live list: later BASS calls extend it and a reset empties it.
const std::vector<std::string>& VirtualAudioCalls()
{
    return g_calls;
}
