// Video export through the ffmpeg program: raw frames piped into an encoder, then the
// music muxed in.
#pragma once

#include "render_timeline.h"

#include <sys/types.h>

#include <cstdint>
#include <string>

bool FindProgram(const std::string& name);
// An executable of that name is on PATH.

struct VideoPipe {
    pid_t encoder;      // ffmpeg encoding the frames into videoOnlyPath
    int frameFd;        // write end of its input
    std::string outputPath;
    std::string videoOnlyPath;
    uint64_t frames;
};

std::string VideoSidePath(const std::string& outputPath, const std::string& tag);
// A file beside outputPath with tag before its extension: "a/show.mp4" -> "a/show.tag.mp4".
bool VideoStart(VideoPipe* video, const std::string& outputPath, const FrameRate& rate,
                std::string* error);
// Starts ffmpeg in its own process group (Ctrl+C reaches only the renderer) reading
// 640x480 RGB frames at the rate.
bool VideoWriteFrame(VideoPipe* video, const uint8_t* rgbBottomUp);
// Sends one frame, bottom row first as GL reads it; false when ffmpeg has gone.
bool VideoFinish(VideoPipe* video, const std::string& wavPath, std::string* error);
void VideoAbandon(VideoPipe* video);
// Ends the frame stream, waits for the encoder and removes what it wrote; the output
// is not made.
// Ends the frame stream, waits for the encoder, then muxes the video with the WAV into
// the output (video copied, audio encoded for the container) and removes the
// video-only file. False with the reason when a step fails.
