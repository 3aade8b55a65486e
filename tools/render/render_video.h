// Video export through the ffmpeg program: raw frames and the music piped into one
// encoder, its settings asked of ffmpeg before any frame is rendered.
#pragma once

#include "fixed_clock.h"
#include "show_output.h"

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

bool FindProgram(const std::string& name);
// An executable of that name is on PATH.

// What the user asked of the encoder; empty fields leave ffmpeg's choice for the
// container, as without the options.
struct EncoderSettings {
    std::string codec;                  // --video-codec
    std::string crf;                    // --crf, a number
    std::string bitrate;                // --bitrate, as ffmpeg reads it ("4M", "2500k")
    std::string preset;                 // --preset
    std::string format;                 // --video-format: the container, when not from the name
    bool noAudio = false;               // --no-audio
    std::vector<std::string> extraArgs; // --ffmpeg-args, one word each
};

// The streams going in: frames of width x height at rate, and the music unless noAudio.
struct VideoStreams {
    FrameRate rate;
    uint32_t sampleRate;
    int channels;
    int width = kShowFrameWidth;
    int height = kShowFrameHeight;
};

// The words that say how the video is encoded, in two groups: the video stream's own
// (pixel format, codec, quality, threads, and whatever else the encoder writes into the
// stream), given to every chunk's encoder, and the container's (format, index, tags),
// given to the join, which copies the encoded stream. Every command line below takes
// them from here, so the chunks and the joined file always agree.
struct VideoEncoding {
    std::vector<std::string> stream;
    std::vector<std::string> container;
};

VideoEncoding VideoEncodingArgs(const EncoderSettings& settings, const VideoStreams& streams);
int EncoderThreads(const VideoStreams& streams);
// The encoder's threads: from the frame size alone (1 at 640x480 up to 4 at 4K), so the
// bytes are the same on every machine and with any --jobs.
std::vector<std::string> VideoEncoderArgs(const EncoderSettings& settings, const VideoStreams& streams,
                                          const std::string& output);
// One ffmpeg command line that encodes everything at once: frames from fd 3 (RGB, top
// row first), the music from fd 4 (16-bit PCM) unless settings.noAudio, both groups of
// words, the extra words last, then output ("pipe:1" for standard output). Used to ask
// ffmpeg, before any work, whether the container takes these settings.
std::vector<std::string> ChunkEncoderArgs(const EncoderSettings& settings, const VideoStreams& streams,
                                          const std::string& output);
// One chunk's encoder: frames from fd 3, the stream's words and the extra words, no
// music, written as NUT (exact time base, any codec) to output.
std::vector<std::string> JoinArgs(const EncoderSettings& settings, const VideoStreams& streams,
                                  const std::string& chunkList, const std::string& music, const std::string& output);
// The join: the chunks named in chunkList (an ffmpeg concat list) copied, not encoded
// again, the music read from the WAV file music and encoded once (unless
// settings.noAudio), the container's words and the extra words, into output.
bool CheckVideoSettings(const EncoderSettings& settings, const VideoStreams& streams,
                        const std::string& outputName, const std::string& trialPath, bool toStdout,
                        std::string* error);
// Asks ffmpeg, before any work, whether the container named by outputName (its
// extension, or settings.format) can hold these streams with these settings: one frame
// and its music are encoded into trialPath (or into a pipe when toStdout and standard
// output is not a file), which is removed again. False with one line in *error naming
// what ffmpeg refuses: an unknown container or encoder, music or a codec the container
// cannot hold, or ffmpeg's own first complaint.

std::string ContainerVideoCodec(const EncoderSettings& settings, const VideoStreams& streams,
                                const std::string& trialPath);
// The video codec ffmpeg chooses for the container when none is named ("h264" for
// .mp4), found by encoding one frame into trialPath (a file, removed again); "" when it
// cannot tell. Chunks are encoded into another container, so they name it.

struct VideoPipe {
    pid_t encoder = -1;                // ffmpeg writing the output
    int frameFd = -1;                  // write end of its frame input
    int audioFd = -1;                  // write end of its music input; -1 without music
    int width = 0, height = 0;         // of every frame
    uint64_t frames = 0;               // frames sent
    std::vector<uint8_t> musicWaiting; // music not yet taken by ffmpeg
    size_t musicSent = 0;              // bytes of it already written
};

std::string VideoStdoutName();
// The output name by which ffmpeg writes the renderer's standard output: "/dev/stdout"
// when it is a file (so containers that seek can be written), else "pipe:1".
bool VideoStart(VideoPipe* video, const EncoderSettings& settings, const VideoStreams& streams,
                const std::string& output, std::string* error);
// Starts ffmpeg in its own process group (Ctrl+C reaches only the renderer) writing
// output, or standard output for a VideoStdoutName(); its own messages go to stderr.
bool ChunkVideoStart(VideoPipe* video, const EncoderSettings& settings, const VideoStreams& streams,
                     const std::string& output, std::string* error);
// As VideoStart, with the chunk encoder's command line; frames only.
bool VideoJoin(const EncoderSettings& settings, const VideoStreams& streams, const std::string& chunkList,
               const std::string& music, const std::string& output, std::string* error);
// Runs the join and waits for it; false with the reason when ffmpeg failed.
bool VideoWriteFrame(VideoPipe* video, const uint8_t* rgbBottomUp, const std::vector<int16_t>& pcm);
// Sends one frame, bottom row first as GL reads it, and the music that lasts as long;
// false when ffmpeg has gone.
bool VideoFinish(VideoPipe* video, std::string* error);
// Ends both streams and waits for ffmpeg to finish the output; false with the reason
// when it failed.
void VideoAbandon(VideoPipe* video);
// Ends both streams and waits for ffmpeg; the caller throws its output away.
