// The arithmetic of the SDL audio backend's playback position: how far the device has
// played, in the stream's own bytes, and the wall-clock stand-in without a device.
#pragma once

#include <cstdint>

uint64_t EstimatePlayedFrames(uint64_t framesBeforeCallback, uint32_t bufferFrames,
                              uint64_t nanosecondsSinceCallback, uint32_t deviceRate);
// Device frames played out. At the latest callback the device still held one buffer of
// bufferFrames, which it plays on from then at deviceRate; never more than the frames
// handed over before that callback, never below 0.
uint64_t StreamBytesFromDeviceFrames(uint64_t deviceFrames, uint32_t deviceRate,
                                     uint32_t streamRate, uint32_t streamFrameBytes);
// The same stretch of time as bytes of the stream's own PCM (rates may differ when the
// device gave another format and the output is converted).
uint64_t ClockBytes(uint64_t elapsedMilliseconds, uint32_t byteRate);
// Bytes a stream of byteRate bytes per second plays in the elapsed time, not rounded
// to whole sample frames (at 176 400 bytes/s: 176 after 1 ms, 176 400 after 1 s).
