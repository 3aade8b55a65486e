// The vorlak-render program started from the tests, and what its outputs hold.
#include "render_program.h"

#include <stb_image.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

// Starts the render program as a child process, waits for it and reads back what it left: PNG
// frames, folder entries, stream properties from ffprobe and command lines from /proc. The
// fixture's Render chains the steps: StartProgram gives a pid, WaitStatus turns it into a status,
// and after that the stderr file is read, since it is complete once the child has ended. The
// fixture's two folders are made in SetUp and removed in TearDown. Failures come back as values
// such as -1, an empty vector or an empty string, so a caller has to check them.
extern char** environ;

pid_t StartProgram(const std::vector<std::string>& args, const std::string& errorsPath,
                   const std::vector<std::string>& environment, const std::string& outputPath)
{
    std::vector<std::string> all = {VORLAK_RENDER_PROGRAM};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers lead into the strings of all, so all has to be complete first: a later insert
    // could move the strings and leave argv dangling.
    std::vector<char*> argv;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    // A copy, because envp takes pointers to mutable chars and the parameter is const.
    std::vector<std::string> envStrings = environment;
    std::vector<char*> envp;
    // Runs just when no environment was given; otherwise the condition fails at once and the child
    // gets the given strings alone, without even PATH.
    for (char** e = environ; environment.empty() && *e; ++e)
        envp.push_back(*e);
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.empty() ? "/dev/null" : outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // posix_spawn returns an error number and does not search PATH. On failure the content of pid
    // is not specified, so it is set back to -1, which WaitStatus recognises.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int WaitStatus(pid_t pid)
{
    int status = 0;
    // A negative pid must not reach waitpid, where -1 means any child. A successful wait also
    // reaps the child, so a pid can be waited for once. Death by SIGTERM (15) gives 143.
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<uint8_t> LoadPng(const std::string& path, int* width, int* height)
{
    int channels = 0;
    // The final 3 makes stb_image convert to RGB whatever the file holds; channels receives the
    // file's own count and is not used.
    unsigned char* pixels = stbi_load(path.c_str(), width, height, &channels, 3);
    if (!pixels)
        return {};
    std::vector<uint8_t> rgb(pixels, pixels + static_cast<size_t>(*width) * *height * 3);
    stbi_image_free(pixels);
    return rgb;
}

std::vector<uint8_t> LoadFramePng(const std::string& path)
{
    int width = 0, height = 0;
    const std::vector<uint8_t> top = LoadPng(path, &width, &height);
    if (width != 640 || height != 480)
        return {};
    std::vector<uint8_t> frame(top.size());
    for (int row = 0; row < 480; ++row)
        std::copy_n(top.begin() + (479 - row) * 1920, 1920, frame.begin() + row * 1920);
    return frame;
}

std::string FramePath(const std::string& folder, uint64_t frame)
{
    // The largest frame number has 20 digits: 7 + 20 + 4 characters and the NUL fill the 32 bytes
    // exactly. Six digits is a minimum width, so frame 19 gives frame-000019.png.
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06llu.png", static_cast<unsigned long long>(frame));
    return folder + name;
}

size_t CountFiles(const std::string& folder)
{
    // With an error code the constructor does not throw for a folder it cannot open but yields the
    // end iterator, so the count stays 0. Subfolders count as one entry each and are not entered.
    std::error_code ignored;
    size_t count = 0;
    for (auto it = std::filesystem::directory_iterator(folder, ignored); it != std::filesystem::directory_iterator(); ++it)
        ++count;
    return count;
}

std::map<std::string, std::string> FolderContents(const std::string& folder)
{
    // The map sorts by relative path, so two folders compare equal whatever order the file system
    // lists them in.
    std::map<std::string, std::string> contents;
    std::error_code ignored;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ignored);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const std::string name = std::filesystem::relative(it->path(), folder).string();
        contents[name] = it->is_directory() ? "<folder>" : ReadWholeFile(it->path().string());
    }
    return contents;
}

std::string Probe(const std::string& path, const std::string& stream, const std::string& entry)
{
    // The output format drops the section wrappers and the key, leaving the bare value. Counting
    // frames makes ffprobe decode the stream, which is what fills nb_read_frames.
    const std::string command = "ffprobe -v error -count_frames -select_streams " + stream +
                                " -show_entries stream=" + entry + " -of default=nw=1:nk=1 '" + path + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "";
    char line[256] = {};
    // Takes the first line alone. A stream that is absent prints nothing, so the result is "",
    // which tests use to show that there is no audio.
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    std::string value = got ? line : "";
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
        value.pop_back();
    return value;
}

void RenderProgramTest::SetUp()
{
    TestAssetOptions options;
    options.musicOptions.seconds = 3.0;
    options.dataFile = std::string(VORLAK_SHOW_FOLDER) + "/data";
    assets = MakeTestAssetFolder(options);
    out = MakeTempFolder("render-out");
    ASSERT_FALSE(assets.empty());
    ASSERT_FALSE(out.empty());
}

void RenderProgramTest::TearDown()
{
    RemoveFolder(assets);
    RemoveFolder(out);
}

ProgramRun RenderProgramTest::Render(std::vector<std::string> args, const std::vector<std::string>& environment)
{
    args.insert(args.begin(), {"--assets", assets});
    // This file lies in out, so it counts as an entry there, and each further Render in the same
    // test overwrites it.
    const std::string errors = out + "/stderr.txt";
    const int status = WaitStatus(StartProgram(args, errors, environment));
    return ProgramRun{status, ReadWholeFile(errors)};
}

bool WaitFor(const std::function<bool()>& check, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The check comes before the deadline test, so it runs at least once, and once more after the
    // last sleep.
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

namespace {

// A file of /proc, or what of it could be read: a process may end while it is read, and
// then the read fails (a stream would throw).
std::string ReadProcFile(const std::filesystem::path& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string text;
    char buffer[4096];
    for (ssize_t count; fd >= 0 && (count = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(count));
    if (fd >= 0)
        close(fd);
    return text;
}

} // namespace

bool SomeProcessNames(const std::string& path)
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string line = ReadProcFile(entry.path() / "cmdline");
        // The arguments in cmdline are separated by NULs, which find passes over like other bytes;
        // path must therefore lie within a single argument. A process that ended meanwhile reads
        // as empty.
        if (line.find(path) != std::string::npos)
            return true;
    }
    return false;
}

std::string CommandLine(pid_t pid)
{
    return ReadProcFile("/proc/" + std::to_string(pid) + "/cmdline");
}

std::vector<pid_t> ChildrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string line = ReadProcFile(entry.path() / "stat");
        // After the command name in parentheses: the state, then the parent's pid.
        if (line.rfind(')') == std::string::npos || line.rfind(')') + 2 > line.size())
            continue;
        // The last parenthesis is sought because a command name may contain some itself: in "42
        // (a) b) S 7" the text from two past it is "S 7", giving state S and parent 7.
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent)
            children.push_back(static_cast<pid_t>(std::atoi(entry.path().filename().c_str())));
    }
    return children;
}
