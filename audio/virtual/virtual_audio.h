// Driver side of the headless audio backend: the stream is opened and checked
// like a real one, but its position is whatever the driver says.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

void VirtualAudioReset();
// Forgets device, streams and errors; the position follows the clock again.
void VirtualAudioSetPosition(uint64_t bytes);
// From now on BASS_ChannelGetPosition reports this many played bytes (low 32 bits).
// Like the real position it never goes back: a smaller value than one already
// reported since BASS_StreamPlay holds at that one. BASS_StreamPlay sets it to where
// the music starts.
void VirtualAudioFollowClock();
// Position = (GetTickCount() - tick at BASS_StreamPlay) * byte rate / 1000 (the default),
// whether or not the stream played; 0 before BASS_StreamPlay, held after BASS_Stop.
uint32_t VirtualAudioByteRate();
// Bytes per second of the open stream, 176 400 when there is none.
bool VirtualAudioPlaying();
// A stream is playing (BASS_StreamPlay succeeded and BASS_Stop/BASS_Free not called).
bool VirtualAudioFreed();
// BASS_Free has been called since the reset.
void VirtualAudioFailInit(bool fail);
// Makes BASS_Init fail as with no sound device.
void VirtualAudioSetVersion(uint32_t version);
// BASS_GetVersion reports this version until the reset (which brings back 0x80000).
const std::vector<std::string>& VirtualAudioCalls();
// The name of every BASS call since the reset, in call order ("BASS_Stop").
