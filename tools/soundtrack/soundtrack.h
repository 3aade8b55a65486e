// The default soundtrack "qnd.mp3": composed, synthesized, mixed and encoded by our own
// code, 44 100 Hz 16-bit stereo, its sections changing on the show's music cues.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

int64_t CueFrame(int cue);
// The first stereo frame at which the show's cue test (bytes played / kMusicUnitBytes >
// cue) passes: (cue + 1) x kFramesPerUnit. Sections of the music start exactly there.
int64_t DefaultSoundtrackFrames();
// Stereo frames in the soundtrack: past the show's last cue (kShowEndCue) with its ending.
void SynthesizeDefaultSoundtrack(std::vector<int16_t>* pcm);
// Fills pcm with the whole soundtrack, interleaved 16-bit stereo at 44 100 Hz; the same
// samples on every call.
bool WriteDefaultSoundtrack(const char* path, std::string* error);
// Writes the soundtrack as an MP3 file at path, replacing any file there only once the
// new one is complete. False, with a message naming the path in *error, on failure.
