// ffmpeg as a child process for the renderer's video export.
#include "render_video.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

extern char** environ;

namespace {

constexpr int kFrameBytes = 640 * 480 * 3;
constexpr int kChildInputFd = 3;

// Runs args in a new process group with stdin from /dev/null and, when inputFd is
// given, that descriptor as the child's fd 3. 0 with *pid on success, else errno.
int Spawn(const std::vector<std::string>& args, int inputFd, pid_t* pid)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (inputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, inputFd, kChildInputFd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int result = posix_spawnp(pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

// The child's exit status, or -1 when it did not exit normally.
int WaitFor(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> FfmpegStart()
{
    return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
}

} // namespace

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

std::string VideoSidePath(const std::string& outputPath, const std::string& tag)
{
    const std::filesystem::path path(outputPath);
    std::filesystem::path side = path;
    side.replace_filename(path.stem().string() + "." + tag + path.extension().string());
    return side.string();
}

bool VideoStart(VideoPipe* video, const std::string& outputPath, const FrameRate& rate,
                std::string* error)
{
    *video = VideoPipe{-1, -1, outputPath, VideoSidePath(outputPath, "video-only"), 0};
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *error = "cannot make a pipe for ffmpeg";
        return false;
    }
    std::vector<std::string> args = FfmpegStart();
    const std::vector<std::string> input = {
        "-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size", "640x480",
        "-framerate", FormatFrameRate(rate), "-i", "pipe:3",
        "-vf", "vflip", "-pix_fmt", "yuv420p", "-an", video->videoOnlyPath};
    args.insert(args.end(), input.begin(), input.end());
    const int spawned = Spawn(args, fds[0], &video->encoder);
    close(fds[0]);
    if (spawned != 0) {
        close(fds[1]);
        *error = "cannot start ffmpeg (Debian package \"ffmpeg\")";
        return false;
    }
    video->frameFd = fds[1];
    return true;
}

bool VideoWriteFrame(VideoPipe* video, const uint8_t* rgbBottomUp)
{
    size_t written = 0;
    while (written < static_cast<size_t>(kFrameBytes)) {
        const ssize_t done = write(video->frameFd, rgbBottomUp + written, kFrameBytes - written);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        written += static_cast<size_t>(done);
    }
    ++video->frames;
    return true;
}

bool VideoFinish(VideoPipe* video, const std::string& wavPath, std::string* error)
{
    if (video->frameFd >= 0)
        close(video->frameFd);
    video->frameFd = -1;
    const int encoded = video->encoder > 0 ? WaitFor(video->encoder) : -1;
    video->encoder = -1;
    if (encoded != 0) {
        *error = "ffmpeg could not encode the frames into " + video->outputPath;
        std::filesystem::remove(video->videoOnlyPath);
        return false;
    }
    std::vector<std::string> args = FfmpegStart();
    const std::vector<std::string> mux = {"-i", video->videoOnlyPath, "-i", wavPath, "-map", "0:v:0",
                                          "-map", "1:a:0", "-c:v", "copy", video->outputPath};
    args.insert(args.end(), mux.begin(), mux.end());
    pid_t muxer = -1;
    const bool muxed = Spawn(args, -1, &muxer) == 0 && WaitFor(muxer) == 0;
    std::error_code ignored;
    std::filesystem::remove(video->videoOnlyPath, ignored);
    if (!muxed)
        *error = "ffmpeg could not add the music to " + video->outputPath;
    return muxed;
}

void VideoAbandon(VideoPipe* video)
{
    if (video->frameFd >= 0)
        close(video->frameFd);
    video->frameFd = -1;
    if (video->encoder > 0)
        WaitFor(video->encoder);
    video->encoder = -1;
    std::error_code ignored;
    std::filesystem::remove(video->videoOnlyPath, ignored);
}
