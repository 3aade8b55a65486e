// The soundtrack's encoding step: 16-bit stereo PCM to an MP3 stream through LAME.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Mp3Encoder;

Mp3Encoder* OpenMp3Encoder();
// An encoder for interleaved 16-bit stereo at 44 100 Hz, writing 192 kbit/s
// constant-rate MP3 whose first frame carries a LAME info frame (encoder delay and
// padding), so a gapless decoder returns exactly the frames fed in; null if LAME refuses.
bool EncodeMp3Frames(Mp3Encoder* encoder, const int16_t* pcm, int64_t frames, std::vector<uint8_t>* mp3);
// Encodes the next frames and appends what LAME returns to mp3; false on an encoder error.
bool FinishMp3(Mp3Encoder* encoder, std::vector<uint8_t>* mp3, std::string* error);
// Flushes the encoder, writes the info frame over the start of mp3 (which must hold the
// whole stream) and frees the encoder; false, with a message in *error, on failure.
void CloseMp3Encoder(Mp3Encoder* encoder);
// Frees an encoder that will not be finished.
bool EncodeMp3(const std::vector<int16_t>& pcm, std::vector<uint8_t>* mp3, std::string* error);
// The whole of pcm (interleaved stereo) as one MP3 stream, as the steps above make it.
