// The live show as a viewer watches it: a later start reached unseen, one scene, on
// repeat, paused, the picture shifted against the sound.
#include "show_viewing.h"

#include "bass.h"
#include "frame_loop.h"
#include "scene_common.h"
#include "shell.h"
#include "show_output.h"
#include "show_timeline.h"

#include <utility>

namespace {

constexpr DWORD kPauseNapMs = 10;           // how often a paused show looks at its keys
constexpr uint64_t kUnseenFramesAtOnce = 240; // then the system (a browser page) has a turn

// The frames before a later start, run unseen on the fixed-rate clock.
struct CatchUp {
    bool active;
    uint64_t frame;     // the frame being run
    uint64_t liveFrame; // the first one shown
    ShowOutput output;  // the output the show is drawn at once shown
};

ShowViewing g_viewing;
CatchUp g_catchUp;
MusicFormat g_format = kShowMusicFormat;
CatchUpHook g_catchUpHook;
bool g_spaceDown;
bool g_spacePressed;
bool g_escapeDown;
bool g_escapePressed;

MusicFormat StreamFormat()
{
    BASS_CHANNELINFO info = {};
    if (!BASS_ChannelGetInfo(g_stream, &info) || info.freq == 0 || info.chans == 0)
        return kShowMusicFormat;
    return {static_cast<uint32_t>(info.freq), static_cast<uint32_t>(info.chans) * 2u};
}

// The first sample frame past a cue, where the frame that shows what it begins falls.
uint64_t CuePassedSample(uint32_t cue, const MusicFormat& format)
{
    return cue == 0 ? 0 : MomentSample({true, 0.0, uint64_t{cue} + 1}, format);
}

uint64_t StartSample(const ShowViewing& viewing, const MusicFormat& format)
{
    if (viewing.scene > 1)
        return CuePassedSample(SceneStartCue(viewing.scene), format);
    if (viewing.scene == 0 && viewing.hasFrom)
        return MomentSample(viewing.from, format);
    return 0;
}

void PlayMusic()
{
    if (!BASS_StreamPlay(g_stream, 0, 0))
        ReportAudioError("Can't play stream");
}

// The music from sample frame start, and the tick clock at the moment of that frame.
void PlayFrom(uint64_t startSample, uint64_t milliseconds)
{
    if (startSample > 0)
        BASS_ChannelSetPosition(g_stream, static_cast<DWORD>(startSample * g_format.frameBytes));
    PlayMusic();
    g_startTick = GetTickCount() - static_cast<DWORD>(milliseconds);
}

// The frame before the first one shown has run: the show is drawn at its own output
// again and goes on live from here.
void GoLive()
{
    g_catchUp.active = false;
    SkipShowDrawing(false);
    SetShowOutputSize(g_catchUp.output.width, g_catchUp.output.height);
    if (g_catchUpHook)
        g_catchUpHook(g_catchUp.liveFrame);
    PlayFrom(FrameSample(g_catchUp.liveFrame, kCatchUpRate, g_format.sampleRate),
             FrameMilliseconds(g_catchUp.liveFrame, kCatchUpRate));
}

uint64_t DelayBytes()
{
    const int delay = g_viewing.audioDelayMs < 0 ? -g_viewing.audioDelayMs : g_viewing.audioDelayMs;
    return static_cast<uint64_t>(delay) * g_format.sampleRate / 1000u * g_format.frameBytes;
}

} // namespace

void SetShowViewing(const ShowViewing& viewing)
{
    g_viewing = viewing;
}

const ShowViewing& CurrentShowViewing()
{
    return g_viewing;
}

bool ViewingStartsLater(const ShowViewing& viewing)
{
    return StartSample(viewing, kShowMusicFormat) > 0;
}

uint64_t ViewingStartUnits(const ShowViewing& viewing)
{
    return StartSample(viewing, kShowMusicFormat) * kMusicFrameBytes / kMusicUnitBytes;
}

void StartShowMusic()
{
    BASS_Start();
    g_spacePressed = false;
    g_escapePressed = false;
    // The default viewing asks the audio library nothing more than the show always has.
    const bool shifted = ViewingStartsLater(g_viewing) || g_viewing.audioDelayMs != 0;
    g_format = shifted ? StreamFormat() : kShowMusicFormat;
    const uint64_t liveFrame =
        FirstFrameAtSample(StartSample(g_viewing, g_format), kCatchUpRate, g_format.sampleRate);
    if (liveFrame == 0) {
        PlayMusic();
        g_startTick = GetTickCount();
        return;
    }
    // A show on repeat may still be playing: it stays silent until the start is reached.
    BASS_ChannelPause(g_stream);
    g_catchUp = CatchUp{true, 0, liveFrame, CurrentShowOutput()};
    SetShowOutputSize(1, 1);
    SkipShowDrawing(true);
    g_startTick = GetTickCount();
}

int RunViewedShow()
{
    const int lastScene = g_viewing.scene != 0 ? g_viewing.scene : kSceneCount;
    for (;;) {
        const int result = RunScenesTo(lastScene);
        if (result == 0 || !g_viewing.loop)
            return result;
        // What a fresh process starts with: the random sequence and the music position.
        g_randomState = 1;
        g_musicPos = 0;
        RestartShowView();
        StartShowMusic();
    }
}

int32_t ViewedTickClock()
{
    if (g_catchUp.active)
        return static_cast<int32_t>(static_cast<uint32_t>(FrameMilliseconds(g_catchUp.frame, kCatchUpRate) / 10u));
    DWORD now = GetTickCount();
    const int delay = g_viewing.audioDelayMs;
    if (delay > 0)
        now = now - g_startTick < static_cast<DWORD>(delay) ? g_startTick : now - static_cast<DWORD>(delay);
    else
        now += static_cast<DWORD>(-delay);
    return TickCount(now, g_startTick);
}

uint32_t ViewedMusicBytes()
{
    if (g_catchUp.active)
        return static_cast<uint32_t>(FrameSample(g_catchUp.frame, kCatchUpRate, g_format.sampleRate) *
                                     g_format.frameBytes);
    const DWORD position = BASS_ChannelGetPosition(g_stream);
    if (g_viewing.audioDelayMs == 0)
        return position;
    const uint64_t shift = DelayBytes();
    if (g_viewing.audioDelayMs < 0)
        return static_cast<uint32_t>(position + shift);
    return position > shift ? static_cast<uint32_t>(position - shift) : 0u;
}

bool ViewingUnseen()
{
    return g_catchUp.active;
}

bool PresentViewedFrame(HDC dc)
{
    if (!g_catchUp.active) {
        SwapBuffers(dc);
        return true;
    }
    if (++g_catchUp.frame >= g_catchUp.liveFrame)
        GoLive();
    else if (g_catchUp.frame % kUnseenFramesAtOnce == 0)
        Sleep(0);
    return false;
}

void NoteSpaceKey()
{
    const bool down = g_keys[VK_SPACE] != 0;
    if (down && !g_spaceDown)
        g_spacePressed = true;
    g_spaceDown = down;
    const bool escape = g_keys[VK_ESCAPE] != 0;
    if (escape && !g_escapeDown)
        g_escapePressed = true;
    g_escapeDown = escape;
}

int PauseIfAsked()
{
    // Unseen frames run in batches between the system's turns, so a press of Escape may
    // come and go within one: it is remembered.
    if (std::exchange(g_escapePressed, false) && g_catchUp.active)
        return 0;
    if (!std::exchange(g_spacePressed, false) || g_catchUp.active)
        return 1;
    BASS_ChannelPause(g_stream);
    const DWORD pausedAt = GetTickCount();
    for (;;) {
        if (g_keys[VK_ESCAPE])
            return 0;
        ScreenshotKeyStep();
        Sleep(kPauseNapMs);
        if (!PumpMessages())
            return 0;
        if (std::exchange(g_spacePressed, false))
            break;
    }
    // The time spent paused never reaches the show: its clock's origin moves on by it.
    BASS_ChannelResume(g_stream);
    g_startTick += GetTickCount() - pausedAt;
    return 1;
}

void SetCatchUpHook(CatchUpHook hook)
{
    g_catchUpHook = std::move(hook);
}
