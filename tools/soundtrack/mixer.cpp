// Renders the score block by block: voices into five buses, then the pad filter,
// ducking under the kick, a ping-pong echo, a feedback-delay reverb and the master
// chain (DC blocker, end fade, look-ahead limiter, dithered 16-bit output).
#include "mixer.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Mixes sorted notes into 16-bit stereo in blocks of up to kBlock frames. Each block starts its
// due notes, renders the active voices into cleared buses, filters the pad bus, then takes every
// frame through ducking, echo, reverb, DC blocker, fade and limiter. The filters, delay lines and
// counters live in one Master and carry over from block to block, so frames must be processed once
// each and in ascending order. The limiter delays the signal by kLookAhead frames, so the mix runs
// that much longer and shifts its output back.
constexpr int kBlock = 1024;
constexpr int kReverbLines = 8;
constexpr int kLookAhead = 88;                 // 2 ms
constexpr int64_t kEchoFrames = 18750;         // three sixteenths at the show's tempo
constexpr float kMasterGain = 0.42f;

enum Bus { BusDry, BusRoom, BusBass, BusPad, BusLead, BusCount };

struct Buses {
    float left[BusCount][kBlock];
    float right[BusCount][kBlock];
};

struct Reverb {
    std::vector<float> line[kReverbLines];
    size_t pos[kReverbLines];
    float gain[kReverbLines];
    float lowpass[kReverbLines];
    std::vector<float> preDelay;
    size_t prePos;
};

struct Echo {
    std::vector<float> left, right;
    size_t pos;
    float dampLeft, dampRight;
};

struct Ducker {
    std::vector<int64_t> kicks;
    size_t next;
    float level;
    int attackLeft;
};

// Look-ahead limiter: a delay line for the signal, a sliding minimum and a running
// mean of the gain it asks for, and a slow release.
struct Limiter {
    float delayLeft[kLookAhead], delayRight[kLookAhead];
    // Ring holding the ascending candidates for the window minimum, the smallest at minHead; two
    // slots more than kLookAhead make room for 89 older entries plus the new one before the
    // expired head is dropped.
    float minValue[kLookAhead + 2];
    int64_t minIndex[kLookAhead + 2];
    size_t minHead, minTail;
    float meanRing[kLookAhead + 1];
    double meanSum;
    float release;
    int64_t count;
};

struct Master {
    Reverb reverb;
    Echo echo;
    Ducker duck;
    Limiter limiter;
    Svf padFilter[2];
    SvfCoef padCoef;
    float dcIn[2], dcOut[2];
    uint32_t dither;
};

// The default sends clap, snare, crash, riser and boom to the room bus; a new instrument lands
// there too unless it gets a case.
Bus BusOf(Instrument instrument)
{
    switch (instrument) {
    case Instrument::Kick:
    case Instrument::ClosedHat:
    case Instrument::OpenHat: return BusDry;
    case Instrument::Bass: return BusBass;
    case Instrument::Pad: return BusPad;
    case Instrument::Pluck:
    case Instrument::Lead:
    case Instrument::Bell: return BusLead;
    default: return BusRoom;
    }
}

void InitReverb(Reverb* reverb)
{
    static const int lengths[kReverbLines] = {1433, 1601, 1867, 2053, 2251, 2399, 2617, 2797};
    for (int i = 0; i < kReverbLines; ++i) {
        reverb->line[i].assign(lengths[i], 0.0f);
        reverb->pos[i] = 0;
        // Each pass scales a line by its share of a 60 dB drop over 2.4 s (10^-3 in amplitude), so
        // long and short lines fade at the same rate.
        reverb->gain[i] = std::pow(10.0f, -3.0f * lengths[i] / (2.4f * kSampleRate));
        reverb->lowpass[i] = 0.0f;
    }
    reverb->preDelay.assign(1100 * 2, 0.0f);
    reverb->prePos = 0;
}

void InitMaster(Master* m, const std::vector<Note>& notes)
{
    InitReverb(&m->reverb);
    m->echo.left.assign(kEchoFrames, 0.0f);
    m->echo.right.assign(kEchoFrames, 0.0f);
    for (const Note& note : notes) {
        if (note.instrument == Instrument::Kick) m->duck.kicks.push_back(note.start);
    }
    // The limiter's other state is right at zero, but a release gain of 0 would fade the music in
    // from silence.
    m->limiter.release = 1.0f;
    m->dither = 0x2545F491u;
}

// One stereo frame through the reverb: pre-delay, eight damped lines, Householder mix.
void ReverbFrame(Reverb* r, float inLeft, float inRight, float* outLeft, float* outRight)
{
    float* pre = &r->preDelay[r->prePos * 2];
    float delayedLeft = pre[0], delayedRight = pre[1];
    pre[0] = inLeft;
    pre[1] = inRight;
    if (++r->prePos == r->preDelay.size() / 2) r->prePos = 0;
    float taps[kReverbLines], sum = 0.0f;
    for (int i = 0; i < kReverbLines; ++i) {
        r->lowpass[i] += 0.45f * (r->line[i][r->pos[i]] - r->lowpass[i]);
        taps[i] = r->lowpass[i] * r->gain[i];
        sum += taps[i];
    }
    *outLeft = taps[0] - taps[2] + taps[4] - taps[6];
    *outRight = taps[1] - taps[3] + taps[5] - taps[7];
    for (int i = 0; i < kReverbLines; ++i) {
        float in = (i % 2 == 0) ? delayedLeft : delayedRight;
        // The factor 0.25 is 2 / 8 lines: the Householder mix spreads energy between the lines
        // without adding any, so only gain and the low-pass set the decay. It needs the full sum
        // of the taps, hence the second loop.
        r->line[i][r->pos[i]] = taps[i] - 0.25f * sum + 0.35f * in;
        if (++r->pos[i] == r->line[i].size()) r->pos[i] = 0;
    }
}

// One stereo frame through the ping-pong echo; returns the echoes only.
void EchoFrame(Echo* e, float in, float* outLeft, float* outRight)
{
    float left = e->left[e->pos], right = e->right[e->pos];
    e->dampLeft += 0.35f * (left - e->dampLeft);
    e->dampRight += 0.35f * (right - e->dampRight);
    // Input enters the left line only and each line feeds the other: an impulse is heard left
    // after 18750 frames, then right after 37500, at 0.42 of the level or less through the
    // damping.
    e->left[e->pos] = in + 0.42f * e->dampRight;
    e->right[e->pos] = 0.42f * e->dampLeft;
    if (++e->pos == e->left.size()) e->pos = 0;
    *outLeft = left;
    *outRight = right;
}

// Gain for the ducked buses at one frame: dips quickly at every kick, recovers in 0.1 s.
float DuckFrame(Ducker* d, int64_t frame)
{
    // Every frame must come by in turn, because a kick is matched only on its exact start; the
    // loop below also uses up any other kicks on that frame.
    if (d->next < d->kicks.size() && d->kicks[d->next] == frame) {
        d->attackLeft = 176;
        while (d->next < d->kicks.size() && d->kicks[d->next] <= frame) ++d->next;
    }
    if (d->attackLeft > 0) {
        // Dividing by the frames left gives a straight ramp that reaches 1 on the last one: from 0
        // each step is 1/176. A kick during recovery starts from the present level, without a
        // jump.
        d->level += (1.0f - d->level) / static_cast<float>(d->attackLeft);
        --d->attackLeft;
    } else {
        d->level *= 0.99977f;
    }
    // At full level the gain is 0.6.
    return 1.0f - 0.4f * d->level;
}

// Earlier values that are not below the new one can never be the minimum again and are dropped,
// which keeps the ring ascending; the head then leaves once it is older than index - kLookAhead.
// Head and tail keep counting and wrap only on access.
void PushMinimum(Limiter* l, float value, int64_t index)
{
    constexpr size_t capacity = kLookAhead + 2;
    while (l->minTail != l->minHead && l->minValue[(l->minTail - 1) % capacity] >= value) --l->minTail;
    l->minValue[l->minTail % capacity] = value;
    l->minIndex[l->minTail % capacity] = index;
    ++l->minTail;
    while (l->minIndex[l->minHead % capacity] < index - kLookAhead) ++l->minHead;
}

// Takes one frame, returns the frame kLookAhead earlier scaled so no peak passes the
// ceiling: the mean of kLookAhead + 1 window minima never exceeds the gain its frame needs.
void LimiterFrame(Limiter* l, float* left, float* right)
{
    float peak = std::max(std::fabs(*left), std::fabs(*right));
    // A peak of 1.6828 asks for a gain of 0.5; frames under the ceiling ask for 1.
    float wanted = peak > kMixCeiling ? kMixCeiling / peak : 1.0f;
    int64_t n = l->count++;
    PushMinimum(l, wanted, n);
    float minimum = l->minValue[l->minHead % (kLookAhead + 2)];
    size_t meanSlot = static_cast<size_t>(n % (kLookAhead + 1));
    // meanSum counts each minimum less 1, so its zero start stands for a ring full of gain 1; for
    // the first 89 frames it is that 1, not a stored value, that drops out.
    l->meanSum += minimum - (n > kLookAhead ? l->meanRing[meanSlot] : 1.0f);
    l->meanRing[meanSlot] = minimum;
    float mean = static_cast<float>((l->meanSum + kLookAhead + 1) / (kLookAhead + 1));
    // Gain falls with the mean at once but climbs back towards 1 by 0.015 % of the gap per frame;
    // taking the smaller keeps it at or below the mean.
    l->release = std::min(mean, l->release * 0.99985f + 0.00015f);
    size_t delaySlot = static_cast<size_t>(n % kLookAhead);
    // Slot n % 88 still holds frame n - 88 here, so it must be read before the new frame goes in;
    // the first 88 outputs are silence.
    float outLeft = l->delayLeft[delaySlot], outRight = l->delayRight[delaySlot];
    l->delayLeft[delaySlot] = *left;
    l->delayRight[delaySlot] = *right;
    *left = outLeft * l->release;
    *right = outRight * l->release;
}

void StartVoices(const std::vector<Note>& notes, size_t* next, int64_t blockEnd, std::vector<Voice>* active)
{
    // Stops at the first note beyond the block, so an unsorted list would start notes late.
    while (*next < notes.size() && notes[*next].start < blockEnd) {
        active->push_back(StartVoice(notes[*next]));
        ++*next;
    }
}

void RenderVoices(std::vector<Voice>* active, int64_t blockStart, int frames, Buses* buses)
{
    for (Voice& voice : *active) {
        Bus bus = BusOf(voice.note.instrument);
        RenderVoice(&voice, blockStart, frames, buses->left[bus], buses->right[bus]);
    }
    int64_t blockEnd = blockStart + frames;
    std::erase_if(*active, [blockEnd](const Voice& voice) { return voice.end <= blockEnd; });
}

void ShapePad(Master* m, const MixPlan& plan, int64_t blockStart, int frames, Buses* buses)
{
    // Filter and level are set once per 32 frames; kBlock is a multiple of 32, so only the last
    // block can end in a shorter group.
    for (int i = 0; i < frames; i += 32) {
        int64_t frame = blockStart + i;
        m->padCoef = SvfDesign(AutomationAt(plan.padCutoff, frame), 0.8f);
        float level = AutomationAt(plan.padLevel, frame);
        for (int j = i; j < std::min(frames, i + 32); ++j) {
            buses->left[BusPad][j] = SvfLow(&m->padFilter[0], m->padCoef, buses->left[BusPad][j]) * level;
            buses->right[BusPad][j] = SvfLow(&m->padFilter[1], m->padCoef, buses->right[BusPad][j]) * level;
        }
    }
}

// Sums one frame of the buses with their echo and reverb returns.
void MixFrame(Master* m, Buses* buses, int i, float duck, float* left, float* right)
{
    float (*l)[kBlock] = buses->left;
    float (*r)[kBlock] = buses->right;
    float echoLeft, echoRight;
    // Echo and reverb sends are taken before ducking, so their tails do not pump with the kick.
    EchoFrame(&m->echo, 0.35f * 0.5f * (l[BusLead][i] + r[BusLead][i]), &echoLeft, &echoRight);
    float sendLeft = 0.35f * l[BusRoom][i] + 0.3f * l[BusPad][i] + 0.25f * l[BusLead][i] + 0.2f * echoLeft;
    float sendRight = 0.35f * r[BusRoom][i] + 0.3f * r[BusPad][i] + 0.25f * r[BusLead][i] + 0.2f * echoRight;
    float wetLeft, wetRight;
    ReverbFrame(&m->reverb, sendLeft + 0.05f * l[BusDry][i], sendRight + 0.05f * r[BusDry][i], &wetLeft, &wetRight);
    // The lead dips half as far as bass and pad: a duck of 0.6 gives 0.8.
    float leadDuck = 0.5f + 0.5f * duck;
    *left = l[BusDry][i] + l[BusRoom][i] + duck * (l[BusBass][i] + l[BusPad][i]) + leadDuck * l[BusLead][i] +
            echoLeft + 0.6f * wetLeft;
    *right = r[BusDry][i] + r[BusRoom][i] + duck * (r[BusBass][i] + r[BusPad][i]) + leadDuck * r[BusLead][i] +
             echoRight + 0.6f * wetRight;
}

float DcBlock(Master* m, int channel, float in)
{
    float out = in - m->dcIn[channel] + 0.9995f * m->dcOut[channel];
    m->dcIn[channel] = in;
    m->dcOut[channel] = out;
    return out;
}

float FadeAt(const MixPlan& plan, int64_t frame)
{
    int64_t remaining = plan.frames - frame;
    if (plan.fadeOutFrames <= 0 || remaining >= plan.fadeOutFrames) return 1.0f;
    return remaining <= 0 ? 0.0f : static_cast<float>(remaining) / static_cast<float>(plan.fadeOutFrames);
}

int16_t Quantize(float value, uint32_t* dither)
{
    float noise = 0.5f * (NoiseSample(dither) + NoiseSample(dither));
    float scaled = std::clamp(value * 32767.0f + noise, -32768.0f, 32767.0f);
    // Adding 32768.5 makes the value positive, so the cast rounds to nearest instead of toward
    // zero: -0.7 becomes 32767.8, then 32767, then -1.
    return static_cast<int16_t>(static_cast<int>(scaled + 32768.5f) - 32768);
}

void MasterBlock(Master* m, const MixPlan& plan, int64_t blockStart, int frames, Buses* buses, int16_t* pcm)
{
    for (int i = 0; i < frames; ++i) {
        int64_t frame = blockStart + i;
        float left, right;
        MixFrame(m, buses, i, DuckFrame(&m->duck, frame), &left, &right);
        float fade = FadeAt(plan, frame) * kMasterGain;
        left = DcBlock(m, 0, left) * fade;
        right = DcBlock(m, 1, right) * fade;
        LimiterFrame(&m->limiter, &left, &right);
        int64_t out = frame - kLookAhead;
        if (out < 0 || out >= plan.frames) continue;
        pcm[out * 2] = Quantize(left, &m->dither);
        pcm[out * 2 + 1] = Quantize(right, &m->dither);
    }
}

} // namespace

float AutomationAt(const std::vector<AutomationPoint>& points, int64_t frame)
{
    if (points.empty()) return 0.0f;
    // Finds the first point strictly later than frame, so a frame exactly on a point takes that
    // point's value, the last of several on one frame wins, and the divisor below is above 0.
    auto after = std::upper_bound(points.begin(), points.end(), frame,
                                  [](int64_t f, const AutomationPoint& p) { return f < p.frame; });
    if (after == points.begin()) return points.front().value;
    if (after == points.end()) return points.back().value;
    const AutomationPoint& before = *(after - 1);
    float t = static_cast<float>(frame - before.frame) / static_cast<float>(after->frame - before.frame);
    return before.value + (after->value - before.value) * t;
}

void MixSoundtrack(const std::vector<Note>& notes, const MixPlan& plan, int16_t* out,
                   std::atomic<int64_t>* framesDone)
{
    auto master = std::make_unique<Master>();
    auto buses = std::make_unique<Buses>();
    InitMaster(master.get(), notes);
    std::vector<Voice> active;
    size_t next = 0;
    int64_t total = plan.frames + kLookAhead;
    for (int64_t blockStart = 0; blockStart < total; blockStart += kBlock) {
        int frames = static_cast<int>(std::min<int64_t>(kBlock, total - blockStart));
        *buses = {};
        StartVoices(notes, &next, blockStart + frames, &active);
        RenderVoices(&active, blockStart, frames, buses.get());
        ShapePad(master.get(), plan, blockStart, frames, buses.get());
        MasterBlock(master.get(), plan, blockStart, frames, buses.get(), out);
        if (framesDone) {
            // Only what has left the limiter is final: after a first block of 1024 frames that is
            // 936, and after the last block exactly plan.frames.
            framesDone->store(std::clamp<int64_t>(blockStart + frames - kLookAhead, 0, plan.frames),
                              std::memory_order_release);
            framesDone->notify_all();
        }
    }
}
