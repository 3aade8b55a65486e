// Where a run's files are made: checks that every output can be written, the one
// temporary folder beside the output that holds files until they are complete, and the
// output folders the run creates, all removed again on every way out it can catch.
#pragma once

#include "render_plan.h"

#include <string>
#include <vector>

bool CheckOutputsWritable(const RenderPlan& plan, std::string* error);
// False with one line when a file output is a folder or lies in a folder that does not
// exist or cannot be written, the --frames path is a file or cannot be created, or data
// would go to standard output while it is a terminal. Creates nothing.

struct Workspace {
    std::string folder;                   // the temporary folder; "" while there is none
    std::vector<std::string> madeFolders; // output folders this run created, outermost first
};

constexpr const char* kWorkspaceSuffix = ".vorlak-render-tmp";

bool MakeOutputFolder(Workspace* workspace, const std::string& path, std::string* error);
// Creates the folder and its missing parents, remembering which it created.
bool OpenWorkspace(Workspace* workspace, const RenderPlan& plan, std::string* error);
// Creates the temporary folder beside the first file output ("clip.mp4" gets
// "clip.mp4.vorlak-render-tmp"; without a file output, one in the system's temporary
// folder), with a note of its owner. A stale one left by a run that is gone is removed
// first; one whose owner still runs is refused.
std::string WorkspaceFile(const Workspace& workspace, const std::string& name);
// The path of a file named name inside the temporary folder.
bool CheckFramesFolder(const std::string& folder, bool force, std::string* error);
// False with one line when the --frames folder already holds frame files (of another
// run) and force is not given. Creates nothing.
bool ClearFramesFolder(const std::string& folder, std::string* error);
// Removes the frame files the folder holds (what --force replaces).
bool MoveIntoPlace(const std::string& from, const std::string& to, std::string* error);
// Renames the finished file over to, copying where the two lie on different file
// systems; false with the reason. Where to is a symbolic link, its target is written
// and the link stays.
void RemoveWorkspaceNow();
// From a signal handler: removes the temporary folder of the open workspace and what it
// holds, with system calls only (safe where nothing else is).
void CloseWorkspace(Workspace* workspace);
// Removes the temporary folder with what is left in it, and every output folder the
// run created that is still empty. Safe to call twice.
