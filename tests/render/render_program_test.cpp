// The vorlak-render program run as a user runs it, on the fixture assets.
#include "render_timeline.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

extern char** environ;

namespace {

const MusicFormat kMusic = {44100, 4};
const uint32_t kSceneEnds[] = {705, 1300, 1780, 2300, 2980, 3400, 3900, 4500};

struct ProgramRun {
    int status;
    std::string errors; // what the program wrote to stderr
};

pid_t StartProgram(const std::vector<std::string>& args, const std::string& errorsPath,
                   const std::vector<std::string>& environment = {})
{
    std::vector<std::string> all = {VORLAK_RENDER_PROGRAM};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings = environment;
    std::vector<char*> envp;
    for (char** e = environ; environment.empty() && *e; ++e)
        envp.push_back(*e);
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int WaitStatus(pid_t pid)
{
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<uint8_t> LoadPng(const std::string& path, int* width, int* height)
{
    int channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), width, height, &channels, 3);
    if (!pixels)
        return {};
    std::vector<uint8_t> rgb(pixels, pixels + static_cast<size_t>(*width) * *height * 3);
    stbi_image_free(pixels);
    return rgb;
}

// A PNG of the window, top row first, as a frame in GL order (bottom row first).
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
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06llu.png", static_cast<unsigned long long>(frame));
    return folder + name;
}

size_t CountFiles(const std::string& folder)
{
    std::error_code ignored;
    size_t count = 0;
    for (auto it = std::filesystem::directory_iterator(folder, ignored); it != std::filesystem::directory_iterator(); ++it)
        ++count;
    return count;
}

// ffprobe's value of one entry of the first stream of a kind: "nb_read_frames" of "v".
std::string Probe(const std::string& path, const std::string& stream, const std::string& entry)
{
    const std::string command = "ffprobe -v error -count_frames -select_streams " + stream +
                                " -show_entries stream=" + entry + " -of default=nw=1:nk=1 '" + path + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "";
    char line[256] = {};
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    std::string value = got ? line : "";
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
        value.pop_back();
    return value;
}

uint64_t Fnv1a(const std::string& bytes)
{
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : bytes)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

class RenderProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestAssetOptions options;
        options.musicOptions.seconds = 3.0;
        assets = MakeTestAssetFolder(options);
        out = MakeTempFolder("render-out");
        ASSERT_FALSE(assets.empty());
        ASSERT_FALSE(out.empty());
    }
    void TearDown() override
    {
        RemoveFolder(assets);
        RemoveFolder(out);
    }

    ProgramRun Render(std::vector<std::string> args, const std::vector<std::string>& environment = {})
    {
        args.insert(args.begin(), {"--assets", assets});
        const std::string errors = out + "/stderr.txt";
        const int status = WaitStatus(StartProgram(args, errors, environment));
        return ProgramRun{status, ReadWholeFile(errors)};
    }

    std::string assets;
    std::string out;
};

// The frame at which scene k begins: the first whose music position passes the
// previous scene's last cue. Scene 9 is the end of the show.
uint64_t SceneBegin(int scene, const FrameRate& rate)
{
    if (scene == 1)
        return 0;
    return FirstFrameAtSample(MomentSample({true, 0, kSceneEnds[scene - 2] + uint64_t{1}}, kMusic), rate, 44100);
}

TEST_F(RenderProgramTest, WholeShowRunsEveryScenePastItsCuesWithBlackBars)
{
    const FrameRate rate = {2, 1};
    const ProgramRun run = Render({"--fps", "2", "--frames", out + "/frames", "--scene-log", out + "/scenes.txt",
                            "--storyboard", out + "/board.png"});
    ASSERT_EQ(run.status, 0) << run.errors;
    std::string expectedLog;
    for (int scene = 1; scene <= 8; ++scene) {
        expectedLog += "scene " + std::to_string(scene) + " frames " + std::to_string(SceneBegin(scene, rate)) +
                       " " + std::to_string(SceneBegin(scene + 1, rate) - 1) + "\n";
    }
    EXPECT_EQ(ReadWholeFile(out + "/scenes.txt"), expectedLog);
    const uint64_t frames = SceneBegin(9, rate);
    ASSERT_EQ(CountFiles(out + "/frames"), frames);
    for (uint64_t frame = 0; frame < frames; ++frame) {
        const std::vector<uint8_t> pixels = LoadFramePng(FramePath(out + "/frames", frame));
        ASSERT_FALSE(pixels.empty()) << frame;
        EXPECT_TRUE(BarsAreBlack(pixels)) << "frame " << frame;
    }
    int width = 0, height = 0;
    EXPECT_FALSE(LoadPng(out + "/board.png", &width, &height).empty());
    EXPECT_EQ(width, 1774);  // eight rows of up to five tiles, titled
    EXPECT_EQ(height, 1550);
}

TEST_F(RenderProgramTest, StoryboardTileIsTheBandOfTheFrameJustAfterItsCue)
{
    const FrameRate rate = {5, 1};
    const ProgramRun run = Render({"--fps", "5", "--from", "1355u", "--to", "1370u", "--frames",
                                   out + "/frames", "--storyboard", out + "/board.png"});
    ASSERT_EQ(run.status, 0) << run.errors;
    // Scene 3, phase from 1350u: row 2, column 1.
    const uint64_t frame = FirstFrameAtSample(MomentSample({true, 0, 1360}, kMusic), rate, 44100);
    const std::vector<uint8_t> source = LoadFramePng(FramePath(out + "/frames", frame));
    int width = 0, height = 0;
    const std::vector<uint8_t> sheet = LoadPng(out + "/board.png", &width, &height);
    ASSERT_FALSE(source.empty());
    ASSERT_FALSE(sheet.empty());
    const int left = 12 + 110 + 1 * 330;
    const int top = 12 + 2 * 192;
    int mismatches = 0;
    for (int y = 0; y < 140; ++y) {
        for (int x = 0; x < 320; ++x) {
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx)
                        sum += source[((479 - (100 + 2 * y + dy)) * 640 + 2 * x + dx) * 3 + c];
                }
                mismatches += sheet[((top + y) * width + left + x) * 3 + c] != (sum + 2) / 4;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(RenderProgramTest, EvenStoryboardHasATileForEveryStepOfTheInterval)
{
    const ProgramRun run = Render({"--fps", "10", "--from", "2", "--to", "9", "--every", "1",
                                   "--storyboard", out + "/even.png"});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.errors.find("7 of 7 storyboard tiles"), std::string::npos) << run.errors;
    int width = 0, height = 0;
    ASSERT_FALSE(LoadPng(out + "/even.png", &width, &height).empty());
    EXPECT_EQ(width, 12 + 6 * 330 - 10 + 12); // six to a row, no row titles
    EXPECT_EQ(height, 12 + 2 * 192 - 10 + 12);
}

TEST_F(RenderProgramTest, SameIntervalRendersIdenticalFrames)
{
    std::vector<std::vector<uint64_t>> hashes(2);
    for (int pass = 0; pass < 2; ++pass) {
        const std::string frames = out + "/pass" + std::to_string(pass);
        // Scene 4 draws from the shared random sequence while it runs.
        const ProgramRun run = Render({"--fps", "5", "--from", "1890u", "--to", "1950u", "--frames", frames});
        ASSERT_EQ(run.status, 0) << run.errors;
        const uint64_t first = FirstFrameAtSample(MomentSample({true, 0, 1890}, kMusic), {5, 1}, 44100);
        const uint64_t end = FirstFrameAtSample(MomentSample({true, 0, 1950}, kMusic), {5, 1}, 44100);
        ASSERT_EQ(CountFiles(frames), end - first);
        for (uint64_t frame = first; frame < end; ++frame)
            hashes[pass].push_back(Fnv1a(ReadWholeFile(FramePath(frames, frame))));
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}

TEST_F(RenderProgramTest, VideoHasTheIntervalsFramesAndMusic)
{
    const ProgramRun run = Render({"--fps", "25", "--from", "1", "--to", "3", "--video", out + "/clip.mkv",
                            "--wav", out + "/clip.wav"});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(Probe(out + "/clip.mkv", "v", "nb_read_frames"), "50");
    EXPECT_NEAR(std::stod("0" + Probe(out + "/clip.wav", "a", "duration")), 2.0, 1e-6);
    // The container's audio lasts as long as the frames (the codec rounds to its blocks).
    const std::string audio = Probe(out + "/clip.mkv", "a", "codec_type");
    EXPECT_EQ(audio, "audio");
    const std::string packets = "ffprobe -v error -select_streams a -show_entries packet=pts_time,duration_time "
                                "-of csv=p=0 '" + out + "/clip.mkv' | tail -1";
    std::FILE* pipe = popen(packets.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    double lastStart = 0, lastLength = 0;
    ASSERT_EQ(std::fscanf(pipe, "%lf,%lf", &lastStart, &lastLength), 2);
    pclose(pipe);
    EXPECT_NEAR(lastStart + lastLength, 2.0, 0.03);
    EXPECT_FALSE(std::filesystem::exists(out + "/clip.video-only.mkv"));
}

TEST_F(RenderProgramTest, WavIsTheMusicOfTheIntervalSampleAligned)
{
    const ProgramRun run = Render({"--fps", "30", "--from", "0.5", "--to", "1.5", "--wav", out + "/part.wav"});
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string wav = ReadWholeFile(out + "/part.wav");
    ASSERT_EQ(wav.size(), 44u + 44100u * 4u);
    TestMp3Options options;
    options.seconds = 3.0;
    const std::vector<int16_t> tone = TestTone(options);
    // The decoded music lines up with the tone from 0.5 s best at no offset at all.
    auto error = [&](int offset) {
        double sum = 0;
        for (size_t i = 0; i < 44100 * 2; ++i) {
            const int16_t sample = static_cast<int16_t>(static_cast<uint8_t>(wav[44 + 2 * i]) |
                                                        (static_cast<uint8_t>(wav[45 + 2 * i]) << 8));
            sum += std::abs(static_cast<double>(sample) - tone[static_cast<size_t>(22050 * 2 + offset * 2) + i]);
        }
        return sum / (44100 * 2);
    };
    const double aligned = error(0);
    EXPECT_LT(aligned, 0.05 * options.amplitude);
    for (int offset : {-3, -2, -1, 1, 2, 3})
        EXPECT_LT(aligned, error(offset)) << offset;
}

// The shot goes to the current folder, as the show's does; the asset folder may be
// read-only (an installed set).
TEST_F(RenderProgramTest, ShotAtHoldsUpForOneFrameAndTheShowWritesItsShot)
{
    const std::string previous = EnterFolder(out);
    const ProgramRun run = Render({"--fps", "10", "--shot-at", "1", "--to", "2"});
    LeaveFolder(previous);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(ReadWholeFile(out + "/shot.tga").size(), 921618u);
    EXPECT_FALSE(std::filesystem::exists(assets + "/shot.tga"));
    EXPECT_NE(run.errors.find("Up held in frame 10"), std::string::npos) << run.errors;
}

struct BadRunCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

class RenderRefusalTest : public RenderProgramTest, public ::testing::WithParamInterface<BadRunCase> {};

// Refused in one line, with status 2 and nothing written.
TEST_P(RenderRefusalTest, NamesTheProblemInOneLineBeforeAnyWork)
{
    std::vector<std::string> args;
    for (const std::string& arg : GetParam().args)
        args.push_back(arg.rfind("OUT", 0) == 0 ? out + arg.substr(3) : arg);
    ASSERT_TRUE(WriteTextFile(out + "/file", "x"));
    const ProgramRun run = Render(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find(GetParam().message), std::string::npos) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_EQ(CountFiles(out), 2u); // the file and stderr.txt
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RenderRefusalTest,
    ::testing::Values(
        BadRunCase{"UnknownOption", {"--colour", "red"}, "unknown option --colour"},
        BadRunCase{"BadRate", {"--fps", "0.5"}, "--fps"},
        BadRunCase{"EmptyInterval", {"--from", "10", "--to", "5"}, "--from must be earlier than --to"},
        BadRunCase{"PastTheEnd", {"--from", "4600u"}, "--from is past the end of the show (4:15.15)"},
        BadRunCase{"FramesOverAFile", {"--frames", "OUT/file"}, "cannot write --frames"},
        BadRunCase{"WavInMissingFolder", {"--wav", "OUT/none/x.wav"}, "cannot write --wav"},
        BadRunCase{"VideoWithoutExtension", {"--video", "OUT/clip"}, "needs an extension"}),
    [](const ::testing::TestParamInfo<BadRunCase>& param) { return std::string(param.param.name); });

TEST_F(RenderProgramTest, MissingFfmpegSaysWhichPackageProvidesIt)
{
    const ProgramRun run = Render({"--video", out + "/clip.mp4"}, {"PATH=" + out});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("Debian package \"ffmpeg\""), std::string::npos) << run.errors;
    EXPECT_FALSE(std::filesystem::exists(out + "/clip.mp4"));
}

TEST_F(RenderProgramTest, MissingMeshIsTheShowsOwnBox)
{
    std::filesystem::remove(assets + "/4.ase");
    const ProgramRun run = Render({"--frames", out + "/frames"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("Error: Can't open file"), std::string::npos) << run.errors;
    EXPECT_EQ(CountFiles(out + "/frames"), 0u);
}

TEST_F(RenderProgramTest, InterruptBeforeTheIntervalLeavesNoVideo)
{
    const pid_t pid = StartProgram({"--assets", assets, "--from", "4400u", "--video", out + "/late.mp4"},
                                   out + "/stderr.txt");
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(pid, SIGINT);
    EXPECT_EQ(WaitStatus(pid), 1);
    EXPECT_NE(ReadWholeFile(out + "/stderr.txt").find("no frame was captured"), std::string::npos);
    EXPECT_EQ(CountFiles(out), 1u); // stderr.txt only
}

TEST_F(RenderProgramTest, InterruptFinishesEveryOutput)
{
    const std::string frames = out + "/frames";
    const pid_t pid = StartProgram({"--assets", assets, "--fps", "30", "--frames", frames, "--video",
                                    out + "/cut.mp4"},
                                   out + "/stderr.txt");
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (CountFiles(frames) < 20 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(pid, SIGINT);
    EXPECT_EQ(WaitStatus(pid), 130) << ReadWholeFile(out + "/stderr.txt");
    const size_t written = CountFiles(frames);
    EXPECT_GE(written, 20u);
    for (uint64_t frame = 0; frame < written; ++frame)
        EXPECT_FALSE(LoadFramePng(FramePath(frames, frame)).empty()) << frame;
    EXPECT_EQ(Probe(out + "/cut.mp4", "v", "nb_read_frames"), std::to_string(written));
    EXPECT_EQ(Probe(out + "/cut.mp4", "a", "codec_type"), "audio");
}

} // namespace
