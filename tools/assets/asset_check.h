// The check of an asset folder that vorlak-assets check prints and vorlak-render runs
// before its first frame: what is wrong with each of the show's files, in words a user
// can act on.
#pragma once

#include <functional>
#include <string>
#include <vector>

// What the check found in one file.
struct AssetFileReport {
    std::string name;                // "data", "1.ase" ... "6.ase" or "qnd.mp3"
    std::vector<std::string> faults; // the first kAssetFaultsListed faults, in file order
    int faultCount = 0;              // every fault, listed or not
    std::string summary;             // what a sound file holds; empty when it has a fault
};

constexpr int kAssetFaultsListed = 12; // a broken file does not flood the report

// Told how far a long step has come; the last call of each step has done == total.
using AssetCheckProgress = std::function<void(const char* step, int done, int total)>;

AssetFileReport CheckArchiveFile(const std::string& folder, const AssetCheckProgress& progress = {});
// "data": readable, of the archive's size, and every chunk decoding within its length to
// exactly its plane size.
AssetFileReport CheckMeshFile(const std::string& folder, int number);
// "N.ase": readable, not empty, holding mesh records, with vertices and faces, a whole
// record for every vertex, face and texture vertex its counts declare, and every face
// corner within its vertex count.
AssetFileReport CheckMusicFile(const std::string& folder, const AssetCheckProgress& progress = {});
// "qnd.mp3": an MP3 that decodes to audio all the way through; its summary gives the
// length, rate and channels and whether it lasts past the show's last cue (music that
// ends early is no fault: the show runs on in silence).
std::vector<AssetFileReport> CheckAssetFolder(const std::string& folder, bool music,
                                              const AssetCheckProgress& progress = {});
// data, 1.ase ... 6.ase and, when music is asked for, qnd.mp3, in that order.
int CountAssetFaults(const std::vector<AssetFileReport>& reports);
// The faults of all the reports together.
int WarnAboutAssetFaults(const char* program, const std::string& folder);
// Checks the folder ("" the current one) with its music, and writes every fault listed
// on stderr as "PROGRAM: warning: PATH: fault", one line each, worded as the check words
// it (and "PATH: N faults in all" past the listed ones). Returns the count of faults.
