// How a viewer watches the live show: where it starts, where it ends, whether it plays
// on repeat, pausing, and the shift of the picture against the sound. Chosen before the
// show starts; the default is the show exactly as it always ran. The frame loop and the
// show sequence consult it; the scenes never see it.
//
// A start later than the first note is reached by running the frames before it unseen,
// at 1x1 and with their drawing skipped (every state change made, no vertex drawn:
// SkipShowDrawing), on a fixed-rate clock of 60 frames a second; then the music starts
// there and the show goes on live from the state a run from the first note has at
// that frame. When the show starts again on repeat the music goes back to the start at
// once instead, and the frames it plays past while the others run unseen run unseen
// too: the show goes on live at the first frame the music has not passed.
#pragma once

#include "fixed_clock.h"
#include "win32.h"

#include <cstdint>
#include <functional>

struct ShowViewing {
    bool hasFrom = false;
    Moment from = {};     // --from: where the show starts
    int scene = 0;        // --scene N: from its first cue to its last (1 ... 8); 0 the whole show
    bool loop = false;    // --loop: from the start again after the end, until Escape
    int audioDelayMs = 0; // --audio-delay: the picture shown this much later (earlier when < 0)
};

constexpr int kMaxAudioDelayMs = 10000;

void SetShowViewing(const ShowViewing& viewing);
// Chosen before the show starts.
const ShowViewing& CurrentShowViewing();
// The choice; the default until one is made.

bool ViewingStartsLater(const ShowViewing& viewing);
// The show starts after its first note (--from past 0, or --scene past 1).
uint64_t ViewingStartUnits(const ShowViewing& viewing);
// Where the show starts, in music units at the show's own 44.1 kHz 16-bit stereo (for
// the checks made before the music is open).

void StartShowMusic();
// Start-up's last step: the music and the tick clock's origin. From the first note, or
// the frames before a later start are run unseen first (the music then starts there).
int RunViewedShow();
// The scenes as viewed: from the first scene (or the one the start falls in) to the
// last (or the one asked for), and again from the start with a fresh state while the
// show loops (the music back at the start as soon as the end is reached). 1 when the
// end was reached, 0 when the show was stopped.

int32_t ViewedTickClock();
// The tick clock the frame loop reads: TickCount(GetTickCount(), g_startTick) for the
// default viewing; the fixed-rate clock while frames run unseen; shifted by the delay.
uint32_t ViewedMusicBytes();
// The music position the frame loop reads, likewise.
bool ViewingUnseen();
// Frames are being run unseen before a later start.
bool ViewingPumpsThisFrame();
// Whether this frame pumps the window messages: every shown frame does; frames run
// unseen only once in a batch, and each from the one before the first shown on (a
// pump costs more than a skipped frame's other work: under Wine about three times).
bool PresentViewedFrame(HDC dc);
// Presents the frame (swap), or, while frames run unseen, moves the fixed-rate clock on
// instead. False when the frame was not shown.
int PauseIfAsked();
// Called by the frame loop after its message pump: when Space was pressed, holds the
// show (music and tick clock stopped, Up still writing shot.tga, messages pumped) until
// Space is pressed again (1) or Escape or the quit message ends it (0). 1 at once
// when Space was not pressed, or while frames run unseen (0 then when Escape was
// pressed during the pump, however briefly).
void NoteSpaceKey();
// Called after each message the pump dispatched: remembers a press of Space or Escape.

using CatchUpHook = std::function<void(uint64_t firstShownFrame)>;
void SetCatchUpHook(CatchUpHook hook);
// For a driver of the headless backend: called when the frames before a later start
// have run unseen, before the first frame is shown (frame firstShownFrame of the
// fixed-rate clock) and, on the first start, before the music starts.
constexpr FrameRate kCatchUpRate = {60, 1};
