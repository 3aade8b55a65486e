// Video export through the ffmpeg program: raw frames and the music piped into one
// encoder, its settings asked of ffmpeg before any frame is rendered.
#pragma once

#include "fixed_clock.h"
#include "render_yuv.h"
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

std::vector<std::string> VideoEncoderArgs(const EncoderSettings& settings, const VideoStreams& streams,
                                          const std::string& output);
// The whole ffmpeg command line: frames from fd 3 (top row first, RGB or the planes of
// FramesGoAsYuv), the music from
// fd 4 (16-bit PCM) unless settings.noAudio, VideoCodingArgs, VideoContainerArgs, the
// extra words last, then output ("pipe:1" for standard output).
std::vector<std::string> VideoCodingArgs(const EncoderSettings& settings, const VideoStreams& streams);
// How the video stream is coded: a lossless codec (ffv1, utvideo, png, libx264rgb, and
// libx264 or libx265 at --crf 0) keeps the frames' RGB exactly; any other gets YUV 4:2:0
// (or the YUV format of AskedPixelFormat, with any codec) converted with BT.709 above
// 576 lines and BT.601 at 576 or fewer, limited range; the matrix, primaries, transfer
// and range tagged either way; then the encoder, quality, bitrate and preset asked for.
bool FramesGoAsYuv(const EncoderSettings& settings, const VideoStreams& streams);
// Whether the frames reach ffmpeg converted already (RgbToYuv420, with the matrix above):
// for 8-bit YUV 4:2:0 at an even size, the default of every lossy codec.
std::vector<std::string> VideoContainerArgs(const EncoderSettings& settings, const std::string& output);
// What the container needs: MP4 and QuickTime files get their index at the front (not
// possible into a pipe), and --video-format names the container.
int EncoderThreads(const VideoStreams& streams);
// The encoder's threads, in VideoCodingArgs: from the frame size alone (1 at 640x480 up
// to 4 at 4K), so the bytes are the same on every machine and with any --jobs.
std::vector<std::string> ChunkEncoderArgs(const EncoderSettings& settings, const VideoStreams& streams,
                                          const std::string& output);
// One chunk's encoder: frames from fd 3, VideoCodingArgs and the extra words, no music,
// written as NUT (exact time base, any codec) to output.
std::vector<std::string> VideoColourTags(const EncoderSettings& settings, const VideoStreams& streams);
// The colour tags (matrix, primaries, transfer, range) of VideoCodingArgs, which the
// join gives the container again.
std::vector<std::string> JoinArgs(const EncoderSettings& settings, const VideoStreams& streams,
                                  const std::string& chunkList, const std::string& music, const std::string& output);
// The join: the chunks named in chunkList (an ffmpeg concat list) copied, not encoded
// again; the music read from the WAV file music and encoded once (unless
// settings.noAudio); VideoContainerArgs and the extra words; into output. The chunks
// and the joined file thus take their words from the same two functions.
std::string ContainerVideoCodec(const EncoderSettings& settings, const VideoStreams& streams,
                                const std::string& trialPath);
// The video codec ffmpeg chooses for the container when none is named ("h264" for
// .mp4), found by encoding one frame into trialPath (a file, removed again); "" when it
// cannot tell. Chunks are encoded into another container, so they name it.
bool IsVideoOption(const std::string& word, const std::string& name);
// Whether a word of --ffmpeg-args is ffmpeg's option name for the video stream: "-name",
// "-/name" (its value read from a file), or with a stream specifier that takes the
// video or every stream ("-name:v", "-name:v:0", "-name:0").
std::string AskedPixelFormat(const EncoderSettings& settings);
// The pixel format --ffmpeg-args names for the video (-pix_fmt P), "" when none. A YUV
// one is what VideoCodingArgs converts the frames into, with its matrix and tags.
bool IsYuvFormat(const std::string& pixelFormat);
// A YUV format in limited range, as ffmpeg names them (yuv444p, yuv420p10le, nv12...).
bool VideoKeepsRgb(const EncoderSettings& settings);
// Whether the video is coded losslessly in RGB, so its frames decode to the PNGs'.
bool CheckVideoSettings(const EncoderSettings& settings, const VideoStreams& streams,
                        const std::string& outputName, const std::string& trialPath, bool toStdout,
                        std::string* error);
// Asks ffmpeg, before any work, whether the container named by outputName (its
// extension, or settings.format) can hold these streams with these settings: one frame
// and its music are encoded into trialPath (or into a pipe when toStdout and standard
// output is not a file), which is removed again. False with one line in *error naming
// what ffmpeg refuses: an unknown container or encoder, music or a codec the container
// cannot hold, or ffmpeg's own first complaint.

struct VideoPipe {
    pid_t encoder = -1;                // ffmpeg writing the output
    int frameFd = -1;                  // write end of its frame input
    int audioFd = -1;                  // write end of its music input; -1 without music
    int width = 0, height = 0;         // of every frame
    uint64_t frames = 0;               // frames sent
    std::vector<uint8_t> musicWaiting; // music not yet taken by ffmpeg
    size_t musicSent = 0;              // bytes of it already written
    int messagesFd = -1;               // what ffmpeg says, kept until it ends; -1: passed on
    bool yuv = false;                  // frames go converted into YUV 4:2:0 planes
    YuvMatrix matrix = YuvMatrix::Bt709;
    std::vector<uint8_t> planes;       // the frame being sent, converted
};

std::string VideoStdoutName();
// The output name by which ffmpeg writes the renderer's standard output: "/dev/stdout"
// when it is a file (so containers that seek can be written), else "pipe:1".
bool VideoStart(VideoPipe* video, const EncoderSettings& settings, const VideoStreams& streams,
                const std::string& output, bool passMessages, std::string* error);
// Starts ffmpeg in a process group of its own, or in a worker the worker's (Ctrl+C
// reaches only the renderer), writing output, or standard output for a
// VideoStdoutName(). Its own messages go to stderr when passMessages, else they are kept
// for the one line VideoFinish gives.
bool ChunkVideoStart(VideoPipe* video, const EncoderSettings& settings, const VideoStreams& streams,
                     const std::string& output, bool passMessages, std::string* error);
// As VideoStart, with the chunk encoder's command line; frames only.
bool VideoJoin(const EncoderSettings& settings, const VideoStreams& streams, const std::string& chunkList,
               const std::string& music, const std::string& output, bool passMessages, std::string* error);
// Runs the join and waits for it; false with the reason as VideoFinish gives it.
bool VideoWriteFrame(VideoPipe* video, const uint8_t* rgbBottomUp, const std::vector<int16_t>& pcm);
// Sends one frame, bottom row first as GL reads it, and the music that lasts as long;
// false when ffmpeg has gone.
bool VideoFinish(VideoPipe* video, std::string* error);
// Ends both streams and waits for ffmpeg to finish the output; false when it failed, with
// the reason in a few words: the system's ("No space left on device") when ffmpeg gives
// one, else ffmpeg's first complaint.
std::string VideoAbandon(VideoPipe* video);
// Ends both streams and waits for ffmpeg; the caller throws its output away. "" when
// ffmpeg ended well, else the reason as VideoFinish gives it (ffmpeg stopped early).
