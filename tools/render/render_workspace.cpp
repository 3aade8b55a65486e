// The renderer's temporary folder, the output folders it makes, and moving finished
// files into place.
#include "render_workspace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

constexpr const char* kOwnerFile = "owner";

// The open workspace's folder, for the signal handler; empty while there is none.
char g_workspaceFolder[4096];
// The process number follows this text directly, so OwnerOf can skip the text's length and parse
// the rest; writer and reader must keep sharing it.
constexpr const char* kOwnerText = "vorlak-render temporary folder of process ";

// The reason a check refuses, in *error; false.
bool Refuse(std::string* error, const std::string& text)
{
    *error = text;
    return false;
}

// Empty when entries can be created in the folder, which takes both write and search permission;
// otherwise the system's message for errno.
std::string Reason(const fs::path& folder)
{
    return access(folder.c_str(), W_OK | X_OK) == 0 ? "" : std::strerror(errno);
}

bool CheckFileWritable(const PlannedOutput& output, std::string* error)
{
    const std::string cannot = "cannot write " + output.option + " \"" + output.path + "\": ";
    std::error_code ignored;
    if (fs::is_directory(output.path, ignored))
        return Refuse(error, cannot + "it is a folder");
    const fs::path folder = fs::path(output.path).parent_path();
    if (!fs::is_directory(folder, ignored))
        return Refuse(error, cannot + "there is no folder \"" + folder.string() + "\"");
    const std::string why = Reason(folder);
    if (!why.empty())
        return Refuse(error, cannot + why);
    if (fs::exists(output.path, ignored) && access(output.path.c_str(), W_OK) != 0)
        return Refuse(error, cannot + std::strerror(errno));
    return true;
}

// The folder itself when it exists, else the nearest existing folder above it.
bool CheckFolderWritable(const PlannedOutput& output, std::string* error)
{
    const std::string cannot = "cannot write " + output.option + " \"" + output.path + "\": ";
    std::error_code ignored;
    fs::path existing = output.path;
    while (!fs::exists(existing, ignored) && existing.has_relative_path())
        existing = existing.parent_path();
    if (!fs::is_directory(existing, ignored))
        return Refuse(error, cannot + (existing == fs::path(output.path) ? std::string("it is a file")
                                                                       : "\"" + existing.string() + "\" is a file"));
    const std::string why = Reason(existing);
    return why.empty() || Refuse(error, cannot + why);
}

// The output the temporary folder goes beside: the video, else the WAV, the frames, the
// storyboard, the scene log; null when every output is standard output or the shot.
const PlannedOutput* AnchorOutput(const RenderPlan& plan)
{
    for (OutputKind kind : {OutputKind::Video, OutputKind::Wav, OutputKind::Frames, OutputKind::Storyboard,
                            OutputKind::SceneLog}) {
        const PlannedOutput* output = FindOutput(plan, kind);
        if (output && output->path != "-")
            return output;
    }
    return nullptr;
}

// Goes by the last part of the path alone: the prefix is the one WorkspaceLocation gives a folder
// in the system's temporary folder.
bool UsesSystemFolder(const fs::path& folder)
{
    const std::string name = folder.filename().string();
    return name.rfind("vorlak-render-", 0) == 0;
}

fs::path WorkspaceLocation(const RenderPlan& plan)
{
    const PlannedOutput* anchor = AnchorOutput(plan);
    if (anchor) {
        fs::path path = fs::path(anchor->path).lexically_normal();
        if (!path.has_filename())
            path = path.parent_path();
        if (path.has_filename())
            return path.parent_path() / (path.filename().string() + kWorkspaceSuffix);
    }
    // Without a file output (standard output, a shot, --discard) the chunks still need a
    // place: one in the system's temporary folder.
    std::error_code ignored;
    return fs::temp_directory_path(ignored) / ("vorlak-render-" + std::to_string(getpid()) + kWorkspaceSuffix);
}

// The process named in the folder's owner note; 0 when the folder has no such note.
pid_t OwnerOf(const fs::path& folder)
{
    std::ifstream note(folder / kOwnerFile);
    std::string line;
    if (!std::getline(note, line) || line.rfind(kOwnerText, 0) != 0)
        return 0;
    // Text without digits parses as 0, which reads as no owner, just like a missing note.
    const long pid = std::strtol(line.c_str() + std::strlen(kOwnerText), nullptr, 10);
    return pid > 0 ? static_cast<pid_t>(pid) : 0;
}

// A vorlak-render process of that number still runs (a number taken over by another
// program does not count).
bool OwnerRuns(pid_t pid)
{
    // Signal 0 delivers nothing and only tests that the process exists; EPERM means that it does,
    // under another user.
    if (kill(pid, 0) != 0 && errno != EPERM)
        return false;
    // When the name cannot be read the owner counts as running, so the folder is kept rather than
    // removed under a live run.
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    return !std::getline(comm, name) || name == "vorlak-render";
}

// Removes what the open folder holds, folders within it to depth levels, with system
// calls only (for a signal handler); links are removed, never followed.
void EmptyFolderNow(int folder, int depth)
{
    alignas(8) char entries[4096];
    for (long count; (count = syscall(SYS_getdents64, folder, entries, sizeof entries)) > 0;) {
        for (long at = 0; at < count;) {
            const dirent64* entry = reinterpret_cast<const dirent64*>(entries + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            if (entry->d_type == DT_DIR && depth > 0) {
                const int inner = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (inner >= 0) {
                    EmptyFolderNow(inner, depth - 1);
                    close(inner);
                }
                unlinkat(folder, name, AT_REMOVEDIR);
            } else {
                unlinkat(folder, name, 0);
            }
        }
    }
}

// Whether name is "frame-NNNNNN.png", as --frames names its files.
bool IsFrameFile(const std::string& name)
{
    if (name.size() != 16 || name.compare(0, 6, "frame-") != 0 || name.compare(12, 4, ".png") != 0)
        return false;
    return name.find_first_not_of("0123456789", 6) == 12;
}

// Copies the file whole, keeping the system's reason when it cannot (the library's own
// copy reports a full disk as an input/output error).
bool CopyWhole(const fs::path& from, const fs::path& to, std::error_code* failure)
{
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = in < 0 ? -1 : open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool copied = out >= 0;
    char buffer[1 << 16];
    for (ssize_t count; copied && (count = read(in, buffer, sizeof buffer)) != 0;) {
        copied = count > 0;
        for (ssize_t done = 0; copied && done < count;) {
            const ssize_t written = write(out, buffer + done, static_cast<size_t>(count - done));
            copied = written > 0;
            done += written;
        }
    }
    const int reason = copied ? 0 : errno;
    if (out >= 0 && close(out) != 0 && copied) {
        copied = false;
        *failure = std::error_code(errno, std::generic_category());
    }
    if (in >= 0)
        close(in);
    if (reason != 0)
        *failure = std::error_code(reason, std::generic_category());
    return copied;
}

// Removes a folder this program left: its files, and the chunks folder of files in
// folders it makes (links are removed, never followed).
bool RemoveLeftFolder(const fs::path& folder, std::string* error)
{
    std::error_code failure;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, failure)) {
        if (entry.is_directory(failure) && !entry.is_symlink(failure) && entry.path().filename() == "chunks")
            fs::remove_all(entry.path(), failure);
        else if (entry.is_regular_file(failure) || entry.is_symlink(failure))
            fs::remove(entry.path(), failure);
    }
    fs::remove(folder, failure);
    return !failure || Refuse(error, "cannot remove the stale temporary folder \"" + folder.string() + "\": " +
                                       failure.message());
}

// A folder already at the temporary folder's place: removed when a run that is gone
// left it, refused otherwise.
bool ClearStale(const fs::path& folder, std::string* error)
{
    const pid_t owner = OwnerOf(folder);
    if (owner == 0)
        return Refuse(error, "\"" + folder.string() +
                               "\" stands where the temporary folder goes and was not left by vorlak-render; move it away");
    if (OwnerRuns(owner))
        return Refuse(error, "\"" + folder.string() + "\" is in use by vorlak-render process " +
                               std::to_string(owner) + ", which writes the same output");
    return RemoveLeftFolder(folder, error);
}

// Stale folders of runs to standard output in the system's temporary folder.
void ClearStaleSystemFolders(const fs::path& systemFolder)
{
    std::error_code failure;
    for (const fs::directory_entry& entry : fs::directory_iterator(systemFolder, failure)) {
        const std::string name = entry.path().filename().string();
        // The length test comes first because the subtraction after it would wrap around for a
        // name shorter than the suffix.
        const bool ours = UsesSystemFolder(entry.path()) && name.size() > std::strlen(kWorkspaceSuffix) &&
                          name.compare(name.size() - std::strlen(kWorkspaceSuffix), std::string::npos, kWorkspaceSuffix) == 0;
        const pid_t owner = ours ? OwnerOf(entry.path()) : 0;
        // Failures are dropped here: a leftover that cannot be removed does not keep this run from
        // starting.
        std::string ignored;
        if (owner != 0 && !OwnerRuns(owner))
            RemoveLeftFolder(entry.path(), &ignored);
    }
}

} // namespace

bool CheckOutputsWritable(const RenderPlan& plan, std::string* error)
{
    for (const PlannedOutput& output : plan.outputs) {
        if (output.path == "-") {
            if (isatty(STDOUT_FILENO) == 1)
                return Refuse(error, output.option + " -: standard output is a terminal; send it into a file or a pipe");
            continue;
        }
        if (!(output.kind == OutputKind::Frames ? CheckFolderWritable(output, error) : CheckFileWritable(output, error)))
            return false;
    }
    return true;
}

bool MakeOutputFolder(Workspace* workspace, const std::string& path, std::string* error)
{
    std::vector<fs::path> missing;
    std::error_code failure;
    for (fs::path folder = path; !fs::exists(folder, failure) && folder.has_relative_path(); folder = folder.parent_path())
        missing.insert(missing.begin(), folder);
    fs::create_directories(path, failure);
    for (const fs::path& folder : missing) {
        if (fs::is_directory(folder, failure))
            workspace->madeFolders.push_back(folder.string());
    }
    if (!fs::is_directory(path, failure))
        return Refuse(error, "cannot create the --frames folder \"" + path + "\"");
    return true;
}

bool OpenWorkspace(Workspace* workspace, const RenderPlan& plan, std::string* error)
{
    const fs::path folder = WorkspaceLocation(plan);
    if (folder.empty())
        return true;
    if (UsesSystemFolder(folder))
        ClearStaleSystemFolders(folder.parent_path());
    std::error_code failure;
    if (fs::exists(fs::symlink_status(folder, failure)) && !ClearStale(folder, error))
        return false;
    if (!fs::create_directory(folder, failure))
        return Refuse(error, "cannot create the temporary folder \"" + folder.string() + "\": " + failure.message());
    workspace->folder = folder.string();
    if (workspace->folder.size() < sizeof g_workspaceFolder)
        std::memcpy(g_workspaceFolder, workspace->folder.c_str(), workspace->folder.size() + 1);
    std::ofstream note(folder / kOwnerFile);
    note << kOwnerText << getpid() << "\n";
    note.close();
    return note.good() || Refuse(error, "cannot write into the temporary folder \"" + folder.string() + "\"");
}

std::string WorkspaceFile(const Workspace& workspace, const std::string& name)
{
    return (fs::path(workspace.folder) / name).string();
}

bool CheckFramesFolder(const std::string& folder, bool force, std::string* error)
{
    std::error_code failure;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, failure)) {
        if (!force && IsFrameFile(entry.path().filename().string()))
            return Refuse(error, "--frames: \"" + folder + "\" holds frames of another run; --force replaces them");
    }
    return true;
}

bool ClearFramesFolder(const std::string& folder, std::string* error)
{
    std::error_code failure;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, failure)) {
        if (IsFrameFile(entry.path().filename().string()) && !fs::remove(entry.path(), failure))
            break;
    }
    return !failure || Refuse(error, "cannot replace the frames in \"" + folder + "\": " + failure.message());
}

bool MoveIntoPlace(const std::string& from, const std::string& to, std::string* error)
{
    // A link's target is what the user names through it.
    std::error_code failure;
    fs::path target = to;
    for (int hops = 0; hops < 40 && fs::is_symlink(target, failure); ++hops) {
        const fs::path link = fs::read_symlink(target, failure);
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    fs::rename(from, target, failure);
    if (failure == std::errc::cross_device_link) {
        // Copied under a name of its own beside the target, then renamed: a copy cut
        // short never stands at the target's name.
        failure.clear();
        const fs::path copy = target.parent_path() / ("." + target.filename().string() + kWorkspaceSuffix);
        std::error_code ignored;
        if (CopyWhole(from, copy, &failure))
            fs::rename(copy, target, failure);
        if (failure)
            fs::remove(copy, ignored);
        fs::remove(from, ignored);
    }
    return !failure || Refuse(error, "cannot write " + to + ": " + failure.message());
}

void RemoveWorkspaceNow()
{
    if (g_workspaceFolder[0] == '\0')
        return;
    // A worker or ffmpeg may still be making a file: a few passes.
    for (int pass = 0; pass < 5; ++pass) {
        const int folder = open(g_workspaceFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            return;
        EmptyFolderNow(folder, 4);
        close(folder);
        if (rmdir(g_workspaceFolder) == 0 || errno == ENOENT)
            return;
        const timespec pause = {0, 20 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

void CloseWorkspace(Workspace* workspace)
{
    std::error_code ignored;
    if (!workspace->folder.empty())
        fs::remove_all(workspace->folder, ignored);
    if (workspace->folder == g_workspaceFolder)
        g_workspaceFolder[0] = '\0';
    workspace->folder.clear();
    for (auto folder = workspace->madeFolders.rbegin(); folder != workspace->madeFolders.rend(); ++folder) {
        if (fs::is_empty(*folder, ignored))
            fs::remove(*folder, ignored);
    }
    workspace->madeFolders.clear();
}
