// The default soundtrack's score: one section per music cue of the show, each with
// its chords, melody and tracks, turned into notes and pad automation for the mixer.
#pragma once

#include "mixer.h"
#include "show_timeline.h"
#include "voices.h"

#include <cstdint>
#include <vector>

constexpr int64_t kFramesPerUnit = kMusicUnitBytes / kMusicFrameBytes; // one music unit of the show
constexpr int64_t kFramesPerStep = 6250;                                // a sixteenth note; 105.84 beats a minute
constexpr int kEndUnit = kShowEndCue + 100; // the soundtrack ends 100 units after the show

// What plays in a section (bits of Section::tracks).
enum Track : uint32_t {
    TrackPad = 1u << 0,         // sustained chords
    TrackBell = 1u << 1,        // slow bell arpeggios
    TrackKick = 1u << 2,        // kick on every beat
    TrackKickHalf = 1u << 3,    // kick on beats one and three
    TrackKickBroken = 1u << 4,  // syncopated kick
    TrackClap = 1u << 5,        // clap on beats two and four
    TrackHat8 = 1u << 6,        // closed hat on the off-beats
    TrackHat16 = 1u << 7,       // closed hat on every sixteenth
    TrackOpenHat = 1u << 8,     // open hat on the off-beats
    TrackRoll = 1u << 9,        // snare roll growing denser and louder
    TrackRiser = 1u << 10,      // rising noise sweep
    TrackHit = 1u << 11,        // crash and boom on the first beat; the section before rests
    TrackBoom = 1u << 12,       // boom alone on the first beat
    TrackBassLong = 1u << 13,   // one bass note per chord
    TrackBassOffbeat = 1u << 14, // bass on the off-beats
    TrackBassBroken = 1u << 15, // syncopated bass following the broken kick
    TrackBassDrive = 1u << 16,  // bass on every sixteenth
    TrackArp = 1u << 17,        // plucked chord arpeggio in sixteenths
    TrackLead = 1u << 18,       // the progression's melody
    TrackLeadHigh = 1u << 19,   // the melody doubled an octave up
    TrackFinal = 1u << 20,      // the closing chord
};

struct Section {
    int cue;          // the section sounds from CueFrame(cue) to the next section's start
    int progression;  // chord progression (and melody) of the section
    int transpose;    // semitones added to every pitch
    uint32_t tracks;  // Track bits
    float padLevel;   // pad bus gain reached at the section's end
    float padCutoff;  // pad filter cutoff, Hz, reached at the section's end
};

int ScoreSectionCount();
// Number of sections, in order of their cues.
const Section& ScoreSection(int index);
// Section index (0 to ScoreSectionCount() - 1).
void BuildScore(std::vector<Note>* notes, MixPlan* plan);
// Every note of the soundtrack sorted by start, and the mixer's plan (length,
// pad automation, end fade).
