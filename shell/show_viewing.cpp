// The live show as a viewer watches it: a later start reached unseen, one scene, on
// repeat, paused, the picture shifted against the sound.
#include "show_viewing.h"

#include "bass.h"
#include "frame_loop.h"
#include "frame_pacing.h"
#include "scene_common.h"
#include "shell.h"
#include "show_output.h"
#include "show_timeline.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

constexpr DWORD kPauseNapMs = 10;           // how often a paused show looks at its keys
constexpr uint64_t kUnseenFramesAtOnce = 240; // then the system (a browser page) has a turn
                                              // and the messages are pumped
// Frames run unseen past the start at most, to reach music that already plays (never
// more than half the frames to the end either). Where the music is farther on by the
// time the start is reached (frames run unseen slowly, as in a browser), it starts
// there again instead, as on the first start.
constexpr uint64_t kMostFramesToReachTheMusic = 120;

// The frames before a later start, run unseen on the fixed-rate clock.
struct CatchUp {
    bool active;
    uint64_t frame;     // the frame being run
    uint64_t liveFrame; // the first one that may be shown
    ShowOutput output;  // the output the show is drawn at once shown
    bool playing;        // the music plays from liveFrame already: the frames it has
                         // passed meanwhile run unseen too, up to lastUnseen at most
    uint64_t lastUnseen;
};

ShowViewing g_viewing;
CatchUp g_catchUp;
MusicFormat g_format = kShowMusicFormat;
CatchUpHook g_catchUpHook;
bool g_spaceDown;
bool g_spacePressed;
bool g_escapeDown;
bool g_escapePressed;

// The live show draws the moment its frame will be seen and heard.
//  * The tick clock and the music position are read ahead by the time until the frame is
//    expected on the screen (0 on the headless backends, whose clock is the moment drawn).
//  * The tick clock counts from when the music's first sample is heard, not from when it
//    was asked to play: half a second after the position (which counts what the output
//    has played out) first moves, when the output has settled, the clock's origin moves
//    to where the position puts that sample, where the two differ by more than their
//    rounding.
// Either way neither goes back: a reading below the one before holds at it. All this
// only where frames are presented on a live display (PresentsAreTimed): a headless
// driver sets the clock and the position itself.
constexpr DWORD kOriginRoundingMs = 2;
constexpr DWORD kOutputSettlesMs = 500;

struct LiveReading {
    int64_t leadNs;       // the lead of the frame being drawn, from its tick-clock reading
    int32_t tick;         // the latest tick-clock reading
    uint64_t bytes;       // the latest music position, with its lead
    bool originPending;   // the origin has not been set from the position yet
    bool moved;           // the position has moved since the music started
    DWORD movedAt;        // when it first did
    uint64_t startBytes;  // where it started
    uint64_t startMs;     // the tick clock's moment there
};

LiveReading g_live;

void RestartLiveReading(uint64_t startBytes, uint64_t startMs)
{
    g_live = LiveReading{0, INT32_MIN, 0, true, false, 0, startBytes, startMs};
}

int32_t LiveTick(DWORD now)
{
    g_live.tick = std::max(g_live.tick, TickCount(now, g_startTick));
    return g_live.tick;
}

uint64_t LiveBytes(DWORD position)
{
    const DWORD now = GetTickCount();
    if (g_live.originPending && position > g_live.startBytes && !g_live.moved) {
        g_live.moved = true;
        g_live.movedAt = now;
    } else if (g_live.originPending && g_live.moved && now - g_live.movedAt >= kOutputSettlesMs) {
        g_live.originPending = false;
        const uint64_t heardMs = (position - g_live.startBytes) / g_format.frameBytes * 1000u / g_format.sampleRate;
        const DWORD origin = now - static_cast<DWORD>(heardMs + g_live.startMs);
        const int32_t shift = static_cast<int32_t>(origin - g_startTick);
        if (shift > static_cast<int32_t>(kOriginRoundingMs) || shift < -static_cast<int32_t>(kOriginRoundingMs))
            g_startTick = origin;
    }
    const uint64_t lead = static_cast<uint64_t>(g_live.leadNs) * g_format.sampleRate / 1000000000u * g_format.frameBytes;
    g_live.bytes = std::max<uint64_t>(g_live.bytes, uint64_t{position} + lead);
    return g_live.bytes;
}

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
    RestartLiveReading(startSample * g_format.frameBytes, milliseconds);
}

uint64_t DelayBytes()
{
    const int delay = g_viewing.audioDelayMs < 0 ? -g_viewing.audioDelayMs : g_viewing.audioDelayMs;
    return static_cast<uint64_t>(delay) * g_format.sampleRate / 1000u * g_format.frameBytes;
}

// The tick clock's time and the music position as the live show reads them, shifted
// by the picture's delay (without the lead of the frame being drawn).
DWORD DelayedNow(DWORD now)
{
    const int delay = g_viewing.audioDelayMs;
    if (delay > 0)
        return now - g_startTick < static_cast<DWORD>(delay) ? g_startTick : now - static_cast<DWORD>(delay);
    return now + static_cast<DWORD>(-delay);
}

uint64_t DelayedBytes(uint64_t position)
{
    if (g_viewing.audioDelayMs == 0)
        return position;
    const uint64_t shift = DelayBytes();
    if (g_viewing.audioDelayMs < 0)
        return position + shift;
    return position > shift ? position - shift : 0u;
}

// While the music already plays: the live show would draw frame `frame`'s moment or a
// later one.
bool MusicHasPassed(uint64_t frame)
{
    const uint64_t milliseconds = DelayedNow(GetTickCount()) - g_startTick;
    const uint64_t bytes = DelayedBytes(BASS_ChannelGetPosition(g_stream));
    return milliseconds >= FrameMilliseconds(frame, kCatchUpRate) &&
           bytes >= FrameSample(frame, kCatchUpRate, g_format.sampleRate) * g_format.frameBytes;
}

void BeginCatchUp(uint64_t liveFrame, bool playing, uint64_t endFrame)
{
    const uint64_t lastUnseen =
        std::min(liveFrame + kMostFramesToReachTheMusic, liveFrame + (endFrame - std::min(endFrame, liveFrame)) / 2);
    g_catchUp = CatchUp{true, 0, liveFrame, CurrentShowOutput(), playing, lastUnseen};
    SetShowOutputSize(1, 1);
    SkipShowDrawing(true);
}

// The frame before the first one shown has run: the show is drawn at its own output
// again and goes on live from here (the music starts here unless it plays already).
void GoLive()
{
    g_catchUp.active = false;
    SkipShowDrawing(false);
    SetShowOutputSize(g_catchUp.output.width, g_catchUp.output.height);
    if (g_catchUpHook)
        g_catchUpHook(g_catchUp.frame);
    if (!g_catchUp.playing)
        PlayFrom(FrameSample(g_catchUp.liveFrame, kCatchUpRate, g_format.sampleRate),
                 FrameMilliseconds(g_catchUp.liveFrame, kCatchUpRate));
}

// Any viewing option chosen: the show is no longer the one that always ran.
bool ChosenViewing()
{
    return g_viewing.hasFrom || g_viewing.scene != 0 || g_viewing.loop || g_viewing.audioDelayMs != 0;
}

uint64_t LiveFrame()
{
    return FirstFrameAtSample(StartSample(g_viewing, g_format), kCatchUpRate, g_format.sampleRate);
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
    // A press counts from the keys as they are now.
    g_spaceDown = g_keys[VK_SPACE] != 0;
    g_escapeDown = g_keys[VK_ESCAPE] != 0;
    // The default viewing asks the audio library nothing more than the show always has.
    const bool shifted = ViewingStartsLater(g_viewing) || g_viewing.audioDelayMs != 0;
    g_format = shifted ? StreamFormat() : kShowMusicFormat;
    const uint64_t liveFrame = LiveFrame();
    if (liveFrame == 0) {
        PlayMusic();
        g_startTick = GetTickCount();
        RestartLiveReading(0, 0);
        return;
    }
    BeginCatchUp(liveFrame, false, liveFrame);
    g_startTick = GetTickCount();
}

int RunViewedShow()
{
    const int lastScene = g_viewing.scene != 0 ? g_viewing.scene : kSceneCount;
    for (;;) {
        const int result = RunScenesTo(lastScene);
        if (result == 0 || !g_viewing.loop)
            return result;
        // Escape came down in the frame that ended the pass: the scene's end forgot it,
        // but on repeat it ends the show rather than let it start again.
        if (g_escapeDown)
            return 0;
        // What a fresh process starts with: the random sequence and the music position.
        g_randomState = 1;
        g_musicPos = 0;
        const uint64_t liveFrame = LiveFrame();
        if (liveFrame == 0) {
            RestartShowView();
            StartShowMusic();
            continue;
        }
        g_spacePressed = false;
        g_escapePressed = false;
        // A later start: the music goes back to it at once, so it goes on without a
        // pause, and the frames before it (and those it plays past meanwhile) run
        // unseen while the screen holds the view's black.
        PlayFrom(FrameSample(liveFrame, kCatchUpRate, g_format.sampleRate),
                 FrameMilliseconds(liveFrame, kCatchUpRate));
        RestartShowView();
        BeginCatchUp(liveFrame, true,
                     FirstFrameAtSample(CuePassedSample(SceneEndCue(lastScene), g_format), kCatchUpRate,
                                        g_format.sampleRate));
    }
}

int32_t ViewedTickClock()
{
    if (g_catchUp.active)
        return static_cast<int32_t>(static_cast<uint32_t>(FrameMilliseconds(g_catchUp.frame, kCatchUpRate) / 10u));
    g_live.leadNs = ExpectedPresentDelay();
    const DWORD now = DelayedNow(GetTickCount() + static_cast<DWORD>(g_live.leadNs / 1000000));
    // A headless driver sets the clock and the position to the moment it wants drawn.
    return PresentsAreTimed() ? LiveTick(now) : TickCount(now, g_startTick);
}

uint32_t ViewedMusicBytes()
{
    if (g_catchUp.active)
        return static_cast<uint32_t>(FrameSample(g_catchUp.frame, kCatchUpRate, g_format.sampleRate) *
                                     g_format.frameBytes);
    const DWORD played = BASS_ChannelGetPosition(g_stream);
    return static_cast<uint32_t>(DelayedBytes(PresentsAreTimed() ? LiveBytes(played) : played));
}

bool ViewingPumpsThisFrame()
{
    return !g_catchUp.active || g_catchUp.frame % kUnseenFramesAtOnce == 0 ||
           g_catchUp.frame + 1 >= g_catchUp.liveFrame;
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
    const uint64_t frame = ++g_catchUp.frame;
    bool unseen = frame < g_catchUp.liveFrame;
    if (!unseen && g_catchUp.playing) {
        if (frame == g_catchUp.liveFrame && MusicHasPassed(g_catchUp.lastUnseen + 1))
            g_catchUp.playing = false; // out of reach: the music starts here again
        else
            unseen = frame < g_catchUp.lastUnseen && MusicHasPassed(frame + 1);
    }
    if (!unseen)
        GoLive();
    else if (frame % kUnseenFramesAtOnce == 0)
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
    const bool escapeTapped = std::exchange(g_escapePressed, false);
    if (escapeTapped && g_catchUp.active)
        return 0;
    // A viewed show's frame may be long (the one that starts the music again holds until
    // the output has it): a press that came and went in its pump counts as held until
    // the next frame looks at the key, which a scene's end clears as it clears any.
    if (escapeTapped && ChosenViewing())
        g_keys[VK_ESCAPE] = 1;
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
