// The audio-library subset the show calls: version, device, one MP3 file stream,
// start, play, position, error code, stop and free. Our own declarations; each
// backend (sdl/, virtual/, win32/) implements all of them.
#pragma once

#include "win32.h"

typedef DWORD HSTREAM;

// The version the show checks for.
#define BASS_VERSION_EXPECTED 0x80000u

// Error codes reported by BASS_ErrorGetCode (ours, the same in every backend).
#define BASS_OK 0             // the last call succeeded
#define BASS_ERROR_MEM 1      // out of memory
#define BASS_ERROR_FILEOPEN 2 // the file could not be opened
#define BASS_ERROR_DRIVER 3   // no sound device could be opened
#define BASS_ERROR_FORMAT 6   // the file is not a playable MP3 stream
#define BASS_ERROR_HANDLE 5   // unknown stream handle
#define BASS_ERROR_INIT 8     // BASS_Init has not succeeded
#define BASS_ERROR_START 9    // output could not be started
#define BASS_ERROR_ALREADY 14 // already initialised
#define BASS_ERROR_UNKNOWN -1 // anything else

DWORD BASS_GetVersion();
// 0x80000, the version the show expects.
BOOL BASS_Init(int device, DWORD frequency, DWORD flags, HWND window);
// Opens the default output device (device -1); non-zero on success. On failure the
// library still works without sound: streams can be created and their positions
// follow the wall clock.
HSTREAM BASS_StreamCreateFile(BOOL fromMemory, const void* file, DWORD offset, DWORD length,
                              DWORD flags);
// Opens an MP3 file as a stream, decoding while it plays (not the whole file first);
// a non-zero handle, or 0 on failure (BASS_ERROR_FILEOPEN, BASS_ERROR_FORMAT, ...).
BOOL BASS_Start();
// Starts (or resumes) output; non-zero on success.
BOOL BASS_StreamPlay(HSTREAM stream, BOOL flush, DWORD flags);
// Starts the stream from the beginning; non-zero on success. For an unknown handle it
// returns 0, and positions then follow the wall clock from this call at 176 400 bytes/s.
DWORD BASS_ChannelGetPosition(DWORD handle);
// Bytes of decoded PCM (in the stream's own format) actually played out: 0 when play
// starts, never decreasing, and growing at the same rate past the end of the music.
// Without a device or a playing stream it follows the wall clock at the byte rate.
BOOL BASS_ChannelSetPosition(DWORD handle, DWORD position);
// The next BASS_StreamPlay starts the music at that byte position (rounded down to a
// whole sample frame) instead of its beginning, once, and positions count on from it;
// the same for positions that follow the wall clock. Non-zero for the open stream.
BOOL BASS_ChannelPause(DWORD handle);
// Holds the playing music: output pauses and the position stops where it is, whether
// it comes from the device or from the wall clock. Non-zero when it was playing.
BOOL BASS_ChannelResume(DWORD handle);
// Goes on from where BASS_ChannelPause held it, the position from the same value.
typedef struct {
    DWORD freq;  // sample frames per second
    DWORD chans; // channels of 16-bit samples
} BASS_CHANNELINFO;
BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info);
// The stream's format; 0 (info untouched) for an unknown handle.
int BASS_ErrorGetCode();
// The code of the last call's failure, BASS_OK when it succeeded.
BOOL BASS_Stop();
// Stops output.
BOOL BASS_Free();
// Stops output and frees the device and every stream.
