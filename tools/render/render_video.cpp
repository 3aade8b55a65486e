// ffmpeg as a child process for the renderer's video export.
#include "render_video.h"
#include "render_yuv.h"

#include "render_children.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>
#include <utility>

extern char** environ;

namespace {

constexpr int kFrameFd = 3;
constexpr int kAudioFd = 4;

// Where a child's descriptors come from; -1 leaves the renderer's own in place.
struct ChildFds {
    int frames = -1;   // becomes the child's fd 3
    int audio = -1;    // becomes the child's fd 4
    int output = -1;   // its stdout; -1: the renderer's stderr (stdout stays for data)
    bool keepStdout = false; // its stdout is the renderer's stdout
    int errors = -1;   // its stderr
};

// A close-on-exec copy above the standard and child numbers, so that remapping one
// descriptor onto 3 or 4 cannot overwrite another still to be mapped.
int HighCopy(int fd)
{
    return fd < 0 ? -1 : fcntl(fd, F_DUPFD_CLOEXEC, 10);
}

// Runs args in a process group of its own (a worker's, in a worker) with stdin from
// /dev/null and the descriptors of fds, noted as a child to kill on a second signal. 0
// with *pid on success, else errno.
int Spawn(const std::vector<std::string>& args, const ChildFds& fds, pid_t* pid)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const int copies[] = {HighCopy(fds.frames), HighCopy(fds.audio), HighCopy(fds.output), HighCopy(fds.errors)};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (copies[0] >= 0)
        posix_spawn_file_actions_adddup2(&actions, copies[0], kFrameFd);
    if (copies[1] >= 0)
        posix_spawn_file_actions_adddup2(&actions, copies[1], kAudioFd);
    if (copies[3] >= 0)
        posix_spawn_file_actions_adddup2(&actions, copies[3], 2);
    if (copies[2] >= 0)
        posix_spawn_file_actions_adddup2(&actions, copies[2], 1);
    else if (!fds.keepStdout)
        posix_spawn_file_actions_adddup2(&actions, 2, 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, ChildGroup());
    ChildStart start;
    const int result = posix_spawnp(pid, argv[0], &actions, &attributes, argv.data(), environ);
    if (result == 0)
        start.Started(*pid);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    for (int copy : copies) {
        if (copy >= 0)
            close(copy);
    }
    return result;
}

// The child's exit status, or -1 when it did not exit normally.
int WaitFor(pid_t pid)
{
    int status = 0;
    if (!ReapChild(pid, &status))
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Where the frame being sent stands: rows from the top already written, and bytes of
// the next one.
struct FrameCursor {
    const uint8_t* rgbBottomUp;
    int height;
    size_t rowBytes;
    int row;
    size_t sentInRow;
};

// Writes as much of the frame, top row first, as the pipe takes now; false when the
// reader has gone.
bool SendRows(int fd, FrameCursor* cursor)
{
    constexpr int kParts = IOV_MAX < 512 ? IOV_MAX : 512;
    iovec parts[kParts];
    int count = 0;
    const size_t rowBytes = cursor->rowBytes;
    for (int r = cursor->row; r < cursor->height && count < kParts; ++r, ++count) {
        const uint8_t* start = cursor->rgbBottomUp + static_cast<size_t>(cursor->height - 1 - r) * rowBytes;
        const size_t skip = r == cursor->row ? cursor->sentInRow : 0;
        parts[count] = iovec{const_cast<uint8_t*>(start + skip), rowBytes - skip};
    }
    const ssize_t done = writev(fd, parts, count);
    if (done < 0)
        return errno == EAGAIN || errno == EINTR;
    const size_t written = static_cast<size_t>(done) + cursor->sentInRow;
    cursor->row += static_cast<int>(written / rowBytes);
    cursor->sentInRow = written % rowBytes;
    return true;
}

// Writes as much of the waiting music as the pipe takes now; false when the reader
// has gone.
bool SendMusic(int fd, std::vector<uint8_t>* waiting, size_t* sent)
{
    const ssize_t done = write(fd, waiting->data() + *sent, waiting->size() - *sent);
    if (done < 0)
        return errno == EAGAIN || errno == EINTR;
    *sent += static_cast<size_t>(done);
    if (*sent == waiting->size()) {
        waiting->clear();
        *sent = 0;
    }
    return true;
}

// Feeds both of ffmpeg's inputs from one thread without ever waiting on one while ffmpeg
// waits on the other (it reads them in turns, and at start-up one after the other):
// until the frame is sent (with cursor) or, without one, until the music is. False when
// ffmpeg has gone.
bool Pump(VideoPipe* video, FrameCursor* cursor)
{
    for (;;) {
        const bool frameLeft = cursor && cursor->row < cursor->height;
        const bool musicLeft = video->audioFd >= 0 && !video->musicWaiting.empty();
        if (cursor ? !frameLeft : !musicLeft)
            return true;
        pollfd fds[2];
        nfds_t count = 0;
        if (frameLeft)
            fds[count++] = pollfd{video->frameFd, POLLOUT, 0};
        if (musicLeft)
            fds[count++] = pollfd{video->audioFd, POLLOUT, 0};
        if (poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL))
                return false;
            if (!(fds[i].revents & POLLOUT))
                continue;
            const bool sent = fds[i].fd == video->frameFd ? SendRows(video->frameFd, cursor)
                                                          : SendMusic(video->audioFd, &video->musicWaiting, &video->musicSent);
            if (!sent)
                return false;
        }
    }
}

void CloseFd(int* fd)
{
    if (*fd >= 0)
        close(*fd);
    *fd = -1;
}

std::string ReadAllFrom(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return text;
        text.append(buffer, static_cast<size_t>(count));
    }
}

std::vector<std::string> FfmpegStart()
{
    return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
}

void Append(std::vector<std::string>* args, std::initializer_list<std::string> words)
{
    args->insert(args->end(), words);
}

// Raw frames, top row first, from the child's fd 3: RGB, or the YUV 4:2:0 planes the
// renderer converted them into.
void AppendFrameInput(std::vector<std::string>* args, const VideoStreams& streams, bool yuv)
{
    const std::string size = std::to_string(streams.width) + "x" + std::to_string(streams.height);
    Append(args, {"-f", "rawvideo", "-pix_fmt", yuv ? "yuv420p" : "rgb24", "-video_size", size, "-framerate",
                  FormatFrameRate(streams.rate), "-i", "pipe:3"});
}

// How the frames are coded: their RGB kept as it is by a lossless codec, or turned into
// YUV 4:2:0 with the matrix a player assumes for their size; either way tagged.
struct VideoColour {
    bool rgb;
    std::string encoder;     // the ffmpeg encoder to name; "" for the container's own
    std::string pixelFormat;
    const char* conversion;  // the scale filter's matrix, for YUV
    const char* matrix;      // the tags, as ffmpeg names them
    const char* primaries;
    const char* transfer;
    const char* range;
};

bool ZeroQuality(const std::string& crf)
{
    return !crf.empty() && std::strtod(crf.c_str(), nullptr) == 0;
}

VideoColour ColourOf(const EncoderSettings& settings, int height)
{
    // A YUV format asked for is converted into straight from the frames, whatever the codec.
    const std::string asked = AskedPixelFormat(settings);
    if (!asked.empty()) {
        VideoColour colour = ColourOf(EncoderSettings{}, height);
        colour.encoder = settings.codec;
        colour.pixelFormat = asked;
        return colour;
    }
    // Lossless codecs and the RGB pixel format each takes without converting.
    static const std::pair<const char*, const char*> kRgbCodecs[] = {
        {"ffv1", "bgr0"}, {"utvideo", "gbrp"}, {"png", "rgb24"}, {"libx264rgb", "rgb24"}};
    std::string encoder = settings.codec;
    std::string rgbFormat;
    for (const auto& [name, format] : kRgbCodecs) {
        if (encoder == name)
            rgbFormat = format;
    }
    // x264 and x265 are lossless at quality 0 (x264 codes RGB only as libx264rgb).
    if (ZeroQuality(settings.crf) && encoder == "libx264") {
        encoder = "libx264rgb";
        rgbFormat = "rgb24";
    }
    if (ZeroQuality(settings.crf) && encoder == "libx265")
        rgbFormat = "gbrp";
    if (!rgbFormat.empty())
        return {true, encoder, rgbFormat, "", "rgb", "bt709", "iec61966-2-1", "pc"};
    // Players take a picture above 576 lines as HD (BT.709), one of 576 or fewer as SD.
    if (height > 576)
        return {false, encoder, "yuv420p", "bt709", "bt709", "bt709", "bt709", "tv"};
    const char* primaries = height > 480 ? "bt470bg" : "smpte170m";
    return {false, encoder, "yuv420p", "bt601", "smpte170m", primaries, "smpte170m", "tv"};
}

// The renderer converts the frames itself into the YUV 4:2:0 of 8 bits that the default
// codecs take (halving what goes through the pipe and sparing ffmpeg's scaler); other
// YUV formats, and 4:2:0 at an odd size, are left to ffmpeg.
bool ConvertsToYuv(const VideoColour& colour, const VideoStreams& streams)
{
    return !colour.rgb && colour.pixelFormat == "yuv420p" && streams.width % 2 == 0 && streams.height % 2 == 0;
}

// How many frames x264 looks ahead in a chunk. Its slower presets look 30 to 60 frames
// ahead, and each frame it holds costs some 20 MB at 4K: with one encoder per core that is
// what fills the memory. A chunk is only a few seconds long, and 20 frames cost it hardly
// any quality.
constexpr int kChunkLookahead = 20;

// x264's presets that look further ahead than a chunk needs (medium, its default, looks 40).
bool LooksFarAhead(const std::string& preset)
{
    for (const char* near : {"ultrafast", "superfast", "veryfast", "faster"}) {
        if (preset == near)
            return false;
    }
    return true;
}

std::string Lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// MP4 and QuickTime files, whose index goes to the front so that playing can start
// before the whole file has arrived (which needs an output ffmpeg can read back).
bool IndexAtTheFront(const EncoderSettings& settings, const std::string& output)
{
    if (output.rfind("pipe:", 0) == 0)
        return false;
    if (!settings.format.empty()) {
        const std::string format = Lowered(settings.format);
        return format == "mp4" || format == "mov" || format == "ipod" || format == "3gp";
    }
    const std::string extension = Lowered(std::filesystem::path(output).extension().string());
    return extension == ".mp4" || extension == ".m4v" || extension == ".mov" || extension == ".3gp";
}

// What a child said on stdout and stderr together, and how it ended.
struct QueryResult {
    int status;
    std::string output;
};

QueryResult RunQuery(const std::vector<std::string>& args)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return {-1, ""};
    ChildFds child;
    child.output = fds[1];
    child.errors = fds[1];
    pid_t pid = -1;
    const int spawned = Spawn(args, child, &pid);
    close(fds[1]);
    QueryResult result = {-1, spawned == 0 ? ReadAllFrom(fds[0]) : ""};
    close(fds[0]);
    if (spawned == 0)
        result.status = WaitFor(pid);
    return result;
}

// ffmpeg's first complaint, without the "[mp4 @ 0x55...] " a library puts before it.
std::string FirstComplaint(const std::string& output)
{
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() > 1 && line[0] == '[' && line.find(" @ ") != std::string::npos && line.find("] ") != std::string::npos)
            line = line.substr(line.find("] ") + 2);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty())
            return line;
    }
    return "it stopped without saying why";
}

// Why ffmpeg failed, from its lines kept in messagesFd: the system's reason for a write
// or an open when it gives one ("No space left on device"), else its first complaint.
std::string EncoderReason(int messagesFd)
{
    if (messagesFd < 0)
        return "ffmpeg failed (see its message above)";
    std::string messages;
    if (lseek(messagesFd, 0, SEEK_SET) == 0)
        messages = ReadAllFrom(messagesFd);
    for (int code : {ENOSPC, EDQUOT, EROFS, EACCES, EPERM, EFBIG, EIO, ENOENT}) {
        if (messages.find(std::strerror(code)) != std::string::npos)
            return std::strerror(code);
    }
    return "ffmpeg: " + FirstComplaint(messages);
}

bool MakeWritePipe(int fds[2])
{
    return pipe2(fds, O_CLOEXEC) == 0 && fcntl(fds[1], F_SETFL, O_NONBLOCK) == 0;
}

// ffmpeg reading frames (and the music) through pipes whose write ends are kept here,
// never waiting on them; its other descriptors as child says.
bool StartEncoder(VideoPipe* video, const std::vector<std::string>& args, bool music, const EncoderSettings& settings,
                  const VideoStreams& streams, ChildFds child, std::string* error)
{
    *video = VideoPipe{};
    const VideoColour colour = ColourOf(settings, streams.height);
    if (ConvertsToYuv(colour, streams)) {
        video->yuv = true;
        video->matrix = std::string(colour.conversion) == "bt709" ? YuvMatrix::Bt709 : YuvMatrix::Bt601;
        video->planes.resize(Yuv420Bytes(streams.width, streams.height));
    }
    int frames[2], audio[2] = {-1, -1};
    if (!MakeWritePipe(frames) || (music && !MakeWritePipe(audio))) {
        *error = "cannot make a pipe for ffmpeg";
        return false;
    }
    child.frames = frames[0];
    child.audio = audio[0];
    video->width = streams.width;
    video->height = streams.height;
    const int spawned = Spawn(args, child, &video->encoder);
    CloseFd(&frames[0]);
    CloseFd(&audio[0]);
    video->frameFd = frames[1];
    video->audioFd = audio[1];
    if (spawned == 0)
        return true;
    video->encoder = -1;
    VideoAbandon(video);
    *error = "cannot start ffmpeg (Debian package \"ffmpeg\")";
    return false;
}

// Encodes one black frame and its music with the real command line; "" when ffmpeg
// took it, else its first complaint.
std::string TryEncode(const EncoderSettings& settings, const VideoStreams& streams, const std::string& output,
                      bool outputIsPipe, std::string* codec = nullptr)
{
    int errors[2], data[2] = {-1, -1};
    if (pipe2(errors, O_CLOEXEC) != 0)
        return "cannot make a pipe";
    if (outputIsPipe && pipe2(data, O_CLOEXEC) != 0) {
        close(errors[0]);
        close(errors[1]);
        return "cannot make a pipe";
    }
    ChildFds child;
    child.errors = errors[1];
    child.output = outputIsPipe ? data[1] : errors[1];
    VideoPipe video;
    std::string error;
    const bool started = StartEncoder(&video, VideoEncoderArgs(settings, streams, outputIsPipe ? "pipe:1" : output),
                                      !settings.noAudio, settings, streams, child, &error);
    CloseFd(&errors[1]);
    CloseFd(&data[1]);
    std::string said;
    std::thread listener([&] { said = ReadAllFrom(errors[0]); });
    std::thread drain([&] {
        if (data[0] >= 0)
            ReadAllFrom(data[0]);
    });
    const std::vector<uint8_t> black(static_cast<size_t>(streams.width) * streams.height * 3, 0);
    const uint64_t samples = FrameSample(1, streams.rate, streams.sampleRate);
    const std::vector<int16_t> silence(static_cast<size_t>(samples) * streams.channels, 0);
    const bool encoded = started && VideoWriteFrame(&video, black.data(), silence) && VideoFinish(&video, &error);
    VideoAbandon(&video);
    listener.join();
    drain.join();
    CloseFd(&errors[0]);
    CloseFd(&data[0]);
    if (!outputIsPipe) {
        if (codec && encoded) {
            std::string name = RunQuery({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                         "stream=codec_name", "-of", "csv=p=0", output})
                                   .output;
            while (!name.empty() && (name.back() == '\n' || name.back() == '\r' || name.back() == ' '))
                name.pop_back();
            *codec = name;
        }
        std::error_code ignored;
        std::filesystem::remove(output, ignored);
    }
    return encoded ? "" : started ? FirstComplaint(said) : error;
}

// 'V', 'A' or 'S' for an encoder ffmpeg has, 0 when it has none of that name.
char EncoderKind(const std::string& name)
{
    std::istringstream lines(RunQuery({"ffmpeg", "-hide_banner", "-encoders"}).output);
    std::string flags, encoder;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        if (words >> flags >> encoder && encoder == name && flags.size() == 6)
            return flags[0];
    }
    return 0;
}

bool MuxerKnown(const std::string& name)
{
    const QueryResult result = RunQuery({"ffmpeg", "-hide_banner", "-h", "muxer=" + name});
    return result.status == 0 && result.output.rfind("Unknown format", 0) != 0;
}

// The extensions ffmpeg lists for a container ("mp4", "ts", "m2ts" ...); empty when it
// lists none or has no such container.
std::vector<std::string> MuxerExtensions(const std::string& name)
{
    std::istringstream lines(RunQuery({"ffmpeg", "-hide_banner", "-h", "muxer=" + name}).output);
    const std::string label = "Common extensions: ";
    std::vector<std::string> extensions;
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(label);
        if (at == std::string::npos)
            continue;
        std::string list = line.substr(at + label.size());
        while (!list.empty() && (list.back() == '.' || list.back() == '\r'))
            list.pop_back();
        std::istringstream words(list);
        for (std::string word; std::getline(words, word, ',');)
            extensions.push_back(Lowered(word));
    }
    return extensions;
}

// A file named as one container while --video-format writes another.
bool CheckNameAgainstFormat(const EncoderSettings& settings, const std::string& outputName, bool toStdout,
                            std::string* error)
{
    const std::string extension = Lowered(std::filesystem::path(outputName).extension().string());
    if (settings.format.empty() || toStdout || extension.size() < 2)
        return true;
    const std::vector<std::string> extensions = MuxerExtensions(settings.format);
    if (extensions.empty() || std::find(extensions.begin(), extensions.end(), extension.substr(1)) != extensions.end())
        return true;
    *error = "--video: \"" + outputName + "\" ends in " + extension + ", but --video-format " + settings.format +
             " writes ." + extensions.front() + " files; name it so or leave out --video-format";
    return false;
}

// How the user named the container: "a .gif file" or "the gif format".
std::string ContainerWords(const EncoderSettings& settings, const std::string& outputName)
{
    if (!settings.format.empty())
        return "the " + settings.format + " format";
    return "a " + std::filesystem::path(outputName).extension().string() + " file";
}

// Why the trial failed, asked of ffmpeg piece by piece: the container, the encoder,
// the music, the codec in that container; else ffmpeg's own words.
std::string DiagnoseRefusal(const EncoderSettings& settings, const VideoStreams& streams,
                            const std::string& outputName, const std::string& trialPath, bool outputIsPipe,
                            const std::string& complaint)
{
    if (!settings.format.empty() && !MuxerKnown(settings.format))
        return "--video-format: ffmpeg has no container format \"" + settings.format + "\" (ffmpeg -muxers lists them)";
    if (!settings.codec.empty()) {
        const char kind = EncoderKind(settings.codec);
        if (kind == 0)
            return "--video-codec: ffmpeg has no encoder \"" + settings.codec + "\" (ffmpeg -encoders lists them)";
        if (kind != 'V')
            return "--video-codec: \"" + settings.codec + "\" is not a video encoder (ffmpeg -encoders lists them)";
    }
    if (complaint.find("Unable to find a suitable output format") != std::string::npos)
        return "--video: ffmpeg knows no container for \"" + std::filesystem::path(outputName).extension().string() +
               "\" files (name one with --video-format; ffmpeg -muxers lists them)";
    const std::string container = ContainerWords(settings, outputName);
    EncoderSettings silent = settings;
    silent.noAudio = true;
    if (!settings.noAudio && TryEncode(silent, streams, trialPath, outputIsPipe).empty())
        return "--video: " + container + " cannot hold the music with these settings; add --no-audio, or "
               "choose another container such as .mp4 or .mkv";
    EncoderSettings ownCodec = settings;
    ownCodec.codec.clear();
    if (!settings.codec.empty() && TryEncode(ownCodec, streams, trialPath, outputIsPipe).empty())
        return "--video: " + container + " cannot hold " + settings.codec +
               " video; choose another --video-codec or container";
    return "--video: ffmpeg refuses these settings for " + container + ": " + complaint;
}

bool OutputIsPipe(bool toStdout)
{
    struct stat status;
    return toStdout && (fstat(STDOUT_FILENO, &status) != 0 || !S_ISREG(status.st_mode));
}

} // namespace

bool FramesGoAsYuv(const EncoderSettings& settings, const VideoStreams& streams)
{
    return ConvertsToYuv(ColourOf(settings, streams.height), streams);
}

bool FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate))
            return true;
        start = end + 1;
    }
    return false;
}

std::vector<std::string> VideoCodingArgs(const EncoderSettings& settings, const VideoStreams& streams)
{
    std::vector<std::string> args;
    const VideoColour colour = ColourOf(settings, streams.height);
    if (colour.rgb || ConvertsToYuv(colour, streams))
        Append(&args, {"-pix_fmt", colour.pixelFormat});
    else
        Append(&args, {"-vf", std::string("scale=out_color_matrix=") + colour.conversion + ":out_range=tv,format=" +
                                  colour.pixelFormat});
    const std::vector<std::string> tags = VideoColourTags(settings, streams);
    args.insert(args.end(), tags.begin(), tags.end());
    if (!colour.encoder.empty())
        Append(&args, {"-c:v", colour.encoder});
    if (!settings.crf.empty())
        Append(&args, {"-crf", settings.crf});
    if (colour.rgb && colour.encoder == "libx265")
        Append(&args, {"-x265-params", "lossless=1"});
    if (!settings.bitrate.empty())
        Append(&args, {"-b:v", settings.bitrate});
    if (!settings.preset.empty())
        Append(&args, {"-preset", settings.preset});
    if (colour.encoder == "libx264" && LooksFarAhead(settings.preset))
        Append(&args, {"-rc-lookahead", std::to_string(kChunkLookahead)});
    // Encoders such as x264 give other bytes with other thread counts: the count follows
    // from the frame's size alone, never from the machine or --jobs.
    Append(&args, {"-threads", std::to_string(EncoderThreads(streams))});
    return args;
}

int EncoderThreads(const VideoStreams& streams)
{
    const long pixels = static_cast<long>(streams.width) * streams.height;
    return static_cast<int>(std::clamp(pixels / (1280L * 720L) + 1, 1L, 4L));
}

std::vector<std::string> VideoColourTags(const EncoderSettings& settings, const VideoStreams& streams)
{
    const VideoColour colour = ColourOf(settings, streams.height);
    return {"-colorspace", colour.matrix, "-color_primaries", colour.primaries, "-color_trc", colour.transfer,
            "-color_range", colour.range};
}

std::vector<std::string> VideoContainerArgs(const EncoderSettings& settings, const std::string& output)
{
    std::vector<std::string> args;
    if (IndexAtTheFront(settings, output))
        Append(&args, {"-movflags", "+faststart"});
    if (!settings.format.empty())
        Append(&args, {"-f", settings.format});
    return args;
}

std::vector<std::string> VideoEncoderArgs(const EncoderSettings& settings, const VideoStreams& streams,
                                          const std::string& output)
{
    std::vector<std::string> args = FfmpegStart();
    AppendFrameInput(&args, streams, FramesGoAsYuv(settings, streams));
    // ffmpeg opens its inputs one after the other, and would read seconds of music before
    // taking frames again; the music's format is given, so it need hardly look at it.
    if (!settings.noAudio)
        Append(&args, {"-probesize", "32", "-analyzeduration", "0", "-f", "s16le", "-ar",
                       std::to_string(streams.sampleRate), "-ac", std::to_string(streams.channels), "-i",
                       "pipe:4", "-map", "0:v:0", "-map", "1:a:0"});
    else
        Append(&args, {"-map", "0:v:0"});
    const std::vector<std::string> coding = VideoCodingArgs(settings, streams);
    const std::vector<std::string> container = VideoContainerArgs(settings, output);
    args.insert(args.end(), coding.begin(), coding.end());
    args.insert(args.end(), container.begin(), container.end());
    args.insert(args.end(), settings.extraArgs.begin(), settings.extraArgs.end());
    args.push_back(output);
    return args;
}

std::vector<std::string> ChunkEncoderArgs(const EncoderSettings& settings, const VideoStreams& streams,
                                          const std::string& output)
{
    std::vector<std::string> args = FfmpegStart();
    AppendFrameInput(&args, streams, FramesGoAsYuv(settings, streams));
    Append(&args, {"-map", "0:v:0"});
    const std::vector<std::string> coding = VideoCodingArgs(settings, streams);
    args.insert(args.end(), coding.begin(), coding.end());
    args.insert(args.end(), settings.extraArgs.begin(), settings.extraArgs.end());
    // NUT keeps the frame rate as its time base, so the chunks join without rounding.
    Append(&args, {"-an", "-f", "nut", output});
    return args;
}

std::vector<std::string> JoinArgs(const EncoderSettings& settings, const VideoStreams& streams,
                                  const std::string& chunkList, const std::string& music, const std::string& output)
{
    std::vector<std::string> args = FfmpegStart();
    Append(&args, {"-f", "concat", "-safe", "0", "-i", chunkList});
    if (!settings.noAudio)
        Append(&args, {"-i", music, "-map", "0:v:0", "-map", "1:a:0"});
    else
        Append(&args, {"-map", "0:v:0"});
    // Some codecs carry no colour in their stream, and NUT none for them: the container
    // of the joined file is tagged as the chunks were.
    const std::vector<std::string> tags = VideoColourTags(settings, streams);
    args.insert(args.end(), tags.begin(), tags.end());
    const std::vector<std::string> container = VideoContainerArgs(settings, output);
    args.insert(args.end(), container.begin(), container.end());
    args.insert(args.end(), settings.extraArgs.begin(), settings.extraArgs.end());
    // Last, so that no extra word can ask for the video to be encoded again.
    Append(&args, {"-c:v", "copy", output});
    return args;
}

bool IsVideoOption(const std::string& word, const std::string& name)
{
    const size_t start = word.rfind("-/", 0) == 0 ? 2 : 1;
    if (word.size() <= start || word[0] != '-' || word.compare(start, name.size(), name) != 0)
        return false;
    const std::string rest = word.substr(start + name.size());
    if (rest.empty())
        return true;
    if (rest.size() < 2 || rest[0] != ':')
        return false;
    const unsigned char stream = static_cast<unsigned char>(rest[1]);
    return stream == 'v' || stream == 'V' || std::isdigit(stream);
}

std::string AskedPixelFormat(const EncoderSettings& settings)
{
    std::string format;
    const std::vector<std::string>& words = settings.extraArgs;
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        if (IsVideoOption(words[i], "pix_fmt"))
            format = words[i + 1]; // ffmpeg takes the last
    }
    return format;
}

bool IsYuvFormat(const std::string& pixelFormat)
{
    const std::string name = Lowered(pixelFormat);
    const bool semiPlanar = name.size() >= 4 && name[0] == 'p' && std::isdigit(static_cast<unsigned char>(name[1])) &&
                            std::isdigit(static_cast<unsigned char>(name[2])) &&
                            std::isdigit(static_cast<unsigned char>(name[3]));
    return (name.rfind("yuv", 0) == 0 && name.rfind("yuvj", 0) != 0) || name.rfind("nv", 0) == 0 || semiPlanar;
}

bool VideoKeepsRgb(const EncoderSettings& settings)
{
    return ColourOf(settings, 0).rgb;
}

bool CheckVideoSettings(const EncoderSettings& settings, const VideoStreams& streams,
                        const std::string& outputName, const std::string& trialPath, bool toStdout,
                        std::string* error)
{
    if (!CheckNameAgainstFormat(settings, outputName, toStdout, error))
        return false;
    const bool outputIsPipe = OutputIsPipe(toStdout);
    const std::string complaint = TryEncode(settings, streams, trialPath, outputIsPipe);
    if (complaint.empty())
        return true;
    *error = DiagnoseRefusal(settings, streams, outputName, trialPath, outputIsPipe, complaint);
    return false;
}

std::string ContainerVideoCodec(const EncoderSettings& settings, const VideoStreams& streams,
                                const std::string& trialPath)
{
    std::string codec;
    TryEncode(settings, streams, trialPath, false, &codec);
    return codec;
}

std::string VideoStdoutName()
{
    return OutputIsPipe(true) ? "pipe:1" : "/dev/stdout";
}

bool VideoStart(VideoPipe* video, const EncoderSettings& settings, const VideoStreams& streams,
                const std::string& output, bool passMessages, std::string* error)
{
    ChildFds child;
    child.keepStdout = output == VideoStdoutName();
    // ffmpeg's own lines are kept in memory (a full disk cannot lose them) and summed up
    // in one line when it fails.
    const int messages = passMessages ? -1 : memfd_create("ffmpeg-messages", MFD_CLOEXEC);
    child.errors = messages;
    const bool started =
        StartEncoder(video, VideoEncoderArgs(settings, streams, output), !settings.noAudio, settings, streams, child, error);
    video->messagesFd = messages;
    if (!started)
        CloseFd(&video->messagesFd);
    return started;
}

bool ChunkVideoStart(VideoPipe* video, const EncoderSettings& settings, const VideoStreams& streams,
                     const std::string& output, bool passMessages, std::string* error)
{
    ChildFds child;
    const int messages = passMessages ? -1 : memfd_create("ffmpeg-messages", MFD_CLOEXEC);
    child.errors = messages;
    const bool started = StartEncoder(video, ChunkEncoderArgs(settings, streams, output), false, settings, streams, child, error);
    video->messagesFd = messages;
    if (!started)
        CloseFd(&video->messagesFd);
    return started;
}

bool VideoJoin(const EncoderSettings& settings, const VideoStreams& streams, const std::string& chunkList,
               const std::string& music, const std::string& output, bool passMessages, std::string* error)
{
    ChildFds child;
    child.keepStdout = output == VideoStdoutName();
    const int messages = passMessages ? -1 : memfd_create("ffmpeg-messages", MFD_CLOEXEC);
    child.errors = messages;
    pid_t pid = -1;
    const int spawned = Spawn(JoinArgs(settings, streams, chunkList, music, output), child, &pid);
    const bool joined = spawned == 0 && WaitFor(pid) == 0;
    if (!joined)
        *error = spawned != 0 ? "cannot start ffmpeg (Debian package \"ffmpeg\")" : EncoderReason(messages);
    if (messages >= 0)
        close(messages);
    return joined;
}

bool VideoWriteFrame(VideoPipe* video, const uint8_t* rgbBottomUp, const std::vector<int16_t>& pcm)
{
    if (video->frameFd < 0)
        return false;
    // The music goes ahead of its frame: ffmpeg may ask for it first.
    if (video->audioFd >= 0) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pcm.data());
        video->musicWaiting.insert(video->musicWaiting.end(), bytes, bytes + pcm.size() * sizeof(int16_t));
    }
    FrameCursor cursor = {rgbBottomUp, video->height, static_cast<size_t>(video->width) * 3, 0, 0};
    if (video->yuv) {
        // The planes go as one row: they are top row first already.
        RgbToYuv420(rgbBottomUp, video->width, video->height, video->matrix, video->planes.data());
        cursor = {video->planes.data(), 1, video->planes.size(), 0, 0};
    }
    if (!Pump(video, &cursor))
        return false;
    ++video->frames;
    return true;
}

bool VideoFinish(VideoPipe* video, std::string* error)
{
    // The frames end first, so ffmpeg reads on into the music still waiting.
    CloseFd(&video->frameFd);
    const bool flushed = Pump(video, nullptr);
    CloseFd(&video->audioFd);
    const int encoded = video->encoder > 0 ? WaitFor(video->encoder) : -1;
    video->encoder = -1;
    const bool done = encoded == 0 && flushed;
    if (!done)
        *error = EncoderReason(video->messagesFd);
    CloseFd(&video->messagesFd);
    return done;
}

std::string VideoAbandon(VideoPipe* video)
{
    CloseFd(&video->frameFd);
    CloseFd(&video->audioFd);
    const int encoded = video->encoder > 0 ? WaitFor(video->encoder) : 0;
    video->encoder = -1;
    const std::string reason = encoded == 0 ? "" : EncoderReason(video->messagesFd);
    CloseFd(&video->messagesFd);
    return reason;
}
