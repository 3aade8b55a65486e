// vorlak-fingerprint: records the whole show's GL fingerprint, or checks it against the
// stored one.
//
//   vorlak-fingerprint record ASSETS FPS FRAMES-FILE CALLS-FILE
//   vorlak-fingerprint check  ASSETS FPS FRAMES-FILE CALLS-FILE
//   vorlak-fingerprint show   ASSETS FPS FRAME     (that frame's calls, one a line)
//   vorlak-fingerprint stream ASSETS FPS           (every call, binary, on stdout)
#include "show_fingerprint.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Runs the show from the command line and reports on its GL calls. main picks a mode by argument
// count and first word, parses the frame rate and hands over to Show, Stream, Record or Check.
// Show and Stream take the calls from an observer while the show plays, Record writes out the
// finished fingerprint, and Check leaves playing and comparing to CompareShowFingerprint. The exit
// status is 0 for success, 1 for a failure or a difference and 2 for wrong arguments.
bool ReadText(const std::string& path, std::string* text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream contents;
    // An empty file sets the fail bit of contents only, so it still reads as an empty text with
    // true.
    contents << file.rdbuf();
    *text = contents.str();
    return true;
}

bool WriteText(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // The flush brings a late write error, such as a full disk, into the result; in the destructor
    // it would go unseen. A file that did not open gives false here too.
    return static_cast<bool>(file.flush());
}

int Usage()
{
    std::fprintf(stderr, "usage: vorlak-fingerprint record|check ASSETS FPS FRAMES-FILE CALLS-FILE\n"
                         "       vorlak-fingerprint show ASSETS FPS FRAME\n"
                         "       vorlak-fingerprint stream ASSETS FPS\n");
    return 2;
}

// Prints one frame's calls (-1: start-up), to compare two builds call by call.
int Show(const std::string& assets, const FrameRate& rate, long long wanted)
{
    ShowFingerprint fingerprint;
    std::string error;
    bool found = false;
    const auto print = [&](const FingerprintFrame& frame, std::vector<GlCall>& calls) {
        // The observer cannot stop the show, so it plays to its end even after the wanted frame is
        // printed.
        if (frame.frame != wanted)
            return;
        found = true;
        for (const GlCall& call : calls)
            std::printf("%s\n", FormatGlCall(call).c_str());
    };
    if (!RecordShowFingerprint(assets, rate, &fingerprint, &error, print)) {
        std::fprintf(stderr, "vorlak-fingerprint: %s\n", error.c_str());
        return 1;
    }
    if (!found)
        std::fprintf(stderr, "vorlak-fingerprint: the show has no frame %lld\n", wanted);
    return found ? 0 : 1;
}

// Every call of the show as it is recorded, for comparing two builds argument by
// argument: per frame "F", the frame (int64) and its call count (uint32); per call its
// name's length (uint8) and name, its argument count (uint8) and each argument's kind
// (uint8) and bits (uint64), all little-endian.
int Stream(const std::string& assets, const FrameRate& rate)
{
    bool written = true;
    const auto put = [&written](const void* data, size_t size) {
        // The first short write turns off all later ones, so the output ends there and has no gap
        // in the middle. The show still plays on, and the status becomes 1.
        written = written && std::fwrite(data, 1, size, stdout) == size;
    };
    const auto stream = [&](const FingerprintFrame& frame, std::vector<GlCall>& calls) {
        const uint32_t count = static_cast<uint32_t>(calls.size());
        put("F", 1);
        // Numbers go out as they lie in memory, so the little-endian order of the format is that
        // of the host.
        put(&frame.frame, sizeof frame.frame);
        put(&count, sizeof count);
        for (const GlCall& call : calls) {
            // The length has one byte in the format, so a call's name must stay below 256
            // characters.
            const auto length = static_cast<uint8_t>(std::strlen(call.name));
            put(&length, 1);
            put(call.name, length);
            put(&call.argCount, 1);
            for (int i = 0; i < call.argCount; ++i) {
                const auto kind = static_cast<uint8_t>(call.args[i].kind);
                put(&kind, 1);
                put(&call.args[i].bits, sizeof call.args[i].bits);
            }
        }
    };
    ShowFingerprint fingerprint;
    std::string error;
    if (!RecordShowFingerprint(assets, rate, &fingerprint, &error, stream)) {
        std::fprintf(stderr, "vorlak-fingerprint: %s\n", error.c_str());
        return 1;
    }
    // Buffered output may fail only when it is flushed, so the flush counts towards the status.
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}

int Record(const std::string& assets, const FrameRate& rate, const std::string& framesPath,
           const std::string& callsPath)
{
    ShowFingerprint fingerprint;
    std::string error;
    if (!RecordShowFingerprint(assets, rate, &fingerprint, &error)) {
        std::fprintf(stderr, "vorlak-fingerprint: %s\n", error.c_str());
        return 1;
    }
    // The recording has already put the working directory back, so relative paths start from the
    // caller's folder. The frames file goes first; if the calls file then fails, the frames file
    // has already been replaced.
    if (!WriteText(framesPath, FormatFingerprintFrames(fingerprint)) ||
        !WriteText(callsPath, FormatFingerprintCalls(fingerprint))) {
        std::fprintf(stderr, "vorlak-fingerprint: cannot write %s or %s\n", framesPath.c_str(), callsPath.c_str());
        return 1;
    }
    std::printf("vorlak-fingerprint: %zu frames at %s fps recorded\n", fingerprint.frames.size(),
                FormatFrameRate(rate).c_str());
    return 0;
}

int Check(const std::string& assets, const FrameRate& rate, const std::string& framesPath,
          const std::string& callsPath)
{
    std::string framesText, callsText;
    std::vector<FingerprintFrame> frames;
    std::vector<FingerprintCalls> calls;
    // Both files are read and parsed before the show is played, so a missing or malformed one
    // fails at once.
    if (!ReadText(framesPath, &framesText) || !ReadText(callsPath, &callsText) ||
        !ParseFingerprintFrames(framesText, &frames) || !ParseFingerprintCalls(callsText, &calls)) {
        std::fprintf(stderr, "vorlak-fingerprint: cannot read %s and %s\n", framesPath.c_str(), callsPath.c_str());
        return 1;
    }
    // The text is empty only when all is equal. It can also hold the reason why the show could not
    // be played, which ends in status 1 as well.
    const std::string difference = CompareShowFingerprint(assets, rate, frames, calls);
    if (!difference.empty()) {
        std::fprintf(stderr, "vorlak-fingerprint: at %s fps, %s\n", FormatFrameRate(rate).c_str(), difference.c_str());
        return 1;
    }
    std::printf("vorlak-fingerprint: all %zu frames at %s fps are as stored\n", frames.size(),
                FormatFrameRate(rate).c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // argc counts the program's name too, so show with its three arguments makes 5. A known word
    // with the wrong number of arguments matches no branch and ends in Usage.
    if (argc == 5 && std::string(argv[1]) == "show") {
        FrameRate rate;
        if (!ParseFrameRate(argv[3], &rate))
            return Usage();
        return Show(argv[2], rate, std::atoll(argv[4]));
    }
    if (argc == 4 && std::string(argv[1]) == "stream") {
        FrameRate rate;
        if (!ParseFrameRate(argv[3], &rate))
            return Usage();
        return Stream(argv[2], rate);
    }
    if (argc != 6)
        return Usage();
    const std::string mode = argv[1];
    FrameRate rate;
    if (!ParseFrameRate(argv[3], &rate))
        return Usage();
    if (mode == "record")
        return Record(argv[2], rate, argv[4], argv[5]);
    if (mode == "check")
        return Check(argv[2], rate, argv[4], argv[5]);
    return Usage();
}
