// vorlak-assets check DIR: validates "data", "1.ase" ... "6.ase" and "qnd.mp3".
#include "asset_check.h"
#include "asset_tool.h"

#include <cstdio>

namespace {

// Runs the check command: it tests the arguments, then has the archive, the six mesh files and the
// music checked in turn and prints the report of each before starting the next. Reports go to
// stdout, while progress and the closing count of faults go to stderr. The reports are kept until
// the end because the exit status depends on their total.
const char kCheckUsage[] =
    "usage: vorlak-assets check DIR\n"
    "Validates the show's files in DIR: \"data\" (its size, and every one of its 113 chunks\n"
    "decoding within its length to its plane size), \"1.ase\" ... \"6.ase\" (they hold mesh\n"
    "records with vertices and faces, a whole record for every vertex, face and texture\n"
    "vertex their counts declare, and every face corner lies within the vertex count)\n"
    "and \"qnd.mp3\" (it decodes; its length, rate and channels, and whether it lasts\n"
    "past the show's last cue).\n"
    "Prints one line per file and one per fault. Exit status: 0 every file is sound,\n"
    "1 a fault, 2 wrong arguments or no such folder.\n";

// The faults above the file's line, then its summary or its count of faults.
void PrintReport(const AssetFileReport& report)
{
    for (const std::string& fault : report.faults)
        std::printf("  %s: %s\n", report.name.c_str(), fault.c_str());
    // The list is capped while the count is not: a file with 40 faults prints 12 of them, this
    // notice, and then "40 faults".
    if (report.faultCount > static_cast<int>(report.faults.size()))
        std::printf("  %s: further faults not listed\n", report.name.c_str());
    if (report.faultCount == 0)
        std::printf("%s: ok, %s\n", report.name.c_str(), report.summary.c_str());
    else
        std::printf("%s: %d fault%s\n", report.name.c_str(), report.faultCount, report.faultCount == 1 ? "" : "s");
    // Flushing shows the lines before the next, possibly slow, check begins, even when stdout is a
    // pipe and would otherwise be buffered.
    std::fflush(stdout);
}

void ShowProgress(const char* step, int done, int total)
{
    ToolProgress(step, done, total);
    // The last call of a step ends its line, so the following report does not land on the progress
    // text.
    if (done == total)
        ToolProgressDone();
}

} // namespace

int RunCheck(int argc, char** argv)
{
    if (WantsHelp(argc, argv)) {
        std::fputs(kCheckUsage, stdout);
        return 0;
    }
    // No options are known here, so a word with a dash is refused; help was dealt with above.
    // Testing this before the count lets "check DIR --foo" name the option instead of complaining
    // about the number of words.
    if (const char* option = UnknownOption(argc, argv, {}))
        return UsageError(kCheckUsage, "unknown option %s", option);
    if (argc != 1)
        return UsageError(kCheckUsage, "check takes one folder: vorlak-assets check DIR");
    const std::string folder = argv[0];
    if (!IsFolderOrSaySo(folder))
        return 2;
    // Each file's lines as soon as it is checked; the music takes longest.
    std::vector<AssetFileReport> reports = {CheckArchiveFile(folder, ShowProgress)};
    PrintReport(reports.back());
    for (int number = 1; number <= 6; ++number) {
        reports.push_back(CheckMeshFile(folder, number));
        PrintReport(reports.back());
    }
    reports.push_back(CheckMusicFile(folder, ShowProgress));
    PrintReport(reports.back());
    const int faults = CountAssetFaults(reports);
    if (faults > 0)
        ToolError("%d fault%s in %s", faults, faults == 1 ? "" : "s", folder.c_str());
    return faults > 0 ? 1 : 0;
}
