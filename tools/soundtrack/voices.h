// The instruments of the default soundtrack: one synthesized voice per note, built
// from oscillators, envelopes, noise and filters of our own, fully deterministic.
#pragma once

#include "show_timeline.h"

#include <cstdint>

constexpr int kSampleRate = kMusicSampleRate; // the show's music format

enum class Instrument : uint8_t {
    Kick,
    Clap,
    Snare,
    ClosedHat,
    OpenHat,
    Crash,
    Boom,
    Riser,
    Bass,
    Pad,
    Pluck,
    Lead,
    Bell,
};

// One event of the score.
struct Note {
    int64_t start;  // first frame of the note
    int64_t length; // frames held before the release (the whole sweep for a riser)
    Instrument instrument;
    float pitch;    // MIDI note number; ignored by the noise drums
    float velocity; // 0 to 1
    float pan;      // -1 left to 1 right
};

// State of a topology-preserving state-variable filter.
struct Svf {
    float ic1, ic2;
};

// Coefficients of that filter for one cutoff and resonance.
struct SvfCoef {
    float a1, a2, a3, k;
};

// A sounding note and everything its instrument keeps from one block to the next.
struct Voice {
    Note note;
    int64_t end;        // first frame after the last one the voice writes
    float phase[4];     // oscillator phases, 0 to 1
    float env[3];       // envelope levels (meaning depends on the instrument)
    Svf filter[2];      // left and right (or first and second) filter
    SvfCoef coef[2];    // coefficients in use, refreshed every few samples
    uint32_t noise[2];  // noise generator states
};

int64_t NoteEnd(const Note& note);
// First frame after the note has died away, release included.
Voice StartVoice(const Note& note);
// A voice at the start of the note, with phases and noise seeded from the note itself.
void RenderVoice(Voice* voice, int64_t blockStart, int frames, float* left, float* right);
// Adds the part of the voice inside [blockStart, blockStart + frames) to the two buffers
// (indexed from blockStart). Calls must cover the voice's frames in order, once each.

SvfCoef SvfDesign(float cutoff, float resonance);
// Coefficients for cutoff in Hz (clamped below Nyquist) and resonance (Q, above 0.5).
float SvfLow(Svf* filter, const SvfCoef& coef, float in);
// Runs one sample through the filter and returns its low-pass output.
float SvfHigh(Svf* filter, const SvfCoef& coef, float in);
// Runs one sample through the filter and returns its high-pass output.
float SvfBand(Svf* filter, const SvfCoef& coef, float in);
// Runs one sample through the filter and returns its band-pass output.
float NoiseSample(uint32_t* state);
// The next value of a seeded white-noise generator, uniform in [-1, 1).
float PitchHz(float midi);
// Frequency of a MIDI note number (A4 = 69 = 440 Hz).
