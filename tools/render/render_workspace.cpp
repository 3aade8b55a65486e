// The renderer's temporary folder, the output folders it makes, and moving finished
// files into place.
#include "render_workspace.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

constexpr const char* kOwnerFile = "owner";
constexpr const char* kOwnerText = "vorlak-render temporary folder of process ";

bool Fail(std::string* error, const std::string& text)
{
    *error = text;
    return false;
}

std::string Reason(const fs::path& folder)
{
    return access(folder.c_str(), W_OK | X_OK) == 0 ? "" : std::strerror(errno);
}

bool CheckFileWritable(const PlannedOutput& output, std::string* error)
{
    const std::string cannot = "cannot write " + output.option + " \"" + output.path + "\": ";
    std::error_code ignored;
    if (fs::is_directory(output.path, ignored))
        return Fail(error, cannot + "it is a folder");
    const fs::path folder = fs::path(output.path).parent_path();
    if (!fs::is_directory(folder, ignored))
        return Fail(error, cannot + "there is no folder \"" + folder.string() + "\"");
    const std::string why = Reason(folder);
    if (!why.empty())
        return Fail(error, cannot + why);
    if (fs::exists(output.path, ignored) && access(output.path.c_str(), W_OK) != 0)
        return Fail(error, cannot + std::strerror(errno));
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
        return Fail(error, cannot + (existing == fs::path(output.path) ? std::string("it is a file")
                                                                       : "\"" + existing.string() + "\" is a file"));
    const std::string why = Reason(existing);
    return why.empty() || Fail(error, cannot + why);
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
    if (!FindOutput(plan, OutputKind::Video) && !anchor)
        return {};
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
    const long pid = std::strtol(line.c_str() + std::strlen(kOwnerText), nullptr, 10);
    return pid > 0 ? static_cast<pid_t>(pid) : 0;
}

// A vorlak-render process of that number still runs (a number taken over by another
// program does not count).
bool OwnerRuns(pid_t pid)
{
    if (kill(pid, 0) != 0 && errno != EPERM)
        return false;
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    return !std::getline(comm, name) || name == "vorlak-render";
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
    return !failure || Fail(error, "cannot remove the stale temporary folder \"" + folder.string() + "\": " +
                                       failure.message());
}

// A folder already at the temporary folder's place: removed when a run that is gone
// left it, refused otherwise.
bool ClearStale(const fs::path& folder, std::string* error)
{
    const pid_t owner = OwnerOf(folder);
    if (owner == 0)
        return Fail(error, "\"" + folder.string() +
                               "\" stands where the temporary folder goes and was not left by vorlak-render; move it away");
    if (OwnerRuns(owner))
        return Fail(error, "\"" + folder.string() + "\" is in use by vorlak-render process " +
                               std::to_string(owner) + ", which writes the same output");
    return RemoveLeftFolder(folder, error);
}

// Stale folders of runs to standard output in the system's temporary folder.
void ClearStaleSystemFolders(const fs::path& systemFolder)
{
    std::error_code failure;
    for (const fs::directory_entry& entry : fs::directory_iterator(systemFolder, failure)) {
        const std::string name = entry.path().filename().string();
        const bool ours = UsesSystemFolder(entry.path()) && name.size() > std::strlen(kWorkspaceSuffix) &&
                          name.compare(name.size() - std::strlen(kWorkspaceSuffix), std::string::npos, kWorkspaceSuffix) == 0;
        const pid_t owner = ours ? OwnerOf(entry.path()) : 0;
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
                return Fail(error, output.option + " -: standard output is a terminal; send it into a file or a pipe");
            continue;
        }
        if (output.kind == OutputKind::Shot)
            continue;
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
        return Fail(error, "cannot create the --frames folder \"" + path + "\"");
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
        return Fail(error, "cannot create the temporary folder \"" + folder.string() + "\": " + failure.message());
    workspace->folder = folder.string();
    std::ofstream note(folder / kOwnerFile);
    note << kOwnerText << getpid() << "\n";
    note.close();
    return note.good() || Fail(error, "cannot write into the temporary folder \"" + folder.string() + "\"");
}

std::string WorkspaceFile(const Workspace& workspace, const std::string& name)
{
    return (fs::path(workspace.folder) / name).string();
}

bool MoveIntoPlace(const std::string& from, const std::string& to, std::string* error)
{
    std::error_code failure;
    fs::rename(from, to, failure);
    if (failure == std::errc::cross_device_link) {
        failure.clear();
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, failure);
        std::error_code ignored;
        fs::remove(from, ignored);
    }
    return !failure || Fail(error, "cannot write \"" + to + "\": " + failure.message());
}

void CloseWorkspace(Workspace* workspace)
{
    std::error_code ignored;
    if (!workspace->folder.empty())
        fs::remove_all(workspace->folder, ignored);
    workspace->folder.clear();
    for (auto folder = workspace->madeFolders.rbegin(); folder != workspace->madeFolders.rend(); ++folder) {
        if (fs::is_empty(*folder, ignored))
            fs::remove(*folder, ignored);
    }
    workspace->madeFolders.clear();
}
