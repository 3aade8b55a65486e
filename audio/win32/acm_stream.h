// An MP3 file decoded frame by frame by the system's MPEG Layer-3 ACM codec into
// 16-bit PCM in the stream's own rate and channels, gaplessly: the decoder and
// encoder delay are dropped at the start and the padding at the end, as the file's
// LAME tag records them.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstddef>
#include <cstdint>

struct AcmStream;

AcmStream* AcmStreamOpen(const char* path, int* errorCode);
// Reads the file and opens the codec; null with *errorCode BASS_ERROR_FILEOPEN (cannot
// be read) or BASS_ERROR_FORMAT (not an MP3 stream the codec takes).
const WAVEFORMATEX* AcmStreamFormat(const AcmStream* stream);
// The PCM format the stream decodes to.
size_t AcmStreamRead(AcmStream* stream, uint8_t* out, size_t bytes);
// Up to bytes of decoded PCM; fewer only at the end of the music (0 once it is over).
void AcmStreamClose(AcmStream* stream);
// Closes the codec and frees the stream.
