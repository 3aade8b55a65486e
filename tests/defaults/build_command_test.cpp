// vorlak-assets build as a user runs it: the same bytes on every run, and clear
// failures.
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>

namespace {

// Runs the vorlak-assets program through the shell and judges it by exit status, the text on
// stderr and the files left on disk. RunTool is the one way in, and each call overwrites the error
// file it is given, so a message must be read before the next run that uses the same file. The
// BuildCommand tests work in a temporary folder of their own, while the ShowFolder test checks a
// folder that already exists.
int RunTool(const std::string& arguments, const std::string& errorFile)
{
    // The arguments are pasted in unquoted, so the shell splits them at spaces: "build a b" passes
    // two folders, and a path used here must hold no space.
    std::string command = std::string(VORLAK_ASSETS_PATH) + " " + arguments + " >/dev/null 2>" +
                          errorFile;
    int status = std::system(command.c_str());
    // -1 is no exit status, so a run that did not exit normally matches none of the expected
    // values.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> SortedNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    // A directory iterator has no fixed order; sorted, two lists can be compared directly.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ShowFolder, TheSetTheBuildWrotePassesTheCheck)
{
    // The log goes beside the set, not into it, so it does not become an extra file in the folder
    // being checked.
    std::string errors = std::string(VORLAK_SHOW_FOLDER) + "/../check-errors.txt";
    EXPECT_EQ(RunTool(std::string("check ") + VORLAK_SHOW_FOLDER, errors), 0) << ReadWholeFile(errors);
}

// TearDown also runs after a failed ASSERT, so the folder is removed either way.
class BuildCommand : public ::testing::Test {
protected:
    void SetUp() override { scratch = MakeTempFolder("build-command"); }
    void TearDown() override { RemoveFolder(scratch); }
    std::string scratch;
};

TEST_F(BuildCommand, TwoRunsIntoTwoFoldersWriteIdenticalFiles)
{
    // The error files lie next to the two output folders, which keeps them out of the counts
    // below.
    ASSERT_EQ(RunTool("build " + scratch + "/one", scratch + "/err1"), 0);
    ASSERT_EQ(RunTool("build " + scratch + "/two", scratch + "/err2"), 0);
    EXPECT_EQ(RunTool("check " + scratch + "/one", scratch + "/check"), 0)
        << ReadWholeFile(scratch + "/check");
    std::vector<std::string> names = SortedNames(scratch + "/one");
    EXPECT_EQ(names.size(), 8u);
    // Compared before the loop, which walks the names of the first folder and would not notice an
    // extra file in the second.
    EXPECT_EQ(SortedNames(scratch + "/two"), names);
    for (const std::string& name : names) {
        std::string first = ReadWholeFile(scratch + "/one/" + name);
        // Two empty files would be equal and prove nothing.
        EXPECT_FALSE(first.empty()) << name;
        // EXPECT_TRUE on the comparison reports just the name; EXPECT_EQ would print both files'
        // contents.
        EXPECT_TRUE(first == ReadWholeFile(scratch + "/two/" + name)) << name << " differs";
    }
}

TEST_F(BuildCommand, FailsWithOneLineWhenTheFolderCannotBeMade)
{
    // A regular file in the middle of the path makes creating the folder fail for every user,
    // which withdrawn permissions would not do for root.
    ASSERT_TRUE(WriteTextFile(scratch + "/file", "not a folder"));
    EXPECT_EQ(RunTool("build " + scratch + "/file/inside", scratch + "/err"), 1);
    std::string message = ReadWholeFile(scratch + "/err");
    EXPECT_NE(message.find("cannot create the folder " + scratch + "/file/inside"),
              std::string::npos)
        << message;
}

TEST_F(BuildCommand, ReplacesFilesThatDifferFromTheSetOnlyWithForce)
{
    const std::string folder = scratch + "/set";
    ASSERT_EQ(RunTool("build " + folder, scratch + "/err"), 0) << ReadWholeFile(scratch + "/err");
    const std::string mesh = ReadWholeFile(folder + "/3.ase");
    // The same set again replaces nothing a user made.
    EXPECT_EQ(RunTool("build " + folder, scratch + "/err"), 0) << ReadWholeFile(scratch + "/err");
    ASSERT_TRUE(WriteTextFile(folder + "/3.ase", "edited by hand"));
    // With one file edited and another gone, a refused build has something it could still write.
    // The checks below show that it does not restore even the missing file.
    std::filesystem::remove(folder + "/data");
    EXPECT_EQ(RunTool("build " + folder, scratch + "/err"), 1);
    const std::string message = ReadWholeFile(scratch + "/err");
    EXPECT_NE(message.find(folder + " holds 3.ase with other contents than the default set; nothing was written "
                                    "(--force replaces them)"),
              std::string::npos)
        << message;
    EXPECT_EQ(ReadWholeFile(folder + "/3.ase"), "edited by hand");
    EXPECT_FALSE(std::filesystem::exists(folder + "/data"));
    // 8 files less the removed one; a temporary file left behind would make it 8 again.
    EXPECT_EQ(SortedNames(folder).size(), 7u) << "nothing of the build left behind";
    EXPECT_EQ(RunTool("build --force " + folder, scratch + "/err"), 0) << ReadWholeFile(scratch + "/err");
    // --force brings back both: the edited mesh has its first contents, and the count is 8 with
    // data.
    EXPECT_EQ(ReadWholeFile(folder + "/3.ase"), mesh);
    EXPECT_EQ(SortedNames(folder).size(), 8u);
}

TEST_F(BuildCommand, WrongArgumentsShowTheUsage)
{
    // No folder, one too many, and an unknown option, which must not be taken for a folder name.
    // Status 2 sets these apart from a build that failed, which gives 1.
    for (const char* arguments : {"build", "build a b", "build --bogus"}) {
        EXPECT_EQ(RunTool(arguments, scratch + "/err"), 2) << arguments;
        EXPECT_NE(ReadWholeFile(scratch + "/err").find("usage: vorlak-assets build [--force] DIR"),
                  std::string::npos)
            << arguments;
    }
    EXPECT_EQ(RunTool("build --help", scratch + "/err"), 0);
}

} // namespace
