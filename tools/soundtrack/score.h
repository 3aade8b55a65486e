// The default soundtrack's score: one section per music cue of the show, each with
// its chords, melody and parts, turned into notes and pad automation for the mixer.
#pragma once

#include "mixer.h"
#include "voices.h"

#include <cstdint>
#include <vector>

constexpr int64_t kFramesPerUnit = 2500; // one music unit of the show: 10 000 bytes
constexpr int64_t kFramesPerStep = 6250; // a sixteenth note; 105.84 beats a minute
constexpr int kEndUnit = 4600;           // the soundtrack ends 100 units after the show

// What plays in a section (bits of Section::parts).
enum Part : uint32_t {
    PartPad = 1u << 0,         // sustained chords
    PartBell = 1u << 1,        // slow bell arpeggios
    PartKick = 1u << 2,        // kick on every beat
    PartKickHalf = 1u << 3,    // kick on beats one and three
    PartKickBroken = 1u << 4,  // syncopated kick
    PartClap = 1u << 5,        // clap on beats two and four
    PartHat8 = 1u << 6,        // closed hat on the off-beats
    PartHat16 = 1u << 7,       // closed hat on every sixteenth
    PartOpenHat = 1u << 8,     // open hat on the off-beats
    PartRoll = 1u << 9,        // snare roll growing denser and louder
    PartRiser = 1u << 10,      // rising noise sweep
    PartHit = 1u << 11,        // crash and boom on the first beat; the section before rests
    PartBoom = 1u << 12,       // boom alone on the first beat
    PartBassLong = 1u << 13,   // one bass note per chord
    PartBassOffbeat = 1u << 14, // bass on the off-beats
    PartBassBroken = 1u << 15, // syncopated bass following the broken kick
    PartBassDrive = 1u << 16,  // bass on every sixteenth
    PartArp = 1u << 17,        // plucked chord arpeggio in sixteenths
    PartLead = 1u << 18,       // the progression's melody
    PartLeadHigh = 1u << 19,   // the melody doubled an octave up
    PartFinal = 1u << 20,      // the closing chord
};

struct Section {
    int cue;          // the section sounds from CueFrame(cue) to the next section's start
    int progression;  // chord progression (and melody) of the section
    int transpose;    // semitones added to every pitch
    uint32_t parts;   // Part bits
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
