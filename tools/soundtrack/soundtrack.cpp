// Builds the default soundtrack: score to notes, notes through the mixer to PCM, PCM
// through LAME to MP3. The mixer runs on a second thread while the encoder follows
// it block by block; the bytes do not depend on how the two threads interleave.
#include "soundtrack.h"

#include "mixer.h"
#include "mp3_encode.h"
#include "score.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

constexpr int64_t kEncodeFrames = 1152 * 32; // frames handed to the encoder at a time

bool Fail(std::string* error, const std::string& message)
{
    if (error) *error = message;
    return false;
}

std::string SystemReason()
{
    return std::strerror(errno);
}

// Encodes the frames of pcm as the mixer publishes them in framesDone.
bool EncodeAsMixed(const std::vector<int16_t>& pcm, std::atomic<int64_t>* framesDone, Mp3Encoder* encoder,
                   std::vector<uint8_t>* mp3)
{
    int64_t total = static_cast<int64_t>(pcm.size() / 2), encoded = 0;
    while (encoded < total) {
        int64_t ready = framesDone->load(std::memory_order_acquire);
        if (ready - encoded < kEncodeFrames && ready < total) {
            framesDone->wait(ready, std::memory_order_acquire);
            continue;
        }
        int64_t count = std::min(ready, encoded + kEncodeFrames) - encoded;
        if (!EncodeMp3Frames(encoder, pcm.data() + encoded * 2, count, mp3)) return false;
        encoded += count;
    }
    return true;
}

// Mixes and encodes the whole soundtrack into mp3.
bool MakeMp3(std::vector<uint8_t>* mp3, std::string* error)
{
    std::vector<Note> notes;
    MixPlan plan;
    BuildScore(&notes, &plan);
    Mp3Encoder* encoder = OpenMp3Encoder();
    if (!encoder) return Fail(error, "the MP3 encoder could not be set up");
    std::vector<int16_t> pcm(static_cast<size_t>(plan.frames) * 2);
    std::atomic<int64_t> framesDone{0};
    std::thread mixer([&] { MixSoundtrack(notes, plan, pcm.data(), &framesDone); });
    bool encoded = EncodeAsMixed(pcm, &framesDone, encoder, mp3);
    mixer.join();
    if (!encoded) {
        CloseMp3Encoder(encoder);
        return Fail(error, "the MP3 encoder failed");
    }
    return FinishMp3(encoder, mp3, error);
}

bool WriteAndClose(FILE* file, const std::vector<uint8_t>& bytes)
{
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    bool closed = std::fclose(file) == 0;
    return written && closed;
}

} // namespace

int64_t CueFrame(int cue)
{
    return (static_cast<int64_t>(cue) + 1) * kFramesPerUnit;
}

int64_t DefaultSoundtrackFrames()
{
    return CueFrame(kEndUnit);
}

void SynthesizeDefaultSoundtrack(std::vector<int16_t>* pcm)
{
    std::vector<Note> notes;
    MixPlan plan;
    BuildScore(&notes, &plan);
    pcm->assign(static_cast<size_t>(plan.frames) * 2, 0);
    MixSoundtrack(notes, plan, pcm->data(), nullptr);
}

bool WriteDefaultSoundtrack(const char* path, std::string* error)
{
    std::string temporary = std::string(path) + ".part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return Fail(error, std::string(path) + ": cannot create " + temporary + ": " + SystemReason());
    std::vector<uint8_t> mp3;
    std::string reason;
    if (!MakeMp3(&mp3, &reason)) {
        std::fclose(file);
        std::remove(temporary.c_str());
        return Fail(error, std::string(path) + ": " + reason);
    }
    if (!WriteAndClose(file, mp3)) {
        std::string message = std::string(path) + ": cannot write " + temporary + ": " + SystemReason();
        std::remove(temporary.c_str());
        return Fail(error, message);
    }
    if (std::rename(temporary.c_str(), path) != 0) {
        std::string message = std::string(path) + ": cannot replace it: " + SystemReason();
        std::remove(temporary.c_str());
        return Fail(error, message);
    }
    return true;
}
