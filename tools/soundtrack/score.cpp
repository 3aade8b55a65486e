// The score: A minor at 105.84 beats a minute, so that a sixteenth note is exactly
// 2.5 music units and every cue of the show falls on the sixteenth grid. Each section
// starts a new bar on its cue; the arc follows the scenes, from a pad fading in with
// scene 1 through grooves and breakdowns to a finale in B minor and a closing chord.
#include "score.h"

#include "show_timeline.h"
#include "soundtrack.h"

#include <algorithm>

namespace {

struct Chord {
    int bass;   // MIDI note of the bass, between E1 and D#2
    int pad[4]; // the voicing the pad holds, lowest first
};

struct Progression {
    // Four chords of this many bars make one round: 1 gives 64 sixteenths, 2 gives 128. The melody
    // over a progression loops at the same length, so tune and harmony stay aligned.
    int barsPerChord;
    Chord chords[4];
};

// A note of a melody, in sixteenths from the start of its loop.
struct MelodyNote {
    // Entries must be sorted by step, because AddLead stops at the first one past the end of the
    // section.
    int step, length, pitch;
};

struct Melody {
    const MelodyNote* notes;
    int count;
    int loopSteps;
};

constexpr Chord kAm9{33, {60, 64, 67, 71}}, kAm{33, {57, 60, 64, 69}}, kAm7{33, {55, 60, 64, 69}};
constexpr Chord kF{29, {57, 60, 65, 69}}, kFmaj7{29, {53, 57, 60, 64}}, kC{36, {55, 60, 64, 67}};
constexpr Chord kG{31, {55, 59, 62, 67}}, kG6{31, {55, 59, 62, 64}}, kDm7{38, {57, 60, 62, 65}};
constexpr Chord kE{28, {56, 59, 64, 68}}, kEm7{28, {55, 59, 62, 64}}, kD{38, {54, 57, 62, 66}};

// Sections and MelodyFor refer to these by index, so inserting or reordering a row means changing
// both.
constexpr Progression kProgressions[] = {
    {2, {kAm9, kFmaj7, kC, kG6}}, // 0: opening
    {1, {kAm, kF, kC, kG}},       // 1: first groove, and the finale a tone higher
    {1, {kDm7, kAm7, kFmaj7, kE}}, // 2: scene 3
    {2, {kFmaj7, kEm7, kDm7, kAm}}, // 3: first breakdown
    {1, {kAm, kC, kG, kD}},       // 4: scene 5
    {1, {kF, kG, kAm, kAm}},      // 5: the tunnel
    {2, {kFmaj7, kG, kEm7, kAm}}, // 6: second breakdown
    {1, {kF, kG, kEm7, kAm}},     // 7: outro
    {4, {kAm9, kAm9, kAm9, kAm9}}, // 8: the closing chord
};

constexpr MelodyNote kTheme[] = {
    {0, 6, 76},  {6, 2, 74},  {8, 4, 72},  {12, 4, 69}, {16, 4, 69}, {20, 4, 72}, {24, 6, 77}, {30, 2, 76},
    {32, 6, 76}, {38, 2, 74}, {40, 4, 72}, {44, 4, 67}, {48, 6, 74}, {54, 2, 71}, {56, 8, 67},
};
constexpr MelodyNote kPulseTune[] = {
    {0, 3, 69},  {3, 3, 72},  {6, 2, 74},  {8, 6, 77},  {14, 2, 76}, {16, 6, 72}, {22, 2, 76}, {24, 6, 79},
    {30, 2, 76}, {32, 4, 77}, {36, 4, 76}, {40, 4, 72}, {44, 4, 69}, {48, 6, 68}, {54, 2, 71}, {56, 6, 76},
    {62, 2, 74},
};
constexpr MelodyNote kBreakdownTune[] = {
    {0, 12, 69},  {12, 4, 72},  {16, 8, 76}, {24, 4, 74}, {28, 4, 72},  {32, 12, 71},
    {44, 4, 74},  {48, 12, 79}, {60, 4, 76}, {64, 12, 77}, {76, 4, 76}, {80, 8, 74},
    {88, 8, 69},  {96, 12, 72}, {108, 4, 71}, {112, 16, 69},
};
constexpr MelodyNote kLayersTune[] = {
    {0, 2, 69},  {2, 2, 72},  {4, 4, 76},  {8, 2, 74},  {10, 2, 72}, {12, 4, 76}, {16, 4, 79},
    {20, 4, 76}, {24, 4, 72}, {28, 4, 74}, {32, 2, 71}, {34, 2, 74}, {36, 4, 79}, {40, 4, 74},
    {44, 4, 71}, {48, 4, 74}, {52, 2, 78}, {54, 2, 76}, {56, 8, 74},
};
constexpr MelodyNote kTunnelRiff[] = {
    {0, 2, 69},  {3, 2, 72},  {6, 2, 77},  {10, 2, 76}, {12, 2, 72}, {16, 2, 71}, {19, 2, 74},
    {22, 2, 79}, {26, 2, 77}, {28, 2, 74}, {32, 2, 72}, {35, 2, 76}, {38, 2, 81}, {42, 2, 79},
    {44, 2, 76}, {48, 3, 81}, {51, 3, 79}, {54, 2, 76}, {56, 2, 74}, {58, 2, 72}, {60, 2, 71},
    {62, 2, 69},
};
constexpr MelodyNote kOutroTune[] = {
    {0, 8, 72}, {8, 8, 69}, {16, 8, 71}, {24, 8, 74}, {32, 8, 76}, {40, 8, 71}, {48, 16, 69},
};

template <int N>
constexpr Melody MelodyOf(const MelodyNote (&notes)[N], int loopSteps)
{
    // N comes from the array itself, so the count follows when notes are added. The Melody only
    // points at the notes, which works because the tunes are constants that last for the whole
    // program.
    return {notes, N, loopSteps};
}

// The melody the lead plays over each progression (none over 0, 6 and 8).
Melody MelodyFor(int progression)
{
    switch (progression) {
    case 1: return MelodyOf(kTheme, 64);
    case 2: return MelodyOf(kPulseTune, 64);
    case 3: return MelodyOf(kBreakdownTune, 128);
    case 4: return MelodyOf(kLayersTune, 64);
    case 5: return MelodyOf(kTunnelRiff, 64);
    case 7: return MelodyOf(kOutroTune, 64);
    // The loop length must not be 0 even without notes: AddLead multiplies by it to find where the
    // next loop starts and would never finish.
    default: return {nullptr, 0, 64};
    }
}

constexpr uint32_t kGroove = TrackPad | TrackKick | TrackClap | TrackHat16 | TrackOpenHat | TrackBassOffbeat;

// The closing chord sounds from 90 units before the show's end.
constexpr uint32_t kClosingChord = kShowEndCue - 90;

// One section from each cue of the show, and from the closing chord.
constexpr Section kSections[] = {
    {0, 0, 0, TrackPad, 0.14f, 500.0f},
    {kScene1PictureFadesIn, 0, 0, TrackPad | TrackBell, 0.22f, 900.0f},
    {kScene1PictureFadesOut, 0, 0, TrackPad | TrackBell | TrackKickHalf | TrackHat8 | TrackBassLong, 0.26f, 1400.0f},
    {kScene1CubesFallAway, 0, 0, TrackPad | TrackKick | TrackHat8 | TrackBassOffbeat | TrackArp, 0.28f, 2200.0f},
    {kScene1FogCloses, 0, 0, TrackPad | TrackRiser | TrackBassLong, 0.2f, 700.0f},
    {kScene1End, 1, 0, TrackHit | TrackPad | TrackKickHalf | TrackBassOffbeat | TrackRoll, 0.26f, 1500.0f},
    {kScene2ChainStarts, 1, 0, TrackHit | kGroove | TrackLead, 0.3f, 3500.0f},
    {kScene2TowerDissolves, 1, 0, TrackPad | TrackHat8 | TrackBassLong | TrackArp, 0.26f, 900.0f},
    {kScene2TowerGone, 1, 0, TrackPad, 0.18f, 600.0f},
    {kScene2End, 2, 0, TrackHit | TrackPad | TrackBell | TrackKickHalf, 0.28f, 1200.0f},
    {kScene3ChainStarts, 2, 0,
     TrackPad | TrackKickBroken | TrackClap | TrackHat16 | TrackBassBroken | TrackArp | TrackLead, 0.3f, 3200.0f},
    {kScene3FirstPictureFadesOut, 2, 0, TrackPad | TrackHat8 | TrackBassLong | TrackArp, 0.26f, 1200.0f},
    {kScene3TilesRunOut, 2, 0, TrackPad | TrackBell, 0.22f, 800.0f},
    {kScene3End, 3, 0, TrackBoom | TrackPad | TrackBell, 0.32f, 1000.0f},
    {kScene4ChainStarts, 3, 0, TrackPad | TrackLead | TrackBassLong | TrackHat8, 0.34f, 1600.0f},
    {kScene4FogCloses, 3, 0, TrackPad | TrackRiser | TrackRoll | TrackBassLong, 0.3f, 2600.0f},
    {kScene4RebirthsUntil, 3, 0, TrackPad, 0.3f, 3200.0f},
    {kScene4End, 4, 0, TrackHit | TrackPad | TrackKick | TrackBassOffbeat | TrackHat8, 0.28f, 2200.0f},
    {kScene5ChainStarts, 4, 0, kGroove | TrackArp | TrackLead, 0.3f, 3600.0f},
    {kScene5FogCloses, 4, 0, TrackPad | TrackKick | TrackHat16 | TrackBassOffbeat | TrackArp, 0.27f, 1600.0f},
    {kScene5VeilsReturnUntil, 4, 0, TrackPad | TrackKick | TrackBassOffbeat, 0.24f, 1000.0f},
    {kScene5LayersStopRestarting, 4, 0, TrackPad | TrackRiser | TrackRoll | TrackBassLong, 0.28f, 3000.0f},
    {kScene5End, 5, 0, TrackHit | TrackPad | TrackBassDrive, 0.3f, 2500.0f},
    {kScene6ChainStarts, 5, 0,
     TrackPad | TrackKick | TrackClap | TrackHat16 | TrackOpenHat | TrackBassDrive | TrackArp | TrackLead, 0.3f,
     4000.0f},
    {kScene6FirstPictureFadesOut, 5, 0, TrackPad | TrackKick | TrackHat8 | TrackBassDrive, 0.26f, 1500.0f},
    {kScene6PanelsReturnUntil, 5, 0, TrackPad | TrackBassLong, 0.2f, 700.0f},
    {kScene6End, 6, 0, TrackBoom | TrackPad | TrackBell, 0.3f, 1100.0f},
    {kScene7ChainStarts, 6, 0, TrackPad | TrackBell | TrackKickHalf | TrackHat8 | TrackArp | TrackBassLong, 0.32f,
     1800.0f},
    {kScene7ChainUnfolds, 6, 0, TrackPad | TrackArp | TrackKick | TrackRiser | TrackRoll, 0.32f, 2800.0f},
    {kScene7ShapesReturnUntil, 6, 0, TrackPad | TrackArp, 0.34f, 3500.0f},
    {kScene7End, 1, 2, TrackHit | TrackPad | TrackKick | TrackBassOffbeat | TrackHat8 | TrackRoll, 0.34f, 3000.0f},
    {kScene8ChainStarts, 1, 2, TrackHit | kGroove | TrackBell | TrackArp | TrackLead | TrackLeadHigh, 0.38f, 5500.0f},
    {kScene8FadesOut, 7, 2, TrackPad | TrackLead | TrackBassLong | TrackHat8, 0.3f, 1500.0f},
    {kClosingChord, 8, 2, TrackFinal, 0.26f, 900.0f},
};

// The rows above must stay in cue order, since a section ends where the next row begins. A row's
// pad level and cutoff are the values reached at its end, not those it starts with.
constexpr int kSectionCount = static_cast<int>(sizeof(kSections) / sizeof(kSections[0]));

// Where a section's notes go: its grid and the sixteenths its rhythm tracks may use.
struct Frame {
    const Section* section;
    int64_t start;  // first frame of the section
    int steps;      // sixteenths until the next section
    // Two fewer than steps when the next section opens with a hit, otherwise the same.
    int playSteps;  // sixteenths the drums, bass and leads use (they rest before a hit)
    // Can be greater than steps, as the next hit may lie several sections ahead.
    int buildSteps; // sixteenths a riser or roll starting here lasts: up to the next hit
    std::vector<Note>* notes;
};

int64_t StepFrame(const Frame& f, double step)
{
    // step may be fractional, which is how swung hats land slightly after the grid. The result is
    // cut to a whole frame.
    return f.start + static_cast<int64_t>(step * kFramesPerStep);
}

// Places one note, with step and length in sixteenths. Notes are appended in whatever order the
// tracks are written, so the list is not in time order until BuildScore sorts it.
void Add(const Frame& f, Instrument instrument, double step, double length, float pitch, float velocity,
         float pan = 0.0f)
{
    int64_t frames = static_cast<int64_t>(length * kFramesPerStep);
    f.notes->push_back({StepFrame(f, step), frames, instrument, pitch, velocity, pan});
}

const Chord& ChordAt(const Frame& f, int step)
{
    const Progression& progression = kProgressions[f.section->progression];
    int bar = step / 16;
    // The round restarts with each section, as step counts from the section's start. With two bars
    // a chord, step 40 is in bar 2 and gives the second chord; step 130 is in bar 8 and wraps to
    // the first.
    return progression.chords[(bar / progression.barsPerChord) % 4];
}

int ChordSpanSteps(const Frame& f)
{
    return 16 * kProgressions[f.section->progression].barsPerChord;
}

// Holds each chord for its full span, the last one cut at the section's end: 40 steps with a span
// of 32 give lengths 32 and 8. It runs over steps, not playSteps, so the pad sounds on through the
// rest before a hit.
void AddPads(const Frame& f)
{
    int span = ChordSpanSteps(f);
    for (int step = 0; step < f.steps; step += span) {
        int length = std::min(span, f.steps - step);
        for (int pitch : ChordAt(f, step).pad) Add(f, Instrument::Pad, step, length, pitch + f.section->transpose, 0.5f);
    }
}

void AddBells(const Frame& f)
{
    static const int stepsInBar[3] = {0, 6, 12};
    for (int bar = 0; bar * 16 < f.steps; ++bar) {
        const Chord& chord = ChordAt(f, bar * 16);
        for (int i = 0; i < 3; ++i) {
            int step = bar * 16 + stepsInBar[i];
            if (step >= f.steps) break;
            // Even bars climb through the upper three pad notes and odd bars come down through
            // them, all an octave above the pad.
            int tone = (bar % 2 == 0) ? chord.pad[i + 1] : chord.pad[3 - i];
            Add(f, Instrument::Bell, step, 8, tone + 12 + f.section->transpose, 0.16f, i == 1 ? -0.4f : 0.4f);
        }
    }
}

// Repeats a one-bar pattern of step offsets until playSteps. A last bar that is cut short keeps
// the strikes that still fit.
void AddPattern(const Frame& f, Instrument instrument, const int* steps, int count, float velocity)
{
    for (int bar = 0; bar * 16 < f.playSteps; ++bar) {
        for (int i = 0; i < count; ++i) {
            int step = bar * 16 + steps[i];
            if (step < f.playSteps) Add(f, instrument, step, 1, 60, velocity);
        }
    }
}

// Adds the kick patterns and the clap on the second and fourth beats. Each flag is tested by
// itself, so two kick flags in one section would sound together.
void AddKicks(const Frame& f)
{
    static const int four[] = {0, 4, 8, 12}, half[] = {0, 8}, broken[] = {0, 6, 10};
    uint32_t tracks = f.section->tracks;
    if (tracks & TrackKick) AddPattern(f, Instrument::Kick, four, 4, 0.95f);
    if (tracks & TrackKickHalf) AddPattern(f, Instrument::Kick, half, 2, 0.85f);
    if (tracks & TrackKickBroken) AddPattern(f, Instrument::Kick, broken, 3, 0.95f);
    static const int backbeat[] = {4, 12};
    if (tracks & TrackClap) AddPattern(f, Instrument::Clap, backbeat, 2, 0.55f);
}

// A fixed, evenly spread value in [0.9, 1.1) for each sixteenth, so that repeated hats
// do not all strike alike.
float Accent(int step)
{
    // The unsigned product wraps by definition, and its upper 16 bits give the fraction: step 0
    // yields 0.9, step 1 about 1.02. The same step always gets the same accent, so the score comes
    // out identical on every run.
    uint32_t x = static_cast<uint32_t>(step) * 2654435761u;
    return 0.9f + 0.2f * static_cast<float>((x >> 16) & 0xFFFF) / 65536.0f;
}

// Gives each sixteenth at most one hat. On the offbeats (steps 2, 6, 10 and 14 of a bar) an open
// hat takes the place of the closed one; the remaining steps are filled only by TrackHat16, softer
// on odd steps, which also come 8 % of a sixteenth late.
void AddHats(const Frame& f)
{
    uint32_t tracks = f.section->tracks;
    for (int step = 0; step < f.playSteps; ++step) {
        bool offbeat = step % 4 == 2;
        double swing = step % 2 == 1 ? 0.08 : 0.0;
        float pan = 0.25f, accent = Accent(step);
        if (offbeat && (tracks & TrackOpenHat)) {
            Add(f, Instrument::OpenHat, step, 1, 60, 0.22f * accent, pan);
        } else if (offbeat && (tracks & (TrackHat8 | TrackHat16))) {
            Add(f, Instrument::ClosedHat, step, 1, 60, 0.7f * accent, pan);
        } else if (tracks & TrackHat16) {
            Add(f, Instrument::ClosedHat, step + swing, 1, 60, (step % 2 == 0 ? 0.4f : 0.28f) * accent, pan);
        }
    }
}

// In the grooves (the sections with a clap): a soft crash opening every eight-bar
// phrase after the first, and three snare sixteenths closing every eighth bar.
void AddPhraseMarks(const Frame& f)
{
    if (!(f.section->tracks & TrackClap)) return;
    for (int bar = 8; bar * 16 < f.playSteps; bar += 8) Add(f, Instrument::Crash, bar * 16, 1, 60, 0.3f);
    // The whole bar must fit. With playSteps 254, bar 7 ends at 128 and gets its snares, while bar
    // 15 would end at 256 and gets none.
    for (int bar = 7; bar * 16 + 16 <= f.playSteps; bar += 8) {
        for (int step = 13; step < 16; ++step) Add(f, Instrument::Snare, bar * 16 + step, 1, 60, 0.25f + 0.1f * (step - 13));
    }
}

// Snare roll over the last two bars before the next hit (or the whole build when
// shorter): quarters, then eighths, then sixteenths, growing louder.
void AddRoll(const Frame& f)
{
    // buildSteps reaches to the next hit, so the roll may lie partly or wholly beyond this
    // section's own end.
    int first = std::max(0, f.buildSteps - 32);
    int length = f.buildSteps - first;
    for (int step = first; step < f.buildSteps; ++step) {
        int into = step - first;
        // With a length of 32, steps 0 to 15 strike every fourth, 16 to 23 every second and 24 to
        // 31 each one: 4 + 4 + 8 = 16 strikes, rising from 0.15 to about 0.73.
        int every = into < length / 2 ? 4 : (into < 3 * length / 4 ? 2 : 1);
        if (into % every != 0) continue;
        float velocity = 0.15f + 0.6f * static_cast<float>(into) / static_cast<float>(std::max(1, length));
        Add(f, Instrument::Snare, step, 1, 60, velocity, into % 2 == 0 ? -0.15f : 0.15f);
    }
}

void AddBassLong(const Frame& f)
{
    int span = ChordSpanSteps(f);
    for (int step = 0; step < f.playSteps; step += span) {
        // One sixteenth less than the chord's span leaves a gap before the next bass note; a span
        // cut down to a single step still gets length 1.
        int length = std::min(span, f.playSteps - step) - 1;
        Add(f, Instrument::Bass, step, std::max(length, 1), ChordAt(f, step).bass + f.section->transpose, 0.6f);
    }
}

// Writes the three rhythmic bass lines, each under its own flag. The root is looked up at every
// step, so the line changes with the chord. Some notes jump an octave: the last offbeat of the
// bar, step 6 of the broken line and each offbeat of the driving one.
void AddBassRhythm(const Frame& f)
{
    uint32_t tracks = f.section->tracks;
    for (int step = 0; step < f.playSteps; ++step) {
        int root = ChordAt(f, step).bass + f.section->transpose;
        int inBar = step % 16;
        if ((tracks & TrackBassOffbeat) && inBar % 4 == 2) {
            Add(f, Instrument::Bass, step, 1.5, root + (inBar == 14 ? 12 : 0), 0.75f);
        }
        if ((tracks & TrackBassBroken) && (inBar == 0 || inBar == 3 || inBar == 6 || inBar == 10 || inBar == 12)) {
            Add(f, Instrument::Bass, step, 2, root + (inBar == 6 ? 12 : 0), 0.75f);
        }
        if (tracks & TrackBassDrive) {
            Add(f, Instrument::Bass, step, 0.8, root + (inBar % 4 == 2 ? 12 : 0), inBar % 4 == 0 ? 0.75f : 0.55f);
        }
    }
}

void AddArp(const Frame& f)
{
    for (int step = 0; step < f.playSteps; ++step) {
        const Chord& chord = ChordAt(f, step);
        // Up the chord, on to its lowest note an octave higher, and back down, twice a bar. Am9
        // gives 60 64 67 71 72 71 67 64, before the octave and the transposition added below.
        const int tones[8] = {chord.pad[0], chord.pad[1], chord.pad[2], chord.pad[3],
                              chord.pad[0] + 12, chord.pad[3], chord.pad[2], chord.pad[1]};
        float velocity = step % 4 == 0 ? 0.55f : 0.4f;
        Add(f, Instrument::Pluck, step, 1, tones[step % 8] + 12 + f.section->transpose, velocity,
            step % 2 == 0 ? -0.35f : 0.35f);
    }
}

void AddLead(const Frame& f)
{
    Melody melody = MelodyFor(f.section->progression);
    for (int loop = 0; loop * melody.loopSteps < f.playSteps; ++loop) {
        for (int i = 0; i < melody.count; ++i) {
            const MelodyNote& note = melody.notes[i];
            int step = loop * melody.loopSteps + note.step;
            if (step >= f.playSteps) break;
            // A note reaching past playSteps is shortened: with playSteps 62, the theme's last
            // note at step 56 drops from 8 to 6 steps and sounds for 5.75, since a quarter step is
            // kept free after each note.
            int length = std::min(note.length, f.playSteps - step);
            int pitch = note.pitch + f.section->transpose;
            Add(f, Instrument::Lead, step, length - 0.25, pitch, 0.4f);
            if (f.section->tracks & TrackLeadHigh) Add(f, Instrument::Lead, step, length - 0.25, pitch + 12, 0.22f);
        }
    }
}

// Adds what marks the section's edges. A hit brings both crash and boom, TrackBoom the boom alone.
// The riser lasts buildSteps and so may sound on through later sections until just before the hit.
void AddEffects(const Frame& f)
{
    uint32_t tracks = f.section->tracks;
    if (tracks & TrackHit) Add(f, Instrument::Crash, 0, 1, 60, 0.5f);
    if (tracks & (TrackHit | TrackBoom)) Add(f, Instrument::Boom, 0, 1, 60, 0.8f);
    if (tracks & TrackRiser) Add(f, Instrument::Riser, 0, f.buildSteps, 60, 0.35f);
    if (tracks & TrackRoll) AddRoll(f);
    AddPhraseMarks(f);
}

// The last chord: pad, bass and a falling bell arpeggio over a boom and a crash.
void AddFinal(const Frame& f)
{
    const Chord& chord = kProgressions[f.section->progression].chords[0];
    int transpose = f.section->transpose;
    // Lengths here are fixed and ignore the section's steps. The closing cue lies 90 / 2.5 = 36
    // sixteenths before the show's end, so these 40 ring 4 past it.
    for (int pitch : chord.pad) Add(f, Instrument::Pad, 0, 40, pitch + transpose, 0.55f);
    Add(f, Instrument::Bass, 0, 32, chord.bass + transpose, 0.6f);
    // Starts with the top note: 71, 67, 64, 60 plus 12 and a transposition of 2 sound as 85, 81,
    // 78, 74, two sixteenths apart.
    for (int i = 0; i < 4; ++i) Add(f, Instrument::Bell, i * 2, 16, chord.pad[3 - i] + 12 + transpose, 0.3f);
    Add(f, Instrument::Crash, 0, 1, 60, 0.45f);
    Add(f, Instrument::Boom, 0, 1, 60, 0.8f);
    Add(f, Instrument::Kick, 0, 1, 60, 0.9f);
}

// Writes the notes of one section. TrackFinal replaces the other tracks altogether. The helpers
// called without a condition test the flags themselves.
void AddSection(const Frame& f)
{
    uint32_t tracks = f.section->tracks;
    if (tracks & TrackFinal) return AddFinal(f);
    if (tracks & TrackPad) AddPads(f);
    if (tracks & TrackBell) AddBells(f);
    AddKicks(f);
    AddHats(f);
    if (tracks & TrackBassLong) AddBassLong(f);
    AddBassRhythm(f);
    if (tracks & TrackArp) AddArp(f);
    if (tracks & TrackLead) AddLead(f);
    AddEffects(f);
}

// Puts one point at the end of each section. As the mixer draws straight lines between points,
// level and cutoff glide through a section towards its values: the first goes from 0 to 0.14 and
// from 300 to 500 Hz. plan->frames must be set already, because the last point lies there.
void AddAutomation(MixPlan* plan)
{
    plan->padLevel = {{CueFrame(kSections[0].cue), 0.0f}};
    plan->padCutoff = {{CueFrame(kSections[0].cue), 300.0f}};
    for (int i = 0; i < kSectionCount; ++i) {
        int64_t end = i + 1 < kSectionCount ? CueFrame(kSections[i + 1].cue) : plan->frames;
        plan->padLevel.push_back({end, kSections[i].padLevel});
        plan->padCutoff.push_back({end, kSections[i].padCutoff});
    }
}

// Sixteenths from the start of section `index` to the next section with a hit, less
// the rest before it; to the end of the music when no hit follows.
int StepsToNextHit(int index, int64_t musicEnd)
{
    for (int next = index + 1; next < kSectionCount; ++next) {
        // Only TrackHit counts; a section that opens with TrackBoom alone is passed over. From
        // kScene4FogCloses the search skips kScene4RebirthsUntil and stops at kScene4End.
        if (kSections[next].tracks & TrackHit) {
            return static_cast<int>((CueFrame(kSections[next].cue) - CueFrame(kSections[index].cue)) / kFramesPerStep) - 2;
        }
    }
    return static_cast<int>((musicEnd - CueFrame(kSections[index].cue)) / kFramesPerStep);
}

} // namespace

int ScoreSectionCount()
{
    return kSectionCount;
}

// index must lie between 0 and ScoreSectionCount() - 1; it is not checked. The reference is into
// the constant table and stays valid.
const Section& ScoreSection(int index)
{
    return kSections[index];
}

// Fills notes and plan from the section table, replacing what notes held. Each section is measured
// against the next cue, written out by AddSection, and the whole list is sorted at the end.
void BuildScore(std::vector<Note>* notes, MixPlan* plan)
{
    notes->clear();
    // Set before the loop, since the last section, StepsToNextHit and AddAutomation all measure up
    // to it.
    plan->frames = DefaultSoundtrackFrames();
    plan->fadeOutFrames = 3 * kSampleRate;
    for (int i = 0; i < kSectionCount; ++i) {
        Frame f{&kSections[i], CueFrame(kSections[i].cue), 0, 0, 0, notes};
        int64_t end = i + 1 < kSectionCount ? CueFrame(kSections[i + 1].cue) : plan->frames;
        f.steps = static_cast<int>((end - f.start) / kFramesPerStep);
        bool restBefore = i + 1 < kSectionCount && (kSections[i + 1].tracks & TrackHit);
        // The drums, bass and leads fall silent for two sixteenths so that the hit stands out.
        f.playSteps = f.steps - (restBefore ? 2 : 0);
        f.buildSteps = StepsToNextHit(i, plan->frames);
        AddSection(f);
    }
    // MixSoundtrack needs notes sorted by start, but tracks are written one after another and
    // rolls can reach into later sections. The stable sort keeps notes that start together in the
    // order they were added, so the result is repeatable.
    std::stable_sort(notes->begin(), notes->end(), [](const Note& a, const Note& b) { return a.start < b.start; });
    AddAutomation(plan);
}
