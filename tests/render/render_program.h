// Running the vorlak-render program from the renderer's tests, as a user runs it.
#pragma once

#include "fixed_clock.h"
#include "test_support.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct ProgramRun {
    int status;         // exit status, or 128 + the signal that ended it
    std::string errors; // what the program wrote to stderr
};

pid_t StartProgram(const std::vector<std::string>& args, const std::string& errorsPath,
                   const std::vector<std::string>& environment = {}, const std::string& outputPath = "");
// Starts vorlak-render with args, stderr into errorsPath and stdout into outputPath
// (or /dev/null); environment replaces the environment when not empty. -1 on failure.
int WaitStatus(pid_t pid);
// The exit status of the program, 128 + the signal when one ended it, -1 on failure.

std::vector<uint8_t> LoadFramePng(const std::string& path);
// A 640x480 PNG of the window as a frame in GL order (bottom row first); empty when it
// cannot be read or has another size.
std::vector<uint8_t> LoadPng(const std::string& path, int* width, int* height);
// The PNG as RGB, top row first; empty when it cannot be read.
std::string FramePath(const std::string& folder, uint64_t frame);
// folder/frame-NNNNNN.png.
size_t CountFiles(const std::string& folder);
// Entries in the folder (0 when it does not exist).
std::map<std::string, std::string> FolderContents(const std::string& folder);
// Every file under the folder by its path relative to it, with its bytes; folders appear
// with the contents "<folder>".
bool WaitFor(const std::function<bool()>& check, std::chrono::seconds limit = std::chrono::seconds(240));
// Waits until check() holds or the deadline passes; whether it held. The deadline is
// generous, as a check that holds returns at once and a loaded or sanitized run is slow.
bool SomeProcessNames(const std::string& path);
// Whether a live process has path in its command line (the renderer's workers and its
// ffmpeg run with the output's paths in theirs).
std::string CommandLine(pid_t pid);
// A live process's command line, its words ended by NULs; "" once it has ended.
std::vector<pid_t> ChildrenOf(pid_t parent);
// The live children of a process.
std::string Probe(const std::string& path, const std::string& stream, const std::string& entry);
// ffprobe's value of one entry of the first stream of a kind: "nb_read_frames" of "v".

class RenderProgramTest : public ::testing::Test {
protected:
    // A fixture asset folder with the build's texture archive, six small meshes and three
    // seconds of music, and an empty output folder.
    void SetUp() override;
    void TearDown() override;
    ProgramRun Render(std::vector<std::string> args, const std::vector<std::string>& environment = {});
    // vorlak-render --assets <assets> args, to the end; stderr kept in out/stderr.txt.

    std::string assets;
    std::string out;
};
