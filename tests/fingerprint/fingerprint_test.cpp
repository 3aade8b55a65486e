// The fingerprint check on the real show against stored files changed as a scene change
// would change them: it fails and names the frame, its scene and phase, and the call.
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Tests the check mode from outside: each test edits the stored frames and calls in memory, then
// Check writes them to a temporary folder, runs the program on them and captures its status and
// output. The edits are made to the expected side, so a line removed here shows up as an extra
// call in the recording, and a line inserted as a missing one. SpoilDigest goes with every edit,
// because the program looks at a frame's calls only after its line in the frames file disagrees.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// status is what pclose returns, a wait status and not the bare exit code, so the tests only ask
// whether it is 0. It stays -1 when the command could not be started.
struct CheckResult {
    int status;
    std::string output;
};

// A new fixture is made for each test and SetUp reads the files again, so no edit carries over to
// the next test.
class FingerprintCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = MakeTempFolder("fingerprint");
        ASSERT_FALSE(folder.empty());
        frames = Lines(ReadWholeFile(VORLAK_FINGERPRINT_DIR "/show-25.frames"));
        calls = Lines(ReadWholeFile(VORLAK_FINGERPRINT_DIR "/show-25.calls"));
        ASSERT_GT(frames.size(), 6000u);
    }
    void TearDown() override { RemoveFolder(folder); }

    // The line of a frame in the frames file, and of its heading in the calls file.
    size_t FrameLine(int frame) const
    {
        for (size_t i = 0; i < frames.size(); ++i) {
            // rfind from position 0 is a prefix test. The space after the number keeps frame 191
            // from matching the line of frame 1915.
            if (frames[i].rfind(std::to_string(frame) + " ", 0) == 0)
                return i;
        }
        ADD_FAILURE() << "no frame " << frame;
        return 0;
    }
    size_t CallsHeading(int frame) const
    {
        for (size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].rfind("frame " + std::to_string(frame) + " ", 0) == 0)
                return i;
        }
        ADD_FAILURE() << "frame " << frame << " has no stored calls";
        return 0;
    }
    // A stored digest that no recording gives.
    void SpoilDigest(int frame)
    {
        std::string& line = frames[FrameLine(frame)];
        // The digest is the last field and always 16 digits, so the other fields stay as stored.
        line.replace(line.size() - 16, 16, "0123456789abcdef");
    }
    CheckResult Check()
    {
        WriteTextFile(folder + "/show-25.frames", Joined(frames));
        WriteTextFile(folder + "/show-25.calls", Joined(calls));
        // The program reports differences on stderr, while popen reads stdout, hence the
        // redirection.
        const std::string command = std::string(VORLAK_FINGERPRINT_PROGRAM) + " check " VORLAK_SHOW_FOLDER " 25 " +
                                    folder + "/show-25.frames " + folder + "/show-25.calls 2>&1";
        CheckResult result{-1, ""};
        std::FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return result;
        char buffer[4096];
        size_t got;
        // Reading to the end before pclose keeps the program from blocking on a full pipe.
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            result.output.append(buffer, got);
        result.status = pclose(pipe);
        return result;
    }

    std::string folder;
    std::vector<std::string> frames;
    std::vector<std::string> calls;
};

// Scene 3's first frame of phase 1 is stored call by call.
constexpr int kStoredFrame = 1915;

TEST_F(FingerprintCheck, OneCallMoreIsNamedWithTheCallBeforeIt)
{
    const size_t heading = CallsHeading(kStoredFrame);
    // Call 0 is on the line after the heading, so heading + 8 is call 7; substr drops the
    // two-space indent.
    const std::string removed = calls[heading + 8].substr(2);
    const std::string before = calls[heading + 7].substr(2);
    calls.erase(calls.begin() + static_cast<std::ptrdiff_t>(heading + 8));
    SpoilDigest(kStoredFrame);
    const CheckResult result = Check();
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.output.find("frame 1915 (scene 3, phase 1"), std::string::npos) << result.output;
    // After the erase, heading + 8 holds the former call 8, which is now expected as call 7.
    EXPECT_NE(result.output.find("call 7: expected " + calls[heading + 8].substr(2) + ", got " + removed +
                                 " (after " + before + ")"),
              std::string::npos)
        << result.output;
}

TEST_F(FingerprintCheck, OneCallLessIsNamed)
{
    const size_t heading = CallsHeading(kStoredFrame);
    calls.insert(calls.begin() + static_cast<std::ptrdiff_t>(heading + 5), "  glLineWidth(2)");
    SpoilDigest(kStoredFrame);
    const CheckResult result = Check();
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.output.find("scene 3, phase 1"), std::string::npos) << result.output;
    // The inserted line is call 4 and pushed the real call 4 down to heading + 6.
    EXPECT_NE(result.output.find("call 4: expected glLineWidth(2), got " + calls[heading + 6].substr(2)),
              std::string::npos)
        << result.output;
}

TEST_F(FingerprintCheck, OneArgumentDifferentIsNamedWithBothValues)
{
    const size_t heading = CallsHeading(kStoredFrame);
    size_t line = heading + 1;
    while (calls[line].find("glTranslatef(") == std::string::npos)
        ++line;
    const std::string got = calls[line].substr(2);
    calls[line] = "  glTranslatef(1, 2, 3)";
    SpoilDigest(kStoredFrame);
    const CheckResult result = Check();
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.output.find("expected glTranslatef(1, 2, 3), got " + got), std::string::npos) << result.output;
}

TEST_F(FingerprintCheck, AFrameWhoseCallsAreNotStoredIsNamedAgainstTheFrameBefore)
{
    // Frame 3000 is not among the first two of its phase, so its calls are not kept and the
    // program compares with frame 2999.
    SpoilDigest(3000);
    const CheckResult result = Check();
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.output.find("frame 3000 (scene 4, phase 1"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("not stored"), std::string::npos) << result.output;
}

} // namespace
