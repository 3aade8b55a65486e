// Command-line front of the default asset set.
#include "build_command.h"

#include "defaults.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Builds the default set in a scratch folder inside DIR and moves it into place file by file.
// RunBuildCommand parses the arguments, and BuildInto runs the steps in a fixed order: create DIR,
// build, compare with what DIR holds, move, remove the scratch folder. This list drives both the
// comparison and the move, so it has to name exactly the files that WriteDefaultAssets produces.
const char* const kSetFiles[] = {"1.ase", "2.ase", "3.ase", "4.ase", "5.ase", "6.ase", "data", "qnd.mp3"};

void PrintBuildHelp(FILE* stream)
{
    std::fputs("usage: vorlak-assets build [--force] DIR\n"
               "Writes the default asset set into DIR (created if missing): the meshes\n"
               "1.ase ... 6.ase, the texture archive data, and the music qnd.mp3. The\n"
               "same bytes on every run. When DIR already holds one of these files with\n"
               "other contents, nothing is written unless --force is given.\n",
               stream);
}

std::string FileBytes(const fs::path& path)
{
    // A file that cannot be opened reads as empty, so DifferingFiles counts it as different from a
    // built file that has contents.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The set's files that DIR holds with other contents, as "2.ase, data".
std::string DifferingFiles(const fs::path& built, const fs::path& folder)
{
    std::string names;
    std::error_code error;
    for (const char* name : kSetFiles) {
        // A missing file is no difference, which lets a new or half-filled folder be completed
        // without --force.
        if (!fs::exists(folder / name, error))
            continue;
        // The directory test comes first because a directory has no bytes to compare; it counts as
        // different.
        if (fs::is_directory(folder / name, error) || FileBytes(folder / name) != FileBytes(built / name))
            names += (names.empty() ? "" : ", ") + std::string(name);
    }
    return names;
}

// Moves the built files over DIR's; false with a message on the first failure.
bool MoveIntoFolder(const fs::path& built, const fs::path& folder, std::string* error)
{
    for (const char* name : kSetFiles) {
        std::error_code failure;
        // Replaces an existing file in one step. A failure part way leaves the files moved so far
        // in place.
        fs::rename(built / name, folder / name, failure);
        if (failure) {
            *error = "cannot write " + (folder / name).string() + ": " + failure.message();
            return false;
        }
    }
    return true;
}

// Builds the set in a scratch folder inside DIR, then replaces DIR's files with it
// unless some differ and force is off. The status of the command.
int BuildInto(const fs::path& folder, bool force)
{
    std::error_code failure;
    // A folder that already exists is not an error here.
    fs::create_directories(folder, failure);
    if (failure) {
        std::fprintf(stderr, "vorlak-assets build: cannot create the folder %s: %s\n", folder.c_str(),
                     failure.message().c_str());
        return 1;
    }
    // Lying inside DIR keeps the renames within one file system, where rename works. The process
    // id keeps two builds running at once from sharing a scratch folder.
    const fs::path built = folder / ("vorlak-assets-build-" + std::to_string(getpid()) + ".tmp");
    std::string error;
    bool ok = WriteDefaultAssets(built.string(), &error);
    // Skipped after a failed build, so the message from WriteDefaultAssets is kept, and skipped
    // with --force.
    const std::string differing = ok && !force ? DifferingFiles(built, folder) : "";
    if (ok && !differing.empty())
        error = folder.string() + " holds " + differing +
                " with other contents than the default set; nothing was written (--force replaces them)";
    // The && order matters: files are moved only after a good build with no differences.
    ok = ok && differing.empty() && MoveIntoFolder(built, folder, &error);
    // Runs on success and failure alike. After a full move it removes just the emptied folder, and
    // its own error does not change the status.
    fs::remove_all(built, failure);
    if (!ok)
        std::fprintf(stderr, "vorlak-assets build: %s\n", error.c_str());
    return ok ? 0 : 1;
}

} // namespace

int RunBuildCommand(int argc, char** argv)
{
    // Help counts only as the sole argument; "--help DIR" ends as an unknown option with status 2.
    if (argc == 1 && (std::strcmp(argv[0], "--help") == 0 || std::strcmp(argv[0], "-h") == 0)) {
        PrintBuildHelp(stdout);
        return 0;
    }
    bool force = false;
    std::vector<const char*> folders;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--force") == 0) {
            force = true;
            continue;
        }
        // A folder whose name starts with a dash has to be given as "./-name". An empty argument
        // passes here and is refused by the check after the loop.
        if (argv[i][0] == '-') {
            std::fprintf(stderr, "vorlak-assets build: unknown option %s\n", argv[i]);
            PrintBuildHelp(stderr);
            return 2;
        }
        folders.push_back(argv[i]);
    }
    if (folders.size() != 1 || folders[0][0] == '\0') {
        PrintBuildHelp(stderr);
        return 2;
    }
    std::fprintf(stderr, "vorlak-assets build: writing the default set into %s\n", folders[0]);
    return BuildInto(folders[0], force);
}
