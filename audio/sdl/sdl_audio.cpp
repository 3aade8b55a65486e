// The audio layer on libmpg123 and SDL2 audio: the music is decoded while it plays,
// inside the audio callback, and its position is what the device has played out.
// Without a device, or without a stream that plays, the position follows the clock.
// Where SDL plays through PulseAudio the output's latency is learnt from the server;
// elsewhere (or until it is learnt) the device is taken to hold one buffer.
#include "bass.h"
#include "crossfade.h"
#include "mp3.h"
#include "pulse_latency.h"
#include "sdl_audio_position.h"
#include "show_timeline.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct StreamRecord {
    HSTREAM handle;
    Mp3Stream* decoder;
    int rate;
    int channels;
    uint32_t frameBytes;
    uint32_t byteRate;
};

// Threading rule: FillOutput runs on SDL's audio thread, holding the device lock, while
// the device is unpaused. The fields marked "callback" (and the decoder of the playing
// stream) are the callback's: the show's thread changes them only between
// SDL_LockAudioDevice and SDL_UnlockAudioDevice, or while no device is open, and reads
// them only under that lock.
struct Output {
    SDL_AudioDeviceID device;
    SDL_AudioSpec spec; // what the device gave
    int openedRate;     // what it was asked for
    int openedChannels;
    uint32_t deviceFrameBytes;
    SDL_AudioStream* converter;    // stream format to the device's, null when they match
    StreamRecord* playing;         // callback
    bool decoderEnded;             // callback
    uint64_t framesBeforeCallback; // callback: device frames handed over before the latest call
    uint64_t framesHanded;         // callback
    uint64_t callbackCounter;      // callback: performance counter at the latest call, 0 before
    // Music played again while it plays: the music that would have followed, faded out
    // under the first frames from the new start, so the jump makes no click.
    Crossfade fade; // callback: in the stream's format
};

// The position as the show reads it; the show's thread only.
struct PlayClock {
    bool started;  // BASS_StreamPlay was called
    bool onDevice; // the position comes from the device, else from the clock
    uint32_t byteRate;
    int streamRate;
    uint32_t streamFrameBytes;
    Uint64 originTicks; // clock position = originBytes + bytes played since originTicks
    uint64_t originBytes;
    uint64_t startBytes;   // where the music started: the device counts on from here
    uint64_t lastPosition; // the position never goes back below this
    bool paused;           // the position holds at lastPosition
    Uint64 pausedTicks;    // since when
};

constexpr uint32_t kNoStreamByteRate = kMusicByteRate; // the show's music format
constexpr HSTREAM kFirstHandle = 0x10000;
constexpr Uint16 kBufferFrames = 1024;

Output g_output;
CallbackMarks g_marks; // written by the callback, read by the latency's thread
PlayClock g_clock;
std::vector<StreamRecord*> g_streams;
HSTREAM g_nextHandle = kFirstHandle;
uint64_t g_pendingStart; // bytes: where the next BASS_StreamPlay starts the music
bool g_initialised;
bool g_outputStarted;
int g_error;
Uint8 g_decodeBuffer[8192]; // callback

BOOL Succeed()
{
    g_error = BASS_OK;
    return TRUE;
}

BOOL Fail(int code)
{
    g_error = code;
    return FALSE;
}

void ReportSdlFailure(const char* what)
{
    std::fprintf(stderr, "vorlak: %s: %s\n", what, SDL_GetError());
}

size_t DecodeInto(Uint8* out, size_t bytes)
{
    StreamRecord* stream = g_output.playing;
    if (!stream || g_output.decoderEnded)
        return 0;
    const size_t got = Mp3Read(stream->decoder, out, bytes - bytes % stream->frameBytes);
    if (got == 0)
        g_output.decoderEnded = true;
    g_output.fade.MixInto(reinterpret_cast<int16_t*>(out), got / stream->frameBytes);
    return got;
}

int FillConverted(Uint8* out, int len)
{
    while (SDL_AudioStreamAvailable(g_output.converter) < len && !g_output.decoderEnded) {
        const size_t got = DecodeInto(g_decodeBuffer, sizeof g_decodeBuffer);
        if (got == 0)
            SDL_AudioStreamFlush(g_output.converter);
        else if (SDL_AudioStreamPut(g_output.converter, g_decodeBuffer, static_cast<int>(got)) != 0)
            g_output.decoderEnded = true;
    }
    return std::max(0, SDL_AudioStreamGet(g_output.converter, out, len));
}

uint64_t Nanoseconds(uint64_t counter)
{
    return TicksToNanoseconds(counter, SDL_GetPerformanceFrequency());
}

void SDLCALL FillOutput(void*, Uint8* out, int len)
{
    g_output.framesBeforeCallback = g_output.framesHanded;
    g_output.callbackCounter = SDL_GetPerformanceCounter();
    ++g_marks.sequence;
    g_marks.begun = Nanoseconds(g_output.callbackCounter);
    const int filled = g_output.converter ? FillConverted(out, len)
                                          : static_cast<int>(DecodeInto(out, static_cast<size_t>(len)));
    // Past the end of the music: silence, counted as played, so the position goes on.
    std::memset(out + filled, g_output.spec.silence, static_cast<size_t>(len - filled));
    g_output.framesHanded += static_cast<uint64_t>(len) / g_output.deviceFrameBytes;
    ++g_marks.sequence;
}

void CloseOutput()
{
    StopPulseLatency();
    if (g_output.device)
        SDL_CloseAudioDevice(g_output.device);
    if (g_output.converter)
        SDL_FreeAudioStream(g_output.converter);
    g_output = Output{};
}

// Opened paused, at the stream's format where the device takes it; whatever it gives
// instead is converted to.
bool OpenOutput(int rate, int channels)
{
    SDL_AudioSpec wanted = {};
    wanted.freq = rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(channels);
    wanted.samples = kBufferFrames;
    wanted.callback = FillOutput;
    SDL_AudioSpec obtained = {};
    const SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_ANY_CHANGE);
    if (device == 0)
        return false;
    g_output = Output{};
    g_output.device = device;
    g_output.spec = obtained;
    g_output.openedRate = rate;
    g_output.openedChannels = channels;
    g_output.deviceFrameBytes = SDL_AUDIO_BITSIZE(obtained.format) / 8u * obtained.channels;
    if (obtained.freq != rate || obtained.format != AUDIO_S16SYS || obtained.channels != channels) {
        g_output.converter = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(channels), rate,
                                                obtained.format, obtained.channels, obtained.freq);
        if (!g_output.converter) {
            CloseOutput();
            return false;
        }
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver && std::strcmp(driver, "pulseaudio") == 0)
        StartPulseLatency(&g_marks, static_cast<uint32_t>(obtained.freq), obtained.channels, obtained.samples);
    return true;
}

bool PrepareOutput(const StreamRecord& stream)
{
    if (g_output.device && g_output.openedRate == stream.rate &&
        g_output.openedChannels == stream.channels)
        return true;
    CloseOutput();
    if (OpenOutput(stream.rate, stream.channels))
        return true;
    ReportSdlFailure("cannot open the sound device for the music");
    return false;
}

// audible: the stream was playing out on the device until now.
void PlayOnDevice(StreamRecord* stream, uint64_t startBytes, bool audible)
{
    SDL_LockAudioDevice(g_output.device);
    g_output.fade.Cancel();
    if (audible && g_output.playing == stream && !g_output.decoderEnded && stream->frameBytes <= 4u) {
        const uint32_t frames = Crossfade::TailFrames(static_cast<uint32_t>(stream->rate));
        const size_t got = Mp3Read(stream->decoder, g_output.fade.Tail(), frames * stream->frameBytes);
        g_output.fade.Begin(static_cast<uint32_t>(got / stream->frameBytes), stream->frameBytes / 2u);
    }
    Mp3SeekFrame(stream->decoder, static_cast<int64_t>(startBytes / stream->frameBytes));
    g_output.playing = stream;
    g_output.decoderEnded = false;
    g_output.framesBeforeCallback = 0;
    g_output.framesHanded = 0;
    g_output.callbackCounter = 0;
    if (g_output.converter)
        SDL_AudioStreamClear(g_output.converter);
    SDL_UnlockAudioDevice(g_output.device);
    g_clock.onDevice = true;
    if (g_outputStarted)
        SDL_PauseAudioDevice(g_output.device, 0);
}

void StartClock(uint32_t byteRate, uint64_t startBytes)
{
    g_clock = PlayClock{};
    g_clock.started = true;
    g_clock.byteRate = byteRate;
    g_clock.originTicks = SDL_GetTicks64();
    g_clock.originBytes = startBytes;
    g_clock.startBytes = startBytes;
    g_clock.lastPosition = startBytes;
}

// From now on the clock carries the position on from wherever it had got to.
void FallBackToClock()
{
    g_clock.onDevice = false;
    g_clock.originTicks = SDL_GetTicks64();
    g_clock.originBytes = g_clock.lastPosition;
}

uint64_t NanosecondsSince(uint64_t counter)
{
    return Nanoseconds(SDL_GetPerformanceCounter() - counter);
}

uint64_t DevicePosition()
{
    SDL_LockAudioDevice(g_output.device);
    const uint64_t framesBefore = g_output.framesBeforeCallback;
    const uint64_t framesHanded = g_output.framesHanded;
    const uint64_t counter = g_output.callbackCounter;
    SDL_UnlockAudioDevice(g_output.device);
    if (counter == 0)
        return 0;
    const uint32_t rate = static_cast<uint32_t>(g_output.spec.freq);
    const uint64_t latency = PulseLatencyNanoseconds();
    const uint64_t frames =
        latency != 0 ? PlayedFramesWithLatency(framesHanded, latency, NanosecondsSince(counter), rate)
                     : EstimatePlayedFrames(framesBefore, g_output.spec.samples, NanosecondsSince(counter), rate);
    return g_clock.startBytes + StreamBytesFromDeviceFrames(frames, static_cast<uint32_t>(g_output.spec.freq),
                                                            static_cast<uint32_t>(g_clock.streamRate),
                                                            g_clock.streamFrameBytes);
}

uint64_t ClockPosition()
{
    return g_clock.originBytes + ClockBytes(SDL_GetTicks64() - g_clock.originTicks, g_clock.byteRate);
}

// Brings the position up to date; it never goes back.
uint64_t UpdatePosition()
{
    if (g_clock.paused)
        return g_clock.lastPosition;
    // A device that went away (unplugged, say) leaves the clock to carry the show on.
    if (g_clock.onDevice && SDL_GetAudioDeviceStatus(g_output.device) == SDL_AUDIO_STOPPED)
        FallBackToClock();
    const uint64_t position = g_clock.onDevice ? DevicePosition() : ClockPosition();
    g_clock.lastPosition = std::max(g_clock.lastPosition, position);
    return g_clock.lastPosition;
}

StreamRecord* FindStream(HSTREAM handle)
{
    for (StreamRecord* stream : g_streams) {
        if (stream->handle == handle)
            return stream;
    }
    return nullptr;
}

int ErrorFromMp3(Mp3Error error)
{
    switch (error) {
    case kMp3ErrorFileOpen:
        return BASS_ERROR_FILEOPEN;
    case kMp3ErrorFormat:
        return BASS_ERROR_FORMAT;
    case kMp3ErrorMemory:
        return BASS_ERROR_MEM;
    default:
        return BASS_ERROR_UNKNOWN;
    }
}

} // namespace

DWORD BASS_GetVersion()
{
    g_error = BASS_OK;
    return BASS_VERSION_EXPECTED;
}

BOOL BASS_Init(int device, DWORD frequency, DWORD flags, HWND window)
{
    if (g_initialised)
        return Fail(BASS_ERROR_ALREADY);
    // SIGINT and SIGTERM belong to the windowing layer, not to SDL's quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        ReportSdlFailure("no sound");
        return Fail(BASS_ERROR_DRIVER);
    }
    const int rate =
        frequency > 0 && frequency <= 384000 ? static_cast<int>(frequency) : static_cast<int>(kMusicSampleRate);
    if (!OpenOutput(rate, 2)) {
        ReportSdlFailure("no sound device");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return Fail(BASS_ERROR_DRIVER);
    }
    g_initialised = true;
    return Succeed();
}

HSTREAM BASS_StreamCreateFile(BOOL fromMemory, const void* file, DWORD offset, DWORD length,
                              DWORD flags)
{
    // Only whole files are offered, not memory or a part of a file.
    if (fromMemory || offset != 0 || length != 0) {
        Fail(BASS_ERROR_UNKNOWN);
        return 0;
    }
    Mp3Error error = kMp3Ok;
    Mp3Stream* decoder = Mp3Open(static_cast<const char*>(file), &error);
    if (!decoder) {
        Fail(ErrorFromMp3(error));
        return 0;
    }
    StreamRecord* stream = new StreamRecord{g_nextHandle++,          decoder,
                                            Mp3SampleRate(decoder),  Mp3Channels(decoder),
                                            Mp3FrameBytes(decoder),  Mp3ByteRate(decoder)};
    g_streams.push_back(stream);
    Succeed();
    return stream->handle;
}

BOOL BASS_Start()
{
    if (!g_initialised)
        return Fail(BASS_ERROR_INIT);
    g_outputStarted = true;
    if (g_output.device && g_output.playing)
        SDL_PauseAudioDevice(g_output.device, 0);
    return Succeed();
}

BOOL BASS_StreamPlay(HSTREAM stream, BOOL flush, DWORD flags)
{
    StreamRecord* record = FindStream(stream);
    const uint32_t frameBytes = record ? record->frameBytes : 4u;
    const uint64_t startBytes = g_pendingStart / frameBytes * frameBytes;
    g_pendingStart = 0;
    const bool audible = g_clock.started && g_clock.onDevice && !g_clock.paused && g_outputStarted;
    StartClock(record ? record->byteRate : kNoStreamByteRate, startBytes);
    if (!record)
        return Fail(BASS_ERROR_HANDLE);
    g_clock.streamRate = record->rate;
    g_clock.streamFrameBytes = record->frameBytes;
    // Without a device (BASS_Init failed and said so) the stream plays silently, by the clock.
    if (!g_initialised)
        return Succeed();
    if (!PrepareOutput(*record))
        return Fail(BASS_ERROR_START);
    PlayOnDevice(record, startBytes, audible);
    return Succeed();
}

DWORD BASS_ChannelGetPosition(DWORD handle)
{
    g_error = BASS_OK;
    if (!g_clock.started)
        return 0;
    return static_cast<DWORD>(UpdatePosition() & 0xFFFFFFFFu);
}

BOOL BASS_ChannelSetPosition(DWORD handle, DWORD position)
{
    g_pendingStart = position;
    return FindStream(handle) ? Succeed() : Fail(BASS_ERROR_HANDLE);
}

BOOL BASS_ChannelPause(DWORD handle)
{
    if (!g_clock.started || g_clock.paused)
        return Fail(BASS_ERROR_START);
    UpdatePosition();
    g_clock.paused = true;
    g_clock.pausedTicks = SDL_GetTicks64();
    if (g_clock.onDevice)
        SDL_PauseAudioDevice(g_output.device, 1);
    return Succeed();
}

BOOL BASS_ChannelResume(DWORD handle)
{
    if (!g_clock.paused)
        return Fail(BASS_ERROR_START);
    g_clock.paused = false;
    // The clock's origin moves on by the time paused; the device goes on from where it
    // stopped handing out music.
    g_clock.originTicks += SDL_GetTicks64() - g_clock.pausedTicks;
    if (g_clock.onDevice && g_outputStarted)
        SDL_PauseAudioDevice(g_output.device, 0);
    return Succeed();
}

BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info)
{
    const StreamRecord* record = FindStream(handle);
    if (!record || !info)
        return Fail(BASS_ERROR_HANDLE);
    info->freq = static_cast<DWORD>(record->rate);
    info->chans = static_cast<DWORD>(record->channels);
    return Succeed();
}

int BASS_ErrorGetCode()
{
    return g_error;
}

BOOL BASS_Stop()
{
    if (!g_initialised)
        return Fail(BASS_ERROR_INIT);
    g_outputStarted = false;
    if (g_output.device)
        SDL_PauseAudioDevice(g_output.device, 1);
    return Succeed();
}

BOOL BASS_Free()
{
    if (g_clock.started && g_clock.onDevice) {
        UpdatePosition();
        FallBackToClock();
    }
    CloseOutput();
    for (StreamRecord* stream : g_streams) {
        Mp3Close(stream->decoder);
        delete stream;
    }
    g_streams.clear();
    const bool wasInitialised = g_initialised;
    g_initialised = false;
    g_outputStarted = false;
    if (!wasInitialised)
        return Fail(BASS_ERROR_INIT);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return Succeed();
}
