// Test program of the Windows build: plays an MP3 through the show's audio backend and,
// while it plays, starts it again at each byte position given, a while apart, as the
// show on repeat does at the end of each pass; then lets it play on for a last while.
// Says how long each start took.
#include "bass.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: vorlak-play-again IN.mp3 MILLISECONDS LAST-MILLISECONDS [BYTES...]\n");
        return 2;
    }
    const DWORD wait = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
    const DWORD lastWait = static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10));
    if (!BASS_Init(-1, 44100, 0, nullptr)) {
        std::fprintf(stderr, "vorlak-play-again: no sound device (error code: %d)\n", BASS_ErrorGetCode());
        return 1;
    }
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, argv[1], 0, 0, 0);
    if (!stream || !BASS_Start() || !BASS_StreamPlay(stream, FALSE, 0)) {
        std::fprintf(stderr, "vorlak-play-again: cannot play %s (error code: %d)\n", argv[1], BASS_ErrorGetCode());
        return 1;
    }
    for (int i = 4; i < argc; ++i) {
        Sleep(wait);
        BASS_ChannelSetPosition(stream, static_cast<DWORD>(std::strtoul(argv[i], nullptr, 10)));
        const DWORD asked = GetTickCount();
        if (!BASS_StreamPlay(stream, FALSE, 0)) {
            std::fprintf(stderr, "vorlak-play-again: playing again failed (error code: %d)\n", BASS_ErrorGetCode());
            return 1;
        }
        std::printf("played again from byte %s in %lu ms\n", argv[i], static_cast<unsigned long>(GetTickCount() - asked));
    }
    Sleep(lastWait);
    BASS_Free();
    return 0;
}
