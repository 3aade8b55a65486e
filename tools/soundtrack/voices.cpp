// The soundtrack's instruments: band-limited oscillators, recursive envelopes,
// seeded noise and state-variable filters, one short renderer per instrument.
#include "voices.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns one note at a time into stereo samples that are added to the caller's block. StartVoice
// seeds noise, phases and envelopes; RenderVoice then walks the voice in chunks, has the
// instrument's renderer fill two scratch buffers, and adds them with pan and end fade. Oscillator
// phases, envelope levels and filter memories live in the Voice and carry over from chunk to
// chunk, so blocks have to be rendered in time order, each once. A chunk is never longer than
// kChunk, which also sizes the scratch buffers and the envelope power tables.
constexpr int kChunk = 256;      // frames rendered per pass of one voice
// Tested against the note's age, not the index in the chunk, because a chunk can start at any age.
// Age 0 passes the test, so a swept filter gets its coefficients before its first sample.
constexpr int kCoefEvery = 32;   // frames between filter coefficient refreshes

// Parameters of an attack / decay / sustain / release amplitude envelope.
struct Adsr {
    float attack;  // seconds of linear rise
    float decay;   // time constant, seconds, of the fall to the sustain level
    float sustain; // level held until the note's length has passed
    float release; // time constant, seconds, of the fall to silence
};

// Shared view of one chunk of one voice: where it starts and how far it runs.
struct Span {
    int64_t age; // frames since the note started, at the chunk's first frame
    int count;   // frames in the chunk
};

// Per-frame factor that brings a level down to 1/e, about 37 %, after the given time. For 0.2 s at
// 44 100 Hz that is exp(-1/8820), about 0.99989. The time must be above zero.
float DecayCoef(float seconds)
{
    return std::exp(-1.0f / (seconds * kSampleRate));
}

// Converts to whole frames and drops the fraction: 0.004 s is 176.4 frames and gives 176.
int64_t Seconds(float seconds)
{
    return static_cast<int64_t>(seconds * kSampleRate);
}

// Correction that rounds off a step from -1 to 1 at the phase wrap, over one frame on either side.
// It runs from -1 at t = 0 to 0 at t = dt, and climbs from 0 to nearly 1 just before the wrap. The
// two windows stay apart only while dt is below one half.
float PolyBlep(float t, float dt)
{
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

// One subtraction is enough only because inc is below 1; a larger step would leave the phase
// outside [0, 1).
void Advance(float* phase, float inc)
{
    *phase += inc;
    if (*phase >= 1.0f) *phase -= 1.0f;
}

// At the wrap the raw value jumps from 1 to -1; subtracting the correction makes both sides meet
// near 0, which reduces aliasing.
float Saw(float* phase, float inc)
{
    float value = 2.0f * *phase - 1.0f - PolyBlep(*phase, inc);
    Advance(phase, inc);
    return value;
}

// The wave has two edges: a rising one at phase 0, and a falling one at 0.5 that is corrected with
// a phase shifted by half a cycle and the opposite sign. At t = 0 the sum is 1 - 1 = 0, and at t =
// 0.5 it is -1 + 1 = 0.
float Square(float* phase, float inc)
{
    float t = *phase;
    float value = (t < 0.5f ? 1.0f : -1.0f) + PolyBlep(t, inc);
    float half = t + 0.5f;
    if (half >= 1.0f) half -= 1.0f;
    value -= PolyBlep(half, inc);
    Advance(phase, inc);
    return value;
}

// A chunk of the same band-limited saw, computed from the chunk's first phase so
// that the loop has no dependency from one frame to the next.
void SawChunk(float* phase, float inc, int count, float* out)
{
    float start = *phase;
    for (int i = 0; i < count; ++i) {
        float t = start + static_cast<float>(i) * inc;
        // The phase is never negative, so truncation removes exactly the whole cycles, however
        // many the chunk has run through.
        t -= static_cast<float>(static_cast<int>(t));
        float rise = t / inc, fall = (t - 1.0f) / inc;
        float value = 2.0f * t - 1.0f;
        // Both correction curves are computed for each frame and then selected, which keeps the
        // loop body free of real branches. They are the two halves of PolyBlep.
        value -= t < inc ? rise + rise - rise * rise - 1.0f : 0.0f;
        value -= t > 1.0f - inc ? fall * fall + fall + fall + 1.0f : 0.0f;
        out[i] = value;
    }
    float end = start + static_cast<float>(count) * inc;
    *phase = end - static_cast<float>(static_cast<int>(end));
}

// sin(2 pi phase) for any phase above -64, without branches: the phase is folded to
// z in [-1, 1] and sin(pi z) = sign(z) cos(pi (1/2 - |z|)), an even series.
float Sine(float phase)
{
    // Adding 64.5 before truncating rounds to the nearest whole cycle, also for negative phases.
    // Phase 0.75 gives int(65.25) - 64 = 1, so z = -0.5, u = 0, the cosine is 1 and the result is
    // -1.
    float z = 2.0f * (phase - static_cast<float>(static_cast<int>(phase + 64.5f) - 64));
    float u = 3.14159265f * (0.5f - std::fabs(z));
    float u2 = u * u;
    // Nested cosine series up to the tenth power. As u stays within a quarter turn of zero, the
    // first omitted term is below one millionth.
    float cosine = 1.0f - u2 * (1.0f / 2.0f) *
                              (1.0f - u2 * (1.0f / 12.0f) *
                                          (1.0f - u2 * (1.0f / 30.0f) * (1.0f - u2 * (1.0f / 56.0f) * (1.0f - u2 * (1.0f / 90.0f)))));
    return std::copysign(cosine, z);
}

// An envelope shape turned into per-frame steps, with the powers of its two decay
// factors so that a chunk inside one stage needs no frame-to-frame recursion.
struct AdsrSteps {
    int64_t attackFrames;
    float attackStep, decay, sustain, release;
    float decayPower[kChunk];   // decay^(i + 1)
    float releasePower[kChunk]; // release^(i + 1)
};

// The attack is divided by one more than its frames, so it starts above zero and stops just short
// of 1: with 176 frames it runs from 1/177 to 176/177.
AdsrSteps StepsOf(const Adsr& shape)
{
    AdsrSteps steps{};
    steps.attackFrames = Seconds(shape.attack);
    steps.attackStep = 1.0f / static_cast<float>(steps.attackFrames + 1);
    steps.decay = DecayCoef(shape.decay);
    steps.sustain = shape.sustain;
    steps.release = DecayCoef(shape.release);
    float decay = 1.0f, release = 1.0f;
    for (int i = 0; i < kChunk; ++i) {
        // The tables start at the first power because AdsrChunk applies them to the level of the
        // frame before the chunk.
        steps.decayPower[i] = decay *= steps.decay;
        steps.releasePower[i] = release *= steps.release;
    }
    return steps;
}

// The release test comes first, so a note shorter than its attack falls from whatever level it had
// reached. The attack depends on age alone; decay and release continue from the previous level.
float AdsrStep(float* level, const AdsrSteps& shape, int64_t age, int64_t length)
{
    if (age >= length) {
        *level *= shape.release;
    } else if (age < shape.attackFrames) {
        *level = static_cast<float>(age + 1) * shape.attackStep;
    } else {
        *level = shape.sustain + (*level - shape.sustain) * shape.decay;
    }
    return *level;
}

// The envelope over one chunk, into out, leaving its last value in env[0].
void AdsrChunk(Voice* v, const AdsrSteps& shape, Span span, float* out)
{
    float start = v->env[0], sustain = shape.sustain;
    int64_t first = span.age, last = span.age + span.count;
    // The closed forms hold only when the whole chunk lies in one stage; a chunk across a boundary
    // is stepped frame by frame. For a bass note of 6250 frames in chunks aligned to its start,
    // ages 0 to 255 cross the end of the attack at 176 and are stepped, 256 to 511 use the decay
    // powers, 6144 to 6399 cross the note's length and are stepped, and from 6400 the release
    // powers apply.
    if (first >= v->note.length) {
        for (int i = 0; i < span.count; ++i) out[i] = start * shape.releasePower[i];
    } else if (first >= shape.attackFrames && last <= v->note.length) {
        for (int i = 0; i < span.count; ++i) out[i] = sustain + (start - sustain) * shape.decayPower[i];
    } else if (last <= shape.attackFrames && last <= v->note.length) {
        for (int i = 0; i < span.count; ++i) out[i] = static_cast<float>(first + i + 1) * shape.attackStep;
    } else {
        for (int i = 0; i < span.count; ++i) out[i] = AdsrStep(&v->env[0], shape, first + i, v->note.length);
    }
    // The next chunk continues from this level. It needs a count of at least 1, which
    // RenderVoice's loop condition ensures.
    v->env[0] = out[span.count - 1];
}

// Short linear fade-in that keeps a drum from starting with a hard edge. With 22 frames it goes
// from 1/23 to 22/23 and is 1 from age 22 on.
float AttackRamp(int64_t age, int frames)
{
    return age >= frames ? 1.0f : static_cast<float>(age + 1) / static_cast<float>(frames + 1);
}

// Constant-power panning: the squares of the two gains always add up to 2. Centre gives 1 and 1,
// hard left gives 1.414 and 0. Values outside -1 to 1 are clamped.
void PanGains(float pan, float* left, float* right)
{
    float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * 0.25f * 3.14159265f;
    *left = std::cos(angle) * 1.41421356f;
    *right = std::sin(angle) * 1.41421356f;
}

// Oscillator step in cycles per frame; 100 cents make a semitone. Pitch 69 without detune gives
// 440 / 44 100, about 0.00998.
float Increment(float midi, float cents)
{
    return PitchHz(midi + cents / 100.0f) / kSampleRate;
}

// Values are in the order of Adsr: attack, decay, sustain, release. Pluck and bell sustain at 0,
// so they die away even while held. NoteEnd reads the release too, so changing it also changes how
// long the voice lives.
Adsr ShapeOf(Instrument instrument)
{
    switch (instrument) {
    case Instrument::Bass: return {0.004f, 0.25f, 0.75f, 0.03f};
    case Instrument::Pad: return {0.4f, 1.5f, 0.8f, 0.35f};
    case Instrument::Pluck: return {0.002f, 0.22f, 0.0f, 0.05f};
    case Instrument::Lead: return {0.012f, 0.4f, 0.75f, 0.12f};
    case Instrument::Bell: return {0.002f, 1.4f, 0.0f, 0.3f};
    default: return {0.001f, 0.1f, 0.0f, 0.05f};
    }
}

// The envelope steps of each sustained instrument, worked out once.
const AdsrSteps& StepsFor(Instrument instrument)
{
    // The first call builds all five tables, whichever instrument it asks for. Initialization of
    // local statics is thread-safe, and the tables are only read afterwards.
    static const AdsrSteps bass = StepsOf(ShapeOf(Instrument::Bass));
    static const AdsrSteps pad = StepsOf(ShapeOf(Instrument::Pad));
    static const AdsrSteps pluck = StepsOf(ShapeOf(Instrument::Pluck));
    static const AdsrSteps lead = StepsOf(ShapeOf(Instrument::Lead));
    static const AdsrSteps bell = StepsOf(ShapeOf(Instrument::Bell));
    switch (instrument) {
    case Instrument::Bass: return bass;
    case Instrument::Pad: return pad;
    case Instrument::Pluck: return pluck;
    case Instrument::Lead: return lead;
    default: return bell;
    }
}

// Length of the drums and effects that ring for a fixed time, whatever the note length.
int64_t OneShotFrames(Instrument instrument)
{
    switch (instrument) {
    case Instrument::Kick: return Seconds(0.8f);
    case Instrument::Clap: return Seconds(0.7f);
    case Instrument::Snare: return Seconds(0.6f);
    case Instrument::ClosedHat: return Seconds(0.2f);
    case Instrument::OpenHat: return Seconds(1.1f);
    case Instrument::Crash: return Seconds(5.0f);
    case Instrument::Boom: return Seconds(3.5f);
    default: return 0;
    }
}

// Three decays work together: env[0] is loudness, env[1] pulls the pitch from 174 Hz towards 44
// Hz, and env[2] is a noise click of a few milliseconds. After 32 ms the pitch is 44 + 130 x 0.37,
// about 92 Hz. The click skips the attack ramp, so it sounds from the first frame.
void RenderKick(Voice* v, Span span, float* left, float* right)
{
    float amp = DecayCoef(0.2f), sweep = DecayCoef(0.032f), click = DecayCoef(0.0015f);
    for (int i = 0; i < span.count; ++i) {
        float body = Sine(v->phase[0]) * v->env[0] * AttackRamp(span.age + i, 22);
        float out = (body + NoiseSample(&v->noise[0]) * v->env[2] * 0.2f) * v->note.velocity;
        Advance(&v->phase[0], (44.0f + 130.0f * v->env[1]) * (1.0f / kSampleRate));
        v->env[0] *= amp;
        v->env[1] *= sweep;
        v->env[2] *= click;
        left[i] = out;
        right[i] = out;
    }
}

void RenderClap(Voice* v, Span span, float* left, float* right)
{
    float burst = DecayCoef(0.005f), tail = DecayCoef(0.11f);
    for (int i = 0; i < span.count; ++i) {
        int64_t age = span.age + i;
        // Three bursts 10 ms apart imitate several hands. Each decays with a 5 ms constant, so it
        // is down to about 14 % when the next one restarts it. The longer tail enters at about 25
        // ms. Exact age tests work because every age is rendered once.
        if (age == 0 || age == 441 || age == 882) v->env[0] = 1.0f;
        if (age == 1100) v->env[1] = 0.7f;
        float noise = SvfBand(&v->filter[0], v->coef[0], NoiseSample(&v->noise[0]));
        float out = 3.0f * noise * (v->env[0] + v->env[1]) * AttackRamp(age, 10) * v->note.velocity;
        v->env[0] *= burst;
        v->env[1] *= tail;
        left[i] = out;
        right[i] = out;
    }
}

void RenderSnare(Voice* v, Span span, float* left, float* right)
{
    float tone = DecayCoef(0.06f), rattle = DecayCoef(0.13f);
    for (int i = 0; i < span.count; ++i) {
        float body = Sine(v->phase[0]) * v->env[0] * 0.55f;
        float noise = SvfHigh(&v->filter[0], v->coef[0], NoiseSample(&v->noise[0])) * v->env[1] * 0.8f;
        float out = (body + noise) * AttackRamp(span.age + i, 22) * v->note.velocity;
        // The body's own level also bends its pitch, from 220 Hz down towards 180 Hz as it fades.
        Advance(&v->phase[0], (180.0f + 40.0f * v->env[0]) * (1.0f / kSampleRate));
        v->env[0] *= tone;
        v->env[1] *= rattle;
        left[i] = out;
        right[i] = out;
    }
}

void RenderHat(Voice* v, Span span, float* left, float* right)
{
    // Open and closed hats share filters and noise handling; they differ in this decay and in the
    // lifetime set by OneShotFrames.
    float decay = DecayCoef(v->note.instrument == Instrument::OpenHat ? 0.22f : 0.028f);
    for (int i = 0; i < span.count; ++i) {
        float noise = NoiseSample(&v->noise[0]);
        float air = SvfHigh(&v->filter[0], v->coef[0], noise) + 0.4f * SvfBand(&v->filter[1], v->coef[1], noise);
        float out = air * v->env[0] * AttackRamp(span.age + i, 9) * v->note.velocity;
        v->env[0] *= decay;
        left[i] = out;
        right[i] = out;
    }
}

void RenderCrash(Voice* v, Span span, float* left, float* right)
{
    float decay = DecayCoef(1.1f);
    for (int i = 0; i < span.count; ++i) {
        float level = v->env[0] * AttackRamp(span.age + i, 44) * v->note.velocity;
        // Each side has its own noise stream and filter memory, which makes the crash wide. The
        // coefficients can be shared since filtering doesn't change them.
        left[i] = SvfHigh(&v->filter[0], v->coef[0], NoiseSample(&v->noise[0])) * level;
        right[i] = SvfHigh(&v->filter[1], v->coef[0], NoiseSample(&v->noise[1])) * level;
        v->env[0] *= decay;
    }
}

void RenderBoom(Voice* v, Span span, float* left, float* right)
{
    float amp = DecayCoef(0.9f), sweep = DecayCoef(0.3f), rumble = DecayCoef(0.2f);
    for (int i = 0; i < span.count; ++i) {
        float body = Sine(v->phase[0]) * v->env[0];
        float noise = SvfLow(&v->filter[0], v->coef[0], NoiseSample(&v->noise[0])) * v->env[2] * 0.5f;
        float out = (body + noise) * AttackRamp(span.age + i, 88) * v->note.velocity;
        Advance(&v->phase[0], (32.0f + 48.0f * v->env[1]) * (1.0f / kSampleRate));
        v->env[0] *= amp;
        v->env[1] *= sweep;
        v->env[2] *= rumble;
        left[i] = out;
        right[i] = out;
    }
}

void RenderRiser(Voice* v, Span span, float* left, float* right)
{
    // The lower bound avoids dividing by zero. A riser's voice ends at its note length, so
    // progress stays below 1.
    float length = static_cast<float>(std::max<int64_t>(v->note.length, 1));
    for (int i = 0; i < span.count; ++i) {
        float progress = static_cast<float>(span.age + i) / length;
        // The cutoff grows exponentially, spending equal time on each octave: 350 Hz at the start,
        // about 1785 Hz halfway and 9100 Hz at the end. Loudness grows with the square, so halfway
        // it is at a quarter.
        if (((span.age + i) % kCoefEvery) == 0) v->coef[0] = SvfDesign(350.0f * std::pow(26.0f, progress), 2.5f);
        float level = progress * progress * v->note.velocity;
        left[i] = SvfBand(&v->filter[0], v->coef[0], NoiseSample(&v->noise[0])) * level;
        right[i] = SvfBand(&v->filter[1], v->coef[0], NoiseSample(&v->noise[1])) * level;
    }
}

void RenderBass(Voice* v, Span span, float* left, float* right)
{
    float level[kChunk];
    AdsrChunk(v, StepsFor(Instrument::Bass), span, level);
    float inc = Increment(v->note.pitch, 0.0f), sweep = DecayCoef(0.1f);
    for (int i = 0; i < span.count; ++i) {
        int64_t age = span.age + i;
        // Velocity opens the filter as well as raising the level: at full velocity the cutoff
        // falls from 1760 Hz towards 160 Hz, at half velocity from 960 Hz.
        if ((age % kCoefEvery) == 0) v->coef[0] = SvfDesign(160.0f + 1600.0f * v->env[1] * v->note.velocity, 1.0f);
        // The sine at the same pitch bypasses the filter, so the fundamental stays strong when the
        // saw has been darkened.
        float tone = SvfLow(&v->filter[0], v->coef[0], Saw(&v->phase[0], inc)) + 0.9f * Sine(v->phase[1]);
        Advance(&v->phase[1], inc);
        float out = tone * level[i] * v->note.velocity;
        v->env[1] *= sweep;
        left[i] = out;
        right[i] = out;
    }
}

// The saw 8 cents flat goes left, the one 8 cents sharp goes right, and the centred one goes to
// both at half level. At 440 Hz the outer two are about 2 Hz off, giving a slow, wide beating. The
// voice itself is unfiltered.
void RenderPad(Voice* v, Span span, float* left, float* right)
{
    float level[kChunk], low[kChunk], mid[kChunk], high[kChunk];
    AdsrChunk(v, StepsFor(Instrument::Pad), span, level);
    SawChunk(&v->phase[0], Increment(v->note.pitch, -8.0f), span.count, low);
    SawChunk(&v->phase[1], Increment(v->note.pitch, 0.0f), span.count, mid);
    SawChunk(&v->phase[2], Increment(v->note.pitch, 8.0f), span.count, high);
    for (int i = 0; i < span.count; ++i) {
        float gain = level[i] * v->note.velocity;
        left[i] = (low[i] + 0.5f * mid[i]) * gain;
        right[i] = (high[i] + 0.5f * mid[i]) * gain;
    }
}

void RenderPluck(Voice* v, Span span, float* left, float* right)
{
    float level[kChunk];
    AdsrChunk(v, StepsFor(Instrument::Pluck), span, level);
    float inc = Increment(v->note.pitch, 0.0f), sweep = DecayCoef(0.06f);
    for (int i = 0; i < span.count; ++i) {
        int64_t age = span.age + i;
        if ((age % kCoefEvery) == 0) v->coef[0] = SvfDesign(600.0f + 6000.0f * v->env[1] * v->note.velocity, 1.4f);
        float tone = Saw(&v->phase[0], inc) + 0.5f * Square(&v->phase[1], inc);
        float out = SvfLow(&v->filter[0], v->coef[0], tone) * level[i];
        v->env[1] *= sweep;
        left[i] = out * v->note.velocity;
        right[i] = left[i];
    }
}

void RenderLead(Voice* v, Span span, float* left, float* right)
{
    float level[kChunk];
    AdsrChunk(v, StepsFor(Instrument::Lead), span, level);
    float incA = Increment(v->note.pitch, -7.0f), incB = Increment(v->note.pitch, 7.0f);
    float sweep = DecayCoef(0.2f), vibratoRate = 5.3f / kSampleRate;
    for (int i = 0; i < span.count; ++i) {
        int64_t age = span.age + i;
        if ((age % kCoefEvery) == 0) v->coef[0] = SvfDesign(1800.0f + 3500.0f * v->env[1], 0.9f);
        if ((age % kCoefEvery) == 0) v->coef[1] = v->coef[0];
        // Vibrato waits 0.18 s and reaches full depth at 0.48 s, so short notes stay straight.
        // Full depth is 0.35 % of the frequency, about 6 cents either way.
        float depth = std::clamp((static_cast<float>(age) * (1.0f / kSampleRate) - 0.18f) * (1.0f / 0.3f), 0.0f, 1.0f);
        float bend = 1.0f + 0.0035f * depth * Sine(v->phase[2]);
        Advance(&v->phase[2], vibratoRate);
        float gain = level[i] * v->note.velocity;
        float a = SvfLow(&v->filter[0], v->coef[0], Saw(&v->phase[0], incA * bend));
        float b = SvfLow(&v->filter[1], v->coef[1], Saw(&v->phase[1], incB * bend));
        v->env[1] *= sweep;
        // Each detuned saw leans to one side but is heard on both, so the melody keeps its centre.
        left[i] = (0.7f * a + 0.3f * b) * gain;
        right[i] = (0.3f * a + 0.7f * b) * gain;
    }
}

void RenderBell(Voice* v, Span span, float* left, float* right)
{
    float level[kChunk];
    AdsrChunk(v, StepsFor(Instrument::Bell), span, level);
    float inc = Increment(v->note.pitch, 0.0f), index = DecayCoef(0.35f);
    for (int i = 0; i < span.count; ++i) {
        // Modulation is in cycles and falls from 0.28 to 0.03, so the strike is bright and the
        // ring nearly pure. The sum with the phase can dip below zero, which Sine accepts.
        float modulator = Sine(v->phase[1]) * (0.03f + 0.25f * v->env[1]);
        float out = Sine(v->phase[0] + modulator) * level[i];
        Advance(&v->phase[0], inc);
        // A modulator at 3.5 times the pitch puts partials between the harmonics, which gives the
        // metallic tone.
        Advance(&v->phase[1], inc * 3.5f);
        v->env[1] *= index;
        left[i] = out * v->note.velocity;
        right[i] = left[i];
    }
}

// Each renderer overwrites count frames on both sides and applies velocity itself; pan and end
// fade are left to RenderVoice.
void RenderChunk(Voice* v, Span span, float* left, float* right)
{
    switch (v->note.instrument) {
    case Instrument::Kick: RenderKick(v, span, left, right); break;
    case Instrument::Clap: RenderClap(v, span, left, right); break;
    case Instrument::Snare: RenderSnare(v, span, left, right); break;
    case Instrument::ClosedHat:
    case Instrument::OpenHat: RenderHat(v, span, left, right); break;
    case Instrument::Crash: RenderCrash(v, span, left, right); break;
    case Instrument::Boom: RenderBoom(v, span, left, right); break;
    case Instrument::Riser: RenderRiser(v, span, left, right); break;
    case Instrument::Bass: RenderBass(v, span, left, right); break;
    case Instrument::Pad: RenderPad(v, span, left, right); break;
    case Instrument::Pluck: RenderPluck(v, span, left, right); break;
    case Instrument::Lead: RenderLead(v, span, left, right); break;
    case Instrument::Bell: RenderBell(v, span, left, right); break;
    }
}

// Fixed filters of the drums; the others refresh theirs while they play.
void DesignFixedFilters(Voice* v)
{
    switch (v->note.instrument) {
    case Instrument::Clap: v->coef[0] = SvfDesign(1150.0f, 1.6f); break;
    case Instrument::Snare: v->coef[0] = SvfDesign(1500.0f, 0.7f); break;
    case Instrument::ClosedHat:
    case Instrument::OpenHat:
        v->coef[0] = SvfDesign(6500.0f, 0.8f);
        v->coef[1] = SvfDesign(9000.0f, 1.2f);
        break;
    case Instrument::Crash: v->coef[0] = SvfDesign(3800.0f, 0.7f); break;
    case Instrument::Boom: v->coef[0] = SvfDesign(250.0f, 0.7f); break;
    default: break;
    }
}

// Every voice fades to silence over the last eighth of its life (10 ms to 0.5 s), so
// that even the long tails of crashes and chords stop without an edge.
int64_t EndFadeFrames(const Voice& voice)
{
    // A kick of 0.8 s fades over its last 0.1 s; a crash of 5 s would get 0.625 s and is held to
    // 0.5 s.
    return std::clamp<int64_t>((voice.end - voice.note.start) / 8, 441, 22050);
}

// Depends only on the note and the salt, so the same note gets the same noise on every run. The
// salt separates a voice's two streams, and the final 1 bit keeps the seed from being zero.
uint32_t Seed(const Note& note, uint32_t salt)
{
    uint64_t x = static_cast<uint64_t>(note.start) * 0x9E3779B97F4A7C15ull;
    x ^= (static_cast<uint64_t>(note.instrument) + salt * 131u) * 0xBF58476D1CE4E5B9ull;
    x ^= static_cast<uint64_t>(note.pitch * 16.0f) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    return static_cast<uint32_t>(x ^ (x >> 32)) | 1u;
}

} // namespace

// Equal temperament: 69 is 440 Hz, and each 12 semitones double it, so 81 is 880 Hz.
float PitchHz(float midi)
{
    return 440.0f * std::exp2((midi - 69.0f) / 12.0f);
}

// Xorshift generator returning values from -1 to 1. A zero state would stay zero for ever, hence
// the odd seeds. Each call advances the stream, so an extra draw changes all later noise of that
// voice.
float NoiseSample(uint32_t* state)
{
    uint32_t x = *state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    *state = x;
    return static_cast<float>(static_cast<int32_t>(x)) * (1.0f / 2147483648.0f);
}

SvfCoef SvfDesign(float cutoff, float resonance)
{
    // The tangent grows without bound towards half the sample rate; the upper limit, 19 845 Hz at
    // 44 100 Hz, keeps it finite.
    float clamped = std::clamp(cutoff, 10.0f, 0.45f * kSampleRate);
    float g = std::tan(3.14159265f * clamped / kSampleRate);
    // Damping is the inverse of resonance, so resonance must not be zero: 2.5 gives 0.4. SvfHigh
    // needs it again, so it is returned with the other coefficients.
    float k = 1.0f / resonance;
    float a1 = 1.0f / (1.0f + g * (g + k));
    return {a1, g * a1, g * g * a1, k};
}

namespace {

// One frame of a trapezoidal state-variable filter. Both outputs are computed from the old ic1 and
// ic2 before either is updated. The memories stay valid when the coefficients change, which lets a
// sweep refresh them while a note sounds.
void SvfRun(Svf* f, const SvfCoef& c, float in, float* band, float* low)
{
    float v3 = in - f->ic2;
    float v1 = c.a1 * f->ic1 + c.a2 * v3;
    float v2 = f->ic2 + c.a2 * f->ic1 + c.a3 * v3;
    f->ic1 = 2.0f * v1 - f->ic1;
    f->ic2 = 2.0f * v2 - f->ic2;
    *band = v1;
    *low = v2;
}

} // namespace

// Like SvfHigh and SvfBand, this advances the filter by one frame, so a given Svf takes just one
// of these calls per sample.
float SvfLow(Svf* filter, const SvfCoef& coef, float in)
{
    float band, low;
    SvfRun(filter, coef, in, &band, &low);
    return low;
}

float SvfHigh(Svf* filter, const SvfCoef& coef, float in)
{
    float band, low;
    SvfRun(filter, coef, in, &band, &low);
    // High-pass is what remains of the input once the damped band and the low part are taken out.
    return in - coef.k * band - low;
}

// The gain at the cutoff equals the resonance, so a higher resonance is louder there as well as
// narrower.
float SvfBand(Svf* filter, const SvfCoef& coef, float in)
{
    float band, low;
    SvfRun(filter, coef, in, &band, &low);
    return band;
}

int64_t NoteEnd(const Note& note)
{
    int64_t oneShot = OneShotFrames(note.instrument);
    if (oneShot > 0) return note.start + oneShot;
    if (note.instrument == Instrument::Riser) return note.start + note.length;
    // Five release time constants bring the level to about 0.7 %. A bass note of 6250 frames lives
    // for about 6615 more.
    return note.start + note.length + Seconds(5.0f * ShapeOf(note.instrument).release);
}

Voice StartVoice(const Note& note)
{
    Voice v{};
    v.note = note;
    v.end = NoteEnd(note);
    v.noise[0] = Seed(note, 1);
    v.noise[1] = Seed(note, 2);
    v.env[0] = v.env[1] = v.env[2] = 1.0f;
    // The clap's tail stays silent until RenderClap switches it on.
    if (note.instrument == Instrument::Clap) v.env[1] = 0.0f;
    if (note.instrument == Instrument::Pad || note.instrument == Instrument::Lead) {
        // Scattered start phases keep the detuned saws from starting in step. The draws come from
        // noise[1], so they need the seeding above; neither instrument uses noise later.
        for (float& phase : v.phase) phase = 0.5f * (NoiseSample(&v.noise[1]) + 1.0f);
    }
    // Envelopes with an attack have to rise from silence. This comes after the line that sets all
    // three levels to 1 and overrides it for env[0].
    if (OneShotFrames(note.instrument) == 0) v.env[0] = 0.0f;
    DesignFixedFilters(&v);
    return v;
}

// Adds to left and right, which stand for the frames from blockStart on, and does nothing if the
// voice lies outside them. A note starting at 1000 in a block from 512 to 1024 fills indexes 488
// to 511, and the next block resumes at age 24.
void RenderVoice(Voice* voice, int64_t blockStart, int frames, float* left, float* right)
{
    int64_t from = std::max(voice->note.start, blockStart);
    int64_t to = std::min(voice->end, blockStart + frames);
    float gainLeft, gainRight;
    PanGains(voice->note.pan, &gainLeft, &gainRight);
    float fadeStep = 1.0f / static_cast<float>(EndFadeFrames(*voice));
    float chunkLeft[kChunk], chunkRight[kChunk];
    for (int64_t at = from; at < to; at += kChunk) {
        Span span{at - voice->note.start, static_cast<int>(std::min<int64_t>(kChunk, to - at))};
        RenderChunk(voice, span, chunkLeft, chunkRight);
        float* outLeft = left + (at - blockStart);
        float* outRight = right + (at - blockStart);
        float remaining = static_cast<float>(voice->end - at);
        for (int i = 0; i < span.count; ++i) {
            // Counted back from the voice's end, so the fade is the same wherever blocks fall. The
            // last frame still has one fadeStep of gain.
            float fade = std::min(1.0f, (remaining - static_cast<float>(i)) * fadeStep);
            outLeft[i] += chunkLeft[i] * gainLeft * fade;
            outRight[i] += chunkRight[i] * gainRight * fade;
        }
    }
}
